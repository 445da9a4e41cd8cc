// The volume, controller and program values in force in a track's events.
#include "song/document/track.h"
#include "song/instruments/instrcontrol.h"

#include "instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a track with two adjoining parts, ticks 0 to 383 and 384 to 767. InstrDef must
// name the device added to the library, since the volume lookup otherwise falls back to the
// track's own 80.
class TrackControllers : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TInstrLib>("test.lbr", 5);
        std::unique_ptr<TDevice> device = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
        library->AddDevice(device);
        track.TrackType = 2;
        track.HdrVolume = 80;
        track.InstrDef = std::make_unique<TInstrDef>("Out", "Piano", "Grand");
        track.Condition = 0;
        track.InsertPart(std::make_unique<TPart>("", 0, 383, 0, 2, 1, 0));
        track.InsertPart(std::make_unique<TPart>("", 384, 767, 0, 2, 1, 1));
    }
    TPart &Part(int i) { return *track.Parts->Part(i); }
    // The tick counts from the start of the part, so tick 100 in part 1 is 484 in the track. 0xB0
    // is the MIDI status of a control change.
    void Ctrl(int part, int32_t tick, uint8_t number, uint8_t value)
    {
        Part(part).Ctrls->AddMsg(tick, 0xB0, number, value, 0, nullptr);
    }
    // Members are destroyed in reverse order, so the guard, declared first, outlives the library
    // and the track.
    InstrStateGuard guard;
    std::unique_ptr<TInstrLib> library;
    TTrackHeader track{1};
};

TEST_F(TrackControllers, TheVolumeInForceComesFromTheLastEventBeforeTheTick)
{
    Ctrl(0, 96, 7, 90);
    Ctrl(1, 100, 7, 60);
    struct Case { int32_t tick; uint8_t volume; bool header; };
    const Case cases[] = {
        {50, 80, true},     // before the first event: the track's own volume
        {96, 90, false},
        {483, 90, false},   // in the second part, before its event
        {484, 60, false},
        {5000, 60, false},  // after every part: from the last part
    };
    for (const Case &c : cases) {
        EXPECT_EQ(track.VolumeAt(*library, c.tick), c.volume) << c.tick;
        EXPECT_EQ(track.HdrVolumeUsed, c.header) << c.tick;
    }
    // With track type 0, or a device the library does not know, the events are passed over: 80
    // comes back although 60 is in force at 484.
    track.TrackType = 0;
    EXPECT_EQ(track.VolumeAt(*library, 484), 80);
    track.TrackType = 2;
    track.InstrDef->DeviceName = "Missing";
    EXPECT_EQ(track.VolumeAt(*library, 484), 80);
}

TEST_F(TrackControllers, TheDeviceNamesTheVolumeController)
{
    // Once the device's Volume entry says 11, the event for controller 7 no longer counts and 30
    // is found instead of 90. The last argument of CtrlNumberByName is the number returned for an
    // unknown name.
    library->FindOutDevice("Out")->FindControllerByName("Volume")->CtrlNr = 11;
    Ctrl(0, 0, 7, 90);
    Ctrl(0, 0, 11, 30);
    EXPECT_EQ(track.VolumeAt(*library, 10), 30);
    EXPECT_EQ(track.CtrlNumberByName(*library, "Volume", 7), 11);
    EXPECT_EQ(track.CtrlNumberByName(*library, "Unknown", 42), 42);
}

TEST_F(TrackControllers, VolumePercentagesChangeTheValueSent)
{
    // The two percentages are added, and the change is rounded before the result is limited to 1
    // to 127. With VolumePercent at 0 the value stays as it is, even though VolumePercent2 is 50.
    struct Case { int32_t percent, percent2; uint8_t value, sent; };
    const Case cases[] = {
        {0, 50, 100, 100}, {10, 0, 100, 110}, {-10, 0, 100, 90}, {10, 0, 127, 127},
        {-50, -60, 100, 1},   // |-110| % of 100 below 1 is limited
        {5, 0, 50, 52},       // 2.5 rounds to the even 2
        {5, 0, 70, 74},       // 3.5 rounds to the even 4
    };
    for (const Case &c : cases) {
        track.VolumePercent = c.percent;
        track.VolumePercent2 = c.percent2;
        EXPECT_EQ(track.VolumeToSend(c.value), c.sent) << c.percent << " " << int(c.value);
    }
}

TEST_F(TrackControllers, TheLastControllerOfLaterPartsWins)
{
    Ctrl(0, 10, 10, 1);
    Ctrl(1, 10, 10, 2);
    int32_t tick = 0;
    const TPart *part = nullptr;
    // The tick handed back is the track position, 384 + 10 = 394. At 393 part 1 has already begun
    // but its event is still ahead, so the value comes from part 0.
    const TMidiMsg *msg = std::as_const(track).FindLastCtrl(0xB0, 10, tick, part, 1000);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Data2, 2);
    EXPECT_EQ(tick, 394);
    EXPECT_EQ(part, &Part(1));
    msg = std::as_const(track).FindLastCtrl(0xB0, 10, tick, part, 393);
    EXPECT_EQ(msg->Data2, 1);
    EXPECT_EQ(std::as_const(track).FindLastCtrl(0xB0, 10, tick, part, 5), nullptr);
}

