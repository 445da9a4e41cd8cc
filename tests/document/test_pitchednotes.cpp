// The notes the key finder weighs, taken from a song's parts: note-ons and
// note-offs of a key paired first in first out, a note-on at velocity 0
// ending a note, note-ons without a note-off left out, the drum channel left
// out, ticks counted from the song's start.
#include "document/keyfinder.h"
#include "document/song.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

TPart *AddPart(TTapeSong &song, int t, uint8_t channel, int32_t start)
{
    TTrackHeader &track = *song.Track(t);
    if (track.Condition == NTC_None)
        track.Condition = 0;
    track.MidiChannel = channel;
    int index = -1;
    return track.CreatePart("", start, start + 4 * 384, 2, 1, 0, index);
}

std::vector<std::tuple<int32_t, int32_t, int>> Sorted(const std::vector<TKeyNote> &notes)
{
    std::vector<std::tuple<int32_t, int32_t, int>> out;
    for (const TKeyNote &n : notes)
        out.emplace_back(n.On, n.Off, n.Key);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PitchedNotes, PairsNoteOnsAndOffsOfEachKeyFirstInFirstOut)
{
    TTapeSong song("a.sng");
    TPart &part = *AddPart(song, 2, 0, 384);
    // Key 60 struck twice before either ends: the first off ends the first.
    part.Notes->AddMsg(0, 0x90, 60, 100, 0, nullptr);
    part.Notes->AddMsg(10, 0x90, 60, 90, 0, nullptr);
    part.Notes->AddMsg(20, 0x90, 64, 80, 0, nullptr);   // a chord at one tick
    part.Notes->AddMsg(20, 0x90, 67, 80, 0, nullptr);
    part.Notes->AddMsg(30, 0x80, 60, 0, 0, nullptr);
    part.Notes->AddMsg(40, 0x90, 60, 0, 0, nullptr);    // velocity 0 ends a note
    part.Notes->AddMsg(50, 0x80, 64, 0, 0, nullptr);
    part.Notes->AddMsg(50, 0x80, 67, 0, 0, nullptr);
    part.Notes->AddMsg(60, 0x80, 62, 0, 0, nullptr);    // an off without its on
    part.Notes->AddMsg(70, 0x90, 72, 100, 0, nullptr);  // an on without its off
    part.Notes->AddMsg(80, 0x90, 60, 100, 0, nullptr);
    part.Notes->AddMsg(90, 0x80, 60, 0, 0, nullptr);
    // A second part of the same track: a note left open in the first does
    // not reach into it.
    TPart &second = *AddPart(song, 2, 0, 8 * 384);
    second.Notes->AddMsg(0, 0x80, 72, 0, 0, nullptr);
    second.Notes->AddMsg(5, 0x90, 65, 100, 0, nullptr);
    second.Notes->AddMsg(15, 0x80, 65, 0, 0, nullptr);
    // The drum channel's notes are no pitches.
    TPart &drums = *AddPart(song, 3, 9, 0);
    drums.Notes->AddMsg(0, 0x99, 36, 100, 0, nullptr);
    drums.Notes->AddMsg(10, 0x89, 36, 0, 0, nullptr);

    const std::vector<std::tuple<int32_t, int32_t, int>> expected = {
        {384, 414, 60}, {394, 424, 60}, {404, 434, 64}, {404, 434, 67}, {464, 474, 60}, {3077, 3087, 65}};
    EXPECT_EQ(Sorted(PitchedNotesOf(song)), expected);
}

TEST(PitchedNotes, ASongWithoutNotesHasNone)
{
    TTapeSong song("a.sng");
    AddPart(song, 2, 0, 0);
    EXPECT_TRUE(PitchedNotesOf(song).empty());
}

}   // namespace
