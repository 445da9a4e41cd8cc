/*
 * Converts stored real formats to and from double with integer operations on the bits, so no
 * floating-point rounding mode plays a part. LoadLE and StoreLE fix the byte order, and
 * ShiftRoundEven does the rounding wherever a target has fewer fraction bits. Widening to extended
 * and reading a 6-byte real are exact.
 */
#include "foundation/realconv.h"

#include "foundation/errors.h"

#include <bit>
#include <cstring>

namespace {

uint64_t LoadLE(const uint8_t *bytes, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return v;
}

void StoreLE(uint64_t v, uint8_t *bytes, int n)
{
    for (int i = 0; i < n; ++i) {
        bytes[i] = uint8_t(v);
        v >>= 8;
    }
}

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }
uint64_t ToBits(double v) { return std::bit_cast<uint64_t>(v); }

// Shifts right by 1..64 bits, rounding half to even.
uint64_t ShiftRoundEven(uint64_t v, int shift)
{
    if (shift <= 0)
        return v;
    // Beyond 64 bits the value is less than half a unit, so it rounds to 0.
    if (shift > 64)
        return 0;
    // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case. For example, 6
    // shifted by 2 is a tie with kept 1, giving 2; 10 is a tie with kept 2 and stays 2.
    const uint64_t kept = shift == 64 ? 0 : v >> shift;
    const uint64_t rest = shift == 64 ? v : v & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1)))
        return kept + 1;
    return kept;
}

constexpr uint64_t SignBit = uint64_t(1) << 63;
constexpr uint64_t Frac52 = (uint64_t(1) << 52) - 1;

} // namespace

double Extended80ToDouble(const uint8_t bytes[10])
{
    uint64_t mant = LoadLE(bytes, 8);
    const int expField = ((bytes[9] & 0x7F) << 8) | bytes[8];
    const uint64_t sign = (bytes[9] & 0x80) ? SignBit : 0;
    if (expField == 0x7FFF) {
        if ((mant << 1) == 0)
            return FromBits(sign | (uint64_t(0x7FF) << 52));
        // Bit 51 is forced on, so a NaN whose payload is lost in the cut cannot turn into
        // infinity.
        return FromBits(sign | (uint64_t(0x7FF) << 52) | (uint64_t(1) << 51) | ((mant << 1) >> 12));
    }
    if (mant == 0 || expField == 0)   // extended denormals lie far below the double range
        return FromBits(sign);
    // Normalise (also accepts unnormals without the integer bit).
    const int lz = std::countl_zero(mant);
    mant <<= lz;
    int e = expField - 16383 - lz;   // exponent of the leading bit
    if (e > 1023)
        return FromBits(sign | (uint64_t(0x7FF) << 52));
    if (e >= -1022) {
        uint64_t m53 = ShiftRoundEven(mant, 11);
        // Rounding 53 one bits up carries into bit 53; the mantissa is halved and the exponent
        // raised, which may reach infinity.
        if (m53 >> 53) {
            m53 >>= 1;
            if (++e > 1023)
                return FromBits(sign | (uint64_t(0x7FF) << 52));
        }
        return FromBits(sign | (uint64_t(e + 1023) << 52) | (m53 & Frac52));
    }
    // Denormal double: units of 2^-1074; a carry into bit 52 yields the smallest normal.
    return FromBits(sign | ShiftRoundEven(mant, -1011 - e));
}

void DoubleToExtended80(double value, uint8_t bytes[10])
{
    const uint64_t bits = ToBits(value);
    const uint16_t sign = (bits & SignBit) ? 0x8000 : 0;
    const int expField = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & Frac52;
    uint64_t mant = 0;
    int e = 0;
    if (expField == 0x7FF) {
        e = 0x7FFF;
        mant = SignBit | (frac ? (uint64_t(1) << 62) | (frac << 11) : 0);
    } else if (expField == 0) {
        if (frac != 0) {
            // Extended has the range to hold double denormals as normal numbers. For frac = 1, lz
            // is 63 and e becomes 15309.
            const int lz = std::countl_zero(frac);
            mant = frac << lz;
            e = (63 - lz) - 1074 + 16383;
        }
    } else {
        mant = SignBit | (frac << 11);
        e = expField - 1023 + 16383;
    }
    StoreLE(mant, bytes, 8);
    StoreLE(uint64_t(sign | uint16_t(e)), bytes + 8, 2);
}

double Real48ToDouble(const uint8_t bytes[6])
{
    if (bytes[0] == 0)
        return 0.0;
    const uint64_t sign = (bytes[5] & 0x80) ? SignBit : 0;
    // The mask removes the sign, which shares byte 5 with the fraction. 1.0 is stored as 129
    // followed by five zero bytes.
    const uint64_t frac = LoadLE(bytes + 1, 5) & ((uint64_t(1) << 39) - 1);
    const int e = int(bytes[0]) - 129;
    return FromBits(sign | (uint64_t(e + 1023) << 52) | (frac << 13));
}

void DoubleToReal48(double value, uint8_t bytes[6])
{
    // Cleared first, so the early returns below leave a valid zero.
    std::memset(bytes, 0, 6);
    const uint64_t bits = ToBits(value);
    const int expField = int((bits >> 52) & 0x7FF);
    if (expField == 0x7FF)
        throw ERangeError(ErrorText(14226, "Wert außerhalb des Bereichs eines 6-Byte-Real", {}));
    if (expField == 0)
        return;   // zero and double denormals are below the smallest 6-byte real
    uint64_t frac = ShiftRoundEven((bits & Frac52) | (uint64_t(1) << 52), 13);
    int e = expField - 1023;
    // Rounding comes before the range tests, because this carry can push a value just below 2^127
    // over the limit.
    if (frac >> 40) {
        frac >>= 1;
        ++e;
    }
    if (e + 129 < 1)
        return;
    if (e + 129 > 255)
        throw ERangeError(ErrorText(14226, "Wert außerhalb des Bereichs eines 6-Byte-Real", {}));
    // 1.5 gives 129 in byte 0 and 0x40 in byte 5; -1.5 gives 0xC0 there.
    bytes[0] = uint8_t(e + 129);
    StoreLE(frac & ((uint64_t(1) << 39) - 1), bytes + 1, 5);
    if (bits & SignBit)
        bytes[5] |= 0x80;
}

double DateTimeFromBytes(const uint8_t bytes[8])
{
    return FromBits(LoadLE(bytes, 8));
}

void DateTimeToBytes(double value, uint8_t bytes[8])
{
    StoreLE(ToBits(value), bytes, 8);
}
