/*
 * Paints single score symbols straight through the engine's PaintSpanSymbol and checks what
 * reaches the canvas. A test builds a score of four bars, makes a TGraficCharCounter with the
 * code, position and length it wants, and hands both to PaintOneSymbol, which finds the bar and
 * the start x. A recording canvas keeps the drawing as text and boxes, to be held against a golden
 * file, a second recording or expected bounds. The score has to be built first, since that also
 * registers the fonts and sets the engine's current line.
 */
#include "layout/scoredata.h"
#include "paintfixture.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"
#include "song/events/graficcounter.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *const SymbolBars = "time 4/4\ntrack 2: C5 w, C5 w, C5 w, C5 w";

struct TSymbolScore {
    std::unique_ptr<TPaintedScore> Score;
    // Borrowed from the first line of Score and valid only while Score lives. Moving the struct
    // keeps it valid, because the score itself stays in place on the heap.
    TBarInfoColl *Bars = nullptr;
};

TSymbolScore BuildSymbolScore(double zoom = 1.0)
{
    TPaintOptions options;
    options.BarsPerLine = 4;
    options.Zoom = zoom;
    // The music fonts as a view at 96 dpi sets them up.
    RegisterTestFonts();
    TSymbolScore s{BuildPaintedScore(SymbolBars, 96, options)};
    // No page paint surrounds the later symbol calls, so the current line is set by hand, to the
    // same line that Bars comes from.
    s.Score->Engine->CurrentLine = s.Score->Lines[0].get();
    s.Bars = s.Score->Lines[0]->Bars.get();
    return s;
}

// One symbol with its start x taken from its tick, as the bar painters do.
void PaintOneSymbol(TSymbolScore &s, TWOX_Canvas &canvas, TGraficCharCounter &entry, int32_t staffTop)
{
    TScoreBase &engine = *s.Score->Engine;
    // The entry's tick must lie in a bar of the first line, as the result is dereferenced at once.
    TBarInfoObject &bar = *s.Bars->FindBarAtTick(entry.Tick);
    const int32_t startX = int32_t(bar.TickToX(entry.Tick, false) * engine.Zoom);
    engine.PaintSpanSymbol(canvas, 0, startX, staffTop, 0, bar, entry, engine.Zoom);
}

// Every code of the table once, one staff row each.
void PaintSymbolSheet(TSymbolScore &s, TWOX_Canvas &canvas)
{
    struct Row {
        uint8_t Code;
        int32_t YPos, Length, Val2;
    };
    // Codes 188 and 196 stand here twice, with different lengths. The row order is also the order
    // of the golden text.
    const Row rows[] = {
        {156, 0, 384, 20},  {161, 30, 384, 0}, {162, 30, 384, 0}, {186, -20, 384, 0}, {187, 90, 384, 0},
        {188, -10, 384, 0}, {188, -10, 24, 0}, {189, 30, 384, 0}, {190, 30, 384, 0},  {191, 30, 384, 0},
        {192, 30, 384, 0},  {193, 30, 384, 0}, {194, 30, 384, 0}, {195, 30, 192, -30}, {198, 30, 192, 30},
        {196, 30, 384, 0},  {197, 30, 192, -40}, {196, 30, 0, -60}, {200, 60, 96, 0},  {203, 60, 96, 0},
        {205, 60, 192, 0},  {208, 60, 192, 0}, {222, 40, 96, -10}, {223, 40, 96, 10},  {50, 30, 384, 0},
    };
    // With 25 rows, 90 apart, the last top is 40 + 24 * 90 = 2200, still inside the 2400 pixel
    // image below.
    int32_t top = 40;
    for (const Row &r : rows) {
        TGraficCharCounter entry(96, r.YPos, 0, r.Code, r.Length, 0, r.Val2);
        PaintOneSymbol(s, canvas, entry, int32_t(top * s.Score->Engine->Zoom));
        top += 90;
    }
}

} // namespace

