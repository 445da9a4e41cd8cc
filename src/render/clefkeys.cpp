/*
 * Draws clefs, braces, key signatures and bar lines straight onto a canvas and keeps no state
 * between calls. The clef and key painters first load font, brush and text settings through one
 * shared setup, and the glyph helpers then draw with whatever it left on the canvas. The public
 * row painters skip that setup, so their caller must have chosen font and alignment already. A key
 * signature turns its code into a sign count and a start height, then hands both to a row painter.
 */
#include "render/clefkeys.h"

#include "platform/canvas/canvas.h"
#include "render/cleffigures.h"
#include "render/scorelines.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <array>

namespace {

// The brush is set before the background mode: a brush change makes text
// opaque again.
void SetupMusicFont(TWOX_Canvas &surface, int32_t brushStyle, uint32_t brushColour, uint32_t colour, bool smallStaff)
{
    surface.SetFontSetting(MainMusicFont);
    // Follows SetFontSetting so that the reduced size is the one that stays.
    if (smallStaff)
        surface.SetFontSize(RoundUnits(MainMusicFont.Size * MainMusicFont.Scale * 0.7));
    surface.SetBrush(brushStyle, brushColour);
    surface.SetFontColor(colour);
    surface.SetBkMode(bkTransparent);
    surface.SetTextAlign(taBaseline | taLeft);
}

// Octave staff types share the plain clef's glyph, and the figure is added at the end from the
// same x and y. Baselines are counted from t, 120 units below the top line, so a negative dy goes
// up.
void DrawClefGlyphs(TWOX_Canvas &s, int32_t x, int32_t y, uint8_t staffType, int32_t tabHeight, double z)
{
    const int32_t t = y + TruncUnits(120 * z);
    const int32_t xc = x + RoundUnits(14 * z);
    auto at = [&](const char *glyph, int32_t dx, int32_t dy) { s.TextOut(xc + dx, t + dy, glyph); };
    switch (staffType) {
    case 0: case 3: case 4: case 13: case 14: at("=", 0, -RoundUnits(59 * z)); break;
    case 2: case 5: at("<", 0, -RoundUnits(50 * z)); break;
    case 6: at("?", 0, -RoundUnits(41 * z)); break;
    case 7: at("?", 0, -RoundUnits(60 * z)); break;
    // The percussion clef stands centred on the staff, its middle on the
    // middle line.
    case 8: at("@", RoundUnits(10 * z), -RoundUnits(38 * z) - RoundUnits(23 * z)); break;
    // The baseline follows half the staff height, in whole units. At zoom 1 a height of 60 gives
    // (60 + 110) / 2 = 85, so 35 below the top line. A height of 100 gives (100 - 130) / 2 = -15,
    // so 105 below it, or for type 11 (100 + 125) / 2 = 112, so 8 below it.
    case 9: case 10: case 11: case 15: {
        const int32_t h = tabHeight;
        if (h < 70)
            at(":", TruncUnits(10 * z), -TruncUnits(((h + 110) / 2) * z));
        else if (staffType == 11)
            at(";", TruncUnits(10 * z), -TruncUnits(((h + 125) / 2) * z));
        else
            at(";", TruncUnits(10 * z), TruncUnits(((h - 130) / 2) * z));
        break;
    }
    default: break;
    }
    const TClefFigure figure = ClefOctaveFigure(staffType, x, y, z);
    if (figure.Glyph)
        s.TextOut(figure.X, figure.Y, std::string(1, char(figure.Glyph)));
}

// The brace outline: a start point and eight cubic segments, in units of a
// box 323 wide and 2157 high, from the cusp (0, 0) to the tip and back.
constexpr std::array<TPoint, 25> BraceOutline = {{
    {0, 0},       {114, -138},  {158, -191},  {175, -366},  {192, -541},  {96, -911},   {61, -1113},
    {20, -1355},  {26, -1583},  {71, -1766},  {120, -1973}, {217, -2113}, {323, -2157}, {184, -2054},
    {139, -1801}, {165, -1540}, {184, -1356}, {228, -1174}, {259, -991},  {297, -768},  {304, -535},
    {251, -350},  {207, -196},  {152, -139},  {0, 0},
}};

// One outline serves both halves. The upper half has its cusp d units below y and its tip at y;
// the lower half is mirrored, with its tip tabHeight units below y.
void DrawBrace(TWOX_Canvas &s, int32_t x, int32_t y, int32_t half, int32_t d, bool shift, int32_t tabHeight,
               double z, uint32_t colour, bool smallStaff)
{
    if (shift)
        x -= TruncUnits((smallStaff ? 26 : 18) * z);
    const int32_t k = d < 180 ? 20 : 24;
    // q and r divide outline units into pixels. For d = 100 at zoom 1, q is 21.57, so the tip's
    // -2157 becomes -100 and cancels the d added for the upper half.
    double q = (d != 0 && z != 0) ? 2157.0 / d / z : 0;
    // The whole-number cut makes the width move in steps: at zoom 1, 323 / 20 gives 16, and the
    // brace becomes 323 / 16, about 20 pixels wide.
    double r = z != 0 ? double(TruncUnits(323.0 / k / z)) : 0;
    if (q == 0)
        q = 0.1;
    // Like q above, r must not stay 0, because the outline is divided by it.
    if (r == 0)
        r = 0.1;
    // Puts the tip, the outline's rightmost point, 3 units left of x and the cusp a full brace
    // width further left.
    const int32_t shiftLeft = RoundUnits(323 / r) + RoundUnits(3 * z);
    std::array<TPoint, 25> points;
    for (size_t i = 0; i < BraceOutline.size(); ++i) {
        const TPoint &p = BraceOutline[i];
        const int32_t px = x + RoundUnits(p.X / r) - shiftLeft;
        const int32_t py = half == 1 ? y + RoundUnits(p.Y / q) + TruncUnits(d * z)
                                     : y - (RoundUnits(p.Y / q) + RoundUnits((d - tabHeight) * z));
        points[i] = {px, py};
    }
    s.SetPenColor(colour);
    s.SetPenWidth(RoundUnits(z));
    s.SetBrush(bsSolid, colour);
    s.FillPath(points, int32_t(points.size()));
    // SetBrush above has made text opaque again, so this restores the mode for later text.
    s.SetBkMode(bkTransparent);
}

// A count above 7 is cut to the size of offsets; zero or less draws nothing.
void PaintRow(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, char glyph,
              const std::array<int32_t, 7> &offsets)
{
    const std::string text(1, glyph);
    for (int32_t i = 0; i < std::min(count, 7); ++i)
        surface.TextOut(x + TruncUnits(26 * i * zoom), y + TruncUnits(offsets[size_t(i)] * zoom), text);
}

}  // namespace

