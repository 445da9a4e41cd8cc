/*
 * Checks the global tables behind note spacing: widths per value code, a few extra spacing values,
 * note lengths in ticks and two scale factors. SetSpacingStyle fills the first two, from fixed
 * styles or, for the user style, from a settings file that SaveSpacingTable can write.
 * UpdateNoteLengthTable derives the lengths from the tick resolution. The tests change these
 * globals directly, so the fixture has to put them back after each one.
 */
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "layout/spacingtables.h"

#include <gtest/gtest.h>

namespace {

// Leaves the global tables as the program starts them.
class SpacingTables : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The note lengths are computed from the resolution, so the table is rebuilt only after
        // the resolution is back at 96.
        SetSpacingStyle(ssStandard, nullptr);
        TickerResolution.SetPPQ(96);
        UpdateNoteLengthTable();
        SetSpacingScale(0.8, 0.8);
    }
};

// Several entries are another entry plus W[30], which is 19: W[0] is 144 + 19 = 163, W[3] is 106 +
// 19 = 125 and W[6] is 64 + 19 = 83.
const TSpacingWidthTable StandardWidths = {163, 144, 144, 125, 106, 102, 83, 83, 64, 64, 70,  70, 70, 51, 51, 51,
                                           62,  62,  62,  43,  57,  42,  38, 38, 38, 160, 70, 114, 24, 2,  19};

}  // namespace

TEST_F(SpacingTables, TheProgramStartsWithTheStandardStyle)
{
    EXPECT_EQ(SpacingWidthTable, StandardWidths);
    EXPECT_EQ(SpacingValues, (TSpacingValues{38, 80, 50, -9, 2, 2}));
    EXPECT_EQ(NoteLengthTable, NoteLengthsFor(96));
}

TEST_F(SpacingTables, EachStyleHasItsWidthsAndValues)
{
    // Style, then A..G as W[1], W[4], W[8], W[13], W[19], W[22], W[30], then the values.
    const struct {
        int32_t style;
        std::array<uint8_t, 7> widths;
        // The first value equals W[22] of the same style, and the fourth is minus half of W[30],
        // rounded towards zero: 19 gives -9, 26 gives -13, 17 gives -8.
        TSpacingValues values;
    } cases[] = {
        {ssStandard, {144, 106, 64, 51, 43, 38, 19}, {38, 80, 50, -9, 2, 2}},
        {ssWide, {198, 145, 88, 70, 59, 53, 26}, {53, 80, 50, -13, 3, 3}},
        {ssNarrow, {117, 86, 52, 48, 40, 36, 17}, {36, 80, 50, -8, 2, 2}},
        {7, {117, 86, 52, 48, 40, 36, 17}, {36, 80, 50, -8, 2, 2}},   // unknown styles count as narrow
        {ssUser, {144, 106, 64, 51, 43, 38, 19}, {38, 80, 50, -9, 2, 2}},   // without settings
    };
    for (const auto &c : cases) {
        SetSpacingStyle(c.style, nullptr);
        const std::array<uint8_t, 7> widths = {SpacingWidthTable[1],  SpacingWidthTable[4],  SpacingWidthTable[8],
                                               SpacingWidthTable[13], SpacingWidthTable[19], SpacingWidthTable[22],
                                               SpacingWidthTable[30]};
        EXPECT_EQ(widths, c.widths) << c.style;
        EXPECT_EQ(SpacingValues, c.values) << c.style;
        EXPECT_EQ(SpacingWidthTable[21], SpacingWidthTable[19] - 1) << c.style;
        // The sum has to stay within a byte. The wide style comes closest with 198 + 26 = 224.
        EXPECT_EQ(SpacingWidthTable[0], c.widths[0] + c.widths[6]) << c.style;
        EXPECT_EQ(SpacingWidthTable[25], 160);
        EXPECT_EQ(SpacingWidthTable[27], 114);
    }
}

