// Saving and opening a large song (64 tracks, 500,000 MIDI events) in the
// text form and the binary form of header type 4, through the files the
// user's commands write and read. A song of an eighth the size is measured
// too: the same rate per event for both means linear work. The orchestral
// song imported from its MIDI file is saved and opened in both forms as
// well: an imported song holds values the binary form leaves out, which the
// save's check then names. Rates count CPU time; the wall time beside them
// adds the disk.
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/tickresolution.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Tracks = TTapeSong::TrackCount;
constexpr int32_t NoteStep = 48;   // an eighth at 96 ticks per quarter

// Every track gets one part with a program change, a volume controller and
// note-on/note-off pairs, eventCount MIDI events in the song in all.
std::unique_ptr<TTapeSong> LargeSong(const std::string &name, int64_t eventCount)
{
    TickerResolution.SetPPQ(96);
    auto song = std::make_unique<TTapeSong>(name);
    for (int t = 1; t <= Tracks; ++t) {
        const int64_t events = eventCount / Tracks + (t <= eventCount % Tracks ? 1 : 0);
        const int64_t noteEvents = events - 2;
        TTrackHeader &track = *song->Track(t);
        track.Setup("Track " + std::to_string(t), 2, uint8_t((t - 1) % 16), 0, 100, 0, nullptr, true);
        const int32_t end = int32_t((noteEvents / 2 + 1) * NoteStep);
        int index = -1;
        TPart *part = track.CreatePart("Part", 0, end + 4 * 96 - 1, song->BeatStyle, 4, 1, index);
        std::vector<TTimedMsg> notes;
        notes.reserve(size_t(noteEvents));
        for (int64_t i = 0; i < noteEvents; ++i) {
            const int32_t tick = int32_t(i / 2 * NoteStep + (i % 2) * (NoteStep - 6));
            const uint8_t key = uint8_t(36 + (i / 2 * 7 + t) % 48);
            notes.push_back({tick, uint8_t(i % 2 ? 0x80 : 0x90), key, uint8_t(i % 2 ? 0 : 64 + i % 60), 0});
        }
        part->Notes->AddMsgsInTickOrder(notes);
        part->Ctrls->AddMsg(0, 0xC0, uint8_t(t % 128), 0, 0, nullptr);
        part->Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
    }
    return song;
}

int64_t EventCount(const TTapeSong &song)
{
    int64_t count = 0;
    for (const auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            for (const TMidiCounterColl *coll : {static_cast<const TMidiCounterColl *>(part.Notes.get()),
                                                 static_cast<const TMidiCounterColl *>(part.Ctrls.get())})
                for (int k = 0; k < coll->Count(); ++k)
                    count += coll->Item(k)->Msgs.Count();
        }
    return count;
}

int64_t FileSize(const std::string &path) { return QFileInfo(QString::fromStdString(path)).size(); }

enum class TForm { Text, Binary };

void Save(TForm form, const std::string &path, TTapeSong &song)
{
    if (form == TForm::Text)
        SaveSongText(path, song, 0);
    else
        SaveSongBinary(path, song);
}

void Report(benchmark::State &state, int64_t bytes, int64_t events)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * events);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["events"] = double(events);
}

void WriteSong(benchmark::State &state, TForm form)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("large.tsn").toStdString();
    auto song = LargeSong(path, state.range(0));
    const int64_t events = EventCount(*song);
    for (auto _ : state)
        Save(form, path, *song);
    Report(state, FileSize(path), events);
}

void ReadSong(benchmark::State &state, TForm form)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("large.tsn").toStdString();
    {
        auto song = LargeSong(path, state.range(0));
        Save(form, path, *song);
    }
    int64_t events = 0;
    for (auto _ : state) {
        std::unique_ptr<TTapeSong> song;
        if (!OpenSongFile(path, song, false))
            throw std::runtime_error("the large song did not open");
        state.PauseTiming();
        events = EventCount(*song);
        song.reset();   // freeing is not part of reading
        state.ResumeTiming();
    }
    Report(state, FileSize(path), events);
}

std::unique_ptr<TTapeSong> ImportedOrchestralSong(const std::string &name)
{
    TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
    if (!opened.Song)
        throw std::runtime_error("the orchestral song did not open: " + opened.Error);
    opened.Song->SongName = name;
    return std::move(opened.Song);
}

void WriteOrchestralSong(benchmark::State &state, TForm form)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("orchestral.tsn").toStdString();
    auto song = ImportedOrchestralSong(path);
    const int64_t events = EventCount(*song);
    for (auto _ : state)
        Save(form, path, *song);
    Report(state, FileSize(path), events);
}

void ReadOrchestralSong(benchmark::State &state, TForm form)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("orchestral.tsn").toStdString();
    Save(form, path, *ImportedOrchestralSong(path));
    int64_t events = 0;
    for (auto _ : state) {
        std::unique_ptr<TTapeSong> song;
        if (!OpenSongFile(path, song, false))
            throw std::runtime_error("the orchestral song file did not open");
        state.PauseTiming();
        events = EventCount(*song);
        song.reset();
        state.ResumeTiming();
    }
    Report(state, FileSize(path), events);
}

void SaveTextSong(benchmark::State &state) { WriteSong(state, TForm::Text); }
void OpenTextSong(benchmark::State &state) { ReadSong(state, TForm::Text); }
void SaveBinarySong(benchmark::State &state) { WriteSong(state, TForm::Binary); }
void OpenBinarySong(benchmark::State &state) { ReadSong(state, TForm::Binary); }

void SaveOrchestralText(benchmark::State &state) { WriteOrchestralSong(state, TForm::Text); }
void OpenOrchestralText(benchmark::State &state) { ReadOrchestralSong(state, TForm::Text); }
void SaveOrchestralBinary(benchmark::State &state) { WriteOrchestralSong(state, TForm::Binary); }
void OpenOrchestralBinary(benchmark::State &state) { ReadOrchestralSong(state, TForm::Binary); }

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(62'500)->Arg(500'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(SaveTextSong)->Apply(Sizes);
BENCHMARK(OpenTextSong)->Apply(Sizes);
BENCHMARK(SaveBinarySong)->Apply(Sizes);
BENCHMARK(OpenBinarySong)->Apply(Sizes);
BENCHMARK(SaveOrchestralText)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOrchestralText)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveOrchestralBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOrchestralBinary)->Unit(benchmark::kMillisecond);
