// The note operations' edge cases on a small song of two used tracks, each
// edit checked through undo and redo, and quantising at 96, 480 and 960
// ticks per quarter.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace noteops_tests {

// Tracks 1 and 2 used, each a part over ticks 0 to 1919 (five bars at 96
// per quarter); track 1 holds the notes given (key, start, length).
struct TNote {
    uint8_t Key;
    int32_t Start;
    int32_t Length;
};

// The notes may overlap and come in any order: a note's note-off is added before the next note's
// note-on, so AddMsg has to place messages by their tick. Each note gets velocity 80.
std::unique_ptr<TTapeSong> TwoTrackSong(std::initializer_list<TNote> notes)
{
    auto song = std::make_unique<TTapeSong>("two tracks");
    for (int32_t t : {1, 2}) {
        TTrackHeader &track = *song->Track(t);
        track.Condition = 0;
        track.ShowInMainScore = true;
        track.TrackName = "T" + std::to_string(t);
        // A part's end is its last tick, so five bars of 384 ticks give 1919; the 5 is the number
        // of bars and the last 0 the bar it starts at.
        track.InsertPart(std::make_unique<TPart>("P" + std::to_string(t), 0, 1919, 0, 2, 5, 0));
    }
    TPart &part = *song->GetPart(1, 0);
    for (const TNote &note : notes) {
        part.Notes->AddMsg(note.Start, 0x90, note.Key, 80, 0, nullptr);
        part.Notes->AddMsg(note.Start + note.Length, 0x80, note.Key, 0, 0, nullptr);
    }
    song->EnsureScoreData();
    return song;
}

// The notes of a part as (key, start, length).
std::vector<std::tuple<int, int, int>> NotesOf(TPart &part)
{
    std::vector<std::tuple<int, int, int>> notes;
    // Starts count from the start of the part. A note-on without a note-off yields no entry, and
    // notes come in the order JoinedNotes gives them, which the expected lists have to match.
    for (const auto &note : JoinedNotes(part))
        notes.emplace_back(note->Key, note->StartTick, note->Length);
    return notes;
}

using TNotes = std::vector<std::tuple<int, int, int>>;

// Does not ask for a changed song, because several cases expect the note to stay where it was, and
// then After equals Before.
void ExpectExactUndo(const TEditCheck &check)
{
    EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
}

