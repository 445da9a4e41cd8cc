/*
 * Paints list rows, skinned faces, rotary knobs and padlock buttons straight onto the caller's
 * canvas, keeping no state between calls. The skinned face is first put together in an off-screen
 * image and then drawn as a whole, with the glyph on top; the knob and the padlock are drawn step
 * by step, so later steps cover earlier ones. Pens, brushes and text alignment set here are not
 * restored, so a caller that goes on drawing must set its own.
 */
#include "controls/displays/sharedpainters.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "controls/displays/ledcontrols.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Top-left offsets of the pointer dot, clockwise in steps of 6 degrees from the top of the knob.
// Value 0 gives index 37, (4, 27) at the lower left; value 64 gives index 0 at the top; value 127
// gives index 22, (19, 27) at the lower right.
constexpr std::array<std::array<int32_t, 2>, 61> PointerTable = {{
    {12, 9},  {13, 9},  {14, 9},  {15, 10}, {16, 10}, {17, 11}, {18, 11}, {19, 12}, {20, 13}, {20, 14}, {21, 15},
    {21, 16}, {22, 17}, {22, 18}, {22, 19}, {22, 20}, {22, 21}, {22, 22}, {21, 23}, {21, 24}, {20, 25}, {20, 26},
    {19, 27}, {18, 28}, {17, 28}, {16, 29}, {15, 29}, {14, 30}, {13, 30}, {12, 30}, {11, 30}, {10, 30}, {9, 30},
    {8, 29},  {7, 29},  {6, 28},  {5, 28},  {4, 27},  {3, 26},  {3, 25},  {2, 24},  {2, 23},  {1, 22},  {1, 21},
    {1, 20},  {1, 19},  {1, 18},  {1, 17},  {2, 16},  {2, 15},  {3, 14},  {3, 13},  {4, 12},  {5, 11},  {5, 11},
    {6, 10},  {7, 10},  {8, 9},   {9, 9},   {10, 9},  {11, 9},
}};

// The 4 x 4 round blot with its top-left corner at (x, y), in the pen colour.
void Dot(TWOX_Canvas &canvas, int32_t x, int32_t y)
{
    // The end point of a line is not drawn, so the rows are 2, 4, 4 and 2 pixels wide.
    Line(canvas, x + 1, y, x + 3, y);
    Line(canvas, x, y + 1, x + 4, y + 1);
    Line(canvas, x, y + 2, x + 4, y + 2);
    Line(canvas, x + 1, y + 3, x + 3, y + 3);
}

// Copies the source rectangle of a piece into the target rectangle of the
// face, pixel for pixel, repeating its pixels to fill (no smoothing).
void Stretch(QImage &face, const QImage &piece, int tx, int ty, int tw, int th)
{
    // Middle pieces get a zero or negative size when the face is no larger than its two borders;
    // they are skipped here, which also keeps tw and th from dividing by zero below.
    if (piece.isNull() || tw <= 0 || th <= 0)
        return;
    // Pieces of a face lower than its corners overlap and are cut at its edges.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            if (face.valid(tx + x, ty + y))
                face.setPixel(tx + x, ty + y, piece.pixel(x * piece.width() / tw, y * piece.height() / th));
}

QImage Transparent(const QImage &glyph)
{
    if (glyph.hasAlphaChannel())
        return glyph;
    // Reads the bottom-left pixel, so the glyph must not be null; DrawSkinButton tests that before
    // it calls.
    QImage transparent = WithTransparentColour(glyph, WinFromColor(glyph.pixelColor(0, glyph.height() - 1)));
    // The new image needs the glyph's ratio set again, so that it still counts as the same size on
    // the screen.
    transparent.setDevicePixelRatio(glyph.devicePixelRatio());
    return transparent;
}

}  // namespace

