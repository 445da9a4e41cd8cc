// Seeded random sequences of edits on the orchestral song, each record built
// with the single-entry routines as an operation builds it, some undone on
// the way: after each edit the song saves in both forms and reads back (on
// the large song after every 15th), undoing all gives the song's text form
// back byte for byte, redoing all the text form after the edits. A failure
// names its seed.
#include "editharness.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds random compound undo records for one song. A call to Next draws how many sub-records to
// make, and each picks a part and one kind of edit, reads that part's present content to choose a
// target, and hands it to the single-entry routines with the record they fill. The draws come from
// one seeded generator, so adding, dropping or reordering a draw changes the rest of the sequence
// for a seed. The song is borrowed and must outlive the object.
class TRandomEdits {
public:
    // The parts are gathered once, as track and part numbers rather than pointers, and looked up
    // again for each sub-record. The list must not be empty. A part stays in it even when later
    // edits take its last note, which is why the note edits check for an empty part.
    TRandomEdits(TTapeSong &song, uint32_t seed) : song_(song), rng_(seed), parts_(PartsWithNotes(song)) {}

    // The sub-records are built one after another, so a later one chooses its target after the
    // earlier ones have run. A sub-record may hold no items, for example when notes were to be
    // deleted from a part that has none.
    std::unique_ptr<TUndoBasisObject> Next()
    {
        auto record = std::make_unique<TUndoBasisObject>(13310, ukCompound, 0);
        const int count = Int(1, 3);
        for (int i = 0; i < count; ++i)
            record->Items.Add(SubRecord());
        return record;
    }

    // Both bounds are included and low must not exceed high, so callers pass count - 1 and first
    // make sure that count is above zero. It is public so that RunEdits draws its undo choices
    // from the same seed. The standard fixes the output of mt19937 but not how the distribution
    // maps it, so a seed may give other edits with another standard library.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

private:
    std::unique_ptr<TUndoBasisObject> SubRecord()
    {
        const auto [track, index] = parts_[size_t(Int(0, int(parts_.size()) - 1))];
        TPart &part = *song_.GetPart(track, index);
        // Nine equally likely values: 0 to 7 have their own case and 8 lands in default. A new
        // kind of edit needs the upper bound raised together with its case.
        switch (Int(0, 8)) {
        case 0: return InsertNotes(part, track, index);
        case 1: return DeleteNotes(part, track, index);
        case 2: return ChangeNotes(part, track, index);
        case 3: return Controllers(part, track, index);
        case 4: return Lyrics(part, track, index);
        case 5: return Symbols(part, track, index);
        case 6: return Metas(part, track, index);
        case 7: return Sysex(part, track, index);
        default: return SplitNotes(part, track, index);
        }
    }

    // The tick counts from the start of the part, and the end is included: a part from 1920 to
    // 5760 gives 0 to 3840.
    int32_t Tick(const TPart &part) { return Int(0, part.PartEnd - part.PartStart); }

    // A tick where the list already holds something, or any tick.
    template <class List>
    int32_t BusyTick(const List &list, const TPart &part)
    {
        // The count is tested first, so an empty list never reaches Item with an invalid range. A
        // list with entries gives an occupied tick about half the time.
        return list.Count() > 0 && Int(0, 1) ? list.Item(Int(0, list.Count() - 1))->Tick : Tick(part);
    }

    std::unique_ptr<TUndoBasisObject> InsertNotes(TPart &part, int32_t track, int32_t index)
    {
        // The number after the kind states the action: in the note, lyric, meta and sysex edits 1
        // inserts, 2 deletes and 3 changes.
        auto record = PartRecord(ukNotes, 1, track, index);
        // Taken once before the loop, so notes inserted by this record are not picked as targets
        // for the next ones.
        const auto existing = JoinedNotes(part);
        for (int n = Int(1, 4); n > 0; --n) {
            int32_t start = Tick(part);
            uint8_t key = uint8_t(Int(30, 90));
            if (!existing.empty() && Int(0, 2) == 0) {   // on or over an existing note of its key
                const TNoteMsg &on = *existing[size_t(Int(0, int(existing.size()) - 1))];
                // Evaluated from left to right, so the start is either that of the existing note
                // or its middle: a note at 960 with length 241 gives 960 or 960 + 241 / 2 = 1080.
                start = on.StartTick + Int(0, 1) * on.Length / 2;
                key = on.Key;
            }
            // The length is not fitted to the part, so a note starting near the end reaches past
            // it.
            InsertNoteInto(song_, *record, part,
                           TNoteMsg(key, uint8_t(Int(1, 127)), uint8_t(Int(0, 64)), start, Int(1, 480),
                                    uint16_t(Int(0, 1) * 4), nullptr, 0));
        }
        return record;
    }

