/*
 * Checks the path from instrument library to running engine: listing ports, creating, saving and
 * loading libraries, and handing devices, filters, thru and time code over. Loading only builds a
 * library object; ApplyInstrLib, PushMidiPortSetup and ApplyMidiSync are the steps that change the
 * engine. Much of the state is global, such as InstrLib, ThruInstrument, CurrentOutDeviceName and
 * SettingsFile, so the order of set-up lines matters. The tests run without ALSA, on a fixed port
 * table or the engine's own ports.
 */
#include "enginetestutil.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "mididevices/deviceops.h"
#include "mididevices/librarysetup.h"
#include "platform/midi/synthport.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrsysex.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using Messages = std::vector<std::vector<uint8_t>>;

// The synthesizer is placed second, so a test that simply takes the first port as the synthesizer
// would fail.
TMidiPortTable ThreePortsSecondSynth()
{
    return {{PortCaps("USB MIDI 1", false), PortCaps("Onboard Synth", true), PortCaps("USB MIDI 2", false)},
            {PortCaps("USB In", false)}};
}

class LibrarySetup : public ::testing::Test {
protected:
    std::string Path(const char *name) const { return dir.filePath(name).toStdString(); }
    // Three General MIDI devices on the fixed ports and an "Expander" on port 2.
    std::unique_ptr<TInstrLib> SampleLibrary()
    {
        // The fixed table has to be in force before EnginePorts() is asked. It also takes
        // precedence over a running engine and stays in force until the guard or a test removes
        // it.
        UseFixedMidiPorts(ThreePortsSecondSynth());
        auto library = CreateDefaultInstrLib("/tmp", "Sample.lbr", 3, EnginePorts());
        std::unique_ptr<TDevice> extra = std::make_unique<TOutDevice>("Expander", 2, dtGS, false);
        extra->DevPort = 2;
        extra->DevSzPName = "USB MIDI 2";
        EXPECT_GE(library->AddDevice(extra), 0);
        return library;
    }
    EngineStateGuard guard;
    QTemporaryDir dir;
};

TMidiEngineOptions EngineWithoutAlsa(bool memoryPort)
{
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = memoryPort;
    // With no audio output and a sound font path that leads nowhere, the engine does not depend on
    // what the machine offers.
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    return options;
}

} // namespace

// ---- the port table ----

TEST_F(LibrarySetup, EnginePortsComeFromTheFixedTableOrTheEngine)
{
    UseFixedMidiPorts(ThreePortsSecondSynth());
    TPortList ports = EnginePorts();
    ASSERT_EQ(ports.Out.size(), 3u);
    EXPECT_EQ(ports.Out[1].Name, "Onboard Synth");
    EXPECT_TRUE(ports.Out[1].Synthesizer);
    EXPECT_FALSE(ports.Out[2].Synthesizer);
    ASSERT_EQ(ports.In.size(), 1u);
    EXPECT_EQ(ports.In[0].Name, "USB In");

    // Removing the fixed table makes EnginePorts() ask the engine again: nothing while none runs,
    // then the built-in synthesizer alone.
    UseFixedMidiPorts(std::nullopt);
    EXPECT_TRUE(EnginePorts().Out.empty());   // no engine, no ports
    StartMidiEngine(EngineWithoutAlsa(false));
    ports = EnginePorts();
    ASSERT_EQ(ports.Out.size(), 1u);
    EXPECT_EQ(ports.Out[0].Name, TSynthMidiPort::PortName);
    EXPECT_TRUE(ports.Out[0].Synthesizer);
}

TEST_F(LibrarySetup, WithoutHardwareTheBuiltInSynthesizerIsTheGeneralMidiDevice)
{
    StartMidiEngine(EngineWithoutAlsa(false));
    ASSERT_EQ(MidiOutPortCount(), 1);
    // The current device is kept by name in a global. A stale name is planted first, so the result
    // below has to come from the new library.
    CurrentOutDeviceName = "Something else";
    auto library = CreateDefaultInstrLib(Path(""), "First.lbr", MidiOutPortCount(), EnginePorts());
    ApplyInstrLib(*library);
    const TOutDevice *current = library->CurrentOutDevice();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->DevName, "General Midi");
    EXPECT_EQ(current->DevPort, MidiEngine()->SynthPortNumber());
    EXPECT_EQ(current->DevSzPName, TSynthMidiPort::PortName);
    TInstrResolution r;
    EXPECT_EQ(library->ResolveInstrDef(*TInstrDef::CreatePiano(), r), irMelodic);
}

// ---- reading, then applying ----

