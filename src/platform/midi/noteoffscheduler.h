#pragma once
// The note-offs of played notes, each sent from the scheduler's own thread when
// its time has come by the scheduler's clock.
#include "platform/midishared/midiclock.h"
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TPendingNoteOff {
    TMidiClock::TTimePoint Due;
    int32_t Port = 0;
    uint8_t Channel = 0;
    uint8_t Key = 0;
    uint8_t ReleaseVelocity = 0;
};

class TNoteOffScheduler {
public:
    using TSender = std::function<void(const TPendingNoteOff &)>;

    // send runs on the scheduler's thread, never while the scheduler's lock is
    // held. With a clock that does not run, each move of the clock returns once
    // every note-off due by then has been sent.
    explicit TNoteOffScheduler(TSender send, TMidiClock &clock = SteadyMidiClock());
    ~TNoteOffScheduler();
    TNoteOffScheduler(const TNoteOffScheduler &) = delete;
    TNoteOffScheduler &operator=(const TNoteOffScheduler &) = delete;

    // A later note-off of the same key on the same port and channel replaces
    // the one pending, so a key struck again sounds for its new duration.
    void Schedule(const TPendingNoteOff &noteOff);
    // Forgets the pending note-offs of one channel of a port.
    void Cancel(int32_t port, uint8_t channel);
    // Removes and returns every pending note-off, earliest first.
    std::vector<TPendingNoteOff> TakeAll();

private:
    void Run();
    // Wakes the thread and waits until nothing due by the clock is left unsent.
    void CatchUp();

    TSender Send;
    TMidiClock &Clock;
    int ClockWatch = 0;
    std::mutex Lock;
    std::condition_variable Changed;
    std::condition_variable Idle;
    std::vector<TPendingNoteOff> Pending;   // sorted by Due
    bool Sending = false;                   // note-offs taken from Pending are being sent
    bool Stopping = false;
    std::thread Worker;
};