TEST(NoteOperations, MarkedNotesMoveAsTheirTargetsAllow)
{
    struct Case {
        const char *name;
        TNote note;
        TNote blocker;   // a note on the target's track (key 0: none)
        int32_t ticks, keys, staves;
        bool move;
        TNotes track1, track2;
    };
    // The limits in numbers: a note from 0 to 90 moved back by 48 would run from -48 to 42, so it
    // starts at 0 and keeps 42 ticks. 1800 plus 96 plus 90 gives 1986, past the last tick 1919,
    // and the start is left alone. Key 125 plus 5 gives 130 and stops at 127.
    const Case cases[] = {
        {"48 ticks before the part start: at the start, shortened", {60, 0, 90}, {0, 0, 0}, -48, 0, 0, true,
         {{60, 0, 42}}, {}},
        {"past the part's end: the tick stays", {60, 1800, 90}, {0, 0, 0}, 96, 0, 0, true, {{60, 1800, 90}}, {}},
        {"key step 5 on key 125 gives 127", {125, 96, 90}, {0, 0, 0}, 0, 5, 0, true, {{127, 96, 90}}, {}},
        {"copied to the staff below", {60, 96, 90}, {0, 0, 0}, 0, 0, 1, false, {{60, 96, 90}}, {{60, 96, 90}}},
        {"moved to the staff below", {60, 96, 90}, {0, 0, 0}, 0, 0, 1, true, {}, {{60, 96, 90}}},
        {"a target sounding on its key keeps the note", {60, 96, 90}, {60, 150, 40}, 0, 0, 1, true,
         {{60, 96, 90}}, {{60, 150, 40}}},
        {"in time and pitch", {64, 0, 90}, {0, 0, 0}, 192, -2, 0, true, {{62, 192, 90}}, {}},
        {"a note of its key sounding into the target keeps the note", {60, 96, 90}, {60, 0, 120}, 0, 0, 1, true,
         {{60, 96, 90}}, {{60, 0, 120}}},
        {"a note of its key ended long before lets the target in", {60, 960, 90}, {60, 96, 40}, 0, 0, 1, true, {},
         {{60, 96, 40}, {60, 960, 90}}},
        {"a note of its key starting where the target ends keeps the note", {60, 96, 90}, {60, 186, 40}, 0, 0, 1,
         true, {{60, 96, 90}}, {{60, 186, 40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = TwoTrackSong({c.note});
        // The blocker sits on track 2, where the moves by one staff arrive. For a target from 96
        // to 186 a note from 0 to 120 is in the way, and so is one that starts at 186, the very
        // end; one from 96 to 136 does not hinder a target at 960.
        if (c.blocker.Key) {
            song->GetPart(2, 0)->Notes->AddMsg(c.blocker.Start, 0x90, c.blocker.Key, 80, 0, nullptr);
            song->GetPart(2, 0)->Notes->AddMsg(c.blocker.Start + c.blocker.Length, 0x80, c.blocker.Key, 0, 0, nullptr);
        }
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TMarkedList marked;
            opfixtures::MarkNote(marked, 1, 0, c.note.Start, c.note.Key);
            auto record = NewCompound(13310);
            // One staff down from track 1 is track 2, as both are shown in the main score. The
            // marks are made inside the edit and die with it, so undo and redo have to work from
            // the record alone.
            DoMoveMarkedNotes(s, *record, 0, *s.GetScoreData(0), c.move, marked, c.ticks, c.keys, c.staves, 0, 0);
            return record;
        });
        // A second round of undo and redo beyond CheckEdit's own, so a record that works just once
        // is caught by the note lists below.
        UndoRedo(window, true);
        UndoRedo(window, false);
        EXPECT_EQ(NotesOf(*song->GetPart(1, 0)), c.track1);
        EXPECT_EQ(NotesOf(*song->GetPart(2, 0)), c.track2);
        ExpectExactUndo(check);
    }
}

// Several marked notes of one track: moving ones make room for each other,
// and two targets never land on one another.
TEST(NoteOperations, MarkedNotesMakeRoomButNeverCollide)
{
    struct Case {
        const char *name;
        TNotes notes;
        int32_t ticks, keys;
        bool move;
        TNotes after;
    };
    // In the moved chord 61 leaves its place as 60 arrives there. In the copied one 61 stays put,
    // so the copy of 60 is refused and only 62 is added. In the last case the first note, 40 long
    // and moved back by 48, has nothing left after the part start and still comes out 12 long at
    // 0; the second would land on it there and keeps its place at 44.
    const Case cases[] = {
        {"a chord a semitone up takes its own places", {{60, 0, 90}, {61, 0, 90}}, 0, 1, true,
         {{61, 0, 90}, {62, 0, 90}}},
        {"a copied chord a semitone up stops at its own note", {{60, 0, 90}, {61, 0, 90}}, 0, 1, false,
         {{61, 0, 90}, {60, 0, 90}, {62, 0, 90}}},
        {"a line a semitone down", {{62, 0, 90}, {61, 96, 90}, {60, 192, 90}}, 0, -1, true,
         {{61, 0, 90}, {60, 96, 90}, {59, 192, 90}}},
        {"two notes pushed onto the part start: the first goes", {{60, 0, 40}, {60, 44, 40}}, -48, 0, true,
         {{60, 0, 12}, {60, 44, 40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = TwoTrackSong({});
        TPart &part = *song->GetPart(1, 0);
        for (const auto &[key, start, length] : c.notes) {
            part.Notes->AddMsg(start, 0x90, uint8_t(key), 80, 0, nullptr);
            part.Notes->AddMsg(start + length, 0x80, uint8_t(key), 0, 0, nullptr);
        }
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TMarkedList marked;
            for (const auto &[key, start, length] : c.notes)
                opfixtures::MarkNote(marked, 1, 0, start, uint8_t(key));
            auto record = NewCompound(13310);
            DoMoveMarkedNotes(s, *record, 0, *s.GetScoreData(0), c.move, marked, c.ticks, c.keys, 0, 0, 0);
            return record;
        });
        UndoRedo(window, true);
        UndoRedo(window, false);
        EXPECT_EQ(NotesOf(*song->GetPart(1, 0)), c.after);
        ExpectExactUndo(check);
    }
}

// A slur from the note at 0 (key 60) to the note at 192 (key 64) of track 1:
// the moved notes' bows are aimed again at where their partners are now.
struct TBow {
    int Key, Start;   // the note
    bool Slur;        // its slur start, else its end
    int PartnerKey, TickDelta;
    bool operator==(const TBow &) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// TBow; a slur start prints as 60@0 slur to 64 192.
void PrintTo(const TBow &b, std::ostream *out)
{
    *out << b.Key << "@" << b.Start << (b.Slur ? " slur to " : " end from ") << b.PartnerKey << " " << b.TickDelta;
}

TEST(NoteOperations, MovedSlurredNotesAimTheirBowsAtTheirPartners)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> marked;   // start, key
        int32_t ticks, keys;
        std::vector<TBow> bows;
    };
    // A bow is corrected on the note that moved, not on a partner left unmarked. With the first
    // note moved from 0 to 96, its slur start gives 96 ticks to the partner at 192, while the
    // partner's end still says 192 and key 60.
    const Case cases[] = {
        {"both a semitone up: each aimed at the other's new key", {{0, 60}, {192, 64}}, 0, 1,
         {{61, 0, true, 65, 192}, {65, 192, false, 61, 192}}},
        {"the first a quarter later: aimed at its partner from there", {{0, 60}}, 96, 0,
         {{60, 96, true, 64, 96}, {64, 192, false, 60, 192}}},
        {"both a quarter later: the same distance", {{0, 60}, {192, 64}}, 96, 0,
         {{60, 96, true, 64, 192}, {64, 288, false, 60, 192}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = TwoTrackSong({{60, 0, 90}, {64, 192, 90}});
        TPart &part = *song->GetPart(1, 0);
        TMidiMsg *first = nullptr, *second = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        part.Notes->FindNoteStartingAt(0, 60, first, off, onTick, offTick);
        part.Notes->FindNoteStartingAt(192, 64, second, off, onTick, offTick);
        first->EnsureAttributes().SetBow(0, 192, 192, 64, 1, true, 0);
        second->EnsureAttributes().SetBow(0, 0, 192, 60, 1, false, 0);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TMarkedList marked;
            for (const auto &[start, key] : c.marked)
                opfixtures::MarkNote(marked, 1, 0, start, uint8_t(key));
            auto record = NewCompound(13310);
            DoMoveMarkedNotes(s, *record, 0, *s.GetScoreData(0), true, marked, c.ticks, c.keys, 0, 0, 0);
            return record;
        });
        std::vector<TBow> bows;
        for (const auto &note : JoinedNotes(part))
            for (const bool slur : {true, false})
                if (const TBogenAttribut *bow = note->FindBowAttr(0, slur))
                    bows.push_back({note->Key, note->StartTick, slur, bow->EndAbsKey, bow->TickDelta});
        EXPECT_EQ(bows, c.bows);
        ExpectExactUndo(check);
    }
}

// Notes marked on two tracks in turn, the second track's first: the move
// records each part's notes in the order they are marked, the parts in the
// order their first marked notes come.
TEST(NoteOperations, NotesMarkedOnTwoTracksInTurnAreRecordedPartByPartInTheirOrder)
{
    auto song = TwoTrackSong({{60, 96, 90}, {62, 288, 90}});
    TPart &second = *song->GetPart(2, 0);
    for (const auto &[key, start] : {std::pair{64, 0}, std::pair{65, 192}}) {
        second.Notes->AddMsg(start, 0x90, uint8_t(key), 80, 0, nullptr);
        second.Notes->AddMsg(start + 90, 0x80, uint8_t(key), 0, 0, nullptr);
    }
    using TRecorded = std::tuple<int, int, std::vector<int>>;   // sub kind, track, the notes' starts
    std::vector<TRecorded> recorded;
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        TMarkedList marked;
        for (const auto &[track, start, key] : {std::tuple{2, 0, 64}, std::tuple{1, 96, 60}, std::tuple{2, 192, 65},
                                                std::tuple{1, 288, 62}})
            opfixtures::MarkNote(marked, track, 0, start, uint8_t(key));
        auto record = NewCompound(13310);
        DoMoveMarkedNotes(s, *record, 0, *s.GetScoreData(0), true, marked, 0, 1, 0, 0, 0);
        // Read inside the edit, as the compound is handed over when the lambda returns. Items that
        // are not note records are passed over.
        for (int i = 0; i < record->Items.Count(); ++i)
            if (const auto *notes = dynamic_cast<const TUndoNotenObject *>(record->Items.Item(i))) {
                std::vector<int> starts;
                for (int n = 0; n < notes->Items.Count(); ++n)
                    if (const auto *note = dynamic_cast<const TNoteMsg *>(notes->Items.Item(n)))
                        starts.push_back(note->StartTick);
                recorded.emplace_back(notes->SubKind, notes->Track, starts);
            }
        return record;
    });
    // Sub kind 2 is a deletion and 1 an insertion: both tracks lose their notes before either gets
    // the new ones, so a marked note is out of the way by the time another arrives. The starts are
    // the same in both halves because this move only raises the keys by one.
    const std::vector<TRecorded> expected = {
        {2, 2, {0, 192}}, {2, 1, {96, 288}}, {1, 2, {0, 192}}, {1, 1, {96, 288}}};
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(NotesOf(*song->GetPart(1, 0)), (TNotes{{61, 96, 90}, {63, 288, 90}}));
    EXPECT_EQ(NotesOf(second), (TNotes{{65, 0, 90}, {66, 192, 90}}));
    ExpectExactUndo(check);
}

