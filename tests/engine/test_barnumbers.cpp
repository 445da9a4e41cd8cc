// Bar numbers stand clear of what the staff shows above its top line at the
// bar line: note heads, the stems they raise, ties over the bar line and
// chord symbols.
#include "paintfixture.h"

#include "platform/canvas/recordingcanvas.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The boxes of the bar numbers painted and of the notes, ties and chord
// symbols, every bar numbered.
struct TNumberedBoxes {
    std::vector<TRect> Numbers, Others;
};

// Paints the score onto a recording canvas and sorts the recorded boxes by their text and item
// kind, so the test compares what was really painted.
TNumberedBoxes NumberedBoxes(const std::string &table)
{
    TPaintOptions options;
    options.BarsPerLine = 4;
    options.Prepare = [](TScoreData &score) { score.PrintSection->NumTyp = 1; };
    auto score = BuildPaintedScore(table, 96, options);
    TRecording_Canvas canvas(96);
    score->Paint(canvas);
    TNumberedBoxes boxes;
    for (const TRecordedOperation &op : canvas.Operations()) {
        // Boxes without width cover nothing and are left out.
        if (op.Box.Right <= op.Box.Left)
            continue;
        // The painted text stands between a blank with a quote and the quote before font=.
        // Operations without both marks get an empty text and cannot count as numbers.
        const size_t open = op.Line.find(" \""), close = op.Line.find("\" font=");
        const std::string text =
            open != std::string::npos && close != std::string::npos && close > open ? op.Line.substr(open + 2, close - open - 2) : "";
        if (op.Line.starts_with("TextOut") && !text.empty() &&
            text.find_first_not_of("0123456789") == std::string::npos)
            boxes.Numbers.push_back(op.Box);
        else if (op.Item.Kind == pkNote || op.Item.Kind == pkTie || op.Item.Kind == pkChordSymbol)
            boxes.Others.push_back(op.Box);
    }
    return boxes;
}

}   // namespace

TEST(BarNumbers, ABarNumberStandsClearOfNotesStemsTiesAndChords)
{
    // Each table puts its obstacle at the start of a bar. E5 w+q, for example, lasts five
    // quarters, so its tie crosses into bar 2.
    const struct {
        const char *Name;
        std::string Table;
    } cases[] = {
        {"a high note at the bar line", "time 4/4\ntrack 2: C5 w, D6 q, C5 q, D5 h, C5 w, C5 w\n"},
        {"a stem up at the bar line", "time 4/4\ntrack 2: C5 w, G4/A4 q, C5 h., C5 w, C5 w\n"},
        {"a tie over the bar line", "time 4/4\ntrack 2: E5 w+q, D5 q, C5 h, C5 w, C5 w\n"},
        {"a chord symbol at the bar line", "time 4/4\ntrack 2: C5 w, C5 w, C5 w, C5 w\nchords: C w, G7 w, Am w, F w\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TNumberedBoxes boxes = NumberedBoxes(c.Table);
        // Without this check a score that painted no numbers would pass, since the loops below
        // would have nothing to compare.
        ASSERT_GE(boxes.Numbers.size(), 2u);
        // Two boxes overlap only if they do so both across and down. The comparisons are strict,
        // so boxes that merely share an edge pass.
        for (const TRect &number : boxes.Numbers)
            for (const TRect &other : boxes.Others)
                EXPECT_FALSE(number.Left < other.Right && other.Left < number.Right && number.Top < other.Bottom &&
                             other.Top < number.Bottom)
                    << "number " << number.Left << "," << number.Top << "-" << number.Right << "," << number.Bottom
                    << " over " << other.Left << "," << other.Top << "-" << other.Right << "," << other.Bottom;
    }
}
