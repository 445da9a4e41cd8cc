#include "linesfixture.h"

#include "platform/canvas/surfaces.h"
#include "render/keytables.h"
#include "song/events/graficcollection.h"
#include "support/golden.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace linesfixture;

namespace {

// Eight bars in G major: two of quarters, two of eighths, two of halves, two
// of sixteenths.
const char *const LineMelody = R"(
    time 4/4
    key G
    track 2: G4 q, A4 q, B4 q, C5 q, D5 q, C5 q, B4 q, A4 q, G4 e, A4 e, B4 e, C5 e, D5 e, E5 e, F#5 e, G5 e, G5 e, F#5 e, E5 e, D5 e, C5 e, B4 e, A4 e, G4 e, G4 h, B4 h, D5 h, G4 h, G4 s, A4 s, B4 s, C5 s, D5 s, E5 s, F#5 s, G5 s, G5 s, F#5 s, E5 s, D5 s, C5 s, B4 s, A4 s, G4 s, F#4 s, G4 s, A4 s, B4 s, C5 s, D5 s, E5 s, D5 s, C5 s, B4 s, A4 s, G4 s, F#4 s, E4 s, D4 s, E4 s
)";

// These lines take their bars at natural spacing: none is squeezed in
// (the squeezing is tested on its own).
void AtNaturalSpacing(TLineScore &score)
{
    score.Engine->SqueezedSpacing = score.Engine->LastBarSpacing = score.Engine->DenseSpacing = 1.0;
}

// The line infos go to the first lines, in order.
TLineScore Filled(const char *table, int32_t width, const std::function<void(TLineScore &)> &prepare = {},
                  const std::vector<const TLineInfoObject *> &infos = {})
{
    TLineScore s = MakeLineScore(table, {.LineWidth = width, .Prepare = [&](TLineScore &score) {
                                              score.Section().Schlussl = false;
                                              AtNaturalSpacing(score);
                                              if (prepare)
                                                  prepare(score);
                                          }});
    FillAllLines(s, 80, infos);
    return s;
}

// The bar x positions of every line, in units, and its right edge in pixels.
std::string Positions(const TLineScore &s)
{
    std::string text;
    for (const auto &line : s.Lines) {
        for (int i = 0; i < line->Bars->Count(); ++i) {
            const TBarInfoObject &b = *line->Bars->Bar(i);
            text += std::to_string(b.Ordinal) + "@" + std::to_string(b.X) + "+" + std::to_string(b.TotalWidth) + " ";
        }
        text += "right " + std::to_string(line->Right) + "\n";
    }
    return text;
}

} // namespace