TEST(NoteOperations, AMoveIntoABarWithoutAPartCreatesThePart)
{
    auto song = TwoTrackSong({{60, 96, 90}});
    TTrackHeader &second = *song->Track(2);
    second.Parts->ClearItems();
    // The late part starts at 1152, which is bar index 3, and leaves ticks 0 to 1151 of track 2
    // without a part, just where the note at 96 arrives.
    second.InsertPart(std::make_unique<TPart>("late", 1152, 1919, 0, 2, 2, 3));
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        TMarkedList marked;
        opfixtures::MarkNote(marked, 1, 0, 96, 60);
        auto record = NewCompound(13310);
        DoMoveMarkedNotes(s, *record, 0, *s.GetScoreData(0), true, marked, 0, 0, 1, 0, 0);
        return record;
    });
    ExpectExactUndo(check);
    ASSERT_EQ(second.Parts->Count(), 2);
    EXPECT_EQ(second.Parts->Part(0)->PartStart, 0);
    EXPECT_EQ(NotesOf(*second.Parts->Part(0)), (TNotes{{60, 96, 90}}));
}

TEST(NoteOperations, SplittingLeavesNoPieceShorterThanATick)
{
    struct Case {
        TNote note;
        TNotes pieces;
    };
    // The first piece ends one tick before the split at 100, so its length is 100 minus the start
    // minus 1: 9 for a start at 90, 1 for 98. A start at 99 would leave 0, and the note stays
    // whole. The second piece runs from 100 to the old end, 110 or 102.
    const Case cases[] = {
        {{60, 90, 20}, {{60, 90, 9}, {60, 100, 10}}},
        {{60, 98, 2}, {{60, 98, 2}}},     // ends on the tick
        {{60, 99, 3}, {{60, 99, 3}}},     // a first piece of length 0
        {{60, 98, 4}, {{60, 98, 1}, {60, 100, 2}}},
        {{60, 100, 20}, {{60, 100, 20}}}, // starts on the tick
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note.Start);
        auto song = TwoTrackSong({c.note});
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            auto record = NewCompound(13315);
            SplitNotesAt(*record, s, 1, 100, *s.GetPart(1, 0));
            return record;
        });
        EXPECT_EQ(NotesOf(*song->GetPart(1, 0)), c.pieces);
        ExpectExactUndo(check);
    }
}

