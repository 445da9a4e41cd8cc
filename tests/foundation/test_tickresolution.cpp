/*
 * Checks that a resolution in ticks per quarter note gives the right note lengths and timing
 * factors. The constructor and SetPPQ fill the object, which is then read by field name or by byte
 * offset. Some tests give one object a second resolution, so a value left over from the first
 * shows up.
 */
#include "foundation/errors.h"
#include "foundation/tickresolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The engine reads the table by byte offset: read it the same way.
uint16_t WordAt(const TTickerResolution &t, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const char *>(&t) + offset, sizeof value);
    return value;
}

struct OffsetValue {
    size_t offset;
    uint16_t at96;
    uint16_t at120;
};

// offset, value at q = 96, value at q = 120
const std::vector<OffsetValue> kTable = {
    {4, 576, 720},  {6, 384, 480},  {8, 256, 320},  {10, 288, 360}, {12, 192, 240}, {14, 128, 160},
    {16, 144, 180}, {18, 96, 120},  {20, 64, 80},   {22, 72, 90},   {24, 48, 60},   {26, 32, 40},
    {28, 36, 45},   {30, 24, 30},   {32, 16, 20},   {34, 18, 22},   {36, 12, 15},   {38, 8, 10},
    {40, 9, 10},    {42, 6, 7},     {44, 4, 4},     {46, 4, 4},     {48, 3, 3},     {50, 2, 2},
    {52, 76, 96},   {54, 54, 68},   {56, 42, 53},   {58, 38, 48},   {60, 34, 43},   {62, 6, 6},
    {64, 96, 120},  {66, 384, 480}, {68, 4, 5},     {70, 24, 30},   {72, 3, 3},     {74, 24, 30},
    {76, 96, 120},  {92, 16, 20},
};

TEST(TickerResolution, TableAt96And120ByOffset)
{
    TTickerResolution t(96);
    for (const auto &e : kTable)
        EXPECT_EQ(WordAt(t, e.offset), e.at96) << "offset " << e.offset;
    // 60000 / 96 = 625; divided by the tempo it gives the milliseconds of a tick, 625 / 120 =
    // 5.2083.
    EXPECT_DOUBLE_EQ(t.MsFactor, 625.0);
    EXPECT_EQ(t.Quarters40, 3840u);

    // Fractions are cut, not rounded: offset 34 is 3/16 of a quarter, 18 at 96, but 22.5 becomes
    // 22 at 120.
    t.SetPPQ(120);
    for (const auto &e : kTable)
        EXPECT_EQ(WordAt(t, e.offset), e.at120) << "offset " << e.offset;
    EXPECT_DOUBLE_EQ(t.MsFactor, 500.0);
    EXPECT_EQ(t.Quarters40, 4800u);
}

TEST(TickerResolution, MsPerTickAndTicksPerMs)
{
    TTickerResolution t(96);
    EXPECT_NEAR(t.MsPerTick(120), 5.2083333, 1e-6);
    EXPECT_NEAR(t.TicksPerMs(120), 0.192, 1e-12);
    EXPECT_NEAR(t.MsPerTick(120) * t.TicksPerMs(120), 1.0, 1e-12);
}

TEST(TickerResolution, SetPPQResetsMinimumNoteLength)
{
    TTickerResolution t(96);
    t.MinNoteLength = t.ThirtySecond;
    t.SetPPQ(192);
    // This is a sixteenth at the new resolution, 192 / 4, not the 24 of a rescaled thirty-second.
    EXPECT_EQ(t.MinNoteLength, 48);
    EXPECT_EQ(t.PPQ, 192);
}

TEST(TickerResolution, LargestResolutionFitsAndLargerIsRefused)
{
    TTickerResolution t(TTickerResolution::MaxPPQ);
    // Six quarters are the longest entry: 6 * 10922 = 65532 fits 16 bits, 6 * 10923 = 65538 does
    // not.
    EXPECT_EQ(t.DottedWhole, 65532);
    EXPECT_EQ(t.Quarters40, 436880u);
    EXPECT_EQ(t.Q32, (10922 / 32) & 0x7FF);

    EXPECT_THROW(t.SetPPQ(10923), ERangeError);
    EXPECT_THROW(t.SetPPQ(0), ERangeError);
    EXPECT_THROW(t.SetPPQ(-96), ERangeError);
    EXPECT_EQ(t.PPQ, TTickerResolution::MaxPPQ);   // a refused value changes nothing
}

TEST(TickerResolution, GlobalInstanceStartsAt96)
{
    EXPECT_EQ(TickerResolution.PPQ, 96);
    EXPECT_EQ(TickerResolution.Sixteenth, 24);
}

}   // namespace
