/*
 * Builds a bar's beat and group lengths from its time signature, sets its widths and converts
 * between ticks and x inside it. SetupBar has to run first, since it fills the length, margins and
 * tables the lookups rest on. Spacing entries pair a tick with an x counted from the content's
 * left edge; the conversions interpolate between neighbouring entries and so need them in
 * ascending order. A TBarInfoColl creates its bars with one shared metrics object and spacing mode
 * and finds them by tick or x. Positions are summed in 64 bits and throw when they do not fit in
 * 32.
 */
#include "layout/barspacing.h"

#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "layout/spacingtables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

int32_t RoundSpacing(double v) { return int32_t(std::nearbyint(v)); }

int32_t FitSpacing(int64_t v)
{
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14264, "Überlauf in der Taktbreite: %1", std::to_string(v)));
    return int32_t(v);
}

// A tick step that may be 0 at very small resolutions; divisions use at least 1.
int32_t Step(int32_t ticks) { return std::max<int32_t>(ticks, 1); }

struct TLengths {
    int32_t Whole, DottedHalf, Half, DottedQuarter, Quarter, Eighth;
};

TLengths LengthsOf(const TTickerResolution &r)
{
    return {r.Whole, r.DottedHalf, r.Half, r.DottedQuarter, r.Quarter, r.Eighth};
}

void Fill(std::array<int32_t, 12> &table, std::initializer_list<int32_t> values)
{
    // at() throws beyond twelve values; entries that are not listed keep what they held.
    size_t i = 0;
    for (int32_t v : values)
        table.at(i++) = v;
}

