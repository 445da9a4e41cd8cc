// Edit operations on the orchestral song (36 tracks), each built, applied
// and pushed as an editor does it, then undone and redone through the song
// window: a marked chord moved, the whole song transposed, a controller
// range deleted. Each step must stay within a frame (16 ms). The counters
// give the bytes the record keeps and the store's bytes after nine such edits.
#include "benchapp.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "editing/undowindow.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchedits {

using TEditWindow = TBenchUndoWindow;

// Score data is made here, before the edits, because MoveMarkedChord dereferences GetScoreData(0).
std::unique_ptr<TTapeSong> ImportedOrchestralSong(int32_t depth)
{
    auto song = ImportOrchestralSong(depth);
    song->EnsureScoreData();
    return song;
}

// A chord of the song: notes of one part starting together (song tick, keys).
struct TChord {
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t Tick = 0;
    std::vector<uint8_t> Keys;
};

// Visits tracks from 1 to TrackCount inclusive and takes the note-on keys at each counter as one
// chord. Without any note-on the result keeps Track 0 and no keys.
TChord BiggestChord(TTapeSong &song)
{
    TChord best;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int32_t p = 0; p < song.Track(t)->Parts->Count(); ++p) {
            const TPart &part = *song.GetPart(t, p);
            for (int i = 0; i < part.Notes->Count(); ++i) {
                const TMidiCounter &counter = *part.Notes->Counter(i);
                std::vector<uint8_t> keys;
                for (int j = 0; j < counter.Msgs.Count(); ++j)
                    if (counter.Msgs.Msg(j)->EffectiveStatus() == 0x90)
                        keys.push_back(counter.Msgs.Msg(j)->Data1);
                // The strict comparison keeps the earliest chord among equals. Counter ticks count
                // from the part's start, so a counter at 480 in a part starting at 1920 gives song
                // tick 2400.
                if (keys.size() > best.Keys.size())
                    best = {t, p, part.PartStart + counter.Tick, keys};
            }
        }
    return best;
}

// The chord marked as a score editor marks it.
void MarkChord(const TChord &chord, TMarkedList &marked)
{
    for (uint8_t key : chord.Keys) {
        TScoreHitRec hit;
        hit.PositionKey = chord.Tick;
        hit.Tick = chord.Tick;
        hit.Key = key;
        hit.Track = chord.Track;
        hit.PartIndex = chord.PartIndex;
        marked.InsertMarked(std::make_unique<TMarkedNotenObj>(hit));
    }
}

using TEdit = std::unique_ptr<TUndoBasisObject> (*)(TTapeSong &song);

std::unique_ptr<TUndoBasisObject> MoveMarkedChord(TTapeSong &song)
{
    // The static makes the search run once per process, on the first call. Later calls reuse its
    // track, part, tick and keys even for another song object, so they rely on the songs being
    // imported alike.
    static const TChord chord = BiggestChord(song);
    TMarkedList marked;
    MarkChord(chord, marked);
    auto record = NewCompound(13310);
    // The distance is a quarter of a quarter note: at a resolution of 480 the chord moves by 120
    // ticks.
    DoMoveMarkedNotes(song, *record, 0, *song.GetScoreData(0), true, marked, song.ppQTickerRes / 4, 1, 0, 0, 0);
    return record;
}

std::unique_ptr<TUndoBasisObject> TransposeSong(TTapeSong &song)
{
    return DoTransposeSong(song, 2, true);
}

// All controllers of the part holding the most, over its whole range.
std::unique_ptr<TUndoBasisObject> DeleteControllerRange(TTapeSong &song)
{
    int32_t track = 0, index = 0;
    TPart *best = nullptr;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int32_t p = 0; p < song.Track(t)->Parts->Count(); ++p)
            if (!best || song.GetPart(t, p)->Ctrls->Count() > best->Ctrls->Count()) {
                best = song.GetPart(t, p);
                track = t;
                index = p;
            }
    (void)index;
    // The song must hold at least one part, since best is dereferenced below. Among parts with
    // equally many controllers the first one wins.
    auto record = NewCompound(13351);
    // The +1 counts the end tick too: a part from 1920 to 3839 gives 1920 ticks. A null result
    // leaves the compound empty, which RunEdit reports as an edit without effect.
    if (auto deleted = DeleteCtrlsInRange(song, track, *best, best->PartEnd - best->PartStart + 1, best->PartStart))
        record->Items.Add(std::move(deleted));
    return record;
}

