// The style player: how punctually its thread hands the style's events to
// the voice engine.
//
// StylePlayerTimingError plays a style of eight channels (480 ppq, 160
// beats per minute, a sixteenth note on every channel, about 170 events a
// second) for 60 seconds through the engine on
// the memory port, while this thread, standing in for the GUI thread, asks
// for a new chord and a new section every 500 ms and then keeps busy for
// 20 ms as painting would. The error of an event is the time the voice
// engine got it less its due time. Reported in milliseconds: the median and
// the 99th percentile of the error, and the largest; the goal is a median
// under 0.2 ms. PlaybackTimingError (bench_playback.cpp) gives the song
// player's figures beside it.
#include "benchapp.h"
#include "document/midifiles/smfbytes.h"
#include "platform/midi/midiengine.h"
#include "styles/styleplayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using StyleClock = std::chrono::steady_clock;

using KeyboardStyleBytes = std::vector<uint8_t>;

void Chunk(KeyboardStyleBytes &out, const char *id, const KeyboardStyleBytes &data)
{
    out.insert(out.end(), id, id + 4);
    AppendBE32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

void Event(KeyboardStyleBytes &track, uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    AppendVarLen(track, delta);
    track.insert(track.end(), bytes);
}

void Marker(KeyboardStyleBytes &track, uint32_t delta, const std::string &text)
{
    AppendVarLen(track, delta);
    track.insert(track.end(), {0xFF, 0x06, uint8_t(text.size())});
    track.insert(track.end(), text.begin(), text.end());
}

// A channel table of source channel to the same destination channel.
KeyboardStyleBytes Table(uint8_t channel)
{
    KeyboardStyleBytes data = {channel, 'B', 'e', 'n', 'c', 'h', ' ', ' ', ' ', channel, 0, 0x0F, 0xFF, 3, 0xFF,
                       0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 6, 40, 70, 3, 0};
    KeyboardStyleBytes chunk;
    Chunk(chunk, "Ctab", data);
    return chunk;
}

// Each section one bar: on every sixteenth a note-on on each of the source
// channels 8..15 (each its own key), their note-offs half a sixteenth later.
KeyboardStyleBytes BenchStyle()
{
    constexpr uint32_t division = 480;
    constexpr uint32_t half = division / 8;
    KeyboardStyleBytes track;
    Marker(track, 0, "SInt");
    Event(track, 0, {0xFF, 0x51, 3, 0x05, 0xB8, 0xD8});   // 160 beats per minute
    Event(track, 0, {0xFF, 0x58, 4, 4, 2, 24, 8});
    uint32_t pending = 0;
    for (const char *marker : {"Main A", "Fill In AA", "Main B", "Fill In BB", "Main C", "Fill In CC", "Main D",
                               "Fill In DD", "Fill In BA", "Ending A"}) {
        Marker(track, pending, marker);
        pending = 0;
        for (uint32_t step = 0; step < 16; ++step) {
            for (uint8_t channel = 0; channel < 8; ++channel) {
                Event(track, pending, {uint8_t(0x98 + channel), uint8_t(48 + channel * 3 + step % 3), 90});
                pending = 0;
            }
            pending = half;
            for (uint8_t channel = 0; channel < 8; ++channel) {
                Event(track, pending, {uint8_t(0x88 + channel), uint8_t(48 + channel * 3 + step % 3), 0});
                pending = 0;
            }
            pending = half;
        }
    }
    Event(track, pending, {0xFF, 0x2F, 0});
    KeyboardStyleBytes header;
    AppendBE16(header, 0);
    AppendBE16(header, 1);
    AppendBE16(header, division);
    KeyboardStyleBytes file;
    Chunk(file, "MThd", header);
    Chunk(file, "MTrk", track);
    KeyboardStyleBytes segments;
    for (const std::string section : {"Main A", "Main B", "Main C", "Main D"}) {
        KeyboardStyleBytes segment;
        Chunk(segment, "Sdec", KeyboardStyleBytes(section.begin(), section.end()));
        for (uint8_t channel = 8; channel < 16; ++channel) {
            const KeyboardStyleBytes table = Table(channel);
            segment.insert(segment.end(), table.begin(), table.end());
        }
        Chunk(segments, "CSEG", segment);
    }
    Chunk(file, "CASM", segments);
    return file;
}

// Records when each event arrived against its due time and sends it.
class TimingVoices : public TStyleVoiceSink {
public:
    TimingVoices() { errorsMs.reserve(64 * 1024); }
    void VoiceSet(int, const TStyleVoice &, TStyleOutput &) override {}
    void ChannelEvent(const TStyleChannelEvent &event, TStyleOutput &output) override
    {
        const auto late = StyleClock::now() - event.Due;
        errorsMs.push_back(std::chrono::duration<double, std::milli>(late).count());
        if (event.Voice < 8)
            output.Send(uint8_t((event.Status & 0xF0) | (8 + event.Voice)), event.Data1, event.Data2);
    }
    void ChordSet(uint8_t, uint8_t, uint8_t, uint8_t, TStyleOutput &) override {}
    void EndNotes(TStyleOutput &) override {}
    std::vector<double> errorsMs;
};

void StylePlayerTimingError(benchmark::State &state)
{
    std::vector<double> errors;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> engine = MemoryPortEngine();
        TimingVoices voices;
        {
            TStylePlayer player(ReadStyleFile(BenchStyle()), *engine, engine->MemoryPortNumber(), voices, nullptr);
            player.Tempo(160);
            player.Play();
            const auto start = StyleClock::now();
            int request = 0;
            for (auto next = start + std::chrono::milliseconds(500); next < start + std::chrono::seconds(60);
                 next += std::chrono::milliseconds(500), ++request) {
                std::this_thread::sleep_until(next);
                player.Chord(uint8_t(request * 5 % 12), uint8_t(request % 4));
                player.Section(request % 5);
                const auto busy = StyleClock::now() + std::chrono::milliseconds(20);
                volatile double sink = 0;
                while (StyleClock::now() < busy)
                    sink = sink + std::sqrt(double(next.time_since_epoch().count() % 97));
            }
            player.Stop();
        }
        errors = voices.errorsMs;
        if (errors.empty())
            state.SkipWithError("no event reached the voice engine");
    }
    state.counters["events"] = double(errors.size());
    state.counters["median_ms"] = Percentile(errors, 0.5);
    state.counters["p99_ms"] = Percentile(errors, 0.99);
    state.counters["max_ms"] = Percentile(errors, 1.0);
}
BENCHMARK(StylePlayerTimingError)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
