// The bar, staff and margin handle under a point of a line, and the guide
// lines the editors paint over a line in their margin mode.
#include "layout/pagelines.h"

#include "layout/printtrack.h"
#include "notation/helplines.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Cuts toward zero: 7.9 gives 7 and -7.9 gives -7.
int32_t TruncHit(double v) { return int32_t(std::trunc(v)); }
// Rounds to the nearest whole number, in the default rounding mode with halves going to the even
// one: 50 * 0.25 = 12.5 gives 12.
int32_t RoundHit(double v) { return int32_t(std::nearbyint(v)); }

constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Black = 0x000000;

bool ShowsChordLine(const TPrintTrackObject &t) { return t.Chords || t.GlobSymb || t.Volten; }
bool ShowsTextLine(const TPrintTrackObject &t) { return t.Lyrics || t.Strophen || t.KeyType == 8; }

// One guide line of a staff: its offset from the area top and its colour.
struct TGuide {
    // Unscaled; the painters add the staff's yOffset and then multiply by the staff scale.
    int32_t Offset;
    uint32_t Colour;
};

// The guides of a staff in painting order. pageGuides: the chord line also
// for global symbols and the text line also for drum staves.
std::vector<TGuide> StaffGuides(const TPageLineTrackObject &staff, bool pageGuides)
{
    // PrintTrack is used without a test here, so callers must first skip staves that have none.
    const TPrintTrackObject &t = *staff.PrintTrack;
    std::vector<TGuide> guides{{staff.yFirst, Red}};
    // yChord counts upwards from the first staff, hence the subtraction.
    if (pageGuides ? ShowsChordLine(t) : (t.Chords || t.Volten))
        guides.push_back({staff.yFirst - staff.yChord, Green});
    // For KeyType 1 the text hangs from the second staff: yFirst 100, ySec 80 and yText 50 give
    // 230, for other types 150.
    if (pageGuides ? ShowsTextLine(t) : (t.Lyrics || t.Strophen))
        guides.push_back({(t.KeyType == 1 ? staff.ySec : 0) + staff.yFirst + staff.yText, Green});
    int32_t base = 0;
    if (StaffTypeHasSecondStaff(t.KeyType)) {
        guides.push_back({staff.yFirst + staff.ySec, Red});
        base = staff.ySec;
    }
    // yNext is measured from the lowest staff of the track: with yFirst 100, ySec 80 and yNext 120
    // the guide lies at 300 with a second staff, at 220 without.
    guides.push_back({base + staff.yFirst + staff.yNext, Red});
    return guides;
}

}  // namespace

// Narrows the point down in three steps: the line's band, the bar by x, the staff by y. Each step
// gives up when it finds nothing, so bar can be set while staff is still null; only a zone other
// than bzNone means that both were found.
void TPageLineObject::HitTestBar(int32_t x, int32_t y, double zoom, bool loose, bool extendAbove, bool extendBelow,
                                 TBarInfoObject *&bar, TPageLineTrackObject *&staff, uint8_t &zone) const
{
    bar = nullptr;
    staff = nullptr;
    zone = bzNone;
    bool inBand = Top <= y && y <= Bottom;
    if (!inBand) {
        // At zoom 1 a point up to 129 above Top still belongs to the line; loose drops that limit.
        if (extendAbove)
            inBand = loose || Top < y + RoundHit(130 * zoom);
        else if (extendBelow)
            inBand = loose || Bottom > y - RoundHit(200 * zoom);
    }
    if (!inBand || !Bars)
        return;
    const int lastBar = Bars->Count() - 1;
    // The first match ends the search, so a point on an edge shared by two bars goes to the left
    // one. With loose, the first bar also takes what lies left of it and the last bar what lies
    // right of it.
    for (int i = 0; i <= lastBar && !bar; ++i) {
        TBarInfoObject *b = Bars->Bar(i);
        if ((b->Left <= x && x <= b->Right) || (loose && i == 0 && x <= b->Right) ||
            (loose && i == lastBar && x >= b->Left))
            bar = b;
    }
    if (!bar)
        return;
    const int lastStaff = StaffCount() - 1;
    // A point in a gap between two staves finds no staff. Only the outer staves reach further: the
    // first one upwards, the last one downwards with extendBelow.
    for (int i = 0; i <= lastStaff && !staff; ++i) {
        TPageLineTrackObject *s = Staff(i);
        if ((s->Top <= y && y <= s->Bottom) || (loose && i == 0 && y <= s->Bottom) ||
            (extendAbove && i == 0 && y < s->Top) || (extendBelow && i == lastStaff && y > s->Bottom))
            staff = s;
    }
    if (!staff)
        return;
    zone = bzNotes;
    // Lead 60 and LeadExtra 10 at zoom 1 give a head of max(30, 16) = 30.
    if (x < bar->Left + TruncHit(std::max(bar->Lead + bar->LeadExtra - 40, 16) * zoom))
        zone = bzHead;
    // Tested last, so the tail wins where head and tail overlap in a narrow bar: with a bar from
    // 100 to 140, a head of 30 and a tail of 20, x = 125 is tail.
    if (x > bar->Right - TruncHit(std::max(bar->Trail, 20) * zoom))
        zone = bzTail;
}