// The tables as the signature's own rules give them. False when the rules
// leave a table empty, need more than twelve beats or give a zero length:
// the general rule then builds both.
bool ListedTables(int32_t n, int32_t d, int32_t t, const TTickerResolution &ticks, TBeatTables &out)
{
    const TLengths l = LengthsOf(ticks);
    const int32_t h = l.Half, dh = l.DottedHalf, w = l.Whole, q = l.Quarter, dq = l.DottedQuarter, e = l.Eighth;
    // The count is passed apart from the list because it is not always the last index: 2/2 and 3/2
    // list two and three halves but store 0.
    auto groups = [&](std::initializer_list<int32_t> g, int count) {
        Fill(out.Groups, g);
        out.GroupCount = uint8_t(count);
        return true;
    };
    auto beats = [&](int count, int32_t length) {
        // BeatCount holds the index of the last beat, so four beats store 3. The table ends at
        // twelve: 7/2 would need fourteen quarters and goes to the general rule.
        if (count < 1 || count > 12)
            return false;
        for (int i = 0; i < count; ++i)
            out.Beats[size_t(i)] = length;
        out.BeatCount = uint8_t(count - 1);
        return true;
    };
    auto both = [&](std::initializer_list<int32_t> list) {
        Fill(out.Beats, list);
        Fill(out.Groups, list);
        out.BeatCount = out.GroupCount = uint8_t(list.size() - 1);
        return true;
    };
    bool ok = false;
    if (d == 2) {
        if (!beats(2 * n, q))
            return false;
        switch (n) {
        case 2: ok = groups({h, h}, 0); break;
        case 3: ok = groups({h, h, h}, 0); break;
        case 4: ok = groups({h, h, h, h}, 1); break;
        default: ok = false;
        }
    } else if (d == 4) {
        if (!beats(n, q))
            return false;
        switch (n) {
        case 1: ok = groups({w}, 0); break;
        case 2: ok = groups({h}, 0); break;
        case 3: ok = groups({dh}, 0); break;
        case 4: ok = groups({h, h}, 1); break;
        // t picks the split of an uneven bar: in 5/4 a 1 gives 2 + 3 quarters and another value 3
        // + 2; in 7/4 the default is 3 + 3 + 1.
        case 5: ok = t == 1 ? groups({h, dh}, 1) : groups({dh, h}, 1); break;
        case 6: ok = t == 1 ? groups({h, h, h}, 2) : groups({dh, dh}, 1); break;
        case 7:
            switch (t) {
            case 1: ok = groups({dh, q, dh}, 2); break;
            case 2: ok = groups({q, dh, dh}, 2); break;
            case 3: ok = groups({h, h, h, q}, 3); break;
            case 4: ok = groups({h, h, dh}, 2); break;
            case 5: ok = groups({dh, h, h}, 2); break;
            default: ok = groups({dh, dh, q}, 2); break;
            }
            break;
        case 8: ok = groups({h, h, h, h}, 3); break;
        case 9: ok = t == 1 ? groups({w, w, q}, 2) : t == 2 ? groups({w, dh, h}, 2) : groups({dh, dh, dh}, 2); break;
        case 10: ok = t == 1 ? groups({dh, dh, dh, q}, 3) : groups({w, w, h}, 2); break;
        case 11: ok = t == 1 ? groups({w, w, dh}, 2) : groups({dh, dh, dh, h}, 3); break;
        default: ok = false;
        }
    } else if (d == 8) {
        switch (n) {
        // The beat here is longer than the denominator's note: 8/8 has four quarter beats, 12/8
        // four dotted quarters. Signatures that go through both use the same lengths for beats and
        // groups.
        case 2: ok = beats(1, q) && groups({q}, 0); break;
        case 4: ok = beats(2, q) && groups({q, q}, 1); break;
        case 8: ok = beats(4, q) && groups({h, h}, 1); break;
        case 3: ok = beats(1, dq) && groups({dq}, 0); break;
        case 12: ok = beats(4, dq) && groups({dh, dh}, 1); break;
        case 5: ok = t == 1 ? both({q, dq}) : both({dq, q}); break;
        case 6: ok = t != 0 ? both({q, q, q}) : both({dq, dq}); break;
        case 7:
            switch (t) {
            case 1: ok = both({dq, e, dq}); break;
            case 2: ok = both({e, dq, dq}); break;
            case 3: ok = both({q, q, q, e}); break;
            case 4: ok = both({q, q, dq}); break;
            case 5: ok = both({dq, q, q}); break;
            default: ok = both({dq, dq, e}); break;
            }
            break;
        case 9: ok = t == 1 ? both({h, h, e}) : t == 2 ? both({h, dq, q}) : both({dq, dq, dq}); break;
        case 10: ok = t != 0 ? both({dq, dq, dq, e}) : both({h, h, q}); break;
        case 11: ok = t != 0 ? both({h, h, dq}) : both({dq, dq, dq, q}); break;
        default: ok = false;
        }
    }
    if (!ok)
        return false;
    // At a very small resolution a note length can come out as 0 ticks; such a bar goes to the
    // general rule, whose steps are at least 1.
    for (int i = 0; i <= out.BeatCount; ++i)
        if (out.Beats[size_t(i)] < 1)
            return false;
    return out.Groups[0] >= 1;
}

// Splits count units into runs of size units; a shorter rest joins the last run.
std::vector<int32_t> Runs(int32_t count, int32_t size)
{
    // Runs(7, 2) first gives 2, 2, 2, 1 and then 2, 2, 3. A single short run stays, as there is
    // none before it to join.
    std::vector<int32_t> runs;
    for (int32_t left = count; left > 0; left -= size)
        runs.push_back(std::min(left, size));
    if (runs.size() > 1 && runs.back() < size) {
        const int32_t rest = runs.back();
        runs.pop_back();
        runs.back() += rest;
    }
    return runs;
}

