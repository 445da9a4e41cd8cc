// Undo and redo on the orchestral song (36 tracks): the largest records of
// the part appliers, all notes of the busiest track and all controllers of
// the part that holds the most, pushed (built and applied as the edit does
// it, then taken by the store), undone and redone through the song window;
// each must stay within a frame (16 ms). And the store's bytes with 9 and
// with 100 records of everyday edits kept: bounded by the depth and by what
// the edits touched, never a copy of the song.
#include "benchapp.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undokinds.h"
#include "editing/undowindow.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchundo {

using TBenchWindow = TBenchUndoWindow;

// The orchestral song with an undo store of the depth.
std::unique_ptr<TTapeSong> OrchestralSong(int32_t depth)
{
    return ImportOrchestralSong(depth);
}

// Track counts from 1 and Index from 0, as the loops over the song use them. Part points into the
// song and is not owned, so a reference must not outlive the song; it stays null when the song has
// no parts.
struct TPartRef {
    int32_t Track = 0;
    int32_t Index = 0;
    TPart *Part = nullptr;
};

// The part with the most counters in the collection the getter picks.
template <class Get>
TPartRef Busiest(TTapeSong &song, Get get)
{
    // Size is the number of counters, not of messages: a part with 100 counters of one message
    // each beats one with 60 counters of three. Only a strictly larger count replaces the best, so
    // the first part found wins a tie. The null test comes first because best has no part to
    // compare with yet.
    TPartRef best;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int32_t i = 0; i < song.Track(t)->Parts->Count(); ++i) {
            TPart *part = song.GetPart(t, i);
            if (!best.Part || get(*part).Count() > get(*best.Part).Count())
                best = {t, i, part};
        }
    return best;
}

std::vector<std::unique_ptr<TNoteMsg>> NotesOf(TPart &part)
{
    // Pairs each note-on with its note-off and returns independent note objects, which stay valid
    // while the part is edited. A note-on without a matching note-off is left out. The length is
    // the distance between the two ticks: on at 480 and off at 720 gives 240.
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    TMidiCounterColl &list = *part.Notes;
    for (int i = 0; i < list.Count(); ++i) {
        const TMidiCounter *counter = list.Counter(i);
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg &on = *counter->Msgs.Msg(j);
            const TMidiMsg *found = nullptr, *off = nullptr;
            int32_t onTick = 0, offTick = 0;
            if (on.EffectiveStatus() == 0x90 &&
                list.FindNoteStartingAt(counter->Tick, on.Data1, found, off, onTick, offTick) == 1 && off)
                notes.push_back(std::make_unique<TNoteMsg>(on.Data1, on.Data2, off->Data2, counter->Tick,
                                                           offTick - counter->Tick, on.Flags, on.Attributes.get(), 0));
        }
    }
    return notes;
}

// The busiest track's notes deleted, as an operation records it.
std::unique_ptr<TUndoBasisObject> DeleteTrackNotes(TTapeSong &song, int64_t &count)
{
    // Works on one part, the one with the most note counters, and not on all the parts of its
    // track.
    const TPartRef ref = Busiest(song, [](TPart &p) -> TMidiCounterColl & { return *p.Notes; });
    auto notes = std::make_unique<TUndoNotenObject>(13313, ukNotes, 2);
    notes->Track = ref.Track;
    notes->PartIndex = ref.Index;
    // The notes are gathered before the first deletion, so the loop below never walks the list it
    // is changing.
    const auto existing = NotesOf(*ref.Part);
    for (const auto &note : existing)
        DeleteNoteInto(song, *notes, *ref.Part, *note);
    // Counts the notes that were paired and handed to the applier, which can be fewer than the
    // note-ons in the part.
    count = int64_t(existing.size());
    auto record = std::make_unique<TUndoBasisObject>(13313, ukCompound, 0);
    record->Items.Add(std::move(notes));
    return record;
}