// On entry staff and bar hold the previous hit, on return the one that now applies. A zone other
// than bzNone tells the caller that both were taken over; after a miss or an unchanged hit the old
// pair stays and zone is bzNone.
void TPageLineObject::HitTestBarKeepStaff(int32_t x, int32_t y, double zoom, bool loose, uint8_t &zone,
                                          TPageLineTrackObject *&staff, TBarInfoObject *&bar, bool previous) const
{
    zone = bzNone;
    TBarInfoObject *newBar = nullptr;
    TPageLineTrackObject *newStaff = nullptr;
    uint8_t newZone = bzNone;
    HitTestBar(x, y, zoom, loose, !loose, !loose, newBar, newStaff, newZone);
    if (!newBar || !newStaff)
        return;
    bool changed = true;
    // The old staff is held until the point is well inside the new one, so that small movements
    // between two staves don't switch to and fro. Without previous, or without an old pair, each
    // hit is taken over.
    if (previous && bar && staff) {
        if (newStaff == staff) {
            changed = false;
        } else if (newStaff->Top > staff->Top) {
            // Going down, the point must pass the new staff's first offset: Top 500, yFirst 100
            // and zoom 1 switch from y = 601 on.
            changed = y > newStaff->Top + newStaff->yFirst * zoom;
        } else {
            // Going up, the switch comes 80 units below the new staff's lowest staff: Top 200,
            // yFirst 100, ClefType 1, ySec 90 and zoom 1 switch below y = 200 + 270 = 470.
            const int32_t first = newStaff->yFirst + (newStaff->ClefType == 1 ? newStaff->ySec : 0);
            changed = y < newStaff->Top + RoundHit((first + 80) * zoom);
        }
        if (!changed) {
            // Same staff: a move along it may still reach another bar.
            TBarInfoObject *again = nullptr;
            TPageLineTrackObject *againStaff = nullptr;
            uint8_t againZone = bzNone;
            // Probes at the height of the kept staff instead of at y, so that only x decides about
            // the bar. Nothing is extended here: an x beside the bars leaves the old bar in place.
            HitTestBar(x, staff->Top + RoundHit(staff->yFirst * zoom), zoom, false, false, false, again, againStaff,
                       againZone);
            if (again && again != bar && againStaff) {
                newBar = again;
                newStaff = againStaff;
                newZone = againZone;
                changed = true;
            }
        }
    }
    if (changed) {
        bar = newBar;
        staff = newStaff;
        zone = newZone;
    }
}

