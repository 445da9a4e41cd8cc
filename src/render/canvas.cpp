/*
 * Keeps pen, brush, font, text alignment, background and raster operation in members and puts them
 * onto a QPainter at the moment something is drawn. Setters write only these members, so they work
 * while no painter exists. A drawing call weeds out input that gives nothing to draw, gets its
 * painter from Prepared, loads pen and brush where the shape needs them, and paints; when Prepared
 * returns null it ends without painting. Text takes its font from CurrentFont and its characters
 * from TextFor before DrawText places it. Lines and text with taUpdateCP share the current
 * position, so their order matters.
 */
#include "render/canvas.h"

#include "foundation/canvaspaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "render/scorefonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

const char *const GroupKindNames[7] = {"Body", "Page", "Header", "System", "Line", "Bar", "Fooder"};

namespace {

// Uses the current floating-point rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

// The pen is Qt's source and the surface its destination. r2CopyPen has no case of its own and
// takes the default, SourceOver, which for opaque colours simply replaces the pixel.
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

// The clear style is tested before the width, so a clear pen of width 5 still draws nothing, while
// a dashed pen of width 5 becomes solid. psInsideFrame reaches the default and is solid too.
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
    // bsClear lands here together with unknown styles, so shapes stay unfilled.
    default: return QBrush(Qt::NoBrush);
    }
}

// The box of a rectangle given by two corners in either order; its right
// column and bottom row are not part of it.
QRect BoxOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Corners (10, 20) and (4, 25) give left 4, top 20, width 6 and height 5, so columns 4 to 9
    // are covered. Corners that share an x or a y give an empty box, which callers test for before
    // drawing.
    return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

// The parametric angle (degrees, counter-clockwise, y up) of the point where
// the ray from the centre of the box through (x, y) meets the ellipse.
double EllipseAngle(const QRectF &box, double x, double y)
{
    // The lower limit keeps the divisions below defined for a box one pixel wide or high, whose
    // outline arrives here with an extent of 0.
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    const QPointF c = box.center();
    // Dividing by the radii turns the ellipse into a unit circle, and the minus sign turns the
    // downward device y upward. With radii 10 and 5, a point 10 right of and 5 above the centre
    // gives atan2(1, 1), or 45 degrees.
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180 / std::numbers::pi;
}

// The outline of a text as the font draws it on the device, its baseline
// starting at (x, y). Taken at a large pixel size and scaled down, so that
// fractional sizes keep their exact size.
QPainterPath TextOutline(const QFont &font, const QPaintDevice *device, int32_t x, int32_t y, const QString &text)
{
    constexpr int Reference = 1000;
    // A font set in points reports a pixel size of -1, so its size is worked out from the
    // resolution: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, and the outline is then scaled
    // by 0.016.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize()
                                                : font.pointSizeF() * (device ? device->logicalDpiY() : 96) / 72.0;
    QFont large(font);
    large.setPixelSize(Reference);
    QPainterPath path;
    path.addText(0, 0, large, text);
    QTransform transform;
    // Qt applies the later call first: the outline is scaled around its origin and then moved. In
    // the other order the position would be scaled down as well.
    transform.translate(x, y);
    transform.scale(pixels / Reference, pixels / Reference);
    return transform.map(path);
}

// Pixel centres lie on whole coordinates here, half-way in Qt: antialiased
// shapes are drawn half a pixel on.
template <class Draw> void DrawOnPixelCentres(QPainter &painter, Draw draw)
{
    // The saved state confines the shift to this one shape. Without antialiasing no shift is made.
    painter.save();
    if (painter.testRenderHint(QPainter::Antialiasing))
        painter.translate(0.5, 0.5);
    draw();
    painter.restore();
}

}  // namespace

// ---- State ----------------------------------------------------------------------

TWOX_Canvas::TWOX_Canvas() = default;
TWOX_Canvas::~TWOX_Canvas() = default;

