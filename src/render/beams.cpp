/*
 * Lays out and draws beamed groups in two stages. Layout picks an anchor step, a tilt and a
 * height, then writes stem ends, slope, thickness and beam spacing into the group record, from
 * which the drawing stage works. Heights are counted downwards from the staff's y in layout units,
 * ten per step, and scaled at the end. Inner beams come from walking the kinds of neighbouring
 * stems, joining runs and giving lone stems a stub. Layout must precede drawing and run once per
 * filled-in record, because it shifts the stem x values in place. Tablature rhythm beams take a
 * separate path with level bars.
 */
#include "render/beams.h"

#include "platform/canvas/canvas.h"
#include "render/scorelines.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Paired with BeamBase: for each staff kind, the base less ten times this step is 40 units, as in
// 370 - 330, 250 - 210, 310 - 270 and 290 - 250. Changing one table without the other moves the
// beams of that kind.
constexpr uint8_t BeamRefStep[16] = {33, 33, 21, 33, 33, 21, 27, 25, 33, 33, 21, 33, 33, 33, 33, 33};

int32_t BeamBase(uint8_t kind)
{
    switch (kind) {
    case 2: case 5: case 10: return 250;
    case 6: return 310;
    case 7: return 290;
    default: return 370;
    }
}

double BeamThickness(double beam)
{
    return beam < 3 ? 10.0 : beam;
}

bool OneOf(uint8_t v, std::initializer_list<uint8_t> set)
{
    return std::find(set.begin(), set.end(), v) != set.end();
}

void Band(TWOX_Canvas &canvas, TPoint a, TPoint b, int32_t t)
{
    // The ends are vertical, and a negative t makes the band grow upwards. With the signed
    // thickness of the layout, a band thus extends from the stem end towards the heads for both
    // stem directions.
    const TPoint points[4] = {a, b, {b.X, b.Y + t}, {a.X, a.Y + t}};
    canvas.Polygon(points);
}

// Beams a stem of the value code carries beyond the third: one for a 64th,
// two for a 128th.
int BeamsBeyondThird(uint8_t code)
{
    return code == 24 ? 2 : code == 23 ? 1 : 0;
}

// The secondary and third beams: pieces between stem points and stubs.
struct BeamWalk {
    TWOX_Canvas &canvas;
    const TStemGroupRec &group;
    int first, last;
    bool up;
    int32_t w;        // head width: stub length
    double slope;     // x per y
    int slant;        // +1 when the beam descends to the right, -1 when it rises
    int32_t t;        // thickness, negative for stems down

    // The 0 past the last stem lies below both thresholds, 7 and 15, so each run ends there and
    // the array is not read beyond the group.
    uint8_t KindAt(int j) const { return j <= last ? group.BeamKind[j] : 0; }
    TPoint Point(int j, int32_t offset) const
    {
        return {group.StemX[j] + (up ? w : 0), group.StemEndY[j] + offset};
    }
    // A slope of 1.0 is the marker for a level beam, set by DrawLaidOutBeamGroup, and gives no
    // rise. Otherwise a stub 27 wide at a slope of 10 rises or falls by 3, which keeps it parallel
    // to the main beam.
    int32_t StubRise() const { return slope == 1.0 ? 0 : slant * RoundUnits(w / slope); }
    TPoint LeftStub(TPoint p) const { return {p.X - w, p.Y - StubRise()}; }
    TPoint RightStub(TPoint p) const { return {p.X + w, p.Y + StubRise()}; }

