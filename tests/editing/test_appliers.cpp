// Every applier on real songs: a record built with the single-entry
// routines as an operation builds it, pushed, undone (the saved text form
// again, byte for byte) and redone (the text form after the edit).
#include "editharness.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TRecordPtr = std::unique_ptr<TUndoBasisObject>;
using TEdit = std::function<TRecordPtr(TTapeSong &)>;

// Names the part an edit works on twice over: track and index go into the undo record, the pointer
// reaches the part's collections. Each builder looks it up anew from the song it is given.
struct TTarget {
    int32_t Track;
    int32_t PartIndex;
    TPart *Part;
};

// The part with the most note counters.
TTarget BusiestPart(TTapeSong &song)
{
    // Part stays null when no part of the song has notes. The builders dereference it without a
    // check, so a song used here needs at least one part with notes.
    TTarget best{0, 0, nullptr};
    for (const auto &[track, index] : PartsWithNotes(song)) {
        TPart *part = song.GetPart(track, index);
        // Counts counters, that is ticks with entries, not single notes. The comparison is strict,
        // so the first part wins a tie: with counts 12, 40 and 40 the second part is taken.
        if (!best.Part || part->Notes->Count() > best.Part->Notes->Count())
            best = {track, index, part};
    }
    return best;
}

TRecordPtr InsertNotes(TTapeSong &song)
{
    // Needs a part with at least one note, since front() is read. The joined notes are taken
    // before the first insertion, so positions and lengths refer to the part as it was.
    TTarget t = BusiestPart(song);
    auto record = PartRecord(ukNotes, 1, t.Track, t.PartIndex);
    const auto existing = JoinedNotes(*t.Part);
    const TNoteMsg &first = *existing.front();
    const TNoteMsg &middle = *existing[existing.size() / 2];
    // On an existing note of the key, inside one, and one tick long.
    InsertNoteInto(song, *record, *t.Part, TNoteMsg(first.Key, 99, 0, first.StartTick, first.Length + 7, 0, nullptr, 0));
    // Starts halfway into a sounding note of the same key: for a note at 192 of length 96 the new
    // one starts at 240 and ends at 270, before the old one ends at 288.
    InsertNoteInto(song, *record, *t.Part,
                   TNoteMsg(middle.Key, 64, 40, middle.StartTick + middle.Length / 2, 30, 0, nullptr, 0));
    InsertNoteInto(song, *record, *t.Part, TNoteMsg(100, 80, 0, middle.StartTick, 1, 0, nullptr, 0));
    return Compound(std::move(record));
}

TRecordPtr DeleteNotes(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto record = PartRecord(ukNotes, 2, t.Track, t.PartIndex);
    // The tick is fixed before anything is deleted. The loop then walks the list joined
    // beforehand, so taking notes out of the part doesn't disturb the walk.
    const int32_t chord = FirstChordTick(*t.Part);
    const auto existing = JoinedNotes(*t.Part);
    for (const auto &note : existing)
        if (note->StartTick == chord)
            DeleteNoteInto(song, *record, *t.Part, *note);
    DeleteNoteInto(song, *record, *t.Part, *existing.back());
    // Integer division picks a note a third of the way in: of 90 notes, index 30.
    DeleteNoteInto(song, *record, *t.Part, *existing[existing.size() / 3]);
    return Compound(std::move(record));
}

TRecordPtr ChangeNotes(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto record = PartRecord(ukNotes, 3, t.Track, t.PartIndex);
    const auto existing = JoinedNotes(*t.Part);
    // First, middle and last note. The list must not be empty, as size() - 1 would wrap around.
    for (size_t i : {size_t(0), existing.size() / 2, existing.size() - 1}) {
        // The length changes by -1, +49 or +99 as the index leaves 0, 1 or 2 modulo 3. With ten
        // notes the indexes 0, 5 and 9 give -1, +99 and -1. Key and start stay as they are,
        // because ChangeNoteInto gets no old note and has just the new one to find its counterpart
        // by.
        TNoteMsg changed(existing[i]->Key, 127, 33, existing[i]->StartTick, existing[i]->Length + int32_t(i % 3) * 50 - 1,
                         0x4, nullptr, 0);
        ChangeNoteInto(song, *record, *t.Part, changed);
    }
    return Compound(std::move(record));
}

