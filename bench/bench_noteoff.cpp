// How punctually the MIDI engine's scheduler sends note-offs under a steady
// load: notes of 5 to 250 ms are played at a fixed rate on 16 channels for
// two seconds; the error of a note-off is the time it reached the port less
// the time of its note-on and its duration. Reported in microseconds: the
// median and the 99th percentile of the error, and the largest one.
#include "benchapp.h"
#include "platform/midi/midiengine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// state.range(0): notes per second.
void NoteOffError(benchmark::State &state)
{
    const int notesPerSecond = static_cast<int>(state.range(0));
    const auto gap = std::chrono::nanoseconds(1'000'000'000 / notesPerSecond);
    const auto runTime = std::chrono::seconds(2);
    std::vector<double> errors;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> memoryEngine = MemoryPortEngine();
        TMidiEngine &engine = *memoryEngine;
        const int32_t port = engine.MemoryPortNumber();

        std::mt19937 random(7);
        std::uniform_int_distribution<int> duration(5, 250);
        // (channel, key) -> durations of the notes played, in order.
        std::map<std::pair<int, int>, std::vector<int>> played;
        const auto start = Clock::now();
        int key = 0;
        for (auto next = start; next < start + runTime; next += gap) {
            std::this_thread::sleep_until(next);
            const auto channel = static_cast<uint8_t>(key % 16);
            // Keys run through 96 values per channel, so a key is struck again
            // only long after its previous note has ended.
            const auto k = static_cast<uint8_t>(16 + (key / 16) % 96);
            const int ms = duration(random);
            engine.PlayNote(port, channel, k, 100, 0, static_cast<uint16_t>(ms));
            played[{channel, k}].push_back(ms);
            ++key;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        // Pair each note-on with the next note-off of its key.
        std::map<std::pair<int, int>, std::vector<Clock::time_point>> onTimes;
        std::map<std::pair<int, int>, size_t> offCount;
        for (const TMidiLogEntry &entry : engine.MemoryPort()->Entries()) {
            const std::pair<int, int> id{entry.Bytes[0] & 0x0F, entry.Bytes[1]};
            if ((entry.Bytes[0] & 0xF0) == 0x90) {
                onTimes[id].push_back(entry.Time);
            } else if ((entry.Bytes[0] & 0xF0) == 0x80) {
                const size_t n = offCount[id]++;
                const auto due = onTimes[id].at(n) + std::chrono::milliseconds(played[id].at(n));
                errors.push_back(std::chrono::duration<double, std::micro>(entry.Time - due).count());
            }
        }
        engine.ClosePorts();
    }
    state.counters["notes"] = static_cast<double>(errors.size());
    state.counters["median_us"] = Percentile(errors, 0.5);
    state.counters["p99_us"] = Percentile(errors, 0.99);
    state.counters["max_us"] = Percentile(errors, 1.0);
}

} // namespace

BENCHMARK(NoteOffError)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
