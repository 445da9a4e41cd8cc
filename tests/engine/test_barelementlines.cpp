// Whole lines through the line painter with their headers: repeats with
// first and second endings, bar-repeat groups, span symbols above and below
// the staff, and the karaoke, chord and verse lines, against golden
// recordings; and how bar-repeat groups are found.
#include "linesfixture.h"

#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"

#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/inlinecodes.h"
#include "song/events/textcolls.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The repeat-group lookup of the engine, open to the tests.
class TElemLineEngine : public TScoreBase {
public:
    using TScoreBase::RepeatGroupOf;
    using TScoreBase::TRepeatGroup;
};

struct TElemLineSymbol {
    int32_t Tick;
    uint8_t Code;
    int32_t YPos = 0;
    int32_t Length = 0;
    int32_t Val2 = 0;
};

// Lines filled by width as a page view fills them, with the arrangement's
// symbols, karaoke syllables at quarters, bar numbers on every bar and the
// endings shown.
linesfixture::TLineScore ElemLineBuild(const std::string &table, int32_t width,
                                       const std::vector<TElemLineSymbol> &symbols,
                                       const std::vector<std::string> &karaoke = {},
                                       const std::function<void(TScoreData &)> &prepare = nullptr)
{
    linesfixture::TLineOptions options;
    options.LineWidth = width;
    options.Prepare = [&](linesfixture::TLineScore &s) {
        s.Section().NumTyp = 1;
        TPrintTrackObject &track = *s.Tracks().Track(0);
        track.Volten = true;
        track.Lyrics = true;
        if (!s.Score().GlobalGraficList)
            s.Score().GlobalGraficList = std::make_unique<TGraficCollection>();
        for (const TElemLineSymbol &e : symbols)
            s.Score().GlobalGraficList->AddSymbol(e.Tick, e.YPos, 0, e.Code, e.Length, 0, 0, e.Val2, nullptr);
        TStrCounterColl &texts = s.Fixture.Song->KaraokeList;
        for (size_t i = 0; i < karaoke.size(); ++i)
            if (!karaoke[i].empty())
                texts.AddText(int32_t(i) * 96, 0, karaoke[i], false);
        if (prepare)
            prepare(s.Score());
    };
    RegisterTestFonts();
    linesfixture::TLineScore s = linesfixture::MakeLineScore(table, options);
    linesfixture::FillAllLines(s);
    return s;
}

int32_t ElemLineHeight(const TPageLineObject &line, double zoom)
{
    int32_t units = 120;
    for (int m = 0; m < line.StaffCount(); ++m)
        units += line.Staff(m)->StaffHeight;
    return int32_t(units * zoom);
}

// Every line one below the other, as a page paints them; returns the height.
int32_t ElemLinePaint(linesfixture::TLineScore &s, TWOX_Canvas &canvas, bool printing = false)
{
    TScoreBase &e = *s.Engine;
    e.ResetStaffState();
    int32_t y = int32_t(60 * e.Zoom);
    for (size_t i = 0; i < s.Lines.size(); ++i) {
        TPageLineObject &line = *s.Lines[i];
        e.PaintLine(canvas, line.Left, y, 30000, i == 0, printing, false, line, nullptr,
                    i > 0 ? s.Lines[i - 1].get() : nullptr);
        y += ElemLineHeight(line, e.Zoom);
    }
    return y;
}

std::string ElemLineRecording(linesfixture::TLineScore &s, bool printing = false)
{
    TFixedMetricsRecording canvas;
    ElemLinePaint(s, canvas, printing);
    return canvas.Text();
}

void ElemLinePng(linesfixture::TLineScore &s, const std::string &name)
{
    TRecording_Canvas probe;
    const int32_t height = ElemLinePaint(s, probe);
    QImage image = ImageAtDpi(1400, height, 96);
    {
        TBitmap_Canvas canvas(&image);
        ElemLinePaint(s, canvas);
        canvas.EndPaint();
    }
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(QString::fromStdString(name) + ".png"));
}

int ElemLineCount(const std::string &recording, const std::string &part)
{
    int count = 0;
    for (size_t at = recording.find(part); at != std::string::npos; at = recording.find(part, at + 1))
        ++count;
    return count;
}

constexpr int32_t ElemLineBar = 384;   // a 4/4 bar at 96 ticks per quarter

const char *const ElemLineTune = R"(
    time 4/4
    key G
    track 2: G4 q, A4 q, B4 q, G4 q, D5 h, B4 h, C5 q, B4 q, A4 h, G4 w, A4 h, F#4 h, G4 w
    chords: G w, D h, G h, C h, D h, G w, D w, G w
)";

// A repeat of bars 2 to 4 with the first ending on bar 4 and the second on bar 5.
const std::vector<TElemLineSymbol> ElemLineRepeat = {
    {ElemLineBar, 126},
    {3 * ElemLineBar, 132},
    {3 * ElemLineBar + 10, 127},
    {4 * ElemLineBar, 133},
    {4 * ElemLineBar + 10, 136},
    {6 * ElemLineBar - 1, 131},
};

} // namespace

