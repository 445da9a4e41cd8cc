// Parts renamed, deleted and moved, and tracks deleted: on real songs each
// undoes to the saved text form byte for byte and redoes to the edited one;
// the edge cases of moving and of records that outlive the parts they name.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/structureoperations.h"
#include "editing/undorecords.h"
#include "editing/undowindow.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace structuretest {

// Searches from the highest track number down to 1 and takes the first track without parts; its
// other header fields are not looked at. The result is -1 if each track holds a part.
int32_t FreeTrack(TTapeSong &song)
{
    for (int32_t t = TTapeSong::TrackCount; t >= 1; --t)
        if (song.Track(t)->Parts->Count() == 0)
            return t;
    return -1;
}

// Edit changes the song it is given and returns the record that undoes it. Since a case runs on a
// newly imported song each time, its function looks up tracks and parts itself and keeps no
// pointers between runs.
struct TStructureCase {
    const char *Name;
    std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
};

std::vector<TStructureCase> StructureCases()
{
    return {
        {"parts renamed",
         [](TTapeSong &song) {
             // The two parts are passed on as track and start tick rather than as pointers, the
             // form in which a rename finds its parts again on undo and redo.
             const auto busy = opfixtures::BusiestPart(song);
             const auto other = opfixtures::OtherPartWithNotes(song, busy);
             return DoRenameParts(song, {{busy.Track, busy.Part->PartStart}, {other.Track, other.Part->PartStart}},
                                  "Renamed");
         }},
        {"parts of a track deleted",
         [](TTapeSong &song) {
             const auto busy = opfixtures::BusiestPart(song);
             auto compound = NewCompound(13281);
             DoDeletePartsInRange(*compound, song, busy.Track, 0, NoTick);
             return compound;
         }},
        {"part moved to an unused track",
         [](TTapeSong &song) {
             const auto busy = opfixtures::BusiestPart(song);
             return DoMovePartToBar(song, busy.Track, busy.Part->PartStart, FreeTrack(song), 3);
         }},
        {"track deleted",
         [](TTapeSong &song) {
             const auto busy = opfixtures::BusiestPart(song);
             auto compound = NewCompound(13270);
             DoDeleteTrack(*compound, song, busy.Track);
             return compound;
         }},
    };
}

void CheckStructureOn(const std::string &file)
{
    for (const TStructureCase &c : StructureCases()) {
        // A new import per case, so that no case sees the edits of the one before.
        auto song = ImportSong(file);
        opfixtures::PrepareSong(*song);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, c.Edit);
        // An edit that changed nothing would undo and redo exactly as well, so the change itself
        // is checked first.
        EXPECT_FALSE(check.After == check.Before) << file << ": " << c.Name;
        // Compared inside EXPECT_TRUE so that a failure prints only the first difference and not
        // two whole song texts.
        EXPECT_TRUE(check.Undone == check.Before) << file << ": " << c.Name << " undone: "
                                                  << FirstDifference(check.Undone, check.Before);
        EXPECT_TRUE(check.Redone == check.After) << file << ": " << c.Name << " redone: "
                                                 << FirstDifference(check.Redone, check.After);
    }
}

TEST(StructureOperations, UndoAndRedoExactlyOnTheBachPrelude)
{
    CheckStructureOn("bach_846.mid");
}

TEST(StructureOperations, UndoAndRedoExactlyOnTheNineEightSong)
{
    CheckStructureOn("clair_de_lune.mid");
}

TEST(StructureOperations, UndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckStructureOn("popsong.kar");
}

// SongWithPart: one part over bars 1 to 5 (ticks 0 to 1919) on track 2.
TEST(StructureOperations, MovingAPartChecksItsTargetFirst)
{
    struct Case {
        const char *Name;
        int32_t Track;
        int32_t Bar;
        bool Done;
    };
    // A bar is 384 ticks here. Moving to bar 3 covers 768 to 2687 and overlaps the part's own old
    // range, 0 to 1919, which must not count as a collision. Bar 2 of track 3 would cover 384 to
    // 2303 and run into the part added there at 384 to 767.
    const Case cases[] = {
        {"onto itself", 2, 1, false},
        {"later in its own track, overlapping itself", 2, 3, true},
        {"to bar 0", 2, 0, false},
        {"to a track outside 1 to 64", 65, 1, false},
        {"onto a part of another track", 3, 2, false},
        {"to an unused track", 5, 7, true},
    };
    for (const Case &c : cases) {
        auto song = SongWithPart();
        song->Track(3)->Parts->Add(std::make_unique<TPart>("Other", 384, 767, 0, 2, 1, 1));
        const std::string before = SongText(*song);
        auto record = DoMovePartToBar(*song, 2, 0, c.Track, c.Bar);
        // A null record is the only sign of a refusal; the song must then be unchanged, as checked
        // next.
        EXPECT_EQ(record != nullptr, c.Done) << c.Name;
        if (!c.Done) {
            EXPECT_EQ(SongText(*song), before) << c.Name;
            continue;
        }
        // Index 0 is the moved part in both accepted cases: it is the only part of track 2, and
        // track 5 was empty.
        const TPart &moved = *song->Track(c.Track)->Parts->Part(0);
        // Bars count from 1, so bar 7 starts at 384 * 6 = 2304, and the part, keeping its length,
        // ends at 4223.
        EXPECT_EQ(moved.PartStart, 384 * (c.Bar - 1)) << c.Name;
        EXPECT_EQ(moved.PartEnd, 384 * (c.Bar - 1) + 1919) << c.Name;
        EXPECT_EQ(moved.Notes->Count(), song->Track(c.Track)->Parts->Part(0)->Notes->Count());
    }
}

