/*
 * Supplies the running clock and the hand-moved one behind a common interface. Waiters on the
 * manual clock register with Watch, and Advance sets the new time before it calls them.
 */
#include "platform/midishared/midiclock.h"
#include <algorithm>

namespace {
class TSteadyMidiClock final : public TMidiClock {
public:
    TTimePoint Now() const override { return std::chrono::steady_clock::now(); }
    bool Runs() const override { return true; }
};
} // namespace

int TMidiClock::Watch(std::function<void()>)
{
    // No real watch has this number, as the manual clock counts from 1.
    return 0;
}

void TMidiClock::Unwatch(int)
{
}

TMidiClock &SteadyMidiClock()
{
    static TSteadyMidiClock clock;
    return clock;
}

// Starts an hour into the steady clock's epoch, so that times before the
// start are still valid time points.
TManualMidiClock::TManualMidiClock() : Current(TTimePoint{} + std::chrono::hours(1))
{
}

TMidiClock::TTimePoint TManualMidiClock::Now() const
{
    std::lock_guard guard(Lock);
    return Current;
}

int TManualMidiClock::Watch(std::function<void()> moved)
{
    std::lock_guard guard(Lock);
    Watchers.emplace_back(NextWatch, std::move(moved));
    return NextWatch++;
}

void TManualMidiClock::Unwatch(int watch)
{
    std::lock_guard guard(Lock);
    std::erase_if(Watchers, [watch](const auto &w) { return w.first == watch; });
}

void TManualMidiClock::Advance(std::chrono::steady_clock::duration by)
{
    // Callbacks are copied and then run without the lock, because they may call Now, Watch or
    // Unwatch, which take the same non-recursive mutex. Watches added or ended meanwhile count
    // from the next move.
    std::vector<std::function<void()>> watchers;
    {
        std::lock_guard guard(Lock);
        Current += by;
        for (const auto &w : Watchers)
            watchers.push_back(w.second);
    }
    for (const auto &moved : watchers)
        moved();
}
