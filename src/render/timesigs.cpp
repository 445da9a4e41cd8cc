/*
 * Draws time-signature figures, centred whole numbers and framed texts. Each function sets the
 * font, colour, background mode and alignment it needs before it draws, so the calls may come in
 * any order. Widths are measured only after the font is set, because the centring and the frame
 * depend on them.
 */
#include "render/timesigs.h"

#include "platform/canvas/canvas.h"
#include "render/scorelines.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint8_t FrameStyle = 8;

}  // namespace

void DrawTimeSignatureNumber(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t code, double z, uint32_t colour,
                             bool smallStaff)
{
    surface.SetFontSetting(MainMusicFont);
    // The reduced size must follow SetFontSetting, which selects the full-size font.
    if (smallStaff)
        surface.SetFontSize(RoundUnits(MainMusicFont.Size * MainMusicFont.Scale * 0.7));
    surface.SetBrushStyle(bsSolid);
    surface.SetFontColor(colour);
    surface.SetBkMode(bkTransparent);
    surface.SetTextAlign(taBaseline | taLeft);
    const int32_t baseline = y + TruncUnits(105 * z);
    switch (code) {
    case 1: surface.TextOut(x + TruncUnits(5 * z), baseline, "1"); break;
    case 2: case 3: case 4: case 6: case 7: case 8: case 9:
        surface.TextOut(x, baseline, std::string(1, char('0' + code)));
        break;
    case 5: surface.TextOut(x + TruncUnits(3 * z), baseline, "5"); break;
    // The leading 1 moves left of x and the second digit has its own distance for each number: at
    // z = 1, code 10 puts the 1 at x - 10 and the 0 at x + 24.
    case 10: case 11: case 12: {
        static const int32_t SecondX[] = {24, 16, 18};
        surface.TextOut(x - TruncUnits(10 * z), baseline, "1");
        surface.TextOut(x + TruncUnits(SecondX[code - 10] * z), baseline, std::string(1, char('0' + code - 10)));
        break;
    }
    case tsCommonTime: surface.TextOut(x + TruncUnits(12 * z), y + TruncUnits(45 * z), "A"); break;
    case tsCutTime: surface.TextOut(x + TruncUnits(12 * z), y + TruncUnits(45 * z), "B"); break;
    default:
        // Reached for 13 to 99 except 65 and 66, which are taken as symbols above. Code 0 and
        // codes from 100 up draw nothing.
        if (code > 12 && code < 100) {
            // Two digits, centred where a single digit stands.
            const std::string tens(1, char('0' + code / 10)), ones(1, char('0' + code % 10));
            const int32_t tensWidth = surface.TextWidth(tens);
            // The middle of a single 0 drawn at x is the centre of the pair. If each digit were 20
            // wide, 16 would start at x + 10 - 20 = x - 10 and its 6 would stand at x + 10.
            const int32_t left = x + surface.TextWidth("0") / 2 - (tensWidth + surface.TextWidth(ones)) / 2;
            surface.TextOut(left, baseline, tens);
            surface.TextOut(left + tensWidth, baseline, ones);
        }
        break;
    }
}

void DrawCentredMusicNumber(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t number, double z, uint32_t colour,
                            bool smallStaff)
{
    (void)z;
    surface.SetFontSetting(MainMusicFont);
    if (smallStaff)
        surface.SetFontSize(RoundUnits(MainMusicFont.Size * MainMusicFont.Scale * 0.7));
    surface.SetBrushStyle(bsSolid);
    surface.SetFontColor(colour);
    surface.SetBkMode(bkTransparent);
    surface.SetTextAlign(taBaseline | taLeft);
    // A negative number is shown as 0.
    const std::string digits = std::to_string(std::max(number, 0));
    int32_t width = 0;
    // The width is summed digit by digit, as the drawing loop advances, so the number is centred
    // on exactly the space it takes. Two digits of width 20 start at x - 20 and x.
    for (char c : digits)
        width += surface.TextWidth(std::string(1, c));
    int32_t left = x - width / 2;
    for (char c : digits) {
        const std::string digit(1, c);
        surface.TextOut(left, y, digit);
        left += surface.TextWidth(digit);
    }
}

void DrawFramedText(TWOX_Canvas &surface, int32_t x, int32_t y, std::string_view text, std::string_view face,
                    int32_t size, uint8_t style, uint32_t colour, double z, uint8_t alignment,
                    const TScoreLineWidths &widths)
{
    surface.SetFontDefaultCharset(face, size, colour, uint8_t(style & ~FrameStyle));
    const uint16_t horizontal = alignment == 0 ? taLeft : alignment == 2 ? taRight : taCenter;
    surface.SetTextAlign(uint16_t(taBaseline | horizontal));
    // The brush first: a brush change makes text opaque again.
    surface.SetBrushStyle(bsSolid);
    surface.SetBkMode(bkTransparent);
    const int32_t w = surface.TextWidth(text);
    // The frame's pen never gets thinner than one pixel, however small the zoom.
    int32_t pen = RoundUnits(widths.Ledger * z);
    if (pen <= 1)
        pen = 1;
    if (style & FrameStyle) {
        // The frame adds 13 units to the text width, 6 on the left and 7 on the right. A centred
        // text 40 wide at z = 1 is framed from x - 26 to x + 27.
        const int32_t margin = TruncUnits(6 * z);
        const int32_t left = horizontal == taLeft ? x - margin : horizontal == taRight ? x - w - margin
                                                                                        : x - w / 2 - margin;
        // The height follows the font size: size 20 gives a top 26 above the baseline and a height
        // of 34, so the frame ends 8 below it.
        surface.DrawRectFrame(left, y - TruncUnits(1.3 * size), pen, w + TruncUnits(13 * z), TruncUnits(1.7 * size), colour);
    }
    surface.TextOut(x, y, text);
}
