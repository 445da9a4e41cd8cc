/*
 * Reads and writes ratios and track types as the text of a key's line, with fallback values for
 * input that does not fit.
 */
#include "song/songkeys.h"

#include "foundation/textfuncs.h"

namespace {

// The whole number of the digits of a part; its low 8 bits.
uint8_t ByteOfDigits(std::string_view part)
{
    uint32_t value = 0;
    // Other characters are skipped, not treated as an end: "1a2" gives 12, and no digits give 0.
    for (char c : part)
        if (c >= '0' && c <= '9')
            value = value * 10 + uint32_t(c - '0');
    return uint8_t(value);
}

}  // namespace

void KeyRatio(std::string_view line, std::string_view key, uint8_t pair[2])
{
    pair[0] = 4;
    pair[1] = 4;
    if (line.find(key) == std::string_view::npos)
        return;
    std::string_view rest = line.size() > key.size() ? line.substr(key.size()) : std::string_view();
    size_t slash = rest.find('/');
    pair[0] = ByteOfDigits(rest.substr(0, slash));
    // Without a slash the first part takes the whole rest and the second becomes 0, not 4.
    pair[1] = slash == std::string_view::npos ? 0 : ByteOfDigits(rest.substr(slash + 1));
}

std::string RatioText(uint16_t value)
{
    // The low byte comes first: 1027 gives "3/4".
    return std::to_string(value & 0xFF) + "/" + std::to_string(value >> 8);
}

void KeyTrackType(std::string_view line, std::string_view key, uint8_t &value)
{
    value = 2;
    int32_t v = KeyInt(line, key);
    if (v >= 0 && v <= 4)
        value = uint8_t(v);
}

std::string TrackTypeText(int value)
{
    return value >= 1 && value <= 4 ? std::to_string(value) : "0";
}
