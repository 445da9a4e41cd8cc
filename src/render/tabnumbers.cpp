/*
 * Paints the fret numbers of a tablature staff and the rhythm stems of its chords. PaintTabFret
 * works from the dots through the grace fret and the fret itself to the ornament sign, with
 * FretPainter holding the position, font and head shape these steps share. It returns the result
 * of TabFretExtent, which repeats the horizontal offsets without drawing, so the offsets in the
 * two functions must be changed together. PaintTabStem is independent of both and draws the stem,
 * or the stem pair, with its flag.
 */
#include "render/tabnumbers.h"

#include "layout/noteitem.h"
#include "layout/spacingtables.h"
#include "render/scorestyle.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"
#include "render/scorefonts.h"

#include <string>

namespace {

constexpr uint8_t HeadDiamond = 2;   // head shapes drawn as a main-font glyph instead of the digit
constexpr uint8_t HeadCross = 7;

bool IsGraceSign(uint8_t vor)
{
    return vor >= 9 && vor <= 16;
}

bool IsDotted(uint8_t valueCode)
{
    switch (valueCode) {
    case 3: case 5: case 6: case 10: case 16: case 20: return true;
    default: return false;
    }
}

// Values common to the parts of one note. It is filled by position in PaintTabFret, so the order
// of the fields matters. Each method selects its own font, since Number leaves a music font
// selected when it has drawn something.
struct FretPainter {
    TWOX_Canvas &c;
    int32_t x;
    int32_t ys;
    double Z;
    uint8_t H;
    std::string_view face;
    int32_t size;
    uint32_t colour;
    uint8_t style;

    void MainFont()
    {
        c.SetFontSetting(MainMusicFont);
        c.SetFontColor(colour);
        c.SetTextAlign(taBaseline | taLeft);
        c.SetBkMode(bkTransparent);
    }

    // The symbol "O" for a note without a fret number.
    void Symbol(int32_t p)
    {
        MainFont();
        c.TextOut(p, ys - TruncUnits(8 * Z), "O");
    }

    // The number n drawn offset pixels left of x.
    void Number(int32_t n, int32_t offset, bool graceSign)
    {
        // A hidden head draws nothing below, so the font is left alone too.
        if (H != HeadHidden) {
            c.SetFontDefaultCharset(face, RoundUnits(size * Z), colour, 0);
            c.SetBrushStyle(bsSolid);
            c.SetFontStyle(style);
            c.SetTextAlign(taBaseline | taLeft);
            c.SetBkMode(bkTransparent);
        }
        const int32_t X = x - offset;
        const int32_t tens = n / 10;
        int32_t unitsOffset;
        // A single digit is moved 3 units right, so that it lands where the units digit of a
        // two-digit fret stands. At zoom 1, fret 7 comes with offset 0 and is drawn at x + 3 + 4 =
        // x + 7; fret 12 comes with offset -3, which puts its 1 at x + 3 - 12 = x - 9 and its 2 at
        // x + 3 + 4 = x + 7.
        if (tens == 0) {
            unitsOffset = offset - RoundUnits(3 * Z);
        } else {
            // Diamond and cross heads replace the whole number by one glyph, so the tens digit is
            // left out for them as well.
            if (H != HeadDiamond && H != HeadCross && H != HeadHidden)
                c.TextOut(X - TruncUnits((tens == 1 ? 12 : 13) * Z), ys, std::to_string(tens));
            unitsOffset = offset;
        }
        const int32_t X1 = x - unitsOffset;
        if (H == HeadHidden)
            return;
        if (H == HeadDiamond || H == HeadCross) {
            c.SetFontSetting(MainMusicFont);
            c.SetFontColor(colour);
            c.TextOut(X1 - TruncUnits(2 * Z), ys - TruncUnits(8 * Z), H == HeadDiamond ? "O" : "M");
            return;
        }
        c.TextOut(X1 + TruncUnits(4 * Z), ys, std::string(1, char('0' + n % 10)));
        c.SetFontSetting(SymbolMusicFont);
        c.SetFontColor(colour);
        if (graceSign)
            c.TextOut(X1 + TruncUnits(12 * Z), ys, "@");
    }
};

}  // namespace

