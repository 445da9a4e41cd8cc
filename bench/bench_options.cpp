// OK of the program options with bench_render's generated orchestral song of
// about 100 pages (1,900 bars, 36 staves) open in the page editor and the
// line editor (1200 x 800 views, the page editor at the printed size of a
// 96-dpi screen):
//   OptionsOk/1  the staff line width changed (the extended notation page's
//                setting): the working copies applied, then both views
//                painted again; the page in view first (goal 100 ms)
//   OptionsOk/0  an OK that changes nothing: nothing written, nothing laid
//                out or painted anew (goal 16 ms)
// Counters: lines the page editor filled anew per OK.
#include "benchapp.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "settings/options/optionsapply.h"
#include "settings/options/optionspage.h"
#include "song/document/hotkeys.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

std::unique_ptr<TTapeSong> BenchRenderSong(int bars, const QString &folder);

namespace {

constexpr int OptionsBars = 1900;

// Argument: 1 one line width changed, 0 nothing changed.
void OptionsOk(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    const bool change = state.range(0) != 0;
    QTemporaryDir folder;
    std::unique_ptr<TConfigFile> savedStore = std::move(SettingsFile);
    SettingsFile = std::make_unique<TConfigFile>(folder.filePath("Vanto7.cfd").toStdString(), SettingsFileVersion);
    SettingsFile->Load();
    SettingsFile->SetReal(sidStaffLineWidth, 1.0);
    CreateHotKeys();
    {
        std::unique_ptr<TTapeSong> song = BenchRenderSong(OptionsBars, folder.path());
        TBenchScoreEditorHost host(*song);
        TScoreEditor pages(nullptr, host);
        pages.resize(1200, 800);
        pages.SetSong(song.get(), 0);
        pages.SetZoom(96.0 / 600);
        TLineEditor line(nullptr, host);
        line.resize(1200, 800);
        line.SetSong(song.get(), 0, 0);
        (void)pages.Grab(1);
        (void)line.Grab(1);

        TOptionsTargets targets;
        targets.Store = SettingsFile.get();
        targets.Keys = HotKeys.get();
        targets.LayoutFolder = folder.path().toStdString() + "/";
        double width = 1.0;
        int64_t laidOutLines = 0;
        for (auto _ : state) {
            // The dialog's working copies, as it makes them when it opens.
            state.PauseTiming();
            TOptionsWork work;
            work.Store = TConfigFile::CreateCopy(*SettingsFile);
            work.Keys = THotKeys::CreateCopy(*HotKeys);
            if (change)
                work.Store->SetReal(sidStaffLineWidth, width = width == 1.0 ? 1.5 : 1.0);
            state.ResumeTiming();
            const int relayouts = host.Relayouts;
            benchmark::DoNotOptimize(ApplyOptionsWork(work, targets));
            benchmark::DoNotOptimize(pages.Grab(1));
            benchmark::DoNotOptimize(line.Grab(1));
            if (host.Relayouts != relayouts)
                laidOutLines += pages.Pages()->LinesFilled();
        }
        state.counters["lines filled"] = double(laidOutLines) / double(state.iterations());
    }
    SettingsFile = std::move(savedStore);
}

}  // namespace

BENCHMARK(OptionsOk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