// Finds the margin handle at height y. The line's bottom handle belongs to no staff and comes back
// with a null result, so callers must look at handle, not just at the pointer.
TPageLineTrackObject *TPageLineObject::HitTestStaffArea(int32_t y, double zoom, uint8_t &handle) const
{
    handle = mhNone;
    const int32_t m = RoundHit(50 * zoom);
    // The catch area reaches further up than down: at zoom 1, m is 50, above 8 and below 5, so a
    // handle at 200 is hit from y = 193 to 204.
    const int32_t above = m / 6, below = m / 10;
    auto hit = [&](int64_t p) { return p - above < y && y < p + below; };
    for (int i = 0; i < StaffCount(); ++i) {
        TPageLineTrackObject *staff = Staff(i);
        if (!staff->PrintTrack)
            continue;
        const TPrintTrackObject &t = *staff->PrintTrack;
        const int32_t y0 = Top + TruncHit(staff->yOffset * zoom);
        const bool second = StaffTypeHasSecondStaff(t.KeyType);
        const int32_t top = y0 + TruncHit(staff->yFirst * zoom);
        const int32_t base = second ? top + TruncHit(staff->ySec * zoom) : top;
        const int32_t textOffset = staff->yFirst + (t.KeyType == 1 ? staff->ySec : 0) + staff->yText;
        // The order decides between handles at the same height. With yChord 0 the chord line
        // coincides with the staff top, and the staff top is reported.
        if (hit(top))
            handle = mhStaffTop;
        else if (ShowsChordLine(t) && hit(y0 + TruncHit((staff->yFirst - staff->yChord) * zoom)))
            handle = mhChordLine;
        else if (ShowsTextLine(t) && hit(y0 + TruncHit(textOffset * zoom)))
            handle = mhTextLine;
        else if (second && hit(base))
            handle = mhSecondStaff;
        else if (hit(base + TruncHit(staff->yNext * zoom)))
            handle = mhNextStaff;
        if (handle != mhNone)
            return staff;
    }
    // Reached only when no staff handle was hit, so those go first. A line with a single staff has
    // no bottom handle.
    if (StaffCount() > 1 && hit(Bottom))
        handle = mhLineBottom;
    return nullptr;
}

// Finds the bar whose edge lies at x. Only the first bar offers its left edge; every other bar
// line is reported as the right edge of the bar before it.
TBarInfoObject *TPageLineObject::HitTestBarLines(double x, double zoom, uint8_t &handle) const
{
    handle = mhNone;
    if (!Bars)
        return nullptr;
    // At zoom 1 this is 50 / 4 = 12, so an edge at 300 is hit by an x between 288 and 312, both
    // excluded.
    const int32_t w = RoundHit(50 * zoom) / 4;
    auto hit = [&](int32_t p) { return p - w < x && x < p + w; };
    for (int i = 0; i < Bars->Count(); ++i) {
        TBarInfoObject *b = Bars->Bar(i);
        if (i == 0 && hit(b->Left))
            handle = mhFirstBarLeft;
        else if (hit(b->Right))
            handle = i == Bars->Count() - 1 ? mhLastBarRight : mhBarLine;
        if (handle != mhNone)
            return b;
    }
    return nullptr;
}

void TPageLineObject::PaintHelpLines(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t d, double zoom,
                                     double staffScale, const THelpLineLayout *helpLines, int32_t width) const
{
    if (!helpLines)
        return;
    const THelpLineLayout &layout = *helpLines;
    const int32_t left = TruncHit(Left * zoom);
    for (int s = 0; s < StaffCount(); ++s) {
        const TPageLineTrackObject &staff = *Staff(s);
        if (!staff.PrintTrack)
            continue;
        // Turns a height relative to the staff's first offset into a canvas height. The line's Top
        // scales with zoom, the staff's own offsets with staffScale, and y0 is taken off as the
        // scrolled part. The sum is made in 64 bits so that large offsets can't overflow.
        auto yb = [&](int32_t v) {
            return TruncHit(Top * zoom) + TruncHit((int64_t(staff.yFirst) + staff.yOffset + v) * staffScale) - y0;
        };
        for (int i = 0; i < layout.Count(); ++i) {
            const THelpLine &line = *layout.Line(i);
            if (line.LineType != 1)
                continue;
            // Pos is a height for Alignment 0, which gives a horizontal line; otherwise it is a
            // distance from the line's left edge.
            if (line.Alignment == 0) {
                canvas.DrawLineWidth(x0, yb(line.Pos), x0 + left + d, yb(line.Pos), uint32_t(line.Color), width);
            } else {
                const int32_t x = x0 + left + TruncHit(line.Pos * staffScale);
                // The upright mark reaches 100 units to either side of the first offset, so 50
                // pixels each way at staffScale 0.5.
                canvas.DrawLineWidth(x, yb(100), x, yb(-100), uint32_t(line.Color), width);
            }
        }
    }
}