// The rule of the listed signatures, for any numerator and denominator: beats
// of a quarter while the denominator's note is a quarter or longer (as 2/2 and
// 4/4); in eighths and shorter, beats of three notes when the numerator is a
// multiple of 3 (as 3/8, 9/8, 12/8), of a quarter when the bar is whole
// quarters (as 2/8, 4/8), otherwise of two notes with a last beat of three (as
// 5/8, 7/8). Beats are joined pairwise until at most twelve remain. Groups
// join two beats, three when that is needed to stay within four groups (as
// 4/4, 6/4, 9/4); a single left-over beat joins the last group.
TBeatTables GeneralTables(int32_t n, int32_t d, const TTickerResolution &ticks)
{
    const TLengths l = LengthsOf(ticks);
    const int32_t unit = Step(l.Whole / d);
    const int32_t quarter = Step(l.Quarter);
    // The bar's beats before joining: count beats of each ticks, the last one
    // of last ticks.
    int64_t count = 0;
    int32_t each = 0, last = 0;
    if (unit >= quarter) {
        // With 480 ticks to a quarter, 5/2 has 4800 ticks and ten beats of 480. A total that is no
        // multiple of the quarter leaves a shorter last beat: 640 gives 480 and 160.
        const int64_t total = int64_t(n) * unit;
        count = (total + quarter - 1) / quarter;
        each = quarter;
        last = int32_t(total - (count - 1) * quarter);
    } else if (n % 3 == 0) {
        count = n / 3;
        each = last = 3 * unit;
    } else if (quarter % unit == 0 && (int64_t(n) * unit) % quarter == 0) {
        count = int64_t(n) * unit / quarter;
        each = last = quarter;
    } else {
        // Runs of two notes; an odd note joins the last run.
        count = std::max<int32_t>(n / 2, 1);
        // 7/16 at 120 ticks a sixteenth has count 3, each 240 and last 360, together 840. For n =
        // 1 the only beat is one unit long.
        each = 2 * unit;
        last = (n == 1 ? 1 : n % 2 == 0 ? 2 : 3) * unit;
    }
    // Joining pairwise until at most twelve remain makes blocks of a power of
    // two beats.
    int64_t block = 1;
    // 13/4 has thirteen quarters, so block becomes 2 and seven beats remain: six halves and a last
    // quarter.
    while ((count + block - 1) / block > 12)
        block *= 2;
    std::vector<int32_t> beats;
    for (int64_t first = 0; first < count; first += block) {
        const int64_t end = std::min(first + block, count);
        // The block that reaches the bar's end holds one beat of last instead of each, so the
        // beats still add up to the bar.
        beats.push_back(int32_t((end - first) * each + (end == count ? last - each : 0)));
    }
    TBeatTables out;
    std::copy(beats.begin(), beats.end(), out.Beats.begin());
    out.BeatCount = uint8_t(beats.size() - 1);

    // Ten beats in twos would make five groups, so size rises to 3 and the runs are 3, 3 and 4.
    int32_t size = 2;
    while (Runs(int32_t(beats.size()), size).size() > 4)
        ++size;
    size_t next = 0, g = 0;
    for (int32_t run : Runs(int32_t(beats.size()), size)) {
        int32_t length = 0;
        for (int32_t i = 0; i < run; ++i)
            length += beats[next++];
        out.Groups[g++] = length;
    }
    out.GroupCount = uint8_t(g - 1);
    return out;
}

}  // namespace

TBeatTables BeatTablesFor(int32_t numerator, int32_t denominator, int32_t subdivision, const TTickerResolution &ticks)
{
    // The time-signature map reads a zero part as 4.
    const int32_t n = numerator > 0 ? numerator : 4;
    const int32_t d = denominator > 0 ? denominator : 4;
    TBeatTables listed;
    // ListedTables may have filled part of listed before it returns false, so the general rule
    // starts from tables of its own.
    if (ListedTables(n, d, subdivision, ticks, listed))
        return listed;
    return GeneralTables(n, d, ticks);
}

// ---- TSpaceList ----

int TSpaceList::IndexOf(const TSpaceObject *entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entry(i) == entry)
            return i;
    return -1;
}

// Searching from the back finds the latest entry that fits, and the last of several on one tick,
// whereas FindAtOrAfter finds the first. Both need ascending ticks.
TSpaceObject *TSpaceList::FindAtOrBefore(int32_t tick) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Entry(i)->Tick <= tick)
            return Entry(i);
    return nullptr;
}

TSpaceObject *TSpaceList::FindAtOrAfter(int32_t tick) const
{
    const int index = IndexAtOrAfter(tick);
    return index < 0 ? nullptr : Entry(index);
}

