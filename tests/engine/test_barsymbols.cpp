// The symbols of painted bars: endings, repeat signs and the mark continued
// on the next line, against golden recordings, and the rules of which
// symbols are drawn where.
#include "paintfixture.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The engine with the bar-element painter behind the line painter's hook.
class TBarSymEngine : public TScoreBase {
protected:
    void PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call) override { PaintBarElements(canvas, call); }
};

class BarSymbols : public ::testing::Test {};

struct TBarSymScore {
    std::shared_ptr<TGraficCollection> Symbols = std::make_shared<TGraficCollection>();
    std::unique_ptr<TPaintedScore> Painted;
};

TBarSymScore BarSymBuild(const std::vector<std::pair<int32_t, uint8_t>> &entries, bool volten, int barsPerLine = 3)
{
    TBarSymScore s;
    for (const auto &[tick, code] : entries)
        s.Symbols->AddSymbol(tick, 0, 0, code, 0, 0, 0, 0, nullptr);
    TPaintOptions options;
    options.BarsPerLine = barsPerLine;
    options.Prepare = [volten](TScoreData &score) { score.PrintSection->PrintTrackList->Track(0)->Volten = volten; };
    auto list = s.Symbols;
    options.MakeEngine = [list] {
        auto engine = std::make_unique<TBarSymEngine>();
        engine->Symbols = list.get();
        return engine;
    };
    s.Painted = BuildPaintedScore("track 2: C4 w, D4 w, E4 w, F4 w, G4 w, A4 w", 96, options);
    return s;
}

std::string BarSymRecording(TPaintedScore &score)
{
    TFixedMetricsRecording canvas;
    score.Paint(canvas);
    return canvas.Text();
}

int BarSymCount(const std::string &recording, const std::string &part)
{
    int count = 0;
    for (size_t at = recording.find(part); at != std::string::npos; at = recording.find(part, at + 1))
        ++count;
    return count;
}

constexpr int32_t BarSymBar = 384;   // a 4/4 bar at 96 ticks per quarter