    std::unique_ptr<TUndoBasisObject> DeleteNotes(TPart &part, int32_t track, int32_t index)
    {
        auto record = PartRecord(ukNotes, 2, track, index);
        const auto existing = JoinedNotes(part);
        // The list is not refreshed between rounds, so one note can be drawn twice and the second
        // call then names a note already handed over for deletion.
        for (int n = Int(1, 4); n > 0 && !existing.empty(); --n)
            DeleteNoteInto(song_, *record, part, *existing[size_t(Int(0, int(existing.size()) - 1))]);
        return record;
    }

    std::unique_ptr<TUndoBasisObject> ChangeNotes(TPart &part, int32_t track, int32_t index)
    {
        auto record = PartRecord(ukNotes, 3, track, index);
        const auto existing = JoinedNotes(part);
        for (int n = Int(1, 3); n > 0 && !existing.empty(); --n) {
            const TNoteMsg &old = *existing[size_t(Int(0, int(existing.size()) - 1))];
            // Key and start are carried over because nothing else in the call tells which note is
            // meant. The length is kept at 1 or more: an old length of 40 with a draw of -60 gives
            // 1, not -20.
            ChangeNoteInto(song_, *record, part,
                           TNoteMsg(old.Key, uint8_t(Int(1, 127)), uint8_t(Int(0, 64)), old.StartTick,
                                    std::max(1, old.Length + Int(-60, 120)), uint16_t(Int(0, 3)), nullptr, 0));
        }
        return record;
    }

    // Cuts at the middle of one random note, and with it the notes of other keys that sound across
    // that tick. The result is a container with two records, the deleted notes and the pieces that
    // replace them.
    std::unique_ptr<TUndoBasisObject> SplitNotes(TPart &part, int32_t track, int32_t index)
    {
        const auto existing = JoinedNotes(part);
        auto container = PartRecord(ukNotes, 0, track, index);
        if (existing.empty())
            return container;
        const TNoteMsg &middle = *existing[size_t(Int(0, int(existing.size()) - 1))];
        const int32_t tick = middle.StartTick + middle.Length / 2;
        auto deleted = PartRecord(ukNotes, 2, track, index);
        auto pieces = PartRecord(ukNotes, 1, track, index);
        // Borrowed pointers into existing, which has to stay alive and unchanged until both loops
        // below are done.
        std::vector<const TNoteMsg *> across;
        // A note that starts at the cut or ends no later than one tick after it is left whole. The
        // chosen note itself stays whole at length 1, where the cut falls on its start, and at
        // length 2, where it ends at tick + 1.
        for (const auto &note : existing)
            if (note->StartTick < tick && note->StartTick + note->Length > tick + 1)
                across.push_back(note.get());
        // All deleted first, then the pieces: undo reverses the order the record holds.
        for (const TNoteMsg *note : across)
            DeleteNoteInto(song_, *deleted, part, *note);
        for (const TNoteMsg *note : across) {
            // The first piece stops one tick short of the cut: a note at 0 with length 480, cut at
            // 240, becomes 0 with length 239 and 240 with length 240. The attributes go with the
            // first piece only.
            InsertNoteInto(song_, *pieces, part,
                           TNoteMsg(note->Key, note->Velocity, note->OffVelocity, note->StartTick,
                                    tick - note->StartTick - 1, note->Flags, note->Attributes.get(), 0));
            InsertNoteInto(song_, *pieces, part,
                           TNoteMsg(note->Key, note->Velocity, note->OffVelocity, tick,
                                    note->StartTick + note->Length - tick, note->Flags, nullptr, 0));
        }
        container->Items.Add(std::move(deleted));
        container->Items.Add(std::move(pieces));
        return container;
    }

    // A message of the part's controllers, or null.
    const TMidiMsg *AnyCtrl(TPart &part, int32_t &tick)
    {
        if (part.Ctrls->Count() == 0)
            return nullptr;
        // Relies on a counter in the list holding at least one message, since the draw below has
        // no valid range for an empty one. The tick is written only when a message is returned.
        const TMidiCounter *counter = part.Ctrls->Counter(Int(0, part.Ctrls->Count() - 1));
        tick = counter->Tick;
        return counter->Msgs.Msg(Int(0, counter->Msgs.Count() - 1));
    }