TEST(NoteOperations, DeleteNoteAtTakesOnlyANoteStartingThereOrATickBefore)
{
    struct Case {
        int32_t tick;
        bool found;
        int32_t start;
        int32_t length;
    };
    // Key 60 at 96 (90 long) and at 400 (10 long); a note-on of key 61 at 200 without a note-off.
    const Case cases[] = {{96, true, 96, 90}, {97, true, 96, 90}, {98, false, 0, 0}, {300, false, 0, 0},
                          {401, true, 400, 10}, {200, false, 0, 0}};
    // Asked for 97, the edit finds the note at 96, one tick earlier; asked for 98 it finds
    // nothing, although that note sounds until 186, so a note merely sounding at the tick is not
    // enough.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tick);
        auto song = TwoTrackSong({{60, 96, 90}, {60, 400, 10}});
        song->GetPart(1, 0)->Notes->AddMsg(200, 0x90, 61, 80, 0, nullptr);
        const std::string before = SongText(*song);
        auto record = DoDeleteNoteAt(*song, 1, c.tick == 200 ? 61 : 60, c.tick, 0);
        ASSERT_EQ(record != nullptr, c.found);
        if (!record) {
            // No record means no edit: the song's text has to be the same as before.
            EXPECT_EQ(SongText(*song), before);
            continue;
        }
        const auto &note = *record->Items.ItemAs<TNoteMsg>(0);
        EXPECT_EQ(note.StartTick, c.start);
        EXPECT_EQ(note.Length, c.length);
    }
}

