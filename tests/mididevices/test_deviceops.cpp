/*
 * Checks which MIDI bytes the device functions send for instruments, controllers, sysex, stop
 * options and resets. The fixture starts an engine with a recording memory port and points a small
 * device at it, so whatever a call sends can be compared byte for byte. Take() returns the
 * messages since the last call and empties the log, which keeps the steps of a test apart. The
 * device and its families are changed in place between cases.
 */
#include "enginetestutil.h"
#include "foundation/generalfuncs.h"
#include "foundation/midibytes.h"
#include "mididevices/deviceops.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

class DeviceSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine has to be running before the device gets its port, as the number of the
        // memory port is asked from it.
        memory = &StartMemoryEngine();
        device = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
        device->DevPort = MidiEngine()->MemoryPortNumber();
        piano = device->AddFamily("Piano", 1, ftMelodic);
        // The bank is one 14-bit number: 3 is its upper and 5 its lower half, which return below
        // as the values of the two bank messages.
        piano->Items.Add(std::make_unique<TInstrument>("Grand", 4, 0, uint16_t(Combine14(3, 5)), 0));
        kit = device->AddFamily("Kit", 1, ftDrums);
        kit->Items.Add(std::make_unique<TInstrument>("Kick", 25, 36, uint16_t(Combine14(1, 2)), 0));
    }
    std::vector<Bytes> Take()
    {
        auto sent = Sent(*memory);
        memory->Clear();
        return sent;
    }
    // As the first member the guard is destroyed last, so the engine is stopped only after the
    // device is gone.
    EngineStateGuard guard;
    TMemoryMidiPort *memory = nullptr;
    std::unique_ptr<TOutDevice> device;
    TInstrFamily *piano = nullptr;
    TInstrFamily *kit = nullptr;
};

