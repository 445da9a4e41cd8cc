/*
 * Keeps the pending note-offs sorted by due time under one lock, while a worker thread takes those
 * due off the front and sends them. Schedule wakes the worker, since the new entry may be due
 * first; Cancel and TakeAll need not, as the worker looks at the list afresh whenever it wakes.
 */
#include "platform/midi/noteoffscheduler.h"
#include "platform/midishared/threadpriority.h"
#include <algorithm>
#include <utility>

TNoteOffScheduler::TNoteOffScheduler(TSender send, TMidiClock &clock) : Send(std::move(send)), Clock(clock)
{
    Worker = std::thread([this] { Run(); });
    RaiseToRealTimePriority(Worker, 10);
    if (!Clock.Runs())
        ClockWatch = Clock.Watch([this] { CatchUp(); });
}

TNoteOffScheduler::~TNoteOffScheduler()
{
    // Unwatched before the thread ends, as CatchUp relies on that thread.
    if (!Clock.Runs())
        Clock.Unwatch(ClockWatch);
    {
        std::lock_guard guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Worker.join();
}

void TNoteOffScheduler::Schedule(const TPendingNoteOff &noteOff)
{
    {
        std::lock_guard guard(Lock);
        std::erase_if(Pending, [&](const TPendingNoteOff &p) {
            return p.Port == noteOff.Port && p.Channel == noteOff.Channel && p.Key == noteOff.Key;
        });
        // Entries with equal Due keep the order in which they were scheduled.
        auto place = std::upper_bound(Pending.begin(), Pending.end(), noteOff.Due,
                                      [](auto due, const TPendingNoteOff &p) { return due < p.Due; });
        Pending.insert(place, noteOff);
    }
    Changed.notify_all();
}

void TNoteOffScheduler::Cancel(int32_t port, uint8_t channel)
{
    std::lock_guard guard(Lock);
    std::erase_if(Pending, [&](const TPendingNoteOff &p) { return p.Port == port && p.Channel == channel; });
}

std::vector<TPendingNoteOff> TNoteOffScheduler::TakeAll()
{
    std::lock_guard guard(Lock);
    return std::exchange(Pending, {});
}

void TNoteOffScheduler::CatchUp()
{
    std::unique_lock guard(Lock);
    Changed.notify_all();
    // Sending is tested too, because entries being sent have already left Pending.
    Idle.wait(guard, [this] {
        return Stopping || (!Sending && (Pending.empty() || Pending.front().Due > Clock.Now()));
    });
}

void TNoteOffScheduler::Run()
{
    std::unique_lock guard(Lock);
    while (!Stopping) {
        const auto now = Clock.Now();
        auto end = Pending.begin();
        while (end != Pending.end() && end->Due <= now)
            ++end;
        if (end != Pending.begin()) {
            std::vector<TPendingNoteOff> ready(Pending.begin(), end);
            Pending.erase(Pending.begin(), end);
            Sending = true;
            // Sending without the lock lets the sender call Schedule or Cancel without a deadlock.
            guard.unlock();
            for (const TPendingNoteOff &noteOff : ready)
                Send(noteOff);
            guard.lock();
            Sending = false;
            Idle.notify_all();
            continue;
        }
        // A clock that does not run gives no time to wait for, so only a notification wakes the
        // thread.
        if (Pending.empty() || !Clock.Runs()) {
            Changed.wait(guard);
        } else {
            const auto due = Pending.front().Due;   // the list may change while waiting
            Changed.wait_until(guard, due);
        }
    }
    Idle.notify_all();
}
