/*
 * Turns arriving bytes into events and passes them, one queue per port, to a reader on another
 * thread. Received keeps a complete short message or exactly one system exclusive message, and
 * calls Arrived after the push, so a woken reader finds the event.
 */
#include "platform/midi/midiinput.h"
#include "platform/midi/midimessage.h"

#include <algorithm>

TMidiInputQueue::TMidiInputQueue(std::function<void()> arrived, size_t capacity)
    : Queue(capacity), Arrived(std::move(arrived))
{
}

void TMidiInputQueue::Received(TMidiClock::TTimePoint time, std::span<const uint8_t> message)
{
    if (message.empty())
        return;
    TMidiInputEvent event;
    event.Time = time;
    const int length = ShortMessageLength(message[0]);
    if (length > 0 && size_t(length) == message.size()) {
        std::copy(message.begin(), message.end(), event.Short.begin());
        event.Length = uint8_t(length);
    } else if (SplitSysexMessages(message).size() == 1) {
        event.Sysex.assign(message.begin(), message.end());
    } else {
        return;
    }
    if (!Queue.Push(std::move(event))) {
        DroppedCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (Arrived)
        Arrived();
}

bool TMidiInputQueues::Add(TMidiInputQueue *queue)
{
    const size_t count = Added.load(std::memory_order_relaxed);
    if (count >= Capacity)
        return false;
    Queues[count] = queue;
    // The release pairs with the acquire in Count: a reader that sees the new count also sees the
    // pointer.
    Added.store(count + 1, std::memory_order_release);
    return true;
}
