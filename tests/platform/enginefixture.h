#pragma once
// An engine on a clock the test moves, with the memory ports open: what the
// sequencer sends lands in the memory port's log with the clock's time, and
// the memory input port plays into it. Snapshots are built by hand at 500
// ticks per quarter, so that at 120 beats per minute a tick lasts exactly one
// millisecond.
#include "platform/midi/midiengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline TMidiPortSet PortSet(std::initializer_list<int32_t> ports)
{
    TMidiPortSet set{};
    for (int32_t port : ports)
        MidiPortSetInclude(set, port);
    return set;
}

// A snapshot made by hand; Done() sorts the events as the song's builder does.
class SnapshotMaker {
public:
    explicit SnapshotMaker(int32_t port, int32_t endTick = 100000)
        : Port(port)
    {
        Snap.TicksPerQuarter = 500;
        Snap.DefaultTempo = 120;
        Snap.Range.EndTick = endTick;
    }
    SnapshotMaker &Track(uint8_t trackNr, uint8_t channel, std::vector<std::array<uint8_t, 3>> setup = {})
    {
        Snap.Tracks.push_back(TPlayTrack{trackNr, Port, channel, std::move(setup)});
        return *this;
    }
    SnapshotMaker &Message(int32_t tick, uint8_t trackNr, uint8_t status, uint8_t data1, uint8_t data2)
    {
        TPlayEvent event;
        event.Tick = tick;
        event.TrackNr = trackNr;
        event.Port = Port;
        event.Kind = TPlayEventKind::Channel;
        event.Status = status;
        event.Data1 = data1;
        event.Data2 = data2;
        Snap.Events.push_back(event);
        return *this;
    }
    SnapshotMaker &Note(int32_t tick, int32_t length, uint8_t trackNr, uint8_t channel, uint8_t key,
                        uint8_t velocity = 100)
    {
        Message(tick, trackNr, uint8_t(0x90 | channel), key, velocity);
        return Message(tick + length, trackNr, uint8_t(0x80 | channel), key, 0);
    }
    SnapshotMaker &Tempo(int32_t tick, int32_t tempo, uint32_t micros = 0)
    {
        Snap.Tempos.push_back({tick, tempo, 0, micros});
        return *this;
    }
    SnapshotMaker &TimeSig(int32_t tick, uint8_t numerator, uint8_t denominator)
    {
        const int32_t beat = denominator == 8 ? 250 : denominator == 2 ? 1000 : 500;
        Snap.TimeSigs.push_back({tick, numerator, denominator, numerator * 2000 / denominator, beat});
        return *this;
    }
    SnapshotMaker &Loop(int32_t start, int32_t endInclusive, int32_t count)
    {
        Snap.Range.LoopStart = start;
        Snap.Range.LoopEnd = endInclusive;
        Snap.Range.LoopCount = count;
        return *this;
    }
    SnapshotMaker &Start(int32_t tick)
    {
        Snap.Range.StartTick = tick;
        return *this;
    }
    SnapshotMaker &Record(int32_t start, int32_t end)
    {
        Snap.Range.RecordStart = start;
        Snap.Range.RecordEnd = end;
        return *this;
    }
    SnapshotMaker &Click(uint8_t channel, uint8_t key, uint8_t countInBars = 0)
    {
        Snap.Metronome = TMetronomeSound{Port, channel, key, 127, 64, countInBars};
        return *this;
    }
    SnapshotMaker &Karaoke(std::vector<int32_t> ticks)
    {
        Snap.KaraokeTicks = std::move(ticks);
        return *this;
    }
    TPlaySnapshotPtr Done()
    {
        auto snapshot = std::make_shared<TPlaySnapshot>(Snap);
        std::stable_sort(snapshot->Events.begin(), snapshot->Events.end(), [](const auto &a, const auto &b) {
            return a.Tick != b.Tick ? a.Tick < b.Tick : a.Kind < b.Kind;
        });
        ComputeTempoTimes(*snapshot);
        return snapshot;
    }

    TPlaySnapshot Snap;
    int32_t Port;
};

// One logged message with its time in milliseconds since the fixture began.
struct Sent {
    int64_t Ms;
    Bytes Message;
    bool operator==(const Sent &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Sent &sent)
{
    out << sent.Ms << "ms:";
    for (uint8_t b : sent.Message)
        out << ' ' << std::hex << int(b) << std::dec;
    return out;
}

class EngineOnClock : public ::testing::Test {
protected:
    EngineOnClock()
        : Engine(Options(Clock)), Port(Engine.MemoryPortNumber()), Log(*Engine.MemoryPort()),
          Input(*Engine.MemoryInPort()), Begin(Clock.Now())
    {
        EXPECT_TRUE(Engine.OpenPorts(PortSet({Port}), {}, Engine.MemoryInPortNumber()));
    }

    static TMidiEngineOptions Options(TManualMidiClock &clock)
    {
        TMidiEngineOptions options;
        options.UseAlsa = false;
        options.MemoryPort = true;
        options.SynthAudio = false;
        options.Clock = &clock;
        return options;
    }

    // Stops, forgets what was sent and notified, and counts time from now.
    void Restart()
    {
        Engine.Stop();
        Settle();
        Log.Clear();
        TEngineNotification n;
        while (Engine.Notifications().Take(n)) {
        }
        Begin = Clock.Now();
    }
    // Lets the sequencer deal with what was posted, without moving the clock.
    void Settle() { Clock.Advance(std::chrono::milliseconds(0)); }
    // Moves the clock on by ms, stopping at each time the sequencer has
    // something to do, so that the log holds the exact due times.
    void Run(int64_t ms)
    {
        const TMidiClock::TTimePoint end = Clock.Now() + std::chrono::milliseconds(ms);
        while (Clock.Now() < end) {
            const std::optional<TMidiClock::TTimePoint> due = Engine.NextDue();
            const TMidiClock::TTimePoint now = Clock.Now();
            Clock.Advance((due && *due > now && *due < end ? *due : end) - now);
        }
    }
    int64_t Now() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock.Now() - Begin).count();
    }
    TMidiClock::TTimePoint At(int64_t ms) const { return Begin + std::chrono::milliseconds(ms); }
    void Play(TPlaySnapshotPtr snapshot)
    {
        Engine.PreparePlay(std::move(snapshot));
        Engine.StartPlay();
        Settle();
    }
    std::vector<Sent> Taken()
    {
        std::vector<Sent> sent;
        for (const TMidiLogEntry &entry : Log.Entries())
            sent.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(entry.Time - Begin).count(),
                            entry.Bytes});
        Log.Clear();
        return sent;
    }
    std::vector<Bytes> TakenBytes()
    {
        std::vector<Bytes> bytes;
        for (const Sent &sent : Taken())
            bytes.push_back(sent.Message);
        return bytes;
    }
    std::vector<TEngineNotification> Notifications()
    {
        std::vector<TEngineNotification> all;
        TEngineNotification n;
        while (Engine.Notifications().Take(n))
            all.push_back(n);
        return all;
    }
    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> codes;
        for (const TEngineNotification &n : Notifications())
            codes.push_back(n.Code);
        return codes;
    }

    TManualMidiClock Clock;
    TMidiEngine Engine;
    int32_t Port;
    TMemoryMidiPort &Log;
    TMemoryMidiInPort &Input;
    TMidiClock::TTimePoint Begin;
};
