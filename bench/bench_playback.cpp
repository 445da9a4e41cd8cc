// Playback: how punctually the engine plays a song, and what its snapshot costs.
//
// PlaybackTimingError plays a song of 16 tracks (one channel each, a bit over
// 2,000 note messages a second, the tempo changing every two beats between
// 120 and 140) on the memory port while this thread, standing in for the GUI
// thread, rebuilds the snapshot every 100 ms, hands it to the engine and then
// keeps busy for 20 ms as painting would. The error of a message is the time
// it reached the port less the time its tick falls on by the tempo map,
// counted from the start command. Reported in milliseconds: the median and
// the 99th percentile of the error's size, and the largest.
//
// SnapshotOf36Tracks builds the snapshot of a song of 36 tracks with 20,000
// notes, as every edit during playback does.
#include "benchapp.h"
#include "document/song.h"
#include "mididevices/songplaysnapshot.h"
#include "platform/midi/midiengine.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;


// tracks tracks of one part each, notes every gap ticks (offset by the track
// so that not all tracks strike at once), each half a gap long.
std::unique_ptr<TTapeSong> MakeSong(int tracks, int notesPerTrack, int32_t gap, bool tempoChanges)
{
    auto song = std::make_unique<TTapeSong>("bench");
    const int32_t end = notesPerTrack * gap + 2 * gap;
    for (int t = 1; t <= tracks; ++t) {
        TTrackHeader &track = *song->Track(t);
        track.Setup("T", 2, uint8_t((t - 1) % 16), 0, 100, 0, nullptr, true);
        int index = -1;
        TPart *part = track.CreatePart("P", 0, end, 2, end / 384 + 1, 0, index);
        std::vector<TTimedMsg> notes;
        for (int n = 0; n < notesPerTrack; ++n) {
            const int32_t tick = n * gap + (t % std::max(1, gap));
            const auto key = uint8_t(36 + (n * 7 + t) % 60);
            notes.push_back({tick, 0x90, key, 100, 0});
            notes.push_back({tick + std::max(1, gap / 2), 0x80, key, 0, 0});
        }
        std::stable_sort(notes.begin(), notes.end(), [](const TTimedMsg &a, const TTimedMsg &b) { return a.Tick < b.Tick; });
        part->Notes->AddMsgsInTickOrder(notes);
        part->Ctrls->AddMsg(0, 0xC0, uint8_t(t), 0, 0, nullptr);
    }
    if (tempoChanges)
        for (int32_t tick = 0; tick < end; tick += 192)
            song->GlobalCtrlColl.AddTempo(tick, (tick / 192) % 2 ? 140 : 120);
    return song;
}

// The General MIDI device on the given port.
std::unique_ptr<TInstrLib> LibraryOnPort(int32_t port)
{
    auto library = CreateGMInstrLib("", "bench.lbr");
    library->CurrentOutDevice()->DevPort = port;
    return library;
}

void PlaybackTimingError(benchmark::State &state)
{
    std::vector<double> errors;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> memoryEngine = MemoryPortEngine();
        TMidiEngine &engine = *memoryEngine;
        const int32_t port = engine.MemoryPortNumber();
        auto library = LibraryOnPort(port);
        // 16 tracks, a note every 3 ticks each: about 2,200 note messages a second.
        auto song = MakeSong(16, 620, 3, true);
        TPlayRange range;
        range.EndTick = song->LastTick();
        TPlaySnapshotPtr snapshot = BuildPlaySnapshot(*song, range, library.get());
        const double lengthMs = SnapshotTickToMs(*snapshot, range.EndTick);

        engine.PreparePlay(snapshot);
        const auto start = Clock::now();
        engine.StartPlay();
        for (auto next = start + std::chrono::milliseconds(100);
             Clock::now() < start + std::chrono::milliseconds(int64_t(lengthMs) + 300);
             next += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_until(next);
            engine.UpdateSnapshot(BuildPlaySnapshot(*song, range, library.get()));
            const auto busy = Clock::now() + std::chrono::milliseconds(20);
            volatile double sink = 0;
            while (Clock::now() < busy)
                sink = sink + std::sqrt(double(next.time_since_epoch().count() % 97));
        }

        std::vector<const TPlayEvent *> notes;
        for (const TPlayEvent &event : snapshot->Events)
            if (event.Kind == TPlayEventKind::Channel && (event.Status & 0xE0) == 0x80)
                notes.push_back(&event);
        size_t n = 0;
        for (const TMidiLogEntry &entry : engine.MemoryPort()->Entries()) {
            if (entry.Bytes.size() != 3 || (entry.Bytes[0] & 0xE0) != 0x80 || n >= notes.size())
                continue;
            const double actual = std::chrono::duration<double, std::milli>(entry.Time - start).count();
            errors.push_back(std::abs(actual - SnapshotTickToMs(*snapshot, notes[n]->Tick)));
            ++n;
        }
        if (n != notes.size())
            state.SkipWithError("the port did not get every note message once");
    }
    state.counters["messages"] = double(errors.size());
    state.counters["median_ms"] = Percentile(errors, 0.5);
    state.counters["p99_ms"] = Percentile(errors, 0.99);
    state.counters["max_ms"] = Percentile(errors, 1.0);
}
BENCHMARK(PlaybackTimingError)->Iterations(1)->Unit(benchmark::kMillisecond);

void SnapshotOf36Tracks(benchmark::State &state)
{
    auto library = LibraryOnPort(1);
    // 36 tracks of 556 notes: 20,016 notes.
    auto song = MakeSong(36, 556, 24, true);
    TPlayRange range;
    range.EndTick = song->LastTick();
    size_t events = 0;
    for (auto _ : state) {
        TPlaySnapshotPtr snapshot = BuildPlaySnapshot(*song, range, library.get());
        events = snapshot->Events.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["events"] = double(events);
}
BENCHMARK(SnapshotOf36Tracks)->Unit(benchmark::kMillisecond);

} // namespace