TEST(BarElementLines, LinesAgainstTheirRecordings)
{
    struct TCase {
        const char *Name;
        const char *Table;
        int32_t Width;
        std::vector<TElemLineSymbol> Symbols;
        std::vector<std::string> Karaoke;
    };
    const std::vector<std::string> words = {"Sing_", "we", "all", "to_", "ge_", "", "ther", "", "in", "the",
                                            "morn_", "", "ing", "", "", "", "now", "", "and", "", "e_", "", "ver"};
    const TCase cases[] = {
        // Repeat bar lines, first and second endings, chords and karaoke over a line break.
        {"barelem_line_endings", ElemLineTune, 1100, ElemLineRepeat, words},
        // Bar 2 repeated three times: a numbered bar-repeat group.
        {"barelem_line_barrepeats", "time 4/4\ntrack 2: C4 q, E4 q, G4 h, r w, r w, r w, C5 w", 1300,
         {{ElemLineBar, 110}, {2 * ElemLineBar, 111}, {3 * ElemLineBar, 111}}, {}},
        // Hairpins and a trill below and above the staff, an octave line, a bracket.
        {"symbols_line_spans", ElemLineTune, 1000,
         {{0, 161, 110, 2 * 96},
          {2 * 96, 162, 110, 2 * 96},
          {ElemLineBar, 188, -8, 3 * 96},
          {2 * ElemLineBar, 186, -75, ElemLineBar + 2 * 96},
          {4 * ElemLineBar, 191, 100, 2 * ElemLineBar}},
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        linesfixture::TLineScore s = ElemLineBuild(c.Table, c.Width, c.Symbols, c.Karaoke);
        EXPECT_TRUE(MatchesGoldenText(ElemLineRecording(s), std::string(SONAVIA_TEST_DATA "/") + c.Name + ".txt"));
        ElemLinePng(s, c.Name);
    }
}

TEST(BarElementLines, VersesWithChordsAndKaraoke)
{
    const char *table = R"(
        time 3/4
        track 2: D4 q, G4 q, G4 q, A4 h, B4 q, C5 q, B4 q, A4 q, G4 h.
        lyrics 2 verse=1: A_ ma_ zing grace, how sweet the sound
        lyrics 2 verse=2: that saved a wretch like me
        chords: G h., D h., G h., D h.
    )";
    linesfixture::TLineScore s = ElemLineBuild(table, 1000, {}, {}, [](TScoreData &score) {
        score.PrintSection->PrintTrackList->Track(0)->ActiveOffsets[1] = 260;
    });
    const std::string recording = ElemLineRecording(s);
    EXPECT_TRUE(MatchesGoldenText(recording, SONAVIA_TEST_DATA "/verses_line_chords.txt"));
    EXPECT_EQ(ElemLineCount(recording, "\"A\""), 1);
    EXPECT_EQ(ElemLineCount(recording, "\"me\""), 1);
    ElemLinePng(s, "verses_line_chords");
}