TEST_F(DeviceSending, PatchSelectionFollowsTheDeviceDefinition)
{
    TController *bank = device->FindControllerByName("Bank Select");
    struct Case {
        const char *what;
        uint16_t flags;
        uint8_t bankType;
        uint16_t bankPair;
        std::vector<Bytes> expected;
    };
    // Bit 0 of the flags asks for the program and bit 1 for the bank, which goes out first. The
    // pair holds the controller numbers, upper byte for the MSB: 0x0020 means 0 and 32, 0x5051
    // means 0x50 and 0x51. Type 1 sends only the upper half of the bank.
    const Case cases[] = {
        {"program only", 1, 2, 0x0020, {{0xC3, 4}}},
        {"nothing", 0, 2, 0x0020, {}},
        {"bank pair and program", 3, 2, 0x0020, {{0xB3, 0, 3}, {0xB3, 32, 5}, {0xC3, 4}}},
        {"bank as one message", 3, 1, 0, {{0xB3, 0, 3}, {0xC3, 4}}},
        {"bank pair on other numbers", 2, 2, 0x5051, {{0xB3, 0x50, 3}, {0xB3, 0x51, 5}}},
    };
    for (const Case &c : cases) {
        device->OutDev_Flag = c.flags;
        bank->CtrlType = c.bankType;
        bank->CtrlRPN = c.bankPair;
        SendInstrument(*device, piano, piano->GetInstrument(0), 3);
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
}

TEST_F(DeviceSending, DrumKitsSelectTheirOwnProgram)
{
    device->OutDev_Flag = 3;
    device->FindControllerByName("Bank Select")->CtrlType = TController::ctMsbLsb;
    // Without an instrument a drum family falls back on its first entry, so program 25 and bank
    // 1/2 come from "Kick".
    SendInstrument(*device, kit, nullptr, 9);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB9, 0, 1}, {0xB9, 32, 2}, {0xC9, 25}}));
    TInstrFamily *empty = device->AddFamily("Empty", 1, ftDrums);
    // Each of these three calls must send nothing: a kit without entries, a melodic family without
    // an instrument, and a channel beyond 15.
    SendInstrument(*device, empty, nullptr, 9);
    SendInstrument(*device, piano, nullptr, 9);   // a melodic family needs its instrument
    SendInstrument(*device, piano, piano->GetInstrument(0), 16);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceSending, ControllersAsTheirDefinitionsPrescribe)
{
    struct Case {
        const char *what;
        uint8_t type, range, number;
        uint16_t rpn;
        int32_t value;
        std::vector<Bytes> expected;
    };
    // Wide values are split into 7-bit halves: 1000 = 7 * 128 + 104 gives 7 and 104. A single
    // message carries only the upper half, and a narrow value is capped at 127. A pair without its
    // own numbers uses the controller's number and that number plus 32, so 4 and 36. For RPN and
    // NRPN the parameter number precedes the value.
    const Case cases[] = {
        {"one message", 1, 1, 7, 0, 100, {{0xB2, 7, 100}}},
        {"one message, limited", 1, 1, 7, 0, 300, {{0xB2, 7, 127}}},
        {"one message, wide range", 1, 2, 1, 0, 1000, {{0xB2, 1, 7}}},
        {"MSB/LSB pair", 2, 2, 1, 0x0121, 1000, {{0xB2, 1, 7}, {0xB2, 0x21, 104}}},
        {"pair without numbers", 2, 3, 4, 0, 129, {{0xB2, 4, 1}, {0xB2, 36, 1}}},
        {"without value", 6, 0, 121, 0, 55, {{0xB2, 121, 0}}},
        {"RPN", 3, 1, 0, 0x0000, 2, {{0xB2, 101, 0}, {0xB2, 100, 0}, {0xB2, 6, 2}}},
        {"NRPN, wide", 4, 2, 0, 0x0102, 16383, {{0xB2, 99, 1}, {0xB2, 98, 2}, {0xB2, 6, 127}, {0xB2, 38, 127}}},
    };
    for (const Case &c : cases) {
        TController ctrl("C", c.number);
        ctrl.CtrlType = c.type;
        ctrl.CtrlRange = c.range;
        ctrl.CtrlRPN = c.rpn;
        MidiSendDeviceController(*device, 2, ctrl, c.value);
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
}

TEST_F(DeviceSending, SysexIsSentWholeAndPlaceholdersNot)
{
    std::string longData = "F0";
    for (int i = 0; i < 1500; ++i)
        longData += " 11";
    longData += " F7 ";   // a trailing blank is no byte
    TSysex big("Dump", longData);
    SendSysex(*device, big);
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    // 1500 data bytes plus F0 and F7 make 1502, sent as a single message.
    EXPECT_EQ(sent[0].size(), 1502u);
    EXPECT_EQ(sent[0].back(), 0xF7);

    // "xx" stands for a value not filled in, so the whole message is held back and not only that
    // byte.
    SendSysex(*device, TSysex("Var", "F0 41 xx F7"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceSending, FlaggedDefinitionsOfTheFirstSysexFamily)
{
    device->AddSysex("Start", "F0 01 F7")->SysexFlag = 1 << TSysex::seProgramStart;
    device->AddSysex("Stop", "F0 02 F7")->SysexFlag = 1 << TSysex::sePlayStop;
    // SysexFlag is a bit mask, one bit per event, so this definition belongs to both events.
    // Matching definitions are sent in the order they were added.
    device->AddSysex("Both", "F0 03 F7")->SysexFlag = (1 << TSysex::seProgramStart) | (1 << TSysex::sePlayStop);
    EXPECT_TRUE(device->HasFlaggedSysex(TSysex::sePlayStop));
    EXPECT_FALSE(device->HasFlaggedSysex(TSysex::seProgramEnd));
    SendFlaggedSysex(*device, TSysex::sePlayStop);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xF0, 0x02, 0xF7}, {0xF0, 0x03, 0xF7}}));

    // A device with no sysex definitions must cope with each event and send nothing.
    TOutDevice bare("Bare", 0, dtMidiOut, true);
    bare.DevPort = device->DevPort;
    for (int bit = 0; bit < 4; ++bit)
        SendFlaggedSysex(bare, bit);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceSending, ChannelNotesOffByTheStopOption)
{
    const uint8_t port = uint8_t(device->DevPort);
    struct Case {
        uint16_t option;
        size_t count;
        Bytes last;
    };
    const Case cases[] = {
        // the note-on, its note-off, All Notes Off, then what the option adds
        {TOutDevice::soAllNotesOff, 3, {0xB5, 123, 0}},
        {TOutDevice::soNoteOffs, 3 + 128, {0x85, 127, 0}},
        {TOutDevice::soSystemReset, 4, {0xFF}},
        {TOutDevice::soInitialise, 4, {0xB5, 120, 0}},
    };
    for (const Case &c : cases) {
        SetBitField(device->OutDev_Flag, TOutDevice::ofStopLow, TOutDevice::ofStopHigh, c.option);
        // This note is sent through the engine and so is the first logged message. SilenceChannel
        // has to know that key 60 is sounding, because its note-off is expected next, ahead of All
        // Notes Off.
        MidiSendShort(port, 0x95, 60, 100);   // a sounding note
        SilenceChannel(*device, 5);
        const auto sent = Take();
        ASSERT_EQ(sent.size(), c.count) << c.option;
        EXPECT_EQ(sent[1], (Bytes{0x85, 60, 0})) << c.option;
        EXPECT_EQ(sent.back(), c.last) << c.option;
    }
}

TEST_F(DeviceSending, ResettingDevicesEndsNotesAndPedalOnTheChannelsUsedOnly)
{
    TInstrLib library("t.lbr", 5);
    std::unique_ptr<TDevice> copy = TOutDevice::CreateCopy(*device);
    library.AddDevice(copy);
    const int32_t port = device->DevPort;
    MidiSendShort(port, 0xB3, 64, 127);
    MidiSendShort(port, 0x93, 60, 100);
    MidiSendShort(port, 0x90, 62, 100);
    MidiSendShort(port, 0x90, 62, 0);   // ended already
    // Drops the messages of the set-up, so that only those of the reset are compared.
    Take();
    MidiResetDevices(library);
    // Channel 0 has no sounding note left, but it was used, so it gets pedal off and All Notes
    // Off. Channel 3 gets the note-off for key 60 first. After this the channels count as unused,
    // and a second reset sends nothing.
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB0, 64, 0}, {0xB0, 123, 0}, {0x83, 60, 0}, {0xB3, 64, 0}, {0xB3, 123, 0}}));
    MidiResetDevices(library);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceSending, InitialisingAChannelResetsItsControllersAndSetsTheVolume)
{
    MidiInitChannel(*device, 4, 90);
    EXPECT_EQ(Take(), (std::vector<Bytes>{{0xB4, 121, 0}, {0xB4, 7, 90}}));
    MidiInitChannel(*device, 16, 90);
    EXPECT_TRUE(Take().empty());
}
