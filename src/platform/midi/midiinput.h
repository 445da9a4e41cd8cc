#pragma once
// MIDI input on its way to the engine's thread: each open input port
// delivers into its own single-producer queue, and the engine takes the
// messages in the order of their arrival times.
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiport.h"
#include "platform/midishared/spscring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct TMidiInputEvent {
    TMidiClock::TTimePoint Time;
    std::array<uint8_t, 3> Short{};   // a short message
    uint8_t Length = 0;               // of Short; 0 for a system exclusive message
    std::vector<uint8_t> Sysex;       // from F0 to F7

    std::span<const uint8_t> Bytes() const
    {
        return Length ? std::span<const uint8_t>(Short.data(), Length) : std::span<const uint8_t>(Sysex);
    }
};

class TMidiInputQueue final : public TMidiInReceiver {
public:
    // arrived runs on the port's thread after each message is queued.
    explicit TMidiInputQueue(std::function<void()> arrived, size_t capacity = 4096);

    // The port's thread: a message that is neither a complete short message
    // nor a system exclusive message is dropped, as is any when the queue is full.
    void Received(TMidiClock::TTimePoint time, std::span<const uint8_t> message) override;
    // The engine's thread.
    TMidiInputEvent *Front() { return Queue.Front(); }
    void PopFront() { Queue.PopFront(); }
    // Messages dropped because the queue was full.
    uint64_t Dropped() const { return DroppedCount.load(std::memory_order_relaxed); }

private:
    TSpscRing<TMidiInputEvent> Queue;
    std::function<void()> Arrived;
    std::atomic<uint64_t> DroppedCount{0};
};

// The input queues the engine's thread reads. Queues are added from one
// thread while that thread reads and are never removed: a reader takes the
// count, then any queue below it.
class TMidiInputQueues {
public:
    static constexpr size_t Capacity = 256;

    // False when the table is full; the queue must outlive the table's readers.
    bool Add(TMidiInputQueue *queue);
    size_t Count() const { return Added.load(std::memory_order_acquire); }
    TMidiInputQueue *At(size_t index) const { return Queues[index]; }

private:
    std::array<TMidiInputQueue *, Capacity> Queues{};
    std::atomic<size_t> Added{0};
};