    // Kinds below 7 carry no second beam. For two stems, kinds 7 and 10 give one band joining
    // them, 7 and 0 a stub to the right of the first, 0 and 10 a stub to the left of the second.
    void Secondary(int32_t offset) const
    {
        int i = first;
        while (i <= last) {
            const uint8_t kind = group.BeamKind[i];
            if (kind < 7) {
                ++i;
                continue;
            }
            const TPoint p = Point(i, offset);
            if (OneOf(kind, {10, 13, 14, 18, 21})) {
                Band(canvas, LeftStub(p), p, t);
                ++i;
                continue;
            }
            const TPoint start = OneOf(kind, {11, 12}) ? LeftStub(p) : p;
            int j = i;
            while (true) {
                const uint8_t next = KindAt(j + 1);
                if (next < 7) {
                    Band(canvas, start, RightStub(Point(j, offset)), t);
                    // Stem j + 1 was just found to carry no beam at this level, so the walk can
                    // step over it.
                    i = j + 2;
                    break;
                }
                if (OneOf(next, {10, 14, 18, 21})) {
                    Band(canvas, start, Point(j + 1, offset), t);
                    i = j + 2;
                    break;
                }
                ++j;
            }
        }
    }

    // The fourth and fifth beams (level 4, 5): a band over each run of
    // neighbouring chords that carry it, a stub into the group for a chord
    // alone (right at the first chord, left elsewhere). Rests carry none.
    void Further(int level, int32_t offset) const
    {
        // The range test comes first, so asking about j + 1 at the last stem reads nothing outside
        // the group. These levels follow the stem's value code, not its beam kind: code 23 reaches
        // level 4, code 24 levels 4 and 5.
        auto carries = [&](int j) {
            return j >= first && j <= last && group.StemMark[j] != 1 && group.StemMark[j] != 6 &&
                   3 + BeamsBeyondThird(group.StemCode[j]) >= level;
        };
        for (int i = first; i <= last; ++i) {
            if (!carries(i))
                continue;
            int j = i;
            while (carries(j + 1))
                ++j;
            const TPoint p = Point(i, offset);
            if (j > i)
                Band(canvas, p, Point(j, offset), t);
            else if (i == first)
                Band(canvas, p, RightStub(p), t);
            else
                Band(canvas, LeftStub(p), p, t);
            i = j;
        }
    }

    void Third(int32_t offset) const
    {
        int i = first;
        while (i <= last) {
            const uint8_t kind = group.BeamKind[i];
            if (kind < 15) {
                ++i;
                continue;
            }
            const TPoint p = Point(i, offset);
            if (kind == 18 || kind == 21) {
                Band(canvas, LeftStub(p), p, t);
                ++i;
                continue;
            }
            int j = i;
            while (true) {
                const uint8_t next = KindAt(j + 1);
                if (next < 15) {
                    // Kind 20 closes a run when it comes next, so it can stand at j here just as
                    // the first stem of a run; it then gets no stub to the right.
                    const TPoint end = group.BeamKind[j] == 20 ? Point(j, offset) : RightStub(Point(j, offset));
                    Band(canvas, p, end, t);
                    i = j + 2;
                    break;
                }
                if (OneOf(next, {18, 20, 21})) {
                    Band(canvas, p, Point(j + 1, offset), t);
                    i = j + 2;
                    break;
                }
                ++j;
            }
        }
    }
};

// Beam height H (layout units, before the glyph scale) of the table by case.
double BeamHeight(bool up, bool slanted, bool shortRule, int32_t a, int32_t m, int32_t lc, double base, int32_t e,
                  double t)
{
    const bool odd = a % 2 != 0;
    if (up) {
        // Adding to the base lowers the beam towards the heads and so shortens upward stems; the
        // branch for downward stems subtracts instead. This rule comes before the distinctions by
        // slant, parity and value code.
        if (shortRule && a > m + (slanted ? 2 : 3))
            return lc >= 19 ? base + e + 5 : base + e + 20;
        if (!slanted) {
            // Taking t off here cancels the thickness drawn later: the beam's edge facing the
            // heads stays at base + 20 however thick the beam is. For stems down, base - 20 + t
            // does the same at base - 20.
            if (odd)
                return lc >= 19 ? base : base + 20 - t;
            return lc >= 22 ? base - 10 : base + 5;
        }
        if (lc < 19)
            return base;
        if (odd)
            return lc >= 22 ? base - 14 : base - 15;
        return lc >= 22 ? base - 18 : base;
    }
    if (shortRule && a < m)
        return lc >= 19 ? base - (e + 5) : base - (e + 20);
    if (!slanted) {
        if (odd)
            return lc >= 19 ? base : base - 20 + t;
        return lc >= 22 ? base + 10 : base - 5;
    }
    if (lc < 19)
        return base;
    if (odd)
        return base + 15;
    return lc >= 22 ? base + 18 : base;
}

}  // namespace