// The controllers of the part holding the most deleted, as an operation records it.
std::unique_ptr<TUndoBasisObject> DeletePartControllers(TTapeSong &song, int64_t &count)
{
    const TPartRef ref = Busiest(song, [](TPart &p) -> TMidiCounterColl & { return *p.Ctrls; });
    auto ctrls = std::make_unique<TUndoNotenObject>(13341, ukCtrl, 2);
    ctrls->Track = ref.Track;
    ctrls->PartIndex = ref.Index;
    // Copied out first for the same reason as the notes: the edits below change the collection
    // that this loop reads.
    std::vector<TCtrlMsg> events;
    for (int i = 0; i < ref.Part->Ctrls->Count(); ++i) {
        const TMidiCounter *counter = ref.Part->Ctrls->Counter(i);
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg &m = *counter->Msgs.Msg(j);
            // The event carries the message's own status, data and tick, and ckDeleted marks it as
            // a removal.
            events.emplace_back(m.Status, m.Data1, m.Data2, 255, 255, counter->Tick, TCtrlMsg::ckDeleted);
        }
    }
    for (const TCtrlMsg &event : events)
        CtrlEditInto(song, *ctrls, *ref.Part, event);
    count = int64_t(events.size());
    auto record = std::make_unique<TUndoBasisObject>(13341, ukCompound, 0);
    record->Items.Add(std::move(ctrls));
    return record;
}

using TEdit = std::unique_ptr<TUndoBasisObject> (*)(TTapeSong &, int64_t &);

// Names the step that is timed; the steps that bring the song back into position run with the
// clock stopped.
enum class TStep { Push, Undo, Redo };

// Keeps one rule for all three cases: every iteration starts and ends with the edit applied. The
// push before the loop sets this up, and each case pairs its timed step with the opposite one, so
// any number of iterations can follow each other.
void RunLargeRecord(benchmark::State &state, TEdit edit, TStep step)
{
    // The song is declared before the window that refers to it, so it is destroyed after it.
    auto song = OrchestralSong(9);
    TBenchWindow window(*song);
    int64_t events = 0;
    // The edit function changes the song while it builds the record; the push then hands over a
    // record that is already applied.
    PushUndo(window, edit(*song, events));
    for (auto _ : state) {
        switch (step) {
        // The undo must come first, or the edit would search a song whose events are already gone.
        // The timed part covers finding the part, building and applying the record, and the push.
        case TStep::Push:
            state.PauseTiming();
            UndoRedo(window, true);   // the song as before the edit
            state.ResumeTiming();
            PushUndo(window, edit(*song, events));
            break;
        case TStep::Undo:
            UndoRedo(window, true);
            state.PauseTiming();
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
    state.counters["events"] = double(events);
    // Read after the loop, when the edit is applied again and its record is back on the undo list.
    state.counters["record_bytes"] = double(UndoRecordBytes(*song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)));
}

// Everyday edits: ten notes changed and four inserted in turn in the parts.
std::unique_ptr<TUndoBasisObject> EverydayEdit(TTapeSong &song, int n)
{
    // Gathered again on every call, since earlier edits change the counter counts. The call number
    // goes round the parts in turn: with 30 eligible parts, n = 31 takes the second.
    std::vector<TPartRef> parts;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int32_t i = 0; i < song.Track(t)->Parts->Count(); ++i)
            if (song.GetPart(t, i)->Notes->Count() > 20)
                parts.push_back({t, i, song.GetPart(t, i)});
    const TPartRef &ref = parts[size_t(n) % parts.size()];
    const auto existing = NotesOf(*ref.Part);
    auto changed = std::make_unique<TUndoNotenObject>(13314, ukNotes, 3);
    changed->Track = ref.Track;
    changed->PartIndex = ref.Index;
    for (int k = 0; k < 10; ++k) {
        // Spreads the changes over the part and shifts them with n: for n = 2 and k = 3 the index
        // is 14 + 39 = 53, which in a part of 50 notes picks note 3.
        const TNoteMsg &old = *existing[size_t(n * 7 + k * 13) % existing.size()];
        // The new velocity always differs from the old and stays within 1 to 126, so it never
        // becomes 0, which MIDI reads as a note-off. For example 80 becomes 90, and 120 becomes 1
        // + 129 % 126 = 4.
        ChangeNoteInto(song, *changed, *ref.Part,
                       TNoteMsg(old.Key, uint8_t(1 + (old.Velocity + 9) % 126), old.OffVelocity, old.StartTick,
                                old.Length, old.Flags, nullptr, 0));
    }
    auto inserted = std::make_unique<TUndoNotenObject>(13312, ukNotes, 1);
    inserted->Track = ref.Track;
    inserted->PartIndex = ref.Index;
    // For n = 5 the four notes start at 480, 576, 672 and 768 with keys 40 to 43. A key moves on
    // by 96 ticks with each n and lasts 90, so inserted notes of the same key do not overlap
    // between calls.
    for (int k = 0; k < 4; ++k)
        InsertNoteInto(song, *inserted, *ref.Part, TNoteMsg(uint8_t(40 + k), 80, 0, 96 * (n + k), 90, 0, nullptr, 0));
    auto record = std::make_unique<TUndoBasisObject>(13310, ukCompound, 0);
    record->Items.Add(std::move(changed));
    record->Items.Add(std::move(inserted));
    return record;
}

