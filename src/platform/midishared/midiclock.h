#pragma once
// The clocks the MIDI engine's timing runs on: the system's steady clock, and
// a clock that moves only when told to, so that tests can check what becomes
// due when without waiting.
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class TMidiClock {
public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    virtual ~TMidiClock() = default;
    virtual TTimePoint Now() const = 0;
    // True when time passes by itself: whoever waits for a time may sleep on
    // the steady clock. A clock that does not tells its watchers when it moves.
    virtual bool Runs() const = 0;
    // moved is called on every move, on the thread that moves the clock; the
    // returned number ends the watch. Clocks that run never call it.
    virtual int Watch(std::function<void()> moved);
    virtual void Unwatch(int watch);
};

// The system's steady clock, shared by everything that does not get another.
TMidiClock &SteadyMidiClock();

class TManualMidiClock final : public TMidiClock {
public:
    TManualMidiClock();

    TTimePoint Now() const override;
    bool Runs() const override { return false; }
    int Watch(std::function<void()> moved) override;
    void Unwatch(int watch) override;
    // Moves the clock on; returns when every watcher has dealt with the new time.
    void Advance(std::chrono::steady_clock::duration by);

private:
    mutable std::mutex Lock;
    TTimePoint Current;
    std::vector<std::pair<int, std::function<void()>>> Watchers;
    int NextWatch = 1;
};