TEST(NoteOperations, AChangeOfNotesNotInThePartRecordsNothing)
{
    auto song = TwoTrackSong({{60, 96, 90}});
    TNoteList notes;
    notes.push_back(std::make_unique<TNoteMsg>(61, 90, 0, 96, 50, 0, nullptr, 0));
    notes.push_back(std::make_unique<TNoteMsg>(60, 90, 0, 97, 50, 0, nullptr, 0));
    auto record = NewCompound(13310);
    DoChangeNotes(*record, notes, *song, *song->GetPart(1, 0), 0, 1);
    EXPECT_EQ(record->Items.Count(), 0);
}

// The notes copied into the record or handed over to it change the song and
// are recorded alike; the notes the part lacks are left out either way.
TEST(NoteOperations, NotesHandedOverChangeAndRecordAsCopiedOnes)
{
    // Builds a new list for each run, because one of the runs gives its list away. Key 60 at 96
    // and key 64 at 300 are in the song, while key 61 at 96 is not.
    const auto changes = [] {
        TNoteList notes;
        notes.push_back(std::make_unique<TNoteMsg>(60, 70, 5, 96, 40, 0, nullptr, 0));
        notes.push_back(std::make_unique<TNoteMsg>(61, 90, 0, 96, 50, 0, nullptr, 0));
        notes.push_back(std::make_unique<TNoteMsg>(64, 20, 0, 300, 10, 0, nullptr, 0));
        return notes;
    };
    struct Result {
        std::string Song;
        std::vector<std::tuple<int, int, int, int>> Recorded;   // key, velocity, start, length
    };
    const auto run = [&](bool handOver) {
        auto song = TwoTrackSong({{60, 96, 90}, {64, 300, 30}});
        TNoteList notes = changes();
        auto record = NewCompound(13310);
        if (handOver)
            DoChangeNotes(*record, std::move(notes), *song, *song->GetPart(1, 0), 0, 1);
        else
            DoChangeNotes(*record, notes, *song, *song->GetPart(1, 0), 0, 1);
        Result result{SongText(*song), {}};
        for (int i = 0; i < record->Items.Count(); ++i) {
            const auto *step = dynamic_cast<const TUndoNotenObject *>(record->Items.Item(i));
            for (int j = 0; step && j < step->Items.Count(); ++j) {
                const auto &note = *step->Items.ItemAs<TNoteMsg>(j);
                result.Recorded.emplace_back(note.Key, note.Velocity, note.StartTick, note.Length);
            }
        }
        return result;
    };
    const Result copied = run(false), handedOver = run(true);
    EXPECT_EQ(handedOver.Song, copied.Song);
    EXPECT_EQ(handedOver.Recorded, copied.Recorded);
    // Two of the three changes match a note in the part; without this check two empty records
    // would pass as alike.
    EXPECT_EQ(copied.Recorded.size(), 2u);
}