uint8_t TWOX_Canvas::CanvasKind()
{
    return ckPrinter;
}

void TWOX_Canvas::BeginGroup(uint8_t, int32_t, int32_t, int32_t, int32_t) {}

void TWOX_Canvas::EndGroup() {}

// The mode lasts only until the next brush change, because SetBrushColor and SetBrushStyle derive
// it again from the brush style. For transparent text with a solid brush, call this after setting
// the brush.
int32_t TWOX_Canvas::SetBkMode(int32_t mode)
{
    if (mode != bkTransparent && mode != bkOpaque)
        return 0;
    return std::exchange(bkMode_, mode);
}

int32_t TWOX_Canvas::SetROP2(int32_t rop)
{
    // The range test relies on the operations being numbered without gaps from r2Black to r2White.
    // A rejected value leaves the stored operation as it was.
    if (rop < r2Black || rop > r2White)
        return 0;
    return std::exchange(rop_, rop);
}

uint16_t TWOX_Canvas::SetTextAlign(uint16_t flags)
{
    return std::exchange(textAlign_, flags);
}

void TWOX_Canvas::SetFontSetting(const TFontSetting &setting)
{
    fontColour_ = setting.Color;
    SetFontName(setting.Name);
    // A size of 10 with scale 1.25 is 12.5 and becomes 12 points, since halves go to the even
    // number.
    SetFontSize(RoundHalfEven(setting.Size * setting.Scale));
    SetFontStyle(setting.Style);
    fontCharset_ = 0;
}

void TWOX_Canvas::SetFont(std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    fontColour_ = colour;
    SetFontName(face);
    // Makes the pixel height independent of the resolution: size 20 at 192 dpi becomes 10 points,
    // which cover as many pixels there as 20 points do at 96 dpi.
    SetFontSize(RoundHalfEven(96.0 / PixelsPerInch() * size));
    SetFontStyle(style);
    fontCharset_ = 0;
}

void TWOX_Canvas::SetFontDefaultCharset(std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    SetFont(face, size, colour, style);
    // Must follow SetFont, which resets this field to 0.
    fontCharset_ = 1;
}

void TWOX_Canvas::SetFontColor(uint32_t colour)
{
    fontColour_ = colour;
}

void TWOX_Canvas::SetFontName(std::string_view face)
{
    // The cached font is dropped only on a real change, so setting the same face again costs no
    // rebuild. Size and style work the same way; the colour is not part of the QFont and needs no
    // such flag.
    if (fontFace_ != face) {
        fontFace_ = std::string(face);
        fontValid_ = false;
    }
}

void TWOX_Canvas::SetFontSize(int32_t points)
{
    if (fontSize_ != points) {
        fontSize_ = points;
        fontValid_ = false;
    }
}

void TWOX_Canvas::SetFontStyle(uint8_t style)
{
    // Unknown bits are removed before the comparison, so they neither force a rebuild nor show up
    // in GetFontStyle.
    style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (fontStyle_ != style) {
        fontStyle_ = style;
        fontValid_ = false;
    }
}

uint8_t TWOX_Canvas::GetFontStyle()
{
    return fontStyle_;
}

int32_t TWOX_Canvas::GetFontSize()
{
    return fontSize_;
}

uint32_t TWOX_Canvas::GetFontColor()
{
    return fontColour_;
}

void TWOX_Canvas::SetPen(int32_t width, int32_t style, uint32_t colour)
{
    SetPenWidth(width);
    penStyle_ = style;
    SetPenColor(colour);
}

void TWOX_Canvas::SetPenWidth(int32_t width)
{
    // Stored as given, so PenWidth() can return 0 or a negative number; ApplyPenAndBrush raises it
    // to 1 for painting.
    penWidth_ = width;
}

void TWOX_Canvas::SetPenColor(uint32_t colour)
{
    penColour_ = colour;
}

