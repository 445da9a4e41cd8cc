#pragma once
// Integers stored with the file's integer width (2 or 4 bytes, the reader's IntWidth).
#include "foundation/woxlist.h"

#include <algorithm>
#include <cstdint>

// Raw bytes of the file width; a 2-byte value is sign-extended when asked.
inline int32_t ReadFileWidthRaw(ValueReader &reader, bool signExtend)
{
    uint8_t b[4] = {0, 0, 0, 0};
    size_t width = size_t(std::clamp<int>(reader.Format().IntWidth, 0, 4));
    reader.Read(b, width);
    if (width <= 2) {
        uint16_t v = uint16_t(b[0] | (b[1] << 8));
        return signExtend ? int32_t(int16_t(v)) : int32_t(v);
    }
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}
