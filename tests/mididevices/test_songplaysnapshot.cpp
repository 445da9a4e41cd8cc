// The snapshot the MIDI engine plays from, built from the song: events in
// time order, what the track conditions let play, the maps, text ticks, track
// set-up, click and activity ring.
#include "mididevices/songplaysnapshot.h"

#include "document/song.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"
#include "song/partkinds.h"

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Track t gets a used part from start to end with a note at its start.
TPart *AddPart(TTapeSong &song, int t, int32_t start, int32_t end, uint8_t key = 60)
{
    // AddPart turns an unused track into a plain one, so a test that wants NTC_None, or another
    // condition, on a track must set it after this call; a condition other than NTC_None is left
    // alone.
    TTrackHeader &track = *song.Track(t);
    if (track.Condition == NTC_None)
        track.Condition = 0;
    // The channel follows from the track number and shows in every status byte expected below:
    // track 2 sends on channel 1, so its note on is 0x91 and its note off 0x81.
    track.MidiChannel = uint8_t(t - 1);
    int index = -1;
    TPart *part = track.CreatePart("", start, end, 2, 1, 0, index);
    // Ticks inside a part count from the part's start: with start 96 the note sounds at song tick
    // 96 and ends at 144. A part shorter than 49 ticks would lose its note off, as events past the
    // part end are not played.
    part->Notes->AddMsg(0, 0x90, key, 100, 0, nullptr);
    part->Notes->AddMsg(48, 0x80, key, 0, 0, nullptr);
    return part;
}

// Collects the track of each note on, in the order of the snapshot. With one note per part from
// AddPart, a track appears once for each of its parts that plays.
std::vector<int> TracksPlayed(const TPlaySnapshot &snapshot)
{
    std::vector<int> tracks;
    for (const TPlayEvent &e : snapshot.Events)
        if (e.Status >> 4 == 0x9)
            tracks.push_back(e.TrackNr);
    return tracks;
}

// The parts are added out of time order across the tracks, so the expected list holds only if the
// builder merges them by tick. The tempos must arrive in their own list and not among the events.
TEST(PlaySnapshot, EventsInTimeOrderWithTheTracksChannels)
{
    TTapeSong song("s");
    AddPart(song, 2, 96, 191, 60);
    AddPart(song, 3, 0, 383, 64);
    AddPart(song, 3, 384, 767, 67);
    // The program change lies in the controller list at the same tick as the note; it has to come
    // out first, or the note would start with the previous program.
    song.Track(3)->Parts->Part(0)->Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
    song.GlobalCtrlColl.AddTempo(0, 100);
    song.GlobalCtrlColl.AddTempo(384, 140);
    auto snapshot = BuildPlaySnapshot(song, TPlayRange{}, nullptr);
    struct Expected { int32_t tick; uint8_t status, data1; };
    const Expected expected[] = {
        {0, 0xC2, 5}, {0, 0x92, 64}, {48, 0x82, 64}, {96, 0x91, 60}, {144, 0x81, 60}, {384, 0x92, 67}, {432, 0x82, 67},
    };
    // The sizes must agree before the loop, which indexes both lists with the same number.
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

// A tempo can be held as whole beats per minute or as exact microseconds per quarter. The snapshot
// carries microseconds only where a whole tempo cannot express the value, and zero otherwise.
TEST(PlaySnapshot, ExactTemposPlayAtTheirMicrosecondsAndWholeOnesAsBefore)
{
    // 96 ticks per quarter: a bar of 4/4 lasts four quarters of the tempo.
    struct Case {
        uint32_t micros;    // of the entry at tick 384 (0: a whole tempo of 90)
        uint32_t exact;     // what the snapshot carries
        double secondBar;   // milliseconds at tick 768
    };
    // The first bar is 4 quarters of 500 ms at 120, thus 2000 ms. At 652173 microseconds the
    // second adds 4 * 652.173 = 2608.692 ms, so tick 768 falls at 4608.692 ms. The second row sets
    // 90 by way of microseconds and must still come out as the whole tempo: 60000 / 90 ms is no
    // whole number of microseconds, and the rounding would exceed the tolerance of 1e-6.
    const Case cases[] = {
        {0, 0, 2000.0 + 4 * 60000.0 / 90},
        {TGlobalCtrlColl::TempoToMicros(90), 0, 2000.0 + 4 * 60000.0 / 90},
        {652173, 652173, 2000.0 + 4 * 652.173},   // 92.000046 BPM, shown as 92
        {500001, 500001, 2000.0 + 4 * 500.001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.micros);
        TTapeSong song("s");
        // The expected times count 384 ticks as four quarters, which holds only at this
        // resolution.
        song.ppQTickerRes = 96;
        AddPart(song, 1, 0, 767);
        song.GlobalCtrlColl.AddTempo(0, 120);
        if (c.micros)
            song.GlobalCtrlColl.SetTempoMicros(384, c.micros);
        else
            song.GlobalCtrlColl.AddTempo(384, 90);
        auto snapshot = BuildPlaySnapshot(song, TPlayRange{}, nullptr);
        ASSERT_EQ(snapshot->Tempos.size(), 2u);
        EXPECT_EQ(snapshot->Tempos[1].Micros, c.exact);
        // The conversion is checked in both directions across the tempo change. Tick 500 lies
        // after the change at 384, so the second tempo is the one in force there.
        EXPECT_NEAR(SnapshotTickToMs(*snapshot, 768), c.secondBar, 1e-6);
        EXPECT_NEAR(SnapshotMsToTick(*snapshot, c.secondBar), 768, 1e-6);
        EXPECT_EQ(SnapshotMicrosAt(*snapshot, 500), c.exact);
    }
}

// Each case starts from three playing tracks, 2 to 4, and lists the ones whose notes remain.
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
        // The starts 20, 30 and 40 differ so that the notes come in track order and the result can
        // be compared as a plain list.
        for (int t = 2; t <= 4; ++t)
            AddPart(song, t, int32_t(t) * 10, 383);
        // Set only after the parts exist, since AddPart would turn NTC_None back into a playing
        // track.
        for (const auto &[track, condition] : c.conditions)
            song.Track(track)->Condition = condition;
        if (c.solo > 0)
            song.SoloTrack(c.solo);
        EXPECT_EQ(TracksPlayed(*BuildPlaySnapshot(song, TPlayRange{}, nullptr)), c.played) << c.what;
    }
}

