/*
 * Builds the note and rest icons of a tool strip and the mouse cursor for dragging. ToolStripIcons
 * runs a table of drawing functions, one per cell, through SupersampledPicture and turns the soft
 * result into hard-edged ink on silver. DragCursorPicture sets its pixels directly, without a
 * canvas, and DragCursor wraps that picture with its hot spot. Both work in unscaled picture
 * coordinates multiplied by a factor k. Nothing but the function table is kept between calls.
 */
#include "controls/pictures/toolpictures.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <QPixmap>

#include <array>
#include <iterator>
#include <functional>

namespace {

constexpr int ToolSupersampling = 4;
constexpr int CellW = 26, CellH = 25;
constexpr uint32_t Ink = 0x202020;

// One cell drawn through the surface at k device pixels per picture pixel.
using TIcon = std::function<void(TWOX_Canvas &, int k)>;

// A note head with its right edge at x = 15 and its bottom at y = 20; the
// whole note's head is wider and stands in the middle of the cell.
void Head(TWOX_Canvas &canvas, int k, bool filled, bool whole)
{
    // An unfilled head shows nothing but its outline, which is therefore half as thick again: 6
    // instead of 4 device pixels at k = 4.
    canvas.SetPen(filled ? k : k + k / 2, psSolid, Ink);
    canvas.SetBrush(filled ? bsSolid : bsClear, Ink);
    if (whole)
        canvas.Ellipse(8 * k, 10 * k, 18 * k, 16 * k);
    else
        canvas.Ellipse(8 * k, 15 * k, 15 * k, 20 * k);
}

void Stem(TWOX_Canvas &canvas, int k)
{
    canvas.SetPen(k, psSolid, Ink);
    // x = 14.5 picture pixels is the middle of column 14, just inside the head's right edge at 15.
    // The stem starts at y = 17, within the head, so no gap shows.
    canvas.MoveTo(14 * k + k / 2, 17 * k);
    canvas.LineTo(14 * k + k / 2, 4 * k);
}

void Flags(TWOX_Canvas &canvas, int k, int count)
{
    canvas.SetPen(k + k / 2, psSolid, Ink);
    for (int i = 0; i < count; ++i) {
        // Flags start at the stem's top and follow 3 pixels apart: three of them begin at y = 4, 7
        // and 10. A count of 0 draws none.
        const int y = (4 + 3 * i) * k;
        canvas.MoveTo(15 * k, y);
        canvas.LineTo(20 * k, y + 5 * k);
    }
}

TIcon NoteIcon(bool filled, bool stem, int flags)
{
    // The arguments are captured by value because the function is called from the static table
    // long after NoteIcon has returned. A note without a stem gets the whole note's head.
    return [=](TWOX_Canvas &canvas, int k) {
        Head(canvas, k, filled, !stem);
        if (stem)
            Stem(canvas, k);
        Flags(canvas, k, flags);
    };
}

void QuarterRest(TWOX_Canvas &canvas, int k)
{
    const std::array<TPoint, 7> points{TPoint{11 * k, 4 * k},  TPoint{16 * k, 9 * k},  TPoint{12 * k, 13 * k},
                                       TPoint{16 * k, 17 * k}, TPoint{12 * k, 17 * k}, TPoint{14 * k, 21 * k},
                                       TPoint{10 * k, 13 * k}};
    canvas.SetPen(k, psSolid, Ink);
    canvas.SetBrush(bsSolid, Ink);
    canvas.Polygon(points);
}

void EighthRest(TWOX_Canvas &canvas, int k)
{
    canvas.SetPen(k, psSolid, Ink);
    canvas.SetBrush(bsSolid, Ink);
    canvas.Ellipse(9 * k, 7 * k, 13 * k, 11 * k);
    canvas.MoveTo(11 * k, 10 * k);
    canvas.LineTo(17 * k, 8 * k);
    canvas.MoveTo(17 * k, 8 * k);
    canvas.LineTo(13 * k, 20 * k);
}

}  // namespace

