/*
 * Bundles the small string and text-line helpers the catalogue's classes share: name comparison
 * without case, versioned strings, and key lookup with a range check.
 */
#include "song/instruments/instritem.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

std::string ReadItemString(ValueReader &reader)
{
    return ReadVersionedString(reader, StringLayoutRead(reader));
}

void WriteItemString(ValueWriter &writer, const std::string &text)
{
    WriteVersionedString(writer, text);
}

namespace {

int32_t KeyInRange(std::string_view line, std::string_view key, int32_t minimum, int32_t maximum)
{
    const int32_t value = KeyInt(line, key);
    // Checked before KeyWord narrows the value to 16 bits, where 65536 would turn into 0.
    if (value < minimum || value > maximum)
        throw ERangeError(ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", std::to_string(value),
                                     CodePageToUtf8(key), std::to_string(minimum) + ".." + std::to_string(maximum)));
    return value;
}

} // namespace

uint16_t KeyWord(std::string_view line, std::string_view key)
{
    return uint16_t(KeyInRange(line, key, 0, 65535));
}

bool HasKey(std::string_view line, std::string_view key)
{
    // Matches anywhere in the line, so indentation does not matter; upper and lower case do.
    return line.find(key) != std::string_view::npos;
}
