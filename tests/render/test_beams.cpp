/*
 * Checks how groups of stems get their beams. The step helpers are tested on plain numbers;
 * DrawBeamGroup is tested through the stem ends it writes back into the group, through the
 * polygons it records, and through golden texts for the many beam shapes. Group supplies the input
 * for the drawing tests, and a drawn group no longer holds its starting values, so each drawing
 * needs its own.
 */
#include "platform/canvas/recordingcanvas.h"
#include "render/beams.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A group of stems 60 pixels apart from x 100 with one step per stem and
// the beam kinds given.
TStemGroupRec Group(uint8_t direction, int32_t largestCode, const std::vector<int32_t> &steps,
                    const std::vector<uint8_t> &kinds)
{
    TStemGroupRec group;
    // Stems count from 1, so entry 0 of the arrays is not filled. kinds is read with the same
    // index as steps and must be at least as long.
    group.FirstStem = 1;
    group.LastStem = uint8_t(steps.size());
    group.Direction = direction;
    group.LargestCode = largestCode;
    // Stems up look for the greatest step and start from 0, other directions for the smallest and
    // start from 255. Steps 30, 32, 34, 31 give 34 upwards; 40, 38, 39, 37 give 37 downwards.
    int32_t extreme = direction == 1 ? 0 : 255;
    for (size_t i = 0; i < steps.size(); ++i) {
        const int n = int(i) + 1;
        // One note per stem: its top and its bottom are the same step.
        group.TopStep[n] = group.BottomStep[n] = steps[i];
        group.StemX[n] = 100 + 60 * int32_t(i);
        group.StemDirection[n] = direction;
        group.BeamKind[n] = kinds[i];
        group.StemCode[n] = uint8_t(largestCode);
        extreme = direction == 1 ? std::max(extreme, steps[i]) : std::min(extreme, steps[i]);
    }
    group.ExtremeStep = uint8_t(extreme);
    return group;
}

}  // namespace

TEST(BeamAnchorStep, ClampsToTheStaffsReferenceStep)
{
    EXPECT_EQ(BeamAnchorStep(30, 1, 0, 0, 5), 30);   // max(30, 33 - 5)
    // Step 20 lies below 33 - 5 = 28 and is raised to it. With direction 1 only the last argument
    // counts as the allowance, with 2 or 4 the one before it.
    EXPECT_EQ(BeamAnchorStep(20, 1, 0, 0, 5), 28);
    EXPECT_EQ(BeamAnchorStep(40, 2, 0, 7, 0), 40);   // min(40, 33 + 7)
    // 45 lies above 21 + 7 = 28 and is brought down to it.
    EXPECT_EQ(BeamAnchorStep(45, 4, 2, 7, 0), 28);   // bass: M = 21
    EXPECT_EQ(BeamAnchorStep(3, 1, 0, 0, 40), 3);    // max(3, -7)
}

TEST(SmallestStepDifference, TakesTheSmallestNeighbourStepAndNeverZero)
{
    std::array<int32_t, 17> steps{};
    steps[1] = 30, steps[2] = 34, steps[3] = 33, steps[4] = 36;
    // The neighbours 30, 34, 33, 36 differ by 4, 1 and 3.
    EXPECT_EQ(SmallestStepDifference(36, 30, 1, 4, steps), 1.0);
    EXPECT_EQ(SmallestStepDifference(30, 36, 1, 2, steps), 1.0);   // negative gives 0, then 1
    steps[3] = 38;
    // Now the steps are 30, 34, 38, 36 and differ by 4, 4 and 2. The last one goes down, so it is
    // the size of the difference that counts and not its sign.
    EXPECT_EQ(SmallestStepDifference(36, 30, 1, 4, steps), 2.0);
}

TEST(BeamGroup, AnUnslantedEighthGroupHangsItsBeamFromTheAnchorStep)
{
    TRecording_Canvas canvas;
    // The greatest step, 33 on the fourth stem, is the anchor for the whole group. Without an
    // anchor flag the beam is level, so all four stems end at the same y although their notes
    // differ.
    TStemGroupRec group = Group(1, 13, {30, 31, 30, 33}, {0, 0, 0, 0});
    DrawBeamGroup(canvas, 100, group, 0, 1.0, 0, false, false, 5, {});
    // Anchor 33 (odd): y + trunc(370 - 330 - 60 + 20 - 10).
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(group.StemEndY[i], 100 - 10) << i;
    // The new x is stored in the group as well, so drawing the same group twice would start from
    // moved stems.
    EXPECT_EQ(group.StemX[1], 101);   // moved by rnd(0.7)
}

