#pragma once
// Geometry the surfaces share: where a one-pixel line, an arc or a text
// lands. Coordinates are device pixels; a pixel's centre lies at its whole
// coordinate, as in the old device context.
#include <QPainterPath>
#include <QRect>

#include <cstdint>
#include <cstdlib>

class QFont;
class QPaintDevice;
class QString;

// Calls plot(x, y) for the pixels of a one-pixel line, stepped by the raster
// rule: from (x0, y0) towards (x1, y1), the start covered and the end left
// out, whichever the direction.
template <class Plot> void StepThinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot plot)
{
    const int32_t dx = std::abs(x1 - x0);
    const int32_t dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1;
    const int32_t sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The box of a rectangle given by two corners in either order; its right
// column and bottom row are not part of it.
QRect BoxOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The ellipse through the pixel centres of a box (x1, y1)-(x2, y2).
QRectF EllipseOutline(const QRect &box);

// The part of an ellipse an arc takes: counter-clockwise from Start over
// Span degrees (y up), from the ray through (x3, y3) to the ray through
// (x4, y4); equal rays give the whole ellipse.
struct TArcSweep {
    double Start = 0;
    double Span = 360;
};
TArcSweep ArcSweep(const QRectF &outline, double x3, double y3, double x4, double y4);
// The bounds of the arc's centre line.
QRectF ArcBounds(const QRectF &outline, const TArcSweep &sweep);

// The outline of a text as the font draws it on the device, its baseline
// starting at (x, y).
QPainterPath TextOutline(const QFont &font, const QPaintDevice *device, int32_t x, int32_t y, const QString &text);
// The bounds of that outline, without mapping the outline.
QRectF TextOutlineBounds(const QFont &font, const QPaintDevice *device, int32_t x, int32_t y, const QString &text);
// Those bounds as offsets from the baseline start, for texts measured once
// and placed many times: At gives what TextOutlineBounds gives there.
struct TOutlineExtent {
    bool Null = true;   // the outline has no bounds
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    QRectF At(int32_t x, int32_t y) const
    {
        return Null ? QRectF() : QRectF(QPointF(Left + x, Top + y), QPointF(Right + x, Bottom + y));
    }
};
TOutlineExtent TextOutlineExtent(const QFont &font, const QPaintDevice *device, const QString &text);
