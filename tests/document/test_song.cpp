// The song document: an empty song, its track and part queries, solo,
// resolution changes, percentages and the snapshot the engine plays from.
#include "foundation/tickresolution.h"
#include "document/song.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Track t gets a used part from start to end with a note at its start.
TPart *AddPart(TTapeSong &song, int t, int32_t start, int32_t end, uint8_t key = 60)
{
    TTrackHeader &track = *song.Track(t);
    if (track.Condition == NTC_None)
        track.Condition = 0;
    track.MidiChannel = uint8_t(t - 1);
    int index = -1;
    TPart *part = track.CreatePart("", start, end, 2, 1, 0, index);
    part->Notes->AddMsg(0, 0x90, key, 100, 0, nullptr);
    part->Notes->AddMsg(48, 0x80, key, 0, 0, nullptr);
    return part;
}

TEST(Song, AnEmptySongHasTheValuesOfANewSong)
{
    TickerResolution.SetPPQ(480);
    TTapeSong song("a.sng");
    EXPECT_EQ(TickerResolution.PPQ, 96);
    EXPECT_EQ(song.ppQTickerRes, 96);
    EXPECT_EQ(song.Tracks.size(), 64u);
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(song.Track(t)->TrackNr, t);
    EXPECT_EQ(song.Track(1)->TrackName, "RECORD");
    EXPECT_EQ(song.Track(1)->Condition, 0);
    EXPECT_EQ(song.Track(1)->HdrVolume, 100);
    EXPECT_TRUE(song.Track(1)->ShowInMainScore);
    EXPECT_EQ(song.Track(2)->Condition, NTC_None);
    EXPECT_EQ(song.TaktArtList.Count(), 1);
    EXPECT_EQ(song.TuneList.Count(), 1);
    EXPECT_TRUE(song.GlobalCtrlColl.Empty());
    EXPECT_EQ(song.TempoAt(0), 120);
    EXPECT_EQ(song.LastTick(), 1658879999);
    EXPECT_EQ(song.BarCount(), 820);
    EXPECT_EQ(song.UsedBarCount(), 100);
    EXPECT_EQ(song.SoloTrackNr, -1);
    EXPECT_EQ(song.SaveFormat, 4);
    EXPECT_EQ(song.DisplayTitle, "a.sng");
    EXPECT_EQ(song.Track(0), nullptr);
    EXPECT_EQ(song.Track(65), nullptr);
}

TEST(Song, PartsByTrackIndexAndTick)
{
    TTapeSong song("s");
    TPart *last = AddPart(song, 64, 0, 383);
    EXPECT_EQ(song.GetPart(64, 0), last);
    EXPECT_EQ(song.GetPart(64, 1), nullptr);
    EXPECT_EQ(song.GetPart(0, 0), nullptr);
    EXPECT_EQ(song.GetPart(65, 0), nullptr);
    EXPECT_EQ(song.GetPartAtTick(64, 383), last);
    EXPECT_EQ(song.GetPartAtTick(64, 384), nullptr);
    EXPECT_TRUE(song.PartInTrack(64, last));
    EXPECT_FALSE(song.PartInTrack(63, last));
    EXPECT_EQ(song.LastTick(), 383);
    EXPECT_FALSE(song.TrackRangeFree(64, 383, 400));
    EXPECT_TRUE(song.TrackRangeFree(64, 384, 400));
}

TEST(Song, TheSelectedPartsInTrackAndPartOrder)
{
    TTapeSong song("s");
    TPart *a = AddPart(song, 3, 0, 95);
    TPart *b = AddPart(song, 2, 0, 95);
    TPart *c = AddPart(song, 3, 96, 191);
    a->Selected = b->Selected = c->Selected = true;
    TPart *lastFound = nullptr;
    EXPECT_EQ(song.CountSelectedParts(lastFound), 3);
    EXPECT_EQ(lastFound, c);
    TPart *given = c;
    int track = 0;
    EXPECT_EQ(song.CollectSelectedParts(given, track), 3);
    EXPECT_EQ(track, 3);
    EXPECT_EQ(song.GetSelectedPart(1, track), b);
    EXPECT_EQ(track, 2);
    EXPECT_EQ(song.GetSelectedPart(4, track), nullptr);
    TPart *none = nullptr;
    song.CollectSelectedParts(none, track);
    EXPECT_EQ(none, b);
}

