#include "platform/resources/cursors.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Made on first use: a program that sets no cursor has no registry to free
// at exit, after the graphical application its cursors belong to.
std::unique_ptr<std::map<int, QCursor>> &Registry()
{
    static std::unique_ptr<std::map<int, QCursor>> registry;
    return registry;
}

// ---- Drawing in design units ----
// The pictures are designed in pixels with fractions (x.5 is a pixel's
// centre) and drawn CursorPictureScale times as large.

int32_t CursorUnits(double units)
{
    return int32_t(std::lround(units * CursorPictureScale));
}

TPoint CursorAt(double x, double y)
{
    return {CursorUnits(x), CursorUnits(y)};
}

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;

// A badge is drawn with its top-left corner at (dx, dy) of the picture.
struct Origin {
    double dx = 0;
    double dy = 0;
    TPoint At(double x, double y) const { return ::CursorAt(x + dx, y + dy); }
};

void CursorPen(TWOX_Canvas &c, double width, uint32_t colour = Black)
{
    c.SetPen(std::max(CursorUnits(width), 1), psSolid, colour);
}

void Line(TWOX_Canvas &c, const Origin &o, double x1, double y1, double x2, double y2)
{
    const TPoint a = o.At(x1, y1);
    const TPoint b = o.At(x2, y2);
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
}

// A line with flat ends: the surface rounds the ends of wide lines, so the
// line is shortened by half the pen width at each end.
void FlatLine(TWOX_Canvas &c, const Origin &o, double x1, double y1, double x2, double y2, double width)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double cut = std::min(width / 2, length / 2) / length;
    Line(c, o, x1 + (x2 - x1) * cut, y1 + (y2 - y1) * cut, x2 - (x2 - x1) * cut, y2 - (y2 - y1) * cut);
}

// The outline runs through the edges of the design rectangle.
void Rect(TWOX_Canvas &c, const Origin &o, double x, double y, double w, double h)
{
    const TPoint a = o.At(x, y);
    const TPoint b = o.At(x + w, y + h);
    c.Rectangle(a.X, a.Y, b.X + 1, b.Y + 1);
}

void Polygon(TWOX_Canvas &c, const Origin &o, std::initializer_list<std::pair<double, double>> points)
{
    std::vector<TPoint> corners;
    for (const auto &[x, y] : points)
        corners.push_back(o.At(x, y));
    c.Polygon(corners);
}

// ---- The pictures ----

void Plus(TWOX_Canvas &c, const Origin &o, double x, double y, double r, double width)
{
    CursorPen(c, width);
    FlatLine(c, o, x - r, y, x + r, y, width);
    FlatLine(c, o, x, y - r, x, y + r, width);
}

void Box(TWOX_Canvas &c, const Origin &o, double x, double y, double w, double h)
{
    CursorPen(c, 1);
    c.SetBrush(bsSolid, White);
    Rect(c, o, x, y, w, h);
}

void CopyBadge(TWOX_Canvas &c, const Origin &o)
{
    Box(c, o, 0.5, 0.5, 10, 10);
    Plus(c, o, 5.5, 5.5, 3, 1.5);
}

void CopyInBadge(TWOX_Canvas &c, const Origin &o)
{
    CopyBadge(c, o);
    CursorPen(c, 2);
    Line(c, o, 0, 14, 11, 14);
}

void PlusMinus(TWOX_Canvas &c, const Origin &o, double r)
{
    Plus(c, o, r + 1, r + 1, r, 1.5);
    FlatLine(c, o, 1, 2 * r + 4, 2 * r + 1, 2 * r + 4, 1.5);
}

void CutBadge(TWOX_Canvas &c, const Origin &o)
{
    CursorPen(c, 1.5);
    Line(c, o, 2, 0, 11, 11);
    Line(c, o, 14, 0, 5, 11);
    c.SetBrush(bsSolid, White);
    const TPoint a = o.At(1, 10), b = o.At(7, 16);
    c.Ellipse(a.X, a.Y, b.X, b.Y);
    const TPoint d = o.At(10, 10), e = o.At(16, 16);
    c.Ellipse(d.X, d.Y, e.X, e.Y);
}

void DeleteBadge(TWOX_Canvas &c, const Origin &o)
{
    CursorPen(c, 2.5, 0x1010C0);
    Line(c, o, 2, 2, 12, 12);
    Line(c, o, 12, 2, 2, 12);
}

void StampBadge(TWOX_Canvas &c, const Origin &o)
{
    CursorPen(c, 1);
    c.SetBrush(bsSolid, 0x306090);
    const TPoint a = o.At(5.5, 0.5), b = o.At(10.5, 7.5);
    c.RoundRect(a.X, a.Y, b.X + 1, b.Y + 1, CursorUnits(4), CursorUnits(4));
    c.SetBrush(bsSolid, White);
    Rect(c, o, 1.5, 7.5, 13, 4);
    c.SetBrush(bsSolid, Black);
    Rect(c, o, 0.5, 11.5, 15, 2);
}

void EraserBadge(TWOX_Canvas &c, const Origin &o)
{
    CursorPen(c, 1);
    c.SetBrush(bsSolid, 0xB0A0F0);
    Polygon(c, o, {{0.5, 11.5}, {8.5, 3.5}, {15.5, 8.5}, {7.5, 16.5}});
    Line(c, o, 4.5, 7.5, 11.5, 12.5);
}