// Only the note on and off of the first part remain. The extra note at 200 lies past the part's
// last tick, 95, and the second part is hidden although its track plays.
TEST(PlaySnapshot, HiddenPartsAndEventsBeyondThePartEndAreLeftOut)
{
    TTapeSong song("s");
    TPart *part = AddPart(song, 2, 0, 95);
    part->Notes->AddMsg(200, 0x90, 70, 100, 0, nullptr);
    TPart *hidden = AddPart(song, 2, 96, 191);
    hidden->Condition = HidePart;
    auto snapshot = BuildPlaySnapshot(song, TPlayRange{}, nullptr);
    EXPECT_EQ(snapshot->Events.size(), 2u);
}

// The snapshot must hold its own copy of the events: emptying the note list and muting the track
// after the build leave both events in place.
TEST(PlaySnapshot, TheSnapshotStaysAsItWasWhenTheSongChanges)
{
    TTapeSong song("s");
    TPart *part = AddPart(song, 2, 0, 383);
    auto snapshot = BuildPlaySnapshot(song, TPlayRange{}, nullptr);
    part->Notes->ClearItems();
    song.Track(2)->Condition = NTC_Hide;
    EXPECT_EQ(snapshot->Events.size(), 2u);
}

// A song with its own marker and reset, and two tracks whose parts hold
// system exclusive, meta, controller and note events.
std::unique_ptr<TTapeSong> FixtureSong()
{
    auto song = std::make_unique<TTapeSong>("s");
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const uint8_t cut[] = {0xF0, 0x43, 0x10};
    const uint8_t intro[] = {'I', 'n'};
    int at = -1;
    song->MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(0, 6, intro, 2), at);
    song->SysExColl.AddSysex(0, TSysexMsg::CreateFromBytes(reset, 6), false);
    song->SysExColl.AddSysex(200, TSysexMsg::CreateFromBytes(cut, 3), false);   // no F7: not played
    for (int t : {2, 3}) {
        TPart *part = AddPart(*song, t, 96, 479, uint8_t(58 + t));   // note 60 or 61 at 96, off at 144
        // Controller 7 is added before 10 at the same tick, yet the full list expected below has
        // 10 first. The order of adding does not decide the order among these two.
        part->Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
        part->Ctrls->AddMsg(0, 0xB0, 10, 64, 0, nullptr);
        part->Sysex->AddSysex(0, TSysexMsg::CreateFromBytes(reset, 6), false);
        const uint8_t text[] = {uint8_t('0' + t)};
        part->Metas->InsertEntry(std::make_unique<TMetaStrCounter>(24, 1, text, 1), at);
        // The part runs from 96 to 479, so its own ticks end at 383; 400 would be song tick 496.
        part->Metas->InsertEntry(std::make_unique<TMetaStrCounter>(400, 1, text, 1), at);   // beyond the part
    }
    // Key 60 of track 2 becomes 62. On track 3, 61 + 127 would be 188, so that key is played as
    // 61.
    song->Track(2)->Transpose = 2;
    song->Track(3)->Transpose = 127;   // keys that would leave 1..127 stay
    return song;
}

