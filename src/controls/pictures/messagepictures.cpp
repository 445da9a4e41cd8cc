/*
 * Draws the message box symbols with canvas calls and hands them out as finished images.
 * MessagePicture looks in its store first; on a miss it takes the size from MessagePictureSize,
 * has SupersampledPicture call DrawMessagePicture, and keeps the result. The drawing functions use
 * fixed coordinates in a box of four times the picture's size, so a changed size needs new
 * coordinates too. Shapes are painted from back to front, and later ones hide parts of earlier
 * ones.
 */
#include "controls/pictures/messagepictures.h"

#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <array>
#include <map>
#include <utility>

// Coordinates below are pixels of the enlarged picture (PictureScale x).
namespace {

constexpr uint32_t MessageInk = RgbColor(0x20, 0x20, 0x20);

// A round badge in the box (x, y)-(x + size, y + size) with a centred white
// sign in a bold serif face of the given size (points on a 96-dpi screen).
void Badge(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t size, uint32_t fill, uint32_t ring,
           int32_t signPoints, const char *sign)
{
    canvas.SetPen(6, psSolid, ring);
    canvas.SetBrush(bsSolid, fill);
    // The inset of 3 is half the pen's width, so a ring centred on the ellipse's edge stays inside
    // the box.
    canvas.Ellipse(x + 3, y + 3, x + size - 3, y + size - 3);
    canvas.SetFont("Liberation Serif", signPoints, clWhite, fsBold);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taCenter | taTop);
    // TextHeight measures with the current font, so SetFont has to come first. The alignment
    // centres the sign across x, but y is its top edge, so the height is centred by hand.
    canvas.TextOut(x + size / 2, y + (size - canvas.TextHeight(sign)) / 2, sign);
}

void Information(TWOX_Canvas &canvas)
{
    // The drawing area is 29 * 4 = 116 wide and 53 * 4 = 212 high: the badge fills the width and
    // the lower 96 rows stay transparent.
    Badge(canvas, 0, 0, 116, RgbColor(0x2F, 0x6F, 0xC0), RgbColor(0x1D, 0x4A, 0x85), 60, "i");
}

void Question(TWOX_Canvas &canvas)
{
    Badge(canvas, 4, 4, 120, RgbColor(0x3A, 0x8A, 0x4A), RgbColor(0x25, 0x5E, 0x31), 63, "?");
}

void Exclamation(TWOX_Canvas &canvas)
{
    const std::array<TPoint, 3> triangle = {{{42, 4}, {80, 76}, {4, 76}}};
    canvas.SetPen(5, psSolid, RgbColor(0x80, 0x5A, 0x00));
    canvas.SetBrush(bsSolid, RgbColor(0xF5, 0xC2, 0x1B));
    canvas.Polygon(triangle);
    canvas.SetPen(1, psClear, 0);
    canvas.SetBrush(bsSolid, RgbColor(0x30, 0x24, 0x00));
    // The bar and the dot both span x 37 to 47, centred on 42 below the triangle's tip.
    canvas.RoundRect(37, 24, 47, 55, 8, 8);
    canvas.Ellipse(37, 59, 47, 69);
}

// A drum with sticks and a note above it.
void Band(TWOX_Canvas &canvas)
{
    const uint32_t outline = RgbColor(0x4A, 0x2C, 0x10);
    const uint32_t shell = RgbColor(0xC8, 0x3A, 0x2A);
    canvas.SetPen(5, psSolid, outline);
    canvas.SetBrush(bsSolid, shell);
    canvas.Ellipse(16, 94, 100, 122);
    canvas.SetPen(1, psClear, 0);
    // The borderless rectangle ends at y = 108, the middle of the ellipse above, and so hides its
    // upper arc; the lower arc remains as the drum's bottom edge.
    canvas.Rectangle(18, 76, 98, 108);
    canvas.SetPen(5, psSolid, outline);
    canvas.MoveTo(18, 76);
    canvas.LineTo(18, 108);
    canvas.MoveTo(98, 76);
    canvas.LineTo(98, 108);
    canvas.SetBrush(bsSolid, RgbColor(0xF2, 0xE6, 0xCC));
    // The drumhead comes after the shell and the side lines to cover their top ends at y = 76, its
    // own middle.
    canvas.Ellipse(16, 62, 100, 90);
    canvas.SetPen(6, psSolid, RgbColor(0x8A, 0x5A, 0x2A));
    canvas.MoveTo(8, 36);
    canvas.LineTo(44, 68);
    canvas.MoveTo(108, 36);
    canvas.LineTo(72, 68);
    // Note head, stem and flag.
    canvas.SetPen(1, psClear, 0);
    canvas.SetBrush(bsSolid, MessageInk);
    canvas.Ellipse(44, 32, 64, 48);
    canvas.SetPen(5, psSolid, MessageInk);
    canvas.MoveTo(62, 40);
    canvas.LineTo(62, 4);
    // The flag continues from the stem's top, where the last LineTo ended.
    canvas.LineTo(76, 16);
}

