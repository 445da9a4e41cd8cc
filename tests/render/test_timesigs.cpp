/*
 * Draws time signature numbers and framed texts through the shared recording fixture. Golden files
 * cover the range of codes, alignments and styles, while direct checks fix the rules behind them:
 * codes without a glyph stay silent, two digits stand side by side, and a frame follows the
 * measured width of its text. Widths are read after painting, since they depend on the font the
 * painter has selected.
 */
#include "recordhelpers.h"

#include "render/timesigs.h"
#include "support/golden.h"

#include <string>
#include <vector>

using TimeSignaturePainter = FurnitureRecording;

TEST_F(TimeSignaturePainter, NumbersAndSymbols)
{
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64, 65, 66, 67, 99, 100}) {
        canvas.Note("code " + std::to_string(code));
        DrawTimeSignatureNumber(canvas, 200, 1000, uint8_t(code), 1.0, 0, false);
    }
    canvas.Note("12 on a small staff at zoom 0.7");
    DrawTimeSignatureNumber(canvas, 200, 1000, 12, 0.7, 0, true);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/time_signatures.txt"));
}

TEST_F(TimeSignaturePainter, CodesWithoutGlyphDrawNothing)
{
    for (int code : {0, 100, 255})
        DrawTimeSignatureNumber(canvas, 200, 1000, uint8_t(code), 1.0, 0, false);
    // Looks at the three calls together; the canvas is still empty when 12 is drawn next.
    EXPECT_TRUE(canvas.Operations().empty());
    DrawTimeSignatureNumber(canvas, 200, 1000, 12, 1.0, 0, false);
    // The codes are the hexadecimal characters of the digits, 31 for "1" and 32 for "2". Both
    // stand 105 below y, the second 28 further right.
    EXPECT_EQ(LineStarting("TextOut 190,1105 codes=31").empty(), false);
    EXPECT_EQ(LineStarting("TextOut 218,1105 codes=32").empty(), false);
}

TEST_F(TimeSignaturePainter, TwoDigitNumbersPrintWhole)
{
    // 14/4, 15/16: both digits, side by side on one baseline, in order.
    for (int code : {14, 15, 16, 64}) {
        canvas.Clear();
        DrawTimeSignatureNumber(canvas, 200, 1000, uint8_t(code), 1.0, 0, false);
        std::vector<std::string> texts;
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("TextOut", 0) == 0)
                texts.push_back(op.Line);
        // Stops here unless there are exactly two texts, since both are indexed below.
        ASSERT_EQ(texts.size(), 2u) << code;
        // Division by ten picks the tens digit, 6 for 64, and its width is where the units must
        // begin.
        const int32_t tensWidth = canvas.TextWidth(std::string(1, char('0' + code / 10)));
        // Skips the eight characters of "TextOut "; the conversion then ends at the comma, so
        // "190,1105" yields 190.
        const int32_t left = std::stoi(texts[0].substr(8));
        EXPECT_EQ(std::stoi(texts[1].substr(8)), left + tensWidth) << code;
        EXPECT_NE(texts[0].find(",1105 "), std::string::npos) << texts[0];
        EXPECT_NE(texts[1].find(",1105 "), std::string::npos) << texts[1];
    }
}

TEST_F(TimeSignaturePainter, FramedTexts)
{
    // Style 9 is 8 and 1 together, so the set covers plain, framed, and framed bold.
    for (uint8_t alignment : {0, 2, 6})
        for (uint8_t style : {0, 8, 9}) {
            canvas.Note("alignment " + std::to_string(alignment) + ", style " + std::to_string(style));
            DrawFramedText(canvas, 400, 1000, "12", "Arial", 20, style, 0, 1.0, alignment, {});
        }
    canvas.Note("framed at a small zoom: one-pixel frame");
    DrawFramedText(canvas, 400, 1000, "Intro", "Arial", 10, 8, 0, 0.4, 0, {});
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/framed_texts.txt"));
}

TEST_F(TimeSignaturePainter, FrameGeometryAndNoStrikeOut)
{
    // Bit 8 asks for the frame and must not reach the font as strike-out; bit 1 still makes it
    // bold.
    DrawFramedText(canvas, 400, 1000, "12", "Arial", 20, 8 | 1, 0, 1.0, 6, {});
    // The integer half of this width fixes the left edge, and the full width plus 13 the right
    // one.
    const int32_t w = canvas.TextWidth("12");
    const TRecordedOperation &top = canvas.Operations().at(0);
    // Starts 6 left of the centred text, w + 13 wide, from 26 above the baseline, 34 high.
    EXPECT_EQ(top.Line.rfind("LineTo " + std::to_string(400 - w / 2 - 6) + ",974 -> " +
                                 std::to_string(400 - w / 2 - 6 + w + 13) + ",974",
                             0),
              0u)
        << top.Line;
    const std::string text = LineStarting("TextOut");
    EXPECT_NE(text.find("bold,"), std::string::npos) << text;
    EXPECT_EQ(text.find("strike"), std::string::npos) << text;
}