    std::unique_ptr<TUndoBasisObject> Controllers(TPart &part, int32_t track, int32_t index)
    {
        static constexpr uint8_t statuses[] = {0xB0, 0xE0, 0xA0, 0xC0, 0xD0};
        auto record = PartRecord(ukCtrl, 1, track, index);
        for (int n = Int(1, 4); n > 0; --n) {
            int32_t tick = 0;
            const TMidiMsg *msg = AnyCtrl(part, tick);
            // 0 inserts, 1 deletes and 2 changes. Without an existing message only inserting is
            // possible.
            const int what = msg ? Int(0, 2) : 0;
            if (what == 0) {
                // When a message was found, tick keeps its position, so the insertion lands on an
                // occupied tick. A free random tick is used only while the part has no
                // controllers.
                if (!msg)
                    tick = Tick(part);
                CtrlEditInto(song_, *record, part,
                             TCtrlMsg(statuses[Int(0, 4)], uint8_t(Int(0, 3) * 20), uint8_t(Int(0, 127)), 255, 255,
                                      tick, TCtrlMsg::ckInserted));
            } else {
                // A change carries the old data bytes in the two fields that hold 255 for a
                // deletion or an insertion. The new value may by chance equal the old one.
                CtrlEditInto(song_, *record, part,
                             TCtrlMsg(msg->Status, msg->Data1, what == 1 ? msg->Data2 : uint8_t(Int(0, 127)),
                                      what == 1 ? 255 : msg->Data1, what == 1 ? 255 : msg->Data2, tick,
                                      what == 1 ? TCtrlMsg::ckDeleted : TCtrlMsg::ckChanged));
            }
        }
        return record;
    }

    std::unique_ptr<TUndoBasisObject> Lyrics(TPart &part, int32_t track, int32_t index)
    {
        TStrCounterColl &lyrics = *part.Lyrics;
        const int what = lyrics.Count() > 0 ? Int(1, 3) : 1;
        auto record = PartRecord(ukText, uint8_t(what), track, index);
        if (what == 1) {
            auto entry = TStrCounter::CreateText(BusyTick(lyrics, part), "t" + std::to_string(Int(0, 9)), Int(0, 3),
                                                 Int(0, 3) * 10, Int(0, 1) == 1);
            entry->SuffixCode = Int(0, 3);
            entry->yDelta = Int(0, 2);
            TextEditInto(song_, *record, part, *entry);
        } else {
            const TStrCounter &old = *lyrics.Entry(Int(0, lyrics.Count() - 1));
            auto changed = TStrCounter::CreateCopy(old);
            changed->Text += "x";
            changed->xDelta += Int(1, 9);
            // The old entry names the target, and a null replacement means deletion. The changed
            // copy is made in both cases, so its random draw happens for a deletion too.
            TextEditInto(song_, *record, part, old, what == 3 ? changed.get() : nullptr);
        }
        return record;
    }

    std::unique_ptr<TUndoBasisObject> Symbols(TPart &part, int32_t track, int32_t index)
    {
        TGraficCollection &symbols = *part.Symbols;
        const int what = symbols.Count() > 0 ? Int(0, 2) : 0;
        // SymbolEditInto gets no separate action, so the code in the record has to tell it: 1
        // inserts, 2 deletes and 8 changes. The record must therefore be created with the right
        // code before the call.
        auto record = PartRecord(ukSymbol, uint8_t(what == 0 ? 1 : what == 1 ? 2 : 8), track, index);
        if (what == 0) {
            const int32_t tick = symbols.Count() > 0 && Int(0, 1) ? symbols.Entry(Int(0, symbols.Count() - 1))->Tick
                                                                   : Tick(part);
            SymbolEditInto(song_, *record, part,
                           TGraficCharCounter(tick, Int(0, 3) * 10, 0, uint8_t(Int(150, 185)), Int(-96, 96), Int(0, 5),
                                              Int(0, 9)));
        } else {
            auto copy = TGraficCharCounter::CreateCopy(*symbols.Entry(Int(0, symbols.Count() - 1)));
            // A deletion passes an exact copy. A change alters only these two values and leaves
            // the tick and the other fields, so the symbol can still be matched.
            if (what == 2) {
                copy->LengthT += Int(1, 50);
                copy->Val2 -= Int(1, 5);
            }
            SymbolEditInto(song_, *record, part, *copy);
        }
        return record;
    }

