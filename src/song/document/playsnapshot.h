#pragma once
// What the engine plays from: an immutable copy the GUI thread builds from
// the song before playback or recording starts (and again when the song
// changes while it plays). The engine's thread reads only this, never the
// song. The range and record fields are those of the song's play block.
#include <cstdint>
#include <memory>
#include <vector>

enum class TPlayEventKind : uint8_t {
    Meta,      // not sent: the engine reports it when its tick is played
    Sysex,     // sent on the port as it stands
    Channel,   // a short message with the track's channel
};

struct TPlayEvent {
    int32_t Tick = 0;      // song tick
    uint8_t TrackNr = 0;   // 1..64; 0 for the song's own meta events and system exclusive messages
    int32_t Port = -1;     // the port of the track's device (of the current output device for the
                           // song's own messages); -1 when the device is not found
    TPlayEventKind Kind = TPlayEventKind::Channel;
    uint8_t Status = 0;    // channel messages with the track's channel; 0xF0 system exclusive; 0xFF meta
    uint8_t Data1 = 0;     // meta events: the meta type
    uint8_t Data2 = 0;
    std::vector<uint8_t> Bytes;   // system exclusive: the message from F0 to F7; meta events: the data
};

struct TTempoPoint {
    int32_t Tick = 0;
    int32_t Tempo = 120;   // beats per minute
};

struct TPlayRange {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    int32_t LoopStart = 0;
    int32_t LoopEnd = 1000;   // inclusive
    int32_t LoopCount = 0;    // 0 no loop, 99 the score selection, else the repeat count
    int32_t RecordStart = 1658880000;   // NoTick: nothing is recorded
    int32_t RecordEnd = 1658879999;     // to the end
};

struct TPlaySnapshot {
    TPlayRange Range;
    int32_t TicksPerQuarter = 96;
    int32_t DefaultTempo = 120;
    std::vector<TTempoPoint> Tempos;   // in tick order
    // In tick order. At one tick the meta events come first, then the system
    // exclusive messages, then the channel messages; within each kind the
    // song's own lists first, then by track, then as the part holds them.
    std::vector<TPlayEvent> Events;
};

using TPlaySnapshotPtr = std::shared_ptr<const TPlaySnapshot>;