// A brush change also sets the background of opaque text: its colour is the
// brush colour, and a clear brush makes text transparent.
void TWOX_Canvas::SetBrush(int32_t style, uint32_t colour)
{
    // The background mode set by this call still follows the old style; SetBrushStyle then settles
    // it for the new one.
    SetBrushColor(colour);
    SetBrushStyle(style);
}

void TWOX_Canvas::SetBrushColor(uint32_t colour)
{
    brushColour_ = colour;
    bkColour_ = colour;
    // Replaces a mode chosen earlier through SetBkMode, even when the colour stays the same.
    bkMode_ = brushStyle_ == bsClear ? bkTransparent : bkOpaque;
}

void TWOX_Canvas::SetBrushStyle(int32_t style)
{
    brushStyle_ = style;
    bkColour_ = brushColour_;
    bkMode_ = style == bsClear ? bkTransparent : bkOpaque;
}

void TWOX_Canvas::MoveTo(int32_t x, int32_t y)
{
    penPos_ = {x, y};
}

int32_t TWOX_Canvas::PixelsPerInch()
{
    const QPaintDevice *device = Device();
    // Without a device, or with one that reports no resolution, 96 dpi is assumed, which makes the
    // size factor in SetFont 1.
    return device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
}

// ---- Fonts and text -------------------------------------------------------------------

QFont TWOX_Canvas::CurrentFont()
{
    // Rebuilds the font only after a setter has cleared fontValid_. Code that changes the face,
    // size or style members directly must clear the flag too, or text keeps the old font.
    if (!fontValid_) {
        font_ = MakeCanvasFont(fontFace_);
        // Qt does not accept point sizes of 0 or less, so these are drawn as 1 point while
        // GetFontSize still returns the stored value.
        font_.setPointSizeF(std::max(fontSize_, 1));
        font_.setBold(fontStyle_ & fsBold);
        font_.setItalic(fontStyle_ & fsItalic);
        font_.setUnderline(fontStyle_ & fsUnderline);
        font_.setStrikeOut(fontStyle_ & fsStrikeOut);
        fontValid_ = true;
    }
    return font_;
}

QString TWOX_Canvas::TextFor(const std::string &face, std::string_view text) const
{
    // The face is a parameter because TextOutRotated draws in a face of its own, not in the
    // current one.
    return IsMusicFace(face) ? MusicFontText(text) : ToQString(text);
}

int32_t TWOX_Canvas::TextWidth(std::string_view text)
{
    const QFont font = CurrentFont();
    QPaintDevice *device = Device();
    // The font is sized in points, so its width in pixels depends on the device. Without a device
    // Qt's default metrics are used.
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    return metrics.horizontalAdvance(TextFor(fontFace_, text));
}

int32_t TWOX_Canvas::TextHeight(std::string_view)
{
    const QFont font = CurrentFont();
    QPaintDevice *device = Device();
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    // The height comes from the font alone, so the text is ignored and an empty string gives the
    // same result as a long one.
    return metrics.height();
}

