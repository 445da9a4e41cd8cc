#pragma once
// An output port that keeps every message sent to it with the time it was
// sent, so that tests can check what the engine sent and when.
#include "platform/midi/midiport.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct TMidiLogEntry {
    std::chrono::steady_clock::time_point Time;
    std::vector<uint8_t> Bytes;
};

class TMemoryMidiPort : public TMidiOutPort {
public:
    static constexpr const char *PortName = "Sonavia Memory Port";

    bool Open() override;
    void Close() override;
    void Send(std::span<const uint8_t> message) override;

    std::vector<TMidiLogEntry> Entries() const;
    void Clear();
    // Waits until the log holds at least count entries; false on timeout.
    bool WaitForEntries(size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex Lock;
    mutable std::condition_variable Arrived;
    std::vector<TMidiLogEntry> Log;
};