// As a split of the notes sounding across a tick: a container holding the
// deleted notes and the two pieces of each.
TRecordPtr SplitNotes(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    const auto existing = JoinedNotes(*t.Part);
    const TNoteMsg &middle = *existing[existing.size() / 2];
    // The middle note itself is cut when it is at least two ticks long, as the tick then lies
    // strictly inside it.
    const int32_t tick = middle.StartTick + middle.Length / 2;
    auto container = PartRecord(ukNotes, 0, t.Track, t.PartIndex);
    auto deleted = PartRecord(ukNotes, 2, t.Track, t.PartIndex);
    auto pieces = PartRecord(ukNotes, 1, t.Track, t.PartIndex);
    // Plain pointers into the notes held by existing, which must stay alive until the pieces are
    // built. Both comparisons of the loop are strict, so a note starting or ending exactly at the
    // tick is not cut.
    std::vector<const TNoteMsg *> across;
    for (const auto &note : existing)
        if (note->StartTick < tick && note->StartTick + note->Length > tick)
            across.push_back(note.get());
    // All deletions come before the insertions. The first piece has the key and start of its
    // original, so the two would otherwise meet at one tick.
    for (const TNoteMsg *note : across)
        DeleteNoteInto(song, *deleted, *t.Part, *note);
    for (const TNoteMsg *note : across) {
        // The first piece stops one tick short of the cut, so its end doesn't fall on the start of
        // the second. A note at 100 of length 50 cut at 125 becomes 100 with length 24 and 125
        // with length 25. The attributes go to the first piece alone.
        InsertNoteInto(song, *pieces, *t.Part,
                       TNoteMsg(note->Key, note->Velocity, note->OffVelocity, note->StartTick,
                                tick - note->StartTick - 1, note->Flags, note->Attributes.get(), 0));
        InsertNoteInto(song, *pieces, *t.Part,
                       TNoteMsg(note->Key, note->Velocity, note->OffVelocity, tick,
                                note->StartTick + note->Length - tick, note->Flags, nullptr, 0));
    }
    // The same order again in the container: deleted notes first, then pieces.
    container->Items.Add(std::move(deleted));
    container->Items.Add(std::move(pieces));
    return Compound(std::move(container));
}

// Inserted, deleted and changed messages in one record, two poly pressures
// at one tick among them.
TRecordPtr EditControllers(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto record = PartRecord(ukCtrl, 1, t.Track, t.PartIndex);
    // Takes the tick of the second counter, so the part needs at least two.
    const int32_t tick = t.Part->Notes->Counter(1)->Tick;
    // The kind is given with each message, so one record can hold all three. The two pressures
    // share status and tick and differ in the key, 60 and 64: the deletion below must hit the one
    // for 64 and the change the one for 60, which goes from 20 to 90.
    CtrlEditInto(song, *record, *t.Part, TCtrlMsg(0xA0, 60, 20, 255, 255, tick, TCtrlMsg::ckInserted));
    CtrlEditInto(song, *record, *t.Part, TCtrlMsg(0xA0, 64, 30, 255, 255, tick, TCtrlMsg::ckInserted));
    CtrlEditInto(song, *record, *t.Part, TCtrlMsg(0xE0, 0, 70, 255, 255, tick, TCtrlMsg::ckInserted));
    CtrlEditInto(song, *record, *t.Part, TCtrlMsg(0xA0, 64, 30, 255, 255, tick, TCtrlMsg::ckDeleted));
    CtrlEditInto(song, *record, *t.Part, TCtrlMsg(0xA0, 60, 90, 255, 255, tick, TCtrlMsg::ckChanged));
    if (t.Part->Ctrls->Count() > 0) {
        const TMidiCounter *first = t.Part->Ctrls->Counter(0);
        const TMidiMsg &msg = *first->Msgs.Msg(first->Msgs.Count() - 1);
        CtrlEditInto(song, *record, *t.Part, TCtrlMsg(msg.Status, msg.Data1, msg.Data2, 255, 255, first->Tick,
                                                      TCtrlMsg::ckDeleted));
        const TMidiMsg &next = *first->Msgs.Msg(0);
        // The exclusive or flips two low bits, so the value is sure to differ and stays within
        // seven bits: 64 becomes 81.
        CtrlEditInto(song, *record, *t.Part, TCtrlMsg(next.Status, next.Data1, uint8_t(next.Data2 ^ 0x11), 255, 255,
                                                      first->Tick, TCtrlMsg::ckChanged));
    }
    return Compound(std::move(record));
}