// Selects which part of the edit cycle RunEdit times; the opposite step runs with the clock
// paused.
enum class TStep { Push, Undo, Redo };

// Import and first edit happen before the loop and stay out of the timing. Each round begins and
// ends with the edit applied, so whichever step is timed always finds the same state.
void RunEdit(benchmark::State &state, TEdit edit, TStep step)
{
    auto song = ImportedOrchestralSong(9);
    TEditWindow window(*song);
    PushUndo(window, edit(*song));
    // Stops a run that would otherwise time an empty record and report a meaninglessly good
    // result.
    if (song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Items.Count() == 0)
        throw std::runtime_error("the edit changed nothing");
    for (auto _ : state) {
        switch (step) {
        case TStep::Push:
            state.PauseTiming();
            // The previous edit is taken back first. Otherwise repeated pushes would add up, a
            // transposition by 2 becoming 4, then 6. The timed part covers both building the
            // record and pushing it.
            UndoRedo(window, true);
            state.ResumeTiming();
            PushUndo(window, edit(*song));
            break;
        case TStep::Undo:
            UndoRedo(window, true);
            state.PauseTiming();
            // Redoing restores the applied edit, so the next round has something to undo.
            UndoRedo(window, false);
            state.ResumeTiming();
            break;
        case TStep::Redo:
            state.PauseTiming();
            UndoRedo(window, true);
            state.ResumeTiming();
            UndoRedo(window, false);
            break;
        }
    }
    state.counters["record_bytes"] = double(UndoRecordBytes(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)));
}

// Nine of the edits in turn, three of each, all kept: the store's bytes.
void StoreOfEdits(benchmark::State &state)
{
    auto song = ImportedOrchestralSong(9);
    TEditWindow window(*song);
    size_t bytes = 0;
    for (auto _ : state) {
        // Edits 0, 3 and 6 move the chord, 1, 4 and 7 transpose, and 2, 5 and 8 delete
        // controllers. Nothing is undone in between, so each edit works on the song as its
        // predecessors left it.
        for (int n = 0; n < 9; ++n)
            PushUndo(window, n % 3 == 0 ? MoveMarkedChord(*song) : n % 3 == 1 ? TransposeSong(*song)
                                                                             : DeleteControllerRange(*song));
        // Measured while all nine edits are still applied, before the unwinding below.
        bytes = UndoStoreBytes(song->UndoStore);
        state.PauseTiming();
        // Undoes until UndoRedo returns false, with the clock paused, then empties the store, so
        // another round would not count records from this one.
        while (UndoRedo(window, true)) {
        }
        song->UndoStore.Clear();
        state.ResumeTiming();
    }
    state.counters["store_bytes"] = double(bytes);
}

}   // namespace benchedits

static void BM_Edit(benchmark::State &state, benchedits::TEdit edit, benchedits::TStep step)
{
    benchedits::RunEdit(state, edit, step);
}

static void BM_EditStoreBytes(benchmark::State &state)
{
    benchedits::StoreOfEdits(state);
}

// Each capture binds one edit and one step to BM_Edit, and its second argument becomes the suffix
// of the reported name. The three edits with three steps each make nine benchmarks.
BENCHMARK_CAPTURE(BM_Edit, PushMarkedChordMoved, benchedits::MoveMarkedChord, benchedits::TStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, UndoMarkedChordMoved, benchedits::MoveMarkedChord, benchedits::TStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, RedoMarkedChordMoved, benchedits::MoveMarkedChord, benchedits::TStep::Redo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, PushSongTransposed, benchedits::TransposeSong, benchedits::TStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, UndoSongTransposed, benchedits::TransposeSong, benchedits::TStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, RedoSongTransposed, benchedits::TransposeSong, benchedits::TStep::Redo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, PushControllerRangeDeleted, benchedits::DeleteControllerRange, benchedits::TStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, UndoControllerRangeDeleted, benchedits::DeleteControllerRange, benchedits::TStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, RedoControllerRangeDeleted, benchedits::DeleteControllerRange, benchedits::TStep::Redo)
    ->Unit(benchmark::kMillisecond);
// A single iteration is enough because the result of interest is the byte counter, not a time
// averaged over many rounds.
BENCHMARK(BM_EditStoreBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