// Draws with (x, y) placed by the text alignment; an opaque background fills
// the text cell first.
void TWOX_Canvas::DrawText(QPainter &painter, int32_t x, int32_t y, const QString &text, const QFont &font,
                           bool music)
{
    const QFontMetrics metrics(font, painter.device());
    const int32_t width = metrics.horizontalAdvance(text);
    int32_t left = x;
    // taCenter contains the bit of taRight, so the whole field has to be masked and compared;
    // testing single bits would take centred text for right-aligned. At x = 100, a text 41 wide
    // starts at 59 when right-aligned and at 80 when centred.
    switch (textAlign_ & taCenter) {
    case taRight: left = x - width; break;
    case taCenter: left = x - width / 2; break;
    default: break;
    }
    int32_t baseline = y;
    // taBaseline likewise contains the bit of taBottom. It reaches the default, where y already is
    // the baseline.
    switch (textAlign_ & taBaseline) {
    case taTop: baseline = y + metrics.ascent(); break;
    case taBottom: baseline = y - metrics.descent(); break;
    default: break;
    }
    // Must come before the glyphs, which it would otherwise cover. The cell runs from ascent to
    // descent, whatever characters the text has.
    if (bkMode_ == bkOpaque && width > 0)
        painter.fillRect(QRect(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                         ColorFromWin(bkColour_));
    if (music && OutlineMusicText()) {
        painter.fillPath(TextOutline(font, painter.device(), left, baseline, text), ColorFromWin(fontColour_));
    } else {
        painter.setFont(font);
        painter.setPen(QPen(ColorFromWin(fontColour_)));
        painter.drawText(QPoint(left, baseline), text);
    }

    // The position advances from x, not from the computed left edge: a text 40 wide at 100 leaves
    // it at 140 when left-aligned and at 60 when right-aligned. Centred text does not move it, and
    // Y never changes here.
    if (textAlign_ & taUpdateCP) {
        if ((textAlign_ & taCenter) == taLeft)
            penPos_.X = x + width;
        else if ((textAlign_ & taCenter) == taRight)
            penPos_.X = x - width;
    }
}

void TWOX_Canvas::TextOut(int32_t x, int32_t y, std::string_view text)
{
    // With this flag the coordinates passed in are ignored. DrawText moves the position
    // afterwards, so without a painter it stays where it was.
    if (textAlign_ & taUpdateCP) {
        x = penPos_.X;
        y = penPos_.Y;
    }
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    DrawText(*painter, x, y, TextFor(fontFace_, text), CurrentFont(), IsMusicFace(fontFace_));
}

void TWOX_Canvas::TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                 int32_t pixelHeight, int32_t angle)
{
    if (text.empty())
        return;
    const std::string faceName(face);
    QFont font = MakeCanvasFont(faceName);
    // The size is in pixels and the font is local, so neither the resolution nor the current
    // font's size and style affect this text, and the cached font stays valid.
    font.setPixelSize(std::max(pixelHeight, 1));
    // DrawText reads this member, so it has to be set first. It also clears taUpdateCP, which
    // would otherwise move the current position by coordinates of the rotated system. Empty text
    // returns earlier and leaves the alignment alone.
    textAlign_ = taBaseline | taLeft;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->save();
    // Moving the origin first makes (x, y) the centre of the turn. Positive angles turn clockwise
    // in Qt, hence the minus: 90 makes the text run upwards.
    painter->translate(x, y);
    painter->rotate(-angle);
    DrawText(*painter, 0, 0, TextFor(faceName, text), font, IsMusicFace(faceName));
    painter->restore();
}

// ---- Lines and shapes ---------------------------------------------------------------------

QPainter *TWOX_Canvas::Prepared(bool curved)
{
    QPainter *painter = GetCanvas();
    if (!painter || !painter->isActive())
        return nullptr;
    const QPaintEngine *engine = painter->paintEngine();
    // Engines without raster operations draw with plain SourceOver instead, so an r2XorPen line
    // appears there as an ordinary line. Only r2Nop can be kept exactly, by drawing nothing.
    const bool raster = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    if (raster)
        painter->setCompositionMode(CompositionOf(rop_));
    else if (rop_ == r2Nop)
        return nullptr;
    else
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Bitwise operations combine whole pixel values, so blended edges are allowed only for plain
    // copying. The hint is set on each call because the same painter may still carry the choice
    // made for the previous shape.
    painter->setRenderHint(QPainter::Antialiasing, curved && rop_ == r2CopyPen);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return painter;
}

