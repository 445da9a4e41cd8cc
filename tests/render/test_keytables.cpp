/*
 * Pins the lookup functions for keys, meters, transposition and bar grouping with tables of inputs
 * and expected results. Results that come back through a string or list parameter start from a
 * filler value, which shows whether a call overwrites, clears or keeps the caller's content. Time
 * signatures are tied to the grouping lists by their index: FillBarGroupingList takes the index,
 * whereas GetBarGroupingText takes the numerator.
 */
#include "render/keytables.h"

#include <gtest/gtest.h>

TEST(KeyTables, KeyNamesAndUnknownKeys)
{
    // One-letter names are padded to two characters. Keys 13 and 14 keep their separate names
    // here, with no choice between H and B.
    const std::pair<int32_t, const char *> cases[] = {
        {0, "C "}, {1, "C#"}, {2, "Db"}, {8, "Gb"}, {13, "H "}, {14, "B "}, {15, "Cb"}, {16, "D#"}, {18, "A#"},
    };
    for (const auto &[key, name] : cases) {
        std::string text = "??";
        GetKeyName(key, 99, text);
        EXPECT_EQ(text, name) << key;
    }
    for (int32_t key : {-1, 19, 255}) {
        std::string text = "kept";
        // An unknown key leaves the caller's text as it was, so the caller must give it a sensible
        // value first.
        GetKeyName(key, 0, text);
        EXPECT_EQ(text, "kept") << key;
    }
}

TEST(KeyTables, KeySignatureWidthFoldsValuesFromSixteenOn)
{
    // From 16 to 31 a key counts as itself less 16: 17 is read as 1 and gives 184. The values 32
    // to 34 have widths of their own, and 35 and 255 give 0.
    const std::pair<uint8_t, int32_t> cases[] = {
        {0, 0},    {1, 184}, {3, 55},   {6, 30},   {13, 134}, {15, 184}, {16, 0},
        {17, 184}, {31, 184}, {32, 234}, {33, 209}, {34, 259}, {35, 0},   {255, 0},
    };
    for (const auto &[key, width] : cases)
        EXPECT_EQ(KeySignatureWidth(key), width) << int(key);
}

TEST(KeyTables, TimeSignatureIndexesBothWays)
{
    // The index is the numerator less 2 for halves, plus 2 for quarters and plus 12 for eighths:
    // 6/8 gives 18.
    const struct {
        int32_t numerator, denominator, index;
    } cases[] = {
        {2, 2, 0}, {4, 2, 2}, {1, 4, 3}, {4, 4, 6}, {11, 4, 13}, {2, 8, 14}, {6, 8, 18}, {12, 8, 24},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TimeSignatureIndex(c.numerator, c.denominator), c.index);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(TimeSignatureOfIndex(c.index), (TTimeSignature{uint8_t(c.numerator), uint8_t(c.denominator)}));
    }
    // A result outside the table becomes 5, the index of 3/4: 13/8 would give 25 and 1/2 would
    // give -1.
    EXPECT_EQ(TimeSignatureIndex(13, 8), 5);
    EXPECT_EQ(TimeSignatureIndex(1, 2), 5);
    EXPECT_EQ(TimeSignatureIndex(3, 16), 5);   // other denominators count as quarters
    // 0/4 gives 0 + 2 = 2, which is also the index of 4/2, so this value does not convert back.
    EXPECT_EQ(TimeSignatureIndex(0, 4), 2);
    EXPECT_EQ(TimeSignatureOfIndex(25), (TTimeSignature{4, 4}));
}

TEST(KeyTables, TransposeListHasFortyNineLines)
{
    std::vector<std::string> lines;
    FillTransposeList(lines, true);
    ASSERT_EQ(lines.size(), size_t(TransposeLineCount));
    EXPECT_EQ(lines[0], "+24 C");
    EXPECT_EQ(lines[16], "+8  E");
    EXPECT_EQ(lines[23], "+1  ");
    EXPECT_EQ(lines[34], "-10 Bb");
    EXPECT_EQ(lines[48], "-24 C");
    EXPECT_EQ(lines[3], ".E.");   // a translated line without a language file
}

TEST(KeyTables, BarGroupingTextsByMeterAndChoice)
{
    // For 5, 6 and 11 a choice past the end still gives the second grouping; for 7 and 9 it gives
    // an empty text.
    const struct {
        int32_t numerator, choice;
        const char *text;
    } cases[] = {
        {5, 0, "3-2"},     {5, 1, "2-3"},     {5, 7, "2-3"},     {6, 0, "3-3"},     {6, 3, "2-2-2"},
        {7, 0, "3-3-1"},   {7, 5, "3-2-2"},   {7, 6, ""},        {9, 2, "4-3-2"},   {9, 3, ""},
        {10, 0, "4-4-2"},  {10, 1, "3-3-3-1"}, {11, 0, "3-3-3-2"}, {11, 4, "4-4-3"}, {4, 0, ""},
        {8, 0, ""},
    };
    for (const auto &c : cases) {
        std::string text = "old";
        GetBarGroupingText(c.numerator, c.choice, text);
        EXPECT_EQ(text, c.text) << c.numerator << " / " << c.choice;
    }
}

TEST(KeyTables, BarGroupingListsOfIrregularMeters)
{
    std::vector<std::string> lines = {"old"};
    EXPECT_FALSE(FillBarGroupingList(lines, 6));   // 4/4
    EXPECT_TRUE(lines.empty());
    // The indexes stand for 5/4, 6/8, 7/8, 9/8, 10/4 and 11/8, in this order.
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {7, {"3-2", "2-3"}},
        {18, {"3-3", "2-2-2"}},
        {19, {"3-3-1", "3-1-3", "1-3-3", "2-2-2-1", "2-2-3", "3-2-2"}},
        {21, {"3-3-3", "4-4-1", "4-3-2"}},
        {12, {"4-4-2", "3-3-3-1"}},
        {23, {"3-3-3-2", "4-4-3"}},
    };
    for (const auto &[index, expected] : cases) {
        EXPECT_TRUE(FillBarGroupingList(lines, index)) << index;
        EXPECT_EQ(lines, expected) << index;
    }
    for (int32_t index : {0, 1, 10, 24, -1, 25})
        EXPECT_FALSE(FillBarGroupingList(lines, index)) << index;
}

TEST(KeyTables, SemitoneShiftOffsets)
{
    // Upward shifts give negative offsets; 0 counts with the downward ones. Shifts beyond 24 fall
    // back to 10 units: 25 gives -10, -100 gives 10.
    const std::pair<int32_t, int32_t> cases[] = {
        {12, -70}, {-12, 70}, {0, 10},   {3, -10},  {4, -20},   {-6, 30},   {8, -40},   {10, -50}, {11, -60},
        {15, -80}, {16, -90}, {-18, 100}, {19, -110}, {-22, 120}, {24, -130}, {25, -10}, {-100, 10},
    };
    for (const auto &[n, offset] : cases)
        EXPECT_EQ(SemitoneShiftOffset(n), offset) << n;
}
