#include "songfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "tick key length" of every note (a repeated key ends a tick before its
// next note-on, as the song model places it) of the track's first part, in ticks at 96.
std::vector<std::string> NotesAt96(const TTapeSong &song, int trackNr)
{
    std::vector<std::string> lines;
    const TPart &part = *song.Track(trackNr)->Parts->Part(0);
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    part.NotesInRange(0, song.TaktArtList.BarToTick(100), notes);
    const int32_t q = TickerResolution.PPQ;
    for (const auto &n : notes)
        lines.push_back(std::to_string(n->StartTick * 96 / q) + " " + std::to_string(int(n->Key)) + " " +
                        std::to_string(n->Length * 96 / q));
    return lines;
}

} // namespace

TEST(SongFixture, OneTableGivesTheSameSongAtEveryResolution)
{
    const char *table = R"(
        time 3/4
        key Bb from 2
        track 2: C4 q, E4/G4 e, r e, Bb3 q.+e, F#4 e3, F#4 e3, F#4 e3:s, A4 %48
        track 3 drum staff=8 from=2: k36 h
    )";
    for (int32_t ppq : {96, 120, 480, 960}) {
        SCOPED_TRACE(ppq);
        TSongFixture fixture = BuildSongFixture(table, ppq);
        const TTapeSong &song = *fixture.Song;
        EXPECT_EQ(TickerResolution.PPQ, ppq);
        EXPECT_EQ(song.TaktArtList.BarToTick(2), 3 * ppq);
        EXPECT_EQ(song.TuneList.KeyAtBar(1), 0);
        EXPECT_EQ(song.TuneList.KeyAtBar(2), 12);
        EXPECT_EQ(NotesAt96(song, 2), (std::vector<std::string>{"0 60 96", "96 67 48", "96 64 48", "192 58 192",
                                                                  "384 66 31", "416 66 31", "448 66 24",
                                                                  "480 69 48"}));
        EXPECT_EQ(NotesAt96(song, 3), (std::vector<std::string>{"288 36 192"}));
        const TPrintTrackList &tracks = *fixture.Score->PrintSection->PrintTrackList;
        ASSERT_EQ(tracks.Count(), 2);
        EXPECT_EQ(tracks.Track(0)->TrackNr, 2);
        EXPECT_EQ(tracks.Track(1)->KeyType, 8);
    }
    TickerResolution.SetPPQ(96);
}

TEST(SongFixture, UnreadableLinesAreReported)
{
    for (const char *table : {"track 1: C4 q", "track 2: C4", "track 2: H4 q", "track 2: C4 z", "bar 3"}) {
        SCOPED_TRACE(table);
        EXPECT_THROW(BuildSongFixture(table, 96), std::invalid_argument);
    }
}
