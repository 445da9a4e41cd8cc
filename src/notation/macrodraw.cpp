// Drawing a graphic macro through the drawing surface. Item coordinates have
// y growing upward: screen x = x0 + R(scale x), screen y = y0 - R(scale y).
#include "notation/macro.h"

#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Replaces the text or line colour of a selected item; the brush colour stays the item's own.
constexpr uint32_t SelectedColour = 0xFF0000;

// Coordinates from a damaged macro stay far inside the 32-bit range.
constexpr double CoordinateLimit = 1e9;

int32_t Round(double value)
{
    // The clamp comes before the cast, because converting a double outside the 32-bit range is
    // undefined. Under the default rounding mode halves go to the even neighbour: 4.5 gives 4 and
    // 7.5 gives 8.
    return int32_t(std::nearbyint(std::clamp(value, -CoordinateLimit, CoordinateLimit)));
}

TPoint ScreenPoint(double x, double y, int32_t x0, int32_t y0, double scale)
{
    // The scaled offset is rounded before the origin is applied, so an item keeps its shape
    // wherever it is placed. With origin (100,200) and scale 1.5 the point (5,3) becomes
    // (108,196). The sums are done in double and cannot overflow.
    return {Round(x0 + double(Round(scale * x))), Round(y0 - double(Round(scale * y)))};
}

TPoint ScreenPoint(const TGraficPoint &p, int32_t x0, int32_t y0, double scale)
{
    return ScreenPoint(p.x, p.y, x0, y0, scale);
}

// The offset of the ray point of an angle in degrees: 0 up, 90 left, 180
// down, 270 right, ten units from the centre.
TGraficPoint BowRayPoint(int32_t angle)
{
    // Offsets are whole units, so directions are approximate: 30 degrees gives (-5,9) and 120
    // degrees gives (-9,-5), with y still growing upward.
    auto sine = [](double degrees) { return Round(10 * std::sin(degrees * std::numbers::pi / 180)); };
    auto cosine = [](double degrees) { return Round(10 * std::cos(degrees * std::numbers::pi / 180)); };
    if (angle <= 90)
        return {-sine(angle), cosine(angle)};
    if (angle <= 180)
        return {-cosine(angle - 90), -sine(angle - 90)};
    if (angle <= 270)
        return {sine(angle - 180), -cosine(angle - 180)};
    if (angle <= 360)
        return {cosine(angle - 270), sine(angle - 270)};
    // Angles above 360 point straight up, like 0.
    return {0, 10};
}

}  // namespace

void TGraficItem::Draw(TWOX_Canvas &surface, int32_t x0, bool selected, double scale, int32_t y0) const
{
    const uint32_t colour = selected ? SelectedColour : uint32_t(Color);
    auto screen = [&](int i) { return ScreenPoint(Points[size_t(i)], x0, y0, scale); };
    if (Kind == gikText) {
        surface.SetBrush(bsClear, 0xFFFFFF);
        surface.SetFontDefaultCharset(FontName, Round(scale * FontHeight), colour, FontStyle);
        surface.SetTextAlign(taLeft);
        surface.SetBkMode(bkTransparent);
        // Measured after the font is set, since the height depends on it. It is subtracted because
        // the anchor marks the lower edge: with y0 = 200, a height of 30 and an anchor y of 10 at
        // scale 1, the text is put out at 160.
        const int32_t height = surface.TextHeight(Caption);
        surface.TextOut(screen(0).X, Round(double(y0) - height - Round(scale * Points[0].y)), Caption);
        return;
    }
    const int32_t penWidth = Round(scale * LineWidth);
    // Thin lines stay visible at small scales, as the width does not fall below 1.
    surface.SetPenWidth(penWidth < 2 ? 1 : penWidth);
    surface.SetPenColor(colour);
    const int count = std::clamp(XCount, 0, int32_t(MaxPoints));
    switch (Kind) {
    case gikRect:
    case gikForm:
    case gikCircle: {
        surface.SetBrush(BrushClear ? bsClear : bsSolid, uint32_t(BrushColor));
        // A line width of 0 means no outline, which the minimum width above would otherwise draw.
        if (LineWidth == 0)
            surface.SetPen(0, psClear, 0xFFFFFF);
        if (Kind == gikRect) {
            surface.Rectangle(screen(0).X, screen(0).Y, screen(1).X, screen(1).Y);
        } else if (Kind == gikCircle) {
            surface.Ellipse(screen(0).X, screen(0).Y, screen(1).X, screen(1).Y);
        } else {
            std::vector<TPoint> points;
            for (int i = 0; i < count; ++i)
                points.push_back(screen(i));
            surface.Polygon(points);
        }
        // The next item sets only width and colour, so a pen left clear would make its lines
        // vanish.
        if (LineWidth == 0)
            surface.SetPen(1, psSolid, 0);
        break;
    }
    case gikLine:
        surface.MoveTo(screen(0).X, screen(0).Y);
        surface.LineTo(screen(1).X, screen(1).Y);
        break;
    case gikPolyline:
        // Without points there is no start to move to.
        if (count == 0)
            break;
        surface.MoveTo(screen(0).X, screen(0).Y);
        for (int i = 1; i < count; ++i)
            surface.LineTo(screen(i).X, screen(i).Y);
        break;
    case gikBow: {
        // The first two points are opposite corners of the ellipse's box, and the third holds two
        // angles. For corners (0,20) and (40,0) the centre is (20,10); angles 0 and 90 then give
        // rays through (20,20) and (10,10). The differences are taken in 64 bits because damaged
        // coordinates could overflow 32.
        const TGraficPoint &a = Points[0];
        const TGraficPoint &b = Points[1];
        const int64_t centreX = a.x + (int64_t(b.x) - a.x) / 2;
        const int64_t centreY = b.y + (int64_t(a.y) - b.y) / 2;
        auto ray = [&](int32_t angle) {
            const TGraficPoint offset = BowRayPoint(angle);
            return ScreenPoint(double(centreX + offset.x), double(centreY + offset.y), x0, y0, scale);
        };
        const TPoint from = ray(Points[2].x);
        const TPoint to = ray(Points[2].y);
        surface.Arc(screen(0).X, screen(0).Y, screen(1).X, screen(1).Y, from.X, from.Y, to.X, to.Y);
        break;
    }
    default:
        break;
    }
}

void TMacroObject::Draw(TWOX_Canvas &surface, int32_t x0, bool selected, double scale, int32_t y0) const
{
    // Later items paint over earlier ones, so the list order matters. The macro's own Width,
    // Height and Colour have no influence here.
    for (int i = 0; i < Count(); ++i)
        GraficItem(i)->Draw(surface, x0, selected, scale, y0);
}
