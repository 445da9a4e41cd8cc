// Ties and slurs as the engine paints them: within a line, across lines,
// before and after a jump in the song's bars, and at the end of the score.
#include "layout/scoredata.h"
#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "render/scorefonts.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TiePainting : public ::testing::Test {};

// The curves (ties and slurs) of a recording, in the order painted.
std::vector<TRect> Curves(const TRecording_Canvas &canvas)
{
    std::vector<TRect> boxes;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind("FillPath", 0) == 0)
            boxes.push_back(op.Box);
    return boxes;
}

// The curves of one painted line of the score.
std::vector<TRect> CurvesOfLine(TPaintedScore &score, int line)
{
    TFixedMetricsRecording all;
    score.Paint(all, line);
    std::vector<TRect> boxes = Curves(all);
    if (line + 1 < int(score.Lines.size())) {
        TFixedMetricsRecording after;
        score.Paint(after, line + 1);
        boxes.resize(boxes.size() - Curves(after).size());
    }
    return boxes;
}

// x of a line's bar line after its bar at index, pixels.
int32_t BarLineX(const TPaintedScore &score, int line, int bar)
{
    const TBarInfoObject &b = *score.Lines.at(size_t(line))->Bars->Bar(bar);
    return 40 + b.X + b.TotalWidth;   // the fixture's left margin at zoom 1
}

const int32_t Q = 96;

}  // namespace

TEST_F(TiePainting, ASlurWithinALineIsDrawnOnceAndLeavesTheOpenList)
{
    auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 q, G4 w", 96);
    GiveSlur(*score, 0, 60, 3 * Q);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::vector<TRect> curves = Curves(canvas);
    ASSERT_EQ(curves.size(), 1u);
    // From the first head to the fourth, never past the bar line.
    EXPECT_LT(curves[0].Right, BarLineX(*score, 0, 0));
    EXPECT_EQ(score->Lines[0]->Staff(0)->LineSlurs.Count(), 0);
    EXPECT_EQ(score->Lines[0]->Staff(0)->PendingSlurs.Count(), 0);
}

TEST_F(TiePainting, ASlurAcrossALineEndContinuesOnTheNextLine)
{
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q", 96, options);
    GiveSlur(*score, 2 * Q, 64, 3 * Q);   // E4 to A4 in the next bar, on the next line
    EXPECT_TRUE(MatchesGoldenText([&] {
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        return canvas.Text();
    }(), SONAVIA_TEST_DATA "/paint_slur_lines.txt"));
    const std::vector<TRect> first = CurvesOfLine(*score, 0);
    const std::vector<TRect> second = CurvesOfLine(*score, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The first part runs to the line end, the second from the line start to A4.
    EXPECT_GE(first[0].Right, BarLineX(*score, 0, 0) - 40);
    EXPECT_LT(second[0].Left, 40 + score->Lines[1]->Bars->Bar(0)->X + 40);
    EXPECT_LT(second[0].Right, BarLineX(*score, 1, 0));
    EXPECT_FALSE(WritePaintedPng(*score, "slur_lines", 400, 96).empty());
}

TEST_F(TiePainting, PaintingFromALaterLineGivesThatLineAsTheWholeScoreDoes)
{
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 h+q, G4 q, A4 q, B4 q, C5 q", 96, options);
    GiveSlur(*score, 2 * Q, 64, 4 * Q);   // E4 in bar 1 to G4 in bar 2
    TFixedMetricsRecording whole, later;
    score->Paint(whole);
    score->Paint(later, 1);
    const std::string all = whole.Text(), part = later.Text();
    ASSERT_LE(part.size(), all.size());
    EXPECT_EQ(all.substr(all.size() - part.size()), part);
    EXPECT_EQ(Curves(later).size(), 2u);   // the tie arriving at the line start and the slur's second part
}

TEST_F(TiePainting, ASlurOpenAtTheEndOfTheScoreIsClosedThere)
{
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q", 96, options);
    GiveSlur(*score, 6 * Q, 71, 20 * Q);   // from B4 far past the last note
    const std::vector<TRect> last = CurvesOfLine(*score, 1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_LE(last[0].Right, BarLineX(*score, 1, 0) + 2);
    EXPECT_EQ(score->Lines[1]->Staff(0)->LineSlurs.Count(), 0);
}

TEST_F(TiePainting, ASlurIsNeverDrawnToALaterNoteOfItsEndKey)
{
    // The slur's end tick holds a rest; D4 comes later in the bar. The slur
    // is closed at the line end and not carried on.
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2: C4 q, r q, E4 q, D4 q, D4 w", 96, options);
    GiveSlur(*score, 0, 60, Q, 62);
    const std::vector<TRect> first = CurvesOfLine(*score, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0].Right, BarLineX(*score, 0, 0) - 40);
    EXPECT_TRUE(CurvesOfLine(*score, 1).empty());
}

TEST_F(TiePainting, ALineThatStartsWithAnOpenTie)
{
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2: C4 h, E4 h+h, G4 h", 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/paint_open_tie.txt"));
    const std::vector<TRect> first = CurvesOfLine(*score, 0);
    const std::vector<TRect> second = CurvesOfLine(*score, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The leaving tie ends at the bar line; the arriving one starts left of the head.
    EXPECT_LE(first[0].Right, BarLineX(*score, 0, 0) + 2);
    EXPECT_LT(second[0].Left, 40 + score->Lines[1]->Bars->Bar(0)->X + score->Lines[1]->Bars->Bar(0)->Lead);
    EXPECT_FALSE(WritePaintedPng(*score, "open_tie", 400, 96).empty());
}

