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
//
// StyleVoicesStopToLastNoteOff plays the same style through the style voice
// engine and measures from Stop to the last note-off on the memory port
// (goal under 5 ms).
//
// The loop preview: PreviewTimingError plays a working song of five
// one-bar pattern tracks (a sixteenth on each, 120 beats per minute) for 20
// seconds while this thread answers the refills and keeps busy 20 ms in
// every 100; the error of a message is the time the memory port took it
// less its record's due time (goal: median under 0.2 ms). PreviewBankFill
// is one bank's fill (goal under 1 ms); PreviewStopToLastNoteOff is Stop to
// the last note-off (goal under 5 ms).
#include "benchapp.h"
#include "document/midifiles/smfbytes.h"
#include "document/song.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiengine.h"
#include "shell/song/enginestylesound.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "styles/model/styleplayer.h"
#include "styles/model/stylepreviewplayer.h"
#include "styles/model/stylevoices.h"

#include <QCoreApplication>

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
        TEngineStyleSound sound(*engine);
        TimingVoices voices;
        {
            TStylePlayer player(ReadStyleFile(BenchStyle()), sound, engine->MemoryPortNumber(), voices, nullptr);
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

// Milliseconds from the time to the last note-off the memory port took after it.
double LastNoteOffAfter(TMidiEngine &engine, StyleClock::time_point from)
{
    double last = 0;
    for (const TMidiLogEntry &entry : engine.MemoryPort()->Entries())
        if (entry.Time >= from && entry.Bytes.size() == 3 &&
            ((entry.Bytes[0] & 0xF0) == 0x80 || ((entry.Bytes[0] & 0xF0) == 0x90 && entry.Bytes[2] == 0)))
            last = std::max(last, std::chrono::duration<double, std::milli>(entry.Time - from).count());
    return last;
}

void StyleVoicesStopToLastNoteOff(benchmark::State &state)
{
    std::vector<double> stops;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> engine = MemoryPortEngine();
        TEngineStyleSound sound(*engine);
        TStyleVoiceEngine voices;
        TStylePlayer player(ReadStyleFile(BenchStyle()), sound, engine->MemoryPortNumber(), voices, nullptr);
        player.Play();
        player.Chord(2, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stop = StyleClock::now();
        player.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stops.push_back(LastNoteOffAfter(*engine, stop));
    }
    state.counters["stop_ms_median"] = Percentile(stops, 0.5);
    state.counters["stop_ms_max"] = Percentile(stops, 1.0);
}
BENCHMARK(StyleVoicesStopToLastNoteOff)->Iterations(20)->Unit(benchmark::kMillisecond);

// Tracks 1..5 with a note on every sixteenth of one 4/4 bar at 96 ppq.
std::unique_ptr<TTapeSong> PreviewBenchSong()
{
    auto song = std::make_unique<TTapeSong>("preview");
    for (int nr = 1; nr <= 5; ++nr) {
        TTrackHeader &track = *song->Track(nr);
        track.Condition = 0;
        track.MidiChannel = uint8_t(nr - 1);
        int index = 0;
        TPart *part = track.CreatePart("P", 0, 383, 2, 1, 0, index);
        for (int32_t tick = 0; tick < 384; tick += 24) {
            part->Notes->AddMsg(tick, 0x90, uint8_t(48 + nr * 3 + tick / 24 % 5), 90, uint16_t(nr == 5 ? 1u << 10 : 0),
                                nullptr);
            part->Notes->AddMsg(tick + 12, 0x80, uint8_t(48 + nr * 3 + tick / 24 % 5), 0, 0, nullptr);
        }
    }
    return song;
}

TPreviewSetup PreviewBenchSetup()
{
    TPreviewSetup setup;
    setup.Current = ParseSlotChord("Dm7", 0);
    setup.Next = ParseSlotChord("G7", 0);
    setup.Harmonise = true;
    setup.GeneratorTypes = {1, 2, 3, 4, 4};
    return setup;
}

// The style maker stand-in: refills what the player asks for and keeps the
// due time of every MIDI record in the order written.
class PreviewBenchHost : public QObject {
public:
    PreviewBenchHost(TStylePreview &preview, TStylePreviewPlayer *&player, uint8_t port)
        : preview_(preview), player_(player), port_(port)
    {
    }
    bool event(QEvent *e) override
    {
        if (e->type() != TPreviewPlayerEvent::EventType())
            return QObject::event(e);
        const auto *posted = static_cast<TPreviewPlayerEvent *>(e);
        if (posted->Message == TPreviewPlayerEvent::CodeMessage && posted->Code == TPreviewPlayerEvent::Refill) {
            RefillPreview(preview_, *player_, int(posted->Param), port_);
            Keep(int(posted->Param));
        }
        return true;
    }
    void Keep(int bank)
    {
        if (!player_->Filled(bank))
            return;
        const std::vector<uint8_t> &bytes = player_->BankBytes(bank);
        for (size_t pos = 0; pos + PreviewHeadSize <= bytes.size();) {
            const TPreviewRecord head = ReadPreviewHead(bytes, pos);
            pos += head.Kind == prMidi ? PreviewMidiSize : PreviewHeadSize;
            if (head.Kind == prMidi)
                dueMs.push_back(head.Time);
        }
    }
    std::vector<uint32_t> dueMs;

private:
    TStylePreview &preview_;
    TStylePreviewPlayer *&player_;
    uint8_t port_;
};

void PreviewTimingError(benchmark::State &state)
{
    std::vector<double> errors;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> engine = MemoryPortEngine();
        TEngineStyleSound sound(*engine);
        const auto port = uint8_t(engine->MemoryPortNumber());
        const std::unique_ptr<TTapeSong> song = PreviewBenchSong();
        TStylePreview preview(*song);
        TStylePreviewPlayer *player = nullptr;
        PreviewBenchHost host(preview, player, port);
        TStylePreviewPlayer owned(sound, &host);
        player = &owned;
        preview.Prepare(PreviewBenchSetup());
        StartPreview(preview, owned, port);
        const auto start = owned.StartTime();
        for (int bank = 0; bank < 3; ++bank)
            host.Keep(bank);
        for (auto next = start; next < start + std::chrono::seconds(20); next += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_until(next);
            QCoreApplication::sendPostedEvents(&host);
            const auto busy = StyleClock::now() + std::chrono::milliseconds(20);
            volatile double sink = 0;
            while (StyleClock::now() < busy)
                sink = sink + std::sqrt(double(next.time_since_epoch().count() % 97));
        }
        owned.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<TMidiLogEntry> sent = engine->MemoryPort()->Entries();
        for (size_t i = 0; i < sent.size() && i < host.dueMs.size(); ++i)
            errors.push_back(std::chrono::duration<double, std::milli>(
                                 sent[i].Time - (start + std::chrono::milliseconds(host.dueMs[i])))
                                 .count());
        if (errors.empty())
            state.SkipWithError("the preview sent nothing");
    }
    state.counters["messages"] = double(errors.size());
    state.counters["median_ms"] = Percentile(errors, 0.5);
    state.counters["p99_ms"] = Percentile(errors, 0.99);
    state.counters["max_ms"] = Percentile(errors, 1.0);
}
BENCHMARK(PreviewTimingError)->Iterations(1)->Unit(benchmark::kMillisecond);

