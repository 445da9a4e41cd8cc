/*
 * Draws rests for five-line, drum and tablature staves, with their dots and ledger lines. The
 * three Draw functions share one path: Begin selects font and colour, RestGlyph picks the
 * character, RestX sets the column, and a switch on the value code sets the height. Value codes
 * without a glyph end early with a plain 'a' and get no dots or ledger lines. The heights and dot
 * offsets are tied to the glyphs' baselines, so they must be changed together.
 */
#include "render/rests.h"

#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

// The rest glyph of a value code; 0 for codes drawn as "a" at the unshifted x.
char RestGlyph(uint8_t code)
{
    switch (code) {
    case 0: case 1: return '\\';
    case 3: case 4: case 7: return ']';
    case 5: case 6: case 8: case 11: return '^';
    case 10: case 13: case 18: return '_';
    case 16: case 19: case 21: return '`';
    case 20: case 22: return 'a';
    // Codes 2, 9, 12, 14, 15, 17 and those above 22 end here.
    default: return 0;
    }
}

struct RestPainter {
    TWOX_Canvas &canvas;
    double g;
    int32_t T(double v) const { return TruncUnits(v * g); }
    int32_t R(double v) const { return RoundUnits(v * g); }
    void Glyph(int32_t x, int32_t y, char c) const { canvas.TextOut(x, y, std::string(1, c)); }
    void Dot(int32_t x, int32_t y) const { canvas.TextOut(x, y, "c"); }
};

// The x of the rest; the glyph's own codes take it, the others draw at x.
int32_t RestX(int32_t x, uint8_t code, int32_t nextX, bool centred, int32_t shift)
{
    // For a centred rest nextX is an offset from x and shift is ignored; otherwise it is the
    // position of the next column. With x = 100 and nextX = 300 a whole rest stands at 150 and a
    // shorter one at 110, before the shift.
    if (centred)
        return x + nextX;
    const int32_t xr = code <= 1 ? x + (nextX - x) / 4 : x + (nextX - x) / 20;
    return xr + shift;
}

void Begin(TWOX_Canvas &canvas, uint32_t colour, bool small)
{
    SetScoreFont(canvas, MainMusicFont, small);
    SetGlyphState(canvas, colour);
}

// A whole or half rest moved off a five-line staff (its top line at
// staffTop) hangs from or sits on a short ledger line, with those between it
// and the staff; within the staff its line is a staff line. Without a staff
// top (drum staves of other line counts) the rest's own line is drawn.
void RestLedger(const RestPainter &p, uint8_t code, int32_t xr, int32_t restY, std::optional<int32_t> staffTop,
                uint32_t colour, const TScoreLineWidths &widths)
{
    int32_t ly;
    // A whole rest's baseline lies 12 units below the line it hangs from; a half rest's baseline
    // is its line.
    if (code <= 1)
        ly = restY - p.T(12);
    else if (code == 3 || code == 4 || code == 7)
        ly = restY;
    else
        return;
    const int32_t width = RoundUnits(widths.Ledger * p.g);
    const auto ledger = [&](int32_t y) { p.canvas.DrawLineWidth(xr - p.T(7), y, xr + p.T(32), y, colour, width); };
    if (!staffTop) {
        ledger(ly);
        return;
    }
    const double space = 20 * p.g;
    // Staff lines count from 0 at the top to 4 at the bottom, and rounding absorbs pixel errors.
    // At g = 1 with the staff top at 100 and ly = 41, -59 / 20 rounds to line -3: the loop draws
    // lines at 80 and 60, and the rest's own line follows at 41.
    const int line = int(std::lround((ly - *staffTop) / space));
    for (int i = -1; i > line; --i)
        ledger(*staffTop + RoundUnits(i * space));
    for (int i = 5; i < line; ++i)
        ledger(*staffTop + RoundUnits(i * space));
    if (line < 0 || line > 4)
        ledger(ly);
}

}  // namespace

void DrawStaffRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t code, int32_t nextX, uint32_t colour,
                   uint8_t placement, uint8_t baseCode, int32_t displacement, double g, bool small, bool centred,
                   const TScoreLineWidths &widths)
{
    Begin(canvas, colour, small);
    const RestPainter p{canvas, g};
    const char glyph = RestGlyph(code);
    const int32_t xr = RestX(x, code, nextX, centred, p.R(3));
    const int32_t yr = y + p.T(80);
    if (!glyph) {
        p.Glyph(x, yr - p.T(3), 'a');
        return;
    }
    int32_t restX = xr;
    int32_t restY = 0;
    switch (code) {
    case 0: {
        // These placements lift a whole rest by 20 units, one staff space.
        const bool high = (placement >= 9 && placement <= 11) || (placement >= 13 && placement <= 15);
        restY = y + p.R(high ? 32 : 52);
        break;
    }
    case 1:
        restY = y + p.R(placement == baseCode + 9 ? 32 : 52);
        break;
    case 3: case 4: case 7:
        restY = y + p.R(41);
        break;
    case 10: case 13: case 18:
        restY = yr - p.T(13);
        break;
    case 20:
        // Only the glyph moves left; its dot below is still measured from xr.
        restX = xr - p.T(4);
        restY = yr - p.T(3);
        break;
    default:
        restY = yr - p.T(3);
        break;
    }
    p.Glyph(restX, restY, glyph);
    // Dots of whole and half rests follow restY and so the chosen placement. The shorter ones hang
    // on yr, independent of the glyph's own correction. Code 5 has two dots, 18 units apart.
    switch (code) {
    // The dot of a whole rest stands in the space the rest hangs in, right of it as on a half rest.
    case 0: p.Dot(xr + p.T(20), restY + p.T(18)); break;
    case 3: p.Dot(xr + p.T(20), restY + p.T(10)); break;
    case 5: p.Dot(xr + p.T(14), yr - p.T(29)); p.Dot(xr + p.T(32), yr - p.T(29)); break;
    case 6: case 10: case 20: p.Dot(xr + p.T(14), yr - p.T(29)); break;
    case 16: p.Dot(xr + p.T(18), yr - p.T(29)); break;
    default: break;
    }
    // y already contains the displacement, so subtracting it recovers the true staff top. An
    // undisplaced rest needs no ledger line.
    if (displacement != 0)
        RestLedger(p, code, xr, restY, y - displacement, colour, widths);
}

void DrawDrumRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t code, int32_t nextX, uint32_t colour,
                  uint8_t placement, int32_t displacement, double g, int32_t lines, bool small, bool centred,
                  const TScoreLineWidths &widths)
{
    Begin(canvas, colour, small);
    const RestPainter p{canvas, g};
    const char glyph = RestGlyph(code);
    const int32_t xr = RestX(x, code, nextX, centred, p.R(3));
    // Staves of one or two lines are lower, so the common baseline moves up from 78 to 52 units,
    // and several glyphs below get a different correction.
    const bool narrow = lines == 1 || lines == 2;
    const int32_t yr = y + p.T(narrow ? 52 : 78);
    if (!glyph) {
        p.Glyph(x, yr, 'a');
        return;
    }
    int32_t restY = yr;
    switch (code) {
    case 0: case 1:
        // With two or three lines a whole rest has a fixed height; placement counts only for the
        // other line counts.
        if (lines == 2)
            restY = y + p.R(12);
        else if (lines == 3)
            restY = y + p.R(52);
        else
            restY = y + p.R((placement >= 9 && placement <= 11) || (placement >= 13 && placement <= 15) ? 32 : 52);
        break;
    case 3: case 4: case 7:
        restY = y + p.R(lines == 1 ? 21 : 41);
        break;
    case 10: case 13: case 18:
        restY = narrow ? yr - p.T(4) : yr - p.T(11);
        break;
    case 16: case 19: case 21:
        restY = narrow ? yr + p.T(7) : yr;
        break;
    case 20: case 22:
        restY = narrow ? yr + p.T(6) : yr;
        break;
    default:
        break;
    }
    p.Glyph(xr, restY, glyph);
    // Shorter rests take their dots from this height or from yr, not from the corrected restY, so
    // a change to a glyph's height leaves its dot in place.
    const int32_t yd = lines == 2 ? yr - p.T(20) : yr - p.T(29);
    switch (code) {
    case 0: p.Dot(xr + p.T(14), restY); break;
    case 3: p.Dot(xr + p.T(14), restY); break;
    case 5: p.Dot(xr + p.T(14), yd); p.Dot(xr + p.T(32), yd); break;
    case 6: p.Dot(xr + p.T(14), yd); break;
    case 10: p.Dot(xr + p.T(14), narrow ? yr - p.T(24) : yr - p.T(27)); break;
    case 16: p.Dot(xr + p.T(16), narrow ? yr - p.T(21) : yr - p.T(27)); break;
    case 20: p.Dot(xr + p.T(17), narrow ? yr - p.T(21) : yr - p.T(27)); break;
    default: break;
    }
    if (displacement != 0)
        RestLedger(p, code, xr, restY, std::nullopt, colour, widths);
}

void DrawTabRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t code, int32_t nextX, uint32_t colour,
                 uint8_t placement, double h, bool /*small*/, bool centred)
{
    // Tablature rests are set in the normal size whatever the caller passes as small; their scale
    // comes from h.
    Begin(canvas, colour, false);
    const RestPainter p{canvas, h};
    const int32_t xr = RestX(x, code, nextX, centred, 0);
    // The baseline is y + 35 units by default, y - 15 for placement 0 and y + 60 for placement 1.
    int32_t yb = y + p.T(35);
    if (placement == 0)
        yb -= p.T(50);
    else if (placement == 1)
        yb += p.T(25);
    const char glyph = RestGlyph(code);
    // Code 22 has a glyph but joins the fallback here, so it is drawn at x without the column
    // shift.
    if (!glyph || code == 22) {
        p.Glyph(x, yb, 'a');
        return;
    }
    int32_t restY = yb;
    switch (code) {
    case 0: case 1:
        // Whole and half rests are placed directly from y, with a separate height for each
        // placement, and do not use yb.
        restY = placement == 0 ? y - p.R(38) : placement == 1 ? y + p.R(9) : y - p.R(13);
        break;
    case 3: case 4: case 7:
        restY = placement == 0 ? y - p.R(49) : placement == 1 ? y + p.R(26) : y + p.R(1);
        break;
    case 10: case 13: case 18:
        restY = yb - p.T(8);
        break;
    case 16: case 19:
        restY = yb + p.R(3);
        break;
    default:
        break;
    }
    p.Glyph(xr, restY, glyph);
    switch (code) {
    case 0: case 3: p.Dot(xr + p.T(20), restY + p.R(6)); break;
    case 5: p.Dot(xr + p.T(15), yb - p.R(25)); p.Dot(xr + p.T(25), yb - p.R(25)); break;
    case 6: case 10: case 20: p.Dot(xr + p.T(15), yb - p.R(25)); break;
    case 16: p.Dot(xr + p.T(18), yb - p.R(25)); break;
    default: break;
    }
}