TEST(Song, TheFreeChannelIsNeverTheDrumChannel)
{
    TTapeSong song("s");
    for (int t = 2; t <= 16; ++t) {
        song.Track(t)->Condition = 0;
        song.Track(t)->MidiChannel = uint8_t(t - 2 < 9 ? t - 2 : t - 1);   // 0..8 and 10..15
    }
    EXPECT_EQ(song.FreeMidiChannel(), 0);
    song.Track(2)->Condition = NTC_Hide;   // a track with a flag does not hold its channel
    EXPECT_EQ(song.FreeMidiChannel(), 0);
    song.Track(2)->Condition = 0;
    song.Track(2)->MidiChannel = 15;
    EXPECT_EQ(song.FreeMidiChannel(), 0);   // channel 0 left free
}

TEST(Song, SoloAndItsEnd)
{
    TTapeSong song("s");
    for (int t = 1; t <= 64; ++t)
        song.Track(t)->Condition = 0;
    song.Track(5)->Condition = NTC_BoostTrack;
    song.SoloTrack(3);
    EXPECT_EQ(song.SoloTrackNr, 3);
    struct Case { int track; uint8_t condition; };
    for (const Case &c : {Case{1, NTC_SoloHide}, Case{3, 0}, Case{5, NTC_SoloHide}, Case{64, NTC_SoloHide}})
        EXPECT_EQ(song.Track(c.track)->Condition, c.condition) << c.track;
    EXPECT_TRUE(song.EndSolo(false));
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(song.Track(t)->Condition, 0) << t;
    EXPECT_EQ(song.SoloTrackNr, -1);
    EXPECT_FALSE(song.EndSolo(true));
}

TEST(Song, PercentagesRoundHalvesToEven)
{
    struct Case { uint8_t value; int32_t p1, p2; uint8_t result; };
    const Case cases[] = {
        {100, -50, 0, 50}, {100, 50, 0, 127}, {5, 10, 0, 5}, {15, 10, 0, 17}, {100, 10, -20, 90}, {10, -200, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTapeSong::ApplyPercent(c.value, c.p1, c.p2), c.result) << int(c.value) << " " << c.p1;
}

// A song with something in every tick-bearing list.
void FillSong(TTapeSong &song)
{
    AddPart(song, 2, 384, 767);
    song.Track(2)->Parts->Part(0)->Ctrls->AddMsg(24, 0xB0, 7, 100, 0, nullptr);
    song.GlobalCtrlColl.AddTempo(768, 90);
    song.KaraokeList.AddText(96, 0, "la", false);
    song.ChordList.AddText(192, 0, "C", false);
    const uint8_t text[] = {'m'};
    int at = -1;
    song.MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(288, 6, text, 1), at);
    song.BandStruct.AddItem(384, 2);
}

struct Ticks {
    std::vector<int32_t> values;
    bool operator==(const Ticks &) const = default;
};

Ticks TicksOf(const TTapeSong &song)
{
    const TPart &part = *song.Track(2)->Parts->Part(0);
    return Ticks{{part.PartStart, part.PartEnd, part.Notes->LastTick(), part.Ctrls->FirstTick(),
                  song.GlobalCtrlColl.FirstTick(), song.KaraokeList.Entry(0)->Tick, song.ChordList.Entry(0)->Tick,
                  song.MetaEvents.Entry(0)->Tick, song.BandStruct.Item(0).Tick, song.TaktArtList.BarToTick(3)}};
}

TEST(Song, ChangingTheResolutionScalesEveryTickAndBack)
{
    for (int32_t ppq : {192, 480}) {
        TTapeSong song("s");
        FillSong(song);
        const Ticks before = TicksOf(song);
        int lost = 0;
        song.ChangeResolution(ppq, lost);
        EXPECT_EQ(TickerResolution.PPQ, ppq);
        const double f = ppq / 96.0;
        Ticks expected = before;
        for (size_t i = 0; i < expected.values.size(); ++i)
            expected.values[i] = i == 1 ? int32_t((before.values[i] + 1) * f) - 1 : int32_t(before.values[i] * f);
        EXPECT_EQ(TicksOf(song), expected) << ppq;
        song.ChangeResolution(96, lost);
        EXPECT_EQ(TicksOf(song), before) << ppq;
        EXPECT_EQ(lost, 0);
    }
    TTapeSong song("s");
    int lost = 0;
    EXPECT_THROW(song.ChangeResolution(70000, lost), ERangeError);
}

