// The style player's recording taken into the song: which tracks get which
// notes, where the parts lie, how far they grow and what is left alone.
#include "document/song.h"
#include "editing/styletakeover.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace {

TEST(StyleTakeOver, PutsEachChannelIntoItsTrackAfterTheSongAndGrowsByWholeBarsForLateEvents)
{
    TTapeSong song("takeover");
    const TTaktArtListe &bars = song.TaktArtList;
    const int32_t bar = bars.BarToTick(2) - bars.BarToTick(1);
    // Old parts: track 2 in bars 1..3, tracks 20 and 40 in bars 6..8, where the song ends.
    for (int nr : {2, 20, 40}) {
        TTrackHeader &track = *song.Track(nr);
        track.Condition = 0;
        int index = 0;
        const int32_t first = nr == 2 ? 0 : 5;
        track.CreatePart("old", bars.BarToTick(first + 1), bars.BarToTick(first + 4) - 1, 2, 3, first, index);
    }
    const std::vector<TStyleRecordedEvent> events = {
        {0, 0x99, 60, 100},
        {uint32_t(64 * bar + 10), 0x89, 60, 0},   // past the 64 bars: one bar more
        {5, 0xC9, 7, 0},                           // a program change goes with the controllers
        {7, 0xF0, 1, 2},                           // not a channel message: skipped
        {9, 0x99, 200, 1},                         // a data byte above 127: skipped
        {11, 0x90, 48, 90},
    };
    auto compound = NewCompound(13385);
    DoStyleTakeOver(*compound, song, events);
    // The song's last tick lies in bar 8: the parts start four bars later.
    const int32_t start = bars.BarToTick(8 + 4);
    for (int channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        const TTrackHeader &track = *song.Track(18 + channel);
        EXPECT_EQ(track.TrackName, "Instr " + std::to_string(channel + 1));
        EXPECT_EQ(track.MidiChannel, channel);
        EXPECT_EQ(track.Condition, 0);
        // The drum channel becomes a drum track with a drum set, the others
        // melodic tracks with a piano.
        const bool drums = channel == 9;
        EXPECT_EQ(track.TrackType, drums ? 1 : 2);
        EXPECT_EQ(track.KeyTyp, drums ? 8 : 0);
        EXPECT_EQ(track.InstrDef->FamilyName, drums ? "GM Drumset" : "Piano");
        // Track 20 keeps its old part before the new one.
        ASSERT_EQ(track.Parts->Count(), channel == 2 ? 2 : 1);
        const TPart &part = *track.Parts->Part(track.Parts->Count() - 1);
        EXPECT_EQ(part.PartName, "new");
        EXPECT_EQ(part.PartStart, start);
        EXPECT_EQ(part.TaktNum, 65);
        EXPECT_EQ(part.PartEnd, bars.BarToTick(8 + 4 + 65) - 1);
        const int notes = channel == 9 ? 2 : channel == 0 ? 1 : 0;
        EXPECT_EQ(part.Notes->Count(), notes);
        EXPECT_EQ(part.Ctrls->Count(), channel == 9 ? 1 : 0);
    }
    const TPart &nine = *song.Track(27)->Parts->Part(0);
    EXPECT_EQ(nine.Notes->Counter(1)->Tick, 64 * bar + 10);
    EXPECT_EQ(nine.Notes->Counter(1)->Msgs.Msg(0)->Status, 0x80);
    // Outside the sixteen tracks nothing changed.
    EXPECT_EQ(song.Track(20)->Parts->Part(0)->PartName, "old");
    EXPECT_EQ(song.Track(2)->Parts->Count(), 1);
    EXPECT_EQ(song.Track(40)->Parts->Part(0)->PartName, "old");
}

} // namespace