// The ids do not run in step with the indexes. W[2] and W[5] sit apart at 2531 and 2532, so W[6]
// follows at 2505, and from there to W[29] at 2528 the id is the index plus 2499. W[30] is at
// 2530, and 2529 stays unused.
TEST_F(SpacingTables, UserStyleWithoutStoredValuesStoresTheStandardTable)
{
    TConfigFile settings("", 998);
    SetSpacingStyle(ssUser, &settings);
    EXPECT_EQ(SpacingWidthTable, StandardWidths);
    EXPECT_EQ(settings.GetInteger(2501, -1), 163);
    EXPECT_EQ(settings.GetInteger(2531, -1), 144);   // W[2]
    EXPECT_EQ(settings.GetInteger(2532, -1), 102);   // W[5]
    EXPECT_EQ(settings.GetInteger(2505, -1), 83);    // W[6]
    EXPECT_EQ(settings.GetInteger(2528, -1), 2);     // W[29]
    EXPECT_EQ(settings.GetInteger(2530, -1), 19);    // W[30]
    EXPECT_EQ(settings.GetInteger(2603, -1), -9);
    EXPECT_EQ(settings.FindItem(2529, 3), nullptr);
}

TEST_F(SpacingTables, UserStyleLoadsWhatWasSaved)
{
    TConfigFile settings("", 998);
    SetSpacingStyle(ssWide, nullptr);
    SaveSpacingTable(settings);
    // The copy is taken before the reload, which overwrites the global table.
    const TSpacingWidthTable wide = SpacingWidthTable;
    settings.SetInteger(2507, 77);   // W[8]
    settings.SetInteger(2602, 55);   // TimeSignatureSpace
    SetSpacingStyle(ssUser, &settings);
    // Stored widths are taken as they are, without deriving one from another: W[8] drops from 88
    // to 77, yet W[6] keeps its wide value.
    TSpacingWidthTable expected = wide;
    expected[8] = 77;
    EXPECT_EQ(SpacingWidthTable, expected);
    EXPECT_EQ(SpacingValues, (TSpacingValues{53, 80, 55, -13, 3, 3}));
}

// Entries are read in index order and written to the table one at a time, with no rollback. W[0]
// has already become 200 when 256 at W[1] throws, and the 10 stored for W[2] is never reached.
// Both ends of the byte range are guarded, so -1 throws too.
TEST_F(SpacingTables, AStoredWidthBeyondAByteStopsTheLoading)
{
    TConfigFile settings("", 998);
    settings.SetInteger(2501, 200);
    settings.SetInteger(2502, 256);
    settings.SetInteger(2531, 10);
    EXPECT_THROW(LoadSpacingTable(settings), ERangeError);
    EXPECT_EQ(SpacingWidthTable[0], 200);
    EXPECT_EQ(SpacingWidthTable[1], 144);
    EXPECT_EQ(SpacingWidthTable[2], 144);
    settings.SetInteger(2502, -1);
    EXPECT_THROW(LoadSpacingTable(settings), ERangeError);
}

TEST_F(SpacingTables, NoteLengthsFollowTheTickResolution)
{
    TickerResolution.SetPPQ(96);
    UpdateNoteLengthTable();
    const std::pair<size_t, int32_t> at96[] = {
        {0, 576}, {1, 384}, {2, 336}, {3, 288}, {4, 192}, {5, 168}, {6, 144}, {7, 128}, {8, 96}, {9, 76},
        {10, 72}, {11, 64}, {12, 13}, {13, 48}, {14, 10}, {15, 9},  {16, 36}, {17, 8},  {18, 32}, {19, 24},
        {20, 18}, {21, 16}, {22, 12}, {23, 6},  {24, 3},  {25, 384}, {26, 128}, {29, 128},
    };
    for (const auto &[index, length] : at96)
        EXPECT_EQ(NoteLengthTable[index], length) << index;

    TickerResolution.SetPPQ(480);
    UpdateNoteLengthTable();
    EXPECT_EQ(NoteLengthTable[8], 480);
    // Lengths are computed afresh with the fraction dropped, not scaled up from another
    // resolution: 480 / 7 gives 68, whereas five times the 13 at resolution 96 would give 65.
    // Likewise index 9 is four fifths of a quarter, 76 at 96 but 384 at 480.
    EXPECT_EQ(NoteLengthTable[12], 68);
    EXPECT_EQ(NoteLengthTable[9], 384);
    EXPECT_EQ(NoteLengthTable[24], 15);
}

TEST_F(SpacingTables, SpacingScaleStoresBothValues)
{
    // The two arguments differ, so swapped factors would show: the first works out at 0.1, the
    // second at about 0.143.
    SetSpacingScale(19.2 * 0.5 / 96, 27.4 * 0.5 / 96);
    EXPECT_DOUBLE_EQ(ScaleA, 0.1);
    EXPECT_DOUBLE_EQ(ScaleB, 27.4 * 0.5 / 96);
}
