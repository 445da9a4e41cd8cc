// The page editor on the orchestral file repeated nine times (36 tracks,
// about 100 pages), in a 1200 x 800 view at the printed size of a 96-dpi screen:
//   EditorOpen           the song bound and the view painted: the first page
//                        laid out first, the rest left for idle time
//   EditorScrollStep     a wheel step down or up on page 40, repainted (the
//                        pictures of the pages near the view are kept)
//   EditorZoomStep       a zoom step in or out on page 40, repainted (every
//                        picture made anew at the new zoom)
//   EditorEditOnPage40   a note inserted on page 40 through the edit
//                        operations (one undo step), the lines holding it laid
//                        out again and the view repainted; then undone the
//                        same way: the figure is one of the two; the changed
//                        band of the page's picture is painted again. The
//                        idle steps after each (the note size checked, what
//                        the change replaced freed) are timed apart
// Counters: lines laid out and refilled and staves' bars built per step, the
// pictures' memory; for the edit, its time to the relaid-out pages and the
// repaint's time apart.
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/globals.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int EditorCopies = 9;
constexpr int EditorPage = 40;

// The song in an editor with the whole score laid out, page 40 in the view.
struct TEditorBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(EditorCopies);
    TBenchScoreEditorHost Host{*Song};
    TScoreEditor Editor{nullptr, Host};
    TEditorBench()
    {
        Editor.resize(1200, 800);
        Editor.SetSong(Song.get(), 0);
        Editor.LayOutAll();
        Editor.SetZoom(96.0 / 600);
        Editor.ScrollToPage(EditorPage - 1, true);
        (void)Editor.Grab(1);
    }
};

TEditorBench &SharedEditor()
{
    return BenchFixture<TEditorBench>();
}

void EditorOpen(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    auto song = ImportTiledOrchestralSong(EditorCopies);
    TBenchScoreEditorHost host(*song);
    int pages = 0;
    for (auto _ : state) {
        TScoreEditor editor(nullptr, host);
        editor.resize(1200, 800);
        editor.SetSong(song.get(), 0);
        editor.SetZoom(96.0 / 600);
        benchmark::DoNotOptimize(editor.Grab(1));
        pages = editor.Pages()->PageCount();
    }
    state.counters["pages laid out"] = pages;
}

void EditorScrollStep(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TScoreEditor &e = SharedEditor().Editor;
    e.ScrollToPage(EditorPage - 1, true);
    (void)e.Grab(1);
    const int64_t laidOut = e.Pages()->LinesLaidOut();
    bool down = true;
    for (auto _ : state) {
        e.MouseWheelAt({}, down ? -120 : 120);
        down = !down;
        benchmark::DoNotOptimize(e.Grab(1));
    }
    state.counters["lines laid out"] = double(e.Pages()->LinesLaidOut() - laidOut) / double(state.iterations());
    state.counters["picture MB"] = double(e.Pictures().Bytes()) / (1024.0 * 1024.0);
}

void EditorZoomStep(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TScoreEditor &e = SharedEditor().Editor;
    e.SetZoomSteps({0.08, 0.1, 0.12, 0.14, 0.16, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6});
    e.ScrollToPage(EditorPage - 1, true);
    const int64_t laidOut = e.Pages()->LinesLaidOut();
    bool in = true;
    double megabytes = 0;
    for (auto _ : state) {
        if (in)
            e.ZoomIn();
        else
            e.ZoomOut();
        in = !in;
        benchmark::DoNotOptimize(e.Grab(1));
        megabytes = std::max(megabytes, double(e.Pictures().Bytes()) / (1024.0 * 1024.0));
    }
    state.counters["lines laid out"] = double(e.Pages()->LinesLaidOut() - laidOut) / double(state.iterations());
    state.counters["picture MB"] = megabytes;
    state.counters["zoom"] = e.Zoom();
}

