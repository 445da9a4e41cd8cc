#pragma once
// What a recording gives: the notes, the other channel messages and the
// system exclusive messages that arrived inside the record range, each with
// its tick counted from the record start. The counts have no limit.
#include <cstdint>
#include <vector>

struct TRecordedEvent {
    int32_t Tick = 0;
    uint8_t Status = 0;   // with the channel it arrived on
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;

    bool operator==(const TRecordedEvent &) const = default;
};

struct TRecordedSysex {
    int32_t Tick = 0;
    std::vector<uint8_t> Bytes;   // F0 .. F7

    bool operator==(const TRecordedSysex &) const = default;
};

struct TRecordedTake {
    std::vector<TRecordedEvent> Notes;         // note-ons and note-offs
    std::vector<TRecordedEvent> Controllers;   // the other channel messages
    std::vector<TRecordedSysex> Sysex;

    bool Empty() const { return Notes.empty() && Controllers.empty() && Sysex.empty(); }
};