uint8_t BeamAnchorStep(int32_t step, uint8_t direction, uint8_t staffKind, int32_t offsetDown, int32_t offsetUp)
{
    const int32_t m = BeamRefStep[staffKind & 15];
    // The limit stops heads far from the staff from pulling the beam away with them. With
    // reference step 33 and an upward offset of 5, step 20 is anchored at 28; with stems down and
    // an offset of 7, step 45 is anchored at 40.
    const int32_t r = (direction == 2 || direction == 4) ? std::min(step, m + offsetDown) : std::max(step, m - offsetUp);
    return uint8_t(r >= 0 && r <= 255 ? r : step);
}

double SmallestStepDifference(int32_t a, int32_t b, int first, int last, const std::array<int32_t, 17> &steps)
{
    // A negative difference counts as 0, which ends up as 1 and so selects the half tilt in
    // LayOutBeamGroup. For steps 36, 33, 32 from the first stem on, the start value 3 falls to 1.
    int32_t d = std::clamp(a - b, 0, 255);
    for (int i = std::max(first, 1); i < last && i < 16; ++i)
        d = std::min(d, std::abs(steps[i] - steps[i + 1]));
    return d == 0 ? 1.0 : double(d);
}

void LayOutBeamGroup(int32_t y, TStemGroupRec &r, uint8_t k, double z, bool shortStems, bool small, int32_t lines,
                     double beamThickness)
{
    // The step arrays hold 17 entries and stems count from 1, so the clamp keeps each index valid.
    const int f = std::clamp<int>(r.FirstStem, 1, 16);
    const int n = std::clamp<int>(r.LastStem, 1, 16);
    k &= 15;
    const int32_t lc = r.LargestCode;
    const bool up = IsStemUp(r.Direction);
    const double g = small ? 0.7 * z : z;
    const double t = BeamThickness(beamThickness);
    const int32_t m = BeamRefStep[k];
    const int32_t rb = BeamBase(k);

    // This moves the stems in the record itself; laying out the same record a second time would
    // shift them again.
    for (int i = f; i <= n; ++i)
        r.StemX[i] += RoundUnits(0.7 * g);
    const int32_t w = RoundUnits(27 * g);
    int32_t e = 0;

    // The heads nearest the beam decide its height and tilt: the top ones for stems up, the bottom
    // ones for stems down.
    const std::array<int32_t, 17> &steps = up ? r.TopStep : r.BottomStep;
    const int32_t noAnchorDown = up ? 0 : 7, noAnchorUp = up ? 5 : 0;
    int32_t a = 0;
    double d = 0;
    // Drum beams are level, hence the cleared anchors. The short-stem flag just adds 5 to the
    // correction e here, and the short rule in BeamHeight then applies whatever the flag was.
    if (k == DrumStaff) {
        r.AnchorFirst = r.AnchorLast = 0;
        a = up ? BeamAnchorStep(r.ExtremeStep, r.Direction, k, 0, -4) : BeamAnchorStep(r.ExtremeStep, r.Direction, k, -2, 0);
        if (shortStems)
            e = 5;
        shortStems = true;
    } else if (r.FlatBeam) {
        r.AnchorFirst = r.AnchorLast = 0;
        a = BeamAnchorStep(r.ExtremeStep, r.Direction, k, 0, up ? -1 : 0);
    } else if (!r.AnchorFirst && !r.AnchorLast) {
        a = BeamAnchorStep(r.ExtremeStep, r.Direction, k, noAnchorDown, noAnchorUp);
    } else if (r.AnchorFirst) {
        d = SmallestStepDifference(steps[f], steps[std::min(f + 1, 16)], f, n, steps);
        a = BeamAnchorStep(steps[f], r.Direction, k, noAnchorDown, noAnchorUp);
    } else {
        d = SmallestStepDifference(steps[n], steps[std::max(n - 1, 1)], f, n, steps);
        a = BeamAnchorStep(steps[n], r.Direction, k, noAnchorDown, noAnchorUp);
    }
    // The tilt is the total drop between the outer stems in layout units, not a drop per stem. It
    // stays 0 unless the beam is anchored at one end, and a step difference below 2 halves it.
    double tilt = 0;
    if (r.AnchorFirst || r.AnchorLast) {
        if (d < 2)
            tilt = t / 2;
        else if (lc <= 13)
            tilt = t;
        else if (up)
            tilt = t / 2;
        else
            tilt = (r.AnchorFirst ? m + 2 <= a : m + 1 <= a) ? t / 2 : t;
    }
    double o = 0;
    // o moves the whole slanted edge towards the heads, depending on whether the anchor step is
    // even. With t = 10, scale 1 and a difference of at least 2, an odd anchor gives 10, an even
    // one 0 up to code 13 and 5 above it.
    if (tilt != 0) {
        const bool even = a % 2 == 0;
        if (d >= 2)
            o = a == m ? (20 - t) * g : even ? (lc <= 13 ? 0 : 5 * g) : (20 - t) * g;
        else
            o = even ? 5 * g : (20 - t) * g;
    }
    // Horizontal distance per unit of drop: outer stems 200 apart with a tilt of 10 at scale 1
    // give 20. It is 0 for a level beam and also when the outer stems share one x, so users must
    // test it before dividing.
    double s = 0;
    if (tilt == 0)
        r.AnchorFirst = r.AnchorLast = 0;
    else
        s = (r.StemX[n] - r.StemX[f]) / (tilt * g);
    const bool slanted = r.AnchorFirst || r.AnchorLast;

    int32_t dd = 80;
    if (k == DrumStaff && lines == 1)
        dd = 40;
    else if (k == DrumStaff && lines == 2)
        dd = 50;
    // Distance of the beam from y before the corrections of BeamHeight. At base 370 and anchor 33,
    // stems up give 370 - 330 - 60 = -20, above y, and stems down 370 - 330 + 80 = 120.
    const double base = up ? rb - 10.0 * a - 60 : rb - 10.0 * a + dd;
    double h = BeamHeight(up, slanted, shortStems, a, m, lc, base, e, t);
    // A 64th's and a 128th's further beams lengthen the stems by their
    // distance, so that the beams keep clear of the heads.
    const int32_t further = lc >= 23 && lc <= 24 ? BeamsBeyondThird(uint8_t(lc)) : 0;
    h += (up ? -17.0 : 17.0) * further;
    const int32_t by = y + TruncUnits(h * g);

    auto riseAt = [&](int i) {
        // The rise is measured from the anchored end, which stays farthest from the heads. With
        // stems up, base 370, anchor 30, code 13 and a tilt of 10 at scale 1, that end lies at y +
        // 10 and the other at y + 20.
        const int32_t dx = r.AnchorFirst ? r.StemX[i] - r.StemX[f] : r.AnchorLast ? r.StemX[n] - r.StemX[i] : 0;
        return (slanted && s != 0 ? RoundUnits(dx / s) : 0) + TruncUnits(o);
    };
    // The outer stems fix the beam's edge; every stem between them ends on
    // that edge at its own x, rounded as the polygon's edge is.
    const int32_t riseFirst = riseAt(f), riseLast = riseAt(n);
    const int32_t spanX = r.StemX[n] - r.StemX[f];
    for (int i = f; i <= n; ++i) {
        int32_t rise = i == f ? riseFirst : riseLast;
        if (i != f && i != n && spanX != 0)
            rise = riseFirst + RoundUnits(double(riseLast - riseFirst) * (r.StemX[i] - r.StemX[f]) / spanX);
        if (up) {
            // The stem starts at the head farthest from the beam, the lowest for stems up and the
            // highest for stems down, so it passes all heads of the chord.
            r.StemStartY[i] = y + TruncUnits((rb - 10 * r.BottomStep[i] + 8) * g);
            r.StemEndY[i] = by + rise;
        } else {
            r.StemStartY[i] = y + TruncUnits((rb - 10 * r.TopStep[i] + 12) * g);
            r.StemEndY[i] = by - rise;
        }
    }
    r.Slope = s;
    r.HeadWidth = w;
    // The sign carries the direction in which bands grow. BeamOffset stays positive, and the
    // drawing stage gives it its sign.
    r.Thickness = TruncUnits(t * g) * (up ? 1 : -1);
    r.BeamOffset = TruncUnits((lc >= 22 ? 17 : 16) * g);
}