// A slur from the note at 0 (key 60) to the note at 96 (key 62) in arrangement attrPart.
void Slur(TPart &part, int32_t attrPart)
{
    TMidiMsg *on = nullptr, *off = nullptr, *end = nullptr;
    int32_t onTick = 0, offTick = 0;
    part.Notes->FindNoteStartingAt(0, 60, on, off, onTick, offTick);
    part.Notes->FindNoteStartingAt(96, 62, end, off, onTick, offTick);
    // Set with true, the bow shows up as akBogen, and set with false as akTie, which is what
    // HasBow is asked for further down.
    on->EnsureAttributes().SetBow(attrPart, 96, 96, 62, 1, true, 0);
    end->EnsureAttributes().SetBow(attrPart, 0, 96, 60, 1, false, 0);
}

bool HasBow(TPart &part, int32_t tick, uint8_t key, uint8_t kind, int32_t attrPart)
{
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    part.Notes->FindNoteStartingAt(tick, key, on, off, onTick, offTick);
    if (!on || !on->Attributes)
        return false;
    for (int i = 0; i < on->Attributes->Count(); ++i)
        if (on->Attributes->Attr(i)->Type == kind && on->Attributes->Attr(i)->PartNr == attrPart)
            return true;
    return false;
}

TEST(NoteOperations, DeletingASlurredNoteFreesItsPartnerInEveryArrangement)
{
    for (int32_t attrPart : {0, 1}) {   // the last arrangement too
        SCOPED_TRACE(attrPart);
        auto song = TwoTrackSong({{60, 0, 90}, {62, 96, 90}});
        song->ArrangeList.Add(std::make_unique<TRegisterObject>(
            "second", TScoreData::CreateCopy(*song->GetScoreData(0)), uint8_t(rkScore)));
        TPart &part = *song->GetPart(1, 0);
        Slur(part, attrPart);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TNoteList notes;
            // Names the note to delete and carries no attributes, yet undo brings its slur back:
            // the record has to take the bow from the message in the part.
            notes.push_back(std::make_unique<TNoteMsg>(60, 80, 0, 0, 90, 0, nullptr, 0));
            return DoNoteListEdit(s, 2, notes, s.GetPart(1, 0), 1);
        });
        ExpectExactUndo(check);
        EXPECT_FALSE(HasBow(part, 96, 62, akTie, attrPart));
        UndoRedo(window, true);
        EXPECT_TRUE(HasBow(part, 0, 60, akBogen, attrPart));
        EXPECT_TRUE(HasBow(part, 96, 62, akTie, attrPart));
    }
}

TEST(NoteOperations, CopyingWithoutMarkedNotesDropsExactlyTheMarkedOnes)
{
    auto song = TwoTrackSong({{60, 0, 90}, {64, 0, 90}, {67, 0, 90}, {72, 96, 10}});
    TNoteList marked;
    marked.push_back(std::make_unique<TNoteMsg>(60, 80, 0, 0, 90, 0, nullptr, 0));
    marked.push_back(std::make_unique<TNoteMsg>(67, 80, 0, 0, 90, 0, nullptr, 0));
    const auto rest = CopyNotesWithoutMarked(*song->GetPart(1, 0)->Notes, marked);
    // The result is a bare list of notes, so it is copied into a part for NotesOf to read. Of the
    // three notes at tick 0 the unmarked 64 must stay, so dropping notes by their tick alone would
    // fail.
    TPart holder("copy", 0, 1919, 0, 2, 5, 0);
    holder.Notes->AppendCopies(*rest);
    EXPECT_EQ(NotesOf(holder), (TNotes{{64, 0, 90}, {72, 96, 10}}));
}

TEST(NoteOperations, APastedNoteOverASoundingNoteOfItsKeyIsLeftOut)
{
    auto song = TwoTrackSong({{60, 0, 200}});
    TPartClip clip;
    // Both notes run from 50 to 90. Key 60 already sounds from 0 to 200 in the part, so its copy
    // is refused; 64 is free and goes in.
    for (auto [key, start] : {std::pair{60, 50}, {64, 50}}) {
        clip.Notes->AddMsg(start, 0x90, uint8_t(key), 70, 0, nullptr);
        clip.Notes->AddMsg(start + 40, 0x80, uint8_t(key), 0, 0, nullptr);
    }
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        auto record = NewCompound(13213);
        PasteNotesToPart(*record, s, 1, 0, clip, *s.GetPart(1, 0));
        return record;
    });
    EXPECT_EQ(NotesOf(*song->GetPart(1, 0)), (TNotes{{60, 0, 200}, {64, 50, 40}}));
    ExpectExactUndo(check);
}

