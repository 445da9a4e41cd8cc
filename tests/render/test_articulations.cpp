/*
 * Draws note signs and tremolo strokes onto a recording canvas and checks the recorded operations
 * instead of pixels. A small builder supplies a stem group with one stem, which each test adjusts
 * where needed before drawing. One test compares the whole recording with a stored text, another
 * looks for exact text positions, and the last measures the boxes of the recorded polygons against
 * the stem end and the head. Each test sets up the music fonts itself before it draws, as there is
 * no shared fixture.
 */
#include "platform/canvas/recordingcanvas.h"
#include "render/articulations.h"
#include "render/scorefonts.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills entry 1 alone, so callers pass stem number 1 when drawing. Top and bottom step are equal,
// which makes the stem carry a single head position.
TStemGroupRec Stem(uint8_t direction, int32_t step, int32_t largestCode = 8)
{
    TStemGroupRec group;
    group.StemX[1] = 100;
    group.StemDirection[1] = direction;
    group.TopStep[1] = group.BottomStep[1] = step;
    group.StemCode[1] = uint8_t(largestCode);
    group.LargestCode = largestCode;
    const bool up = direction == 1 || direction == 3;
    // The stem end lies 70 units from the step's position, with y growing downwards: step 34 with
    // the stem up gives 470 - 340 - 70 = 60, step 30 with the stem down gives 470 - 300 + 70 =
    // 240.
    group.StemEndY[1] = 100 + 370 - 10 * step + (up ? -70 : 70);
    return group;
}

}  // namespace

TEST(Articulation, SignsBelowAndAboveTremoloStrokesAndTheStemSign)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    for (uint8_t code = 1; code <= 22; ++code) {
        // The notes become part of the compared text, so rewording or reordering them changes the
        // result just as a changed drawing does.
        canvas.Note("code " + std::to_string(code) + ": stem up at 34 and 33, down at 30, changed up and down");
        DrawArticulation(canvas, 100, Stem(1, 34), 1, false, code, 0, 0, 1.0, false);
        DrawArticulation(canvas, 100, Stem(1, 33), 1, false, code, 0, 0, 1.0, false);
        DrawArticulation(canvas, 100, Stem(2, 30), 1, false, code, 0, 0, 1.0, false);
        DrawArticulation(canvas, 100, Stem(1, 30), 1, true, code, 0, 0, 1.0, false);
        DrawArticulation(canvas, 100, Stem(2, 34), 1, true, code, 0, 0, 1.0, false);
    }
    canvas.Note("notes outside the staff, a displaced top head, sixteenth tremolo, small");
    DrawArticulation(canvas, 100, Stem(1, 28), 1, false, 5, 0, 0, 1.0, false);
    TStemGroupRec displaced = Stem(2, 42);
    displaced.TopDisplaced[1] = 1;
    DrawArticulation(canvas, 100, displaced, 1, false, 3, 0, 0, 1.0, false);
    TStemGroupRec beamed = Stem(1, 30, 19);
    beamed.BeamKind[1] = 9;   // under a beam: the strokes below the beams
    DrawArticulation(canvas, 100, beamed, 1, false, 21, 0, 0, 1.0, false);
    DrawArticulation(canvas, 100, Stem(2, 36, 19), 1, false, 22, 0, 0, 1.0, true);
    canvas.Note("nothing for code 0 or stem 17");
    DrawArticulation(canvas, 100, Stem(1, 30), 1, false, 0, 0, 0, 1.0, false);
    DrawArticulation(canvas, 100, Stem(1, 30), 17, false, 3, 0, 0, 1.0, false);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/articulations.txt"));
}

TEST(Articulation, AStaccatoBelowAStemUpNoteHugsItsHead)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    DrawArticulation(canvas, 0, Stem(1, 34), 1, false, 3, 0, 0, 1.0, false);   // head at 390 - 340 = 50
    DrawArticulation(canvas, 0, Stem(1, 33), 1, false, 3, 0, 0, 1.0, false);   // head at 60
    const std::string text = canvas.Text();
    EXPECT_NE(text.find("TextOut 102,79 codes=47"), std::string::npos) << text;
    // The search resumes after the first line, so a match there cannot count twice. Both signs
    // must stand at y 79 although the heads are a step apart.
    EXPECT_NE(text.find("TextOut 102,79 codes=47", text.find('\n') + 1), std::string::npos) << text;
}

TEST(Articulation, TremoloStrokesOnFlaggedStemsStandBetweenTheFlagsAndTheHead)
{
    // Single stems of every flagged value with one to four strokes, up and
    // down, on the stem the layout gives them: every stroke lies beyond the
    // flags' reach (at least 56 units from the stem end, the eighth's flag)
    // and short of the head (20 units around its centre).
    SetupMusicFonts(43, 115, 96, 1.0);
    for (uint8_t value : {13, 19, 22, 23, 24})
        for (uint8_t code = 18; code <= 21; ++code)
            for (uint8_t direction : {1, 2}) {
                SCOPED_TRACE("value " + std::to_string(value) + ", code " + std::to_string(code) + ", direction " +
                             std::to_string(direction));
                const int32_t length = FlaggedStemLength(value, code, 70);
                EXPECT_GT(length, 70);
                const bool up = direction == 1;
                TStemGroupRec stem = Stem(direction, 34, value);
                const int32_t head = 100 + 370 - 10 * 34 - 10;   // the head's centre
                // Replaces the builder's fixed 70 units with the computed length. The head centre
                // is 120, so a length of 100 with the stem up would end at 18, and the strokes
                // would have to lie between 74 and 110.
                stem.StemEndY[1] = up ? head - 2 - length : head + 2 + length;
                TRecording_Canvas canvas;
                DrawArticulation(canvas, 100, stem, 1, false, code, 0, 0, 1.0, false);
                int strokes = 0;
                for (const TRecordedOperation &op : canvas.Operations()) {
                    if (op.Line.rfind("Polygon", 0) != 0)
                        continue;
                    ++strokes;
                    if (up) {
                        EXPECT_GE(op.Box.Top, stem.StemEndY[1] + 56) << op.Line;
                        EXPECT_LE(op.Box.Bottom, head - 10) << op.Line;
                    } else {
                        EXPECT_LE(op.Box.Bottom, stem.StemEndY[1] - 56) << op.Line;
                        EXPECT_GE(op.Box.Top, head + 10) << op.Line;
                    }
                }
                // Code 18 expects one stroke and code 21 four. Without this count the box checks
                // would pass even if no polygon were recorded.
                EXPECT_EQ(strokes, code - 17);
            }
    // Values without flags and other marks keep the stem.
    EXPECT_EQ(FlaggedStemLength(8, 18, 70), 70);
    EXPECT_EQ(FlaggedStemLength(4, 21, 70), 70);
    EXPECT_EQ(FlaggedStemLength(13, 3, 70), 70);
}