TEST_F(LibrarySetup, ReadingALibraryChangesNothingUntilItIsApplied)
{
    // The engine must be up before the library is read, as the checks compare its filters, thru
    // target and sent messages before and after.
    TMemoryMidiPort &memory = StartMemoryEngine();
    auto library = SampleLibrary();
    library->SelectOutDevice(library->FindOutDevice("Expander"));
    TInDevice *in = library->CurrentInDevice();
    ASSERT_NE(in, nullptr);
    // The filters are altered before saving, so that what ApplyInstrLib hands to the engine is
    // recognisable as this library's own setting.
    StatusSetClear(in->InSet, InSetKinds()[5].bits);
    StatusSetClear(in->ThruSet, InSetKinds()[0].bits);
    ThruInstrument = TThruInstr::CreateFrom(TInstrDef("Expander", "Piano", "acoustic Grand Piano"), 4, 0);

    for (int version : {3, 5}) {
        const std::string path = Path(version == 5 ? "text.lbr" : "binary.lbr");
        SaveInstrLib(path, version, *library);
        // Both names change only after the save, because the binary format stores them. Were they
        // changed earlier, "Kept" and "Elsewhere" would end up in the file and a load that
        // overwrites the globals would go unnoticed.
        CurrentOutDeviceName = "Kept";
        ThruInstrument->Instr.DeviceName = "Elsewhere";
        const TMidiStatusSet recordFilter = MidiEngine()->RecordFilter();
        const TMidiStatusSet thruFilter = MidiEngine()->ThruFilter();
        const TMidiThruTarget thruTarget = MidiEngine()->ThruTarget();

        auto read = LoadInstrLib("", path, EnginePorts());
        EXPECT_EQ(CurrentOutDeviceName, "Kept") << version;
        EXPECT_EQ(ThruInstrument->Instr.DeviceName, "Elsewhere") << version;
        EXPECT_EQ(MidiEngine()->RecordFilter(), recordFilter) << version;
        EXPECT_EQ(MidiEngine()->ThruFilter(), thruFilter) << version;
        EXPECT_EQ(MidiEngine()->ThruTarget(), thruTarget) << version;
        EXPECT_TRUE(Sent(memory).empty()) << version;

        // Filters are taken over from either format. The current device and thru follow only for
        // the binary one, where thru then points at port 2, that of "Expander", on channel 4.
        ApplyInstrLib(*read);
        EXPECT_EQ(MidiEngine()->RecordFilter(), in->InSet) << version;
        EXPECT_EQ(MidiEngine()->ThruFilter(), in->ThruSet) << version;
        if (version == 5) {
            // A text library names no current devices.
            EXPECT_EQ(CurrentOutDeviceName, "Kept");
            EXPECT_EQ(ThruInstrument->Instr.DeviceName, "Elsewhere");
        } else {
            EXPECT_EQ(CurrentOutDeviceName, "Expander");
            EXPECT_EQ(ThruInstrument->Instr.DeviceName, "Expander");
            EXPECT_EQ(MidiEngine()->ThruTarget().Port, 2);
            EXPECT_EQ(MidiEngine()->ThruTarget().Channel, 4);
        }
    }
}

// ---- program events and the engine ----

TEST_F(LibrarySetup, FlaggedDefinitionsGoToEveryOutputDevice)
{
    TMemoryMidiPort &memory = StartMemoryEngine();
    auto library = SampleLibrary();
    const int32_t port = MidiEngine()->MemoryPortNumber();
    int n = 0;
    for (const char *name : {"General Midi", "General Midi3", "Expander"}) {
        TOutDevice *device = library->FindOutDevice(name);
        device->DevPort = port;
        // The counter gives each device its own data byte, 01 to 03, so the log shows which of
        // them sent.
        device->AddSysex("Start", "F0 7D 0" + std::to_string(++n) + " F7")->SysexFlag = 1 << TSysex::sePlayStart;
    }
    // The type is changed only after the loop has found the device by name. Its definition with
    // byte 03 must then be missing from the log, although its port is the same.
    library->FindOutDevice("Expander")->DevType = dtWave;   // no output device
    EXPECT_TRUE(library->HasFlaggedSysex(TSysex::sePlayStart));
    EXPECT_FALSE(library->HasFlaggedSysex(TSysex::sePlayStop));
    SendFlaggedSysex(*library, TSysex::sePlayStart);
    EXPECT_EQ(Sent(memory), (Messages{{0xF0, 0x7D, 0x01, 0xF7}, {0xF0, 0x7D, 0x02, 0xF7}}));
}