TEST(BarElementLines, BarRepeatGroupsAreRunsOfSigns)
{
    struct TCase {
        std::vector<TElemLineSymbol> Symbols;
        std::vector<std::pair<int, int>> IndexAndLength;   // per song bar 1..6
    };
    const TCase cases[] = {
        // 110 opens a group, 111 continues it.
        {{{ElemLineBar, 110}, {2 * ElemLineBar, 111}, {3 * ElemLineBar, 111}},
         {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {0, 0}, {0, 0}}},
        // A 111 without a sign before it counts from 1; 240 opens a group too.
        {{{ElemLineBar, 111}, {3 * ElemLineBar, 240}, {4 * ElemLineBar, 111}},
         {{0, 0}, {1, 1}, {0, 0}, {1, 2}, {2, 2}, {0, 0}}},
        // Two groups side by side: a second 110 starts again.
        {{{0, 110}, {ElemLineBar, 111}, {2 * ElemLineBar, 110}},
         {{1, 2}, {2, 2}, {1, 1}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const TCase &c : cases) {
        linesfixture::TLineScore s = ElemLineBuild("track 2: C4 w, C4 w, C4 w, C4 w, C4 w, C4 w", 3000, c.Symbols);
        TElemLineEngine engine;
        engine.Symbols = s.Engine->Symbols;
        engine.TimeSignatures = s.Engine->TimeSignatures;
        const TBarInfoColl &bars = *s.Lines[0]->Bars;
        ASSERT_EQ(bars.Count(), 6);
        for (int b = 0; b < bars.Count(); ++b) {
            const TElemLineEngine::TRepeatGroup g = engine.RepeatGroupOf(*bars.Bar(b));
            EXPECT_EQ(g.Index, c.IndexAndLength[size_t(b)].first) << "bar " << b + 1;
            EXPECT_EQ(g.Length, c.IndexAndLength[size_t(b)].second) << "bar " << b + 1;
            EXPECT_EQ(g.Flag, g.Length > 1);
        }
    }
}

TEST(BarElementLines, StartRepeatsArePrintedBreakMarksAreNot)
{
    linesfixture::TLineScore s = ElemLineBuild(ElemLineTune, 1100, {{ElemLineBar, 126}, {2 * ElemLineBar, 160}});
    const std::string screen = ElemLineRecording(s);
    const std::string printed = ElemLineRecording(s, true);
    // The dots of the start repeat ("~", code 7E) stay in print; the break mark's square does not.
    EXPECT_GT(ElemLineCount(printed, "codes=7E "), 0);
    EXPECT_EQ(ElemLineCount(printed, "codes=7E "), ElemLineCount(screen, "codes=7E "));
    EXPECT_GT(ElemLineCount(screen, "$C0C0C0"), 0);
    EXPECT_EQ(ElemLineCount(printed, "$C0C0C0"), 0);
}

TEST(BarElementLines, BandSheetLabelsAndWords)
{
    linesfixture::TLineOptions options;
    options.ViewMode = vmBandSheet;
    options.Prepare = [](linesfixture::TLineScore &s) {
        s.Score().GlobalGraficList = std::make_unique<TGraficCollection>();
        TGraficCollection &list = *s.Score().GlobalGraficList;
        list.AddSymbol(0, 0, 0, 128, 0, 0, 0, 0, nullptr);                    // "Intro"
        list.AddSymbol(2 * ElemLineBar, 0, 0, 129, 0, 0, 0, 0, nullptr);      // "Part"
        list.AddSymbol(2 * ElemLineBar, 0, 0, 106, 0, 0, 0, 0, nullptr);      // "al Coda"
        list.AddSymbol(4 * ElemLineBar - 1, 0, 0, 131, 0, 0, 0, 0, nullptr);  // "Fine"
    };
    RegisterTestFonts();
    linesfixture::TLineScore s =
        linesfixture::MakeLineScore("time 4/4\ntrack 2: C4 w, D4 w, E4 w, F4 w\nchords: C w, G w, F w, C w", options);
    linesfixture::FillAllLines(s);
    const std::string recording = ElemLineRecording(s);
    for (const char *word : {"\"Intro\"", "\"Part\"", "\"al Coda\"", "\"Fine\""})
        EXPECT_EQ(ElemLineCount(recording, word), 1) << word << "\n" << recording;
    // Two framed labels (four sides each), two underlined words with their lines down.
    EXPECT_EQ(ElemLineCount(recording, "pen=1,solid"), 2 * 4 + 2 * 2) << recording;
    ElemLinePng(s, "barelem_line_bandsheet");
}


TEST(BarElementLines, RangeMarkersOnTheFirstStaffOfTheScreen)
{
    // Song bars 2 to 3 and 5 to 6: a start at bar 1, a jump at score bar 3 and the end at score bar 4.
    linesfixture::TLineOptions options;
    options.Prepare = [](linesfixture::TLineScore &s) {
        s.Score().FieldList->SetSingleRange(1, 2);
        s.Score().FieldList->AddBars(4, 6);
        s.Score().FieldList->Renumber();
    };
    RegisterTestFonts();
    linesfixture::TLineScore s = linesfixture::MakeLineScore(
        "time 4/4\ntrack 2: C4 w, D4 w, E4 w, F4 w, G4 w, A4 w, B4 w\ntrack 3: C3 w, C3 w, C3 w, C3 w, C3 w, C3 w", options);
    linesfixture::FillAllLines(s);
    ASSERT_EQ(s.Engine->ScoreBarCount, 4);
    const std::string screen = ElemLineRecording(s);
    // Three flags with their grey fill, all on the first staff.
    EXPECT_EQ(ElemLineCount(screen, "Polygon"), 3) << screen;
    EXPECT_EQ(ElemLineCount(screen, "brush=solid,$C0C0C0"), 3);
    EXPECT_EQ(ElemLineCount(ElemLineRecording(s, true), "$C0C0C0"), 0);
}

TEST(BarElementLines, FreeTextsOfTheTrackStandAtTheirTick)
{
    // "Fine" half a bar into bar 3, moved 20 units right and standing 30 units below the staff top.
    linesfixture::TLineScore s = ElemLineBuild(ElemLineTune, 1100, {}, {}, [](TScoreData &score) {
        TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
        auto entry = std::make_unique<TStrCounter>(2 * ElemLineBar + ElemLineBar / 2);
        entry->Text = BuildFontCode("Fine", 0, false, true, false, false, 8, "Arial");
        entry->xDelta = 20;
        entry->Pos = 30;
        track.FreeTrackTextList->AddInOrder(std::move(entry));
    });
    const std::string recording = ElemLineRecording(s);
    ASSERT_EQ(ElemLineCount(recording, "\"Fine\""), 1) << recording;
    TBarInfoObject &bar = *s.Lines[0]->Bars->Bar(2);
    const int32_t x = s.Lines[0]->Left + bar.TickToX(2 * ElemLineBar + ElemLineBar / 2, false) + 20;
    const int32_t y = linesfixture::StaffTopLine(*s.Engine, *s.Tracks().Track(0), 60) + 30;
    EXPECT_EQ(ElemLineCount(recording, "TextOut " + std::to_string(x) + "," + std::to_string(y) + " \"Fine\""), 1)
        << recording;
}
