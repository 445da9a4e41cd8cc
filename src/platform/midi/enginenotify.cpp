/*
 * Passes entries from one producer thread to one consumer thread and wakes the consumer through an
 * eventfd. Post pushes and then signals; Take pops until the ring is empty, then rearms the
 * wake-up and looks once more.
 */
#include "platform/midi/enginenotify.h"

#include <algorithm>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

TRingWakeUp::TRingWakeUp() : Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (Fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

TRingWakeUp::~TRingWakeUp()
{
    close(Fd);
}

void TRingWakeUp::Signal()
{
    // Only the change from false to true writes to the descriptor.
    if (Pending.exchange(true))
        return;
    const uint64_t one = 1;
    // A full counter (nobody reads) refuses the write; a wake-up is waiting then anyway.
    [[maybe_unused]] const ssize_t written = write(Fd, &one, sizeof one);
}

TNotificationRing::TNotificationRing(size_t capacity) : Ring(capacity)
{
    Kept.reserve(64);
}

bool TNotificationRing::SameKey(const TEngineNotification &a, const TEngineNotification &b)
{
    if (a.Code != b.Code || a.Track != b.Track)
        return false;
    // Each controller of a track keeps its own value.
    return a.Code != ecControllerPlayed || ((a.Value >> 16) & 0xFF) == ((b.Value >> 16) & 0xFF);
}

void TNotificationRing::Post(const TEngineNotification &notification)
{
    // Kept entries go first; while some remain, the new one is kept too, so it cannot overtake
    // them.
    if (!Flush() && Ring.Push(notification)) {
        WakeUp.Signal();
        return;
    }
    auto same = std::find_if(Kept.begin(), Kept.end(),
                             [&](const TEngineNotification &k) { return SameKey(k, notification); });
    if (same != Kept.end())
        *same = notification;
    else
        Kept.push_back(notification);
}

bool TNotificationRing::Flush()
{
    if (Kept.empty())
        return false;
    size_t moved = 0;
    while (moved < Kept.size() && Ring.Push(Kept[moved]))
        ++moved;
    Kept.erase(Kept.begin(), Kept.begin() + std::ptrdiff_t(moved));
    if (moved > 0)
        WakeUp.Signal();
    return !Kept.empty();
}

bool TNotificationRing::Take(TEngineNotification &notification)
{
    if (Ring.Pop(notification))
        return true;
    // An entry pushed after the failed pop but before the rearming caused no write, so the second
    // pop must follow.
    WakeUp.Rearm();
    return Ring.Pop(notification);
}

bool TStepKeyRing::Post(uint32_t packed)
{
    if (!Ring.Push(packed))
        return false;
    WakeUp.Signal();
    return true;
}

bool TStepKeyRing::Take(uint32_t &packed)
{
    if (Ring.Pop(packed))
        return true;
    // The same order as in TNotificationRing::Take, for the same reason.
    WakeUp.Rearm();
    return Ring.Pop(packed);
}
