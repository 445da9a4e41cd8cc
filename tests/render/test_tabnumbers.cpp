/*
 * Checks fret numbers and stems of tablature staves against a recording canvas supplied by the
 * shared fixture. Painting a fret both draws its digits and returns how far it reaches to the left
 * and right of x, so tests look at the result as well as the recording. Broad sweeps go to golden
 * files; single positions are searched for in the recorded lines, with the canvas cleared between
 * such checks.
 */
#include "recordhelpers.h"

#include "layout/noteitem.h"
#include "render/tabnumbers.h"
#include "support/golden.h"

#include <string>

using TabNumberPainter = FurnitureRecording;

namespace {

TNoteItem Note(uint8_t head = 0)
{
    TNoteItem item(60, 0, 0, 120, 13, nfNoteStart, 0, head);
    return item;
}

// Joins both sides into one string, so a single comparison covers them and a failure shows both.
std::string Extent(const TTabExtent &e)
{
    return std::to_string(e.Left) + "/" + std::to_string(e.Right);
}

}  // namespace

TEST_F(TabNumberPainter, FretExtents)
{
    // A second digit extends the number to the left only: 7 gives 0/28 and 12 gives 9/28. Hidden
    // heads keep the same extents as visible ones.
    const struct {
        int32_t fret;
        uint8_t head;
        uint8_t valueCode;
        const char *extent;
    } cases[] = {
        {7, 0, 13, "0/28"}, {12, 0, 13, "9/28"}, {1, 0, 13, "0/24"}, {0, 0, 6, "0/28"},
        {23, 0, 5, "9/28"}, {-1, 0, 13, "0/26"}, {7, HeadHidden, 6, "0/28"}, {12, HeadHidden, 13, "9/28"},
        {5, 2, 13, "0/28"}, {15, 7, 13, "9/28"},
    };
    for (const auto &c : cases) {
        canvas.Note("fret " + std::to_string(c.fret) + " head " + std::to_string(c.head) + " value " +
                    std::to_string(c.valueCode));
        const TTabExtent extent = PaintTabFret(canvas, 200, 1000, c.fret, 2, -1, c.valueCode, 1.0, Note(c.head),
                                               "Arial", 16, 0, 0);
        // The cast prints the head as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(Extent(extent), c.extent) << c.fret << " head " << int(c.head);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/tab_frets.txt"));
}

TEST_F(TabNumberPainter, DigitPlacement)
{
    PaintTabFret(canvas, 200, 1000, 7, 0, -1, 13, 1.0, Note(), "Arial", 16, 0, 0);
    EXPECT_EQ(LineStarting("TextOut 207,1012 \"7\"").empty(), false) << canvas.Text();
    canvas.Clear();
    PaintTabFret(canvas, 200, 1000, 12, 0, -1, 13, 1.0, Note(), "Arial", 16, 0, 0);
    // The tens digit starts at 191 = 200 - 9, matching the left extent of 9, while the units digit
    // stands at 207, where a single digit stands too.
    EXPECT_EQ(LineStarting("TextOut 191,1012 \"1\"").empty(), false) << canvas.Text();
    EXPECT_EQ(LineStarting("TextOut 207,1012 \"2\"").empty(), false) << canvas.Text();
    // A hidden head draws nothing but reports its extent.
    canvas.Clear();
    // The canvas must be empty before this call, because the count below covers the whole
    // recording.
    PaintTabFret(canvas, 200, 1000, 12, 0, -1, 6, 1.0, Note(HeadHidden), "Arial", 16, 0, 0);
    EXPECT_EQ(CountStarting("TextOut"), 0) << canvas.Text();
}

TEST_F(TabNumberPainter, StemsAndFlags)
{
    // Two directions, nine values and two flag states give 36 labelled recordings in one golden
    // file.
    for (uint8_t direction : {1, 2})
        for (int code : {1, 3, 4, 7, 10, 13, 19, 22, 6})
            for (bool flagged : {true, false}) {
                canvas.Note(std::string(direction == 1 ? "below" : "above") + ", value " + std::to_string(code) +
                            (flagged ? ", flagged" : ", beamed"));
                PaintTabStem(canvas, 200, 1000, direction, direction == 1 ? 5 : 0, 6, uint8_t(code), flagged, 1.0,
                             0, {});
            }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/tab_stems.txt"));
}

TEST_F(TabNumberPainter, FlagsByValueAndDirection)
{
    // A dotted eighth has a flag below the staff but none above; an eighth both.
    PaintTabStem(canvas, 200, 1000, 1, 5, 6, 10, true, 1.0, 0, {});
    // Flags are music glyphs, so they show up as text output while the stem is a line; counting
    // TextOut counts flags.
    EXPECT_EQ(CountStarting("TextOut"), 1);
    canvas.Clear();
    PaintTabStem(canvas, 200, 1000, 2, 0, 6, 10, true, 1.0, 0, {});
    EXPECT_EQ(CountStarting("TextOut"), 0);
    canvas.Clear();
    PaintTabStem(canvas, 200, 1000, 2, 0, 6, 13, true, 1.0, 0, {});
    EXPECT_EQ(CountStarting("TextOut"), 1);
    // A beamed 16th below: 15 longer, no flag.
    canvas.Clear();
    PaintTabStem(canvas, 200, 1000, 1, 5, 6, 19, false, 1.0, 0, {});
    EXPECT_EQ(CountStarting("TextOut"), 0);
    // The stem runs from 1140 to 1177, a length of 37 that includes the extra 15.
    EXPECT_EQ(LineStarting("LineTo 208,1140 -> 208,1177").empty(), false) << canvas.Text();
}