void DrawLaidOutBeamGroup(TWOX_Canvas &canvas, const TStemGroupRec &r, double z, uint32_t colour,
                          const TScoreLineWidths &widths)
{
    const int f = std::clamp<int>(r.FirstStem, 1, 16);
    const int n = std::clamp<int>(r.LastStem, 1, 16);
    const bool up = IsStemUp(r.Direction);
    const int32_t w = r.HeadWidth;
    const int32_t stemWidth = TruncUnits(widths.Stem * z);
    for (int i = f; i <= n; ++i) {
        if (up) {
            const int32_t sx = r.StemX[i] + w;
            // Ending 2 units short of the outer edge keeps the stem from showing beyond the beam,
            // which is painted over it afterwards.
            canvas.DrawLineWidth(sx, r.StemStartY[i], sx, r.StemEndY[i] + TruncUnits(2 * z), colour, stemWidth);
        } else {
            canvas.DrawLineWidth(r.StemX[i], r.StemStartY[i], r.StemX[i], r.StemEndY[i] - TruncUnits(2 * z), colour,
                                 stemWidth);
        }
    }

    canvas.SetBrush(bsSolid, colour);
    canvas.SetPenColor(colour);
    const int32_t thick = r.Thickness;
    const int32_t wx = up ? w : 0;
    Band(canvas, {r.StemX[f] + wx, r.StemEndY[f]}, {r.StemX[n] + wx, r.StemEndY[n]}, thick);

    const int32_t offset = r.BeamOffset * (up ? 1 : -1);
    // The stored slope has no direction, so the sign is taken from the outer stem ends.
    const int slant = r.StemEndY[n] > r.StemEndY[f] ? 1 : r.StemEndY[n] < r.StemEndY[f] ? -1 : 0;
    // A zero head width becomes 1 so that stubs keep some length at tiny zooms, and a zero slope
    // becomes the level marker 1.0, which also avoids a division by zero.
    const BeamWalk walk{canvas, r, f, n, up, w == 0 ? 1 : w, r.Slope == 0 ? 1.0 : r.Slope, slant, thick};
    walk.Secondary(offset);
    walk.Third(2 * offset);
    walk.Further(4, 3 * offset);
    walk.Further(5, 4 * offset);
}

