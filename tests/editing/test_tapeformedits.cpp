// The tape view's play states and the song's resolution stay out of the
// undo store but are heard like an edit; a new part taken into an unused
// track shows that track in the main score, and undo gives the song back.
#include "editharness.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/tape/tapeformedits.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tapeformedit_tests {

// A song with its part on a used track 2 and one undo step in its store.
std::unique_ptr<TTapeSong> UsedSong()
{
    auto song = SongWithPart();
    song->Track(2)->Condition = 0;
    song->Track(2)->MidiChannel = 3;
    song->UndoStore.Push(std::make_unique<TUndoBasisObject>(13280, ukCompound, 0));
    song->Modified = false;
    return song;
}

TEST(TapeFormEdits, PlayStatesAndTheResolutionAreHeardWithoutAnUndoStep)
{
    struct Case {
        const char *Name;
        std::function<void(TTapeSong &)> Change;
        bool Heard;
        std::vector<int32_t> Tracks;
        int UndoSteps;   // after the change
        uint32_t What = saTracks;
        int32_t Bars = 0;   // the song bars reached: 0 none, 1 all
    };
    const Case cases[] = {
        {"mute", [](TTapeSong &s) { EXPECT_TRUE(ToggleTrackMute(s, 2)); }, true, {2}, 1},
        {"unmute",
         [](TTapeSong &s) {
             s.Track(2)->Condition = NTC_Hide;
             EXPECT_FALSE(ToggleTrackMute(s, 2));
             EXPECT_EQ(s.Track(2)->Condition, 0);
         },
         true, {2}, 1},
        {"boost on, with a used track on the channel",
         [](TTapeSong &s) {
             s.Track(5)->Condition = 0;
             s.Track(5)->MidiChannel = 3;
             SetChannelBoost(s, 2, true);
             EXPECT_TRUE(s.Track(5)->Condition & NTC_BoostTrack);
         },
         true, {2, 5}, 1},
        {"boost off on a track without boost", [](TTapeSong &s) { SetChannelBoost(s, 2, false); }, false, {}, 1},
        {"resolution", [](TTapeSong &s) { ChangeSongResolution(s, 480); }, true, {}, 0, saEverything, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto song = UsedSong();
        std::vector<TSongChange> heard;
        const auto subscription = song->Changes.Subscribe([&](const TSongChange &change) { heard.push_back(change); });
        c.Change(*song);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), c.UndoSteps);
        EXPECT_EQ(song->Modified, c.Heard);
        ASSERT_EQ(heard.size(), c.Heard ? 1u : 0u);
        if (!c.Heard)
            continue;
        EXPECT_EQ(heard[0].Song, song.get());
        EXPECT_EQ(heard[0].Cause, TSongChangeCause::Edit);
        EXPECT_EQ(heard[0].Tracks, c.Tracks);
        EXPECT_EQ(heard[0].What, c.What);
        EXPECT_EQ(heard[0].RangeResult, c.Bars);
    }
}

// The resolution's report says everything changed, in every bar.
TEST(TapeFormEdits, TheResolutionReportsTheWholeSong)
{
    auto song = UsedSong();
    TRecordingUndoWindow window(song.get());
    ChangeSongResolution(*song, 192);
    EXPECT_EQ(song->Track(2)->Parts->Part(0)->PartEnd, 3839);
    ASSERT_EQ(window.Heard.size(), 1u);
    EXPECT_EQ(window.Heard[0].What, saEverything);
    EXPECT_EQ(window.Heard[0].RangeResult, 1);
}

TEST(TapeFormEdits, ANewPartInAnUnusedTrackShowsTheTrackInTheMainScore)
{
    auto song = SongWithPart();
    TTrackHeader &track = *song->Track(9);
    ASSERT_TRUE(track.IsUnused());
    track.ShowInMainScore = false;
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) {
        auto compound = std::make_unique<TUndoBasisObject>(13280, ukCompound, 0);
        EXPECT_NE(DoNewPart(*compound, s, 0, "New", 1, 0, 9, 383), nullptr);
        return compound;
    });
    EXPECT_TRUE(ExactEdit(check));
    EXPECT_FALSE(track.IsUnused());
    EXPECT_TRUE(track.ShowInMainScore);
    EXPECT_EQ(track.TrackName, "Track 9");
    UndoRedo(window, true);
    EXPECT_TRUE(track.IsUnused());
    EXPECT_FALSE(track.ShowInMainScore);
}

}  // namespace tapeformedit_tests