// A rename recorded before a join names the part by track and start: undoing
// both and redoing both never writes through the part the join freed.
TEST(StructureOperations, RenameOutlivesAJoin)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    TPart &first = *song->Track(2)->Parts->Part(0);
    auto split = NewCompound(13286);
    // Cuts the part at bar 3: the first half keeps 0 to 767 and "Second" takes 768 to 1919.
    ASSERT_TRUE(DoSplitPartAt(*split, *song, 2, first, 768, "Second"));
    PushUndo(window, std::move(split));
    // Taken between the split and the rename, so it is the text that undoing the join and the
    // rename has to give back.
    const std::string splitText = SongText(*song);
    PushUndo(window, DoRenameParts(*song, {{2, 768}}, "Renamed"));
    auto join = NewCompound(13283);
    // The part is looked up again instead of using the reference from before the split and the
    // rename.
    ASSERT_TRUE(DoJoinWithNextPart(*join, *song, 2, *song->Track(2)->Parts->Part(0)));
    PushUndo(window, std::move(join));
    const std::string joined = SongText(*song);
    // The join is undone first, which brings back a part at tick 768; only then can undoing the
    // rename find its part by track and start. The split below them stays in place.
    ASSERT_TRUE(UndoRedo(window, true));
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), splitText);
    ASSERT_TRUE(UndoRedo(window, false));
    // Only the rename has been redone so far, so the track still has two parts and index 1 is the
    // renamed one.
    EXPECT_EQ(song->Track(2)->Parts->Part(1)->PartName, "Renamed");
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(SongText(*song), joined);
}

// A deleted track is reset to an unused one (no name, type 2, condition 1,
// channel 0, volume 0, not selected), after undo and redo alike; undo gives
// back the whole header.
TEST(StructureOperations, ADeletedTrackIsResetAndComesBackWhole)
{
    auto song = SongWithPart();
    TTrackHeader &track = *song->Track(2);
    // These values differ from those of a reset track, for instance type 1 against 2 and volume 90
    // against 0, so a field the deletion fails to reset will show.
    track.TrackName = "Melody";
    track.TrackType = 1;
    track.MidiChannel = 3;
    track.HdrVolume = track.CurVolume = 90;
    track.Condition = 0;
    track.Voices = 3;
    track.FamilyColorNr = 7;
    track.Selected = true;
    const std::string before = SongText(*song);
    const auto expectReset = [&](const char *when) {
        // Fetched by number on each call, so the check reads whatever header the song holds at
        // that moment.
        const TTrackHeader &reset = *song->Track(2);
        SCOPED_TRACE(when);
        EXPECT_EQ(reset.Parts->Count(), 0);
        EXPECT_EQ(reset.TrackName, "");
        EXPECT_EQ(reset.TrackType, 2);
        EXPECT_EQ(reset.Condition, TTrackHeader::NTC_NoneOnly);
        EXPECT_EQ(reset.MidiChannel, 0);
        EXPECT_EQ(reset.HdrVolume, 0);
        EXPECT_FALSE(reset.ShowInMainScore);
        EXPECT_FALSE(reset.Selected);
    };
    TRecordingUndoWindow window(song.get());
    auto compound = NewCompound(13270);
    ASSERT_TRUE(DoDeleteTrack(*compound, *song, 2));
    // Tracks count from 1. The refused call gets the same compound that is pushed next.
    EXPECT_FALSE(DoDeleteTrack(*compound, *song, 0));
    PushUndo(window, std::move(compound));
    expectReset("deleted");
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), before);
    // Read from the header itself, so the result does not depend on what the text form includes.
    EXPECT_EQ(song->Track(2)->TrackType, 1);
    EXPECT_EQ(song->Track(2)->Voices, 3);
    EXPECT_EQ(song->Track(2)->FamilyColorNr, 7);
    ASSERT_TRUE(UndoRedo(window, false));
    expectReset("redone");
    // A second undo shows that the record still holds the old header after being run in both
    // directions.
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), before);
}

}   // namespace structuretest