void TPageLineObject::PaintStaffGuides(TWOX_Canvas &canvas, int32_t x1, int32_t x2, int32_t y0, double zoom,
                                       double staffScale) const
{
    for (int s = 0; s < StaffCount(); ++s) {
        const TPageLineTrackObject &staff = *Staff(s);
        if (!staff.PrintTrack)
            continue;
        for (const TGuide &g : StaffGuides(staff, true)) {
            // Top 400 at zoom 0.5 and yOffset 200 plus Offset 100 at staffScale 0.25 give y0 + 200
            // + 75.
            const int32_t y = y0 + TruncHit(Top * zoom) + TruncHit((int64_t(staff.yOffset) + g.Offset) * staffScale);
            canvas.DrawLine(x1, y, x2, y, g.Colour);
        }
    }
    // The same condition as for mhLineBottom in HitTestStaffArea: the guide appears only where it
    // can be grabbed.
    if (StaffCount() >= 2) {
        const int32_t y = y0 + TruncHit(Bottom * zoom);
        canvas.DrawLine(x1, y, x2, y, Black);
    }
}

// Shared body of the two margin painters, which differ in the sign of the origin and in the call
// that draws the bar marks.
void TPageLineObject::PaintGuides(TWOX_Canvas &canvas, double zoom, double staffScale, bool scrolled, int32_t x0,
                                  int32_t y0) const
{
    const int32_t m = RoundHit(50 * zoom);
    // The bar marks hang from the first staff, so a line without staves gets none.
    if (Bars && StaffCount() > 0) {
        const int32_t markTop = TruncHit(Staff(0)->yFirst * staffScale) - m;
        if (scrolled)
            Bars->DrawBarMarksShifted(canvas, x0, zoom, markTop, y0);
        else
            Bars->DrawBarMarks(canvas, x0, zoom, markTop, y0);
    }
    // Scrolled, x0 and y0 are the part moved out of view and are subtracted; otherwise they are
    // the origin and are added.
    const int32_t sign = scrolled ? -1 : 1;
    // The guides stick out by m on both sides: Left 200 at zoom 0.5 with x0 0 starts at 100 - 25 =
    // 75.
    const int32_t xa = sign * x0 + RoundHit(Left * zoom) - m;
    const int32_t xb = sign * x0 + RoundHit(Right * zoom) + m;
    for (int s = 0; s < StaffCount(); ++s) {
        const TPageLineTrackObject &staff = *Staff(s);
        if (!staff.PrintTrack)
            continue;
        // The narrower choice of guides: global symbols alone bring no chord line here, and
        // KeyType 8 alone no text line.
        for (const TGuide &g : StaffGuides(staff, false)) {
            const int32_t y = sign * y0 + TruncHit(Top * zoom) + TruncHit((int64_t(staff.yOffset) + g.Offset) * staffScale);
            canvas.DrawLine(xa, y, xb, y, g.Colour);
        }
    }
}

void TPageLineObject::PaintMarginGuides(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double zoom,
                                        double staffScale) const
{
    PaintGuides(canvas, zoom, staffScale, false, x0, y0);
}

void TPageLineObject::PaintMarginGuidesScrolled(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double zoom,
                                                double staffScale) const
{
    PaintGuides(canvas, zoom, staffScale, true, x0, y0);
}
