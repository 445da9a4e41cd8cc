#include "paintfixture.h"

#include "document/song.h"
#include "engine/lyrichyphen.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The engine with the texts of a view that has selected the text "sel";
// bars only, as the painting fixtures: no line header.
class TTextLineEngine : public TScoreBase {
public:
    TTextLineEngine() { MarkedText = [](const TStrCounter &e) { return e.Text == "sel_"; }; }

protected:
    bool PaintLineHeader(TWOX_Canvas &, const TBarPaintCall &) override { return false; }
};

// Karaoke syllables at quarters from the first bar.
std::unique_ptr<TPaintedScore> BuildKaraokeScore(const std::string &table, int32_t ppq, int barsPerLine,
                                                 const std::vector<std::string> &syllables)
{
    TPaintOptions options;
    options.BarsPerLine = barsPerLine;
    options.MakeEngine = [] { return std::make_unique<TTextLineEngine>(); };
    options.Prepare = [](TScoreData &data) {
        TPrintTrackObject &t = *data.PrintSection->PrintTrackList->Track(0);
        t.Lyrics = true;
        t.Chords = true;
    };
    // The music fonts as a view at 96 dpi sets them up.
    RegisterTestFonts();
    auto score = BuildPaintedScore(table, ppq, options);
    TStrCounterColl &karaoke = score->Fixture.Song->KaraokeList;
    for (size_t i = 0; i < syllables.size(); ++i)
        if (!syllables[i].empty())
            karaoke.AddText(int32_t(i) * ppq, 0, syllables[i], false);
    return score;
}

const char *const KaraokeSong = R"(
    time 4/4
    track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, G4 h, E4 q, D4 q, C4 h
    chords: [C h, G7 h, Am w, F h, C h
)";

const std::vector<std::string> KaraokeSyllables = {"Hap_", "py", "-", "birth_", "day_", "\n", "to", "sel_",
                                                   "you", "", "end"};

} // namespace

TEST(LyricLines, SixtyFourthsAreRoundedExactly)
{
    struct Case {
        int32_t ppq, tick, expected;
    };
    // At 120 ticks per quarter the sixty-fourth is 7.5 ticks.
    const Case cases[] = {
        {96, 0, 0},       {96, 5, 6},       {96, 383, 384},   {120, 1919, 1920}, {120, 1920, 1920},
        {120, 1916, 1912}, {120, 4, 8},     {120, 11, 8},     {480, 1919, 1920}, {7, 100, 100},
    };
    for (const Case &c : cases) {
        TScoreBase engine;
        engine.Context = std::make_shared<TRenderContext>(c.ppq);
        EXPECT_EQ(engine.RoundToSixtyFourth(c.tick), c.expected) << c.ppq << " " << c.tick;
    }
}

TEST(LyricLines, ASyllableOnTheBarLineAt120BelongsToTheNewBar)
{
    auto score = BuildKaraokeScore(KaraokeSong, 120, 4, {});
    TStrCounterColl &karaoke = score->Fixture.Song->KaraokeList;
    const TBarInfoColl &bars = *score->Lines[0]->Bars;
    // A truncated sixty-fourth of 7 ticks would round one tick early to 7 ticks early.
    ASSERT_EQ(bars.Bar(1)->StartTick % 15, 0);
    karaoke.AddText(bars.Bar(1)->StartTick - 1, 0, "late", false);
    EXPECT_EQ(score->Engine->FindFirstEntryInBar(karaoke, *bars.Bar(0)), -1);
    EXPECT_EQ(score->Engine->FindFirstEntryInBar(karaoke, *bars.Bar(1)), 0);
}

TEST(LyricLines, TextsAtTheSameTick)
{
    TStrCounterColl list;
    list.AddText(0, 0, "a", false);
    list.AddText(0, 0, "b", false);
    list.AddText(96, 0, "c", false);
    list.AddText(96, 0, "\n", false);
    list.AddText(192, 0, "d", false);
    const bool expected[] = {true, true, false, true, false};
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(TScoreBase::HasTextAtSameTick(list, i), expected[i]) << i;
}

