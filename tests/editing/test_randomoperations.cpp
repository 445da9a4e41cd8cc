// Seeded random sequences of the edit operations on every song of the real
// scores, some undone on the way: after each edit the song saves in both
// forms and reads back (after every 2nd on the longer songs, every 20th on
// the orchestral one), undoing all gives the song's text form back byte for
// byte, redoing all the text form after the edits. A failure names its seed.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/events/textoperations.h"
#include "editing/undorecords.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <random>

namespace randomops_tests {

using TRecord = std::unique_ptr<TUndoBasisObject>;

// Drives one song through chains of edits drawn from a seeded generator and checks that undo and
// redo are exact. Next draws an edit kind, applies it to the song through the matching operation
// and hands back the undo record, which RunSequences pushes. Both draw from the same generator, so
// adding, dropping or moving a single draw changes the later edits of that seed. The seeds of one
// run work on the same song in turn, so a later seed starts from what the earlier ones left.
class TRandomOperations {
public:
    TRandomOperations(TTapeSong &song, uint32_t seed) : song_(song), rng_(seed) {}

    // Both bounds are inclusive and low must not exceed high, so a caller that picks an index up
    // to size - 1 needs a list that is not empty. The standard leaves the distribution's algorithm
    // to the library, so a seed is only sure to repeat its sequence with the same one.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    TRecord Next()
    {
        // Collected anew for each edit, because the edit or undo before it may have split, moved
        // or emptied parts and the stored indexes would be stale.
        parts_ = PartsWithNotes(song_);
        // NoteList takes three of the 14 numbers, so note-list edits come up in 3 of 14 draws and
        // each other kind in 1 of 14. The default branch is number 13.
        switch (Int(0, 13)) {
        case 0: return NoteList(1);
        case 1: return NoteList(2);
        case 2: return NoteList(3);
        case 3: return MoveMarked();
        case 4: return Split();
        case 5: return Controllers();
        case 6: return Lyric();
        case 7: return Karaoke();
        case 8: return Tempo();
        case 9: return Key();
        case 10: return DoTransposeSong(song_, Int(-3, 3), Int(0, 1) == 1);
        case 11: return Margin();
        case 12: return Bars();
        default: return PartLength();
        }
    }

private:
    // Needs at least one part with notes in the song; with none the draw would run from 0 to -1.
    const std::pair<int32_t, int32_t> &AnyPart() { return parts_[size_t(Int(0, int(parts_.size()) - 1))]; }

    // Works on copies of one to three notes, so the part's own notes change only through
    // DoNoteListEdit. The same note may be drawn twice, which puts two copies of it in the list.
    // Type 2 hands the copies over unchanged.
    TRecord NoteList(int type)
    {
        const auto [track, index] = AnyPart();
        TPart *part = song_.GetPart(track, index);
        auto notes = JoinedNotes(*part);
        TNoteList list;
        for (int n = Int(1, 3); n > 0 && !notes.empty(); --n) {
            auto note = TNoteMsg::CreateCopy(*notes[size_t(Int(0, int(notes.size()) - 1))]);
            if (type == 1) {
                note->Key = uint8_t(Int(30, 100));
                // StartTick counts from the start of the part, so the range is the part's length
                // and not its place in the song.
                note->StartTick = Int(0, part->PartEnd - part->PartStart);
            } else if (type == 3) {
                note->Velocity = uint8_t(Int(1, 127));
                // Keeps the length at 1 or more: a note of 20 ticks with a draw of -30 would come
                // to -10 and gets 1 instead.
                note->Length = std::max(1, note->Length + Int(-30, 60));
            }
            list.push_back(std::move(note));
        }
        return DoNoteListEdit(song_, type, list, part, track);
    }

    TRecord MoveMarked()
    {
        const auto [track, index] = AnyPart();
        TPart &part = *song_.GetPart(track, index);
        const auto notes = JoinedNotes(part);
        if (notes.empty())
            return nullptr;
        TMarkedList marked;
        for (int n = Int(1, 3); n > 0; --n) {
            const TNoteMsg &note = *notes[size_t(Int(0, int(notes.size()) - 1))];
            // Notes are drawn with repetition, so one that is already marked is skipped. The marks
            // use song ticks, hence the part's start is added to the note's own tick.
            if (!marked.FindNoteAt(part.PartStart + note.StartTick, 0, note.Key))
                opfixtures::MarkNote(marked, track, index, part.PartStart + note.StartTick, note.Key);
        }
        auto record = NewCompound(13310);
        // The shift in time is a multiple of 48 ticks, from -96 to 96, and may be zero together
        // with the other offsets, so a move that goes nowhere is tried as well.
        DoMoveMarkedNotes(song_, *record, 0, *ArrangementScore(song_, 0), Int(0, 3) > 0, marked, Int(-2, 2) * 48,
                          Int(-2, 2), Int(-1, 1), 0, 0);
        return record;
    }

