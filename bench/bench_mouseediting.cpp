// Editing by mouse in the page editor on the orchestral file repeated nine
// times (about 100 pages), page 40 in a 1200 x 800 view at the printed size
// of a 96-dpi screen, the note tool chosen:
//   MouseFeedbackMove    a pointer move over a staff of page 40 with the
//                        note feedback following it, repainted
//   MouseClickInsert     a click on page 40 entering a note (one undo step),
//                        its lines laid out again and the view repainted;
//                        then undone the same way: the figure is one of the two
// Counters: lines laid out and pages repainted per step.
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/globals.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int MouseBenchPage = 40;

struct TMouseBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(9);
    TBenchScoreEditorHost Host{*Song};
    TScoreEditor Editor{nullptr, Host};
    QPoint Spot;   // a view point on the first staff of page 40's first line
    int32_t SongBar = 1;   // the song bar under it
    TMouseBench()
    {
        Editor.resize(1200, 800);
        Editor.SetSong(Song.get(), 0);
        Editor.LayOutAll();
        Editor.SetZoom(96.0 / 600);
        Editor.ScrollToPage(MouseBenchPage - 1, true);
        Editor.SelectTool(8, false);
        const TPageLineObject &line = Editor.Pages()->Line(MouseBenchPage, 0);
        const TScorePages::TLineBox box = Editor.Pages()->LineBox(MouseBenchPage, 0);
        const TBarInfoObject &bar = *line.Bars->Bar(line.Bars->Count() / 2);
        SongBar = bar.BarNumber;
        const double ns = Editor.Pages()->NoteSize();
        const TPageLineTrackObject &staff = *line.Staff(0);
        Spot = Editor.ViewPointOf(MouseBenchPage, box.Left + int32_t((bar.X + bar.TotalWidth / 2) * ns),
                                  box.Top + int32_t((staff.yOffset + staff.yFirst + 30) * ns));
        (void)Editor.Grab(1);
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&Editor, &event);
    }
};

TMouseBench &SharedMouseBench()
{
    return BenchFixture<TMouseBench>();
}

void MouseFeedbackMove(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TMouseBench &bench = SharedMouseBench();
    TScoreEditor &e = bench.Editor;
    const int64_t laidOut = e.Pages()->LinesLaidOut(), painted = e.Pages()->LinesPainted();
    int step = 0;
    for (auto _ : state) {
        bench.Send(QEvent::MouseMove, bench.Spot + QPoint(step % 40, (step * 3) % 20), Qt::NoButton, Qt::NoButton);
        ++step;
        benchmark::DoNotOptimize(e.Grab(1));
    }
    const double runs = double(state.iterations());
    state.counters["lines laid out"] = double(e.Pages()->LinesLaidOut() - laidOut) / runs;
    state.counters["lines painted"] = double(e.Pages()->LinesPainted() - painted) / runs;
}

void MouseClickInsert(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TMouseBench &bench = SharedMouseBench();
    TScoreEditor &e = bench.Editor;
    // A step of the staff where the key is free at that time.
    const auto click = [&](QPoint at) {
        const int before = bench.Song->UndoStore.UndoList().Count();
        bench.Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        bench.Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        return bench.Song->UndoStore.UndoList().Count() == before + 1;
    };
    const auto undo = [&] {
        // As Edit > Undo does: the record applied, its change published.
        TUndoBasisObject *step = bench.Song->UndoStore.PopUndo();
        const TUndoOutcome outcome = ApplyUndoRecord(*step, *bench.Song, *bench.Song, true, {});
        bench.Song->Changes.Publish(ChangeOfUndo(*bench.Song, *step, outcome, true));
        bench.Song->UndoStore.Clear();
    };
    QPoint spot = bench.Spot;
    bool free = false;
    for (int k = 0; k < 24 && !free; ++k) {
        spot = bench.Spot + QPoint(0, k - 12);
        free = click(spot);
    }
    if (!free) {
        state.SkipWithError("no free key on the staff");
        return;
    }
    undo();
    const int64_t laidOut = e.Pages()->LinesLaidOut();
    double repainted = 0;
    bool insert = true;
    for (auto _ : state) {
        if (insert) {
            if (!click(spot)) {
                state.SkipWithError("the click entered no note");
                return;
            }
        } else {
            undo();
        }
        insert = !insert;
        repainted += double(e.ChangedPages().size());
        benchmark::DoNotOptimize(e.Grab(1));
    }
    const double runs = double(state.iterations());
    state.counters["lines laid out"] = double(e.Pages()->LinesLaidOut() - laidOut) / runs;
    state.counters["pages repainted"] = repainted / runs;
}

}  // namespace

BENCHMARK(MouseFeedbackMove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MouseClickInsert)->Unit(benchmark::kMillisecond)->UseRealTime();