TEST_F(BarSymbols, EndingsAndRepeatsAgainstTheirRecordings)
{
    struct TCase {
        const char *Name;
        std::vector<std::pair<int32_t, uint8_t>> Entries;
        bool Volten;
    };
    const TCase cases[] = {
        // Repeat bar 2 with first and second endings in bars 3 and 4.
        {"endings", {{BarSymBar, 126}, {2 * BarSymBar, 132}, {2 * BarSymBar + 10, 127}, {3 * BarSymBar, 133},
                     {3 * BarSymBar + 10, 136}},
         true},
        {"endings_off", {{BarSymBar, 126}, {2 * BarSymBar, 132}, {2 * BarSymBar + 10, 127}, {3 * BarSymBar, 133}},
         false},
        {"final", {{5 * BarSymBar, 131}, {4 * BarSymBar, 153}}, true},
        {"continued", {{2 * BarSymBar, 114}}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = BarSymBuild(c.Entries, c.Volten);
        EXPECT_TRUE(MatchesGoldenText(BarSymRecording(*s.Painted),
                                      std::string(SONAVIA_TEST_DATA "/barelem_sym_") + c.Name + ".txt"));
        WritePaintedPng(*s.Painted, std::string("barelem_sym_") + c.Name, 1100, 96);
    }
}

TEST_F(BarSymbols, EndingsOnlyWithVoltenOtherSignsAlways)
{
    const std::vector<std::pair<int32_t, uint8_t>> entries = {{2 * BarSymBar, 132}, {2 * BarSymBar + 10, 127}};
    auto on = BarSymBuild(entries, true);
    auto off = BarSymBuild(entries, false);
    const std::string withEndings = BarSymRecording(*on.Painted);
    const std::string without = BarSymRecording(*off.Painted);
    EXPECT_EQ(BarSymCount(withEndings, "\"1.\""), 1);   // "1."
    EXPECT_EQ(BarSymCount(without, "\"1.\""), 0);
    // The repeat sign's dots are there either way.
    EXPECT_EQ(BarSymCount(withEndings, "codes=7E "), BarSymCount(without, "codes=7E "));
    EXPECT_GT(BarSymCount(without, "codes=7E "), 0);
}

TEST_F(BarSymbols, ContinuedMarkOnlyOnTheFirstBarOfTheNextLine)
{
    // The mark in bar 3, the last of the first line.
    auto s = BarSymBuild({{2 * BarSymBar, 114}}, true);
    const std::string recording = BarSymRecording(*s.Painted);
    // Each half of the two-bar sign holds one dot: the left half at the end
    // of bar 3, the right half once, at the start of bar 4.
    EXPECT_EQ(BarSymCount(recording, "Ellipse"), 2) << recording;
    EXPECT_EQ(BarSymCount(recording, "Ellipse 61,474 "), 1);
    // The mark in the first line's middle bar is not continued.
    auto middle = BarSymBuild({{BarSymBar, 114}}, true);
    EXPECT_EQ(BarSymCount(BarSymRecording(*middle.Painted), "Ellipse"), 1);
}

TEST_F(BarSymbols, AContinuedMarkIsDrawnWhenItsLinePaintsAlone)
{
    // Painting from the second line on, the line before never painted: the
    // line knows from its start state that the mark continues onto it, and
    // draws it where the whole score's run draws it.
    auto s = BarSymBuild({{2 * BarSymBar, 114}}, true);
    TFixedMetricsRecording canvas;
    s.Painted->Paint(canvas, 1);
    EXPECT_EQ(BarSymCount(canvas.Text(), "Ellipse"), 1);
    EXPECT_EQ(BarSymCount(canvas.Text(), "Ellipse 61,474 "), 1);
}

TEST_F(BarSymbols, SymbolsOutsideTheScoreAreNotDrawn)
{
    auto s = BarSymBuild({{-BarSymBar, 131}, {40 * BarSymBar, 132}, {40 * BarSymBar, 65}}, true);
    auto plain = BarSymBuild({}, true);
    EXPECT_EQ(BarSymRecording(*s.Painted), BarSymRecording(*plain.Painted));
}

TEST_F(BarSymbols, RhythmSlashesPerBeatUnlessTheBarRepeats)
{
    TPaintOptions options;
    options.BarsPerLine = 4;
    options.Prepare = [](TScoreData &score) { score.PrintSection->PrintTrackList->Track(0)->ShowNoteSymb = 2; };
    auto list = std::make_shared<TGraficCollection>();
    list->AddSymbol(BarSymBar, 0, 0, 110, 0, 0, 0, 0, nullptr);   // bar 2 repeats the bar before
    options.MakeEngine = [list] {
        auto engine = std::make_unique<TBarSymEngine>();
        engine->Symbols = list.get();
        return engine;
    };
    auto score = BuildPaintedScore("track 2: C4 w, D4 w, E4 w", 96, options);
    // Four slashes in bars 1 and 3, none in bar 2.
    EXPECT_EQ(BarSymCount(BarSymRecording(*score), "codes=73 "), 8);
    WritePaintedPng(*score, "barelem_sym_slashes", 900, 96);
}

TEST_F(BarSymbols, BarSettingsAndBreakMarksOnlyOnTheScreen)
{
    auto s = BarSymBuild({{BarSymBar, TGraficCharCounter::BarSettingsChar}, {BarSymBar, 160}}, true);
    const std::string screen = BarSymRecording(*s.Painted);
    // The settings square, the break mark and the end marker of the bar range.
    EXPECT_EQ(BarSymCount(screen, "brush=solid,$C0C0C0"), 3);
    for (const auto &[printing, exporting] : {std::pair{true, false}, std::pair{false, true}}) {
        TFixedMetricsRecording canvas;
        s.Painted->Engine->ResetStaffState();
        s.Painted->Engine->PaintLine(canvas, 40, 40, 30000, true, printing, exporting, *s.Painted->Lines[0], nullptr);
        EXPECT_EQ(BarSymCount(canvas.Text(), "$C0C0C0"), 0);
    }
}

TEST_F(BarSymbols, PartSymbolsStandAtTheirSongTick)
{
    // A part from bar 3: its symbol half a bar after the part start stands where the
    // arrangement's symbol at that song tick stands.
    const char *table = "track 2: C4 w, D4 w\ntrack 3 part=3 from=3: E4 w, F4 w";
    auto paint = [&](bool inPart) {
        auto list = std::make_shared<TGraficCollection>();
        TPaintOptions options;
        options.BarsPerLine = 4;
        options.MakeEngine = [list] {
            auto engine = std::make_unique<TBarSymEngine>();
            engine->Symbols = list.get();
            return engine;
        };
        auto score = BuildPaintedScore(table, 96, options);
        if (inPart) {
            TPart *part = score->Fixture.Song->Track(3)->PartAtBar(3);
            EXPECT_NE(part, nullptr);
            if (!part)
                return std::string();
            if (!part->Symbols)
                part->Symbols = std::make_unique<TGraficCollection>();
            TGraficCharCounter *e = part->Symbols->AddSymbol(BarSymBar / 2, 0, 0, 65, 0, 0, 0, 0, nullptr);
            if (!e->Attributes)
                e->Attributes = std::make_unique<TAttributeList>();
            e->Attributes->Append(std::make_unique<TBarInfoAttribut>(0));
            e->CacheBarInfo();
        } else {
            list->AddSymbol(2 * BarSymBar + BarSymBar / 2, 0, 0, 65, 0, 0, 0, 0, nullptr);
        }
        const std::string recording = BarSymRecording(*score);
        const size_t at = recording.find("codes=41 ");
        const size_t from = at == std::string::npos ? at : recording.rfind("TextOut", at);
        return at == std::string::npos ? std::string("none") : recording.substr(from, at - from);
    };
    const std::string fromPart = paint(true);
    EXPECT_NE(fromPart, "none");
    // Both staves paint the arrangement's symbol; the part's stands on its own staff.
    const std::string fromArrangement = paint(false);
    EXPECT_EQ(fromPart.substr(0, fromPart.find(',')), fromArrangement.substr(0, fromArrangement.find(',')));
}

}  // namespace

