#include "platform/canvas/devicecanvas.h"

#include "foundation/colors.h"
#include "platform/canvas/canvasgeometry.h"
#include "platform/canvas/musicfaces.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

QPainter::CompositionMode CompositionOf(int32_t rop)
{
    switch (rop) {
    case r2Black: return QPainter::RasterOp_ClearDestination;
    case r2NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case r2MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case r2NotCopyPen: return QPainter::RasterOp_NotSource;
    case r2MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case r2Not: return QPainter::RasterOp_NotDestination;
    case r2XorPen: return QPainter::RasterOp_SourceXorDestination;
    case r2NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case r2MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case r2NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case r2Nop: return QPainter::CompositionMode_Destination;
    case r2MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case r2MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case r2MergePen: return QPainter::RasterOp_SourceOrDestination;
    case r2White: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenStyle QtPenStyle(int32_t style, int32_t width)
{
    // Styled pens exist only one pixel wide; wider ones draw solid.
    if (style == psClear)
        return Qt::NoPen;
    if (width > 1)
        return Qt::SolidLine;
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QBrush QtBrush(int32_t style, uint32_t colour)
{
    const QColor c = ColorFromWin(colour);
    switch (style) {
    case bsSolid: return QBrush(c, Qt::SolidPattern);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(Qt::NoBrush);
    }
}

// Pixel centres lie on whole coordinates here, half-way in Qt: antialiased
// shapes are drawn half a pixel on.
template <class Draw> void DrawOnPixelCentres(QPainter &painter, Draw draw)
{
    painter.save();
    if (painter.testRenderHint(QPainter::Antialiasing))
        painter.translate(0.5, 0.5);
    draw();
    painter.restore();
}

// A one-pixel line filled as runs of neighbouring pixels in one row or
// column, each pixel once.
void FillThinLine(QPainter &painter, const QColor &colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    QRect run;
    StepThinLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (!run.isNull()) {
            const bool alongRow = run.height() == 1 && y == run.top() && (x == run.right() + 1 || x == run.left() - 1);
            const bool alongColumn =
                run.width() == 1 && x == run.left() && (y == run.bottom() + 1 || y == run.top() - 1);
            if (alongRow || alongColumn) {
                run |= QRect(x, y, 1, 1);
                return;
            }
            painter.fillRect(run, colour);
        }
        run = QRect(x, y, 1, 1);
    });
    if (!run.isNull())
        painter.fillRect(run, colour);
}

}  // namespace

// ---- Painter on demand ----------------------------------------------------------------

TDevicePainter::TDevicePainter() = default;

TDevicePainter::~TDevicePainter()
{
    End();
}

QPainter *TDevicePainter::Begin(QPaintDevice *device)
{
    if (painter_ && painter_->isActive())
        return painter_.get();
    if (!device)
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return nullptr;
    painter_ = std::move(painter);
    return painter_.get();
}

void TDevicePainter::End()
{
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
}

bool TDevicePainter::Active() const
{
    return painter_ && painter_->isActive();
}

// ---- Text -------------------------------------------------------------------------------

void TDevice_Canvas::DrawText(QPainter &painter, int32_t x, int32_t y, const QString &text, const QFont &font,
                              bool music)
{
    const TTextPlace place = PlaceText(x, y, text, font, painter.device());
    if (BkMode() == bkOpaque && place.Width > 0)
        painter.fillRect(QRect(place.Left, place.Baseline - place.Ascent, place.Width, place.Ascent + place.Descent),
                         ColorFromWin(BkColor()));
    const QColor colour = ColorFromWin(GetFontColor());
    if (music && OutlineMusicText()) {
        painter.fillPath(TextOutline(font, painter.device(), place.Left, place.Baseline, text), colour);
    } else {
        painter.setFont(font);
        painter.setPen(QPen(colour));
        painter.drawText(QPoint(place.Left, place.Baseline), text);
    }
    AdvanceTextPosition(x, place.Width);
}

void TDevice_Canvas::TextOut(int32_t x, int32_t y, std::string_view text)
{
    const TPoint at = TextAnchor(x, y);
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    DrawText(*painter, at.X, at.Y, TextFor(FontName(), text), CurrentFont(), IsMusicFace(FontName()));
}

void TDevice_Canvas::TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                    int32_t pixelHeight, int32_t angle)
{
    if (text.empty())
        return;
    QFont font = MakeCanvasFont(face);
    font.setPixelSize(std::max(pixelHeight, 1));
    SetTextAlign(taBaseline | taLeft);
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->save();
    painter->translate(x, y);
    painter->rotate(-angle);
    DrawText(*painter, 0, 0, TextFor(face, text), font, IsMusicFace(face));
    painter->restore();
}

// ---- Lines and shapes ---------------------------------------------------------------------

QPainter *TDevice_Canvas::Prepared(bool curved)
{
    QPainter *painter = Painter();
    if (!painter || !painter->isActive())
        return nullptr;
    const QPaintEngine *engine = painter->paintEngine();
    const bool raster = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    if (raster)
        painter->setCompositionMode(CompositionOf(ROP2()));
    else if (ROP2() == r2Nop)
        return nullptr;
    else
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::Antialiasing, curved && ROP2() == r2CopyPen);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return painter;
}