TEST(LyricLines, KaraokeAndChordLinesOverTwoLines)
{
    auto score = BuildKaraokeScore(KaraokeSong, 96, 2, KaraokeSyllables);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lyrics_karaoke.txt"));
    const std::string text = canvas.Text();
    EXPECT_EQ(text.find("_"), std::string::npos);
    EXPECT_EQ(text.find("\"[C"), std::string::npos);
    WritePaintedPng(*score, "lyrics_karaoke", 1400, 96);
}

TEST(LyricLines, ABarWithoutTextsDrawsNothing)
{
    auto score = BuildKaraokeScore("time 4/4\ntrack 2: C4 w", 96, 1, {});
    TRecording_Canvas withTexts;
    score->Paint(withTexts);
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto plain = BuildPaintedScore("time 4/4\ntrack 2: C4 w", 96, options);
    TRecording_Canvas without;
    plain->Paint(without);
    EXPECT_EQ(withTexts.Text(), without.Text());
}

TEST(LyricLines, OfTwoButtonTextsAtOneTickTheSmallOneIsRaised)
{
    auto score = BuildKaraokeScore("time 4/4\ntrack 2: C4 w", 96, 1, {});
    score->Fixture.Score->PrintSection->PrintTrackList->Track(0)->WithHarmFont = true;
    TStrCounterColl &karaoke = score->Fixture.Song->KaraokeList;
    karaoke.AddText(0, 0, "B", false);
    karaoke.AddText(0, 0, "a", false);
    karaoke.AddText(96, 0, "c", false);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_EQ(karaoke.Entry(0)->yDelta, 0);
    EXPECT_LT(karaoke.Entry(1)->yDelta, 0);
    // Alone at its tick a button text stays on the line.
    EXPECT_EQ(karaoke.Entry(2)->yDelta, 0);
}

TEST(LyricLines, AChordAtASegnoOnTheBarLineMovesRight)
{
    auto chordX = [](bool segno) {
        auto score = BuildKaraokeScore("time 4/4\ntrack 2: C4 w, C4 w\nchords: C w, G w", 96, 2, {});
        TGraficCollection symbols;
        if (segno)
            symbols.AddSymbol(384, 0, 0, 132, 0, 10, 0, 0, nullptr);
        score->Engine->Symbols = &symbols;
        TRecording_Canvas canvas;
        score->Paint(canvas);
        score->Engine->Symbols = nullptr;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("TextOut", 0) == 0 && op.Line.find("Chords") != std::string::npos &&
                op.Line.find("codes=47 ") != std::string::npos)
                return op.Box.Left;
        return -1;
    };
    const int32_t plain = chordX(false);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(chordX(true), plain + 26);
}

TEST(LyricLines, AKaraokeLineThatWouldReachTheNextSystemMovesAboveIt)
{
    auto score = BuildKaraokeScore(KaraokeSong, 96, 2, KaraokeSyllables);
    TScoreData &data = *score->Fixture.Score;
    data.PrintSection->yToNextSys = 0;
    // The karaoke line far below the staff, under the line's own area.
    TPageLineTrackObject &staff = *score->Lines[0]->Staff(0);
    staff.yText = staff.StaffHeight;
    score->Lines.resize(1);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    TRecording_Canvas measure;
    measure.SetFont(data.PrintSection->LFontName, data.PrintSection->LHigh, 0, data.PrintSection->LStyle);
    const int32_t cell = measure.TextHeight("Xg");
    // The fixture paints the first line's area from 60 units down; the next system starts below it.
    const int32_t next = 60 + staff.yOffset + staff.StaffHeight;
    int count = 0;
    for (const TRecordedOperation &op : canvas.Operations()) {
        // The karaoke texts are written centred from their top.
        if (op.Line.rfind("TextOut", 0) != 0 || op.Line.find("align=center+top") == std::string::npos)
            continue;
        const int32_t y = std::stoi(op.Line.substr(op.Line.find(',') + 1));
        ++count;
        EXPECT_LE(y + cell, next) << op.Line;
    }
    // Every syllable of the first line is still written ("-" is a dash, the line feed nothing).
    EXPECT_EQ(count, 6);
}

