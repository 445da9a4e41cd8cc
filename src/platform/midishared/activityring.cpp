/*
 * Passes entries from one producer to one consumer without a lock: each side stores only its own
 * position, with release order, and reads the other's with acquire, so a slot's contents are
 * visible before its new position.
 */
#include "platform/midishared/activityring.h"

void TActivityRing::Clear()
{
    slots_.fill(TActivity{});
    read_.store(0, std::memory_order_relaxed);
    write_.store(0, std::memory_order_release);
}

bool TActivityRing::Put(uint16_t track, int32_t value)
{
    if (track == 0 && value == 0)
        return false;
    const uint32_t write = write_.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % SlotCount;
    // At read 0 and write 31 next wraps to 0: full with 31 entries.
    if (next == read_.load(std::memory_order_acquire))
        return false;
    slots_[write] = TActivity{track, value};
    write_.store(next, std::memory_order_release);
    return true;
}

bool TActivityRing::TakeNext(TActivity &slot)
{
    const uint32_t read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire))
        return false;
    slot = slots_[read];
    read_.store((read + 1) % SlotCount, std::memory_order_release);
    return true;
}