TEST_F(TiePainting, ATieBeforeAJumpClosesAtTheBarLine)
{
    // Song bars 1 and 3 on one line: the tie from bar 1 into bar 2 ends at
    // bar 1's bar line instead of running to the D4 of bar 3.
    TPaintOptions options;
    options.LineBars = {{1, 3}};
    auto score = BuildPaintedScore("track 2: C4 w+q, r h+q, D4 w", 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::vector<TRect> curves = Curves(canvas);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_LE(curves[0].Right, BarLineX(*score, 0, 0) + 2);
}

TEST_F(TiePainting, NothingIsTiedInFromABarLeftOutByAJump)
{
    // Song bars 1 and 3 on one line, a note of bar 2 sounding into bar 3.
    TPaintOptions options;
    options.LineBars = {{1, 3}};
    auto score = BuildPaintedScore("track 2: C4 w, D4 w+q, r h+q", 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    EXPECT_TRUE(Curves(canvas).empty());
}

namespace {

// An editor observing its engine: the elements it would enter in its selection.
class TSelectingEditor : public TScoreObserver {
public:
    struct TEntry {
        TWoxObject *Element;
        int32_t Kind;
        TElementGeometry Geometry;
    };
    std::vector<TEntry> Entries;
    void AfterPaintElement(TWoxObject *element, int32_t, int32_t, int32_t, int32_t kind,
                           const TElementGeometry &geometry, int32_t, int32_t) override
    {
        Entries.push_back({element, kind, geometry});
    }
};

}  // namespace

TEST_F(TiePainting, AMarkedSlurIsHandedToTheEditorWithItsCurve)
{
    TSelectingEditor editor;
    TPaintOptions options;
    options.MakeEngine = [&editor] {
        auto engine = std::make_unique<TScoreBase>();
        engine->SetObserver(&editor);
        return engine;
    };
    auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 q", 96, options);
    GiveSlur(*score, 0, 60, 3 * Q);
    TNoteItem *end = FindPaintedNote(*score, 3 * Q, 65);
    ASSERT_NE(end, nullptr);
    end->Selected = 1;
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const auto &entries = editor.Entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Element, end);
    EXPECT_EQ(entries[0].Kind, 100);
    // The curve's start and end points lie inside the painted curve's box.
    const std::vector<TRect> curves = Curves(canvas);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_GE(entries[0].Geometry.Points[0], curves[0].Left - 1);
    EXPECT_LE(entries[0].Geometry.Points[6], curves[0].Right + 1);
}

TEST_F(TiePainting, ATieOpenAtTheEndOfTheScoreIsClosedAtItsBarLine)
{
    // The score shows bar 1 only; its note is tied into bar 2.
    TPaintOptions options;
    options.LineBars = {{1}};
    auto score = BuildPaintedScore("track 2: C4 w+h, r h", 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::vector<TRect> curves = Curves(canvas);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_LE(curves[0].Right, BarLineX(*score, 0, 0) + 2);
    EXPECT_GT(curves[0].Right, BarLineX(*score, 0, 0) - 40);
}

TEST_F(TiePainting, ANoteMarkFlipsItsTiesToTheOtherSide)
{
    // E4 (stems up, ties below) tied over the bar line: within one line,
    // and leaving one line and arriving on the next.
    for (int barsPerLine : {2, 1}) {
        SCOPED_TRACE(barsPerLine);
        TPaintOptions options;
        options.BarsPerLine = barsPerLine;
        auto plain = BuildPaintedScore("track 2: C4 h, E4 h+h, G4 h", 96, options);
        auto marked = BuildPaintedScore("track 2: C4 h, E4 h+h, G4 h", 96, options);
        FindPaintedNote(*marked, 2 * Q, 64)->Source->EnsureAttributes().Append(std::make_unique<TMainAttribut>(akMark, 0));
        TFixedMetricsRecording plainCanvas, markedCanvas;
        plain->Paint(plainCanvas);
        marked->Paint(markedCanvas);
        const std::vector<TRect> below = Curves(plainCanvas), above = Curves(markedCanvas);
        ASSERT_EQ(below.size(), size_t(3 - barsPerLine));
        ASSERT_EQ(above.size(), below.size());
        for (size_t i = 0; i < below.size(); ++i) {
            // Same span, bulging up from the top of the heads instead of down from their foot.
            EXPECT_EQ(above[i].Left, below[i].Left);
            EXPECT_EQ(above[i].Right, below[i].Right);
            EXPECT_LT(above[i].Bottom, below[i].Top + 4);
        }
        if (barsPerLine == 1) {
            EXPECT_TRUE(MatchesGoldenText(markedCanvas.Text(), SONAVIA_TEST_DATA "/paint_tie_flipped.txt"));
            EXPECT_FALSE(WritePaintedPng(*marked, "tie_flipped", 400, 96).empty());
        }
    }
}

TEST_F(TiePainting, ANoteMarkSwitchedOffForThePartLeavesItsTiesInPlace)
{
    // The general mark with the part's own copy switched off (DeltaX 1).
    auto plain = BuildPaintedScore("track 2: C4 h, E4 h+h, G4 h", 96);
    auto marked = BuildPaintedScore("track 2: C4 h, E4 h+h, G4 h", 96);
    marked->Engine->ArrangementNr = 2;
    plain->Engine->ArrangementNr = 2;
    TAttributeList &list = FindPaintedNote(*marked, 2 * Q, 64)->Source->EnsureAttributes();
    list.Append(std::make_unique<TMainAttribut>(akMark, 0));
    auto off = std::make_unique<TMainAttribut>(akMark, 2);
    off->DeltaX = 1;
    list.Append(std::move(off));
    TFixedMetricsRecording plainCanvas, markedCanvas, generalCanvas;
    plain->Paint(plainCanvas);
    marked->Paint(markedCanvas);
    EXPECT_EQ(markedCanvas.Text(), plainCanvas.Text());
    // The general mark alone is on for the part.
    list.DeleteItem(list.Count() - 1);
    marked->Paint(generalCanvas);
    EXPECT_NE(generalCanvas.Text(), plainCanvas.Text());
}

TEST_F(TiePainting, ASlurOverSeveralLinesIsPaintedAlikeFromAnyLine)
{
    // One bar per line; the slur runs from bar 1 to bar 4.
    struct Case {
        const char *name;
        const char *table;
        int32_t tick;
        int key;
    } cases[] = {
        {"stems up", "track 2: C4 q, D4 q, E4 q, F4 q, G4 w, A4 w, B4 h, G4 h", 2 * Q, 64},
        {"stems down", "track 2: C5 q, D5 q, E5 q, F5 q, G5 w, F5 w, E5 h, D5 h", 2 * Q, 76},
        {"lower staff", "track 2 staff=1 voices voice=0: C5 w, D5 w, E5 w, F5 w\ntrack 2 voice=4: C3 q, D3 q, E3 h, "
                        "F3 w, G3 w, A3 h, B3 h",
         2 * Q, 52},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPaintOptions options;
        options.BarsPerLine = 1;
        auto whole = BuildPaintedScore(c.table, 96, options);
        ASSERT_EQ(whole->Lines.size(), 4u);
        GiveSlur(*whole, c.tick, c.key, 12 * Q + Q);   // to the second half of bar 4
        // Every line shows its part of the slur: from its start note, through
        // the two middle lines, to its end note.
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(CurvesOfLine(*whole, line).size(), 1u) << "line " << line;
        TFixedMetricsRecording all;
        whole->Paint(all);
        const std::string allText = all.Text();
        for (int from = 1; from < 4; ++from) {
            SCOPED_TRACE(from);
            // A fresh score painted from a later line, as a later page is.
            auto later = BuildPaintedScore(c.table, 96, options);
            GiveSlur(*later, c.tick, c.key, 12 * Q + Q);
            TFixedMetricsRecording part;
            later->Paint(part, from);
            const std::string partText = part.Text();
            ASSERT_LE(partText.size(), allText.size());
            EXPECT_EQ(allText.substr(allText.size() - partText.size()), partText);
            EXPECT_FALSE(Curves(part).empty());
        }
        if (std::string(c.name) == "lower staff") {
            EXPECT_FALSE(WritePaintedPng(*whole, "slur_four_lines", 500, 96).empty());
        }
    }
}

namespace {

// The y of the staff lines drawn across the start of a painted line (those
// starting at the fixture's left margin), top to bottom.
std::vector<int32_t> StaffLineYs(TPaintedScore &score, int line)
{
    TFixedMetricsRecording canvas;
    score.Paint(canvas, line);
    int32_t top = 0;
    for (int i = 0; i < line; ++i)
        top += score.LineHeight(i);
    const int32_t bottom = top + score.LineHeight(line);
    std::vector<int32_t> ys;
    for (const TRecordedOperation &op : canvas.Operations()) {
        int32_t x1, y1, x2, y2;
        if (std::sscanf(op.Line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == 41 && y1 == y2 &&
            y1 >= top && y1 < bottom)
            ys.push_back(y1);
    }
    std::sort(ys.begin(), ys.end());
    return ys;
}

}  // namespace

TEST_F(TiePainting, ASlurOfTheLowerStaffStaysOnItAcrossLines)
{
    // A slur without an end key from E3 of the lower staff to B3 three lines
    // later; the upper staff's whole notes sound at its end tick too.
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("track 2 staff=1 voices voice=0: C5 w, D5 w, E5 w, F5 w\n"
                                   "track 2 voice=4: C3 q, D3 q, E3 h, F3 w, G3 w, A3 h, B3 h",
                                   96, options);
    GiveSlur(*score, 2 * Q, 52, 13 * Q);
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        const std::vector<int32_t> lines = StaffLineYs(*score, line);
        ASSERT_EQ(lines.size(), 10u);   // two staves
        const std::vector<TRect> curves = CurvesOfLine(*score, line);
        ASSERT_EQ(curves.size(), 1u);
        // Between the two staves or on the lower one, never up on the upper staff.
        EXPECT_GT(curves[0].Top, lines[4]);
        EXPECT_LT(curves[0].Bottom, lines[9] + 20);
    }
    // It ends at B3, the second half of the last bar, not at the upper whole note.
    TBarInfoObject &last = *score->Lines[3]->Bars->Bar(0);
    const int32_t a3 = last.TickToX(last.StartTick, false), b3 = last.TickToX(last.StartTick + 2 * Q, false);
    EXPECT_GT(CurvesOfLine(*score, 3)[0].Right, 40 + (a3 + b3) / 2);
}

namespace {

// Gives the song's note at the tick and key of track 2 a slur, whether a
// line shows it or not.
void GiveSongNoteSlur(TPaintedScore &score, int32_t tick, int key, int32_t delta)
{
    TPart &part = *score.Fixture.Song->Track(2)->Parts->Part(0);
    for (int c = 0; c < part.Notes->Count(); ++c) {
        TMidiCounter &counter = *part.Notes->Counter(c);
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            TMidiMsg &note = *counter.Msgs.Msg(m);
            if (part.PartStart + counter.Tick == tick && note.Data1 == key && note.EffectiveStatus() == 0x90) {
                auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
                bow->TickDelta = delta;
                note.EnsureAttributes().Append(std::move(bow));
                return;
            }
        }
    }
    throw std::invalid_argument("no song note for the slur");
}

}  // namespace

TEST_F(TiePainting, ASlurGoesOnFromTheLineBeforeOnlyWhereItsStartWasShown)
{
    // C4 E4 E4 F4 | G4 (played two ticks early) A4 B4 C5 | D5, one bar to a
    // line; after a jump the second line holds song bar 3.
    struct Case {
        const char *name;
        std::vector<std::vector<int32_t>> lines;
        int32_t tick;   // of the slur's start note as played
        int key;
        int32_t delta;
        size_t curvesOnSecondLine;
    } cases[] = {
        {"from the line before a jump", {{1}, {3}}, 3 * Q, 65, 5 * Q, 1},
        {"from a bar left out by a jump", {{1}, {3}}, 5 * Q, 69, 3 * Q, 0},
        {"through a whole line", {{1}, {2}, {3}}, 3 * Q, 65, 5 * Q, 1},
        // Written at the bar line and opened there, not carried in once more.
        {"from a note written at the line start", {{1}, {2}, {3}}, 4 * Q - 2, 67, 4 * Q + 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPaintOptions options;
        options.LineBars = c.lines;
        auto score = BuildPaintedScore("track 2: C4 q, D4 q, E4 q, F4 %94, G4 %2:%98, r q, A4 q, B4 q, C5 q, D5 w", 96,
                                       options);
        GiveSongNoteSlur(*score, c.tick, c.key, c.delta);
        EXPECT_EQ(CurvesOfLine(*score, 1).size(), c.curvesOnSecondLine);
    }
}