namespace {

// The hyphens of the karaoke line, in painting order: the level lines drawn
// in the row of its syllables (a joint belongs to neither syllable); and the
// boxes of its painted syllables.
struct TKaraokeInk {
    std::vector<TRect> Hyphens;
    std::vector<std::pair<std::string, TRect>> Syllables;
};
TKaraokeInk KaraokeInkOf(const TRecording_Canvas &canvas)
{
    TKaraokeInk ink;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Kind == pkText && op.Line.rfind("TextOut", 0) == 0) {
            const size_t open = op.Line.find('"'), close = op.Line.find('"', open + 1);
            ink.Syllables.emplace_back(op.Line.substr(open + 1, close - open - 1), op.Box);
        }
    for (const TRecordedOperation &op : canvas.Operations()) {
        int32_t x1, y1, x2, y2;
        if (op.Item.Kind != pkNone || std::sscanf(op.Line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) != 4 ||
            y1 != y2)
            continue;
        for (const auto &[text, box] : ink.Syllables)
            if (y1 > box.Top && y1 < box.Bottom) {
                ink.Hyphens.push_back(op.Box);
                break;
            }
    }
    return ink;
}

} // namespace

// Two syllables of one word are joined by a hyphen: one marked "_" or ending
// with "-", or, by how the list marks its words (lyrics read from a file),
// one followed by a syllable without a leading blank where words start with
// one, one without a trailing blank where words end with one. The texts stay
// as they are.
TEST(LyricLines, SyllablesOfOneWordAreJoinedByAHyphen)
{
    struct Case {
        const char *Name;
        std::vector<std::string> Syllables;   // at quarters from bar 1
        int BarsPerLine;
        // Each hyphen as the syllables it stands between.
        std::vector<std::pair<std::string, std::string>> Joined;
    } cases[] = {
        // A half note apart, with room for the hyphens; syllables that touch take none.
        {"words with a leading blank", {" Walk", "", "ing", "", " down", "", " the"}, 2, {{" Walk", "ing"}}},
        {"three syllables", {" Coun", "", "ting", "", "ly", "", " all"}, 2, {{" Coun", "ting"}, {"ting", "ly"}}},
        {"marked, no blanks", {"Hap_", "", "py", "", "birth_", "", "day"}, 2, {{"Hap", "py"}, {"birth", "day"}}},
        {"marked among blank words", {" Hap_", "", "py", "", " birth", "", "day"}, 2,
         {{" Hap", "py"}, {" birth", "day"}}},
        {"syllables that touch", {" Walk", "ing", " down"}, 2, {}},
        {"a line break ends the word", {" Walk", "\n", "ing"}, 2, {}},
        // Words that end with a blank: a syllable without one goes on.
        {"words with a trailing blank", {"Hel", "", "lo ", "", "my ", "", " friend "}, 2, {{"Hel", "lo "}}},
        {"a syllable with its own hyphen", {"Walk-", "", "ing ", "", "down "}, 2, {{"Walk", "ing "}}},
        // Karaoke marks start a word and are not printed.
        {"line and verse marks", {"\\Walk", "", "ing", "", " down", "", "/the"}, 2, {{" Walk", "ing"}}},
        // The last syllable of line 1 goes on at the start of line 2: the
        // hyphen follows it on line 1, none comes before the next.
        {"a word over a line end", {" a", " b", " c", " Walk", "ing", " down"}, 1, {{" Walk", ""}}},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Name);
            auto score = BuildKaraokeScore(KaraokeSong, ppq, c.BarsPerLine, c.Syllables);
            TRecording_Canvas canvas;
            score->Paint(canvas);
            const TKaraokeInk ink = KaraokeInkOf(canvas);
            ASSERT_EQ(ink.Hyphens.size(), c.Joined.size());
            auto find = [&](const std::string &text) -> const TRect * {
                for (const auto &[t, box] : ink.Syllables)
                    if (t == text)
                        return &box;
                return nullptr;
            };
            // Between the two syllables, clear of the ink of both.
            for (size_t h = 0; h < c.Joined.size(); ++h) {
                const TRect *before = find(c.Joined[h].first);
                ASSERT_NE(before, nullptr) << c.Joined[h].first;
                EXPECT_GT(ink.Hyphens[h].Left, before->Right);
                if (!c.Joined[h].second.empty()) {
                    const TRect *after = find(c.Joined[h].second);
                    ASSERT_NE(after, nullptr) << c.Joined[h].second;
                    EXPECT_LT(ink.Hyphens[h].Right, after->Left);
                }
            }
            // What is stored keeps its blanks and marks.
            const TStrCounterColl &karaoke = score->Fixture.Song->KaraokeList;
            size_t stored = 0;
            for (const std::string &s : c.Syllables)
                if (!s.empty())
                    EXPECT_EQ(karaoke.Entry(int(stored++))->Text, s);
        }
    }
}