TTabExtent PaintTabFret(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t fret, int32_t string, int32_t graceFret,
                        uint8_t valueCode, double zoom, const TNoteItem &note, std::string_view face, int32_t size,
                        uint32_t colour, uint8_t style)
{
    const double Z = zoom;
    const uint8_t H = note.GetHeader();
    const uint8_t V = note.GetVor();
    // Baseline shared by the digits, dots and signs; string 2 at zoom 1 gives y + 62.
    const int32_t ys = y + TruncUnits((25 * string + 12) * Z);
    FretPainter p{surface, x, ys, Z, H, face, size, colour, style};

    const bool dots = H != HeadHidden && IsDotted(valueCode);
    if (dots) {
        p.MainFont();
        surface.TextOut(x + TruncUnits(18 * Z), ys - TruncUnits(4 * Z), "c");
        // Value code 5 carries two dots, the second 12 units after the first.
        if (valueCode == 5)
            surface.TextOut(x + TruncUnits(30 * Z), ys - TruncUnits(4 * Z), "c");
    }

    // The grace fret depends on the width of the main fret: before a two-digit number it moves
    // further left, to clear the tens digit. At zoom 1 a grace fret 3 has the offset T + 5 before
    // fret 7 and T + 13 before fret 12.
    const bool twoDigits = fret >= 10;
    const int32_t T = PaintSpacingWidths[28];
    if (IsGraceSign(V)) {
        if (graceFret < 0)
            p.Symbol(x - RoundUnits((T + (twoDigits ? 12 : 6)) * Z));
        else if (graceFret <= 9)
            p.Number(graceFret, RoundUnits((T + (twoDigits ? 13 : 5)) * Z), true);
        else
            p.Number(graceFret, RoundUnits((T + (twoDigits ? 9 : 3)) * Z), true);
    }

    // A negative fret other than -1 cannot be shown as a number: it is drawn
    // as the symbol as well.
    if (fret < 0) {
        // The function returns from this branch, so a note shown as the symbol gets no ornament
        // sign from the table below.
        p.Symbol(x + TruncUnits(4 * Z));
        return TabFretExtent(fret, graceFret, zoom, note, T);
    }

    // A negative offset shifts a two-digit number to the right, which spreads its digits around x.
    // M moves a sign on the left 6 units further out to make room for the tens digit.
    const int32_t offset = fret <= 9 ? 0 : -RoundUnits(3 * Z);
    const int32_t M = fret <= 9 ? 0 : 6;
    p.Number(fret, offset, false);

    // Alignment and background mode are still those set by Number, which has run with a visible
    // head whenever this condition holds.
    if (V != 0 && H != HeadHidden && !IsGraceSign(V)) {
        struct Sign {
            uint8_t vor;
            char glyph;
            bool after;
            int32_t dy;
        };
        // Ornament code, glyph, side of the number (true for right) and vertical shift, where a
        // positive shift lies below the baseline. A code that is not listed draws nothing.
        static const Sign Signs[] = {
            {1, 'Y', false, 6},   {2, 'Z', false, -10}, {3, '[', true, 6},    {4, 'Y', true, -10},
            {5, '\\', false, 8},  {6, ']', false, -12}, {7, ']', true, 6},    {8, '\\', true, -10},
            {17, '^', false, 6},  {18, '_', false, -10}, {19, '_', true, 6},  {20, '^', true, -10},
        };
        for (const Sign &sign : Signs)
            if (sign.vor == V) {
                surface.SetFontSetting(NoteMusicFont);
                surface.SetFontColor(colour);
                // On the right the sign starts 12 units later when dots stand between it and the
                // number.
                const int32_t sx = sign.after ? x + TruncUnits((dots ? 42 : 30) * Z) : x - TruncUnits((M + 36) * Z);
                surface.TextOut(sx, ys + TruncUnits(sign.dy * Z), std::string(1, sign.glyph));
                break;
            }
    }
    return TabFretExtent(fret, graceFret, zoom, note, T);
}