int TSpaceList::IndexAtOrAfter(int32_t tick) const
{
    // By halving: the entries stand in ascending tick order.
    int low = 0, high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Entry(middle)->Tick >= tick)
            high = middle;
        else
            low = middle + 1;
    }
    // low is now the first entry at or after tick; if it equals Count(), all entries lie before.
    return low < Count() ? low : -1;
}

int64_t TSpaceList::LengthSum() const
{
    int64_t sum = 0;
    for (int i = 0; i < Count(); ++i)
        sum += Entry(i)->Length;
    return sum;
}

int64_t TSpaceList::WidthSum() const
{
    int64_t sum = 0;
    for (int i = 0; i < Count(); ++i)
        sum += Entry(i)->Width;
    return sum;
}

// ---- TBarInfoObject: set-up and lookups ----

TBarInfoObject::TBarInfoObject(const TLayoutMetrics &metrics) : Metrics(&metrics) {}

// Only a pointer to the metrics is kept, so they have to outlive the bar.
TBarInfoObject::TBarInfoObject() : Metrics(&StandardLayoutMetrics()) {}

// Sets the bar up anew but leaves Entries alone. In spacing mode 1 the content width follows from
// the ticks; otherwise it starts at 0. X goes back to 0, so the bar has to be placed again
// afterwards.
void TBarInfoObject::SetupBar(int32_t nextBarNumber, int32_t previousBarNumber, bool showTimeSignature,
                              uint16_t timeSignature, bool showKeySignature, bool courtesy, int32_t startTick,
                              int32_t lead, int32_t trail, bool marginFlag, int32_t subdivision,
                              int32_t courtesyWidth, uint8_t spacingMode)
{
    // The low byte is the numerator and the high byte the denominator: 0x0806 is 6/8, which at
    // 1920 ticks a whole note lasts 6 * 240 = 1440. A zero byte counts as 4.
    const int32_t n = (timeSignature & 0xFF) ? (timeSignature & 0xFF) : 4;
    const int32_t d = (timeSignature >> 8) ? (timeSignature >> 8) : 4;
    const int32_t barTicks = FitSpacing(int64_t(n) * (Metrics->Ticks.Whole / d));

    Signature = timeSignature;
    HasCourtesy = courtesy;
    CourtesyWidth = courtesyWidth;
    LeadExtra = 0;
    ShowClef = 0;
    ClefChangeAtEnd = false;
    ShowKeySignature = showKeySignature;
    ShowTimeSignature = showTimeSignature;
    if (spacingMode == 1) {
        // A scale of 0 (a view at zoom 0) gives a bar without width.
        ContentWidth = Metrics->ScaleB > 0 ? RoundSpacing(barTicks / Metrics->ScaleB) : 0;
        if (marginFlag) {
            Lead = lead;
            Trail = trail;
        } else {
            // The room between the two scales goes half to each side: 1920 ticks at ScaleA 16 and
            // ScaleB 20 give 120 and 96, so Lead and Trail are 12 each.
            const int32_t full = Metrics->ScaleA > 0 ? RoundSpacing(barTicks / Metrics->ScaleA) : 0;
            Lead = Trail = RoundSpacing((full - ContentWidth) / 2.0);
        }
    } else {
        Lead = lead;
        Trail = trail;
        ContentWidth = 0;
    }
    SavedLead = Lead;
    SavedTrail = Trail;
    TotalWidth = FitSpacing(int64_t(Lead) + LeadExtra + Trail + ContentWidth);
    X = 0;
    NextBarNumber = nextBarNumber;
    PreviousBarNumber = previousBarNumber;
    StartTick = startTick;
    Length = barTicks;

    const TBeatTables tables = BeatTablesFor(n, d, subdivision, Metrics->Ticks);
    BeatTable = tables.Beats;
    GroupTable = tables.Groups;
    BeatCount = tables.BeatCount;
    GroupCount = tables.GroupCount;
}

