// The score options' OK on bench_render's generated orchestral song of about
// 100 pages (1,900 bars, 36 staves): the dialog prepared on the main
// arrangement as the score editor prepares it, then its TakeOver into one
// edit. Untouched, nothing is recorded (goal 16 ms: a comparison of the
// copies, no line laid out); with one staff distance changed, the section,
// line infos and page values are exchanged in one step and committed
// (goal 100 ms with the repaint of the page in view, which this program
// leaves to the views hearing the change).
#include "benchapp.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/scoreoptionswork.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

std::unique_ptr<TTapeSong> BenchRenderSong(int bars, const QString &folder);

namespace {

constexpr int ScoreOptionsBars = 1900;

std::unique_ptr<TTapeSong> ScoreOptionsSong()
{
    QTemporaryDir folder;
    return BenchRenderSong(ScoreOptionsBars, folder.path());
}

// Argument: 0 untouched, 1 the first staff's distance above changed.
void ScoreOptionsOk(benchmark::State &state)
{
    EnsureBenchApplication();
    const bool change = state.range(0) == 1;
    std::unique_ptr<TTapeSong> song = ScoreOptionsSong();
    int recorded = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        TScoreOptionsDlg dialog(nullptr);
        dialog.Prepare(*song, "Score", *song->GetScoreData(0), 0, 0, false, false, false, nullptr);
        if (change)
            dialog.Work().Staff(0)->ActiveOffsets[0] += 10;
        TSongEdit edit(*song, 1465);
        std::string name;
        bool tracks = false;
        recorded += dialog.TakeOver(edit, name, tracks) ? 1 : 0;
        edit.Commit();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["ms/OK"] = ms / double(state.iterations());
    state.counters["steps"] = double(recorded) / double(state.iterations());
}

}  // namespace

BENCHMARK(ScoreOptionsOk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
