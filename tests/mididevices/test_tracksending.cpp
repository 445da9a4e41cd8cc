// What a track sends to its device through the engine's memory port.
#include "document/song.h"
#include "song/document/track.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"
#include "song/partkinds.h"

#include "enginetestutil.h"   // after the song headers: Qt's "slots" macro
#include "mididevices/tracksending.h"
#include "mididevices/songsending.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test starts from a fresh engine, a library with one device named "Out" on the memory port,
// and a track tied to that device by name. The tests call the sending functions and then compare
// the raw bytes that reached the port.
class TrackSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine has to be started first, because the device below takes its port number from
        // it.
        memory = &StartMemoryEngine();
        library = std::make_unique<TInstrLib>("test.lbr", 5);
        std::unique_ptr<TDevice> device = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
        device->DevPort = MidiEngine()->MemoryPortNumber();
        library->AddDevice(device);
        // The device name matches the one in the library; sending looks the device up by this
        // name, as the "Missing" case further down shows.
        track.InstrDef = std::make_unique<TInstrDef>("Out", "Piano", "Grand");
        // Channel 2 becomes the low half of the status byte, so controllers are expected as 0xB2
        // and notes as 0x92.
        track.MidiChannel = 2;
        track.Condition = 0;
        track.TrackType = 2;
        track.InsertPart(std::make_unique<TPart>("", 0, 383, 0, 2, 1, 0));
    }
    // Emptying the port after reading means each expectation sees just the messages sent since the
    // previous call.
    std::vector<Bytes> Take()
    {
        auto sent = Sent(*memory);
        memory->Clear();
        return sent;
    }
    int32_t Port() const { return MidiEngine()->MemoryPortNumber(); }
    // Declared first, so it is destroyed last, after the track and the library.
    EngineStateGuard guard;
    TMemoryMidiPort *memory = nullptr;
    std::unique_ptr<TInstrLib> library;
    TTrackHeader track{1};
};

TEST_F(TrackSending, SetVolumeSendsTheValueChangedByThePercentages)
{
    struct Case { int32_t percent; uint8_t value, sent; };
    // With 10 percent, 100 goes out as 110; 127 would exceed the MIDI range and stays 127.
    for (const Case &c : {Case{0, 100, 100}, Case{10, 100, 110}, Case{-10, 100, 90}, Case{10, 127, 127}}) {
        track.VolumePercent = c.percent;
        EXPECT_FALSE(SetVolume(track, *library, 0, true, c.value));
        EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB2, 7, c.sent}})) << c.percent;
        // The track keeps the unscaled value, so the percentage is not applied again to an already
        // changed volume.
        EXPECT_EQ(track.HdrVolume, c.value);
        EXPECT_EQ(track.CurVolume, c.value);
    }
}

TEST_F(TrackSending, SetVolumeWritesTheVolumeEventInForce)
{
    // The event at tick 10 is in force at tick 20, so the new value goes into it, the result is
    // true and the header volume stays 80.
    track.Parts->Part(0)->Ctrls->AddMsg(10, 0xB0, 7, 50, 0, nullptr);
    track.HdrVolume = 80;
    EXPECT_TRUE(SetVolume(track, *library, 20, true, 64));
    EXPECT_EQ(track.Parts->Part(0)->Ctrls->Counter(0)->Msgs.Msg(0)->Data2, 64);
    EXPECT_EQ(track.HdrVolume, 80);
}

TEST_F(TrackSending, AControllerIsSentOnTheTracksChannel)
{
    EXPECT_FALSE(SendController(track, *library, 0, 10, 33, true));
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB2, 10, 33}}));
    track.InstrDef->DeviceName = "Missing";
    EXPECT_FALSE(SendController(track, *library, 0, 10, 33, false));
    EXPECT_TRUE(Take().empty());
}

TEST_F(TrackSending, ANoteOnASilentTrackRaisesTheVolumeFirst)
{
    track.CurVolume = 0;
    SendShortMsg(track, *library, Port(), 0x90, 60, 100);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB2, 7, 100}, {0x92, 60, 100}}));
    track.CurVolume = 90;
    SendShortMsg(track, *library, Port(), 0x90, 60, 100);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0x92, 60, 100}}));
}

TEST_F(TrackSending, NotesOffAndHideHidesTheTrack)
{
    NotesOffAndHide(track);
    EXPECT_EQ(track.Condition, NTC_Hide);
}

TEST_F(TrackSending, ASoloEndsTheNotesOfTheOtherTracks)
{
    // SoloTrack is given no library, so the global one is filled. The fixture's own pointer is
    // null from here on.
    InstrLib = std::move(library);
    TTapeSong song("s");
    for (int t : {2, 3}) {
        TTrackHeader &other = *song.Track(t);
        other.Condition = 0;
        other.MidiChannel = uint8_t(t);
        other.InstrDef = std::make_unique<TInstrDef>("Out", "Piano", "Grand");
        other.InsertPart(std::make_unique<TPart>("", 0, 95, 0, 2, 1, 0));
    }
    auto *piano = InstrLib->FindOutDevice("Out")->AddFamily("Piano", 1, ftMelodic);
    piano->Items.Add(std::make_unique<TInstrument>("Grand", 4, 0, uint16_t(0), 0));
    // Drops anything the preparation sent.
    Take();
    SoloTrack(song, 2);
    EXPECT_EQ(song.Track(3)->Condition, NTC_SoloHide);
    const auto sent = Take();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(sent.empty());
    for (const Bytes &message : sent)
        EXPECT_EQ(message[0] & 0x0F, 3) << "only track 3's channel";
}

TEST_F(TrackSending, TheSongsVolumesGoToTheUsedTracksDevices)
{
    TTapeSong song("s");
    for (int t : {2, 3}) {
        TTrackHeader &used = *song.Track(t);
        used.Condition = 0;
        used.MidiChannel = uint8_t(t);
        // Gives 62 and 63, so a message from the unused track 3 would be recognisable.
        used.CurVolume = uint8_t(60 + t);
        used.InstrDef = std::make_unique<TInstrDef>("Out", "Piano", "Grand");
    }
    song.Track(3)->Condition = NTC_None;   // not used: sends nothing
    Take();
    SendVolumes(song, *library);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB2, 7, 62}}));
}

} // namespace
