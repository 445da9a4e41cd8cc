// Bars across the orchestral song (36 tracks): 4 bars inserted at bar 2 and
// 4 bars removed from bar 2, each built, applied and pushed as the song
// window does it, then undone and redone. Each step must stay within a frame
// (16 ms); the counter gives the bytes the record keeps.
#include "benchapp.h"
#include "document/song.h"
#include "editing/songbars.h"
#include "editing/undokinds.h"
#include "editing/undowindow.h"
#include "song/document/undostore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace benchsongbars {

using TBarsEdit = std::unique_ptr<TUndoBasisObject> (*)(TTapeSong &song);

std::unique_ptr<TUndoBasisObject> InsertFourBars(TTapeSong &song)
{
    return DoInsertBars(song, 2, 4, 4 + 256 * 4);
}

std::unique_ptr<TUndoBasisObject> RemoveFourBars(TTapeSong &song)
{
    return DoRemoveBars(song, 2, 4);
}

enum class TBarsStep { Push, Undo, Redo };

void RunBarsEdit(benchmark::State &state, TBarsEdit edit, TBarsStep step)
{
    auto song = ImportOrchestralSong(9);
    song->GetScoreData(0);
    TBenchUndoWindow window(*song);
    PushUndo(window, edit(*song));
    for (auto _ : state) {
        switch (step) {
        case TBarsStep::Push:
            state.PauseTiming();
            UndoRedo(window, true);
            state.ResumeTiming();
            PushUndo(window, edit(*song));
            break;
        case TBarsStep::Undo:
            UndoRedo(window, true);
            state.PauseTiming();
            UndoRedo(window, false);
            state.ResumeTiming();
            break;
        case TBarsStep::Redo:
            state.PauseTiming();
            UndoRedo(window, true);
            state.ResumeTiming();
            UndoRedo(window, false);
            break;
        }
    }
    state.counters["record_bytes"] = double(UndoRecordBytes(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)));
}

}   // namespace benchsongbars

static void BM_SongBars(benchmark::State &state, benchsongbars::TBarsEdit edit, benchsongbars::TBarsStep step)
{
    benchsongbars::RunBarsEdit(state, edit, step);
}

BENCHMARK_CAPTURE(BM_SongBars, PushFourInserted, benchsongbars::InsertFourBars, benchsongbars::TBarsStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongBars, UndoFourInserted, benchsongbars::InsertFourBars, benchsongbars::TBarsStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongBars, RedoFourInserted, benchsongbars::InsertFourBars, benchsongbars::TBarsStep::Redo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongBars, PushFourRemoved, benchsongbars::RemoveFourBars, benchsongbars::TBarsStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongBars, UndoFourRemoved, benchsongbars::RemoveFourBars, benchsongbars::TBarsStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SongBars, RedoFourRemoved, benchsongbars::RemoveFourBars, benchsongbars::TBarsStep::Redo)
    ->Unit(benchmark::kMillisecond);
