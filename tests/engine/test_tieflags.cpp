// Ties from flagged notes: a tie never crosses the flag or the stem of the
// note it leaves.
#include "paintfixture.h"

#include "platform/canvas/recordingcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Paints short scores in which a sixteenth is tied onward, and compares the boxes of the recorded
// ties with those of the recorded flags. One table of cases feeds both tests: the first asserts on
// the recorded operations, the second writes the same scores as pictures and asserts nothing.
const struct {
    const char *Name;
    // The rests place the tie: in 4/4, "r h., r e., s+q" fills 3 + 3/4 + 1/4 beats, so the tied
    // quarter starts the next bar.
    const char *Table;
} TieFlagCases[] = {
    {"upper voice sixteenth chord tied over the bar",
     "time 4/4\ntrack 2 voices voice=0: r h., r e., G4/B4 s+q, r q, r h\n"
     "track 2 voice=1: C4 w, C4 w\n"},
    {"upper voice sixteenth tied over the beat",
     "time 4/4\ntrack 2 voices voice=0: r e., A4 s+q, r q, r q\n"
     "track 2 voice=1: C4 w\n"},
    {"lower voice sixteenth chord tied over the bar",
     "time 4/4\ntrack 2 voices voice=0: G5 w, G5 w\n"
     "track 2 voice=1: r h., r e., D4/F4 s+q, r q, r h\n"},
    {"alone a stem-down sixteenth chord tied",
     "time 4/4\ntrack 2: r h., r e., D5/F5 s+q, r q, r h\n"},
};

}  // namespace

TEST(TieFlags, ATieNeverCrossesTheFlagOfTheNoteItLeaves)
{
    for (const auto &c : TieFlagCases) {
        SCOPED_TRACE(c.Name);
        TPaintOptions options;
        // Two bars to a line keep a tie over the bar line in one piece instead of splitting it at
        // a line end.
        options.BarsPerLine = 2;
        auto score = BuildPaintedScore(c.Table, 96, options);
        TRecording_Canvas canvas(96, rkLinesAndBoxes);
        score->Paint(canvas);
        std::vector<TRect> flags, ties;
        for (const TRecordedOperation &op : canvas.Operations()) {
            // A box without width would still count as an overlap below if it lay strictly inside
            // a flag.
            if (op.Box.Right <= op.Box.Left)
                continue;
            if (op.Item.Kind == pkTie)
                ties.push_back(op.Box);
            // The flags' glyphs: "d" an eighth's, "e" a sixteenth's (stems up).
            else if (op.Item.Kind == pkNote && (op.Line.find(" codes=64 ") != std::string::npos ||
                                                op.Line.find(" codes=65 ") != std::string::npos))
                flags.push_back(op.Box);
        }
        // Without a tie the loops below would compare nothing and the case would pass.
        ASSERT_FALSE(ties.empty());
        // The comparisons are strict, so boxes that only touch pass: a tie starting at x 20 clears
        // a flag ending at 20.
        for (const TRect &flag : flags)
            for (const TRect &tie : ties)
                EXPECT_FALSE(tie.Left < flag.Right && flag.Left < tie.Right && tie.Top < flag.Bottom &&
                             flag.Top < tie.Bottom)
                    << "tie " << tie.Left << "," << tie.Top << " " << tie.Right << "," << tie.Bottom << " flag "
                    << flag.Left << "," << flag.Top << " " << flag.Right << "," << flag.Bottom;
    }
}

// The cases painted at ratio 1 and 2 for the eye (sonavia-paint/tieflags_*.png).
TEST(TieFlags, PicturesForTheEye)
{
    for (const auto &c : TieFlagCases)
        for (const int ratio : {1, 2}) {
            TPaintOptions options;
            options.BarsPerLine = 2;
            options.Zoom = ratio;
            auto score = BuildPaintedScore(c.Table, 96, options);
            std::string name = std::string("tieflags_") + c.Name + "_" + std::to_string(ratio) + "x";
            std::replace(name.begin(), name.end(), ' ', '_');
            // The picture grows with the zoom, 700 by 96 at ratio 1 and 1400 by 192 at ratio 2.
            WritePaintedPng(*score, name, 700 * ratio, 96 * ratio);
        }
}