struct ExpectedEvent {
    int32_t tick;
    int track;
    TPlayEventKind kind;
    uint8_t status, data1, data2;
};

// Compares field by field so that a failure names the case, the index and the field. Port and
// Bytes are not compared here; the caller checks those it needs. The function returns void because
// ASSERT_EQ can only be used in such a function.
void ExpectEvents(const TPlaySnapshot &snapshot, const std::vector<ExpectedEvent> &expected, const char *what)
{
    ASSERT_EQ(snapshot.Events.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TPlayEvent &e = snapshot.Events[i];
        const ExpectedEvent &x = expected[i];
        EXPECT_EQ(e.Tick, x.tick) << what << " " << i;
        EXPECT_EQ(e.TrackNr, x.track) << what << " " << i;
        EXPECT_EQ(e.Kind, x.kind) << what << " " << i;
        EXPECT_EQ(e.Status, x.status) << what << " " << i;
        EXPECT_EQ(e.Data1, x.data1) << what << " " << i;
        EXPECT_EQ(e.Data2, x.data2) << what << " " << i;
    }
}

constexpr TPlayEventKind Meta = TPlayEventKind::Meta;
constexpr TPlayEventKind Sysex = TPlayEventKind::Sysex;
constexpr TPlayEventKind Channel = TPlayEventKind::Channel;

// Track 2 names a device the library has, track 3 one it lacks, which gives the ports 3 and -1
// checked at the end. Volume 100 comes out as 110 on both tracks, ten percent up.
TEST(PlaySnapshot, SysexMetaTranspositionAndVolumePercentagesInTimeOrder)
{
    InstrStateGuard guard;
    auto song = FixtureSong();
    TInstrLib library("t.lbr", 5);
    auto out = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
    out->DevPort = 3;
    // AddDevice is handed a named pointer of the base type, so ownership moves there first; out is
    // empty afterwards, which is why the port is set before.
    std::unique_ptr<TDevice> device = std::move(out);
    library.AddDevice(device);
    library.SelectOutDevice(library.FindOutDevice("Out"));
    song->Track(2)->InstrDef = std::make_unique<TInstrDef>("Out", "Piano", "acoustic Grand Piano");
    song->Track(3)->InstrDef = std::make_unique<TInstrDef>("Elsewhere", "Piano", "acoustic Grand Piano");
    song->SetMasterDelta(library, 10);
    song->Track(3)->VolumePercent2 = -20;   // |10 - 20| percent, raised as the first percentage says
    auto snapshot = BuildPlaySnapshot(*song, TPlayRange{}, &library);
    // At tick 96 the system exclusive messages of both tracks go out before any channel message,
    // then track 2's controllers and note precede track 3's. The texts at part tick 24 land at
    // 120. The unfinished message at 200 and the texts beyond the parts are missing.
    ExpectEvents(*snapshot,
                 {
                     {0, 0, Meta, 0xFF, 6, 0},
                     {0, 0, Sysex, 0xF0, 0, 0},
                     {96, 2, Sysex, 0xF0, 0, 0},
                     {96, 3, Sysex, 0xF0, 0, 0},
                     {96, 2, Channel, 0xB1, 10, 64},
                     {96, 2, Channel, 0xB1, 7, 110},
                     {96, 2, Channel, 0x91, 62, 100},
                     {96, 3, Channel, 0xB2, 10, 64},
                     {96, 3, Channel, 0xB2, 7, 110},
                     {96, 3, Channel, 0x92, 61, 100},
                     {120, 2, Meta, 0xFF, 1, 0},
                     {120, 3, Meta, 0xFF, 1, 0},
                     {144, 2, Channel, 0x81, 62, 0},
                     {144, 3, Channel, 0x82, 61, 0},
                 },
                 "all");
    // System exclusive bytes are carried whole, with F0 and F7, while a meta event carries only
    // its text, its type being in Data1. Index 10 is track 2's text at tick 120.
    const std::vector<uint8_t> reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_EQ(snapshot->Events[1].Bytes, reset);
    EXPECT_EQ(snapshot->Events[0].Bytes, (std::vector<uint8_t>{'I', 'n'}));
    EXPECT_EQ(snapshot->Events[10].Bytes, (std::vector<uint8_t>{'2'}));
    for (const TPlayEvent &e : snapshot->Events)
        EXPECT_EQ(e.Port, e.TrackNr == 3 ? -1 : 3) << int(e.TrackNr);   // the song's own lists: the current device
}