namespace {

int32_t IndexIn(const std::array<int32_t, 12> &table, int32_t offset, int32_t length)
{
    // With four beats of 480, offset 500 gives 1, and 1920 or more gives 4, one past the last
    // beat. When all twelve entries are passed the result is 12, so test it before indexing a
    // table.
    int32_t i = 0;
    int64_t start = 0;
    while (i <= 11) {
        const int64_t end = start + table[size_t(i)];
        if (offset < end || start >= length)
            break;
        ++i;
        start = end;
    }
    return i;
}

int32_t SumOf(const std::array<int32_t, 12> &table, int32_t n)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < n && i < 12; ++i)
        sum += table[size_t(i)];
    return FitSpacing(sum);
}

}  // namespace

int32_t TBarInfoObject::BeatIndexAt(int32_t offset) const { return IndexIn(BeatTable, offset, Length); }
int32_t TBarInfoObject::GroupIndexAt(int32_t offset) const { return IndexIn(GroupTable, offset, Length); }

int32_t TBarInfoObject::BeatOffset(int32_t n) const
{
    // BeatCount is the last index, so the beat after it starts at the bar's end. GroupOffset has
    // no such case and just sums the entries.
    if (n > BeatCount)
        return Length;
    return SumOf(BeatTable, n);
}

int32_t TBarInfoObject::GroupOffset(int32_t n) const { return SumOf(GroupTable, n); }

// ---- Tick and x ----

int32_t TBarInfoObject::TickToX(int32_t tick, bool proportional)
{
    // The content's left edge, from which the x of each entry counts.
    const int64_t base = int64_t(X) + Lead + LeadExtra;
    if (proportional) {
        const int64_t dx = Metrics->ScaleB > 0 ? RoundSpacing((int64_t(tick) - StartTick) / Metrics->ScaleB) : 0;
        return FitSpacing(base + dx);
    }
    const int index = [&] {
        for (int i = 0; i < Entries.Count(); ++i)
            if (Entries.Entry(i)->Tick >= tick)
                return i;
        return -1;
    }();
    int64_t tA, xA, tB, xB;
    if (index >= 0) {
        const TSpaceObject *r = Entries.Entry(index);
        if (r->Tick == tick)
            return FitSpacing(base + r->X);
        if (index > 0) {
            tA = Entries.Entry(index - 1)->Tick;
            xA = Entries.Entry(index - 1)->X;
        } else {
            // Before the first entry, the bar's start at x 0 serves as the left neighbour.
            tA = StartTick;
            xA = 0;
        }
        tB = r->Tick;
        xB = r->X;
    } else {
        const TSpaceObject *last = Entries.Last();
        if (last) {
            tA = last->Tick;
            xA = last->X;
            // This lookup can change the bar: Length grows to the last entry's length when that is
            // longer, and FindBarAtTick and XToTick then work with the new end.
            if (last->Length > Length)
                Length = last->Length;
        } else {
            tA = StartTick;
            xA = 0;
            if (Length < 1)
                Length = Metrics->Ticks.Quarter;
        }
        tB = int64_t(StartTick) + Length;
        xB = ContentWidth;
    }
    // Points that share a tick or an x are set 5 apart; for ticks this keeps the divisor dt from
    // being 0.
    if (tA == tB)
        tB += 5;
    if (xA == xB)
        xB += 5;
    double dt = double(tB - tA);
    double dk = double(int64_t(tick) - tA);
    if (dt == 0)
        dt = 1;
    if (dk == 0)
        dk = 1;
    // For tick 120 between tick 0 at x 0 and tick 480 at x 40, dt / dk is 4, so 10 is added to the
    // left x. A dk of 0 has been raised to 1 because it is a divisor here.
    return FitSpacing(base + xA + RoundSpacing(double(xB - xA) / (dt / dk)));
}

namespace {

// tick aligned to a grid counted from the bar start.
int64_t AlignToGrid(int64_t tick, int32_t start, int32_t grid)
{
    // Counting from the bar's start makes the grid independent of where the bar begins. With start
    // 1920 and grid 60, tick 1955 goes to 1980, while 1950 lies halfway and goes to the even
    // multiple, 1920.
    const int32_t g = Step(grid);
    return start + int64_t(std::nearbyint(std::nearbyint(double(tick - start) / g) * g));
}

}  // namespace