// Three verses at one tick, set up before the edit.
void SetUpLyrics(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    for (int verse = 1; verse <= 3; ++verse) {
        // Text, verse, suffix and vertical offset all follow the verse number, so entries at the
        // same tick can be told apart: verse 2 is "la2" with suffix 2 and offset 10.
        auto entry = TStrCounter::CreateText(480, "la" + std::to_string(verse), verse, 0, false);
        entry->SuffixCode = verse;
        entry->yDelta = 5 * verse;
        t.Part->Lyrics->InsertSorted(std::move(entry));
    }
}

TRecordPtr EditLyrics(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto deleted = PartRecord(ukText, 2, t.Track, t.PartIndex);
    // Reads by index, so the part must hold at least two lyrics, which SetUpLyrics sees to.
    TextEditInto(song, *deleted, *t.Part, *t.Part->Lyrics->Entry(1));
    auto inserted = PartRecord(ukText, 1, t.Track, t.PartIndex);
    auto added = TStrCounter::CreateText(480, "new", 7, 12, true);
    added->SuffixCode = 2;
    TextEditInto(song, *inserted, *t.Part, *added);
    auto changed = PartRecord(ukText, 3, t.Track, t.PartIndex);
    // The change is made on a copy and passed beside the untouched entry, so the routine sees both
    // the old and the new state.
    auto moved = TStrCounter::CreateCopy(*t.Part->Lyrics->Entry(0));
    moved->Text = "moved";
    moved->xDelta = 40;
    moved->Pos = 9;
    TextEditInto(song, *changed, *t.Part, *t.Part->Lyrics->Entry(0), moved.get());
    std::vector<TRecordPtr> items;
    items.push_back(std::move(deleted));
    items.push_back(std::move(inserted));
    items.push_back(std::move(changed));
    return Compound(std::move(items));
}

void SetUpSymbols(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    // Three symbols at one tick. The first and third differ in a single argument, 0 against 5, so
    // an edit that picks its symbol too loosely would take the wrong one.
    t.Part->Symbols->AddSymbol(240, 10, 0, 182, -1, 10, 0, 0, nullptr);
    t.Part->Symbols->AddSymbol(240, 20, 0, 110, 96, 10, 0, 0, nullptr);
    t.Part->Symbols->AddSymbol(240, 10, 0, 182, -1, 10, 5, 0, nullptr);
}

TRecordPtr EditSymbols(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto deleted = PartRecord(ukSymbol, 2, t.Track, t.PartIndex);
    SymbolEditInto(song, *deleted, *t.Part, *t.Part->Symbols->Entry(2));
    auto inserted = PartRecord(ukSymbol, 1, t.Track, t.PartIndex);
    SymbolEditInto(song, *inserted, *t.Part, TGraficCharCounter(240, 30, 1, 155, 48, 0, 0));
    auto swapped = PartRecord(ukSymbol, 8, t.Track, t.PartIndex);
    // A swap is given the new symbol alone. Its first four values, 240, 20, 0 and 110, repeat
    // those of the second symbol set up, while the fifth goes from 96 to 192.
    SymbolEditInto(song, *swapped, *t.Part, TGraficCharCounter(240, 20, 0, 110, 192, 0, 7));
    std::vector<TRecordPtr> items;
    items.push_back(std::move(deleted));
    items.push_back(std::move(inserted));
    items.push_back(std::move(swapped));
    return Compound(std::move(items));
}