TEST(NoteOperations, InsertingAcrossThePartEndJoinsTheNextPartKeepingItsFields)
{
    auto song = TwoTrackSong({});
    TTrackHeader &track = *song->Track(1);
    track.Parts->ClearItems();
    track.InsertPart(std::make_unique<TPart>("first", 0, 383, 0, 2, 1, 0));
    // The second part differs from the first in name, Condition (the 3) and colour, so undo must
    // restore the part itself and not just cut the joined one in two.
    auto second = std::make_unique<TPart>("second", 384, 767, 3, 2, 1, 1);
    second->PartColor = 0x336699;
    second->Notes->AddMsg(10, 0x90, 70, 80, 0, nullptr);
    second->Notes->AddMsg(20, 0x80, 70, 0, 0, nullptr);
    track.InsertPart(std::move(second));
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        TNoteList notes;
        // From 300 the note runs to 500, past the first part's last tick 383. The two parts become
        // one, and the second part's note moves from 10 to 384 plus 10, or 394, counted from the
        // start of the joined part.
        notes.push_back(std::make_unique<TNoteMsg>(60, 80, 0, 300, 200, 0, nullptr, 0));
        return DoNoteListEdit(s, 1, notes, s.GetPart(1, 0), 1);
    });
    ASSERT_EQ(track.Parts->Count(), 1);
    EXPECT_EQ(NotesOf(*track.Parts->Part(0)), (TNotes{{60, 300, 200}, {70, 394, 10}}));
    ExpectExactUndo(check);
    UndoRedo(window, true);
    ASSERT_EQ(track.Parts->Count(), 2);
    EXPECT_EQ(track.Parts->Part(1)->PartColor, 0x336699);
    EXPECT_EQ(track.Parts->Part(1)->Condition, 3);
}

// ---- Quantising ----

struct TQuantized {
    std::vector<std::tuple<int, int, int>> Notes;
    bool Staccato = false;   // the first note has articulation 3
};

// Plays the notes at the given resolution and reports them at 96 ticks a quarter again. Scaling up
// is exact for 480 and 960: a start of 33 becomes 165 or 330. The way back divides integers and
// cuts off a remainder.
TQuantized Quantize(int32_t ppq, const TQuantizeOptions &options, const std::vector<TNote> &played)
{
    TTapeSong song("take");
    song.ppQTickerRes = ppq;
    TPart part("take", 0, 100 * ppq, 0, 2, 25, 0);
    for (const TNote &note : played) {
        part.Notes->AddMsg(note.Start * ppq / 96, 0x90, note.Key, 80, 0, nullptr);
        if (note.Length > 0)
            part.Notes->AddMsg((note.Start + note.Length) * ppq / 96, 0x80, note.Key, 0, 0, nullptr);
    }
    QuantizeNotes(song, part, *part.Notes, options);
    TQuantized result;
    for (const auto &note : JoinedNotes(part))
        result.Notes.emplace_back(note->Key, note->StartTick * 96 / ppq, note->Length * 96 / ppq);
    if (!result.Notes.empty()) {
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        // The part holds ticks at its own resolution, so the reported start is scaled up once
        // more. This finds the note only when the division above left no remainder, as for grid
        // places such as 24, 32 or 48.
        part.Notes->FindNoteStartingAt(std::get<1>(result.Notes.front()) * ppq / 96, uint8_t(std::get<0>(result.Notes.front())),
                                       on, off, onTick, offTick);
        const auto *art = on && on->Attributes ? on->Attributes->GetArtikulation(0) : nullptr;
        result.Staccato = art && art->Artik == 3;
    }
    return result;
}

