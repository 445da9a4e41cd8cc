#pragma once
// What the engine plays from: an immutable copy the GUI thread builds from
// the song before playback or recording starts (and again when the song
// changes while it plays). The engine's thread reads only this, never the
// song. The range and record fields are those of the song's play block.
#include <cstdint>
#include <memory>
#include <vector>

struct TPlayEvent {
    int32_t Tick = 0;      // song tick
    uint8_t TrackNr = 0;   // 1..64
    int32_t Port = -1;     // the port of the track's device; -1 when the device is not found
    uint8_t Status = 0;    // with the track's channel
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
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
    std::vector<TPlayEvent> Events;    // in tick order; at one tick by track, then as the part holds them
};

using TPlaySnapshotPtr = std::shared_ptr<const TPlaySnapshot>;
