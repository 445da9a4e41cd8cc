// Standard MIDI files: reading a generated file of 16 tracks into a complete
// song, a bare decoder of the same bytes for comparison, and writing the
// song back. Events per second are reported as items_per_second; the sizes
// run from 125,000 to 1,000,000 events to show the linear growth.
// ImportMidiFile is the program's whole import of the same file (the reading,
// the keys found from the notes, the instruments, the working score), from
// 250,000 to 2,000,000 events: linear when items_per_second stays level.
// FindKeysFromNotes times the keys found from the notes alone.
// ColdReadMidiFile reads the file of 1,000,000 events from disk in a fresh
// process each time, as the first import after the program starts.
#include "freshprocess.h"

#include "document/keyfinder.h"
#include "document/midifiles/smfbytes.h"
#include "document/midifiles/smfimport.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SmfTracks = 16;

// A format 1 file: a conductor chunk, then 16 track chunks on channels
// 0..15 with events / 16 channel events each: notes of 1 to 4 keys at a
// time, a controller or pitch bend every eighth event, running status.
std::vector<uint8_t> GenerateFile(int64_t events)
{
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    AppendBE16(out, SmfTracks + 1);
    AppendBE16(out, 480);
    const std::vector<uint8_t> conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                            0x00, 0xFF, 0x58, 0x04, 4,    2,    24, 8,
                                            0x00, 0xFF, 0x2F, 0x00};
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendBE32(out, uint32_t(conductor.size()));
    out.insert(out.end(), conductor.begin(), conductor.end());
    const int64_t perTrack = events / SmfTracks;
    std::vector<uint8_t> track;
    for (int t = 0; t < SmfTracks; ++t) {
        track.clear();
        const uint8_t ch = uint8_t(t);
        uint8_t running = 0;
        auto channel = [&](uint32_t delta, uint8_t status, uint8_t d1, int d2) {
            AppendVarLen(track, delta);
            if (status != running)
                track.push_back(status);
            running = status;
            track.push_back(d1);
            if (d2 >= 0)
                track.push_back(uint8_t(d2));
        };
        track.insert(track.end(), {0x00, 0xFF, 0x03, 0x05, 'T', 'r', 'a', 'c', 'k'});
        int64_t written = 0;
        uint32_t step = 0;
        while (written < perTrack) {
            if (step % 8 == 7) {
                if (step % 16 == 7)
                    channel(0, uint8_t(0xB0 | ch), uint8_t(1 + step % 3), int(step % 128));
                else
                    channel(0, uint8_t(0xE0 | ch), 0, int(64 + step % 32));
                ++written;
            }
            // Whole notes only, so that none is left sounding at the end.
            const int keys = int(std::min<int64_t>(1 + step % 4, std::max<int64_t>((perTrack - written) / 2, 1)));
            const uint8_t base = uint8_t(36 + (step * 5 + uint32_t(t) * 3) % 48);
            for (int k = 0; k < keys; ++k, ++written)
                channel(k == 0 ? 60 : 0, uint8_t(0x90 | ch), uint8_t(base + 4 * k), 64 + k);
            for (int k = 0; k < keys; ++k, ++written)
                channel(k == 0 ? 60 : 0, uint8_t(0x90 | ch), uint8_t(base + 4 * k), 0);
            ++step;
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        AppendBE32(out, uint32_t(track.size()));
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

void SmfSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(125'000)->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Complexity(benchmark::oN)->Unit(
        benchmark::kMillisecond);
}

void ReadMidiFileIntoSong(benchmark::State &state)
{
    const std::vector<uint8_t> file = GenerateFile(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto song = std::make_unique<TTapeSong>("bench.mid");
        state.ResumeTiming();
        TSmfReader reader(*song, {});
        const TSmfReadResult result = reader.ReadMemory(file);
        if (!result.Ok())
            state.SkipWithError("the generated file did not read");
        benchmark::DoNotOptimize(song->Track(2)->Parts->Count());
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(ReadMidiFileIntoSong)->Apply(SmfSizes);

void ImportMidiFile(benchmark::State &state)
{
    const std::vector<uint8_t> file = GenerateFile(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto song = std::make_unique<TTapeSong>("bench.mid");
        state.ResumeTiming();
        TSmfImport reader(*song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportMemory(file).Ok())
            state.SkipWithError("the generated file did not import");
        benchmark::DoNotOptimize(song->Track(2)->Parts->Count());
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
// Each size runs for a second at least: a single round of the largest sizes
// mostly times the first touch of fresh memory.
BENCHMARK(ImportMidiFile)
    ->Arg(250'000)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Complexity(benchmark::oN)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

// The keys of a song read from the generated file found from its notes, as
// the import does for a file without a key signature: the notes taken from
// the parts, then weighed bar by bar.
void FindKeysFromNotes(benchmark::State &state)
{
    const std::vector<uint8_t> file = GenerateFile(state.range(0));
    TTapeSong song("bench.mid");
    TSmfReader reader(song, {});
    if (!reader.ReadMemory(file).Ok()) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    for (auto _ : state) {
        const std::vector<TKeyAtBar> keys = FindKeys(song, PitchedNotesOf(song));
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(FindKeysFromNotes)->Apply(SmfSizes);

// Only the decoding: delta times, running status and data bytes of every
// event, summed so that nothing is left out; no song.
void DecodeMidiBytesOnly(benchmark::State &state)
{
    const std::vector<uint8_t> file = GenerateFile(state.range(0));
    for (auto _ : state) {
        TSmfByteReader in(file);
        std::string id;
        uint32_t length = 0;
        uint64_t sum = 0;
        while (in.ReadChunkHeader(id, length)) {
            const size_t end = in.Position() + length;
            if (id != "MTrk") {
                in.Skip(length);
                continue;
            }
            uint8_t running = 0;
            uint64_t tick = 0;
            while (in.Position() < end) {
                uint32_t delta = 0;
                bool complete = false;
                in.ReadVarLen(delta, complete);
                tick += delta;
                uint8_t b = 0;
                in.ReadByte(b);
                uint8_t status = running;
                if (b & 0x80) {
                    status = b;
                    if (b == 0xFF) {
                        uint8_t type = 0;
                        in.ReadByte(type);
                        in.ReadVarLen(length, complete);
                        in.Skip(length);
                        continue;
                    }
                    running = b;
                    in.ReadByte(b);
                }
                uint8_t d2 = 0;
                if ((status & 0xE0) != 0xC0)
                    in.ReadByte(d2);
                sum += tick + status + b + d2;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(DecodeMidiBytesOnly)->Apply(SmfSizes);

void WriteSongAsMidiFile(benchmark::State &state)
{
    const std::vector<uint8_t> file = GenerateFile(state.range(0));
    TTapeSong song("bench.mid");
    TSmfReader reader(song, {});
    if (!reader.ReadMemory(file).Ok()) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    size_t size = 0;
    for (auto _ : state) {
        TSaveSMFObject writer(song);
        const std::vector<uint8_t> bytes = writer.BuildFile(1, false);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(WriteSongAsMidiFile)->Apply(SmfSizes);

// The orchestral score of the score tests (36 tracks, 231 KB), warm.
void ReadOrchestralFile(benchmark::State &state)
{
    std::ifstream in(SONAVIA_BENCH_SCORES_DIR "/concerto_for_orchestra_1.mid", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto song = std::make_unique<TTapeSong>("concerto.mid");
        state.ResumeTiming();
        TSmfReader reader(*song, {});
        if (!reader.ReadMemory(file).Ok())
            state.SkipWithError("the orchestral file did not read");
        state.PauseTiming();
        events = 0;
        for (int t = 2; t <= TTapeSong::TrackCount; ++t)
            for (int p = 0; p < song->Track(t)->Parts->Count(); ++p) {
                const TPart &part = *song->Track(t)->Parts->Part(p);
                for (const TMidiCounter *c : *part.Notes)
                    events += c->Msgs.Count();
                for (const TMidiCounter *c : *part.Ctrls)
                    events += c->Msgs.Count();
            }
        song.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * events);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(ReadOrchestralFile)->Unit(benchmark::kMillisecond);

constexpr int64_t ColdEvents = 1'000'000;

// The file lies in the temporary folder under the parent's process id.
std::string ColdFilePath(pid_t parent) { return "/tmp/sonavia_bench_cold_" + std::to_string(parent) + ".mid"; }

const bool coldRegistered = [] {
    RegisterFreshProcessBenchmark(
        "ColdReadMidiFile/1000000",
        [] {
            const std::string path = ColdFilePath(getppid());
            auto song = std::make_unique<TTapeSong>("cold.mid");
            const auto start = std::chrono::steady_clock::now();
            TSmfReader reader(*song, {});
            const bool ok = reader.ReadFile(path).Ok();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            return ok ? took.count() : -1.0;
        },
        ColdEvents,
        [] {
            const std::vector<uint8_t> file = GenerateFile(ColdEvents);
            std::ofstream out(ColdFilePath(getpid()), std::ios::binary);
            out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
        });
    return true;
}();

struct ColdFileRemover {
    ~ColdFileRemover() { std::remove(ColdFilePath(getpid()).c_str()); }
} coldFileRemover;

}   // namespace