TEST(LineFilling, BarsPerLineForGivenWidths)
{
    struct TCase {
        int32_t Width;
        const char *Lines;
    };
    // Bar 7 and 8 hold sixteenths and are the widest; bars 5 and 6 (halves) the narrowest.
    const TCase cases[] = {
        {3000, "1 2 3 4 5 6 7 | 8"},
        {1800, "1 2 3 4 | 5 6 7 | 8"},
        {1200, "1 2 3 | 4 5 6 | 7 | 8"},
        {900, "1 2 | 3 | 4 5 | 6 | 7 | 8"},
        {600, "1 | 2 | 3 | 4 | 5 6 | 7 | 8"},
        {300, "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Width);
        TLineScore s = Filled(LineMelody, c.Width);
        EXPECT_EQ(LineBars(s), c.Lines);
        // Every line but the last is justified to the width.
        for (size_t i = 0; i + 1 < s.Lines.size(); ++i)
            EXPECT_EQ(s.Lines[i]->Right, 80 + c.Width) << "line " << i + 1;
    }
}

TEST(LineFilling, BarPositionsOfJustifiedLines)
{
    TLineScore s = Filled(LineMelody, 1800);
    EXPECT_EQ(Positions(s), "1@0+497 2@497+337 3@834+489 4@1323+477 right 1880\n"
                            "5@0+512 6@512+402 7@914+886 right 1880\n"
                            "8@1+827 right 908\n");   // the last line at its natural width
    // Pixels at zoom 1: the line's left plus the unit position.
    const TBarInfoObject &third = *s.Lines[0]->Bars->Bar(2);
    EXPECT_EQ(third.Left, 80 + 834);
    EXPECT_EQ(third.Right, 80 + 834 + 489);
}

TEST(LineFilling, LineWidthsAreUnitsWhateverTheZoom)
{
    for (double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        TLineScore s = MakeLineScore(LineMelody, {.LineWidth = 1800, .Zoom = zoom, .Prepare = [](TLineScore &score) {
                                                  score.Section().Schlussl = false;
                                                  AtNaturalSpacing(score);
                                              }});
        FillAllLines(s);
        EXPECT_EQ(LineBars(s), "1 2 3 4 | 5 6 7 | 8");
        EXPECT_NEAR(s.Lines[0]->Right, 80 + 1800 * zoom, 1);
        EXPECT_EQ(s.Lines[0]->Bars->Bar(2)->Left, 80 + int32_t(834 * zoom));
    }
}

TEST(LineFilling, TheLastLineIsStretchedOnlyWhenTheSectionAsksForIt)
{
    for (bool stretched : {false, true}) {
        SCOPED_TRACE(stretched);
        // Bar 8 takes more than two thirds of the line at its natural width.
        TLineScore s = Filled(LineMelody, 1200, [&](TLineScore &score) { score.Section().Schlussl = stretched; });
        ASSERT_EQ(LineBars(s), "1 2 3 | 4 5 6 | 7 | 8");
        EXPECT_EQ(s.Lines.back()->Right, stretched ? 1280 : 908);
    }
}

TEST(LineFilling, OneStretchRuleForEveryViewMode)
{
    struct TCase {
        uint8_t Mode;
        bool LastLine;
        int32_t Bars;
        bool Schlussl;
        bool Stretched;
    };
    const TCase cases[] = {
        {vmPageEditor, false, 2, false, true},  {vmPageEditor, true, 2, false, false},
        {vmPageEditor, true, 2, true, true},    {vmBandSheet, false, 1, false, true},
        {vmBandSheet, true, 3, true, false},    {vmBandSheet, true, 4, false, true},
        {vmStrip, false, 4, true, false},       {vmLineEditor, false, 4, true, false},
        {vmLineEditor, true, 4, true, false},   {1, true, 2, true, true},
    };
    TLineScore s = MakeLineScore(LineMelody);
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Mode) << " " << c.LastLine << " " << c.Bars);
        s.Engine->ViewMode = c.Mode;
        s.Section().Schlussl = c.Schlussl;
        EXPECT_EQ(s.Engine->LineIsStretched(c.LastLine, c.Bars), c.Stretched);
    }
}

TEST(LineFilling, OnlyTheFirstBarOfALineTakesTheLineStartWidth)
{
    for (uint8_t spacing : {0, 1}) {
        SCOPED_TRACE(int(spacing));
        TLineScore s = MakeLineScore(LineMelody, {.ViewMode = vmLineEditor, .LineWidth = 1800, .Prepare = {}});
        auto context = std::make_shared<TRenderContext>(96);
        context->SetSpacingScale(2.0, 2.0);
        s.Engine->Context = context;
        s.Engine->SpacingMode = spacing;
        s.Engine->LineStartWidth = 300;
        auto line = NewLine(s, 80, 0);
        ASSERT_GE(s.Engine->FillLine(s.Measure.get(), 1, 8, *line, nullptr, -1, true, false), 2);
        EXPECT_EQ(line->Bars->Bar(0)->Lead, 300);
        // The others keep their own header: the bar start space, or in
        // proportional spacing the margin of the bar's proportion.
        for (int i = 1; i < line->Bars->Count(); ++i)
            EXPECT_EQ(line->Bars->Bar(i)->Lead, spacing == 0 ? context->Layout.Values.BarStartSpace : 0)
                << "bar " << i + 1;
    }
}