// Computes the gap from the arguments alone, so it can be called without a surface. For fret 12
// without a grace note at zoom 1, Left is -3 + 12 = 9, exactly where the tens digit starts, and
// Right is 28.
TTabExtent TabFretExtent(int32_t fret, int32_t graceFret, double zoom, const TNoteItem &note,
                         int32_t accidentalWidth)
{
    const double Z = zoom;
    const bool twoDigits = fret >= 10;
    // A number's left extent: the offset at which it is drawn, a digit more for two.
    auto numberLeft = [&](int32_t n, int32_t offset) { return n / 10 == 0 ? offset : offset + RoundUnits(12 * Z); };
    TTabExtent extent;
    const bool grace = IsGraceSign(note.GetVor());
    // With a grace note the left edge is that of the grace fret, which stands outside the main
    // number; the offsets are those PaintTabFret passes to Number.
    if (grace) {
        const int32_t T = accidentalWidth;
        if (graceFret < 0)
            extent.Left = RoundUnits((T + (twoDigits ? 6 : 2)) * Z);
        else if (graceFret <= 9)
            extent.Left = numberLeft(graceFret, RoundUnits((T + (twoDigits ? 13 : 5)) * Z));
        else
            extent.Left = numberLeft(graceFret, RoundUnits((T + (twoDigits ? 9 : 3)) * Z));
    }
    if (fret < 0) {
        extent.Right = RoundUnits(26 * Z);
        extent.Left = 0;
        return extent;
    }
    if (!grace)
        extent.Left = numberLeft(fret, fret <= 9 ? 0 : -RoundUnits(3 * Z));
    // The narrower digit of fret 1 leaves a smaller gap on the right.
    extent.Right = RoundUnits((fret == 1 ? 24 : 28) * Z);
    return extent;
}

void PaintTabStem(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t direction, int32_t extremeString,
                  int32_t lineCount, uint8_t valueCode, bool flagged, double zoom, uint32_t colour,
                  const TScoreLineWidths &widths)
{
    const double Z = zoom;
    const int32_t x1 = x + RoundUnits(8 * Z);
    const int32_t w = TruncUnits(widths.Stem * Z);
    // Extra stem length for the value codes 19 and 22 when no flag is drawn. With a flag it stays
    // 0, so the flag meets the stem at its normal end.
    int32_t e = 0;
    if (!flagged && valueCode == 19)
        e = TruncUnits(15 * Z);
    else if (!flagged && valueCode == 22)
        e = TruncUnits(30 * Z);
    surface.SetFontSetting(MainMusicFont);
    surface.SetBrushStyle(bsSolid);
    surface.SetFontColor(colour);
    surface.SetBkMode(bkTransparent);
    surface.SetTextAlign(taBaseline | taLeft);
    auto stem = [&](int32_t sx, int32_t ya, int32_t yb) { surface.DrawLineWidth(sx, ya, sx, yb, colour, w); };

    const bool below = direction == 1 || direction == 9 || direction == 10 || direction == 11;
    if (below) {
        // The stem starts just under the extreme string and ends below the last line. On six lines
        // at zoom 1, string 5 gives y + 140 to y + 162, and an unflagged code 19 extends it to y +
        // 177.
        const int32_t ya = y + TruncUnits((25 * extremeString + 15) * Z);
        const int32_t yb = y + TruncUnits((25 * lineCount + 12) * Z);
        // Code 1 has no stem; codes 3, 4 and 7 get two parallel stems 8 units apart.
        switch (valueCode) {
        case 1: break;
        case 3: case 4: case 7:
            stem(x1, ya, yb);
            stem(x1 + RoundUnits(8 * Z), ya, yb);
            break;
        case 10: case 13:
            stem(x1, ya, yb);
            if (flagged)
                surface.TextOut(x1 - RoundUnits(Z), yb + RoundUnits(30 * Z), "i");
            break;
        case 19: case 22:
            stem(x1, ya, yb + e);
            if (flagged)
                surface.TextOut(x1, yb + RoundUnits(40 * Z), valueCode == 19 ? "j" : "k");
            break;
        default: stem(x1, ya, yb); break;
        }
        return;
    }
    // Above the staff the end is fixed at 40 units over y. From string 0 at zoom 1 the stem runs
    // from y - 15 to y - 40, or to y - 70 for an unflagged code 22.
    const int32_t ya = y + TruncUnits((25 * extremeString - 15) * Z);
    const int32_t yb = y - TruncUnits(40 * Z);
    switch (valueCode) {
    case 1: break;
    case 3: case 4: case 7:
        stem(x1, ya, yb);
        stem(x1 + RoundUnits(8 * Z), ya, yb);
        break;
    case 13:
        stem(x1, ya, yb);
        if (flagged)
            surface.TextOut(x1, yb + RoundUnits(45 * Z), "d");
        break;
    case 19: case 22:
        stem(x1, ya, yb - e);
        if (flagged)
            surface.TextOut(x1, yb + RoundUnits(40 * Z), valueCode == 19 ? "e" : "g");
        break;
    default: stem(x1, ya, yb); break;
    }
}