// Two notes flowing into one.
void MeltBadge(TWOX_Canvas &c, const Origin &o)
{
    CursorPen(c, 1.5);
    Line(c, o, 1, 1, 8, 8);
    Line(c, o, 15, 1, 8, 8);
    Line(c, o, 8, 8, 8, 16);
}

// A dotted frame through the pixels of the box's edges, one pixel on and
// two off clockwise from the top-left corner. The surface draws wide pens
// solid, so the dots are filled squares.
void DottedFrame(TWOX_Canvas &c, const Origin &o, int left, int top, int right, int bottom)
{
    c.SetBrush(bsSolid, Black);
    std::vector<std::pair<int, int>> pixels;
    for (int x = left; x < right; ++x)
        pixels.emplace_back(x, top);
    for (int y = top; y < bottom; ++y)
        pixels.emplace_back(right, y);
    for (int x = right; x > left; --x)
        pixels.emplace_back(x, bottom);
    for (int y = bottom; y > top; --y)
        pixels.emplace_back(left, y);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        const TPoint a = o.At(pixels[i].first, pixels[i].second);
        const TPoint b = o.At(pixels[i].first + 1, pixels[i].second + 1);
        c.FillRect(TRect{a.X, a.Y, b.X, b.Y});
    }
}

void SelectBadge(TWOX_Canvas &c, const Origin &o)
{
    DottedFrame(c, o, 0, 0, 14, 11);
}

void MultiSelectBadge(TWOX_Canvas &c, const Origin &o)
{
    SelectBadge(c, o);
    Plus(c, o, 7.5, 6, 3, 1.5);
}

using BadgePainter = void (*)(TWOX_Canvas &, const Origin &);

// The arrow of the pointer with a small sign beside its tip.
void ArrowWithBadge(TWOX_Canvas &c, BadgePainter badge)
{
    const Origin none;
    CursorPen(c, 1);
    c.SetBrush(bsSolid, White);
    Polygon(c, none, {{0.5, 0.5}, {0.5, 16.5}, {4.5, 12.5}, {7.5, 18.5}, {9.5, 17.5}, {6.5, 11.5}, {11.5, 11.5}});
    badge(c, Origin{14, 14});
}

void PenPicture(TWOX_Canvas &c)
{
    const Origin none;
    CursorPen(c, 1);
    c.SetBrush(bsSolid, 0x4BC8F2);
    Polygon(c, none, {{1, 31}, {3, 24}, {21, 6}, {26, 11}, {8, 29}});
    Line(c, none, 3, 24, 8, 29);
    c.SetBrush(bsSolid, Black);
    Polygon(c, none, {{1, 31}, {2, 27}, {5, 30}});
}

BadgePainter BadgeOf(int id)
{
    switch (id) {
    case crCopy: return CopyBadge;
    case crPlusMinusSmall: return [](TWOX_Canvas &c, const Origin &o) { PlusMinus(c, o, 3); };
    case crCopyIn: return CopyInBadge;
    case crCut: return CutBadge;
    case crDelete: return DeleteBadge;
    case crStamp: return StampBadge;
    case crDeleteGom: return EraserBadge;
    case crMelt: return MeltBadge;
    case crMultiSelect: return MultiSelectBadge;
    case crSelect: return SelectBadge;
    case crPlusMinus: return [](TWOX_Canvas &c, const Origin &o) { PlusMinus(c, o, 6); };
    default: return nullptr;
    }
}

}  // namespace

bool HasCursorPicture(int id)
{
    return id == crInsertPen || BadgeOf(id) != nullptr;
}

void DrawCursorPicture(TWOX_Canvas &canvas, int id)
{
    if (id == crInsertPen)
        PenPicture(canvas);
    else if (const BadgePainter badge = BadgeOf(id))
        ArrowWithBadge(canvas, badge);
}

QImage CursorPicture(int id)
{
    if (!HasCursorPicture(id))
        return {};
    return SupersampledPicture(QSize(CursorSize, CursorSize), CursorPictureScale,
                               [id](TWOX_Canvas &canvas) { DrawCursorPicture(canvas, id); });
}

QPoint CursorHotSpot(int id)
{
    return id == crInsertPen ? QPoint(1, 30) : QPoint(0, 0);
}

void RegisterCursors()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;   // cursors need the graphical application
    SetScreenCursor(crMove, QCursor(Qt::SizeAllCursor));
    for (int id : {crCopy, crPlusMinusSmall, crCopyIn, crCut, crDelete, crStamp, crDeleteGom, crMelt, crMultiSelect,
                   crSelect, crInsertPen, crPlusMinus}) {
        const QPoint hot = CursorHotSpot(id);
        SetScreenCursor(id, QCursor(QPixmap::fromImage(CursorPicture(id)), hot.x(), hot.y()));
    }
}

QCursor ScreenCursor(int id)
{
    if (const auto &registry = Registry()) {
        const auto it = registry->find(id);
        if (it != registry->end())
            return it->second;
    }
    return QCursor(Qt::ArrowCursor);
}

void SetScreenCursor(int id, const QCursor &cursor)
{
    auto &registry = Registry();
    if (!registry)
        registry = std::make_unique<std::map<int, QCursor>>();
    (*registry)[id] = cursor;
}

void ClearScreenCursors()
{
    Registry().reset();
}