TEST_F(BarSymbols, OneSlashAndOneBeatMarkPerBeatOfTheTimeSignature)
{
    struct TCase {
        const char *Table;
        int Beats;
    };
    // A beat is an eighth under a denominator of 8, otherwise a quarter.
    const TCase cases[] = {
        {"time 3/4\ntrack 2: C4 h.", 3},
        {"time 6/8\ntrack 2: C4 h.", 6},
        {"time 2/2\ntrack 2: C4 w", 2},
        {"time 5/4\ntrack 2: C4 w+q", 5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Table);
        TPaintOptions options;
        options.BarsPerLine = 1;
        options.Prepare = [](TScoreData &score) { score.PrintSection->PrintTrackList->Track(0)->ShowNoteSymb = 2; };
        auto slashes = BuildPaintedScore(c.Table, 96, options);
        EXPECT_EQ(BarSymCount(BarSymRecording(*slashes), "codes=73 "), c.Beats);

        auto list = std::make_shared<TGraficCollection>();
        list->AddSymbol(0, 0, 0, 112, 0, 0, 0, 0, nullptr);
        TPaintOptions marked;
        marked.BarsPerLine = 1;
        marked.MakeEngine = [list] {
            auto engine = std::make_unique<TBarSymEngine>();
            engine->Symbols = list.get();
            return engine;
        };
        auto beats = BuildPaintedScore(c.Table, 96, marked);
        EXPECT_EQ(BarSymCount(BarSymRecording(*beats), "codes=70 "), c.Beats);
    }
}