TEST_F(LibrarySetup, PortSetupOpensThePortsAndHandsOverThru)
{
    StartMidiEngine(EngineWithoutAlsa(true));
    InstrLib = CreateGMInstrLib("", "gm.lbr");
    TOutDevice *gm = InstrLib->FindOutDevice("General Midi");
    // Only ports that a device refers to are opened. The sole device is moved to the memory port,
    // which leaves port 0 closed.
    gm->DevPort = MidiEngine()->MemoryPortNumber();
    InstrLib->SelectOutDevice(gm);
    ThruInstrument = TThruInstr::CreateFrom(TInstrDef("General Midi", "Piano", "Bright Acoustic Piano"), 2, 0);
    ThruInstrument->Active = true;

    PushMidiPortSetup(true, -1);
    EXPECT_TRUE(MidiEngine()->IsOutPortOpen(gm->DevPort));
    EXPECT_FALSE(MidiEngine()->IsOutPortOpen(0));
    EXPECT_TRUE(MidiEngine()->ThruActive());
    TMidiThruTarget expected;
    expected.Port = gm->DevPort;
    expected.Channel = 2;
    // Programs count from zero, so "Bright Acoustic Piano" is 1. Handing over thru also sends that
    // program on the thru channel, hence the 0xC2 message.
    expected.Program = 1;
    EXPECT_EQ(MidiEngine()->ThruTarget(), expected);
    EXPECT_EQ(Sent(*MidiEngine()->MemoryPort()), (Messages{{0xC2, 1}}));

    // Selecting another current device moves thru along.
    std::unique_ptr<TDevice> second = TOutDevice::CreateCopy(*gm);
    second->DevName = "Second";
    second->DevPort = 0;
    InstrLib->AddDevice(second);
    // The switch does more than select: it rewrites the device name in ThruInstrument and moves
    // the engine's thru target from the memory port to port 0.
    SelectCurrentOutDevice(*InstrLib, InstrLib->FindOutDevice("Second"));
    EXPECT_EQ(ThruInstrument->Instr.DeviceName, "Second");
    EXPECT_EQ(MidiEngine()->ThruTarget().Port, 0);
}

TEST_F(LibrarySetup, PortSetupNamesThePortsThatFailedAndOpensTheOthers)
{
    StartMidiEngine(EngineWithoutAlsa(true));
    InstrLib = CreateGMInstrLib("", "gm.lbr");
    InstrLib->FindOutDevice("General Midi")->DevPort = 7;   // no such port
    std::unique_ptr<TDevice> memory = TOutDevice::CreateCopy(*InstrLib->FindOutDevice("General Midi"));
    memory->DevName = "Memory";
    memory->DevPort = MidiEngine()->MemoryPortNumber();
    InstrLib->AddDevice(memory);
    // A port that cannot be opened does not stop the set-up. Its name is returned, made up from
    // the number when the port does not exist, and the remaining ports are still opened.
    EXPECT_EQ(PushMidiPortSetup(true, -1), (std::vector<std::string>{"MIDI Out 7"}));
    EXPECT_TRUE(MidiEngine()->IsOutPortOpen(MidiEngine()->MemoryPortNumber()));
    // Now both devices share the memory port, which is already open. Neither fact counts as a
    // failure.
    InstrLib->FindOutDevice("General Midi")->DevPort = MidiEngine()->MemoryPortNumber();
    EXPECT_TRUE(PushMidiPortSetup(true, -1).empty());
}

TEST_F(LibrarySetup, ALibraryIsReplacedOnlyByOneThatLoads)
{
    StartMidiEngine(EngineWithoutAlsa(true));
    auto saved = CreateGMInstrLib("", "gm.lbr");
    // The new name marks the saved library, so that it can be told from the freshly created one
    // after loading.
    saved->FindOutDevice("General Midi")->DevName = "Saved";
    SaveInstrLib(Path("saved.lbr"), 5, *saved);
    {
        // The inner block closes the file at its end, so its contents are on disk before the
        // library is read.
        QFile damaged(QString::fromStdString(Path("damaged.lbr")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a library at all");
    }
    InstrLib = CreateGMInstrLib("", "gm.lbr");
    const TInstrLib *before = InstrLib.get();
    // Loading has to succeed before the global is touched: after the exception InstrLib is still
    // the very same object, not an equal copy.
    EXPECT_ANY_THROW(ReplaceInstrLib("", Path("damaged.lbr")));
    EXPECT_EQ(InstrLib.get(), before);
    ReplaceInstrLib("", Path("saved.lbr"));
    ASSERT_NE(InstrLib.get(), before);
    EXPECT_NE(InstrLib->FindOutDevice("Saved"), nullptr);
}

TEST_F(LibrarySetup, TimeCodeSetupGoesToTheEngine)
{
    // The global settings are set aside and replaced by a file in the temporary directory, so the
    // values stored here stay out of them. They are moved back at the end.
    auto saved = std::move(SettingsFile);
    SettingsFile = std::make_unique<TConfigFile>(Path("settings.cfd"), SettingsFileVersion);
    StartMidiEngine(EngineWithoutAlsa(false));
    UseFixedMidiPorts(ThreePortsSecondSynth());
    auto sync = TMIDISync::Create(EnginePorts());
    SettingsFile->SetInteger(sidMtcFrameType, 1);
    SettingsFile->SetString(sidMtcOutPort, "USB MIDI 3");
    // The port is found by the name in the object, not by the one in the settings: "USB MIDI 2" is
    // at index 2 of the fixed table, while the stored "USB MIDI 3" is not in it. ResolvePorts has
    // to run after the name is set and before the setup is applied.
    sync->OutPortName = "USB MIDI 2";
    sync->ResolvePorts(EnginePorts());
    ApplyMidiSync(*sync);
    EXPECT_EQ(MidiEngine()->MtcSettings(), (TMtcSetup{1, 0, 2, 0}));
    SettingsFile = std::move(saved);
}