TEST(LineFilling, ABarWiderThanTheLineStandsAloneSqueezedAndFillingGoesOn)
{
    for (int32_t width : {100, 300}) {
        SCOPED_TRACE(width);
        TLineScore s = Filled(LineMelody, width, [](TLineScore &score) { score.Section().Schlussl = true; });
        EXPECT_EQ(LineBars(s), "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8");
        for (const auto &line : s.Lines)
            EXPECT_EQ(line->Right, 80 + width);
    }
    // Without the last-line stretch a too-wide last bar is squeezed all the same.
    TLineScore s = Filled(LineMelody, 300);
    EXPECT_EQ(s.Lines.back()->Right, 380);
}

TEST(LineFilling, LineInfosFixTheCountOrMoveTheEnd)
{
    struct TCase {
        int32_t Locked;
        int32_t Delta;
        int32_t Width;
        const char *Lines;
    };
    const TCase cases[] = {
        {3, 0, 300, "1 2 3 | 4 | 5 | 6 | 7 | 8"},     // three bars however narrow the line
        {3, 0, 3000, "1 2 3 | 4 5 6 7 8"},            // and however wide
        {0, -1, 1800, "1 2 3 | 4 5 6 7 | 8"},         // one bar fewer than fit
        {0, 1, 1800, "1 2 3 4 5 | 6 7 8"},            // one bar more
        {0, -5, 1800, "1 | 2 3 4 5 6 | 7 8"},         // never fewer than one bar
        {0, 9, 1800, "1 2 3 4 5 6 7 8"},              // never more than the score holds
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Locked << " " << c.Delta << " " << c.Width);
        TLineInfoObject info;
        info.Locked = c.Locked;
        info.BarDif = c.Delta;
        TLineScore s = Filled(LineMelody, c.Width, {}, {&info});
        EXPECT_EQ(LineBars(s), c.Lines);
    }
}

TEST(LineFilling, ABreakMarkStartsANewLineUnlessItIsOnTheFirstBar)
{
    for (uint8_t code : {160, 242}) {
        SCOPED_TRACE(int(code));
        TLineScore s = Filled(LineMelody, 3000, [code](TLineScore &score) {
            score.Score().GlobalGraficList->AddSymbol(score.Fixture.Song->TaktArtList.BarToTick(3), 0, 0, code, 0,
                                                      10, 0, 0, nullptr);
            score.Score().GlobalGraficList->AddSymbol(0, 0, 0, code, 0, 10, 0, 0, nullptr);
        });
        EXPECT_EQ(LineBars(s), "1 2 | 3 4 5 6 7 8");
    }
}

namespace {

const char *const Changes = R"(
    time 4/4
    time 3/4 from 3
    key D
    key Bb from 3
    key C from 5
    track 2: D4 w, D4 w, Bb3 h., Bb3 h., C4 h., C4 h.
)";

// "bar: clef key time courtesy" of every bar whose flags are set.
std::string ShownFlags(const TLineScore &s)
{
    std::string text;
    for (const auto &line : s.Lines)
        for (int i = 0; i < line->Bars->Count(); ++i) {
            const TBarInfoObject &b = *line->Bars->Bar(i);
            text += std::to_string(b.Ordinal) + ":";
            text += b.ShowClef ? " clef" : "";
            text += b.ShowKeySignature ? " key" : "";
            text += b.ShowTimeSignature ? " time" : "";
            text += b.HasCourtesy ? " courtesy" + std::to_string(b.CourtesyKey) : "";
            text += i + 1 == line->Bars->Count() ? " |\n" : "\n";
        }
    return text;
}

} // namespace

