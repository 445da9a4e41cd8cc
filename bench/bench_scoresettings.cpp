// A settings commit with bench_render's generated orchestral song of about
// 100 pages (1,900 bars, 36 staves) open in the page editor and the line
// editor (1200 x 800 views, the page editor at the printed size of a 96-dpi
// screen):
//   SpacingCommitted/0   the spacing style changed, the page editor on page 1
//   SpacingCommitted/40  the same with page 40 in view
//   SpacingCommitted/-1  a commit that changes nothing a score reads
// The time runs from the commit to both views painted again; the pages
// after the one in view are left for idle time (goal 100 ms). An unchanged
// commit lays out no line (goal 16 ms). Counters: lines the page editor
// filled anew, the pages laid out when the views are painted, the staves'
// bars taken over instead of built again, the line records made afresh
// (not reusing a dropped line's) and the page faults of the timed work
// (memory touched for the first time, dear on a virtual machine).
// SpacingCommittedAfterIdle/40: the same, each commit after the idle time
// has laid the pages of the commit before out whole (untimed), as when a
// user tries one spacing after another.
#include "benchapp.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "settings/settingscommit.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

std::unique_ptr<TTapeSong> BenchRenderSong(int bars, const QString &folder);

namespace {

constexpr int SettingsBars = 1900;

std::unique_ptr<TTapeSong> SettingsSong(const QTemporaryDir &folder)
{
    auto song = BenchRenderSong(SettingsBars, folder.path());
    return song;
}

// Argument: the page in view, or -1 for a commit no score hears as a change.
// idle: the layout finished before each commit.
void RunSpacingCommits(benchmark::State &state, bool idle)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    const int page = int(state.range(0));
    QTemporaryDir folder;
    // The program's store, in a folder of the run's own.
    std::unique_ptr<TConfigFile> savedStore = std::move(SettingsFile);
    SettingsFile = std::make_unique<TConfigFile>(folder.filePath("Vanto7.cfd").toStdString(), SettingsFileVersion);
    SettingsFile->Load();
    SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
    {
        std::unique_ptr<TTapeSong> song = SettingsSong(folder);
        TBenchScoreEditorHost host(*song);
        TScoreEditor pages(nullptr, host);
        pages.resize(1200, 800);
        pages.SetSong(song.get(), 0);
        pages.SetZoom(96.0 / 600);
        if (page > 0)
            pages.ScrollToPage(page - 1, true);
        TLineEditor line(nullptr, host);
        line.resize(1200, 800);
        line.SetSong(song.get(), 0, 0);
        (void)pages.Grab(1);
        (void)line.Grab(1);

        auto working = WorkingSettingsCopy(*SettingsFile);
        int32_t style = ssStandard;
        int64_t laidOutLines = 0, laidOutPages = 0, takenOver = 0, faults = 0, recordsMade = 0;
        for (auto _ : state) {
            if (idle) {
                state.PauseTiming();
                // As the view's idle time does: until nothing is left to lay out or free.
                do
                    pages.LayOutAll();
                while (pages.Pages()->IdleWork());
                state.ResumeTiming();
            }
            if (page < 0)
                working->SetInteger(sidBarsPerLine, working->GetInteger(sidBarsPerLine, 4) % 8 + 1);
            else
                working->SetInteger(sidSpacingStyle, style = style == ssStandard ? ssWide : ssStandard);
            const int relayouts = host.Relayouts;
            const TScorePages *laidOut = pages.Pages();
            const int64_t filled = laidOut->LinesFilled(), made = laidOut->LineRecordsMade();
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            CommitSettings(*SettingsFile, *working);
            benchmark::DoNotOptimize(pages.Grab(1));
            benchmark::DoNotOptimize(line.Grab(1));
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            faults += after.ru_minflt - before.ru_minflt;
            // A page editor laid out again tells its host; pages made anew count their lines from 0.
            if (host.Relayouts != relayouts)
                laidOutLines += pages.Pages()->LinesFilled() - (pages.Pages() == laidOut ? filled : 0);
            laidOutPages += pages.Pages()->PageCount();
            if (pages.Pages() == laidOut)
                recordsMade += pages.Pages()->LineRecordsMade() - made;
            // A change of settings starts a fresh count.
            if (page >= 0)
                takenOver += pages.Pages()->StaffBarsTakenOver();
        }
        state.counters["lines filled"] = double(laidOutLines) / double(state.iterations());
        state.counters["pages laid out"] = double(laidOutPages) / double(state.iterations());
        state.counters["page faults"] = double(faults) / double(state.iterations());
        state.counters["staff bars taken over"] = double(takenOver) / double(state.iterations());
        state.counters["line records made"] = double(recordsMade) / double(state.iterations());
    }
    SettingsFile = std::move(savedStore);
    SetSpacingStyle(ssStandard, nullptr);
}

void SpacingCommitted(benchmark::State &state)
{
    RunSpacingCommits(state, false);
}

void SpacingCommittedAfterIdle(benchmark::State &state)
{
    RunSpacingCommits(state, true);
}

}  // namespace

BENCHMARK(SpacingCommitted)->Arg(0)->Arg(40)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SpacingCommittedAfterIdle)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