void DrawListItemText(TWOX_Canvas &canvas, uint32_t state, const TRect &rect, const std::string &text,
                      uint32_t selectedColour)
{
    // The brush colour stays changed after the call; a caller drawing several items sets its brush
    // again before the next unselected one.
    if (state & 1)
        canvas.SetBrushColor(selectedColour);
    canvas.FillRect(rect);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(rect.Left + 10, rect.Top, text);
}

void DrawSkinButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t w, int32_t h, const QImage &glyph,
                    bool strong, bool active, int scale)
{
    if (w <= 5 || h <= 5)
        return;
    // Any scale above 1 takes the double-size pictures; there are no steps between.
    const int s = scale <= 1 ? 1 : 2;
    const std::string skin = strong ? "SBTTN_4_" : active ? "SBTTN_3_" : "SBTTN_1_";
    auto piece = [&](const char *name) { return ControlPicture(skin + name, s); };
    QImage face(w * s, h * s, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first; parts that no piece covers stay
    // transparent.
    face.fill(Qt::transparent);
    // c is the width of the side columns and e the height of the top and bottom rows, in picture
    // pixels. A 100 x 25 face at scale 1 leaves a middle of 92 x 5.
    const int W = w * s, H = h * s, c = 4 * s, e = 10 * s;
    Stretch(face, piece("LEFTMID"), 0, e, c, H - 2 * e);
    Stretch(face, piece("MIDUP"), c, 0, W - 2 * c, e);
    Stretch(face, piece("MIDMID"), c, e, W - 2 * c, H - 2 * e);
    Stretch(face, piece("MIDDOWN"), c, H - e, W - 2 * c, e);
    Stretch(face, piece("RIGHTMID"), W - c, e, c, H - 2 * e);
    // The corners come last because they overwrite what is there. On a face 15 high the top
    // corners fill rows 0 to 9 and the bottom ones rows 5 to 14, so the bottom corners win in the
    // overlap.
    Stretch(face, piece("LEFTUP"), 0, 0, c, e);
    Stretch(face, piece("LEFTDOWN"), 0, H - e, c, e);
    Stretch(face, piece("RIGHTUP"), W - c, 0, c, e);
    Stretch(face, piece("RIGHTDOWN"), W - c, H - e, c, e);
    canvas.StretchDraw(TRect{x, y, x + w, y + h}, face);
    // A glyph drawn at twice its size (device pixel ratio 2) counts by its
    // size on the screen.
    const QSize size = glyph.isNull() ? QSize() : (QSizeF(glyph.size()) / glyph.devicePixelRatio()).toSize();
    if (glyph.isNull() || size.width() > w || size.height() > h)
        return;
    // Both halves are rounded down separately: a glyph 16 wide on a face 25 wide starts at x + 12
    // - 8 = x + 4.
    const int gx = x + w / 2 - size.width() / 2, gy = y + h / 2 - size.height() / 2;
    canvas.StretchDraw(TRect{gx, gy, gx + size.width(), gy + size.height()}, Transparent(glyph));
}

int32_t RotaryPointerIndex(int32_t value)
{
    // The factor is 270 / 127, so the whole value range sweeps 270 degrees, starting from 225 at
    // the lower left.
    int32_t angle = int32_t(std::nearbyint(value * 2.125984251968504)) + 225;
    // The remainder of a negative angle is negative in C++; adding 360 and taking the remainder
    // again brings it into 0..359.
    angle = ((angle % 360) + 360) % 360;
    return std::min(angle / 6, 60);
}

void DrawRotaryButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t style, int32_t value, bool noMarker,
                      bool strong, bool highlighted, uint32_t dotColour, int scale)
{
    // The picture is s times as large as the knob, so its size is divided by s while the dot
    // offsets below stay in canvas pixels.
    const int s = scale <= 1 ? 1 : 2;
    const std::string name =
        "DREHBTTN" + std::to_string(std::clamp(style, 1, 3)) + (strong ? "_4" : highlighted ? "_3" : "_1");
    const QImage &picture = ControlPicture(name, s);
    canvas.StretchDraw(TRect{x, y, x + picture.width() / s, y + picture.height() / s}, picture);
    if (value == -1)
        return;
    // This pen serves both the marker and the pointer dot, so it must be set before the marker
    // test.
    canvas.SetPen(1, psSolid, dotColour);
    if (!noMarker)
        Dot(canvas, x + 31, y + 3);
    if (value == 255)
        return;
    // Value 0 reads (4, 27) and puts the dot at (x + 8, y + 27).
    const auto &[dx, dy] = PointerTable[size_t(RotaryPointerIndex(value))];
    Dot(canvas, x + dx + 4, y + dy);
    canvas.SetPen(1, psSolid, clBlack);
    // Clears a black box first, on which the three-place number is then drawn one pixel further
    // in.
    canvas.SetBrush(bsSolid, clBlack);
    canvas.Rectangle(x + 9, y + 40, x + 31, y + 51);
    DrawLedNumber(canvas, x + 10, y + 41, value, nb_zero, 3, clBlack, dotColour);
}

void DrawLockButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t w, int32_t h, bool hot, bool open,
                    const TControlColors &colours, int scale)
{
    // l and t are the top-left corner of the lock's body, 8 x 7 pixels; the shackle is placed
    // relative to them and rises above t. A 24 x 24 button gives l = x + 8 and t = y + 11.
    const int32_t l = x + w / 2 - 4, t = y + h / 2 - 1;
    DrawFlatButton(canvas, x, y, w, h, "", hot, !open, false, true, colours, scale);
    // Black on the face, or light where the face is dark.
    const uint32_t ink = ReadableOn(clBlack, ButtonFaceColour(colours, hot ? 25 : 0), 3.0);
    canvas.SetPen(1, psSolid, ink);
    canvas.SetBrush(bsSolid, clGray);
    canvas.Rectangle(l, t, l + 8, t + 7);
    // The keyhole, a short bent stroke in the ink colour.
    canvas.MoveTo(l + 3, t + 2);
    canvas.LineTo(l + 4, t + 2);
    canvas.LineTo(l + 4, t + 5);
    // Pen and brush are now both grey, so the rectangles below become solid blocks for the
    // shackle; its outline in ink has to follow them or it would be covered.
    canvas.SetPenColor(clGray);
    if (open) {
        canvas.Rectangle(l, t - 4, l + 2, t);
        canvas.Rectangle(l + 1, t - 5, l + 5, t - 4);
        Line(canvas, l + 3, t - 4, l + 5, t - 4);
        canvas.SetPenColor(ink);
        // The open shackle starts on the body at the left and ends at t - 3 on the right, so that
        // its right leg hangs free.
        const std::array<std::array<int32_t, 2>, 6> shackle = {
            {{l + 1, t}, {l, t - 1}, {l, t - 2}, {l + 2, t - 5}, {l + 4, t - 5}, {l + 6, t - 3}}};
        canvas.MoveTo(shackle[0][0], shackle[0][1]);
        for (size_t i = 1; i < shackle.size(); ++i)
            canvas.LineTo(shackle[i][0], shackle[i][1]);
        return;
    }
    canvas.Rectangle(l + 1, t - 3, l + 3, t);
    canvas.Rectangle(l + 5, t - 3, l + 7, t);
    canvas.Rectangle(l + 2, t - 4, l + 6, t - 2);
    canvas.SetPenColor(ink);
    // Closed, both ends of the outline come down to the body's top edge at t.
    const std::array<std::array<int32_t, 2>, 6> shackle = {
        {{l + 1, t}, {l + 1, t - 2}, {l + 3, t - 4}, {l + 4, t - 4}, {l + 6, t - 2}, {l + 6, t}}};
    canvas.MoveTo(shackle[0][0], shackle[0][1]);
    for (size_t i = 1; i < shackle.size(); ++i)
        canvas.LineTo(shackle[i][0], shackle[i][1]);
}