TEST(LineFilling, SignaturesCarryFromLineToLine)
{
    // Lines of two bars: the changes fall on line starts.
    TLineInfoObject two;
    two.Locked = 2;
    TLineScore s = Filled(Changes, 3000, {}, {&two, &two, &two});
    EXPECT_EQ(ShownFlags(s), "1: clef key time\n"
                             "2: courtesy12 |\n"
                             "3: clef key time\n"
                             "4: courtesy0 |\n"
                             "5: clef key\n"
                             "6: |\n");
    // Room for the courtesy key (and time signature) at the end of the line.
    const int32_t keyRoom = KeySignatureWidth(12) + 28;
    const TSpacingValues &space = s.Engine->RenderContext().Layout.Values;
    EXPECT_EQ(s.Lines[0]->Bars->Bar(1)->CourtesyWidth, keyRoom + space.TimeSignatureSpace);
    EXPECT_EQ(s.Lines[1]->Bars->Bar(1)->CourtesyWidth, keyRoom);   // naturals for B flat major
    // One line: the changes show inside it, no courtesy before them.
    TLineScore one = Filled(Changes, 3000);
    EXPECT_EQ(ShownFlags(one), "1: clef key time\n"
                               "2:\n"
                               "3: key time\n"
                               "4:\n"
                               "5: key\n"
                               "6: |\n");
}

TEST(LineFilling, AChangeToCShowsTheNaturalsOfThePreviousKeyInTheHeaderWidth)
{
    TLineScore s = Filled(Changes, 3000);
    const TBarInfoColl &bars = *s.Lines[0]->Bars;
    const TSpacingValues &space = s.Engine->RenderContext().Layout.Values;
    // Bar 5 changes from B flat (two flats) to C: room for two naturals.
    EXPECT_EQ(bars.Bar(4)->Lead, space.BarStartSpace + KeySignatureWidth(12));
    EXPECT_EQ(bars.Bar(3)->Lead, space.BarStartSpace);
    EXPECT_EQ(bars.Bar(2)->Lead,
              space.BarStartSpace + KeySignatureWidth(12) + space.TimeSignatureSpace);
}

TEST(LineFilling, AFixedRangeHoldsExactlyItsBars)
{
    TLineScore s = MakeLineScore(LineMelody, {.LineWidth = 1800, .Prepare = {}});
    TScoreBase &e = *s.Engine;
    struct TCase {
        int32_t Start, End, Count;
    };
    for (const TCase &c : {TCase{2, 4, 3}, TCase{7, 20, 2}, TCase{3, 1, 1}, TCase{9, 12, 0}, TCase{0, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << c.Start << ".." << c.End);
        auto line = NewLine(s, 80, 0);
        EXPECT_EQ(e.FillLine(s.Measure.get(), c.Start, c.End, *line, nullptr, -1, false, false), c.Count);
        EXPECT_EQ(line->Bars->Count(), c.Count);
        if (c.Count > 0) {
            EXPECT_EQ(line->Bars->Bar(0)->Ordinal, c.Start);
            EXPECT_EQ(line->StartTick, s.Fixture.Song->TaktArtList.BarToTick(c.Start));
            EXPECT_EQ(line->EndTick, s.Fixture.Song->TaktArtList.BarToTick(c.Start + c.Count) - 1);
            // Every staff has a bar note object per bar.
            EXPECT_EQ(line->Staff(0)->BarNotes(1).size(), size_t(c.Count));
        }
    }
}

TEST(LineFilling, RebuildingALineKeepsItsBarWidths)
{
    TLineScore s = Filled(LineMelody, 1800);
    TPageLineObject &line = *s.Lines[1];
    const std::string before = Positions(s);
    s.Engine->RebuildLineBars(s.Measure.get(), line);
    EXPECT_EQ(Positions(s), before);
    EXPECT_EQ(line.Staff(0)->BarNotes(1).size(), 3u);
    EXPECT_GT(line.Staff(0)->BarNotes(1)[0]->Count(), 0);
}

TEST(LineFilling, ClearingALineEmptiesItsBars)
{
    TLineScore s = Filled(LineMelody, 1800);
    TPageLineObject &line = *s.Lines[0];
    TScoreBase::ClearLineBars(&line);
    EXPECT_EQ(line.Bars, nullptr);
    EXPECT_TRUE(line.Staff(0)->BarNotes(1).empty());
    TScoreBase::ClearLineBars(&line);   // a line without bars
    TScoreBase::ClearLineBars(nullptr);
}

TEST(LineFilling, TextOnAPrinterOrPdfPageIsMeasuredOnTheScreenReference)
{
    const char *lyrics = R"(
        time 4/4
        track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q, C5 q, B4 q, A4 q, G4 q, F4 q, E4 q, D4 q, C4 q
        lyrics 2: Wonderfully long syllables sung slowly over every single note of these four bars of music
    )";
    auto positions = [&](TWOX_Canvas *target) {
        TLineScore s = MakeLineScore(lyrics, {.LineWidth = 1200, .Prepare = {}});
        FillAllLines(s, 80, {}, target);
        return Positions(s);
    };
    // The engine's reference surface measures every byte 10 units wide.
    const std::string reference = positions(nullptr);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    writer.setResolution(600);
    TPDF_Canvas pdf(&writer);
    EXPECT_EQ(positions(&pdf), reference);
    pdf.EndPaint();
    // A bitmap measures with its own fonts, which differ.
    QImage image(100, 100, QImage::Format_RGB32);
    TBitmap_Canvas bitmap(&image);
    EXPECT_NE(positions(&bitmap), reference);
    bitmap.EndPaint();
}

