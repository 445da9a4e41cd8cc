#pragma once
// The song's tempo map: tempo entries (status 16, the tempo in beats per
// minute as the flag word) in a tick-sorted message collection, and the
// conversions of ticks to milliseconds and MIDI song positions.
//
// An entry may carry its exact tempo from a MIDI file: a message of status
// 17 in its counter with the microseconds per quarter (Data1 the high byte,
// the flag word the low 16 bits). It counts only while the entry's tempo is
// its rounded value: an entry edited to another tempo plays its whole tempo,
// and has its exact value again when the edit is undone. Deleting an entry
// deletes its exact value and hands it to the caller, which gives it back
// with the entry (a deletion undone, an entry moved). Lookups by status 16
// never see it, and the song forms keep it as any message.
#include "song/events/collections.h"

#include <cstdint>

class TGlobalCtrlColl : public TMidiCounterColl {
public:
    static constexpr uint8_t TempoStatus = 16;
    static constexpr uint8_t MicrosStatus = 17;

    TGlobalCtrlColl() = default;
    explicit TGlobalCtrlColl(ValueReader &reader) : TMidiCounterColl(reader) {}
    static std::unique_ptr<TGlobalCtrlColl> CreateCopy(const TGlobalCtrlColl &source);

    // round(tick x factor), halves to even; then one counter per tick.
    void ScaleTicks(double factor) { ScaleTicksMerge(factor); }
    // A tempo entry at the tick with the exact value given (0: none; one that
    // is not of the tempo is kept and counts once the tempo is its rounded
    // value); an entry already there keeps its tempo and its value. A tempo
    // outside 1..65535 is refused with ERangeError.
    void AddTempo(int32_t tick, int32_t tempo, uint32_t exactMicros = 0);
    // The entry at the tick and its exact value, in place of an entry there;
    // ERangeError when the tempo in beats per minute lies outside 1..65535.
    void SetTempoMicros(int32_t tick, uint32_t micros);
    // The microseconds per quarter of the entry at the tick: the exact value
    // when it counts, else that of its tempo; 0 without an entry there.
    uint32_t EntryMicros(int32_t tick) const;
    // round(60000000 / micros) and round(60000000 / tempo), halves to even.
    static double MicrosToTempo(uint32_t micros);
    static uint32_t TempoToMicros(int32_t tempo);
    // Deletes the entry at the tick with its exact value; returns that value
    // as stored (0 without one), for AddTempo to give back.
    uint32_t DeleteTempoAt(int32_t tick);
    // The exact value stored with the entry at the tick, whether it counts or
    // not; 0 without one.
    uint32_t StoredMicros(int32_t tick) const;
    // The microseconds per quarter in force at the tick: EntryMicros of the
    // last entry at or before it; 0 without one.
    uint32_t MicrosAt(int32_t tick) const;
    // The tempo of the last entry at or before the tick, else DefaultTempo
    // (-1 when not set).
    int32_t TempoAt(int32_t tick) const;
    // Changes the entry TempoAt reads, or DefaultTempo when there is none;
    // true when an entry was changed. The tempo must lie in 1..65535.
    bool SetTempoAt(int32_t tick, int32_t tempo);
    // The first entry at or after the tick: 1 with its tempo and tick; -1 with
    // tempo 0 and NoTick.
    int FindNextTempo(int32_t tick, int32_t &tempo, int32_t &entryTick) const;
    // In the counter exactly at the tick, the first message whose flag word is
    // the tempo.
    int FindTempoEntry(int32_t tick, int32_t tempo, const TMidiMsg *&msg) const;
    // Milliseconds from tick 0 to the tick, each segment between tempo changes
    // rounded on its own (halves to even).
    int64_t TickToMs(int32_t startTempo, int32_t tick) const;
    // The tick as a MIDI song position (sixteenths of six clocks each).
    static void TickToSongPosition(int32_t tick, uint8_t &low, uint8_t &high);

    int32_t DefaultTempo = -1;
};