void EditorEditOnPage40(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TEditorBench &bench = SharedEditor();
    TScoreEditor &e = bench.Editor;
    e.SetZoom(96.0 / 600);
    e.ScrollToPage(EditorPage - 1, true);
    (void)e.Grab(1);
    // A staff with a part in the middle bar of the page's first line.
    const TPageLineObject &line = e.Pages()->Line(EditorPage, 0);
    const TScorePages::TLineBox box = e.Pages()->LineBox(EditorPage, 0);
    const TBarInfoObject &bar = *line.Bars->Bar(line.Bars->Count() / 2);
    TScoreHit hit;
    for (int s = 0; s < line.StaffCount() && !hit.Found(); ++s) {
        const TPageLineTrackObject &staff = *line.Staff(s);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        const double ns = e.Pages()->NoteSize();
        if (e.LocateStaffAt(EditorPage, box.Left + int32_t((bar.X + 4) * ns), box.Top + int32_t((staff.yOffset + 40) * ns)) &&
            e.Hit().PartStart >= 0)
            hit = e.Hit();
    }
    if (!hit.Found()) {
        state.SkipWithError("no part on page 40");
        return;
    }
    const int32_t tick = bar.StartTick;
    const int64_t laidOut = e.Pages()->LinesLaidOut();
    double refilled = 0, repainted = 0, editMs = 0, paintMs = 0, idleMs = 0;
    bool insert = true;
    // A key the staff's part does not sound at the tick.
    int key = -1;
    for (int k = 40; k < 100 && key < 0; ++k)
        if (e.InsertNote(hit, tick, k, e.NoteLength()))
            key = k;
    if (key < 0) {
        state.SkipWithError("no note could be inserted");
        return;
    }
    insert = false;
    const int64_t builtBefore = e.Pages()->StaffBarsBuilt();
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const TClock::time_point started = TClock::now();
        if (insert) {
            if (!e.InsertNote(hit, tick, key, e.NoteLength())) {
                state.SkipWithError("the note was not inserted");
                return;
            }
        } else {
            // As Edit > Undo does: the record applied, its change published.
            TUndoBasisObject *step = bench.Song->UndoStore.PopUndo();
            const TUndoOutcome outcome = ApplyUndoRecord(*step, *bench.Song, *bench.Song, true, {});
            bench.Song->Changes.Publish(ChangeOfUndo(*bench.Song, *step, outcome, true));
            bench.Song->UndoStore.Clear();
        }
        insert = !insert;
        refilled += e.Pages()->LinesRefilled();
        repainted += double(e.ChangedPages().size());
        const TClock::time_point edited = TClock::now();
        benchmark::DoNotOptimize(e.Grab(1));
        editMs += std::chrono::duration<double, std::milli>(edited - started).count();
        paintMs += std::chrono::duration<double, std::milli>(TClock::now() - edited).count();
        // The editor's idle steps, as the event loop runs them before the next key.
        state.PauseTiming();
        const TClock::time_point idle = TClock::now();
        for (int step = 0; step < 100 && e.Pages()->IdleWork(); ++step)
            QCoreApplication::processEvents();
        idleMs += std::chrono::duration<double, std::milli>(TClock::now() - idle).count();
        state.ResumeTiming();
    }
    // The song as it was: the next run (the harness runs the function again
    // with more iterations) starts from the same notes, so that its figures
    // do not depend on how many runs came before and how many steps each made.
    if (!insert) {
        TUndoBasisObject *step = bench.Song->UndoStore.PopUndo();
        const TUndoOutcome outcome = ApplyUndoRecord(*step, *bench.Song, *bench.Song, true, {});
        bench.Song->Changes.Publish(ChangeOfUndo(*bench.Song, *step, outcome, true));
        bench.Song->UndoStore.Clear();
        (void)e.Grab(1);
    }
    const double runs = double(state.iterations());
    state.counters["lines refilled"] = refilled / runs;
    state.counters["staff bars built"] = double(e.Pages()->StaffBarsBuilt() - builtBefore) / runs;
    state.counters["edit and relayout ms"] = editMs / runs;
    state.counters["repaint ms"] = paintMs / runs;
    state.counters["idle ms"] = idleMs / runs;
    state.counters["lines laid out"] = double(e.Pages()->LinesLaidOut() - laidOut) / runs;
    state.counters["pages repainted"] = repainted / runs;
    state.counters["pages"] = e.Pages()->PageCount();
    state.counters["note size"] = e.Pages()->NoteSize();
    state.counters["score bars"] = bench.Song->GetScoreData(0)->FieldList->TotalBars();
    state.counters["song bars"] = bench.Song->TaktArtList.BarAtTick(bench.Song->LastTick());
    state.counters["picture MB"] = double(e.Pictures().Bytes()) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(EditorOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorEditOnPage40)->Unit(benchmark::kMillisecond)->UseRealTime();
