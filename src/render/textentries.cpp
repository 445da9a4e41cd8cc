/*
 * Paints one text entry, either through its macro or as text in the font coded within it. The
 * parsed code supplies the face name in After and the text to draw in Before. The font has to be
 * set before the frame, whose width is measured from the text.
 */
#include "render/textentries.h"

#include "notation/macro.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"
#include "song/events/counters.h"
#include "song/events/inlinecodes.h"

namespace {

constexpr uint32_t EntryMarkedColour = 0xFF0000;

}  // namespace

void PaintTextEntry(TWOX_Canvas &surface, const TStrCounter &entry, bool marked, int32_t x, int32_t y, double zoom,
                    double sizeScale, uint32_t colour)
{
    if (entry.Macro) {
        entry.Macro->Draw(surface, x, marked, sizeScale, y);
        return;
    }
    TFontCode code;
    if (!ParseFontCode(entry.Text, code))
        return;
    const int32_t s = code.Size;
    // A coded size of 12 at sizeScale 1 asks for a font size of 60.
    surface.SetFontDefaultCharset(code.After, TruncUnits(s * 5 * sizeScale), marked ? EntryMarkedColour : colour, 0);
    surface.SetFontStyle(uint8_t((code.Bold ? fsBold : 0) | (code.Italic ? fsItalic : 0) |
                                 (code.Underline ? fsUnderline : 0)));
    // FontIndex serves as the alignment here, for the text and for the left edge of its frame.
    const int32_t alignment = code.FontIndex;
    surface.SetTextAlign(alignment <= 0 ? taBaseline | taLeft : alignment == 1 ? taBaseline | taCenter
                                                                                : taBaseline | taRight);
    if (code.Frame) {
        const int32_t w = surface.TextWidth(code.Before);
        const int32_t m = TruncUnits(s * zoom);
        const int32_t left = alignment <= 0 ? x - m : alignment == 1 ? x - w / 2 - m : x - w - m;
        // The frame hangs on the baseline: with size 12 at sizeScale 1 it reaches from 72 above y
        // to 12 below.
        surface.DrawRectFrame(left, y - TruncUnits(6 * s * sizeScale), RoundUnits(2 * sizeScale),
                              w + TruncUnits(2 * s * sizeScale), TruncUnits(7 * s * sizeScale), colour);
    }
    surface.TextOut(x, y, code.Before);
}
