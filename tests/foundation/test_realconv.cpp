/*
 * Checks the conversions between double and three stored forms: the 80-bit extended number, the
 * 6-byte Real48 and the 8-byte date and time. Widening to extended must lose nothing, so results
 * are compared bit by bit, while narrowing must round to the nearest value with halves going to
 * even. The two narrow forms part ways on overflow: a too large extended becomes infinity, but a
 * double too large for Real48 throws.
 */
#include "foundation/errors.h"
#include "foundation/realconv.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using Ext = std::array<uint8_t, 10>;

Ext ToExt(double v)
{
    Ext b{};
    DoubleToExtended80(v, b.data());
    return b;
}

// Builds the expected bytes with shifts, lowest byte first, so they depend neither on the code
// under test nor on the byte order of the machine.
Ext MakeExt(uint64_t mantissa, uint16_t signExp)
{
    Ext b{};
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = uint8_t(mantissa >> (8 * i));
    b[8] = uint8_t(signExp);
    b[9] = uint8_t(signExp >> 8);
    return b;
}

double FromExt(const Ext &b) { return Extended80ToDouble(b.data()); }

} // namespace

TEST(RealConv, ExtendedBytesOfKnownValues)
{
    const double dmin = std::numeric_limits<double>::denorm_min();
    // As an example, -2.5 is -1.25 * 2^1. The exponent is 16383 + 1 = 0x4000, the sign bit makes
    // it 0xC000, and the mantissa is 1.25 * 2^63 with its leading 1 written out.
    const struct { double value; Ext bytes; } cases[] = {
        {1.0, MakeExt(0x8000000000000000ull, 0x3FFF)},
        {-2.5, MakeExt(0xA000000000000000ull, 0xC000)},
        {0.0, MakeExt(0, 0)},
        {-0.0, MakeExt(0, 0x8000)},
        {5.0, MakeExt(0xA000000000000000ull, 0x4001)},
        {std::numeric_limits<double>::infinity(), MakeExt(0x8000000000000000ull, 0x7FFF)},
        {-std::numeric_limits<double>::infinity(), MakeExt(0x8000000000000000ull, 0xFFFF)},
        {dmin, MakeExt(0x8000000000000000ull, 16383 - 1074)},
        {std::numeric_limits<double>::max(), MakeExt(0xFFFFFFFFFFFFF800ull, 16383 + 1023)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToExt(c.value), c.bytes) << c.value;
        // Compared as bits, because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(FromExt(c.bytes)), std::bit_cast<uint64_t>(c.value)) << c.value;
    }
}

TEST(RealConv, EveryDoubleSurvivesTheExtendedForm)
{
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = rng();
        const double v = std::bit_cast<double>(bits);
        // A NaN need not come back with the same bits. That it stays a NaN is checked in the
        // narrowing test.
        if (std::isnan(v))
            continue;
        ASSERT_EQ(std::bit_cast<uint64_t>(FromExt(ToExt(v))), bits);
    }
    // Denormals of every magnitude.
    for (int shift = 0; shift < 52; ++shift) {
        // With the exponent bits all zero these are denormals. The highest set bit climbs from 0
        // to 51, so each needs a different shift to be normalized, which random bits would seldom
        // reach.
        const uint64_t bits = (uint64_t(1) << shift) | 1;
        ASSERT_EQ(std::bit_cast<uint64_t>(FromExt(ToExt(std::bit_cast<double>(bits)))), bits);
    }
}

TEST(RealConv, ExtendedNarrowsHalfToEven)
{
    const double two52 = std::ldexp(1.0, -52);
    const double dmin = std::numeric_limits<double>::denorm_min();
    // An extended number has 63 fraction bits and a double 52, so the lowest 11 are rounded away.
    // 0x400 is exactly half a step, and the last bit kept decides. In 0xC00 that bit is odd, so
    // the value goes up.
    const struct { Ext bytes; double expected; } cases[] = {
        {MakeExt(0x8000000000000400ull, 0x3FFF), 1.0},                    // 1 + 2^-53: tie, stays even
        {MakeExt(0x8000000000000C00ull, 0x3FFF), 1.0 + 2 * two52},        // 1 + 3*2^-53: tie, goes up to even
        {MakeExt(0x8000000000000401ull, 0x3FFF), 1.0 + two52},            // just above the tie
        {MakeExt(0x80000000000003FFull, 0x3FFF), 1.0},                    // just below the tie
        {MakeExt(0xFFFFFFFFFFFFFFFFull, 0x3FFF), 2.0},                    // carry into the exponent
        {MakeExt(0xFFFFFFFFFFFFFFFFull, 16383 + 1023), HUGE_VAL},         // rounds past the largest double
        {MakeExt(0x8000000000000000ull, 16383 + 1024), HUGE_VAL},         // beyond the double range
        {MakeExt(0x8000000000000000ull, 0x7FFE), HUGE_VAL},
        {MakeExt(0xC000000000000000ull, 16383 - 1074), 2 * dmin},         // 1.5 smallest denormals: even
        {MakeExt(0x8000000000000000ull, 16383 - 1075), 0.0},              // half the smallest: even (zero)
        {MakeExt(0x8000000000000001ull, 16383 - 1075), dmin},             // just above half
        {MakeExt(0x8000000000000000ull, 1), 0.0},                         // far below the double range
        {MakeExt(0x1234, 0), 0.0},                                        // extended denormal
        {MakeExt(0x4000000000000000ull, 0x3FFF), 0.5},                    // unnormal without integer bit
        {MakeExt(0xFFFFFFFFFFFFF800ull, 16383 - 1023), std::ldexp(1.0, -1022)},  // denormal rounding up to the smallest normal
    };
    for (const auto &c : cases)
        EXPECT_EQ(FromExt(c.bytes), c.expected) << std::hexfloat << c.expected;
    EXPECT_TRUE(std::isnan(FromExt(MakeExt(0xC000000000000000ull, 0x7FFF))));
    EXPECT_TRUE(std::isnan(FromExt(ToExt(std::nan("")))));
}

