// The extract sorting on bench_render's generated orchestral song of about
// 100 pages (1,900 bars, 36 staves) with 20 arrangements: the last moved to
// the top and every one renamed, as one committed step, then undone (goal
// 16 ms per step: every arrangement number of the notes renumbered twice).
#include "benchapp.h"
#include "document/arrangement.h"
#include "document/midifiles/smfreader.h"
#include "document/song.h"
#include "editing/arrangementsort.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

std::vector<uint8_t> BenchRenderMidiFile(int bars);

namespace {

constexpr int SortedBars = 1900;
constexpr int SortedArrangements = 20;

std::unique_ptr<TTapeSong> SortedSong()
{
    const std::vector<uint8_t> midi = BenchRenderMidiFile(SortedBars);
    QTemporaryDir folder;
    const QString input = folder.filePath("sorted.mid");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(midi.data()), qint64(midi.size())) != qint64(midi.size()))
        throw std::runtime_error("the MIDI file cannot be written");
    file.close();
    auto song = std::make_unique<TTapeSong>(input.toStdString());
    TSmfReader reader(*song, TSmfReadOptions{});
    if (!reader.ReadFile(input.toStdString()).Ok())
        throw std::runtime_error("the MIDI file cannot be read");
    song->MakeResolutionCurrent();
    song->EnsureScoreData();
    while (song->ArrangeList.Count() < SortedArrangements)
        song->ArrangeList.Add(std::make_unique<TRegisterObject>(
            "Extract " + std::to_string(song->ArrangeList.Count()), TScoreData::CreateCopy(*song->GetScoreData(0)),
            rkScore));
    return song;
}

void SortExtracts(benchmark::State &state)
{
    EnsureBenchApplication();
    std::unique_ptr<TTapeSong> song = SortedSong();
    std::vector<int32_t> order;
    std::vector<std::string> names;
    order.push_back(SortedArrangements - 1);
    for (int32_t i = 0; i + 1 < SortedArrangements; ++i)
        order.push_back(i);
    for (int32_t p = 0; p < SortedArrangements; ++p)
        names.push_back("Part " + std::to_string(p));
    double ms = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        TSongEdit edit(*song, DoSortArrangements(*song, order, names));
        edit.Commit();
        ApplyUndoRecord(*song->UndoStore.PopUndo(), *song, *song, true, {});
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        song->UndoStore.Clear();
    }
    state.counters["ms/step"] = ms / double(state.iterations()) / 2;
}

}  // namespace

BENCHMARK(SortExtracts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