TEST(LineFilling, TheStripShowsItsTrackAsTheTracksStaffWithoutHeaders)
{
    TLineScore s = MakeLineScore(LineMelody, {.ViewMode = vmStrip, .LineWidth = 1800, .Prepare = [](TLineScore &score) {
                                              score.Fixture.Song->Track(2)->KeyTyp = 2;
                                              score.Tracks().Track(0)->Voices = 1;
                                          }});
    auto line = NewLine(s, 80, 0);
    ASSERT_EQ(s.Engine->FillLine(s.Measure.get(), 1, 8, *line, nullptr, 2, false, false), 8);
    const TPrintTrackObject &track = *s.Tracks().Track(0);
    EXPECT_EQ(track.KeyType, 2);
    EXPECT_EQ(track.Voices, 0);
    for (int i = 0; i < line->Bars->Count(); ++i) {
        EXPECT_EQ(line->Bars->Bar(i)->ShowKeySignature, 0);
        EXPECT_EQ(line->Bars->Bar(i)->HasCourtesy, 0);
        EXPECT_EQ(line->Bars->Bar(i)->Lead, 0);   // no header in the strip
    }
}

TEST(LineFilling, ScoreBarsOfSeveralRangesShowTheirSongBars)
{
    TLineScore s = Filled(Changes, 3000, [](TLineScore &score) {
        TFieldCollection &ranges = *score.Score().FieldList;
        ranges.ClearItems();
        ranges.Add(std::make_unique<TPrintFieldObject>(0, 2));   // song bars 1 and 2
        ranges.Add(std::make_unique<TPrintFieldObject>(4, 2));   // song bars 5 and 6
        ranges.Renumber();
    });
    ASSERT_EQ(LineBars(s), "1 2 3 4");
    std::string songBars;
    for (int i = 0; i < s.Lines[0]->Bars->Count(); ++i)
        songBars += std::to_string(s.Lines[0]->Bars->Bar(i)->BarNumber) + " ";
    EXPECT_EQ(songBars, "1 2 5 6 ");
    // After the jump, the bar before is song bar 2: time and key change.
    EXPECT_EQ(ShownFlags(s), "1: clef key time\n"
                             "2:\n"
                             "3: key time\n"
                             "4: |\n");
}

TEST(LineFilling, BarRangesThatDoNotNumberABarEndTheLineBeforeIt)
{
    TLineScore s = MakeLineScore(LineMelody, {.LineWidth = 3000, .Prepare = {}});
    // Not renumbered since: score bars 1 to 3 have no song bar.
    s.Score().FieldList->Range(0)->RelStartBar = 3;
    auto line = NewLine(s, 80, 0);
    EXPECT_EQ(s.Engine->FillLine(s.Measure.get(), 1, 8, *line, nullptr, -1, true, false), 0);
    EXPECT_EQ(s.Engine->FillLine(s.Measure.get(), 1, 8, *line, nullptr, -1, false, false), 0);
    EXPECT_EQ(s.Engine->FillLine(s.Measure.get(), 4, 8, *line, nullptr, -1, false, false), 5);
    EXPECT_EQ(line->Bars->Bar(0)->BarNumber, 1);
}