// Track 0 stands for the song's own lists, which play whatever is muted or soloed. The six further
// entries are one track's system exclusive, two controllers, note on, text and note off.
TEST(PlaySnapshot, TheTrackConditionsReachSysexAndMetaEvents)
{
    struct Case { const char *what; int muted, solo; std::vector<int> tracks; };
    const Case cases[] = {
        {"a muted track is absent", 3, -1, {0, 0, 2, 2, 2, 2, 2, 2}},
        {"a soloed track plays alone with the song's own lists", -1, 3, {0, 0, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case &c : cases) {
        auto song = FixtureSong();
        if (c.muted > 0)
            song->Track(c.muted)->Condition = NTC_Hide;
        if (c.solo > 0)
            song->SoloTrack(c.solo);
        const TPlaySnapshotPtr snapshot = BuildPlaySnapshot(*song, TPlayRange{}, nullptr);
        std::vector<int> tracks;
        for (const TPlayEvent &e : snapshot->Events)
            tracks.push_back(e.TrackNr);
        EXPECT_EQ(tracks, c.tracks) << c.what;
    }
}

TEST(PlaySnapshot, CarriesTheMapsTextTicksTrackSetUpClickAndActivityRing)
{
    InstrStateGuard guard;
    TTapeSong song("s");
    AddPart(song, 2, 0, 383);
    song.Track(2)->InstrDef = TInstrDef::CreatePiano();
    song.Track(2)->HdrVolume = 90;
    // An eighth is 48 ticks when a quarter is 96, so a 6/8 bar has 6 * 48 = 288 ticks.
    song.TaktArtList.SetSignatureAt(768, MakeFieldStyle(6, 8));
    song.GlobalCtrlColl.AddTempo(0, 120);
    song.GlobalCtrlColl.AddTempo(384, 60);
    song.KaraokeList.AddText(0, 0, "Hal", false);
    song.KaraokeList.AddText(200, 0, "lo", false);
    song.ChordList.AddText(96, 0, "C", false);
    auto library = CreateGMInstrLib("", "t.lbr");
    auto metronome = TMetronome::CreateDefault();
    const TPlaySnapshotPtr snapshot = BuildPlaySnapshot(song, TPlayRange{}, library.get(), metronome.get());

    ASSERT_GE(snapshot->TimeSigs.size(), 2u);
    const TTimeSigPoint &common = snapshot->TimeSigs[0], &six = snapshot->TimeSigs[1];
    EXPECT_EQ(std::tuple(common.Tick, common.Numerator, common.Denominator, common.BarTicks, common.BeatTicks),
              std::tuple(0, 4, 4, 384, 96));
    EXPECT_EQ(std::tuple(six.Tick, six.Numerator, six.Denominator, six.BarTicks, six.BeatTicks),
              std::tuple(768, 6, 8, 288, 48));
    ASSERT_EQ(snapshot->Tempos.size(), 2u);
    EXPECT_DOUBLE_EQ(snapshot->Tempos[1].Ms, 2000.0);   // a bar of 4/4 at 120
    // Tick 480 is one quarter past the change at 384; at tempo 60 that quarter takes 1000 ms on
    // top of the 2000.
    EXPECT_DOUBLE_EQ(SnapshotTickToMs(*snapshot, 480), 3000.0);
    EXPECT_EQ(snapshot->KaraokeTicks, (std::vector<int32_t>{0, 200}));
    EXPECT_EQ(snapshot->DisplayChordTicks, (std::vector<int32_t>{96}));
    EXPECT_EQ(snapshot->Activity, song.ActivityRing.Shared());

    const TOutDevice *device = library->CurrentOutDevice();
    ASSERT_NE(device, nullptr);
    // Looked up by number, so the test does not depend on which tracks the list holds or where
    // track 2 stands in it.
    auto found = std::find_if(snapshot->Tracks.begin(), snapshot->Tracks.end(),
                              [](const TPlayTrack &t) { return t.TrackNr == 2; });
    ASSERT_NE(found, snapshot->Tracks.end());
    const TPlayTrack &track = *found;
    EXPECT_EQ(track.Channel, 1);
    EXPECT_EQ(track.Port, device->DevPort);
    ASSERT_FALSE(track.Setup.empty());
    // The set-up entries are always three bytes wide, so the program change, which has one data
    // byte, ends in a zero. The volume from HdrVolume is expected last.
    EXPECT_NE(std::find(track.Setup.begin(), track.Setup.end(), std::array<uint8_t, 3>{0xC1, 0, 0}),
              track.Setup.end());
    EXPECT_EQ(track.Setup.back(), (std::array<uint8_t, 3>{0xB1, 7, 90}));

    EXPECT_EQ(snapshot->Metronome.Port, device->DevPort);
    // Channels count from 0, so 9 is the General MIDI percussion channel, usually written as 10.
    EXPECT_EQ(snapshot->Metronome.Channel, 9);
    EXPECT_EQ(snapshot->Metronome.Key, 37);   // the side stick
    EXPECT_EQ(snapshot->Metronome.CountInBars, metronome->CountInBars);
}

} // namespace