// The bytes of the song's events, for comparison.
double SongEventBytes(TTapeSong &song)
{
    // Counts the structures in use only, not spare capacity or memory that a message holds
    // elsewhere, so the figure is a lower bound.
    double bytes = 0;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int32_t i = 0; i < song.Track(t)->Parts->Count(); ++i)
            for (const TMidiCounterColl *list : {static_cast<TMidiCounterColl *>(song.GetPart(t, i)->Notes.get()),
                                                 static_cast<TMidiCounterColl *>(song.GetPart(t, i)->Ctrls.get())})
                for (const TMidiCounter *counter : *list)
                    bytes += sizeof(TMidiCounter) + double(counter->Msgs.Count()) * sizeof(TMidiMsg);
    return bytes;
}

// Pushes 120 edits, more than either registered depth, so the store is full when it is measured:
// at depth 9 the last 9 remain, at depth 100 the last 100. A depth above 120 would need more
// pushes, because the results divide by the depth and not by a counted number of records.
void StoreBytes(benchmark::State &state)
{
    const int32_t depth = int32_t(state.range(0));
    auto song = OrchestralSong(depth);
    TBenchWindow window(*song);
    size_t bytes = 0;
    for (auto _ : state) {
        for (int n = 0; n < 120; ++n)
            PushUndo(window, EverydayEdit(*song, n));
        // Measured before the undo loop below, while the records are still in the store.
        bytes = UndoStoreBytes(song->UndoStore);
        state.PauseTiming();
        // Undoes until nothing is left to undo. Edits whose records the store has already dropped
        // stay in the song.
        while (UndoRedo(window, true)) {
        }
        song->UndoStore.Clear();
        state.ResumeTiming();
    }
    state.counters["records"] = double(depth);
    state.counters["store_bytes"] = double(bytes);
    state.counters["bytes_per_record"] = double(bytes) / depth;
    state.counters["song_event_bytes"] = SongEventBytes(*song);
}

}   // namespace benchundo

static void BM_UndoLargeRecord(benchmark::State &state, benchundo::TEdit edit, benchundo::TStep step)
{
    benchundo::RunLargeRecord(state, edit, step);
}

static void BM_UndoStoreBytes(benchmark::State &state)
{
    benchundo::StoreBytes(state);
}

// The second argument becomes the end of the reported name, as in
// BM_UndoLargeRecord/PushTrackNotes; those after it are passed on behind the state.
BENCHMARK_CAPTURE(BM_UndoLargeRecord, PushTrackNotes, benchundo::DeleteTrackNotes, benchundo::TStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoLargeRecord, UndoTrackNotes, benchundo::DeleteTrackNotes, benchundo::TStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoLargeRecord, RedoTrackNotes, benchundo::DeleteTrackNotes, benchundo::TStep::Redo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoLargeRecord, PushPartControllers, benchundo::DeletePartControllers, benchundo::TStep::Push)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoLargeRecord, UndoPartControllers, benchundo::DeletePartControllers, benchundo::TStep::Undo)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoLargeRecord, RedoPartControllers, benchundo::DeletePartControllers, benchundo::TStep::Redo)
    ->Unit(benchmark::kMillisecond);
// One iteration is already 120 edits, and the reported time covers building, applying and pushing
// all of them.
BENCHMARK(BM_UndoStoreBytes)->Arg(9)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
