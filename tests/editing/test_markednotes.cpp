// Notes marked on the page lines the score engine laid out, as the score
// editors mark them: a chord moved in time, in pitch and to the staff below,
// copied, and a note deleted with its tie partner; each edit is one undo step.
#include "editharness.h"
#include "layout/printsection.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/undorecords.h"
#include "engine/scorepages.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <map>

namespace markednotes_tests {

// A test adds or clears notes first, unrecorded, then lays the song out, marks notes found on the
// laid-out line and runs the edit through ExpectOneStep. The order matters, since notes are marked
// here through the items of a layout, which has to show them by then.
class MarkedNotes : public ::testing::Test {
protected:
    void SetUp() override
    {
        song = ImportSong("bach_846.mid");
        SetSpacingStyle(ssStandard, nullptr);
        score = song->GetScoreData(0);
        ASSERT_NE(score, nullptr);
    }

    // Replaces the pages and destroys the old ones, so line notes taken from those have to be
    // fetched again before their Item is used.
    void LayOut() { pages = std::make_unique<TScorePages>(*song, *score, 96, measure); }

    // The first note of the first line made a chord: a third and a fifth
    // above it added (before the edit).
    void MakeChord()
    {
        LayOut();
        const std::vector<TLineNote> notes = NoteStartsOnLine(*song, pages->Line(1, 1));
        ASSERT_FALSE(notes.empty());
        const TLineNote &first = notes.front();
        TPart &part = *song->GetPart(first.Track, first.PartIndex);
        // Items carry song ticks, while a part's messages count from PartStart.
        const int32_t start = first.Item->SourceTick - part.PartStart;
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        part.Notes->FindNoteStartingAt(start, first.Item->Source->Data1, on, off, onTick, offTick);
        // Semitones above the found note: key 60 would get 64 and 67, with its velocity, start and
        // length, so that FirstChord groups all three.
        for (int step : {4, 7})
            InsertNoteRecord(*song, part, TNoteMsg(uint8_t(on->Data1 + step), on->Data2, 0, start, offTick - start, 0,
                                                   nullptr, 0));
        LayOut();
    }

    // The notes of the first line's first chord (notes of one part starting together).
    std::vector<TLineNote> FirstChord()
    {
        // The map sorts by tick, then track, then part index, so the first group of two or more
        // notes is the earliest chord, and on equal ticks the one on the lowest track.
        std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<TLineNote>> groups;
        for (const TLineNote &note : NoteStartsOnLine(*song, pages->Line(1, 1))) {
            if (note.PartIndex < 0)
                continue;
            auto &group = groups[{note.Item->SourceTick, note.Track, note.PartIndex}];
            const bool shown = std::any_of(group.begin(), group.end(), [&](const TLineNote &other) {
                return other.Item->Source->Data1 == note.Item->Source->Data1;
            });
            if (!shown)   // a note drawn in two voices is one note
                group.push_back(note);
        }
        for (auto &[key, notes] : groups)
            if (notes.size() >= 2)
                return notes;
        return {};
    }

    // Makes room for the chord's notes moved by the offsets: notes of their
    // keys in the way go (before the edit, unrecorded).
    struct TOffsets {
        // Staves count along the score's print tracks, not the song's track numbers; ClearTargets
        // turns them into a track through PrintTrackList.
        int32_t Ticks, Keys, Staves;
    };
    void ClearTargets(const std::vector<TLineNote> &chord, const std::vector<TOffsets> &moves)
    {
        struct TTarget {
            int32_t Track, From;
            uint8_t Key;
        };
        std::vector<TTarget> targets;
        // A chord can aim at itself: 60, 64 and 67 moved up by 3 want 63, 67 and 70, and the 67
        // already there belongs to the chord and must survive.
        std::vector<std::pair<int32_t, uint8_t>> own;   // the chord's notes stay
        for (const TLineNote &note : chord) {
            for (const TOffsets &move : moves) {
                const int staff = score->PrintTrackIndexOf(note.Track) + move.Staves;
                targets.push_back({score->PrintSection->PrintTrackList->TrackAt(staff)->TrackNr,
                                   note.Item->SourceTick + move.Ticks, uint8_t(note.Item->Source->Data1 + move.Keys)});
            }
            own.emplace_back(note.Item->SourceTick, note.Item->Source->Data1);
        }
        const int32_t track = chord.front().Track;
        for (const TTarget &target : targets)
            for (int p = 0; p < song->Track(target.Track)->Parts->Count(); ++p) {
                TPart &part = *song->Track(target.Track)->Parts->Part(p);
                for (const auto &other : JoinedNotes(part)) {
                    const int32_t start = part.PartStart + other->StartTick;
                    const bool chordNote = target.Track == track &&
                                           std::find(own.begin(), own.end(), std::pair{start, other->Key}) != own.end();
                    // Clears more than the exact place: notes of the target's key that start up to
                    // two quarters after the target's start and end at or after it. At 480 ticks a
                    // quarter and a target at 480, a note from 0 to 480 goes, and so does one
                    // starting at 1440.
                    if (!chordNote && other->Key == target.Key && start <= target.From + 2 * song->ppQTickerRes &&
                        start + other->Length >= target.From)
                        DeleteNoteRecord(*song, part, *other);
                }
            }
    }