TMetaStrCounter Meta(int32_t tick, uint8_t type, const std::string &text)
{
    // The length comes from the string, not from a terminator: "added" is passed as 5 bytes.
    return TMetaStrCounter(tick, type, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size()));
}

void SetUpMetas(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    // Same tick and same type, so the text alone tells the three apart.
    for (const char *text : {"one", "two", "three"}) {
        int index = -1;
        t.Part->Metas->InsertEntry(TMetaStrCounter::CreateCopy(Meta(960, 6, text)), index);
    }
}

TRecordPtr EditMetas(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto deleted = PartRecord(ukMeta, 2, t.Track, t.PartIndex);
    // Counts from the end, so metas the part had before don't shift the choice as long as the
    // added ones come last. It needs at least two entries.
    MetaEditInto(song, *deleted, *t.Part, *t.Part->Metas->Entry(t.Part->Metas->Count() - 2));
    auto inserted = PartRecord(ukMeta, 1, t.Track, t.PartIndex);
    MetaEditInto(song, *inserted, *t.Part, Meta(960, 1, "added"));
    auto changed = PartRecord(ukMeta, 3, t.Track, t.PartIndex);
    // The entry to change is described by value instead of by index, and so must repeat what
    // SetUpMetas put in. Type and text change together while the tick stays.
    const TMetaStrCounter current = Meta(960, 6, "one");
    const TMetaStrCounter renamed = Meta(960, 5, "uno");
    MetaEditInto(song, *changed, *t.Part, current, &renamed);
    std::vector<TRecordPtr> items;
    items.push_back(std::move(deleted));
    items.push_back(std::move(inserted));
    items.push_back(std::move(changed));
    return Compound(std::move(items));
}