    TRecord Split()
    {
        const auto [track, index] = AnyPart();
        TPart &part = *song_.GetPart(track, index);
        auto record = NewCompound(13315);
        // The tick counts from the start of the part and can be 0 or the full length, so splits at
        // the very edges are tried too.
        SplitNotesAt(*record, song_, track, Int(0, part.PartEnd - part.PartStart), part);
        return record;
    }

    TRecord Controllers()
    {
        const auto [track, index] = AnyPart();
        TPart &part = *song_.GetPart(track, index);
        const int32_t tick = Int(0, part.PartEnd - part.PartStart);
        // Half the draws insert a control change (status 0xB0) for controller 0, 10, 20 or 30. The
        // insertion takes a tick within the part, while the deletion below takes a song tick and
        // so adds PartStart.
        if (Int(0, 1) == 0)
            return DoCtrlEdit(song_, EventListEditor, 1,
                              {TCtrlMsg(0xB0, uint8_t(Int(0, 3) * 10), uint8_t(Int(0, 127)), 255, 255, tick, 1)}, true,
                              &part, track);
        return Single(DeleteCtrlsInRange(song_, track, part, Int(1, 4) * song_.ppQTickerRes, part.PartStart + tick));
    }

    TRecord Lyric()
    {
        const auto [track, index] = AnyPart();
        TPart &part = *song_.GetPart(track, index);
        // A part without lyrics can only get a new one; otherwise one draw in three inserts and
        // the rest change an existing entry.
        if (part.Lyrics->Count() == 0 || Int(0, 2) == 0) {
            auto text = TStrCounter::CreateText(Int(0, part.PartEnd - part.PartStart), "r", Int(0, 3), 0, false);
            text->SuffixCode = Int(1, 2);
            return Single(DoPartTextEdit(song_, 1, track, nullptr, *text, index));
        }
        const TStrCounter &old = *part.Lyrics->Entry(Int(0, part.Lyrics->Count() - 1));
        // The edit gets the old entry and a changed copy side by side, so the entry in the list
        // must stay untouched here.
        auto changed = TStrCounter::CreateCopy(old);
        changed->Text += "x";
        return Single(DoPartTextEdit(song_, Int(2, 3), track, changed.get(), old, index));
    }

    TRecord Karaoke()
    {
        TStrCounterColl &list = Int(0, 1) ? song_.KaraokeList : song_.ChordList;
        // Tells the lists apart by address, so the text and the operation chosen below always fit
        // the list that was drawn.
        const bool karaoke = &list == &song_.KaraokeList;
        if (list.Count() == 0 || Int(0, 2) == 0) {
            auto text = TStrCounter::CreateText(Int(0, 20) * song_.ppQTickerRes, karaoke ? "k" : "D", Int(0, 3), 0, false);
            return karaoke ? DoKaraokeEdit(song_, 1, *text, nullptr, nullptr) : DoChordEdit(song_, 1, *text, nullptr);
        }
        const TStrCounter &old = *list.Entry(Int(0, list.Count() - 1));
        // The copy differs from the old entry in text and PressChg each time, and in half the
        // draws it also lies 10 ticks later, so edits both in place and across ticks occur.
        auto other = TStrCounter::CreateCopy(old);
        other->Text = karaoke ? "z" : "Bb7";
        other->PressChg = !old.PressChg;
        other->Tick += Int(0, 1) * 10;
        const int type = Int(2, 4);
        return karaoke ? DoKaraokeEdit(song_, type, old, nullptr, other.get()) : DoChordEdit(song_, type, old, other.get());
    }

    TRecord Tempo()
    {
        const int32_t tick = Int(0, 16) * song_.ppQTickerRes;
        // With an entry present, half the draws address it by its tick and the flags of its first
        // message and pass the new tick and value behind them. In the insertion below, the value
        // itself stands where the flags stand here.
        if (song_.GlobalCtrlColl.Count() > 0 && Int(0, 1)) {
            const TMidiCounter &entry = *song_.GlobalCtrlColl.Counter(Int(0, song_.GlobalCtrlColl.Count() - 1));
            return DoGlobalCtrlEdit(song_, Int(2, 4), entry.Tick, entry.Msgs.Msg(0)->Flags, tick, Int(40, 200));
        }
        return DoGlobalCtrlEdit(song_, 1, tick, Int(40, 200), 0, 0);
    }

    TRecord Key()
    {
        const int32_t bar = Int(2, 12);
        if (Int(0, 1))
            return DoTonartEdit(song_, 1, TTonartObj(bar, song_.TaktArtList.BarToTick(bar), uint8_t(Int(0, 14))), 0, 0,
                                0);
        // Starts at index 1, so the first entry of the list is never picked here; with only that
        // one left, the key is changed instead.
        if (song_.TuneList.Count() > 1)
            return DoTonartEdit(song_, 2, *song_.TuneList.Entry(Int(1, song_.TuneList.Count() - 1)), 0, 0, 0);
        return DoChangeTonart(song_, 0, -1, uint8_t(Int(0, 14)));
    }

