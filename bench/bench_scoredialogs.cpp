// The extract sorting on bench_render's generated orchestral song of about
// 100 pages (1,900 bars, 36 staves) with 20 arrangements: the last moved to
// the top and every one renamed, as one committed step, then undone (goal
// 16 ms per step: every arrangement number of the notes renumbered twice).
#include "benchapp.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/arrangementsort.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

std::unique_ptr<TTapeSong> BenchRenderSong(int bars, const QString &folder);

namespace {

constexpr int SortedBars = 1900;
constexpr int SortedArrangements = 20;

std::unique_ptr<TTapeSong> SortedSong()
{
    QTemporaryDir folder;
    auto song = BenchRenderSong(SortedBars, folder.path());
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