    // Pushes the edit and checks that one undo gives the song back and one redo the edit.
    void ExpectOneStep(const std::function<void(TUndoBasisObject &record)> &edit)
    {
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &) {
            auto record = NewCompound(13310);
            edit(*record);
            return record;
        });
        EXPECT_FALSE(check.After == check.Before);
        EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
        EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
        // Counts the whole undo list of the song, so the list must be empty before the call.
        EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    }

    // Declared first and therefore destroyed last: the pages are built from the song, from the
    // score it lends and from the metrics.
    std::unique_ptr<TTapeSong> song;
    TScoreData *score = nullptr;
    TFixedMetricsRecording measure;
    std::unique_ptr<TScorePages> pages;
};

TEST_F(MarkedNotes, AMarkedChordMovesInTimePitchAndStaff)
{
    struct Case {
        const char *name;
        bool move;
        int32_t quarters, keys, staves;
    };
    const Case cases[] = {{"in time", true, 1, 0, 0}, {"in pitch", true, 0, 3, 0}, {"to the staff below", true, 0, 0, 1},
                          {"copied later", false, 2, 0, 0}};
    MakeChord();
    // Turns a step down into -1, the staff above, when the chord sits on the lowest staff: with
    // two staves and the chord on index 1, below is 2 and reaches the count.
    const auto staffOffset = [&](const Case &c, const std::vector<TLineNote> &chord) {
        const int below = score->PrintTrackIndexOf(chord.front().Track) + 1;
        return c.staves && below >= score->PrintSection->PrintTrackList->Count() ? -1 : c.staves;
    };
    const auto first = FirstChord();
    std::vector<TOffsets> moves;
    for (const Case &c : cases)
        moves.push_back({c.quarters * song->ppQTickerRes, c.keys, staffOffset(c, first)});
    // The targets of all cases are cleared before the loop, since these deletions are not recorded
    // and the one layout made next serves every case.
    ClearTargets(first, moves);
    LayOut();
    // ExpectOneStep uses a window of its own that ends with it; the undo store belongs to the
    // song, so this window can take the last step back.
    TRecordingUndoWindow window(song.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto chord = FirstChord();
        ASSERT_GE(chord.size(), 2u);
        TMarkedList marked;
        for (const TLineNote &note : chord)
            marked.ToggleNote(HitOnNote(note), false);
        ASSERT_EQ(marked.Count(), int(chord.size()));
        ExpectOneStep([&](TUndoBasisObject &record) {
            DoMoveMarkedNotes(*song, record, 0, *score, c.move, marked, c.quarters * song->ppQTickerRes, c.keys,
                              staffOffset(c, chord), 0, 0);
        });
        // The marked items follow their notes.
        for (int i = 0; i < marked.Count(); ++i) {
            // Read after the redo, each item's part, tick and key must name a note that is really
            // there, wherever the move or the copy went.
            const auto &item = static_cast<const TMarkedNotenObj &>(*marked.Marked(i));
            TPart *part = song->GetPart(item.Track(), item.PartIndex());
            ASSERT_NE(part, nullptr);
            const TMidiMsg *on = nullptr, *off = nullptr;
            int32_t onTick = 0, offTick = 0;
            EXPECT_EQ(part->Notes->FindNoteStartingAt(item.Tick() - part->PartStart, item.Key, on, off, onTick, offTick),
                      1);
        }
        // Undo puts back the very messages the layout's items show.
        UndoRedo(window, true);
        // Leaves the store empty for the next case, whose ExpectOneStep counts exactly one step.
        song->UndoStore.Clear();
    }
}

TEST_F(MarkedNotes, AMarkedNoteDeletedTakesItsTieFromThePartner)
{
    MakeChord();
    const TLineNote first = FirstChord().front();
    TPart &part = *song->GetPart(first.Track, first.PartIndex);
    const int32_t start = first.Item->SourceTick - part.PartStart;
    const uint8_t key = first.Item->Source->Data1;
    // Its partner: the next note of its key.
    const TMidiMsg *on = nullptr, *off = nullptr, *next = nullptr;
    int32_t onTick = 0, offTick = 0, nextTick = 0;
    part.Notes->FindNoteStartingAt(start, key, on, off, onTick, offTick);
    ASSERT_EQ(part.Notes->FindNextMsg(0x90, key, offTick, next, nextTick), 1);
    // The two ends name each other: the first note gets the partner's tick, the partner gets the
    // first note's, both with the same distance and key; true marks the start, false the end.
    const_cast<TMidiMsg *>(on)->EnsureAttributes().SetBow(0, nextTick, nextTick - start, key, 0, true, 0);
    const_cast<TMidiMsg *>(next)->EnsureAttributes().SetBow(0, start, nextTick - start, key, 0, false, 0);
    LayOut();
    TMarkedList marked;
    for (const TLineNote &note : NoteStartsOnLine(*song, pages->Line(1, 1)))
        if (note.Item->SourceTick == part.PartStart + start && note.Item->Source->Data1 == key)
            marked.ToggleNote(HitOnNote(note), false);
    ASSERT_EQ(marked.Count(), 1);
    ExpectOneStep([&](TUndoBasisObject &record) {
        TNoteList notes = marked.CopyMarkedNotes(first.Track, first.PartIndex, part);
        DoNoteListEditInto(*song, record, 2, notes, &part, first.Track);
    });
    // Looked up again from its own tick, as undo and redo have run over the part since the partner
    // was first found.
    TMidiMsg *partner = nullptr;
    int32_t partnerTick = 0;
    ASSERT_EQ(part.Notes->FindNextMsg(0x90, key, nextTick, partner, partnerTick), 1);
    EXPECT_TRUE(!partner->Attributes || !partner->Attributes->Find(0, akTie));
}

}   // namespace markednotes_tests
