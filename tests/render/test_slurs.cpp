/*
 * Draws curves, slurs and ties onto a recording canvas and compares each family with its own
 * golden file. Curves are given by plain end points, slurs by two note ends with stem directions,
 * ties by a start record and an end position. The edit handles are an output of curve drawing that
 * is filled only in edit mode, which two direct checks cover.
 */
#include "platform/canvas/recordingcanvas.h"
#include "render/slurs.h"
#include "song/events/slurs.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

TEST(Curve, ShortNormalAndLongCurvesAboveAndBelow)
{
    TRecording_Canvas canvas;
    TCurveHandles handles;
    // Half the span decides the form: 160 wide gives 80, a normal curve; 300 wide gives 150, over
    // the limit of 100; 700 wide gives 350, over 300. The last two cases share their end points
    // and differ only in the side, which changes the end the peak is measured from.
    const struct {
        const char *what;
        int32_t x1, y1, x2, y2;
        bool above;
    } cases[] = {
        {"x2 = x1: a short curve, widened", 100, 100, 100, 100, true},
        {"short curve below", 100, 100, 140, 100, false},
        {"normal curve", 100, 100, 260, 100, true},
        {"half width over 100: peak at a sixth of the span", 100, 100, 400, 120, true},
        {"half width over 300: control points pulled in", 100, 100, 800, 100, false},
        {"y1 > y2 above: peak from the end point", 100, 140, 300, 100, true},
        {"y1 > y2 below: peak from the start point", 100, 140, 300, 100, false},
    };
    for (const auto &c : cases) {
        canvas.Note(c.what);
        // A new shape for each case keeps the user offsets at their defaults; only the side is
        // set.
        TCurveShape shape;
        shape.Above = c.above;
        DrawCurve(canvas, shape, c.x1, c.y1, c.x2, c.y2, 1.0, 1.0, 0, false, handles);
    }
    canvas.Note("user offsets and edit handles");
    TCurveShape shape{5, -4, -5, 4, 10, -10, -10, 10, true};
    // The flag before the handles turns edit mode on, so this call fills them, unlike the calls in
    // the loop.
    DrawCurve(canvas, shape, 100, 100, 300, 100, 1.0, 0.7, 0x00FF00, true, handles);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/curves.txt"));
    // The rounded cosine term is 16 here: 100 + 16 + 5 = 121.
    EXPECT_EQ(handles.Points[0], (TPoint{121, 96}));   // x1 + rnd(17 cos a1) + 5, y1 - 1 - 3
}

TEST(Curve, WithoutEditModeTheHandlesAreLeftAlone)
{
    TRecording_Canvas canvas;
    TCurveHandles handles;
    // A marker value that drawing would overwrite if it stored handles outside edit mode.
    handles.Points[0] = {7, 7};
    DrawCurve(canvas, TCurveShape{}, 0, 0, 200, 0, 1.0, 1.0, 0, false, handles);
    EXPECT_EQ(handles.Points[0], (TPoint{7, 7}));
}

TEST(Slur, EndsByStemDirectionsAndPlacement)
{
    TRecording_Canvas canvas;
    TCurveHandles handles;
    TBogenAttribut bow;
    // Three BowChg values with two stem directions at either end give twelve recordings; direction
    // 1 is stem up, 2 stem down.
    for (uint8_t chg : {0, 2, 3}) {
        bow.BowChg = chg;
        for (uint8_t startDir : {1, 2}) {
            for (uint8_t endDir : {1, 2}) {
                canvas.Note("BowChg " + std::to_string(chg) + " stems " + std::to_string(startDir) + " " +
                            std::to_string(endDir));
                const TSlurEnds ends{100, 100, 32, startDir, 300, 100, 34, endDir};
                DrawSlur(canvas, bow, ends, 0, false, false, 1.0, 1.0, 0, false, handles);
            }
        }
    }
    canvas.Note("narrow, bass staff, tablature");
    // The loop leaves BowChg at 3, so it has to be put back before the remaining cases.
    bow.BowChg = 0;
    DrawSlur(canvas, bow, TSlurEnds{100, 100, 22, 1, 300, 100, 20, 1}, 2, false, true, 1.0, 1.0, 0, false, handles);
    DrawSlur(canvas, bow, TSlurEnds{100, 100, 2, 1, 300, 100, 3, 1}, 11, true, false, 1.0, 1.0, 0, false, handles);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/slurs.txt"));
}

TEST(Tie, SidesFlipsCarriedStartsAndHeadShifts)
{
    TRecording_Canvas canvas;
    // The flipped, head shift and small cases each change one value of "below, end stem up", so
    // their recordings can be read against that one. The second number of the start record chooses
    // the side, 1 above and 0 below; the first marks a tie carried over from the previous line.
    const struct {
        const char *what;
        TTieStart start;
        uint8_t endDirection;
        bool flip;
        int32_t headShift;
        bool small;
    } cases[] = {
        {"above, end stem up", {0, 1, 100, 30}, 1, false, 0, false},
        {"above, end stem down", {0, 1, 100, 30}, 2, false, 0, false},
        {"below, end stem up", {0, 0, 100, 30}, 1, false, 0, false},
        {"below, end stem down", {0, 0, 100, 30}, 2, false, 0, false},
        {"carried from the previous line", {1, 0, 40, 20}, 1, false, 0, false},
        {"flipped", {0, 0, 100, 30}, 1, true, 0, false},
        {"head shift 1: one head width", {0, 0, 100, 30}, 1, false, 1, false},
        {"head shift 2: two units", {0, 0, 100, 30}, 1, false, 2, false},
        {"small", {0, 0, 100, 30}, 1, false, 0, true},
    };
    for (const auto &c : cases) {
        canvas.Note(c.what);
        DrawTie(canvas, c.start, 100, 200, 30, c.endDirection, 0, false, false, 1.0, 0, false, c.flip, c.headShift,
                c.small);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/ties.txt"));
}