TEST(ScoreSymbols, EveryCodeOfTheTable)
{
    TSymbolScore s = BuildSymbolScore();
    RegisterTestFonts();
    TRecording_Canvas canvas;
    PaintSymbolSheet(s, canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/symbols_spans.txt"));

    QImage image = ImageAtDpi(1000, 2400, 96);
    {
        // The inner block ends the canvas before the image it paints on is saved.
        TBitmap_Canvas bitmap(&image);
        PaintSymbolSheet(s, bitmap);
        bitmap.EndPaint();
    }
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath("symbols_spans.png"));
}

TEST(ScoreSymbols, ASpanPastTheLineEndsAtTheLineEnd)
{
    TSymbolScore s = BuildSymbolScore();
    TGraficCharCounter far(96, 30, 0, 190, 96 * 100, 0, 0);
    // This span ends at 96 + 1439 = 1535, the last tick before the four bars end at 16 * 96 =
    // 1536; the other one runs on to tick 9696.
    TGraficCharCounter end(96, 30, 0, 190, 96 * 16 - 97, 0, 0);
    TRecording_Canvas a, b;
    PaintOneSymbol(s, a, far, 40);
    PaintOneSymbol(s, b, end, 40);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(far.Width, end.Width);
}

TEST(ScoreSymbols, AShortTrillIsOneTextWithoutAWave)
{
    TSymbolScore s = BuildSymbolScore();
    TGraficCharCounter trill(96, 0, 0, 188, 4, 0, 0);
    TRecording_Canvas canvas;
    PaintOneSymbol(s, canvas, trill, 40);
    ASSERT_EQ(canvas.Operations().size(), 1u) << canvas.Text();
    // The blank after 76 rules out a longer list of codes.
    EXPECT_NE(canvas.Operations()[0].Line.find("codes=3D,76 "), std::string::npos) << canvas.Text();
}

TEST(ScoreSymbols, TheOctaveHookPointsAwayFromTheStaff)
{
    struct Case {
        int32_t YPos;
        bool HookBelowRow;   // the hook's far end lies below the dash row
    };
    for (const Case c : {Case{90, false}, Case{-20, true}}) {
        TSymbolScore s = BuildSymbolScore();
        TGraficCharCounter octave(96, c.YPos, 0, 186, 384, 0, 0);
        TRecording_Canvas canvas;
        PaintOneSymbol(s, canvas, octave, 40);
        const TRecordedOperation &hook = canvas.Operations().back();
        const TRecordedOperation *dash = nullptr;
        // The loop keeps the last FillRect, so the hook is measured against the final dash.
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("FillRect", 0) == 0)
                dash = &op;
        ASSERT_NE(dash, nullptr) << canvas.Text();
        if (c.HookBelowRow)
            EXPECT_GT(hook.Box.Bottom, dash->Box.Bottom + 3) << canvas.Text();
        else
            EXPECT_LT(hook.Box.Top, dash->Box.Top - 3) << canvas.Text();
    }
}

TEST(ScoreSymbols, DashesAtTinyZoomsAndBackwardsAreDrawn)
{
    for (double zoom : {0.01, 0.04, 1.0}) {
        SCOPED_TRACE(zoom);
        TSymbolScore s = BuildSymbolScore(zoom);
        for (int32_t xDelta : {0, 900}) {
            // With the shift the start lies right of the end: dashes run from the end.
            TGraficCharCounter dashes(96, 30, 0, 193, 192, xDelta, 0);
            TRecording_Canvas canvas;
            PaintOneSymbol(s, canvas, dashes, 40);
            int fills = 0;
            for (const TRecordedOperation &op : canvas.Operations())
                fills += op.Line.rfind("FillRect", 0) == 0;
            // Only a lower bound, because the number of dashes may differ with zoom and shift.
            EXPECT_GE(fills, 1) << canvas.Text();
        }
    }
}