void TWOX_Canvas::ApplyPenAndBrush(QPainter &painter, bool wideSquare)
{
    const int32_t width = std::max(penWidth_, 1);
    QPen pen(ColorFromWin(penColour_), width, QtPenStyle(penStyle_, width));
    if (width > 1) {
        pen.setCapStyle(wideSquare ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(wideSquare ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
        // A cosmetic pen stays one device pixel wide under whatever transform the painter has.
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    painter.setBrush(QtBrush(brushStyle_, brushColour_));
}

// One-pixel lines leave out their end point; axis-parallel ones are filled
// pixel by pixel so that exactly the pixels from the start towards the end
// are covered, whichever the direction. Wider lines have round ends.
void TWOX_Canvas::RasterLine(QPainter &painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QPen pen = painter.pen();
    // A line without length draws nothing with a thin pen, but with a wide one it goes on and
    // leaves a dot from the round ends.
    if (pen.style() == Qt::NoPen || (x1 == x2 && y1 == y2 && pen.width() <= 1))
        return;
    if (pen.width() <= 1 && pen.style() == Qt::SolidLine && (x1 == x2 || y1 == y2)) {
        // Steps the end back by one pixel towards the start, because the QRect built from two
        // points includes both. From 10 to 14 the columns 10 to 13 are filled; from 14 to 10, the
        // columns 11 to 14. On the axis where both coordinates agree nothing is subtracted.
        const int32_t ex = x2 - (x2 > x1) + (x2 < x1);
        const int32_t ey = y2 - (y2 > y1) + (y2 < y1);
        painter.fillRect(QRect(QPoint(std::min(x1, ex), std::min(y1, ey)), QPoint(std::max(x1, ex), std::max(y1, ey))),
                         pen.color());
        return;
    }
    painter.drawLine(x1, y1, x2, y2);
}

void TWOX_Canvas::LineTo(int32_t x, int32_t y)
{
    const TPoint from = penPos_;
    // Moved before the painter is requested, so a chain of LineTo calls keeps its positions even
    // when nothing can be painted.
    penPos_ = {x, y};
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    RasterLine(*painter, from.X, from.Y, x, y);
}

void TWOX_Canvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    DrawLineWidth(x1, y1, x2, y2, colour, 1);
}

void TWOX_Canvas::DrawLineWidth(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    // Colour and width remain set on the canvas afterwards, and the current position ends at (x2,
    // y2). The pen style is not changed, so a clear pen draws nothing here.
    SetPenColor(colour);
    SetPenWidth(width >= 1 ? width : 1);
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TWOX_Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    if (box.isEmpty())
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, true);
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    const bool outlined = pen.style() != Qt::NoPen;
    if (outlined && pen.width() > 1) {
        // Qt strokes a rectangle along its far edges, one pixel beyond its width and height.
        // Taking one off each keeps the stroke centred on the last column and row of the box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        return;
    }
    if (outlined && pen.style() != Qt::SolidLine) {
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        return;
    }
    // With an outline the fill leaves out the border pixels, so they are touched by the pen alone;
    // without one it takes the whole box.
    if (brush.style() != Qt::NoBrush)
        painter->fillRect(outlined ? box.adjusted(1, 1, -1, -1) : box, brush);
    if (!outlined)
        return;
    // Each edge pixel once, so that an inverting outline inverts every pixel once.
    const QColor colour = pen.color();
    painter->fillRect(QRect(box.left(), box.top(), box.width(), 1), colour);
    // In a box one pixel high, top and bottom are the same row, so it is drawn once. The sides
    // below skip the corner pixels: a box of 10 by 6 gets 10 + 10 + 4 + 4 = 28 pixels, exactly its
    // border.
    if (box.height() > 1)
        painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), colour);
    if (box.height() > 2) {
        painter->fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), colour);
        if (box.width() > 1)
            painter->fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), colour);
    }
}

void TWOX_Canvas::Polygon(std::span<const TPoint> points)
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
    // Under the odd-even rule, areas that the outline encloses twice stay unfilled. Qt joins the
    // last point to the first.
    DrawOnPixelCentres(*painter, [&] { painter->drawPolygon(polygon, Qt::OddEvenFill); });
}

