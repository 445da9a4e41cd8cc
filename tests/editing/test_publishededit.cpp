// An edit that shows before it is done (recording empties the record track
// until its take is known): what it did is heard at once; the take joins it
// as one step, undone to the song before the recording byte for byte; an
// edit given up gives the song back and is heard again; a window that goes
// while it records gives the song back without telling anyone.
#include "editharness.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "editing/tape/tapeformedits.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

namespace publishededit_tests {

// The song with parts in track 1, the record track.
std::unique_ptr<TTapeSong> RecordSong()
{
    auto song = ImportSong("bach_846.mid");
    if (song->Track(1)->Parts->Count() == 0) {
        int index = -1;
        song->Track(1)->CreatePart("Kept", 0, song->TaktArtList.BarToTick(3) - 1, song->BeatStyle, 2, 0, index);
    }
    return song;
}

}   // namespace publishededit_tests

using namespace publishededit_tests;

TEST(PublishedEdit, TheClearingIsHeardAtOnceAndTheTakeMakesOneStepWithIt)
{
    auto song = RecordSong();
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    const int parts = song->Track(1)->Parts->Count();
    ASSERT_GT(parts, 0);

    TSongEdit clearing(*song, 13330);
    ClearRecordTrack(clearing.Record(), *song, 1);
    clearing.Publish();
    EXPECT_EQ(song->Track(1)->Parts->Count(), 0);
    ASSERT_EQ(window.Heard.size(), 1u);
    EXPECT_TRUE(window.Heard[0].Has(saParts));
    EXPECT_FALSE(song->UndoStore.CanUndo());

    // The take: a part of its own in the emptied track.
    auto take = NewTakeRecord();
    ASSERT_TRUE(DoNewPart(*take, *song, 0, "Rec", 1, 0, 1, song->TaktArtList.BarToTick(2) - 1));
    clearing.AddAlways(std::move(take));
    ASSERT_TRUE(clearing.Commit());
    const std::string after = SongText(*song);
    EXPECT_EQ(window.Heard.size(), 2u);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description, GetUndoText(13330));
    UndoRedo(window, true);
    EXPECT_EQ(SongText(*song), before) << FirstDifference(SongText(*song), before);
    EXPECT_EQ(song->Track(1)->Parts->Count(), parts);
    UndoRedo(window, false);
    EXPECT_EQ(SongText(*song), after) << FirstDifference(SongText(*song), after);
}

TEST(PublishedEdit, GivenUpItGivesTheSongBackAndIsHeardUnlessItsWindowWent)
{
    auto song = RecordSong();
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    {
        TSongEdit clearing(*song, 13330);
        ClearRecordTrack(clearing.Record(), *song, 1);
        clearing.Publish();
        clearing.Abandon();
    }
    EXPECT_EQ(SongText(*song), before);
    ASSERT_EQ(window.Heard.size(), 2u);
    EXPECT_TRUE(window.Heard[1].Has(saParts));
    {
        TSongEdit clearing(*song, 13330);
        ClearRecordTrack(clearing.Record(), *song, 1);
        clearing.Publish();
    }
    EXPECT_EQ(SongText(*song), before);
    EXPECT_EQ(window.Heard.size(), 3u);
    EXPECT_FALSE(song->UndoStore.CanUndo());
}
