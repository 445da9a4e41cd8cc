#pragma once
// What the engine plays from: an immutable copy the GUI thread builds from
// the song before playback or recording starts (and again when the song
// changes while it plays). The engine's thread reads only this, never the
// song. The range and record fields are those of the song's play block.
#include "platform/midishared/activityring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int32_t PlayNoTick = 1658880000;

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
    double Ms = 0;         // milliseconds from tick 0 to the point
    uint32_t Micros = 0;   // the exact microseconds per quarter the tempo rounds; 0: from Tempo
};

// A time signature from its tick on: bars of BarTicks, counted in beats of
// BeatTicks (the beat by which the position is shown).
struct TTimeSigPoint {
    int32_t Tick = 0;
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    int32_t BarTicks = 384;
    int32_t BeatTicks = 96;
};

// A sounding track: where its events go and what its header selects before
// any event of its own (bank select, program change, volume), as short messages.
struct TPlayTrack {
    uint8_t TrackNr = 0;
    int32_t Port = -1;
    uint8_t Channel = 0;
    std::vector<std::array<uint8_t, 3>> Setup;
};

// The click of the metronome: a drum key on a channel of a port.
struct TMetronomeSound {
    int32_t Port = -1;   // -1: no click
    uint8_t Channel = 9;
    uint8_t Key = 37;
    uint8_t FirstBeatVelocity = 127;
    uint8_t NextBeatVelocity = 64;
    uint8_t CountInBars = 0;   // bars clicked before a recording starts
};

struct TPlayRange {
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    int32_t LoopStart = 0;
    int32_t LoopEnd = 1000;   // inclusive
    int32_t LoopCount = 0;    // 0 no loop, 99 the score selection, else the repeat count
    int32_t RecordStart = PlayNoTick;      // no recording range
    int32_t RecordEnd = PlayNoTick - 1;    // to the end
};

struct TPlaySnapshot {
    TPlayRange Range;
    int32_t TicksPerQuarter = 96;
    int32_t DefaultTempo = 120;
    std::vector<TTempoPoint> Tempos;       // in tick order
    std::vector<TTimeSigPoint> TimeSigs;   // in tick order; none: 4/4 throughout
    std::vector<TPlayTrack> Tracks;        // in track order
    TMetronomeSound Metronome;
    // The ticks of the song's karaoke texts and display chords, one per entry
    // of its list, in list order.
    std::vector<int32_t> KaraokeTicks;
    std::vector<int32_t> DisplayChordTicks;
    // The song's activity ring; nullptr for none.
    std::shared_ptr<TActivityRing> Activity;
    // In tick order. At one tick the meta events come first, then the system
    // exclusive messages, then the channel messages; within each kind the
    // song's own lists first, then by track, then as the part holds them.
    std::vector<TPlayEvent> Events;
};

using TPlaySnapshotPtr = std::shared_ptr<const TPlaySnapshot>;

// The tempo in force at the tick: the last point at or before it, else the default.
int32_t SnapshotTempoAt(const TPlaySnapshot &snapshot, int64_t tick);
// The exact microseconds per quarter of the point in force at the tick; 0
// where the tempo in beats per minute is all there is.
uint32_t SnapshotMicrosAt(const TPlaySnapshot &snapshot, int64_t tick);
// Milliseconds from tick 0 to the tick, and back.
double SnapshotTickToMs(const TPlaySnapshot &snapshot, double tick);
double SnapshotMsToTick(const TPlaySnapshot &snapshot, double ms);
// The time signature in force at the tick (4/4 from tick 0 without any).
TTimeSigPoint SnapshotTimeSigAt(const TPlaySnapshot &snapshot, int64_t tick);
// The index of the last entry at or before the tick; -1 when none.
int32_t LastTickIndexAtOrBefore(const std::vector<int32_t> &ticks, int64_t tick);
// The index of the first event at or after the tick.
size_t FirstEventAtOrAfter(const TPlaySnapshot &snapshot, int64_t tick);
// Fills the Ms of each tempo point from the points and the default tempo.
void ComputeTempoTimes(TPlaySnapshot &snapshot);