void TWOX_Canvas::FillPath(std::span<const TPoint> points, int32_t count)
{
    // A negative count becomes 0 and one that is too large is cut to the array, so the indices
    // below stay within the points.
    const int32_t available = int32_t(std::min<size_t>(points.size(), size_t(std::max(count, 0))));
    // One start point plus three points per segment: 8 points give (8 - 1) / 3 = 2 segments, which
    // use 7 points and drop the last. Fewer than 4 points draw nothing.
    const int32_t segments = available >= 1 ? (available - 1) / 3 : 0;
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
    // Without this the stroke would leave a gap between the last end point and the start, although
    // the fill closes by itself.
    path.closeSubpath();
    DrawOnPixelCentres(*painter, [&] { painter->drawPath(path); });
}

void TWOX_Canvas::Circle(int32_t cx, int32_t cy, int32_t r)
{
    // Centre 10 and radius 5 give the box 5 to 15, whose covered columns are 5 to 14. A radius of
    // 0 draws nothing, and a negative one acts like its positive value because BoxOf sorts the
    // corners.
    Ellipse(cx - r, cy - r, cx + r, cy + r);
}

void TWOX_Canvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    if (box.isEmpty())
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    // One less than the box, so that the outline runs through the centres of its first and last
    // pixels once DrawOnPixelCentres has added its half pixel.
    const QRectF outline(box.left(), box.top(), box.width() - 1, box.height() - 1);
    DrawOnPixelCentres(*painter, [&] { painter->drawEllipse(outline); });
}

void TWOX_Canvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                      int32_t y4)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    if (box.isEmpty())
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    const QRectF outline(box.left(), box.top(), box.width() - 1, box.height() - 1);
    const double start = EllipseAngle(outline, x3, y3);
    double span = EllipseAngle(outline, x4, y4) - start;
    // The sweep has to be positive to run counter-clockwise: from 90 degrees to 0 the difference
    // is -90, which becomes 270.
    while (span <= 0)
        span += 360;   // equal rays give the whole ellipse
    // Qt counts arc angles in sixteenths of a degree, so 45 degrees are passed as 720. Only the
    // pen is used; an arc is not filled.
    DrawOnPixelCentres(*painter,
                       [&] { painter->drawArc(outline, RoundHalfEven(start * 16), RoundHalfEven(span * 16)); });
}

void TWOX_Canvas::FillRect(const TRect &rect)
{
    // Unlike Rectangle, this does not sort the edges: a rectangle with swapped sides draws
    // nothing.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || brushStyle_ == bsClear)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                      QtBrush(brushStyle_, brushColour_));
}

void TWOX_Canvas::StretchDraw(const TRect &rect, const QImage &picture)
{
    if (picture.isNull() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), picture);
}

void TWOX_Canvas::StretchDraw(const TRect &rect, QSvgRenderer &picture)
{
    if (!picture.isValid() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    // Asks for curved drawing, so the picture's shapes are antialiased when the operation is
    // r2CopyPen.
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    picture.render(painter, QRectF(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
}

// ---- Shared drawing routines ------------------------------------------------------------------

void DrawRectFrame(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t penWidth, int32_t width, int32_t height,
                   uint32_t colour)
{
    // Each LineTo leaves out its end pixel and the next one starts there, so a thin pen paints
    // each corner once. The frame reaches x + width itself: x = 0 and width = 10 cover columns 0
    // to 10, one more than Rectangle would. The pen stays changed and the current position ends at
    // (x, y).
    canvas.SetPen(penWidth, psSolid, colour);
    canvas.MoveTo(x, y);
    canvas.LineTo(x + width, y);
    canvas.LineTo(x + width, y + height);
    canvas.LineTo(x, y + height);
    canvas.LineTo(x, y);
}

void SetPenWidthNonZero(TWOX_Canvas &canvas, int32_t width)
{
    // Painting would treat 0 as 1 anyway; the replacement makes PenWidth() report 1 as well.
    canvas.SetPenWidth(width == 0 ? 1 : width);
}
