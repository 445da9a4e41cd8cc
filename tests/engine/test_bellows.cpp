// The bellows bars of push/pull accordion staves and the colours of chords
// that mix both bellows directions, read back from the recording surface:
// bars opening and closing at chords, kept or changed over rests by the
// bellows texts, running over bar lines and from line to line, and painted
// for a bar shown by a symbol.
#include "paintfixture.h"

#include "document/song.h"
#include "engine/barnotes.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class Bellows : public ::testing::Test {};

struct TBellowsText {
    int32_t Sixteenths;   // tick in sixteenths from the song start
    const char *Text;
    bool Pushed;
};

struct TBellowsCase {
    const char *Name;
    const char *Table;
    int BarsPerLine;
    std::vector<std::pair<int32_t, int>> Pushed;   // (eighths, key) of the notes played pushed
    std::vector<TBellowsText> Texts;
    std::vector<int32_t> SymbolBars;
    int32_t PushBarDelta = 0;   // the print track's yDruckBDelta
    double PressH = 0;          // the print section's bar height; 0 keeps the default
};

std::unique_ptr<TPaintedScore> BuildBellowsScore(const TBellowsCase &c, double zoom = 1.0)
{
    TPaintOptions options;
    options.BarsPerLine = c.BarsPerLine;
    options.Zoom = zoom;
    options.PrepareSong = [&c](TSongFixture &fixture) {
        GiveAccordionLayout(*fixture.Score);
        fixture.Score->PrintSection->PrintTrackList->Track(0)->yDruckBDelta = c.PushBarDelta;
        if (c.PressH > 0)
            fixture.Score->PrintSection->PressH = c.PressH;
        const TTickerResolution ticks(fixture.Song->ppQTickerRes);
        const int32_t eighth = ticks.Eighth;
        std::vector<std::pair<int32_t, int>> pushed;
        for (const auto &[eighths, key] : c.Pushed)
            pushed.emplace_back(eighths * eighth, key);
        PushNotes(*fixture.Song, 2, pushed);
        for (const TBellowsText &t : c.Texts)
            fixture.Song->KaraokeList.AddText(t.Sixteenths * ticks.Sixteenth, 0, t.Text, t.Pushed);
        // Beat marks instead of notes in the bars listed.
        for (int32_t bar : c.SymbolBars)
            fixture.Score->PrintSection->PrintTrackList->Track(0)->TrackGraficList->AddSymbol(
                fixture.Song->TaktArtList.BarToTick(bar), 0, 0, 112, 0, 0, 0, 0, nullptr);
    };
    return BuildPaintedScore(c.Table, 96, options);
}

// The filled bars of a recording drawn with a one-pixel pen: the bellows bars.
std::string BellowsBarsOf(const TRecording_Canvas &canvas)
{
    std::string out;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind("Rectangle ", 0) == 0 && op.Line.find("pen=1,") != std::string::npos)
            out += op.Line + "\n";
    return out;
}

const std::vector<TBellowsCase> &BellowsCases()
{
    // Layout G-C-F: C4, E4, G4 are pushed on the C row, F4 and A4 pulled.
    static const std::vector<TBellowsCase> cases = {
        // Pushed from the line's start to before F4; again from G4 to the line's end.
        {"opening_and_closing", "track 2: C4 q, E4 q, F4 q, G4 q", 4, {{0, 60}, {2, 64}, {6, 67}}, {}, {}},
        // Over the bar line into the next bar, closed before F4 there.
        {"across_bars", "track 2: G4 h, C4 h, E4 q, F4 q, A4 h", 2, {{0, 67}, {4, 60}, {8, 64}}, {}, {}},
        // A rest without texts keeps the bar open up to the next pulled note.
        {"rest_keeps_state", "track 2: C4 q, r q, F4 h", 4, {{0, 60}}, {}, {}},
        // Over rests the texts decide: pushed at the first rest (a text a
        // sixteenth later is passed over, the walk steps an eighth), released
        // by the text an eighth later, pushed again by the last rest's text.
        {"rest_with_texts", "track 2: F4 q, r q, A4 q, r q", 4, {},
         {{4, "C", true}, {5, "c", false}, {6, "c", false}, {12, "F", true}}, {}},
        // A bar shown by a symbol: its texts alone give its bellows bars.
        {"symbol_bar", "track 2: F4 w, r w, F4 w", 4, {}, {{16, "G", true}, {24, "g", false}}, {2}},
        // Pushed at the end of the first line: the second line starts with
        // the bar open over its rest.
        {"line_carry", "track 2: F4 h, G4 h, r q, A4 q, G4 h", 1, {{4, 67}, {12, 67}}, {}, {}},
        // The print track's offset moves the bar up; the section's height makes it 12 units high.
        {"offset_and_height", "track 2: C4 h, F4 h", 4, {{0, 60}}, {}, {}, -30, 12},
    };
    return cases;
}

// The heads of a recording painted in the colour.
int BellowsHeadsIn(const TRecording_Canvas &canvas, const std::string &colour)
{
    int count = 0;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind("TextOut ", 0) == 0 && op.Line.find("font=\"Vanto6\"") != std::string::npos &&
            op.Line.find("," + colour + " ") != std::string::npos)
            ++count;
    return count;
}

}  // namespace

TEST_F(Bellows, BarsOpenAndCloseAtChordsRestsTextsBarLinesAndLineStarts)
{
    std::ostringstream out;
    for (const TBellowsCase &c : BellowsCases()) {
        SCOPED_TRACE(c.Name);
        auto score = BuildBellowsScore(c);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        const std::string bars = BellowsBarsOf(canvas);
        EXPECT_FALSE(bars.empty());
        out << "case " << c.Name << "\n" << bars;
    }
    EXPECT_TRUE(MatchesGoldenText(out.str(), SONAVIA_TEST_DATA "/bellows_bars.txt"));
}