std::unique_ptr<TSysexCounter> Sysex(int32_t tick, std::vector<uint8_t> bytes)
{
    // The bytes are the whole message, with the leading F0 and the closing F7 counted in the
    // length.
    return std::make_unique<TSysexCounter>(tick, TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
}

void SetUpSysex(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    // Fills two separate lists, the part's and the song's own, with messages at tick 0 that differ
    // in their third byte.
    for (uint8_t value : {1, 2, 3}) {
        const uint8_t inPart[] = {0xF0, 0x43, value, 0xF7};
        const uint8_t inSong[] = {0xF0, 0x7E, value, 0xF7};
        t.Part->Sysex->AddSysex(0, TSysexMsg::CreateFromBytes(inPart, 4), false);
        song.SysExColl.AddSysex(0, TSysexMsg::CreateFromBytes(inSong, 4), false);
    }
}

TRecordPtr EditSysex(TTapeSong &song)
{
    TTarget t = BusiestPart(song);
    auto deleted = PartRecord(ukSysex, 2, t.Track, t.PartIndex);
    SysexEditInto(song, *deleted, t.Part, TUndoSysexMsg(-1, TSysexCounter::CreateCopy(*t.Part->Sysex->Entry(1))));
    // Track and index -1 together with a null part address the song's own list instead of a
    // part's.
    auto inserted = PartRecord(ukSysex, 1, -1, -1);
    SysexEditInto(song, *inserted, nullptr, TUndoSysexMsg(-1, Sysex(0, {0xF0, 0x41, 0x10, 0xF7})));
    auto swapped = PartRecord(ukSysex, 3, -1, -1);
    // The swap passes 2 where the deletion and insertion pass -1, and hands over just the new
    // message.
    SysexEditInto(song, *swapped, nullptr, TUndoSysexMsg(2, Sysex(0, {0xF0, 0x7F, 0x7F, 0xF7})));
    std::vector<TRecordPtr> items;
    items.push_back(std::move(deleted));
    items.push_back(std::move(inserted));
    items.push_back(std::move(swapped));
    return Compound(std::move(items));
}

TRecordPtr MixedKinds(TTapeSong &song)
{
    // The three builders run one after another on the same song, so each works on what the one
    // before has left. The metas must be set up beforehand.
    TRecordPtr notes = DeleteNotes(song);
    TRecordPtr ctrls = EditControllers(song);
    TRecordPtr metas = EditMetas(song);
    auto record = std::make_unique<TUndoBasisObject>(13310, ukCompound, 0);
    // Pointers, because an initializer list can't give up the unique pointers it holds. Taking
    // item 0 until none is left moves the records over in their order and empties the three source
    // compounds.
    for (TRecordPtr *part : {&notes, &ctrls, &metas})
        while ((*part)->Items.Count() > 0)
            record->Items.Add((*part)->Items.Extract(0));
    return record;
}

struct TEditCase {
    const char *Name;
    // Runs before the first text form is taken, so its additions belong to the state that undoing
    // must restore. Null means the case needs no preparation.
    std::function<void(TTapeSong &)> SetUp;
    TEdit Edit;
};

// The order matters when the cases run in turn on one song: each edit then meets the results of
// those above it. SetUpMetas stands here twice, so such a song gets its three metas twice.
const TEditCase EditCases[] = {
    {"inserted notes", nullptr, InsertNotes},
    {"deleted notes", nullptr, DeleteNotes},
    {"changed notes", nullptr, ChangeNotes},
    {"split container", nullptr, SplitNotes},
    {"controllers", nullptr, EditControllers},
    {"lyrics", SetUpLyrics, EditLyrics},
    {"symbols", SetUpSymbols, EditSymbols},
    {"meta events", SetUpMetas, EditMetas},
    {"system exclusive", SetUpSysex, EditSysex},
    {"mixed kinds", SetUpMetas, MixedKinds},
};

// Each case on a song of its own: before, after, undone, redone.
void CheckEachCase(const std::string &file, bool midiData = false)
{
    for (const TEditCase &c : EditCases) {
        SCOPED_TRACE(file + ": " + c.Name);
        // A fresh import for each case keeps an edit from depending on another.
        auto song = ImportSong(file, midiData);
        if (c.SetUp)
            c.SetUp(*song);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, c.Edit);
        // Without this an edit that did nothing would pass, as undoing and redoing it would
        // trivially give equal texts.
        EXPECT_NE(check.After, check.Before);
        // Compares inside EXPECT_TRUE so that a failure prints the first difference instead of two
        // whole songs.
        EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
        EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
    }
}

// A large song: every case pushed in turn on one song, then all undone and
// all redone (its text form takes long to write).
void CheckAllCases(const std::string &file)
{
    SCOPED_TRACE(file);
    // The undo list must hold one entry for each case. With a smaller depth the oldest would be
    // lost and undoing could not get back to the first text.
    TUndoDepthSetting depth(int(std::size(EditCases)));
    auto song = ImportSong(file);
    // All preparations come before the text is taken, not each before its own edit. They are not
    // recorded, so one made later would remain after undoing everything.
    for (const TEditCase &c : EditCases)
        if (c.SetUp)
            c.SetUp(*song);
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    for (const TEditCase &c : EditCases)
        PushUndo(window, c.Edit(*song));
    const std::string after = SongText(*song);
    // The call itself does the step, and the loop ends when it reports that nothing is left to
    // undo; the second loop does the same for redoing.
    while (UndoRedo(window, true)) {
    }
    const std::string undone = SongText(*song);
    while (UndoRedo(window, false)) {
    }
    EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
    EXPECT_TRUE(SongText(*song) == after) << FirstDifference(SongText(*song), after);
}

}   // namespace