int32_t TBarInfoObject::XToTick(int32_t x, int32_t grid)
{
    // An x in the lead counts as the content's left edge, one in the trail as its right edge.
    const int64_t rel = std::clamp<int64_t>(int64_t(x) - (int64_t(X) + Lead + LeadExtra), 0,
                                            std::max<int32_t>(ContentWidth, 0));
    const int64_t barEnd = int64_t(StartTick) + Length;
    int lastBefore = -1;   // the last entry with X < rel
    for (int i = 0; i < Entries.Count(); ++i)
        if (Entries.Entry(i)->X < rel)
            lastBefore = i;

    if (grid == NoGrid) {
        if (lastBefore < 0)
            return StartTick;
        const TSpaceObject *p = Entries.Entry(lastBefore);
        if (lastBefore + 1 < Entries.Count()) {
            const TSpaceObject *n = Entries.Entry(lastBefore + 1);
            // Without a grid the nearer entry wins, the left one on a tie.
            return (n->X - rel) < (rel - p->X) ? n->Tick : p->Tick;
        }
        const int64_t room = int64_t(ContentWidth) - p->X;
        const int64_t t =
            p->Tick + (room > 0 ? RoundSpacing(double(barEnd - p->Tick) / double(room) * double(rel - p->X)) : 0);
        return FitSpacing(AlignToGrid(t, StartTick, Metrics->Ticks.Quarter));
    }

    // An exact hit returns the entry's own tick, even when that is off the grid.
    for (int i = 0; i < Entries.Count(); ++i)
        if (Entries.Entry(i)->X == rel)
            return Entries.Entry(i)->Tick;
    int64_t t;
    if (lastBefore >= 0) {
        const TSpaceObject *p = Entries.Entry(lastBefore);
        int64_t tN = barEnd, xN = ContentWidth;
        if (lastBefore + 1 < Entries.Count()) {
            tN = Entries.Entry(lastBefore + 1)->Tick;
            xN = Entries.Entry(lastBefore + 1)->X;
        }
        const int64_t dx = xN - p->X;
        t = p->Tick + (dx != 0 ? RoundSpacing(double(tN - p->Tick) / double(dx) * double(rel - p->X)) : 0);
    } else if (Entries.Count() >= 2) {
        // With two or more entries, the stretch up to the first one counts as the bar's start;
        // with fewer, ticks are spread evenly over the content width.
        return StartTick;
    } else {
        t = StartTick + (ContentWidth > 0 ? RoundSpacing(double(barEnd - StartTick) / ContentWidth * double(rel)) : 0);
    }
    return FitSpacing(std::max<int64_t>(AlignToGrid(t, StartTick, grid), StartTick));
}

// Returns the snapped x and sets tick to match. The nearest entry wins unless it is more than a
// quarter away in ticks; then the quarter grid is used. With a quarter of 480, a thirty-second of
// 60 and entries at tick 0, x 0 and tick 1440, x 120, rel 50 gives g = 600, so tick becomes 480
// and the x lies 40 from base.
int32_t TBarInfoObject::SnapXToTick(int32_t x, int32_t &tick)
{
    tick = StartTick;
    const int32_t base = FitSpacing(int64_t(X) + Lead + LeadExtra);
    if (Entries.Count() == 0)
        return base;
    const int32_t quarter = Metrics->Ticks.Quarter;
    const int64_t g = XToTick(x, Metrics->Ticks.ThirtySecond);
    const int64_t rel = int64_t(x) - base;
    const int64_t barEnd = int64_t(StartTick) + Length;
    auto quarterGridTick = [&] {
        const int64_t t = AlignToGrid(g, StartTick, quarter);
        // A grid point past the bar's end is pulled back to the last tick, which still belongs to
        // this bar.
        return FitSpacing(t > barEnd ? barEnd - 1 : t);
    };
    auto snapTo = [&](const TSpaceObject *e) {
        tick = e->Tick;
        return FitSpacing(int64_t(base) + e->X);
    };
    const TSpaceObject *p = nullptr;
    for (int i = 0; i < Entries.Count(); ++i) {
        const TSpaceObject *e = Entries.Entry(i);
        if (rel > e->X) {
            p = e;
            if (i == Entries.Count() - 1) {
                if (g - e->Tick > quarter) {
                    tick = quarterGridTick() - 1;
                    return TickToX(tick, false);
                }
                return snapTo(e);
            }
            continue;
        }
        if (rel == e->X || !p)
            return snapTo(e);
        // On a tie the right entry wins, unlike in XToTick without a grid.
        if (rel - p->X < e->X - rel) {
            if (g - p->Tick > quarter) {
                tick = quarterGridTick();
                return TickToX(tick, false);
            }
            return snapTo(p);
        }
        if (e->Tick - g > quarter) {
            tick = quarterGridTick();
            return TickToX(tick, false);
        }
        return snapTo(e);
    }
    return base;
}

