/*
 * Reads and writes the tuning record and note type of a track's text lines and maps colour numbers
 * to colours. Both readers set their result to a default before looking for the key, so a line
 * without it still gives a defined value. A tuning number above 255 throws, while a note type
 * outside 0 to 2 reads as 0.
 */
#include "song/instruments/tabtuning.h"

#include "foundation/colors.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

namespace {

// The digits of a part as one byte; no digits give 0.
uint8_t TabByte(std::string_view part)
{
    int32_t value = 0;
    for (char c : part) {
        // Other characters are skipped, so " 6 4" reads as 64 and "-5" as 5.
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + (c - '0');
        // Checked at every digit, so value stays below 2560 and cannot overflow.
        if (value > 255)
            throw ERangeError(
                ErrorText(14216, "Wert der Saitenstimmung außerhalb des Bereichs: %1", std::string(part)));
    }
    return uint8_t(value);
}

constexpr uint32_t FamilyColors[16] = {
    RgbColor(224, 64, 64),  RgbColor(224, 128, 64), RgbColor(224, 160, 64), RgbColor(224, 224, 64),
    RgbColor(192, 224, 64), RgbColor(128, 224, 64), RgbColor(64, 224, 64),  RgbColor(64, 224, 128),
    RgbColor(64, 224, 224), RgbColor(64, 160, 224), RgbColor(64, 96, 224),  RgbColor(64, 64, 224),
    RgbColor(96, 64, 224),  RgbColor(128, 64, 224), RgbColor(160, 64, 224), RgbColor(224, 64, 224),
};

}  // namespace

void ReadTabArray(std::string_view line, std::string_view key, TabArray &record)
{
    record = DefaultTabArray;
    if (key.empty() || line.find(key) == std::string_view::npos)
        return;
    std::string rest = TextAfterFirst(line, key);
    // Filled separately, so a number that throws leaves the default in record, not half a tuning.
    TabArray read{};
    for (size_t i = 0; i < 8; ++i)
        read[i] = TabByte(CutAtChar(rest, ','));
    read[8] = TabByte(rest);
    record = read;
}

bool SameTabArray(const TabArray &a, const TabArray &b)
{
    return a == b;
}

std::string TabArrayText(const TabArray &record)
{
    std::string text;
    for (size_t i = 0; i < record.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(record[i]);
    }
    return text;
}

void ReadShowNoteType(std::string_view line, std::string_view key, uint8_t &value)
{
    value = 0;
    if (key.empty() || line.find(key) == std::string_view::npos)
        return;
    try {
        const int32_t number = KeyInt(line, key);
        if (number >= 0 && number <= 2)
            value = uint8_t(number);
    } catch (const EConvertError &) {
        // Any value that is not 0, 1 or 2 reads as 0.
    }
}

std::string ByteText(uint8_t value)
{
    return std::to_string(value);
}

uint32_t FamilyColor(int32_t number)
{
    return number >= 0 && number < 16 ? FamilyColors[number] : clWhite;
}