TEST_F(Bellows, PaintingFromTheSecondLineGivesTheSecondLineOfTheWholeScore)
{
    for (const TBellowsCase &c : BellowsCases()) {
        if (std::string(c.Name) != "line_carry")
            continue;
        SCOPED_TRACE(c.Name);
        auto whole = BuildBellowsScore(c);
        TFixedMetricsRecording all;
        whole->Paint(all);
        // A score never painted before, painted from its second line on.
        auto later = BuildBellowsScore(c);
        TFixedMetricsRecording fromSecond;
        later->Paint(fromSecond, 1);
        const std::string tail = fromSecond.Text();
        const std::string full = all.Text();
        ASSERT_FALSE(BellowsBarsOf(fromSecond).empty());
        ASSERT_GE(full.size(), tail.size());
        EXPECT_EQ(full.substr(full.size() - tail.size()), tail);
    }
}

TEST_F(Bellows, PaintingAScoreAgainGivesTheSameBars)
{
    for (const TBellowsCase &c : BellowsCases()) {
        SCOPED_TRACE(c.Name);
        auto score = BuildBellowsScore(c);
        TFixedMetricsRecording first, second;
        score->Paint(first);
        score->Paint(second);
        EXPECT_EQ(BellowsBarsOf(first), BellowsBarsOf(second));
    }
}

TEST_F(Bellows, NotesOfTheOtherDirectionInAChordAreGreen)
{
    struct Case {
        const char *table;
        std::vector<std::pair<int32_t, int>> pushed;   // (eighths, key)
        int green;
    } cases[] = {
        {"track 2: C5/E5 h, r h", {{0, 72}}, 1},                     // E5 pulled first: C5 green
        {"track 2: C5/E5 h, r h", {{0, 72}, {0, 76}}, 0},            // one direction
        // The bar lists E4 first in this chord: its direction is the chord's.
        {"track 2: C4/E4/G4 h, r h", {{0, 64}}, 2},                  // C4 and G4 of the other kind
        {"track 2: C4/E4/G4 h, r h", {{0, 60}, {0, 64}}, 1},         // G4 alone pulled
        {"track 2: C4/E4/G4 h, r h", {{0, 60}, {0, 64}, {0, 67}}, 0},
        {"track 2: C5/E5 e, C5/E5 e, r h.", {{0, 72}, {1, 72}}, 2},  // beamed chords too
        {"track 2: C5/E5 h, r h", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        TBellowsCase one{"green", c.table, 4, c.pushed, {}, {}};
        auto score = BuildBellowsScore(one);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        EXPECT_EQ(BellowsHeadsIn(canvas, "$008000"), c.green);
    }
}

TEST_F(Bellows, AMarkedNoteStaysBlueInAMixedChord)
{
    TBellowsCase one{"marked", "track 2: C5/E5 h, r h", 4, {{0, 72}}, {}, {}};
    auto score = BuildBellowsScore(one);
    TNoteItem *c5 = nullptr;
    for (auto &line : score->Lines)
        for (auto &bar : line->Staff(0)->BarNotes(1))
            for (int i = 0; i < bar->Count(); ++i)
                if (bar->NoteItem(i)->Source && bar->NoteItem(i)->Source->Data1 == 72)
                    c5 = bar->NoteItem(i);
    ASSERT_NE(c5, nullptr);
    c5->Selected = true;
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    EXPECT_EQ(BellowsHeadsIn(canvas, "$008000"), 0);
    EXPECT_EQ(BellowsHeadsIn(canvas, "$FF0000"), 1);
}

TEST_F(Bellows, TheAccordionLineAgainstItsRecording)
{
    // Buttons of a layout, an unplayable E flat in red, a bar pushed over
    // the bar line and a chord of both directions.
    TPaintOptions options;
    options.PrepareSong = PrepareAccordionFixture;
    auto score = BuildPaintedScore("key F\ntrack 2 staff=12: C4 q, Eb4 q, G4 h, C5/E5 h, Bb4 h", 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    EXPECT_EQ(BellowsHeadsIn(canvas, "$008000"), 1);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/bellows_accordion_line.txt"));
}

// The cases as pictures under the temporary folder (sonavia-paint/bellows_*),
// at 96 dpi, and with SONAVIA_PAINT_PICTURES set also at 600 dpi.
TEST_F(Bellows, CasesAsPictures)
{
    const bool all = qEnvironmentVariableIsSet("SONAVIA_PAINT_PICTURES");
    for (int dpi : {96, 600}) {
        if (dpi != 96 && !all)
            continue;
        for (const TBellowsCase &c : BellowsCases()) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(dpi));
            auto score = BuildBellowsScore(c, dpi / 96.0);
            const std::string path = WritePaintedPng(*score, std::string("bellows_") + c.Name + "_" +
                                                     std::to_string(dpi), dpi == 96 ? 900 : 5600, dpi);
            ASSERT_FALSE(path.empty());
            EXPECT_FALSE(InkBox(QImage(QString::fromStdString(path))).isEmpty());
        }
        TPaintOptions options;
        options.PrepareSong = PrepareAccordionFixture;
        options.Zoom = dpi / 96.0;
        auto score = BuildPaintedScore("key F\ntrack 2 staff=12: C4 q, Eb4 q, G4 h, C5/E5 h, Bb4 h", 96, options);
        EXPECT_FALSE(WritePaintedPng(*score, "bellows_accordion_" + std::to_string(dpi), dpi == 96 ? 900 : 5600, dpi)
                         .empty());
    }
}