void DrawBeamGroup(TWOX_Canvas &canvas, int32_t y, TStemGroupRec &group, uint8_t staffKind, double zoom,
                   uint32_t colour, bool shortStems, bool small, int32_t lines, const TScoreLineWidths &widths)
{
    // The caller's group keeps the results, shifted stem positions included.
    LayOutBeamGroup(y, group, staffKind, zoom, shortStems, small, lines, widths.Beam);
    DrawLaidOutBeamGroup(canvas, group, zoom, colour, widths);
}

void DrawTabRhythmBeams(TWOX_Canvas &canvas, int32_t y, TStemGroupRec r, int32_t strings, uint8_t placement,
                        double z, uint32_t colour, const TScoreLineWidths &widths)
{
    const int n = std::clamp<int>(r.LastStem, 1, 16);
    const bool below = placement == 1 || (placement >= 9 && placement <= 11);
    const int32_t s = RoundUnits(8 * z);
    const int32_t e = IsStemUp(r.Direction) && !below ? RoundUnits(12 * z) : 0;
    // p pushes the main beam away from the strings to leave room for the inner ones. With six
    // strings below at zoom 1 and code 22, the beams lie at y + 192, 177 and 162.
    int32_t p = r.LargestCode == 19 ? TruncUnits(15 * z) : r.LargestCode == 22 ? TruncUnits(30 * z) : 0;
    auto level = [&] { return below ? y + TruncUnits((25.0 * strings + 12) * z) + p : y - TruncUnits(40 * z) - p; };
    auto bx = [&](int i) { return r.StemX[i] + s + e; };
    auto bar = [&](int32_t x1, int32_t x2, int32_t yl) {
        const TPoint points[4] = {{x1, yl}, {x2, yl}, {x2, yl + s}, {x1, yl + s}};
        canvas.Polygon(points);
    };

    canvas.SetBrush(bsSolid, colour);
    canvas.SetPenColor(colour);
    int32_t yl = level();
    bar(bx(1), bx(n), yl);
    const int32_t stemWidth = TruncUnits(widths.Stem * z);
    for (int i = 1; i <= n; ++i) {
        if (r.StemMark[i] != 6)
            continue;
        // For placement 0 and the placements below, p cancels out, so this end of the stem keeps
        // its distance from the strings however many beams there are.
        const int32_t y1 = placement == 0 ? yl + p + TruncUnits(15 * z) : yl - p - TruncUnits(15 * z);
        canvas.DrawLineWidth(bx(i), y1, bx(i), yl + s, colour, stemWidth);
    }

    const int32_t stub = TruncUnits(24.8 * z);
    auto kindAt = [&](int j) -> uint8_t { return j <= n ? r.BeamKind[j] : 0; };
    // The same run search as in BeamWalk, but with level bars and a fixed stub length. The bars go
    // to the current yl, so it must be updated before each call.
    auto walk = [&](uint8_t minKind, std::initializer_list<uint8_t> leftOnly, std::initializer_list<uint8_t> stubStart,
                    std::initializer_list<uint8_t> stops) {
        int i = 1;
        while (i <= n) {
            const uint8_t kind = r.BeamKind[i];
            if (kind < minKind) {
                ++i;
                continue;
            }
            if (OneOf(kind, leftOnly)) {
                bar(bx(i) - stub, bx(i), yl);
                ++i;
                continue;
            }
            const int32_t start = OneOf(kind, stubStart) ? bx(i) - stub : bx(i);
            int j = i;
            while (true) {
                const uint8_t next = kindAt(j + 1);
                if (next < minKind) {
                    bar(start, bx(j) + stub, yl);
                    i = j + 2;
                    break;
                }
                if (OneOf(next, stops)) {
                    bar(start, bx(j + 1), yl);
                    i = j + 2;
                    break;
                }
                ++j;
            }
        }
    };
    // Each inner level lies 15 units nearer the strings; level() reads p by reference, hence the
    // order of these two lines.
    p -= TruncUnits(15 * z);
    yl = level();
    walk(7, {10, 13, 14, 18, 21}, {}, {10, 14, 18, 21});
    p -= TruncUnits(15 * z);
    yl = level();
    walk(15, {18, 21}, {}, {18, 20, 21});
}