TEST(BeamGroup, BeamsSlopesStubsAndStaves)
{
    const struct {
        const char *what;
        TStemGroupRec group;
        uint8_t kind;
        bool shortStems;
        int32_t lines;
    } cases[] = {
        {"sixteenths, stems up", Group(1, 19, {30, 32, 34, 31}, {7, 7, 7, 10}), 0, false, 5},
        {"eighth, two sixteenths: secondary from the second stem", Group(1, 19, {30, 31, 32}, {0, 7, 10}), 0, false, 5},
        {"dotted eighth and sixteenth: left stub", Group(1, 19, {30, 32}, {0, 13}), 0, false, 5},
        {"sixteenth and dotted eighth: right stub", Group(1, 19, {30, 32}, {7, 0}), 0, false, 5},
        {"thirty-seconds, stems down", Group(2, 22, {40, 38, 39, 37}, {15, 15, 15, 18}), 0, false, 5},
        {"sixteenths then a thirty-second with a third-beam stub", Group(2, 22, {40, 39, 38}, {7, 7, 21}), 0, false, 5},
        {"sixty-fourths", Group(1, 23, {30, 31, 32, 33}, {15, 15, 15, 18}), 0, false, 5},
        {"bass staff, stems down", Group(2, 13, {24, 22}, {0, 0}), 2, false, 5},
        {"drum staff of one line, stems down", Group(2, 13, {30, 30}, {0, 0}), 8, false, 1},
        {"drum staff of two lines, stems down", Group(2, 13, {30, 30}, {0, 0}), 8, false, 2},
        {"drum staff, short stems, stems up", Group(1, 13, {38, 38}, {0, 0}), 8, true, 5},
    };
    TRecording_Canvas canvas;
    // Copies each case on purpose: the table is const, and DrawBeamGroup changes the group it
    // gets.
    for (auto c : cases) {
        canvas.Note(c.what);
        DrawBeamGroup(canvas, 100, c.group, c.kind, 1.0, 0, c.shortStems, false, c.lines, {});
    }
    canvas.Note("slanted, anchored first, rising steps a third apart");
    TStemGroupRec first = Group(1, 13, {36, 34, 32}, {0, 0, 0});
    // Group leaves both anchor flags alone; setting one of them afterwards is what makes the beam
    // slant.
    first.AnchorFirst = 1;
    DrawBeamGroup(canvas, 100, first, 0, 1.0, 0, false, false, 5, {});
    canvas.Note("slanted, anchored last, neighbours a second apart: half the tilt");
    TStemGroupRec last = Group(1, 19, {30, 31, 32}, {7, 7, 10});
    last.AnchorLast = 1;
    DrawBeamGroup(canvas, 100, last, 0, 1.0, 0, false, false, 5, {});
    canvas.Note("slanted stems down with a left stub");
    TStemGroupRec down = Group(2, 19, {40, 37, 35}, {0, 0, 13});
    down.AnchorFirst = 1;
    DrawBeamGroup(canvas, 100, down, 0, 1.0, 0, false, false, 5, {});
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/beams.txt"));
}

TEST(BeamGroup, TablatureRhythmBeamsLieFurtherOutForShorterValues)
{
    TRecording_Canvas canvas;
    for (int32_t lc : {13, 19, 22}) {
        for (uint8_t placement : {0, 1}) {
            canvas.Note("largest code " + std::to_string(lc) + " placement " + std::to_string(placement));
            // The beam kinds follow the largest code: 13 gives 0, 0, 0, code 19 gives 7, 0, 10,
            // and code 22 gives 7, 15, 18.
            TStemGroupRec group = Group(1, lc, {30, 30, 30}, {lc >= 19 ? uint8_t(7) : uint8_t(0),
                                                              lc >= 22 ? uint8_t(15) : uint8_t(0),
                                                              lc >= 22 ? uint8_t(18) : lc >= 19 ? uint8_t(10) : uint8_t(0)});
            group.StemMark[1] = 6;
            DrawTabRhythmBeams(canvas, 100, group, 6, placement, 1.0, 0, {});
        }
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/tab_rhythm_beams.txt"));
}

TEST(BeamGroup, DrumStavesOfOneAndTwoLinesRaiseStemsDownBeams)
{
    const struct {
        int32_t lines;
        int32_t raise;   // against a drum staff of five lines
    } cases[] = {{1, 40}, {2, 30}, {3, 0}};
    TRecording_Canvas canvas;
    // The five-line staff is the reference. It is drawn once, and every case is measured against
    // its stem end.
    TStemGroupRec five = Group(2, 13, {30, 30}, {0, 0});
    DrawBeamGroup(canvas, 100, five, 8, 1.0, 0, false, false, 5, {});
    for (const auto &c : cases) {
        TStemGroupRec group = Group(2, 13, {30, 30}, {0, 0});
        DrawBeamGroup(canvas, 100, group, 8, 1.0, 0, false, false, c.lines, {});
        // y grows downwards, so a raised beam has the smaller stem end and the difference is
        // positive: 40 for one line, 30 for two.
        EXPECT_EQ(five.StemEndY[1] - group.StemEndY[1], c.raise) << c.lines << " lines";
    }
}

TEST(BeamGroup, SecondaryAndThirdBeamsKeepTheirDistanceFromTheMainBeam)
{
    const struct {
        int32_t largestCode;
        std::vector<uint8_t> kinds;
        int32_t beams;
        int32_t offset;   // distance of each further beam
    } cases[] = {{13, {0, 0}, 1, 0},       {19, {7, 10}, 2, 16},     {22, {15, 18}, 3, 17},
                 {23, {15, 18}, 4, 17},    {24, {15, 18}, 5, 17}};
    for (const auto &c : cases) {
        // A new canvas for each case, so that only this group's polygons are counted.
        TRecording_Canvas canvas;
        TStemGroupRec group = Group(1, c.largestCode, {30, 30}, c.kinds);
        DrawBeamGroup(canvas, 100, group, 0, 1.0, 0, false, false, 5, {});
        // Tops are kept in drawing order; the check below relies on the main beam being drawn
        // first.
        std::vector<int32_t> tops;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("Polygon", 0) == 0)
                tops.push_back(op.Box.Top);
        // Must stop on a wrong count, since the loop below indexes tops up to the expected number.
        ASSERT_EQ(int32_t(tops.size()), c.beams) << c.largestCode;
        // The further beams lie below the main one at equal distances. For code 24, with five
        // beams 17 apart, the differences are 17, 34, 51 and 68.
        for (int32_t i = 1; i < c.beams; ++i)
            EXPECT_EQ(tops[size_t(i)] - tops[0], i * c.offset) << c.largestCode;
    }
}
