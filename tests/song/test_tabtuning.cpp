/*
 * Checks the reading and writing of a nine-slot string tuning as text, the reading of a small
 * display value, and the colour given to a family number. The readers take a whole line and the
 * key to look for, and they write a result even when the key is missing or the value is refused.
 * For this reason the tests start from a value that no correct answer could leave behind, then
 * compare the complete result.
 */
#include "foundation/colors.h"
#include "foundation/errors.h"
#include "song/instruments/tabtuning.h"

#include <gtest/gtest.h>

TEST(TabTuning, ReadTabArrayTable)
{
    // When commas are missing, the last number still goes to the last slot: 6,64 fills slots 0 and
    // 8. A part without digits counts as 0, and digits split by a blank join, so "6 4" gives 64.
    struct Case {
        const char *line;
        TabArray expected;
    } cases[] = {
        {"   ShowNoteType=1", DefaultTabArray},                                  // key missing
        {"   TabArray=6,64,59,55,50,45,40,35,31", DefaultTabArray},
        {"   TabArray=4,43,38,33,28,0,0,0,0", {4, 43, 38, 33, 28, 0, 0, 0, 0}},
        {"   TabArray=6,64", {6, 0, 0, 0, 0, 0, 0, 0, 64}},                      // missing commas
        {"   TabArray=", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"   TabArray= 7, 6 4,x,,1,2,3,4,5", {7, 64, 0, 0, 1, 2, 3, 4, 5}},       // only digits count
        {"   TabArray=1,2,3,4,5,6,7,8,9x", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"   TabArray=255,0,0,0,0,0,0,0,007", {255, 0, 0, 0, 0, 0, 0, 0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TabArray record{};
        ReadTabArray(c.line, " TabArray=", record);
        EXPECT_EQ(record, c.expected);
    }
}

TEST(TabTuning, NumbersAboveAByteEndTheReading)
{
    // The second line holds ten numbers for nine slots and is refused as well, although each of
    // them would fit a byte.
    for (const char *line : {" TabArray=256,1,1,1,1,1,1,1,1", " TabArray=1,2,3,4,5,6,7,8,9,10",
                             " TabArray=6,64,59,55,50,45,40,35,99999999999999"}) {
        TabArray record{};
        EXPECT_THROW(ReadTabArray(line, " TabArray=", record), ERangeError) << line;
    }
}

TEST(TabTuning, TextValueRoundTripAndComparison)
{
    EXPECT_EQ(TabArrayText(DefaultTabArray), "6,64,59,55,50,45,40,35,31");
    // TabArray{} comes back as nine zeros, not as the default, which stands for a missing key.
    for (const TabArray &record : {DefaultTabArray, TabArray{4, 43, 38, 33, 28, 0, 0, 0, 0},
                                   TabArray{8, 255, 1, 2, 3, 4, 5, 6, 7}, TabArray{}}) {
        TabArray read{};
        ReadTabArray(" TabArray=" + TabArrayText(record), " TabArray=", read);
        EXPECT_TRUE(SameTabArray(read, record)) << TabArrayText(record);
    }
    TabArray spare = DefaultTabArray;
    spare[8] = 30;   // a slot beyond the string count still makes the record differ
    EXPECT_FALSE(SameTabArray(spare, DefaultTabArray));
    EXPECT_TRUE(SameTabArray(DefaultTabArray, DefaultTabArray));
}

TEST(TabTuning, ShowNoteTypeReadsOnlyZeroToTwo)
{
    struct Case {
        const char *line;
        uint8_t expected;
    } cases[] = {
        {" Other=2", 0}, {" ShowNoteType=0", 0}, {" ShowNoteType=1", 1},   {" ShowNoteType=2", 2},
        {" ShowNoteType=3", 0}, {" ShowNoteType=-1", 0}, {" ShowNoteType=abc", 0},
        {" ShowNoteType=1.5", 0}, {" ShowNoteType=99999999999", 0},
    };
    for (const Case &c : cases) {
        // 9 is no valid answer, so a 0 afterwards was written by the reader.
        uint8_t value = 9;
        ReadShowNoteType(c.line, " ShowNoteType=", value);
        EXPECT_EQ(value, c.expected) << c.line;
    }
    EXPECT_EQ(ByteText(0), "0");
    EXPECT_EQ(ByteText(255), "255");
}

TEST(TabTuning, FamilyColorTable)
{
    const uint8_t rgb[16][3] = {
        {224, 64, 64},  {224, 128, 64}, {224, 160, 64}, {224, 224, 64}, {192, 224, 64}, {128, 224, 64},
        {64, 224, 64},  {64, 224, 128}, {64, 224, 224}, {64, 160, 224}, {64, 96, 224},  {64, 64, 224},
        {96, 64, 224},  {128, 64, 224}, {160, 64, 224}, {224, 64, 224},
    };
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        const uint32_t colour = FamilyColor(n);
        EXPECT_EQ(RedOf(colour), rgb[n][0]);
        EXPECT_EQ(GreenOf(colour), rgb[n][1]);
        EXPECT_EQ(BlueOf(colour), rgb[n][2]);
    }
    // 224 is 0xE0 and 64 is 0x40. The accessors alone would not notice if packing and unpacking
    // changed their byte order together.
    EXPECT_EQ(FamilyColor(0), 0x4040E0u);   // red in the low byte
    // -1 and 16 are the nearest numbers outside the table's range of 0 to 15.
    for (int n : {-1, 16, 255})
        EXPECT_EQ(FamilyColor(n), clWhite) << n;
}
