/*
 * Turns the two ends of a slur or tie into a closed Bezier outline and fills it. DrawSlur and
 * DrawTie pick the side the curve bulges to and convert diatonic steps to y through StepScale.
 * Both then hand plain end points to DrawCurve, which derives the height, the control points and
 * the edit handles. y grows downward throughout, so "above" means smaller values.
 */
#include "render/slurs.h"

#include "render/scorelines.h"
#include "song/events/slurs.h"

#include <cmath>

namespace {

// Colours carry blue in the high byte and red in the low one.
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Red = 0x0000FF;

// Each value is 20 units less than RefY of the same staff kind in ClefRowOf, so an offset of 20
// lands on the step's baseline there. The two tables have to change together.
int32_t StepBase(uint8_t staffKind)
{
    switch (staffKind) {
    case 2: case 5: case 10: return 250;
    case 6: return 310;
    case 7: return 290;
    default: return 370;
    }
}

// y of step s on the staff at y0 with the extra offset o.
struct StepScale {
    // m is the base and k the units per step. Staves use k = 10, so y falls as the step rises;
    // tablature uses k = -25, so y grows with it. Treble step 30 with offset 20 at g = 1 gives 370
    // - 300 + 20 = 90.
    int32_t m, k;
    double g;
    int32_t At(int32_t y0, int32_t s, int32_t o) const { return y0 + RoundUnits(g * (m - k * s + o)); }
};

}  // namespace