    std::unique_ptr<TUndoBasisObject> Metas(TPart &part, int32_t track, int32_t index)
    {
        TMetaStrCounterColl &metas = *part.Metas;
        const int what = metas.Count() > 0 ? Int(1, 3) : 1;
        auto record = PartRecord(ukMeta, uint8_t(what), track, index);
        const std::string text = "m" + std::to_string(Int(0, 99));
        // The text is a named local so that its bytes outlive this entry. The length is passed
        // separately, without a terminator.
        TMetaStrCounter fresh(BusyTick(metas, part), uint8_t(Int(1, 6)), reinterpret_cast<const uint8_t *>(text.data()),
                              int32_t(text.size()));
        if (what == 1) {
            MetaEditInto(song_, *record, part, fresh);
        } else {
            const TMetaStrCounter &old = *metas.Entry(Int(0, metas.Count() - 1));
            // The replacement takes over the old tick, so a change alters type and text but not
            // the place.
            fresh.Tick = old.Tick;
            MetaEditInto(song_, *record, part, old, what == 3 ? &fresh : nullptr);
        }
        return record;
    }

    std::unique_ptr<TUndoBasisObject> Sysex(TPart &part, int32_t track, int32_t index)
    {
        const bool songLevel = Int(0, 1) == 1;
        // Song-level messages go with -1 for track and part in the record and a null part in the
        // call. These three have to agree with the list chosen here.
        TSysexCounterColl &list = songLevel ? song_.SysExColl : *part.Sysex;
        const int what = list.Count() > 0 ? Int(1, 3) : 1;
        auto record = PartRecord(ukSysex, uint8_t(what), songLevel ? -1 : track, songLevel ? -1 : index);
        // The two inner bytes stay at or below 0x7F, because MIDI data bytes must have the top bit
        // clear between the F0 and F7 frame.
        const uint8_t bytes[] = {0xF0, uint8_t(Int(0, 0x7F)), uint8_t(Int(0, 0x7F)), 0xF7};
        auto fresh = std::make_unique<TSysexCounter>(BusyTick(list, part), TSysexMsg::CreateFromBytes(bytes, 4));
        if (what == 2)
            fresh = TSysexCounter::CreateCopy(*list.Entry(Int(0, list.Count() - 1)));
        // A change names its target by list index, with the new message beside it. A deletion
        // passes a copy of the entry and an insertion a new one, both with -1.
        const int32_t at = what == 3 ? Int(0, list.Count() - 1) : -1;
        SysexEditInto(song_, *record, songLevel ? nullptr : &part, TUndoSysexMsg(at, std::move(fresh)));
        return record;
    }

    TTapeSong &song_;
    std::mt19937 rng_;
    std::vector<std::pair<int32_t, int32_t>> parts_;
};

}   // namespace

namespace {

// Every checkEvery-th edit the song saves in both forms and reads back.
void RunEdits(const std::string &file, std::initializer_list<uint32_t> seeds, int checkEvery)
{
    constexpr int Edits = 30;
    // The depth equals the number of pushes per seed, so the oldest record is still held when
    // everything is undone.
    TUndoDepthSetting depth(Edits);
    auto song = ImportSong(file);
    TRecordingUndoWindow window(song.get());
    std::string before = SongText(*song);
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(file + " seed " + std::to_string(seed));
        TRandomEdits edits(*song, seed);
        for (int i = 0; i < Edits; ++i) {
            PushUndo(window, edits.Next());
            if (edits.Int(0, 9) == 0)
                UndoRedo(window, true);   // the next push ends its redo
            // With 15 the check runs after edits 15 and 30, with 1 after each edit.
            if ((i + 1) % checkEvery == 0) {
                ASSERT_TRUE(SavesAndReadsBack(*song)) << "after edit " << i + 1;
            }
        }
        // Redoes until nothing is left. If the last edit was undone, its record would otherwise
        // still be waiting, and redoing all later would go one step beyond the text taken as
        // after.
        while (UndoRedo(window, false)) {   // one undone at the end stays redoable
        }
        const std::string after = SongText(*song);
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(window, *song, before, after));
        before = after;
        // The next seed goes on from the edited song, with after as its new starting text. The
        // history has to be emptied, or undoing all would run on into the records of the previous
        // seed.
        song->UndoStore.Clear();
    }
}

}   // namespace

TEST(RandomUndo, UndoingAllRestoresTheSongAndRedoingAllTheEdits)
{
    RunEdits("concerto_for_orchestra_1.mid", {20240601u, 7u, 1234567u}, 15);   // a save of the large song takes long
}

TEST(RandomUndo, UndoingAllRestoresThePianoSongAndRedoingAllTheEdits)
{
    RunEdits("bach_846.mid", {20240601u, 7u}, 1);
}