// A syllable sung a tick before a line's first beat stands on that line and
// is joined there to the next syllable of its word.
TEST(LyricLines, ASyllableSungJustBeforeALineIsJoinedOnIt)
{
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        auto score = BuildKaraokeScore(KaraokeSong, ppq, 1, {" a", " b", " c"});
        TStrCounterColl &karaoke = score->Fixture.Song->KaraokeList;
        karaoke.AddText(4 * ppq - 1, 0, " Walk", false);
        karaoke.AddText(6 * ppq, 0, "ing", false);
        TRecording_Canvas canvas;
        score->Paint(canvas);
        const TKaraokeInk ink = KaraokeInkOf(canvas);
        const TRect *walk = nullptr, *ing = nullptr;
        for (const auto &[text, box] : ink.Syllables) {
            if (text == " Walk")
                walk = &box;
            if (text == "ing")
                ing = &box;
        }
        ASSERT_TRUE(walk && ing);
        EXPECT_LT(walk->Right, ing->Left);
        ASSERT_EQ(ink.Hyphens.size(), 1u);
        EXPECT_GT(ink.Hyphens[0].Left, walk->Right);
        EXPECT_LT(ink.Hyphens[0].Right, ing->Left);
    }
}

// A hyphen stands centred in the gap between two syllables' ink, at full
// length where the gap holds it with a small gap on both sides, shorter
// where it is tight, and not at all where it would touch or be too short.
TEST(LyricLines, AHyphenKeepsAGapOnBothSidesOrIsLeftOut)
{
    const struct {
        int32_t LeftEnd, RightStart, FullLength;
        int32_t Start, Length;   // Length 0: no hyphen
    } cases[] = {
        {100, 160, 12, 124, 12},   // room to spare: full length, centred
        {100, 118, 12, 103, 12},   // just room for the full length and its gaps
        {100, 115, 12, 103, 9},    // tight: shorter, the gaps kept
        {100, 110, 12, 103, 4},    // the shortest hyphen
        {100, 109, 12, 0, 0},      // too short: left out
        {100, 100, 12, 0, 0},      // touching syllables
        {100, 90, 12, 0, 0},       // overlapping syllables
        {100, 104, 3, 101, 2},     // a small font: a gap of a pixel
        {100, 103, 3, 0, 0},
    };
    for (const auto &c : cases) {
        const TLyricHyphen h = LyricHyphenBetween(c.LeftEnd, c.RightStart, c.FullLength);
        EXPECT_EQ(h.Length, c.Length) << c.LeftEnd << ".." << c.RightStart << " of " << c.FullLength;
        if (c.Length > 0) {
            EXPECT_EQ(h.Start, c.Start) << c.LeftEnd << ".." << c.RightStart;
            EXPECT_GT(h.Start, c.LeftEnd);
            EXPECT_LT(h.Start + h.Length, c.RightStart);
        }
    }
}
