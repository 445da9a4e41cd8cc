/*
 * Checks the number and bracket of triplets, for beamed groups and for separate notes. Both
 * painters read stem positions from a group record and take the first and last stem to span, so a
 * small helper builds such groups from stem end heights alone. Golden files hold the shapes, and
 * direct checks pin the level, swapped, steep and number-only results.
 */
#include "recordhelpers.h"

#include "render/triplets.h"
#include "support/golden.h"

#include <string>

using TripletPainter = FurnitureRecording;

namespace {

// Stems 1..n at x = 100, 160, ...; up stems end at the given y values and
// start 70 lower.
TStemGroupRec Group(std::initializer_list<int32_t> ends, uint8_t direction, bool flat = false)
{
    // Stems count from 1 and stand 60 apart, so three of them are at 100, 160 and 220.
    TStemGroupRec group;
    int32_t i = 0;
    for (int32_t end : ends) {
        ++i;
        group.StemX[size_t(i)] = 100 + 60 * (i - 1);
        group.StemDirection[size_t(i)] = direction;
        group.StemMark[size_t(i)] = 2;
        // Directions 1 and 3 point up, so the start lies 70 below the end; otherwise it lies 70
        // above.
        const bool up = direction == 1 || direction == 3;
        group.StemEndY[size_t(i)] = end;
        group.StemStartY[size_t(i)] = up ? end + 70 : end - 70;
    }
    // Callers pass this on as the last stem of the triplet, so it must equal the number of ends.
    group.LastStem = uint8_t(i);
    group.FlatBeam = flat;
    return group;
}

}  // namespace

TEST_F(TripletPainter, BeamedGroups)
{
    // Heights grow downwards: "rising" up stems therefore have falling y values, 980 to 960.
    const struct {
        const char *name;
        TStemGroupRec group;
        bool swap;
        uint8_t staffType;
    } cases[] = {
        {"up, level ends", Group({960, 960, 960}, 1), false, 0},
        {"up, rising", Group({980, 970, 960}, 1), false, 0},
        {"up, steep: flattened to the hook", Group({1000, 970, 940}, 1), false, 0},
        {"up, two stems of different heights", Group({980, 960}, 1), false, 0},
        {"up, inner stem reaching past", Group({980, 940, 975}, 1), false, 0},
        {"up, flat beam", Group({980, 970, 960}, 1, true), false, 0},
        {"up, percussion staff", Group({980, 970, 960}, 1), false, 8},
        {"down, level", Group({1140, 1140, 1140}, 2), false, 0},
        {"down, falling", Group({1130, 1140, 1150}, 2), false, 0},
        {"up stems, swapped below", Group({960, 960, 960}, 1), true, 0},
    };
    for (const auto &c : cases) {
        canvas.Note(c.name);
        PaintBeamedTriplet(canvas, 1000, 1080, c.group, 1, c.group.LastStem, c.swap, c.staffType, 1.0,
                           "Times New Roman", 0, {});
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/triplets_beamed.txt"));
}

TEST_F(TripletPainter, SlopeAndSwap)
{
    // Level ends: the horizontal form, two line halves at one height.
    PaintBeamedTriplet(canvas, 1000, 1080, Group({960, 960, 960}, 1), 1, 3, false, 0, 1.0, "Arial", 0, {});
    // Level ends at 960 put the bracket 20 higher, at 940. This is the left half, which stops at
    // 167 to leave room for the number.
    EXPECT_EQ(LineStarting("LineTo 127,940 -> 167,940").empty(), false) << canvas.Text();
    // Swapped: the bracket below the staff.
    canvas.Clear();
    PaintBeamedTriplet(canvas, 1000, 1080, Group({960, 960, 960}, 1), 1, 3, true, 0, 1.0, "Arial", 0, {});
    // These stems start at 960 + 70 = 1030, so the whole drawing has to lie below them.
    EXPECT_GT(canvas.InkBox().Top, 1030) << canvas.Text();
    // Steep: the first end is pulled to h = 10 below the last.
    canvas.Clear();
    PaintBeamedTriplet(canvas, 1000, 1080, Group({1000, 970, 940}, 1), 1, 3, false, 0, 1.0, "Arial", 0, {});
    // The last end is 940, so the first counts as 950 instead of 1000. Taking off the same 20 as
    // in the level case gives 930, where the hook begins; it ends 10 lower.
    EXPECT_EQ(LineStarting("LineTo 127,930 -> 127,940").empty(), false) << canvas.Text();
}

TEST_F(TripletPainter, SeparateNotes)
{
    const TStemGroupRec group = Group({960, 960, 960}, 1);
    // The stems point up in each case; only the side of the bracket and its presence change.
    for (uint8_t direction : {1, 2})
        for (bool bracket : {true, false}) {
            canvas.Note(std::string(direction == 1 ? "above" : "below") + (bracket ? ", bracket" : ", number only"));
            PaintTripletBracket(canvas, 1000, group, 1, 3, direction, 5, 1.0, bracket, "Times New Roman", 0, {});
        }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/triplets_separate.txt"));
    // The recordings for the golden file must go first, because the next check expects exactly one
    // operation.
    canvas.Clear();
    PaintTripletBracket(canvas, 1000, group, 1, 3, 1, 5, 1.0, false, "Arial", 0, {});
    ASSERT_EQ(canvas.Operations().size(), 1u);
    // Without a bracket only the number is left, 10 above the stem ends at 960.
    EXPECT_EQ(canvas.Operations()[0].Line.rfind("TextOut 180,950 \"3\"", 0), 0u) << canvas.Text();
}
