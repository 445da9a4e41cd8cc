// The score view form on the orchestral file repeated nine times (36 tracks,
// about 100 pages), 1400 x 900, painted into a picture as the screen shows it:
//   ScoreViewOpen        the form made (tool boxes, palette, page editor), the
//                        song attached and the form painted: the first page
//                        laid out, the rest left for idle time
//   ScoreViewFarTab      the tab of the last page, then of page 1, each
//                        painted (the pages laid out once, before the timing)
//   ScoreViewToolChange  a tool group chosen in the Multi-Tool box (its tool
//                        strip refilled) and the tool panel painted
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/globals.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "song/document/undostore.h"

#include <QPixmap>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int ViewCopies = 9;

QPixmap PaintedForm(QWidget &widget)
{
    QPixmap picture(widget.size());
    widget.render(&picture);
    return picture;
}

struct TViewBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(ViewCopies);
    TBenchScoreFormHost Host{*Song};
    TScoreForm Form{nullptr, &Host, 4};
    TViewBench()
    {
        Form.resize(1400, 900);
        Form.LayoutEditorForm(true);
        Form.SetSong(Song.get(), true, false);
        Form.EditorForm()->PageEditor()->LayOutAll();
        Form.EditorForm()->RebuildPageTabs(Form.PageCount(), true);
        (void)PaintedForm(Form);
    }
};

TViewBench &SharedView()
{
    return BenchFixture<TViewBench>();
}

void ScoreViewOpen(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    auto song = ImportTiledOrchestralSong(ViewCopies);
    TBenchScoreFormHost host(*song);
    for (auto _ : state) {
        TScoreForm form(nullptr, &host, 4);
        form.resize(1400, 900);
        form.LayoutEditorForm(true);
        form.SetSong(song.get(), true, false);
        benchmark::DoNotOptimize(PaintedForm(form));
    }
}

void ScoreViewFarTab(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TViewBench &bench = SharedView();
    TScoreEditorForm &form = *bench.Form.EditorForm();
    const int last = bench.Form.PageCount() - 1;
    bool far = true;
    for (auto _ : state) {
        form.SetActivePage(far ? last : 0);
        far = !far;
        benchmark::DoNotOptimize(PaintedForm(bench.Form));
    }
    state.counters["pages"] = bench.Form.PageCount();
    state.counters["page shown"] = bench.Form.EditorForm()->PageEditor()->CurrentPage();
}

void ScoreViewToolChange(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TViewBench &bench = SharedView();
    TScoreEditorForm &form = *bench.Form.EditorForm();
    int group = 2;
    for (auto _ : state) {
        form.ToolBoxes().ToolWahlBttnChecked(group);
        group = group == 2 ? 3 : 2;
        benchmark::DoNotOptimize(PaintedForm(*form.ScoreToolPanel()));
    }
}

} // namespace

BENCHMARK(ScoreViewOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScoreViewFarTab)->Unit(benchmark::kMillisecond);
BENCHMARK(ScoreViewToolChange)->Unit(benchmark::kMillisecond);