TEST_F(TrackControllers, TheControllerStatesAtATick)
{
    Ctrl(0, 0, 10, 20);
    Ctrl(1, 200, 10, 100);
    Ctrl(0, 50, 91, 30);
    Ctrl(1, 10, 93, 40);
    track.ExamineControllers(*library, 255, 100);
    EXPECT_EQ(track.CurVolume, 80);   // no volume event: the track's own
    // Value 255 means that no event has come up to the tick asked for. The chorus event lies at
    // 384 + 10 = 394, after tick 100, so it has no value yet, but None stays false because the
    // controller does occur. More stays false for pan, as neither part holds two events.
    struct Expect { uint8_t value; bool more, early, none; };
    const Expect expected[] = {
        {20, false, true, false},    // pan: one event in each part
        {30, false, true, false},    // reverb
        {255, false, false, false},  // chorus: only in a later part, after the first whole note
        {255, false, false, true},   // no further controller
    };
    for (int i = 0; i < 4; ++i) {
        const TCtrlState &s = track.CtrlStates[size_t(i)];
        EXPECT_EQ(s.Value, expected[i].value) << i;
        EXPECT_EQ(s.More, expected[i].more) << i;
        EXPECT_EQ(s.Early, expected[i].early) << i;
        EXPECT_EQ(s.None, expected[i].none) << i;
    }
    // A second pan event within part 0 is what turns More on.
    Ctrl(0, 300, 10, 64);
    EXPECT_TRUE(track.GetControllerState(10, 100).More);
    EXPECT_EQ(track.GetControllerState(10, -1).Value, 20);
}

TEST_F(TrackControllers, ValuesBeforeAPart)
{
    Ctrl(0, 0, 10, 33);
    Part(0).Ctrls->AddMsg(20, 0xE0, 0, 0x50, 0, nullptr);
    Part(0).Ctrls->AddMsg(30, 0xC0, 12, 0, 0, nullptr);
    EXPECT_EQ(track.CtrlValueBeforePart(&Part(1), 10), 33);
    EXPECT_EQ(track.CtrlValueBeforePart(&Part(1), 11), -1);
    EXPECT_EQ(track.CtrlValueBeforePart(&Part(0), 10), -1);
    // The second data byte holds the upper seven bits and 8192 is the centre, so 0x50 gives 10240
    // - 8192 = 2048. With nothing before the part the bend is 0, whereas a missing controller
    // gives -1.
    EXPECT_EQ(track.PitchBendBeforePart(&Part(1)), (0x50 << 7) - 8192);
    EXPECT_EQ(track.PitchBendBeforePart(&Part(0)), 0);
    EXPECT_EQ(track.LastData1BeforePart(&Part(1), 0xC0), 12);
}

TEST_F(TrackControllers, ControllerNames)
{
    EXPECT_EQ(track.ControllerName(*library, 121), "Reset All Ctrl");
    EXPECT_EQ(track.ControllerName(*library, 176), "Controller");
    EXPECT_EQ(track.ControllerName(*library, 10), "PanPot");
    EXPECT_EQ(track.ControllerName(*library, 3), "Ctrl");
}

TEST_F(TrackControllers, InitialEventsOfTheFirstPart)
{
    track.TrackName = "Lead";
    Part(0).Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
    Ctrl(0, 200, 7, 100);
    const uint8_t name[] = {'L', 'e', 'a', 'd'};
    int at = -1;
    Part(0).Metas->InsertEntry(std::make_unique<TMetaStrCounter>(0, 3, name, 4), at);
    bool program = false, volume = false, reset = false, trackName = false;
    // The tick limit is inclusive: the volume event at 200 is missed with a limit of 100 and found
    // with 200. The track name is a meta event of type 3.
    track.InitialEventsPresent(*library, 100, program, volume, reset, trackName);
    EXPECT_TRUE(program);
    EXPECT_FALSE(volume);
    EXPECT_FALSE(reset);
    EXPECT_TRUE(trackName);
    track.InitialEventsPresent(*library, 200, program, volume, reset, trackName);
    EXPECT_TRUE(volume);
}

TEST_F(TrackControllers, AnUndoOfAControllerEditRestoresTheRecordedValues)
{
    Ctrl(1, 10, 10, 50);
    const TCtrlMsg record(0xB0, 10, 70, 10, 50, 10, TCtrlMsg::ckChanged);
    uint8_t data1 = 0, data2 = 0;
    bool result = true;
    // With a record the value comes from it: 70 replaces the 50 in the event, and the zeros passed
    // in data1 and data2 are not used.
    TMidiMsg *msg = track.ChangeCtrlForEdit(1, &record, data2, data1, 0xB0, 0, result);
    ASSERT_NE(msg, nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(msg->Data2, 70);
    data1 = 10, data2 = 99;
    // Without a record the event is looked up by track tick; the one at 394 is the last up to 400.
    // The old value lands in data2, so the caller can keep it.
    msg = track.ChangeCtrlForEdit(-1, nullptr, data2, data1, 0xB0, 400, result);
    EXPECT_TRUE(result);
    EXPECT_EQ(msg->Data2, 99);
    EXPECT_EQ(data2, 70);   // the two values are exchanged
}

} // namespace
