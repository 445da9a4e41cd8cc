/*
 * Tests ledger lines, stems and flags with hand-made notes and stem groups instead of a laid-out
 * score. Ledger lines take two steps: the notes of a chord are first collected into one range
 * above and one below the staff, then each range in use is drawn. Simple cases compare line
 * heights directly, while widened lines and flags are compared with golden recordings.
 */
#include "layout/noteitem.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "render/stems.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Step and head shift are set after construction, so a test picks the staff position directly,
// whatever the constructor made of its arguments.
TNoteItem NoteAt(uint8_t step, int32_t headShift = 0)
{
    TNoteItem note(60, 0, 0, 95, 8, nfNoteStart, 0, 0);
    note.Step = step;
    note.HeadXShift = headShift;
    return note;
}

// The ledger lines of a chord (steps from the highest down) on a staff at y 100.
void DrawChordLedgers(TRecording_Canvas &canvas, int32_t x, const std::vector<TNoteItem> &chord, uint8_t kind = 0)
{
    // Both ranges gather over the whole chord, so notes sharing a ledger line do not each draw
    // their own.
    TLedgerRange above, below;
    // Null for the first note; afterwards it points into the caller's chord, which is not changed
    // during the loop.
    const TNoteItem *previous = nullptr;
    for (const TNoteItem &note : chord) {
        CollectLedgerLines(above, below, note, previous, kind, 0);
        previous = &note;
    }
    // A mode below 1 means that no note needed lines on this side.
    if (above.Mode >= 1)
        DrawLedgerLines(canvas, x, 100, above, true, kind, 1.0, 0, {});
    if (below.Mode >= 1)
        DrawLedgerLines(canvas, x, 100, below, false, kind, 1.0, 0, {});
}

// Turns each recorded operation into the middle of its box, so pen width does not matter. The
// canvas must therefore hold ledger lines and nothing else.
std::vector<int32_t> LineYs(const TRecording_Canvas &canvas)
{
    std::vector<int32_t> ys;
    for (const TRecordedOperation &op : canvas.Operations())
        ys.push_back(op.Box.Top + (op.Box.Bottom - op.Box.Top) / 2);
    return ys;
}

TStemGroupRec SingleStem(uint8_t direction, uint8_t code)
{
    TStemGroupRec group;
    // Stems count from 1, so slot 0 stays unused. Either way the stem is 70 long: 200 to 130 up,
    // 200 to 270 down.
    group.StemX[1] = 100;
    group.StemDirection[1] = direction;
    group.StemCode[1] = code;
    group.StemStartY[1] = 200;
    group.StemEndY[1] = IsStemUp(direction) ? 130 : 270;
    return group;
}

}  // namespace

TEST(LedgerLines, TrebleStepsGetTheirLinesAboveAndBelowTheStaff)
{
    // One step is 10 pixels and lines are 20 apart. Step 40 sits on the line at 80; 41 lies in the
    // space above it and needs no further line; 42 reaches the next line at 60.
    const struct {
        uint8_t step;
        std::vector<int32_t> ys;   // centre of each line, staff top at 100, zoom 1
    } cases[] = {
        {40, {80}},        // first line above: y - 20
        {41, {80}},
        {42, {60, 80}},
        {28, {200}},       // middle C: y + 100
        {26, {220, 200}},
    };
    for (const auto &c : cases) {
        // A new canvas per case, since LineYs would also count lines left from the case before.
        TRecording_Canvas canvas;
        DrawChordLedgers(canvas, 300, {NoteAt(c.step)});
        std::vector<int32_t> ys = LineYs(canvas);
        // Sorting both sides leaves the drawing order open; only the set of heights counts.
        std::sort(ys.begin(), ys.end());
        std::vector<int32_t> expected = c.ys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ys, expected) << "step " << int(c.step);
    }
}

TEST(LedgerLines, DisplacedHeadsWidenTheirLines)
{
    TRecording_Canvas canvas;
    DrawChordLedgers(canvas, 300, {NoteAt(42, 26)});
    canvas.Note("head displaced left");
    DrawChordLedgers(canvas, 300, {NoteAt(42, -26)});
    canvas.Note("second at the bottom, upper head displaced: two ranges");
    DrawChordLedgers(canvas, 300, {NoteAt(25, 26), NoteAt(24)});
    canvas.Note("displaced head, then a plain head a third lower: a second range without the widening");
    DrawChordLedgers(canvas, 300, {NoteAt(26, 26), NoteAt(23)});
    canvas.Note("bass and alto staves");
    DrawChordLedgers(canvas, 300, {NoteAt(30), NoteAt(14)}, 2);
    DrawChordLedgers(canvas, 300, {NoteAt(36), NoteAt(20)}, 6);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/ledger_lines.txt"));
}

TEST(StemAndFlag, FlagsHangFromTheStemEndByValue)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    for (uint8_t direction : {1, 2}) {
        for (uint8_t code : {8, 13, 16, 19, 20, 22, 23, 24}) {
            canvas.Note("direction " + std::to_string(direction) + " code " + std::to_string(code));
            DrawStemAndFlag(canvas, SingleStem(direction, code), 1, false, 0, 1.0, 1.0, {});
        }
    }
    canvas.Note("small eighth, zoom 2");
    DrawStemAndFlag(canvas, SingleStem(1, 13), 1, true, 0, 2.0, 1.4, {});
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/stems_flags.txt"));
}
