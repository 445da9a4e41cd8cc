// The score editor's dialogs on bench_render's generated orchestral song of
// about 100 pages (1,900 bars, 36 staves):
//   SortExtracts          20 arrangements, the last moved to the top and every
//                         one renamed, as one committed step, then undone (goal
//                         16 ms per step: every arrangement number of the notes
//                         renumbered twice)
//   BarPropertiesOnPage40 a bar inside the line of page 40 shown in the score
//                         form: its clef switched by the bar properties' OK,
//                         then the score laid out again as far as the page
//                         in view and the form painted (goal 16 ms from OK
//                         to the picture). Counter: the lines the page
//                         editor filled anew.
#include "benchapp.h"
#include "controls/buttons/checkbox.h"
#include "dialogs/scoredialogs/baroptionsdlg.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/arrangementsort.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/page/scoreeditor.h"
#include "song/document/undostore.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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

constexpr int BarPage = 40;

void BarPropertiesOnPage40(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    QTemporaryDir folder;
    std::unique_ptr<TTapeSong> song = BenchRenderSong(SortedBars, folder.path());
    TBenchScoreFormHost host(*song);
    TScoreForm form(nullptr, &host, 4);
    form.resize(1200, 800);
    form.LayoutEditorForm(true);
    QCoreApplication::processEvents();
    form.SetSong(song.get(), true, false);
    TScoreEditorForm &editorForm = *form.EditorForm();
    TScoreEditor &editor = *editorForm.PageEditor();
    editor.LayOutAll();
    if (editor.Pages()->PageCount() < BarPage) {
        state.SkipWithError("the song has fewer pages");
        return;
    }
    editor.ScrollToPage(BarPage - 1, true);
    // The second bar of the page's (one) line, on its first staff, as a click selects it.
    const auto selectBar = [&editor] {
        const TPageLineObject &line = editor.Pages()->Line(BarPage, 0);
        if (!line.Bars || line.Bars->Count() < 3)
            return false;
        const TBarInfoObject &bar = *line.Bars->Bar(1);
        const TScorePages::TLineBox box = editor.Pages()->LineBox(BarPage, 0);
        const double ns = editor.Pages()->NoteSize();
        if (!editor.LocateStaffAt(BarPage, box.Left + int32_t(std::nearbyint((bar.X + bar.TotalWidth / 2) * ns)),
                                  box.Top + int32_t(std::nearbyint(line.Staff(0)->yOffset * ns)) + 10))
            return false;
        editor.SelectBars(editor.Hit(), editor.Hit().Bar, false);
        return true;
    };
    // The dialog shown, its clef box switched, OK.
    editorForm.Menus().RunBarDialog = [](TBarOptionsDlg &dialog) {
        dialog.show();
        dialog.ShowKey->SetChecked(!dialog.ShowKey->Checked());
        dialog.OKBtnClick();
        return dialog.result();
    };
    const auto paint = [&form] {
        QPixmap picture(form.size());
        form.render(&picture);
        benchmark::DoNotOptimize(picture);
    };
    paint();
    double ms = 0;
    int64_t filled = 0, steps = 0;
    for (auto _ : state) {
        if (!selectBar()) {
            state.SkipWithError("no bar inside the line of the page");
            return;
        }
        const TScorePages *pagesBefore = editor.Pages();
        const int64_t filledBefore = pagesBefore->LinesFilled();
        const auto started = std::chrono::steady_clock::now();
        if (!editorForm.ShowBarProperties(false)) {
            state.SkipWithError("the bar properties were not taken");
            return;
        }
        // The page in view comes back as idle time lays the score out again.
        while (editor.Pages()->PageCount() < BarPage && editor.Pages()->IdleWork())
            QCoreApplication::processEvents();
        paint();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // A page engine made anew counts from nothing.
        filled += editor.Pages()->LinesFilled() - (editor.Pages() == pagesBefore ? filledBefore : 0);
        steps = song->UndoStore.UndoList().Count();
    }
    state.counters["ms/OK"] = ms / double(state.iterations());
    state.counters["lines filled"] = double(filled) / double(state.iterations());
    state.counters["steps"] = double(steps);
}

}  // namespace

BENCHMARK(BarPropertiesOnPage40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SortExtracts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
