#pragma once
// Whether two records write the same key=value text lines, told from their
// fields without writing the lines where the fields tell it.
#include <cstdint>

enum class TTextVerdict : uint8_t {
    Same,      // every line the same
    Differ,    // a line differs
    Unknown,   // the fields do not tell: the lines must be compared
};