void PaintClef(TWOX_Canvas &surface, int32_t x, int32_t y, bool drawClef, uint8_t staffType, bool drawBrace,
               int32_t braceHalf, int32_t braceHeight, bool braceShift, int32_t tabHeight, double zoom,
               uint32_t colour, bool smallStaff)
{
    SetupMusicFont(surface, bsSolid, colour, colour, smallStaff);
    if (drawClef)
        DrawClefGlyphs(surface, x, y, staffType, tabHeight, zoom);
    if (drawBrace)
        DrawBrace(surface, x, y, braceHalf, braceHeight, braceShift, tabHeight, zoom, colour, smallStaff);
}

// Offsets run downwards from the first sharp, 10 units to a staff step: the second sharp sits
// three steps lower, the third one step higher than the first.
void PaintSharpRow(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs)
{
    PaintRow(surface, x, y, count, zoom, signs ? 'G' : 'H', {0, 30, -10, 20, 50, 10, 40});
}

// The second sharp goes four steps up instead of three down, so the whole row stays above its low
// first sign.
void PaintSharpRowTenor(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs)
{
    PaintRow(surface, x, y, count, zoom, signs ? 'G' : 'H', {0, -40, -10, -50, -20, -60, -30});
}

void PaintFlatRow(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs)
{
    // A natural sits on the line or space of the flat it cancels: its centre
    // lies higher above its baseline than the flat's bowl.
    PaintRow(surface, x, signs ? y : y + TruncUnits(16 * zoom), count, zoom, signs ? 'F' : 'H',
             {0, -30, 10, -20, 20, -10, 30});
}

// Sets the canvas font and colour even when the key has no signs, but keeps the brush colour it
// finds.
void PaintKeySignature(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t keyCode, uint8_t staffType, double zoom,
                       uint32_t colour, bool smallStaff)
{
    SetupMusicFont(surface, bsSolid, surface.BrushColor(), colour, smallStaff);
    const int32_t x1 = x + TruncUnits(10 * zoom);
    const bool signs = keyCode < 16;
    // Code 3 gives k = 3 and two sharps; code 19 gives the same k and two naturals in their
    // places. Codes from 32 up leave k above 15 and draw nothing.
    const int32_t k = signs ? keyCode : keyCode - 16;
    // Flats and sharps of the chromatic key numbers 0..15.
    static const int8_t Flats[16] = {0, 0, 5, 0, 3, 0, 1, 0, 6, 0, 4, 0, 2, 0, 0, 7};
    // No index is filled in both tables, so testing Flats first settles which row is drawn.
    static const int8_t Sharps[16] = {0, 7, 0, 2, 0, 4, 0, 6, 0, 1, 0, 3, 0, 5, 5, 0};
    if (k < 0 || k > 15 || (Flats[k] == 0 && Sharps[k] == 0))
        return;
    // Start heights of the first flat and first sharp below the top line; staff types that the
    // switch does not change keep these.
    int32_t flatY = 55, sharpY = 29;
    switch (staffType) {
    case 2: case 5: case 10: flatY = 75; sharpY = 49; break;
    case 6: flatY = 65; sharpY = 39; break;
    case 7: flatY = 45; sharpY = 88; break;
    case 8: case 12: flatY = 60; sharpY = 31; break;
    default:
        if (staffType == 1 || staffType == 11 || staffType >= 16)
            flatY = sharpY = 0;
        break;
    }
    if (Flats[k])
        PaintFlatRow(surface, x1, y + TruncUnits(flatY * zoom), Flats[k], zoom, signs);
    else if (staffType == 7)
        PaintSharpRowTenor(surface, x1, y + TruncUnits(sharpY * zoom), Sharps[k], zoom, signs);
    else
        PaintSharpRow(surface, x1, y + TruncUnits(sharpY * zoom), Sharps[k], zoom, signs);
}

void DrawBarLine(TWOX_Canvas &surface, int32_t x, int32_t y1, int32_t y2, uint32_t colour, int32_t width)
{
    surface.SetPenColor(colour);
    // Zero and negative widths take this branch too, so a line is still drawn.
    if (width < 2) {
        surface.SetPenWidth(1);
        surface.MoveTo(x + 1, y1);
        surface.LineTo(x + 1, y2);
        return;
    }
    surface.SetBrush(bsSolid, colour);
    surface.SetPenWidth(0);
    surface.Rectangle(x, y1, x + width, y2);
}
