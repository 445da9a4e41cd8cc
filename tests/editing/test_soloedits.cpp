// The solo and the "m" mutes of the tracks are play states, as mute and
// boost: each change is heard like an edit, naming the tracks it changed,
// without an undo step; a solo gives back the "m" mutes it found.
#include "editharness.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "editing/tape/tapeformedits.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/partkinds.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace soloedit_tests {

// A song with used tracks 2 (channel 3) and 5 (channel 4).
std::unique_ptr<TTapeSong> SoloSong()
{
    auto song = SongWithPart();
    song->Track(2)->Condition = 0;
    song->Track(2)->MidiChannel = 3;
    song->Track(5)->Condition = 0;
    song->Track(5)->MidiChannel = 4;
    song->Modified = false;
    return song;
}

std::vector<int32_t> TracksBut(std::initializer_list<int32_t> left)
{
    std::vector<int32_t> tracks;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        if (std::find(left.begin(), left.end(), t) == left.end())
            tracks.push_back(t);
    return tracks;
}

}   // namespace soloedit_tests

using namespace soloedit_tests;

TEST(SoloEdits, EachChangeIsHeardWithTheTracksItChangedAndWithoutAnUndoStep)
{
    struct Case {
        const char *Name;
        std::function<void(TTapeSong &)> Before;
        std::function<bool(TTapeSong &)> Change;
        bool Several;
        std::vector<int32_t> Tracks;   // empty: nothing heard
    };
    const Case cases[] = {
        {"m pressed", {}, [](TTapeSong &s) { return ToggleSoloMute(s, 2); }, false, {2}},
        {"m pressed again", [](TTapeSong &s) { s.Track(2)->Condition = NTC_SoloHide; },
         [](TTapeSong &s) { return ToggleSoloMute(s, 2); }, false, {2}},
        {"m on a muted track", [](TTapeSong &s) { s.Track(2)->Condition = NTC_Hide; },
         [](TTapeSong &s) { return ToggleSoloMute(s, 2); }, false, {}},
        {"m taken off", [](TTapeSong &s) { s.Track(5)->Condition = NTC_SoloHide; },
         [](TTapeSong &s) { return ClearSoloMute(s, 5); }, false, {5}},
        {"solo", {}, [](TTapeSong &s) { return StartSolo(s, 2); }, true, TracksBut({2})},
        {"solo of a muted track", [](TTapeSong &s) { s.Track(2)->Condition = NTC_Hide; },
         [](TTapeSong &s) { return StartSolo(s, 2); }, false, {}},
        {"the soloed track leaves its solo", [](TTapeSong &s) { StartSolo(s, 2); },
         [](TTapeSong &s) { return LeaveSolo(s, 2); }, true, TracksBut({2})},
        {"the solo ends", [](TTapeSong &s) { StartSolo(s, 5); },
         [](TTapeSong &s) { return EndTrackSolo(s, true); }, true, TracksBut({5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto song = SoloSong();
        if (c.Before)
            c.Before(*song);
        song->Modified = false;
        std::vector<TSongChange> heard;
        const auto subscription = song->Changes.Subscribe([&](const TSongChange &change) { heard.push_back(change); });
        EXPECT_EQ(c.Change(*song), c.Several);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
        ASSERT_EQ(heard.size(), c.Tracks.empty() ? 0u : 1u);
        EXPECT_EQ(song->Modified, !c.Tracks.empty());
        if (heard.empty())
            continue;
        EXPECT_EQ(heard[0].Cause, TSongChangeCause::Edit);
        EXPECT_EQ(heard[0].What, saTracks);
        EXPECT_EQ(heard[0].Tracks, c.Tracks);
    }
}

TEST(SoloEdits, TheMutesASoloFoundComeBackWhenItEnds)
{
    auto song = SoloSong();
    ToggleSoloMute(*song, 5);
    StartSolo(*song, 2);
    EXPECT_EQ(song->SoloTrackNr, 2);
    EXPECT_EQ(song->Track(2)->Condition & NTC_SoloHide, 0);
    // Another track soloed meanwhile: the mutes from before the first solo stay remembered.
    StartSolo(*song, 5);
    EXPECT_EQ(song->Track(2)->Condition & NTC_SoloHide, NTC_SoloHide);
    EndTrackSolo(*song, true);
    EXPECT_EQ(song->SoloTrackNr, -1);
    EXPECT_EQ(song->Track(5)->Condition, NTC_SoloHide);
    EXPECT_EQ(song->Track(2)->Condition, 0);
    // A solo without "m" mutes leaves none, the soloed track's leaving included.
    ClearSoloMute(*song, 5);
    StartSolo(*song, 2);
    LeaveSolo(*song, 2);
    EXPECT_EQ(song->Track(5)->Condition, 0);
    EXPECT_EQ(song->Track(2)->Condition, 0);
}

TEST(SoloEdits, ASoloedSongIsSavedAndReadBackWithoutItsSolo)
{
    // The solo mutes the unused tracks too; the work file (the backup) and
    // the song file store none of it and still read back as written.
    auto song = SoloSong();
    StartSolo(*song, 2);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int mode : {0, 1}) {
        const std::string path = folder.filePath(QString("solo%1.tsn").arg(mode)).toStdString();
        ASSERT_NO_THROW(SaveSongText(path, *song, mode));
        TTapeSong back(path);
        ASSERT_NO_THROW(ReadSongText(back));
        EXPECT_TRUE(back.Track(13)->IsUnused());
        EXPECT_EQ(back.Track(5)->Condition, 0);
    }
}