    TRecord Margin()
    {
        if (Int(0, 1))
            return DoChangeScoreMargin(song_, uint8_t(Int(1, 13)), 0, Int(0, 400), 0);
        return DoShiftLineLayout(song_, uint8_t(Int(9, 16)), 0, Int(-20, 20), Int(0, 1) ? 0 : song_.TaktArtList.BarToTick(3),
                                 0);
    }

    TRecord Bars()
    {
        std::unique_ptr<TUndoBasisObject> record;
        const int32_t first = Int(0, 10);
        // The operation fills in the record through the reference, and it goes back as the call
        // left it. The last bar lies zero to four after the first.
        DoShowHideBars(song_, record, 0, Int(0, 1) == 1, first, first + Int(0, 4));
        return record;
    }

    TRecord PartLength()
    {
        const auto [track, index] = AnyPart();
        TPart &part = *song_.GetPart(track, index);
        auto record = NewCompound(13287);
        // Only a part of more than two bars is split. The tick of bar 2 serves as a distance from
        // the part's start, not as a place in the song.
        if (Int(0, 1) && part.TaktNum > 2)
            DoSplitPartAt(*record, song_, track, part, part.PartStart + song_.TaktArtList.BarToTick(2), "New");
        else
            DoMovePart(*record, song_, track, Int(1, 2), part);
        return record;
    }

    // Wraps a single undo item in a compound. A null item gives a compound without items rather
    // than null, so the caller still has a record to push.
    static TRecord Single(std::unique_ptr<TUndoBasisObject> item)
    {
        auto compound = NewCompound(13310);
        if (item)
            compound->Items.Add(std::move(item));
        return compound;
    }

    TTapeSong &song_;
    std::mt19937 rng_;
    std::vector<std::pair<int32_t, int32_t>> parts_;
};

// Every checkEvery-th edit the song saves in both forms and reads back.
void RunSequences(const std::string &file, std::initializer_list<uint32_t> seeds, int checkEvery = 1)
{
    constexpr int Edits = 40;
    // The undo store has to hold all edits of a seed; with a smaller depth the oldest would drop
    // out and undoing all could not reach the state in before.
    TUndoDepthSetting depth(Edits);
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    TRecordingUndoWindow window(song.get());
    std::string before = SongText(*song);
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(file + " seed " + std::to_string(seed));
        TRandomOperations operations(*song, seed);
        for (int i = 0; i < Edits; ++i) {
            PushUndo(window, operations.Next());
            if (operations.Int(0, 9) == 0)
                UndoRedo(window, true);   // the next push ends its redo
            // With checkEvery at 20 the song is checked after edits 20 and 40. The check comes
            // after the occasional undo, so it also sees songs with a step taken back.
            if ((i + 1) % checkEvery == 0) {
                ASSERT_TRUE(SavesAndReadsBack(*song)) << "after edit " << i + 1;
            }
        }
        // The last edit may have been undone with no push after it. Redoing until nothing is left
        // makes the text taken next cover every recorded step.
        while (UndoRedo(window, false)) {
        }
        const std::string after = SongText(*song);
        // A fatal failure inside the helper only leaves the helper, so this macro is needed to
        // stop the run here as well.
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(window, *song, before, after));
        before = after;
        // Drops the finished steps, so the next seed undoes back to its own start and has the full
        // depth to itself.
        song->UndoStore.Clear();
    }
}

TEST(RandomOperations, UndoingAllRestoresTheOrchestralSongAndRedoingAllTheEdits)
{
    RunSequences("concerto_for_orchestra_1.mid", {20250117u, 99u}, 20);   // a save of the large song takes long
}

TEST(RandomOperations, UndoingAllRestoresTheBachPreludeAndRedoingAllTheEdits)
{
    RunSequences("bach_846.mid", {5u});
}

TEST(RandomOperations, UndoingAllRestoresTheNineEightSongAndRedoingAllTheEdits)
{
    RunSequences("clair_de_lune.mid", {8u}, 2);
}

TEST(RandomOperations, UndoingAllRestoresTheSeptetAndRedoingAllTheEdits)
{
    RunSequences("chamber_septet.mid", {12u});
}

TEST(RandomOperations, UndoingAllRestoresTheKaraokeSongAndRedoingAllTheEdits)
{
    // The three seeds make 120 edits on one song, so a failure under the last seed also depends on
    // the 80 before it.
    RunSequences("popsong.kar", {3u, 4711u, 271828u}, 2);
}

}   // namespace randomops_tests
