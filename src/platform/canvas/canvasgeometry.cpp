/*
 * Works out where arcs and texts land in device pixels. EllipseOutline turns a box such as BoxOf
 * gives into an ellipse, on which ArcSweep finds the angles and ArcBounds the reach. For texts,
 * ShapedOutline keeps paths at one large reference size and OutlineScale brings them down, so the
 * outline and its bounds come from the same path. The kept paths belong to a thread, and a
 * reference to one holds only until the next lookup.
 */
#include "platform/canvas/canvasgeometry.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The parametric angle (degrees, counter-clockwise, y up) of the point where
// the ray from the centre of the ellipse through (x, y) meets it.
double EllipseAngle(const QRectF &outline, double x, double y)
{
    // A box one pixel wide gives an outline of width 0; the floor keeps the division below
    // defined.
    const double rx = std::max(outline.width() / 2, 1e-9);
    const double ry = std::max(outline.height() / 2, 1e-9);
    const QPointF c = outline.center();
    // Dividing by the radii turns the ellipse into a unit circle; a point straight above the
    // centre gives 90.
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180 / std::numbers::pi;
}

QPointF EllipsePoint(const QRectF &outline, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {outline.center().x() + outline.width() / 2 * std::cos(a),
            outline.center().y() - outline.height() / 2 * std::sin(a)};
}

}  // namespace

QRect BoxOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

QRectF EllipseOutline(const QRect &box)
{
    // Left 4 and width 10 cover columns 4 to 13, so the outline is 9 wide.
    return QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1);
}

TArcSweep ArcSweep(const QRectF &outline, double x3, double y3, double x4, double y4)
{
    TArcSweep sweep;
    sweep.Start = EllipseAngle(outline, x3, y3);
    sweep.Span = EllipseAngle(outline, x4, y4) - sweep.Start;
    // Both angles lie within -180 to 180. From 90 to 0 the difference -90 becomes 270; equal rays
    // give 0, which the <= lifts to 360.
    while (sweep.Span <= 0)
        sweep.Span += 360;
    return sweep;
}

QRectF ArcBounds(const QRectF &outline, const TArcSweep &sweep)
{
    const QPointF start = EllipsePoint(outline, sweep.Start);
    QRectF bounds(start, start);
    auto take = [&](double degrees) {
        const QPointF p = EllipsePoint(outline, degrees);
        bounds.setLeft(std::min(bounds.left(), p.x()));
        bounds.setRight(std::max(bounds.right(), p.x()));
        bounds.setTop(std::min(bounds.top(), p.y()));
        bounds.setBottom(std::max(bounds.bottom(), p.y()));
    };
    // Start and end alone would miss a bulge: from 30 over 200 degrees the arc also passes its
    // extremes at 90 and 180.
    take(sweep.Start + sweep.Span);
    // The extreme points the sweep passes.
    for (double extreme = std::ceil(sweep.Start / 90) * 90; extreme < sweep.Start + sweep.Span; extreme += 90)
        take(extreme);
    return bounds;
}

namespace {

constexpr int TextOutlineReference = 1000;

struct TShapedOutline {
    QPainterPath Path;
    QRectF Bounds;
};

// The outline at the reference pixel size, shaped once per font and text on
// each thread: a page draws the same glyphs thousands of times.
const TShapedOutline &ShapedOutline(const QFont &font, const QString &text)
{
    QFont large(font);
    large.setPixelSize(TextOutlineReference);
    constexpr size_t KeptFonts = 16;
    constexpr qsizetype KeptOutlines = 4096;
    thread_local std::vector<std::pair<QFont, QHash<QString, TShapedOutline>>> shaped;
    auto kept = std::find_if(shaped.begin(), shaped.end(), [&](const auto &entry) { return entry.first == large; });
    if (kept == shaped.end()) {
        if (shaped.size() >= KeptFonts)
            shaped.clear();
        shaped.emplace_back(large, QHash<QString, TShapedOutline>());
        // Adding may move the vector's storage, so the iterator is taken again.
        kept = shaped.end() - 1;
    }
    QHash<QString, TShapedOutline> &outlines = kept->second;
    auto at = outlines.constFind(text);
    if (at == outlines.constEnd()) {
        if (outlines.size() >= KeptOutlines)
            outlines.clear();
        TShapedOutline made;
        made.Path.addText(0, 0, large, text);
        made.Bounds = made.Path.boundingRect();
        at = outlines.insert(text, made);
    }
    return *at;
}

double OutlineScale(const QFont &font, const QPaintDevice *device)
{
    // A font set in points reports a pixel size of -1; 12 points at 96 dpi make 16 pixels, a scale
    // of 0.016.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize()
                                                : font.pointSizeF() * (device ? device->logicalDpiY() : 96) / 72.0;
    return pixels / TextOutlineReference;
}

}  // namespace

// Taken at a large pixel size and scaled down, so that fractional sizes keep
// their exact size.
QPainterPath TextOutline(const QFont &font, const QPaintDevice *device, int32_t x, int32_t y, const QString &text)
{
    const double scale = OutlineScale(font, device);
    // Points are scaled first and moved second, so x and y themselves are not scaled.
    QTransform transform;
    transform.translate(x, y);
    transform.scale(scale, scale);
    return transform.map(ShapedOutline(font, text).Path);
}

QRectF TextOutlineBounds(const QFont &font, const QPaintDevice *device, int32_t x, int32_t y, const QString &text)
{
    return TextOutlineExtent(font, device, text).At(x, y);
}

TOutlineExtent TextOutlineExtent(const QFont &font, const QPaintDevice *device, const QString &text)
{
    const QRectF &bounds = ShapedOutline(font, text).Bounds;
    // A text without ink, such as blanks, has an empty path; the default extent keeps it from
    // becoming a point at the baseline start.
    if (bounds.isNull())
        return {};
    const double scale = OutlineScale(font, device);
    return {false, scale * bounds.left(), scale * bounds.top(), scale * bounds.right(), scale * bounds.bottom()};
}
