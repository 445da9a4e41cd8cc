#pragma once
// The memory ports: an output port that keeps every message sent to it with
// the time it was sent by its clock and the thread that sent it, so that tests
// can check what the engine sent, when and from where; and an input port
// through which tests hand the engine timed messages as if played.
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiport.h"
#include "platform/midi/pimutex.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct TMidiLogEntry {
    TMidiClock::TTimePoint Time;
    std::vector<uint8_t> Bytes;
    std::thread::id Thread;
};

class TMemoryMidiPort : public TMidiOutPort {
public:
    static constexpr const char *PortName = "Sonavia Memory Port";

    // The log has room for many messages at once, so that sending seldom
    // waits for it to grow.
    explicit TMemoryMidiPort(const TMidiClock &clock = SteadyMidiClock()) : Clock(clock) { Log.reserve(1 << 16); }

    bool Open() override;
    void Close() override;
    void Send(std::span<const uint8_t> message) override;

    std::vector<TMidiLogEntry> Entries() const;
    void Clear();
    // Waits until the log holds at least count entries; false on timeout.
    bool WaitForEntries(size_t count, std::chrono::milliseconds timeout) const;

private:
    const TMidiClock &Clock;
    mutable TPiMutex Lock;   // the sequencer's thread sends
    mutable std::condition_variable_any Arrived;
    std::vector<TMidiLogEntry> Log;
};

class TMemoryMidiInPort : public TMidiInPort {
public:
    static constexpr const char *PortName = "Sonavia Memory Input";

    explicit TMemoryMidiInPort(const TMidiClock &clock = SteadyMidiClock()) : Clock(clock) {}

    bool Open(TMidiInReceiver &receiver) override;
    void Close() override;

    // Delivers the message as arriving at the time (now without one); the
    // engine takes it when its clock reaches that time. Messages are taken in
    // the order injected, so times must not go back. False when the port is
    // closed. One thread at a time.
    bool Inject(std::span<const uint8_t> message);
    bool Inject(TMidiClock::TTimePoint time, std::span<const uint8_t> message);

private:
    const TMidiClock &Clock;
    std::mutex Lock;
    TMidiInReceiver *Receiver = nullptr;
};