QImage ToolStripIcons(int scale)
{
    const int s = scale <= 1 ? 1 : 2;
    // The entries are in cell order, from whole note to eighth rest. The list must grow with
    // ToolIconCount: a missing entry would be an empty std::function, which throws when called.
    static const std::array<TIcon, ToolIconCount> Icons{
        NoteIcon(false, false, 0), NoteIcon(false, true, 0), NoteIcon(true, true, 0), NoteIcon(true, true, 1),
        NoteIcon(true, true, 2),   NoteIcon(true, true, 3),  QuarterRest,             EighthRest};
    QImage strip(CellW * ToolIconCount * s, CellH * s, QImage::Format_RGB32);
    strip.fill(QColor(0xC0, 0xC0, 0xC0));
    for (int i = 0; i < ToolIconCount; ++i) {
        const QImage icon = SupersampledPicture(QSize(CellW, CellH) * s, ToolSupersampling, [&](TWOX_Canvas &canvas) {
            Icons[size_t(i)](canvas, s * ToolSupersampling);
        });
        // Hard edges: a pixel is ink or transparent silver, never a blend
        // with the key colour.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                // Only the alpha is taken from the drawing; the colour is worked out below, so
                // changing Ink alone does not recolour the strip.
                const int alpha = qAlpha(icon.pixel(x, y));
                if (alpha > 90) {
                    // Full cover gives 0x20; the weakest accepted alpha, 91, gives 32 + 164 * 128
                    // / 255 = 114. The ink thus never reaches the silver's 192.
                    const int grey = 0x20 + (255 - alpha) * (0xA0 - 0x20) / 255;
                    strip.setPixel(i * CellW * s + x, y, qRgb(grey, grey, grey));
                }
            }
    }
    return strip;
}

QImage DragCursorPicture(bool copy, int scale)
{
    const int k = scale <= 1 ? 1 : 2;
    QImage image(32 * k, 32 * k, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Takes unscaled coordinates and paints each pixel as a k x k block; shapes must stay within
    // 32 x 32.
    auto fill = [&](int x, int y, int w, int h, QRgb colour) {
        for (int j = y * k; j < (y + h) * k; ++j)
            for (int i = x * k; i < (x + w) * k; ++i)
                image.setPixel(i, j, colour);
    };
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // The arrow: X outline, o body, with its tip at (1, 1).
    static const char *const Arrow[] = {
        "X",          "XX",         "XoX",        "XooX",       "XoooX",       "XooooX",
        "XoooooX",    "XooooooX",   "XoooooooX",  "XooooooooX", "XoooooXXXXX", "XooXooX",
        "XoX XooX",   "XX  XooX",   "X    XooX",  "     XooX",  "      XX",
    };
    for (int row = 0; row < int(std::size(Arrow)); ++row)
        for (int column = 0; Arrow[row][column] != '\0'; ++column) {
            const char c = Arrow[row][column];
            if (c != ' ')
                fill(1 + column, 1 + row, 1, 1, c == 'X' ? black : white);
        }
    // The dragged item: a framed box below right of the arrow.
    fill(10, 17, 16, 9, black);
    // White laid one pixel inside the black box leaves the frame.
    fill(11, 18, 14, 7, white);
    fill(13, 20, 10, 1, qRgb(0x80, 0x80, 0x80));
    fill(13, 22, 7, 1, qRgb(0x80, 0x80, 0x80));
    if (copy) {
        // The plus badge covers the box's lower right corner, so it is drawn last; its bars cross
        // at (25, 25), the badge's middle.
        fill(21, 21, 9, 9, black);
        fill(22, 22, 7, 7, white);
        fill(23, 25, 5, 1, black);
        fill(25, 23, 1, 5, black);
    }
    return image;
}

QCursor DragCursor(bool copy, double devicePixelRatio)
{
    const int scale = devicePixelRatio >= 1.5 ? 2 : 1;
    QPixmap pixmap = QPixmap::fromImage(DragCursorPicture(copy, scale));
    // The 64 x 64 picture of scale 2 then counts as 32 x 32.
    pixmap.setDevicePixelRatio(scale);
    // The hot spot is the arrow's tip and must move with the offset of 1 used when drawing it.
    return QCursor(pixmap, 1, 1);
}