void PreviewBankFill(benchmark::State &state)
{
    const std::unique_ptr<TTapeSong> song = PreviewBenchSong();
    TStylePreview preview(*song);
    preview.Prepare(PreviewBenchSetup());
    std::vector<uint8_t> bank;
    for (auto _ : state) {
        if (preview.FillBank(bank, 0))
            preview.Prepare(PreviewBenchSetup());
        benchmark::DoNotOptimize(bank.data());
    }
}
BENCHMARK(PreviewBankFill)->Unit(benchmark::kMicrosecond);

void PreviewStopToLastNoteOff(benchmark::State &state)
{
    std::vector<double> stops;
    for (auto _ : state) {
        const std::unique_ptr<TMidiEngine> engine = MemoryPortEngine();
        TEngineStyleSound sound(*engine);
        const auto port = uint8_t(engine->MemoryPortNumber());
        const std::unique_ptr<TTapeSong> song = PreviewBenchSong();
        TStylePreview preview(*song);
        TStylePreviewPlayer player(sound, nullptr);
        preview.Prepare(PreviewBenchSetup());
        StartPreview(preview, player, port);
        std::this_thread::sleep_for(std::chrono::milliseconds(333));
        const auto stop = StyleClock::now();
        player.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stops.push_back(LastNoteOffAfter(*engine, stop));
    }
    state.counters["stop_ms_median"] = Percentile(stops, 0.5);
    state.counters["stop_ms_max"] = Percentile(stops, 1.0);
}
BENCHMARK(PreviewStopToLastNoteOff)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