// ---- TBarInfoColl: set-up and lookups ----

TBarInfoObject *TBarInfoColl::AddBar(int32_t ordinal, int32_t barNumber, int32_t nextBarNumber,
                                     int32_t previousBarNumber, bool showTimeSignature, uint16_t timeSignature,
                                     bool showKeySignature, bool courtesy, int32_t startTick, int32_t lead,
                                     int32_t trail, bool marginFlag, int32_t subdivision, int32_t courtesyWidth)
{
    auto bar = std::make_unique<TBarInfoObject>(*Metrics);
    bar->Ordinal = ordinal;
    bar->BarNumber = barNumber;
    bar->SetupBar(nextBarNumber, previousBarNumber, showTimeSignature, timeSignature, showKeySignature, courtesy,
                  startTick, lead, trail, marginFlag, subdivision, courtesyWidth, SpacingMode);
    // Taken before the move empties bar. The list owns the bar, and the pointer holds until the
    // bar is removed.
    TBarInfoObject *result = bar.get();
    Add(std::move(bar));
    return result;
}

TBarInfoColl::TBarInfoColl(bool proportional) : TBarInfoColl(proportional, StandardLayoutMetrics()) {}

TBarInfoColl::TBarInfoColl(bool proportional, const TLayoutMetrics &metrics)
    : SpacingMode(proportional ? 1 : 0), Metrics(&metrics)
{
}

int32_t TBarInfoColl::FirstBarNumber() const { return Count() ? Bar(0)->BarNumber : 1; }
int32_t TBarInfoColl::LastBarNumber() const { return Count() ? Bar(Count() - 1)->BarNumber : 1; }

TBarInfoObject *TBarInfoColl::FindBarAtTick(int32_t tick) const
{
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject *b = Bar(i);
        // The end is excluded, so a tick on the barline belongs to the next bar.
        if (b->StartTick <= tick && tick < int64_t(b->StartTick) + b->Length)
            return b;
    }
    return nullptr;
}

TBarInfoObject *TBarInfoColl::FindBarAtX(int32_t x) const
{
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject *b = Bar(i);
        // The right edge is included with one unit more, the left edge is not: with bars at X 0
        // and 100, the first 100 wide, x 101 still finds the first. The first bar also takes every
        // x to its left.
        if ((b->X < x && x <= int64_t(b->X) + b->TotalWidth + 1) || (i == 0 && x <= b->X))
            return b;
    }
    return nullptr;
}

int32_t TBarInfoColl::TickToX(int32_t tick) const
{
    TBarInfoObject *b = FindBarAtTick(tick);
    return b ? b->TickToX(tick, false) : 0;
}

int TBarInfoColl::IndexOf(const TBarInfoObject *bar) const
{
    for (int i = 0; i < Count(); ++i)
        if (Bar(i) == bar)
            return i;
    return -1;
}

int32_t TBarInfoColl::BarPositionInLine(const TBarInfoObject *bar) const
{
    const int i = IndexOf(bar);
    if (i < 0)
        return 3;
    // Tested before the first position, so a bar alone in its line gives 1, not 0; 3 means that
    // the bar is not in this list.
    if (i == Count() - 1)
        return 1;
    return i == 0 ? 0 : 2;
}
