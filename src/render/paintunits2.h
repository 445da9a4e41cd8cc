#pragma once
// Rounding of the painters of the staff furniture (clefs, signatures, bar
// lines, symbols, texts): products in device pixels, taken to the nearest
// integer with halves to even, or truncated toward zero.
#include <cmath>
#include <cstdint>
#include <string>

namespace paintunits {

inline int32_t Nearest(double value)
{
    return int32_t(std::nearbyint(value));
}

inline int32_t Trunc(double value)
{
    return int32_t(std::trunc(value));
}

// A one-glyph string of a music face.
inline std::string Glyph(uint8_t code)
{
    return std::string(1, char(code));
}

}  // namespace paintunits