TEST(RealConv, Real48KnownValuesAndRoundTrip)
{
    using R48 = std::array<uint8_t, 6>;
    // The first byte is the exponent plus 129 and the top bit of the last byte is the sign. 100 is
    // 1.5625 * 2^6, so the first byte is 135 = 0x87 and the last 0.5625 * 128 = 0x48. The leading
    // 1 is not stored.
    const struct { double value; R48 bytes; } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {-1.5, {0x81, 0, 0, 0, 0, 0xC0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
        {100.0, {0x87, 0, 0, 0, 0, 0x48}},
    };
    for (const auto &c : cases) {
        R48 b{};
        DoubleToReal48(c.value, b.data());
        EXPECT_EQ(b, c.bytes) << c.value;
        EXPECT_EQ(Real48ToDouble(c.bytes.data()), c.value);
    }
    // The exponent byte 0 is zero whatever the other bytes hold.
    const R48 zero = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Real48ToDouble(zero.data()), 0.0);
    // 39 bits of fraction: narrowing rounds to the nearest, halves to even.
    for (double v : {0.1, -123.456, 1e30, 3e-38}) {
        R48 b{};
        DoubleToReal48(v, b.data());
        // Rounding is off by at most 2^-40 of the value, so this bound leaves a factor of two.
        EXPECT_NEAR(Real48ToDouble(b.data()), v, std::fabs(v) * std::ldexp(1.0, -39));
    }
    // Near 1.0 one step of the fraction is 2^-39. 3 * 2^-40 is one and a half steps, midway
    // between 1 and 2, and 2 is the even one.
    const double tieEven = 1.0 + std::ldexp(1.0, -40);        // exactly half a unit: stays 1.0
    const double tieOdd = 1.0 + 3 * std::ldexp(1.0, -40);     // goes up to 1 + 2^-38
    R48 b{};
    DoubleToReal48(tieEven, b.data());
    EXPECT_EQ(Real48ToDouble(b.data()), 1.0);
    DoubleToReal48(tieOdd, b.data());
    EXPECT_EQ(Real48ToDouble(b.data()), 1.0 + std::ldexp(1.0, -38));
}

TEST(RealConv, Real48RangeLimits)
{
    uint8_t b[6];
    // Real48 has no pattern for infinity or NaN, so these are refused just like numbers that are
    // too large.
    for (double v : {1e39, -1e39, HUGE_VAL, std::nan("")})
        EXPECT_THROW(DoubleToReal48(v, b), ERangeError) << v;
    // Too small is no error: the value becomes zero.
    DoubleToReal48(1e-40, b);
    EXPECT_EQ(Real48ToDouble(b), 0.0);
    // 126 + 129 = 255 is the highest exponent byte there is, and it must still be accepted.
    DoubleToReal48(std::ldexp(1.0, 126) * 1.5, b);
    EXPECT_EQ(b[0], 255);
}

TEST(RealConv, DateTimeIsTheLittleEndianDouble)
{
    // 2.5 is 0x4004000000000000 as a double, so stored lowest byte first the two bytes that are
    // not zero come last.
    const std::array<uint8_t, 8> twoAndHalf = {0, 0, 0, 0, 0, 0, 0x04, 0x40};
    std::array<uint8_t, 8> b{};
    DateTimeToBytes(2.5, b.data());
    EXPECT_EQ(b, twoAndHalf);
    EXPECT_EQ(DateTimeFromBytes(twoAndHalf.data()), 2.5);
}