// A cassette with its two reels.
void Tape(TWOX_Canvas &canvas)
{
    const uint32_t dark = RgbColor(0x30, 0x30, 0x38);
    const uint32_t label = RgbColor(0xE8, 0xE4, 0xD8);
    canvas.SetPen(5, psSolid, dark);
    canvas.SetBrush(bsSolid, RgbColor(0x5A, 0x62, 0x70));
    canvas.RoundRect(4, 4, 145, 101, 20, 20);
    canvas.SetBrush(bsSolid, label);
    canvas.RoundRect(16, 16, 133, 65, 12, 12);
    canvas.SetBrush(bsSolid, dark);
    canvas.Ellipse(32, 26, 60, 54);
    canvas.Ellipse(88, 26, 116, 54);
    canvas.SetBrush(bsSolid, label);
    // The hubs share the reels' centres, (46, 40) and (102, 40).
    canvas.Ellipse(40, 34, 52, 46);
    canvas.Ellipse(96, 34, 108, 46);
    const std::array<TPoint, 4> slot = {{{36, 100}, {44, 76}, {104, 76}, {112, 100}}};
    canvas.SetBrush(bsSolid, RgbColor(0x44, 0x4A, 0x55));
    canvas.Polygon(slot);
}

// A red disc with a white cross.
void Error(TWOX_Canvas &canvas)
{
    canvas.SetPen(6, psSolid, RgbColor(0x8A, 0x16, 0x10));
    canvas.SetBrush(bsSolid, RgbColor(0xD0, 0x2A, 0x1E));
    canvas.Ellipse(3, 3, 125, 125);
    canvas.SetPen(1, psClear, 0);
    canvas.SetBrush(bsSolid, clWhite);
    // Two bars mirrored about (64, 64), the middle of the 128 x 128 area; they overlap there to
    // form the cross.
    const std::array<TPoint, 4> down = {{{38, 46}, {46, 38}, {90, 82}, {82, 90}}};
    const std::array<TPoint, 4> up = {{{38, 82}, {82, 38}, {90, 46}, {46, 90}}};
    canvas.Polygon(down);
    canvas.Polygon(up);
}

}  // namespace

QSize MessagePictureSize(TMessagePicture picture)
{
    switch (picture) {
    case TMessagePicture::Information: return {29, 53};
    case TMessagePicture::Question: return {32, 60};
    case TMessagePicture::Exclamation: return {21, 53};
    case TMessagePicture::Band: return {29, 31};
    case TMessagePicture::Tape: return {37, 26};
    case TMessagePicture::Error: return {32, 32};
    }
    // Reached only by a value outside the enumeration; the default QSize is invalid (-1 x -1).
    return {};
}

void DrawMessagePicture(TWOX_Canvas &canvas, TMessagePicture picture)
{
    switch (picture) {
    case TMessagePicture::Information: Information(canvas); break;
    case TMessagePicture::Question: Question(canvas); break;
    case TMessagePicture::Exclamation: Exclamation(canvas); break;
    case TMessagePicture::Band: Band(canvas); break;
    case TMessagePicture::Tape: Tape(canvas); break;
    case TMessagePicture::Error: Error(canvas); break;
    }
}

QImage MessagePicture(TMessagePicture picture, int scale)
{
    // At scale 2 the same drawing is reduced half as much. Each picture is
    // drawn once per scale and kept (GUI thread only).
    const int s = scale <= 1 ? 1 : 2;
    static std::map<std::pair<TMessagePicture, int>, QImage> drawn;
    auto it = drawn.find({picture, s});
    if (it == drawn.end()) {
        // Size and reduction cancel out, so the drawing area is the same at both scales: for
        // Information 29 * 1 * 4 = 116 and 29 * 2 * 2 = 116 wide.
        QImage image = SupersampledPicture(MessagePictureSize(picture) * s, PictureScale / s,
                                           [picture](TWOX_Canvas &canvas) { DrawMessagePicture(canvas, picture); });
        // At scale 2 the 58 x 106 pixels of Information then count as 29 x 53 in layout and
        // painting.
        image.setDevicePixelRatio(s);
        it = drawn.emplace(std::pair{picture, s}, std::move(image)).first;
    }
    return it->second;
}
