// Bars across the orchestral song (36 tracks): 4 bars inserted at bar 2,
// 4 bars removed from bar 2, 8 bars (from bar 3) pasted 4 times at bar 20 in
// each paste mode and bars 5 to 7 changed to 1/8 bars, each built, applied and
// pushed as the song window does it, then undone and redone. Each step must stay within a frame
// (16 ms); the counter gives the bytes the record keeps.
#include "benchapp.h"
#include "document/song.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/song/songtimeline.h"
#include "song/document/clips.h"
#include "song/maps/timesigmap.h"
#include "editing/undokinds.h"
#include "editing/undowindow.h"
#include "song/document/undostore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace benchsongbars {

using TBarsEdit = std::unique_ptr<TUndoBasisObject> (*)(TTapeSong &song);

// The time signature travels as one number, numerator plus 256 times denominator: 4/4 is 4 + 256 *
// 4 = 1028.
std::unique_ptr<TUndoBasisObject> InsertFourBars(TTapeSong &song)
{
    return DoInsertBars(song, 2, 4, 4 + 256 * 4);
}

std::unique_ptr<TUndoBasisObject> RemoveFourBars(TTapeSong &song)
{
    return DoRemoveBars(song, 2, 4);
}

// Bars 3 to 10 of the song, copied once (every run reads the same song).
const TTapeClip &EightBars(TTapeSong &song)
{
    // Kept for the whole process, so the paste benchmarks share one clip. The first call fills it
    // from the song it is given; later calls ignore their argument. That first call comes from the
    // untimed edit in RunBarsEdit, on a song not yet edited, so the copying never enters a
    // measured time.
    static std::unique_ptr<TTapeClip> clip;
    if (!clip) {
        clip = std::make_unique<TTapeClip>(64);
        song.CopyBarsToClip(3, 8, 4, true, *clip);
        // The clip's events are placed in ticks of the source song, so the clip has to carry that
        // song's resolution with it.
        clip->ClipTicksPerQuarter = song.ppQTickerRes;
    }
    return *clip;
}

// Four copies of the eight-bar clip make 32 bars from bar 20 on; the two pastes below differ from
// this one in the mode alone.
std::unique_ptr<TUndoBasisObject> PasteInserted(TTapeSong &song)
{
    return DoPasteBarsToSong(song, EightBars(song), 4, 20, TBarPasteMode::Insert);
}

std::unique_ptr<TUndoBasisObject> PasteMixed(TTapeSong &song)
{
    return DoPasteBarsToSong(song, EightBars(song), 4, 20, TBarPasteMode::Mix);
}

std::unique_ptr<TUndoBasisObject> PasteReplacing(TTapeSong &song)
{
    return DoPasteBarsToSong(song, EightBars(song), 4, 20, TBarPasteMode::Replace);
}

std::unique_ptr<TUndoBasisObject> ThreeFourBars(TTapeSong &song)
{
    // The range is given as start and length in ticks. The start of bar 8 is its end, so bars 5, 6
    // and 7 change and bar 8 does not. The new signature 1/8 is 1 + 256 * 8 = 2049.
    const int32_t start = song.TaktArtList.BarToTick(5);
    return DoChangeTaktartRange(song, start, song.TaktArtList.BarToTick(8) - start, 1 + 256 * 8);
}

// Chooses which part of the undo and redo cycle the clock sees; the rest of the cycle runs with
// the timer paused.
enum class TBarsStep { Push, Undo, Redo };

// Every iteration starts and ends with the edit applied. Each step therefore pairs its timed half
// with an untimed opposite, and the song neither grows nor shrinks however many iterations run.
void RunBarsEdit(benchmark::State &state, TBarsEdit edit, TBarsStep step)
{
    auto song = ImportOrchestralSong(9);
    song->EnsureScoreData();
    TBenchUndoWindow window(*song);
    // Applied once before the timing starts, so that the first iteration already has an edit to
    // undo.
    PushUndo(window, edit(*song));
    for (auto _ : state) {
        switch (step) {
        case TBarsStep::Push:
            state.PauseTiming();
            // Without this undo every iteration would edit the result of the last one, and four
            // inserted bars would become eight, then twelve.
            UndoRedo(window, true);
            state.ResumeTiming();
            // The edit is built inside the call, so its construction is timed along with the push.
            PushUndo(window, edit(*song));
            break;
        case TBarsStep::Undo:
            UndoRedo(window, true);
            state.PauseTiming();
            // Puts the edit back for the next iteration's undo.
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
    // Read once after the loop, when the edit stands applied whichever step was measured. It is a
    // plain value, not divided by the iterations.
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

// Registers the three steps of one edit, pasting the step before the name: ThreeFourRange gives
// PushThreeFourRange, UndoThreeFourRange and RedoThreeFourRange. The last line has no semicolon
// because the place of use supplies it.
#define SONGBARS_BENCH(name, edit)                                                                                    \
    BENCHMARK_CAPTURE(BM_SongBars, Push##name, edit, benchsongbars::TBarsStep::Push)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_SongBars, Undo##name, edit, benchsongbars::TBarsStep::Undo)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_SongBars, Redo##name, edit, benchsongbars::TBarsStep::Redo)->Unit(benchmark::kMillisecond)
SONGBARS_BENCH(EightPastedFourTimesInserted, benchsongbars::PasteInserted);
SONGBARS_BENCH(EightPastedFourTimesMixed, benchsongbars::PasteMixed);
SONGBARS_BENCH(EightPastedFourTimesReplacing, benchsongbars::PasteReplacing);
SONGBARS_BENCH(ThreeFourRange, benchsongbars::ThreeFourBars);