void DrawCurveHandle(TWOX_Canvas &canvas, TPoint p)
{
    canvas.Rectangle(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
}

void DrawCurve(TWOX_Canvas &canvas, const TCurveShape &shape, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               double z, double g, uint32_t colour, bool edit, TCurveHandles &handles)
{
    const double h = 100 * z;
    int32_t half = (x2 - x1) / 2;
    int32_t third = (x2 - x1) / 3;
    // Long curves keep their control points nearer the ends, which flattens the middle. At z = 1 a
    // span of 400 gives 133 - 33 = 100, and a span of 800 gives 266 x 2/5 = 106.
    if (half > h) {
        if (half > 3 * h)
            third = RoundUnits(third / 5.0 * 2);
        else
            third -= RoundUnits((half - h) / 3);
    }
    double divisor = 4;
    // Very short curves get a lower bow (h / 7 instead of h / 4) and are widened, so they stay
    // visible. half keeps the value from before the widening.
    if (half < RoundUnits(h / 3)) {
        divisor = 7;
        x1 -= RoundUnits(2 * z);
        x2 += RoundUnits(8 * z);
        third += RoundUnits(4 * z);
    }
    // Measured from the higher end when the curve lies above and from the lower end when it lies
    // below, so the bow clears both ends. Up to half = h the height is fixed; beyond that it grows
    // with the span.
    int32_t peak;
    const bool longCurve = half > h;
    if (y1 <= y2) {
        if (shape.Above)
            peak = longCurve ? y1 - half / 3 : y1 - RoundUnits(h / divisor);
        else
            peak = longCurve ? y2 + half / 3 : y2 + RoundUnits(h / divisor);
    } else {
        if (shape.Above)
            peak = longCurve ? y2 - half / 3 : y2 - RoundUnits(h / divisor);
        else
            peak = longCurve ? y1 + half / 3 : y1 + RoundUnits(h / divisor);
    }
    // A zero half would make the slopes below infinite and their products too large for int32_t.
    if (half == 0)
        half = 1;
    if (third == 0)
        third = 1;
    // Angles of the lines from each end to the peak at mid-span. With level ends, z = 1 and a span
    // of 120, half is 60, third 40 and the height 25, so a control point lies 40 x 25 / 60 = 17
    // units off its end.
    const double a1 = std::atan(double(y1 - peak) / half);
    const double a2 = std::atan(double(y2 - peak) / half);
    // Pulls both ends inwards horizontally; the cosine makes the pull smaller for steep curves.
    const int32_t e = RoundUnits(h / 6);
    auto rz = [z](double v) { return RoundUnits(v * z); };
    auto rg = [g](double v) { return RoundUnits(v * g); };

    // The first arc runs 0-1-2-3 and the second returns 3-4-5-6. Points 4 and 5 are therefore the
    // control points in reverse order, and 6 must repeat the finished point 0 to close the
    // outline.
    TPoint p[7];
    p[0].X = x1 + RoundUnits(e * std::cos(a1)) + rz(shape.BowP1X);
    p[3].X = x2 - RoundUnits(e * std::cos(a2)) + rz(shape.BowP2X);
    p[1].X = x1 + third + rz(shape.AnkerP1X);
    p[2].X = x2 - third + rz(shape.AnkerP2X);
    if (shape.Above) {
        p[0].Y = y1 - rg(2) + rg(shape.BowP1Y);
        p[3].Y = y2 - rg(2) + rg(shape.BowP2Y);
    } else {
        p[0].Y = y1 + rg(3) + rg(shape.BowP1Y);
        p[3].Y = y2 + rg(3) + rg(shape.BowP2Y);
    }
    p[1].Y = y1 - RoundUnits(std::tan(a1) * third) + rg(shape.AnkerP1Y);
    p[2].Y = y2 - RoundUnits(std::tan(a2) * third) + rg(shape.AnkerP2Y);
    const int32_t bulge = shape.Above ? -rg(4) : rg(4);
    p[4] = {p[2].X, p[2].Y + bulge};
    p[5] = {p[1].X, p[1].Y + bulge};
    p[6] = p[0];

    canvas.SetBrush(bsSolid, colour);
    canvas.SetPen(1, psSolid, colour);
    canvas.FillPath(p, 7);
    if (!edit)
        return;
    canvas.SetBrush(bsClear, colour);
    canvas.SetPen(1, psSolid, Blue);
    for (int i = 0; i < 4; ++i)
        DrawCurveHandle(canvas, p[i]);
    // Written in edit mode only; otherwise the caller's handles keep their old contents.
    handles.Points = {p[0], p[1], p[2], p[3]};
    canvas.DrawLine(p[0].X, p[0].Y, p[1].X, p[1].Y, Red);
    canvas.DrawLine(p[2].X, p[2].Y, p[3].X, p[3].Y, Red);
}

void DrawSlur(TWOX_Canvas &canvas, const TBogenAttribut &slur, const TSlurEnds &ends, uint8_t staffKind,
              bool tablature, bool narrow, double z, double g, uint32_t colour, bool edit, TCurveHandles &handles)
{
    const bool startUp = IsStemUp(ends.StartDirection);
    const bool endUp = IsStemUp(ends.EndDirection);
    // The start's stem alone decides the side. BowChg 2 and 3 put the curve on that stem's side,
    // other values on the opposite one.
    const bool stemSide = slur.BowChg == 2 || slur.BowChg == 3;
    const bool beside = slur.BowChg == 3;
    TCurveShape shape{slur.BowP1X, slur.BowP1Y, slur.BowP2X, slur.BowP2Y,
                      slur.AnkerP1X, slur.AnkerP1Y, slur.AnkerP2X, slur.AnkerP2Y, startUp ? stemSide : !stemSide};
    StepScale at{StepBase(staffKind), 10, g};
    int32_t fa = narrow ? -2 : 0, fb = narrow ? 19 : 20;
    if (tablature) {
        at.m = -35;
        at.k = -25;
        fa = 8;
        fb = 25;
    }
    auto rz = [z](double v) { return RoundUnits(v * z); };
    auto rg = [g](double v) { return RoundUnits(v * g); };
    const int32_t s = ends.StartStep, e = ends.EndStep;
    const int32_t y1 = ends.StartStaffY, y2 = ends.EndStaffY;
    const int32_t x1 = ends.StartX, x2 = ends.EndX;
    TPoint a, b;
    // Each end is placed by its own stem. Where the stem points to the curve's side, the end moves
    // 6 steps along it, or with BowChg 3 just 1 step, with an x that sets it beside the stem.
    // Otherwise it stays at the head's step.
    if (shape.Above) {
        if (startUp)
            a = beside ? TPoint{x1 + rg(15), at.At(y1, s + 1, fa)} : TPoint{x1, at.At(y1, s + 6, fa)};
        else
            a = {x1, at.At(y1, s, fa)};
        if (endUp)
            b = beside ? TPoint{x2 + rz(24) - rg(5), at.At(y2, e + 1, fa)} : TPoint{x2 + rz(24), at.At(y2, e + 6, fa)};
        else
            b = {x2 + rz(10), at.At(y2, e, fa)};
    } else {
        if (startUp)
            a = {x1, at.At(y1, s, fb)};
        else
            a = {x1 - rg(7), at.At(y1, beside ? s - 1 : s - 6, fb)};
        if (endUp)
            b = {x2 + rg(10), at.At(y2, e, fb)};
        else
            b = {x2 + rg(12), at.At(y2, beside ? e - 1 : e - 6, fb)};
    }
    DrawCurve(canvas, shape, a.X, a.Y, b.X, b.Y, z, g, colour, edit, handles);
}

void DrawTie(TWOX_Canvas &canvas, TTieStart start, int32_t y, int32_t endX, uint8_t endStep, uint8_t endDirection,
             uint8_t staffKind, bool tablature, bool narrow, double z, uint32_t colour, bool edit, bool flip,
             int32_t headShift, bool small)
{
    const double g = small ? 0.7 * z : z;
    TCurveShape shape;
    shape.Above = start.Above != 0;
    StepScale at{StepBase(staffKind), 10, g};
    int32_t fa = narrow ? -2 : -3, fb = narrow ? 19 : 20;
    if (tablature) {
        at.m = -40;
        at.k = -25;
        fa = 8;
        fb = 25;
    }
    const int32_t e = endStep;
    // A tie carried over from the previous line has no start note here, so it takes the end's
    // step.
    const int32_t s = start.Carried ? e : start.Step;
    int32_t x1 = start.X;
    // 1 and -1 stand for 26 units; any other value is already in units. Both ends move alike, so
    // the span is unchanged.
    if (headShift == 1 || headShift == -1) {
        x1 += RoundUnits(26.0 * headShift * z);
        endX += RoundUnits(26.0 * headShift * z);
    } else if (headShift != 0) {
        x1 += RoundUnits(headShift * z);
        endX += RoundUnits(headShift * z);
    }
    auto rz = [z](double v) { return RoundUnits(v * z); };
    const bool up = IsStemUp(endDirection);
    int32_t y1, x2, y2;
    if (shape.Above) {
        y1 = at.At(y, s, fa);
        x2 = endX + rz(up ? 36 : 12);
        y2 = at.At(y, up ? e + 7 : e, fa);
    } else {
        y1 = at.At(y, s, fb);
        x2 = endX + rz(12);
        y2 = at.At(y, up ? e : e - 7, fb);
    }
    // The difference of the two offsets carries both ends across the head: from above to below on
    // a normal staff that is 20 + 3 = 23 units down. Above is turned last because move depends on
    // the old side.
    if (flip) {
        const int32_t move = RoundUnits(g * (shape.Above ? fb - fa : fa - fb));
        y1 += move;
        y2 += move;
        shape.Above = !shape.Above;
    }
    // In edit mode a tie's handles are painted but not handed back to the caller.
    TCurveHandles dropped;
    DrawCurve(canvas, shape, x1, y1, x2, y2, z, g, colour, edit, dropped);
}