// ---- The play snapshot ----

std::vector<int> TracksPlayed(const TPlaySnapshot &snapshot)
{
    std::vector<int> tracks;
    for (const TPlayEvent &e : snapshot.Events)
        if (e.Status >> 4 == 0x9)
            tracks.push_back(e.TrackNr);
    return tracks;
}

TEST(PlaySnapshot, EventsInTimeOrderWithTheTracksChannels)
{
    TTapeSong song("s");
    AddPart(song, 2, 96, 191, 60);
    AddPart(song, 3, 0, 383, 64);
    AddPart(song, 3, 384, 767, 67);
    song.Track(3)->Parts->Part(0)->Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
    song.GlobalCtrlColl.AddTempo(0, 100);
    song.GlobalCtrlColl.AddTempo(384, 140);
    auto snapshot = song.BuildPlaySnapshot(TPlayRange{}, nullptr);
    struct Expected { int32_t tick; uint8_t status, data1; };
    const Expected expected[] = {
        {0, 0xC2, 5}, {0, 0x92, 64}, {48, 0x82, 64}, {96, 0x91, 60}, {144, 0x81, 60}, {384, 0x92, 67}, {432, 0x82, 67},
    };
    ASSERT_EQ(snapshot->Events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(snapshot->Events[i].Tick, expected[i].tick) << i;
        EXPECT_EQ(snapshot->Events[i].Status, expected[i].status) << i;
        EXPECT_EQ(snapshot->Events[i].Data1, expected[i].data1) << i;
    }
    ASSERT_EQ(snapshot->Tempos.size(), 2u);
    EXPECT_EQ(snapshot->Tempos[1].Tick, 384);
    EXPECT_EQ(snapshot->Tempos[1].Tempo, 140);
}

TEST(PlaySnapshot, TheTrackConditionsDecideWhatPlays)
{
    struct Case { const char *what; int solo; std::vector<std::pair<int, uint8_t>> conditions; std::vector<int> played; };
    const Case cases[] = {
        {"all", -1, {}, {2, 3, 4}},
        {"a muted track is absent", -1, {{3, NTC_Hide}}, {2, 4}},
        {"a soloed track plays alone", 4, {}, {4}},
        {"a track hidden by the band", -1, {{2, NTC_BandHide}}, {3, 4}},
        {"an unused track", -1, {{2, NTC_None}}, {3, 4}},
        {"a boosted track plays", -1, {{2, NTC_BoostTrack}}, {2, 3, 4}},
    };
    for (const Case &c : cases) {
        TTapeSong song("s");
        for (int t = 2; t <= 4; ++t)
            AddPart(song, t, int32_t(t) * 10, 383);
        for (const auto &[track, condition] : c.conditions)
            song.Track(track)->Condition = condition;
        if (c.solo > 0)
            song.SoloTrack(c.solo);
        EXPECT_EQ(TracksPlayed(*song.BuildPlaySnapshot(TPlayRange{}, nullptr)), c.played) << c.what;
    }
}

TEST(PlaySnapshot, HiddenPartsAndEventsBeyondThePartEndAreLeftOut)
{
    TTapeSong song("s");
    TPart *part = AddPart(song, 2, 0, 95);
    part->Notes->AddMsg(200, 0x90, 70, 100, 0, nullptr);
    TPart *hidden = AddPart(song, 2, 96, 191);
    hidden->Condition = HidePart;
    auto snapshot = song.BuildPlaySnapshot(TPlayRange{}, nullptr);
    EXPECT_EQ(snapshot->Events.size(), 2u);
}

TEST(PlaySnapshot, TheSnapshotStaysAsItWasWhenTheSongChanges)
{
    TTapeSong song("s");
    TPart *part = AddPart(song, 2, 0, 383);
    auto snapshot = song.BuildPlaySnapshot(TPlayRange{}, nullptr);
    part->Notes->ClearItems();
    song.Track(2)->Condition = NTC_Hide;
    EXPECT_EQ(snapshot->Events.size(), 2u);
}

} // namespace
