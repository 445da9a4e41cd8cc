#pragma once
// Checks and field readers shared by the stored forms of accordion layouts.
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace harmonica_detail {

inline bool Has(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

inline std::string After(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    return at == std::string_view::npos ? std::string() : std::string(line.substr(at + key.size()));
}

// The next comma-separated field of text reduced to its digits (0 when
// empty); text loses the field and its comma.
inline int32_t NumberField(std::string &text)
{
    std::string field = CutToken(text, ",");
    KeepDigits(field);
    if (field.empty())
        return 0;
    if (field.size() > 9)
        throw ERangeError("Zahl zu groß: " + field);
    return std::stoi(field);
}

inline uint8_t ByteValue(int32_t value, const char *what)
{
    if (value < 0 || value > 255)
        throw ERangeError(std::string(what) + " außerhalb 0..255: " + std::to_string(value));
    return uint8_t(value);
}

inline int32_t CheckedCount(int32_t value, int32_t maximum, const char *what)
{
    if (value < 0 || value > maximum)
        throw ERangeError(std::string(what) + " außerhalb 0.." + std::to_string(maximum) + ": " +
                          std::to_string(value));
    return value;
}

// The pitch values of a "Druck=" or "Zug=" line: all sixteen buttons of the row.
template <size_t N>
void ReadTrebleLine(std::string values, std::array<int32_t, N> &row)
{
    for (int32_t &pitch : row)
        pitch = NumberField(values);
}

}  // namespace harmonica_detail
