/*
 * Paints graphic symbols and fingerings onto a recording canvas and checks the operations it has
 * written down. Two tests compare the whole recording with a golden text, in which canvas.Note
 * puts a caption before each drawing. The others look for single recorded lines, count them, or
 * read the text alignment left behind. Recordings add up on the fixture's canvas, so a test that
 * counts or searches after several drawings clears it in between.
 */
#include "recordhelpers.h"

#include "render/graphicsymbols.h"
#include "song/events/graficcounter.h"
#include "support/golden.h"

#include <string>

using GraphicSymbolPainter = FurnitureRecording;

namespace {

// The constructor takes data third, before the code, while this helper puts it last so that most
// callers can leave it out.
TGraficCharCounter Entry(uint8_t code, int32_t lengthT = 0, int32_t val2 = 0, int32_t data = 0)
{
    return TGraficCharCounter(0, 10, data, code, lengthT, 4, val2);
}

}  // namespace

TEST_F(GraphicSymbolPainter, EveryDrawingRule)
{
    // All rows go into one recording that is never cleared, so their order is part of the golden
    // text. The caption omits data: the row for 84 with data 30 reads as length 0, val2 0.
    const struct {
        uint8_t code;
        int32_t lengthT, val2, data;
    } cases[] = {
        {32, 0, 127, 0}, {32, 0, 112, 0}, {32, 0, 200, 0}, {32, 0, 118, 0}, {38, 0, 0, 0},  {74, 0, 0, 0},
        {84, 0, 0, 30},  {100, 0, 0, 0},  {110, 0, 0, 0},  {113, 0, 0, 0},  {114, 0, 0, 0}, {115, 0, 0, 0},
        {139, 0, 0, 0},  {142, 0, 0, 0},  {144, 0, 0, 0},  {146, 0, 0, 0},  {147, 0, 0, 0}, {154, 0, 0, 0},
        {155, 60, 0, 0}, {157, 0, 0, 0},  {158, 0, 0, 0},  {159, 0, 0, 0},  {161, 0, 0, 0}, {180, 60, 0, 0},
        {180, -60, 0, 0}, {181, 0, 0, 0}, {181, 40, 0, 0}, {181, -40, 0, 0}, {182, 50, 0, 0}, {183, 40, 0, 0},
        {183, -80, 0, 0}, {184, 80, 0, 0}, {185, 80, 0, 0}, {65, 0, 0, 0},
    };
    for (const auto &c : cases) {
        canvas.Note("code " + std::to_string(c.code) + " length " + std::to_string(c.lengthT) + " val2 " +
                    std::to_string(c.val2));
        PaintGraficSymbol(canvas, Entry(c.code, c.lengthT, c.val2, c.data), false, SymbolMusicFont, 200, 1000, 1.0,
                          false, 0);
    }
    canvas.Note("small staff: dynamic, arpeggio");
    PaintGraficSymbol(canvas, Entry(143), false, SymbolMusicFont, 200, 1000, 1.0, true, 0);
    PaintGraficSymbol(canvas, Entry(183, 60), false, SymbolMusicFont, 200, 1000, 1.0, true, 0);
    canvas.Note("marked: box, arrow");
    PaintGraficSymbol(canvas, Entry(155, 60), true, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    PaintGraficSymbol(canvas, Entry(180, 60), true, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/graphic_symbols.txt"));
}

TEST_F(GraphicSymbolPainter, RegisterSymbolDots)
{
    // The expected counts follow the low four bits of val2: 1, 2 and 4 give one dot, 8 gives two.
    // So 126 gives 1 + 1 + 2 = 4, and 200 (128 + 64 + 8) gives 2.
    const struct {
        int32_t val2;
        int dots;
    } cases[] = {{127, 5}, {112, 0}, {200, 2}, {113, 1}, {114, 1}, {116, 1}, {120, 2}, {126, 4}};
    for (const auto &c : cases) {
        canvas.Clear();
        PaintGraficSymbol(canvas, Entry(32, 0, c.val2), false, SymbolMusicFont, 200, 1000, 1.0, false, 0);
        // The 1 is the symbol's own text, recorded even when val2 asks for no dots, as with 112.
        EXPECT_EQ(CountStarting("TextOut"), 1 + c.dots) << c.val2;
    }
}

TEST_F(GraphicSymbolPainter, AlignmentCodesLeaveTheirAlignment)
{
    // Code 100 draws nothing, yet its effect on the canvas outlasts the call: the alignment stays
    // set for whatever is drawn next.
    PaintGraficSymbol(canvas, Entry(100), false, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    EXPECT_TRUE(canvas.Operations().empty());
    EXPECT_EQ(canvas.TextAlign(), taBaseline | taRight);
}

TEST_F(GraphicSymbolPainter, WavyLineCounts)
{
    // 40 / 17: two waves whether counted by division or to the nearest.
    PaintGraficSymbol(canvas, Entry(183, 40), false, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    // The blank after the second 76 makes the count exact, since a third wave would put a comma
    // there.
    EXPECT_NE(LineStarting("TextOutRotated").find("codes=76,76 "), std::string::npos) << canvas.Text();
    canvas.Clear();
    PaintGraficSymbol(canvas, Entry(181, 40), false, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    EXPECT_NE(LineStarting("TextOutRotated").find("codes=76,76 "), std::string::npos) << canvas.Text();
    // Length 0 counts as upward: an arrowhead pointing up, no waves.
    canvas.Clear();
    PaintGraficSymbol(canvas, Entry(181, 0), false, SymbolMusicFont, 200, 1000, 1.0, false, 0);
    EXPECT_EQ(CountStarting("TextOutRotated"), 0);
    EXPECT_EQ(LineStarting("Polygon 204,1010 214,1030 204,1028 194,1030 204,1010").empty(), false)
        << canvas.Text();
}

TEST_F(GraphicSymbolPainter, FingeringsAndStringNumbers)
{
    for (int code : {163, 167, 172, 210, 215, 219, 225, 234, 200}) {
        canvas.Note("code " + std::to_string(code));
        // Code 167 alone turns on the first flag and 215 alone the second, so the golden text
        // shows each flag by itself.
        PaintFingeringSymbol(canvas, Entry(uint8_t(code)), code == 167, "Arial", 1, 12, 200, 1000, 1.0, code == 215,
                             0);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/fingerings.txt"));
}
