// The tracks that play one line, brought up to an edit in place (the changed
// tracks' onsets in the edited stretch alone), name the same partners as a
// builder that finds them afresh from the edited song, edit after edit.
#include "songfixture.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace linepartners {

constexpr int32_t Q = 96;
// Four bars of 4/4: a scale up and again on track 2, the same an octave
// lower on track 3 (one line), half notes on A on track 4 and repeated D on
// track 5 (lines of their own).
constexpr const char *Lines = "time 4/4\n"
                              "track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q, "
                              "C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, B4 q, C5 q\n"
                              "track 3: C3 q, D3 q, E3 q, F3 q, G3 q, A3 q, B3 q, C4 q, "
                              "C3 q, D3 q, E3 q, F3 q, G3 q, A3 q, B3 q, C4 q\n"
                              "track 4: A3 h, A3 h, A3 h, A3 h, A3 h, A3 h, A3 h, A3 h\n"
                              "track 5: D4 q, D4 q, D4 q, D4 q, D4 q, D4 q, D4 q, D4 q, "
                              "D4 q, D4 q, D4 q, D4 q, D4 q, D4 q, D4 q, D4 q\n";
constexpr uint8_t Scale[8] = {60, 62, 64, 65, 67, 69, 71, 72};

TNoteCounterColl &NotesOf(TTapeSong &song, int32_t track)
{
    return *song.Track(track)->Parts->Part(0)->Notes;
}

void AddNote(TNoteCounterColl &notes, int32_t on, uint8_t key)
{
    notes.AddMsg(on, 0x90, key, 90, 0, nullptr);
    notes.AddMsg(on + Q - 1, 0x80, key, 0, 0, nullptr);
}

// The note-ons of the key at the tick.
int NoteOnsAt(const TNoteCounterColl &notes, int32_t tick, uint8_t key)
{
    int count = 0;
    const int at = notes.LowerBound(tick);
    for (int m = 0; at < notes.Count() && notes.Counter(at)->Tick == tick && m < notes.Counter(at)->Msgs.Count(); ++m)
        if (const TMidiMsg &msg = *notes.Counter(at)->Msgs.Msg(m); msg.EffectiveStatus() == 0x90 && msg.Data1 == key)
            ++count;
    return count;
}

// The note-on of the key at the tick, on any channel (its note-off stays:
// only note-ons make a line).
void DeleteNote(TNoteCounterColl &notes, int32_t on, uint8_t key)
{
    ASSERT_EQ(NoteOnsAt(notes, on, key), 1) << "no note " << int(key) << " at " << on;
    for (int channel = 0; channel < 16; ++channel)
        notes.DeleteMsgsAt(on, 0x90 + channel, key, -1);
    ASSERT_EQ(NoteOnsAt(notes, on, key), 0);
}

// The scale note of a quarter (0-15) on track 2, or on track 3 an octave lower.
uint8_t ScaleKey(int32_t track, int quarter)
{
    return uint8_t(Scale[quarter % 8] - (track == 3 ? 12 : 0));
}

// One edit of a step: a track, what is done to its part and the song bars it touches.
struct TTrackEdit {
    int32_t Track;
    std::function<void(TNoteCounterColl &)> Edit;
    int32_t FromBar, ToBar;
};
using TStep = std::vector<TTrackEdit>;

// The scale notes of quarters first..last taken from the track.
TTrackEdit Delete(int32_t track, int first, int last)
{
    return {track,
            [=](TNoteCounterColl &notes) {
                for (int q = first; q <= last; ++q)
                    DeleteNote(notes, q * Q, ScaleKey(track, q));
            },
            first / 4 + 1, last / 4 + 1};
}

// The scale notes of quarters first..last a semitone higher.
TTrackEdit Raise(int32_t track, int first, int last)
{
    return {track,
            [=](TNoteCounterColl &notes) {
                for (int q = first; q <= last; ++q) {
                    DeleteNote(notes, q * Q, ScaleKey(track, q));
                    AddNote(notes, q * Q, uint8_t(ScaleKey(track, q) + 1));
                }
            },
            first / 4 + 1, last / 4 + 1};
}

// Track 2's scale notes of quarters first..last added to the track.
TTrackEdit AddScale(int32_t track, int first, int last)
{
    return {track,
            [=](TNoteCounterColl &notes) {
                for (int q = first; q <= last; ++q)
                    AddNote(notes, q * Q, ScaleKey(2, q));
            },
            first / 4 + 1, last / 4 + 1};
}

std::map<int32_t, std::vector<int32_t>> Partners(TScoreBase &engine)
{
    std::map<int32_t, std::vector<int32_t>> partners;
    for (int32_t t = 1; t <= 6; ++t)
        partners[t] = engine.Builder.LinePartners(t);
    return partners;
}

struct TPartnerCase {
    std::string Name;
    std::vector<TStep> Steps;
};

class LinePartners : public testing::TestWithParam<TPartnerCase> {};

TEST_P(LinePartners, UpdatedInPlaceAsFoundAfresh)
{
    TSongFixture fixture = BuildSongFixture(Lines, Q);
    TTapeSong &song = *fixture.Song;
    TScoreBase kept;
    kept.Song = &song;
    // Found once before the edits: the scale and its octave play one line.
    const std::map<int32_t, std::vector<int32_t>> before = Partners(kept);
    ASSERT_EQ(before.at(2), std::vector<int32_t>{3});
    ASSERT_TRUE(before.at(4).empty());
    for (size_t s = 0; s < GetParam().Steps.size(); ++s) {
        std::vector<int32_t> tracks;
        for (const TTrackEdit &edit : GetParam().Steps[s]) {
            edit.Edit(NotesOf(song, edit.Track));
            tracks.push_back(edit.Track);
        }
        for (const TTrackEdit &edit : GetParam().Steps[s])
            kept.Builder.TrackNotesChanged(edit.Track, song.TaktArtList.BarToTick(edit.FromBar),
                                           song.TaktArtList.BarToTick(edit.ToBar + 1));
        kept.Builder.RefreshKeyEstimates(&tracks);
        TScoreBase fresh;
        fresh.Song = &song;
        EXPECT_EQ(Partners(kept), Partners(fresh)) << "after step " << s + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, LinePartners,
    testing::Values(
        TPartnerCase{"DoubledLineLosesMostNotes", {{Delete(3, 0, 9)}}},
        TPartnerCase{"LineJoinsADoubledOne", {{AddScale(4, 0, 15)}}},
        TPartnerCase{"SecondEditSplitsThePair", {{Delete(3, 0, 4)}, {Raise(3, 8, 13)}}},
        TPartnerCase{"BothTracksOfThePairInOneStep", {{Raise(2, 4, 7), Raise(3, 4, 11)}}},
        TPartnerCase{"PairSplitThenJoinedAgain", {{Raise(3, 2, 12)}, {Raise(2, 2, 12)}}},
        TPartnerCase{"NotesAddedPastTheEnd", {{AddScale(5, 16, 23), AddScale(4, 16, 31)}, {AddScale(2, 16, 23)}}},
        TPartnerCase{"EditInOneBarOnly", {{Raise(2, 15, 15)}, {Delete(3, 12, 15)}, {AddScale(5, 4, 15)}}}),
    [](const testing::TestParamInfo<TPartnerCase> &info) { return info.param.Name; });

}  // namespace linepartners
