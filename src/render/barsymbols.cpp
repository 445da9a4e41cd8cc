/*
 * Paints one bar symbol per call in three steps: shared canvas state and the thick bar, then local
 * helpers for thin bars and bracket lines, then a switch on the glyph code that combines them.
 * Horizontal distances from the bar line follow the zoom alone, while dot heights and bracket
 * hooks shrink by a further 0.7 on a small staff. Repeat dots have their own helper, which also
 * places the dots of a second staff. The order of canvas calls matters, because drawing a thin bar
 * changes the background mode that later text depends on.
 */
#include "render/barsymbols.h"

#include "foundation/fontsetting.h"
#include "platform/canvas/canvas.h"
#include "render/clefkeys.h"
#include "render/scorelines.h"
#include "render/scorefonts.h"

namespace {

int32_t MainFontSizeSmall()
{
    // The 0.7 equals the small-staff factor in J, so glyphs shrink by the same ratio as the
    // distances around them.
    return RoundUnits(MainMusicFont.Size * MainMusicFont.Scale * 0.7);
}

void RepeatDots(TWOX_Canvas &s, const TBarSymbolPlace &p, int32_t xd, double J, uint32_t colour)
{
    s.SetFontSetting(SymbolMusicFont);
    if (p.SmallStaff)
        s.SetFontSize(MainFontSizeSmall());
    s.SetFontColor(colour);
    // The thin bar's brush made text opaque again.
    s.SetBkMode(bkTransparent);
    const int32_t n = p.TabLines;
    int32_t yd = p.Y + TruncUnits(56 * J);
    // With six lines and J = 1 this adds 125 - 115, so the dots stand 66 below Y. n / 2 is an
    // integer division: five lines add 100 - 90 and reach the same 66.
    if (p.StaffType == 11 && n > 0)
        yd += TruncUnits(25 * (n - 1) * J) - TruncUnits((25 * (n / 2) + 40) * J);
    s.TextOut(xd, yd, "~");
    const int32_t d = p.SecondStaffDistance;
    // The second pair repeats the first at the staff distance, corrected by 25 units for each
    // further two lines, from 40 up for one or two lines to 35 down for seven or eight. Other
    // staff types get one pair.
    switch (p.StaffType) {
    case 1: s.TextOut(xd, yd + d - TruncUnits(80 * J), "~"); break;
    case 9: case 10: case 15:
        if (n == 1 || n == 2)
            s.TextOut(xd, yd + d - TruncUnits(40 * J), "~");
        else if (n == 3 || n == 4)
            s.TextOut(xd, yd + d - TruncUnits(15 * J), "~");
        else if (n == 5 || n == 6)
            s.TextOut(xd, yd + d + TruncUnits(10 * J), "~");
        else if (n == 7 || n == 8)
            s.TextOut(xd, yd + d + TruncUnits(35 * J), "~");
        break;
    default: break;
    }
}

}  // namespace