TEST(NoteOperations, QuantisingScalesWithTheResolution)
{
    TQuantizeOptions automatic;
    // Three starts in a beat near 0, 32 and 64 go to the triplet grid, so 33 becomes 32 and 62
    // becomes 64. With just 0 and 33 the same start goes to the nearer eighth, 48.
    automatic.Automatic = true;
    TQuantizeOptions quarterLengths;
    // A 64th is 6 ticks at 96 a quarter, so a note of 20 ticks comes out 96 minus 6, or 90, long
    // and, with Staccato set, gets articulation 3.
    quarterLengths.QuantiseLengths = true;
    quarterLengths.Staccato = true;
    TQuantizeOptions sixteenths;
    // Mode 1 gives a grid of 24 ticks: 13 is past the half of 12 and goes to 24, 37 goes to 48.
    // The lengths of 30 are kept.
    sixteenths.Mode = 1;
    TQuantizeOptions eighthLengths;
    eighthLengths.QuantiseLengths = true;
    // An eighth is 48 ticks, less the 64th of 6, so both notes come out 42 long; the first was
    // played until 60 and overlapped the second at 48.
    eighthLengths.EighthLengths = true;
    struct Case {
        const char *name;
        TQuantizeOptions options;
        std::vector<TNote> played;
        TQuantized expected;
    };
    // Ticks at 96 per quarter; the take is scaled to the resolution and back.
    const Case cases[] = {
        {"a beat with three triplet starts", automatic, {{60, 0, 20}, {62, 33, 20}, {64, 62, 20}},
         {{{60, 0, 20}, {62, 32, 20}, {64, 64, 20}}}},
        {"two starts alone go to eighths", automatic, {{60, 0, 20}, {62, 33, 20}}, {{{60, 0, 20}, {62, 48, 20}}}},
        {"a short quarter gets a quarter less a 64th, staccato", quarterLengths, {{60, 0, 20}},
         {{{60, 0, 90}}, true}},
        {"sixteenths", sixteenths, {{60, 13, 30}, {61, 37, 30}}, {{{60, 24, 30}, {61, 48, 30}}}},
        {"an eighth length ends a 64th before a next note within the beat", eighthLengths,
         {{60, 0, 60}, {62, 48, 40}}, {{{60, 0, 42}, {62, 48, 42}}}},
        {"a note-on without a note-off stays", automatic, {{60, 7, 0}}, {}},
        {"two notes of a key on one grid point merge", sixteenths, {{60, 22, 3}, {60, 26, 10}},
         {{{60, 24, 10}}}},
    };
    // The open note-on expects an empty list, since JoinedNotes leaves it out; that case shows
    // only that quantising makes no complete note of it. Where 22 and 26 both go to 24, one note
    // remains, with the longer length of 10.
    for (int32_t ppq : {96, 480, 960})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ppq));
            const TQuantized got = Quantize(ppq, c.options, c.played);
            EXPECT_EQ(got.Notes, c.expected.Notes);
            EXPECT_EQ(got.Staccato, c.expected.Staccato);
        }
}

}   // namespace noteops_tests

namespace noteops_tests {

// A note of a key between one ending at its start and one starting at its
// end, deleted and inserted again (how the editors replace notes).
TEST(NoteOperations, ANoteReplacedBetweenTwoOfItsKeyComesBack)
{
    // The notes touch: at 96 and at 192 one note's end and the next one's start share a tick.
    // Deleting and inserting the middle one has to pair it with its own note-off and not with a
    // neighbour's.
    auto song = TwoTrackSong({{60, 0, 96}, {60, 96, 96}, {60, 192, 96}});
    TPart &part = *song->GetPart(1, 0);
    const auto before = NotesOf(part);
    TNoteList old, fresh;
    old.push_back(std::make_unique<TNoteMsg>(60, 80, 0, 96, 96, 0, nullptr, 0));
    fresh.push_back(std::make_unique<TNoteMsg>(60, 100, 0, 96, 96, 0, nullptr, 0));
    auto record = DoNoteListEdit(*song, 2, old, &part, 1);
    ASSERT_TRUE(record);
    // Appends to the deletion's record, so delete and insert form one step; the assertion before
    // it keeps a null record from being dereferenced.
    DoNoteListEditInto(*song, *record, 1, fresh, &part, 1);
    EXPECT_EQ(NotesOf(part), before);
}

} // namespace noteops_tests