TEST(Appliers, EveryKindUndoesToTheSavedSongAndRedoesOnBach)
{
    CheckEachCase("bach_846.mid");
}

TEST(Appliers, EveryKindUndoesToTheSavedSongAndRedoesOnTheOrchestralSong)
{
    CheckAllCases("concerto_for_orchestra_1.mid");
}

TEST(Appliers, OverlappingNotesOfOneKeyComeBackAsTheyWere)
{
    // Passes true for midiData, which the other tests leave at false, through to ImportSong.
    CheckEachCase("quirk-overlapping-notes.mid", true);
}

TEST(Appliers, CountersKeptForNotesPutBackEndAsTheErasingWayLeavesThem)
{
    // Notes (start, length, key) of one part; some taken out and put back a
    // key higher, some only taken out: alone at their ticks, sharing a tick
    // with a note that stays, ending where another starts.
    struct TNote {
        int32_t Start, Length;
        uint8_t Key;
    };
    // A moved note is deleted and inserted again one key higher; a deleted one is not put back. A
    // note in neither list stays untouched.
    struct Case {
        const char *name;
        std::vector<TNote> notes;
        std::vector<size_t> moved, deleted;   // indexes into notes
    };
    const std::vector<Case> cases = {
        {"alone", {{0, 96, 60}, {192, 96, 62}}, {0, 1}, {}},
        {"beside a note that stays", {{0, 96, 60}, {0, 96, 64}, {96, 48, 65}}, {0}, {}},
        {"ending where the next starts", {{0, 96, 60}, {96, 96, 62}, {192, 96, 64}}, {0, 1, 2}, {}},
        {"taken out for good", {{0, 96, 60}, {96, 96, 62}, {288, 12, 70}}, {1}, {0, 2}},
        {"a chord taken apart", {{0, 192, 60}, {0, 192, 64}, {0, 192, 67}}, {1}, {0, 2}},
        {"a note off where nothing else is", {{0, 50, 60}, {100, 20, 61}}, {}, {0, 1}},
    };
    // Runs one case on a song and part of its own and returns what the part then holds. With keep
    // set, counters emptied by a deletion are collected for reuse; without it the deletion gets no
    // list. Both ways must end the same.
    const auto edit = [](const Case &c, bool keep) {
        TTapeSong song("kept counters");
        TPart part("Part", 0, 959, 0, 2, 4, 1);
        for (const TNote &n : c.notes)
            InsertNoteRecord(song, part, TNoteMsg(n.Key, 90, 40, n.Start, n.Length, 0, nullptr, 0));
        TUndoNotenObject deletes(13313, ukNotes, 2), inserts(13312, ukNotes, 1);
        TEmptiedCounters emptied;
        // Moved notes are taken out first, then those deleted for good: moved 1 with deleted 0 and
        // 2 gives the order 1, 0, 2.
        std::vector<size_t> out = c.moved;
        out.insert(out.end(), c.deleted.begin(), c.deleted.end());
        for (const size_t i : out) {
            const TNote &n = c.notes[i];
            DeleteNoteInto(song, deletes, part, std::make_unique<TNoteMsg>(n.Key, 90, 40, n.Start, n.Length, 0,
                                                                           nullptr, 0),
                           keep ? &emptied : nullptr);
        }
        for (const size_t i : c.moved) {
            const TNote &n = c.notes[i];
            InsertNoteInto(song, inserts, part,
                           std::make_unique<TNoteMsg>(uint8_t(n.Key + 1), 90, 40, n.Start, n.Length, 0, nullptr, 0));
        }
        // Must come after the insertions, which may fill a kept counter again, and before the part
        // is written out. Without keep the list is empty here.
        DropEmptiedCounters(emptied);
        std::vector<std::string> lines;
        part.Notes->WriteMsgs(lines, "");
        // The count shows a counter left behind even if the written messages agree.
        lines.push_back("counters " + std::to_string(part.Notes->Count()));
        return lines;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c, true), edit(c, false));
    }
}