void PaintBarSymbol(TWOX_Canvas &surface, const TBarSymbolPlace &place, uint8_t code, uint32_t colour, double zoom,
                    std::string_view face, const TScoreLineWidths &widths)
{
    const double z = zoom;
    const double J = place.SmallStaff ? 0.7 * zoom : zoom;
    int32_t x = place.X;
    const int32_t y = place.Y;
    int32_t length = place.EndingLength;
    const int32_t top = y + place.EndingOffset;

    surface.SetBrush(bsSolid, colour);
    surface.SetPen(0, psSolid, colour);
    // The thick bar grows to the right from x, 11 wide at zoom 1, and sticks out by one unit above
    // and below. The start repeat therefore puts its thin bar at +20, the end repeat and the final
    // bar at -13.
    if (code == 126 || code == 127 || code == 131)
        surface.Rectangle(x, place.Top - TruncUnits(z), x + TruncUnits(11 * z), place.Bottom + TruncUnits(z));
    surface.SetBkMode(bkTransparent);
    surface.SetTextAlign(taBaseline | taLeft);

    const int32_t thin = RoundUnits(widths.Thin * z);
    auto thinBar = [&](int32_t bx, int32_t width) { DrawBarLine(surface, bx, place.Top, place.Bottom, colour, width); };
    const int32_t lineWidth = RoundUnits(widths.Ledger * J);
    auto hook = [&](int32_t hx) { surface.DrawLineWidth(hx, top + TruncUnits(50 * J), hx, top, colour, lineWidth); };
    auto topLine = [&] { surface.DrawLineWidth(x, top, x + length, top, colour, lineWidth); };
    // topLine reads x and length by reference, and hook is passed the current x, so an indent must
    // come before both. Shortening the length by the same 8 units keeps the right end in place:
    // 100 + 200 becomes 108 + 192.
    auto indent = [&] {
        x += TruncUnits(8 * z);
        length -= RoundUnits(8 * z);
    };

    switch (code) {
    case 126:
        thinBar(x + TruncUnits(20 * z), thin);
        RepeatDots(surface, place, x + TruncUnits(29 * z), J, colour);
        break;
    case 127:
        thinBar(x - TruncUnits(13 * z), thin);
        RepeatDots(surface, place, x - TruncUnits(28 * z), J, colour);
        break;
    case 131: thinBar(x - TruncUnits(13 * z), RoundUnits(widths.Thin * J)); break;
    case 130: thinBar(x - TruncUnits(13 * z), thin); break;
    case 153:
        thinBar(x - TruncUnits(13 * z), thin);
        surface.SetFontSetting(SymbolMusicFont);
        surface.SetFontSize(RoundUnits(SymbolMusicFont.Size * SymbolMusicFont.Scale * 0.9));
        surface.SetFontColor(colour);
        // Needed again because thinBar has run since the mode was first set.
        surface.SetBkMode(bkTransparent);
        surface.TextOut(x - TruncUnits(28 * z), y + TruncUnits(75 * z), "c");
        break;
    case 132: case 133:
        if (code == 133)
            indent();
        hook(x);
        topLine();
        surface.SetFontDefaultCharset(face, RoundUnits(30 * J), colour, fsBold);
        surface.SetTextAlign(taBaseline | taLeft);
        surface.TextOut(x + TruncUnits(10 * z), top + TruncUnits(38 * J), code == 132 ? "1." : "2.");
        break;
    case 134:
        indent();
        hook(x);
        topLine();
        break;
    case 135: topLine(); break;
    case 136:
        topLine();
        hook(x + length);
        break;
    case 110: case 111:
        surface.SetFontSetting(MainMusicFont);
        if (place.SmallStaff)
            surface.SetFontSize(MainFontSizeSmall());
        surface.SetFontColor(colour);
        surface.TextOut(x, top, "o");
        break;
    case 160: case 242: {
        surface.SetPenColor(0x0000FF);
        surface.SetBrushColor(0xC0C0C0);
        // The box is 42 units square at zoom 1 and is painted first, so that the glyph lies on top
        // of it.
        const TPoint box[] = {{x, y - TruncUnits(63 * z)}, {x, y - TruncUnits(21 * z)}, {x + TruncUnits(42 * z), y - TruncUnits(21 * z)},
                              {x + TruncUnits(42 * z), y - TruncUnits(63 * z)}};
        surface.Polygon(box);
        // Pen and brush are left at 0, not at the symbol's colour; drawing added after this point
        // has to set them again.
        surface.SetPenColor(0);
        surface.SetBrushColor(0);
        surface.SetFontSetting(SymbolMusicFont);
        surface.SetFontSize(RoundUnits(SymbolMusicFont.Size * SymbolMusicFont.Scale * 0.7));
        surface.SetBkMode(bkTransparent);
        surface.TextOut(x, y - TruncUnits(20 * z), std::string(1, char(160)));
        break;
    }
    default: break;
    }
}
