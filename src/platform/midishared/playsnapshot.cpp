/*
 * Answers position questions on a play snapshot by binary search: tempo, time signature, events,
 * and conversion between ticks and milliseconds. The lists must be in tick order, and
 * ComputeTempoTimes must have filled the tempo points' Ms before either conversion is used with
 * tempo points.
 */
#include "platform/midishared/playsnapshot.h"

#include <algorithm>

namespace {

// The exact micros win over the rounded tempo. With 96 ticks per quarter, tempo 120 and micros
// 500000 both give about 5.208 ms. Values not above zero fall back to 96 and 120, which avoids a
// division by zero.
double MsPerTick(const TPlaySnapshot &snapshot, int32_t tempo, uint32_t micros = 0)
{
    const double quarter = snapshot.TicksPerQuarter > 0 ? snapshot.TicksPerQuarter : 96;
    if (micros > 0)
        return micros / (1000.0 * quarter);
    return 60000.0 / (quarter * (tempo > 0 ? tempo : 120));
}

// The last tempo point at or before the tick; end() when none.
std::vector<TTempoPoint>::const_iterator PointAtOrBefore(const TPlaySnapshot &snapshot, double tick)
{
    auto next = std::upper_bound(snapshot.Tempos.begin(), snapshot.Tempos.end(), tick,
                                 [](double t, const TTempoPoint &p) { return t < p.Tick; });
    // Stepping back from the first later point means that the last of several points at one tick
    // counts.
    return next == snapshot.Tempos.begin() ? snapshot.Tempos.end() : next - 1;
}

} // namespace

int32_t SnapshotTempoAt(const TPlaySnapshot &snapshot, int64_t tick)
{
    auto point = PointAtOrBefore(snapshot, double(tick));
    return point == snapshot.Tempos.end() ? snapshot.DefaultTempo : point->Tempo;
}

uint32_t SnapshotMicrosAt(const TPlaySnapshot &snapshot, int64_t tick)
{
    auto point = PointAtOrBefore(snapshot, double(tick));
    return point == snapshot.Tempos.end() ? 0 : point->Micros;
}

void ComputeTempoTimes(TPlaySnapshot &snapshot)
{
    double ms = 0;
    int32_t tick = 0;
    int32_t tempo = snapshot.DefaultTempo;
    uint32_t micros = 0;
    for (TTempoPoint &point : snapshot.Tempos) {
        // Each stretch is timed at the tempo before the point, the first at the default. With 96
        // ticks per quarter and default 120, a point at tick 96 gets 500 ms; if its tempo is 60,
        // one at tick 192 gets 1500.
        ms += (double(point.Tick) - tick) * MsPerTick(snapshot, tempo, micros);
        point.Ms = ms;
        tick = point.Tick;
        tempo = point.Tempo;
        micros = point.Micros;
    }
}

double SnapshotTickToMs(const TPlaySnapshot &snapshot, double tick)
{
    auto point = PointAtOrBefore(snapshot, tick);
    if (point == snapshot.Tempos.end())
        return tick * MsPerTick(snapshot, snapshot.DefaultTempo);
    return point->Ms + (tick - point->Tick) * MsPerTick(snapshot, point->Tempo, point->Micros);
}

double SnapshotMsToTick(const TPlaySnapshot &snapshot, double ms)
{
    // Searches by Ms, which rises with the ticks. In the same example 1000 ms lies 500 ms past
    // tick 96 at 60 beats per minute, so the result is tick 144.
    auto next = std::upper_bound(snapshot.Tempos.begin(), snapshot.Tempos.end(), ms,
                                 [](double m, const TTempoPoint &p) { return m < p.Ms; });
    if (next == snapshot.Tempos.begin())
        return ms / MsPerTick(snapshot, snapshot.DefaultTempo);
    const TTempoPoint &point = *(next - 1);
    return point.Tick + (ms - point.Ms) / MsPerTick(snapshot, point.Tempo, point.Micros);
}

TTimeSigPoint SnapshotTimeSigAt(const TPlaySnapshot &snapshot, int64_t tick)
{
    auto next = std::upper_bound(snapshot.TimeSigs.begin(), snapshot.TimeSigs.end(), tick,
                                 [](int64_t t, const TTimeSigPoint &p) { return t < p.Tick; });
    if (next != snapshot.TimeSigs.begin())
        return *(next - 1);
    // A tick before the first signature takes that first one, not 4/4.
    if (!snapshot.TimeSigs.empty())
        return snapshot.TimeSigs.front();
    TTimeSigPoint common;
    common.BeatTicks = snapshot.TicksPerQuarter > 0 ? snapshot.TicksPerQuarter : 96;
    common.BarTicks = 4 * common.BeatTicks;
    return common;
}

int32_t LastTickIndexAtOrBefore(const std::vector<int32_t> &ticks, int64_t tick)
{
    // Of equal ticks the last is found: {0, 96, 96} gives index 2 for tick 96.
    auto next = std::upper_bound(ticks.begin(), ticks.end(), tick, [](int64_t t, int32_t e) { return t < e; });
    return int32_t(next - ticks.begin()) - 1;
}

size_t FirstEventAtOrAfter(const TPlaySnapshot &snapshot, int64_t tick)
{
    // Finds the first of several events at one tick, so none of them is skipped; past the last
    // event the result is Events.size().
    auto first = std::lower_bound(snapshot.Events.begin(), snapshot.Events.end(), tick,
                                  [](const TPlayEvent &e, int64_t t) { return e.Tick < t; });
    return size_t(first - snapshot.Events.begin());
}