void TDevice_Canvas::ApplyPenAndBrush(QPainter &painter, bool wideSquare)
{
    const int32_t width = std::max(PenWidth(), 1);
    QPen pen(ColorFromWin(PenColor()), width, QtPenStyle(PenStyle(), width));
    if (width > 1) {
        pen.setCapStyle(wideSquare ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(wideSquare ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    painter.setBrush(QtBrush(BrushStyle(), BrushColor()));
}

// One-pixel solid lines are stepped pixel by pixel, so that exactly the
// pixels from the start towards the end are covered, whichever the
// direction. Styled and wider lines are Qt's; wider ones have round ends.
QPainter *TDevice_Canvas::PreparedShape(const QRect &box, bool curved, bool wideSquare)
{
    if (box.isEmpty())
        return nullptr;
    QPainter *painter = Prepared(curved);
    if (painter)
        ApplyPenAndBrush(*painter, wideSquare);
    return painter;
}

void TDevice_Canvas::RasterLine(QPainter &painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QPen pen = painter.pen();
    if (pen.style() == Qt::NoPen || (x1 == x2 && y1 == y2 && pen.width() <= 1))
        return;
    if (pen.width() <= 1 && pen.style() == Qt::SolidLine) {
        FillThinLine(painter, pen.color(), x1, y1, x2, y2);
        return;
    }
    painter.drawLine(x1, y1, x2, y2);
}

void TDevice_Canvas::LineTo(int32_t x, int32_t y)
{
    const TPoint from = PenPos();
    SetPenPos({x, y});
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    RasterLine(*painter, from.X, from.Y, x, y);
}

void TDevice_Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, false, true);
    if (!painter)
        return;
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    const bool outlined = pen.style() != Qt::NoPen;
    if (outlined && (pen.width() > 1 || pen.style() != Qt::SolidLine)) {
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        return;
    }
    if (brush.style() != Qt::NoBrush)
        painter->fillRect(outlined ? box.adjusted(1, 1, -1, -1) : box, brush);
    if (!outlined)
        return;
    // Each edge pixel once, so that an inverting outline inverts every pixel once.
    const QColor colour = pen.color();
    painter->fillRect(QRect(box.left(), box.top(), box.width(), 1), colour);
    if (box.height() > 1)
        painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), colour);
    if (box.height() > 2) {
        painter->fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), colour);
        if (box.width() > 1)
            painter->fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), colour);
    }
}

// Without antialiasing, like a rectangle, so that the frames of the
// controls keep their exact pixels: a thin outline runs through the pixels
// of the box's edges, a wide one is centred on their left and top sides,
// as Rectangle draws it.
void TDevice_Canvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                               int32_t ellipseHeight)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, false, false);
    if (!painter)
        return;
    const double inset = PenWidth() > 1 ? 0 : 0.5;
    const QRectF outline(box.left() + inset, box.top() + inset, box.width() - 1, box.height() - 1);
    const double rx = std::clamp(std::abs(ellipseWidth) / 2.0, 0.0, outline.width() / 2);
    const double ry = std::clamp(std::abs(ellipseHeight) / 2.0, 0.0, outline.height() / 2);
    painter->drawRoundedRect(outline, rx, ry);
}

void TDevice_Canvas::Polygon(std::span<const TPoint> points)
{
    if (points.empty())
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    QPolygonF polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const TPoint &p : points)
        polygon << QPointF(p.X, p.Y);
    DrawOnPixelCentres(*painter, [&] { painter->drawPolygon(polygon, Qt::OddEvenFill); });
}

void TDevice_Canvas::FillPath(std::span<const TPoint> points, int32_t count)
{
    const int32_t segments = BezierSegments(points, count);
    if (segments == 0)
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(points[0].X, points[0].Y);
    for (int32_t s = 0; s < segments; ++s) {
        const TPoint &c1 = points[size_t(1 + 3 * s)];
        const TPoint &c2 = points[size_t(2 + 3 * s)];
        const TPoint &end = points[size_t(3 + 3 * s)];
        path.cubicTo(c1.X, c1.Y, c2.X, c2.Y, end.X, end.Y);
    }
    path.closeSubpath();
    DrawOnPixelCentres(*painter, [&] { painter->drawPath(path); });
}

void TDevice_Canvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, true, false);
    if (!painter)
        return;
    const QRectF outline = EllipseOutline(box);
    DrawOnPixelCentres(*painter, [&] { painter->drawEllipse(outline); });
}

void TDevice_Canvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                         int32_t y4)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, true, false);
    if (!painter)
        return;
    const QRectF outline = EllipseOutline(box);
    const TArcSweep sweep = ArcSweep(outline, x3, y3, x4, y4);
    DrawOnPixelCentres(*painter, [&] {
        painter->drawArc(outline, RoundHalfEven(sweep.Start * 16), RoundHalfEven(sweep.Span * 16));
    });
}

void TDevice_Canvas::FillRect(const TRect &rect)
{
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || BrushStyle() == bsClear)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                      QtBrush(BrushStyle(), BrushColor()));
}

void TDevice_Canvas::SetPixel(int32_t x, int32_t y, uint32_t colour)
{
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->fillRect(QRect(x, y, 1, 1), ColorFromWin(colour));
}

void TDevice_Canvas::FillPattern(const TRect &rect, const QImage &tile)
{
    if (tile.isNull() || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), QBrush(tile));
}

void TDevice_Canvas::StretchDraw(const TRect &rect, const QImage &picture)
{
    if (picture.isNull() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), picture);
}

void TDevice_Canvas::StretchDraw(const TRect &rect, QSvgRenderer &picture)
{
    if (!picture.isValid() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    picture.render(painter, QRectF(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
}
