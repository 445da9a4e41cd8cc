/*
 * Builds instrument libraries from fixed port lists, resolves instrument references against them
 * and sends them through their text and binary files. Most expectations rest on one sample library
 * and one list of references, whose results are turned into strings so that two libraries can be
 * compared by value. Building or loading a library leaves the current device names alone; they
 * change when a device is selected or the stored devices are applied, so the tests set them to
 * marker values first. The later tests cover the metronome, thru and time code objects, which read
 * their values from a settings store and check instrument names against the global library if
 * there is one.
 */
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "instrtestutil.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrsysex.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "song/instruments/instrument.h"
#include "song/instruments/waves.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Lines = std::vector<std::string>;

// The flag marks the second output as the synthesizer. The library built from this list therefore
// selects the device of port 1, not that of port 0, when its stored devices are applied.
TPortList ThreePortsSecondSynth()
{
    return {{{"USB MIDI 1", false}, {"Onboard Synth", true}, {"USB MIDI 2", false}}, {{"USB In", false}}};
}

// A library from a fixed port list, with a second device that has drum,
// wave and melodic families of the same names.
std::unique_ptr<TInstrLib> SampleLibrary()
{
    // The default library has the input device at index 0 and one output device per port at 1 to
    // 3, so the device added below lands at index 4.
    auto library = CreateDefaultInstrLib("/tmp", "Sample.lbr", 3, ThreePortsSecondSynth());
    auto extra = std::make_unique<TOutDevice>("Expander", 2, dtGS, false);
    extra->DevPort = 2;
    extra->DevSzPName = "USB MIDI 2";
    TInstrFamily *strings = extra->AddFamily("Strings", 6, ftMelodic);
    strings->Items.Add(std::make_unique<TInstrument>("Violin", 40, 0, 0, 0));
    // This family and the next share the name and differ in type. A look-up by name alone would
    // find just one of them, which is what the references to Gated Snare and Power Pad test.
    TInstrFamily *both = extra->AddFamily("Power", 3, ftMelodic);
    both->Items.Add(std::make_unique<TInstrument>("Power Pad", 89, 0, 1, 0));
    TInstrFamily *kit = extra->AddFamily("Power", 4, ftDrums);
    kit->Items.Add(std::make_unique<TInstrument>("Gated Snare", 16, 38, 0, 0));
    TInstrFamily *waves = extra->AddFamily("Samples", 0, ftWaves);
    waves->AddNew("Loop");
    // AddDevice takes a reference to a pointer of the base type, and takes the device out of it
    // only on success, so the pointer has to be converted into a named variable first.
    std::unique_ptr<TDevice> device = std::move(extra);
    EXPECT_GE(library->AddDevice(device), 0);
    return library;
}

// References of every resolver result.
const std::vector<TInstrDef> &References()
{
    // The numbers at the ends of the lines are the resolver's codes. The order matters:
    // ResolverCodes lists its expected strings in the same order and also picks entry 9 by its
    // index.
    static const std::vector<TInstrDef> refs = {
        {"General Midi", "Piano", "acoustic Grand Piano"},   // 0
        {"General Midi3", "Reed", "Oboe"},                    // 0
        {"General Midi2", "GM Drumset", "Side Stick"},        // 1
        {"General Midi", "GM Drumset", "Triangle"},           // 1, no entry
        {"Expander", "Power", "Gated Snare"},                 // 1: melodic family lacks it, drum kit of the name
        {"Expander", "Samples", "Loop"},                      // 2
        {"Expander", "Samples", "Other"},                     // 2, no entry
        {"Nowhere", "Piano", "acoustic Grand Piano"},         // 3
        {"Expander", "Woodwind", "Flute"},                    // 4
        {"Expander", "Strings", "Cello"},                     // 5
        {"Expander", "Power", "Power Pad"},                   // 0
    };
    return refs;
}

// What a reference resolves to, by names.
std::string Resolved(const TInstrLib &library, const TInstrDef &def)
{
    // The result has the form code|device|family/type|instrument/patch|wave, with a dash for each
    // part that was not found. The resolution itself holds pointers into its library, which would
    // differ between a library and its reloaded copy even where the contents agree.
    TInstrResolution r;
    const int code = library.ResolveInstrDef(def, r);
    return std::to_string(code) + "|" + (r.Device ? r.Device->DevName : "-") + "|" +
           (r.Family ? r.Family->FamName + "/" + std::to_string(r.Family->FamType) : "-") + "|" +
           (r.Instrument ? r.Instrument->Name + "/" + std::to_string(r.Instrument->PatchNr) : "-") + "|" +
           (r.Wave ? r.Wave->Name : "-");
}

std::vector<std::string> ResolvedAll(const TInstrLib &library)
{
    std::vector<std::string> all;
    for (const TInstrDef &def : References())
        all.push_back(Resolved(library, def));
    return all;
}

class LibraryFiles : public ::testing::Test {
protected:
    // Each test has a directory of its own, so the same file name used in two tests does not refer
    // to the same file.
    std::string Path(const char *name) const { return dir.filePath(name).toStdString(); }
    InstrStateGuard guard;
    QTemporaryDir dir;
};

} // namespace

// ---- building ----

TEST_F(LibraryFiles, DefaultLibraryHasOneDevicePerPortAndTheSynthesizerIsCurrent)
{
    auto library = CreateDefaultInstrLib(Path(""), "First.lbr", 3, ThreePortsSecondSynth());
    EXPECT_EQ(library->LibName, Path("First.lbr"));
    EXPECT_EQ(library->DataVersion, 5);
    ASSERT_EQ(library->DeviceCount(), 4);
    EXPECT_TRUE(library->Devices.Device(0)->IsInDevice());
    const std::pair<const char *, const char *> expected[] = {
        {"General Midi", "USB MIDI 1"}, {"General Midi2", "Onboard Synth"}, {"General Midi3", "USB MIDI 2"}};
    for (int i = 0; i < 3; ++i) {
        // Index 0 holds the input device, which shifts the outputs by one: port i belongs to
        // device i + 1.
        const TOutDevice *device = library->Devices.OutDevice(i + 1);
        EXPECT_EQ(device->DevName, expected[i].first);
        EXPECT_EQ(device->DevSzPName, expected[i].second);
        EXPECT_EQ(device->DevPort, i);
        EXPECT_TRUE(device->HasGMLayout());
    }
    EXPECT_EQ(library->OutDeviceCount(), 3);
    // Building changes nothing outside the library until it is applied.
    EXPECT_EQ(CurrentOutDeviceName, DefaultOutDeviceName);
    // Port 1 is the one flagged as synthesizer, so applying the library selects General Midi2
    // although it is not the first output device.
    EXPECT_EQ(library->SelectStoredDevices(), library->FindOutDevice("General Midi2"));
    EXPECT_EQ(CurrentOutDeviceName, "General Midi2");
    EXPECT_EQ(CurrentInDeviceName, DefaultInDeviceName);
}

TEST_F(LibraryFiles, PortCountIsCutToTheLibraryLimit)
{
    TPortList many;
    for (int i = 0; i < 40; ++i)
        many.Out.push_back({"Port " + std::to_string(i), false});
    auto library = CreateDefaultInstrLib("", "Many.lbr", 40, many);
    // The input device counts towards the limit as well, so fewer output devices than
    // MaxLibraryDevices are made from the 40 ports.
    EXPECT_EQ(library->DeviceCount(), MaxLibraryDevices);
    library->SelectStoredDevices();
    EXPECT_EQ(CurrentOutDeviceName, "General Midi");   // no synthesizer: port 0
}

TEST_F(LibraryFiles, GeneralMidiLibraryHasTheDeviceAlone)
{
    // A marker that no library contains: were the name changed while the library is built, the
    // last check would show it.
    CurrentOutDeviceName = "Kept";
    // The directory is passed without a closing slash; the builder puts the separator in.
    auto library = CreateGMInstrLib("/data", "FirstLibrary.lbr");
    EXPECT_EQ(library->LibName, "/data/FirstLibrary.lbr");
    ASSERT_EQ(library->DeviceCount(), 2);
    EXPECT_EQ(library->Devices.OutDevice(1)->DevName, "General Midi");
    EXPECT_EQ(library->Devices.OutDevice(1)->DevSzPName, "");
    EXPECT_EQ(library->DataVersion, CurrentVersionTable[10]);
    EXPECT_EQ(CurrentOutDeviceName, "Kept");
}

// ---- resolving ----

TEST_F(LibraryFiles, ResolverCodes)
{
    auto library = SampleLibrary();
    // Code 0 is a melodic instrument that was found, 1 a drum family and 2 a wave family. Both 1
    // and 2 are also returned when the family lacks the entry, so callers have to look at the
    // instrument or wave pointer too. Code 3 means no such device, 4 no such family, and 5 a
    // melodic family without the instrument; for 4 and 5 the device is still filled in, but the
    // family is not.
    const std::vector<std::string> expected = {
        "0|General Midi|Piano/1|acoustic Grand Piano/0|-",
        "0|General Midi3|Reed/1|Oboe/68|-",
        "1|General Midi2|GM Drumset/2|Side Stick/0|-",
        "1|General Midi|GM Drumset/2|-|-",
        "1|Expander|Power/2|Gated Snare/16|-",
        "2|Expander|Samples/6|-|Loop",
        "2|Expander|Samples/6|-|-",
        "3|-|-|-|-",
        "4|Expander|-|-|-",
        "5|Expander|-|-|-",
        "0|Expander|Power/1|Power Pad/89|-",
    };
    EXPECT_EQ(ResolvedAll(*library), expected);
    TInstrument *instr = nullptr;
    EXPECT_EQ(library->FindInstrument(References()[9], &instr), irNoInstrument);
    EXPECT_EQ(instr, nullptr);
}

TEST_F(LibraryFiles, ChannelsFollowTheFamilysMask)
{
    auto library = SampleLibrary();
    const TInstrDef piano("General Midi", "Piano", "acoustic Grand Piano");
    const TInstrDef drums("General Midi", "GM Drumset", "");
    // Bit n of the mask stands for channel n, counted from 0. 65023 is 65535 - 512, which is every
    // channel but 9, and 512 is channel 9 alone. AdjustChannel takes the first permitted channel
    // from the wanted one upwards: for the piano 9 is barred and becomes 10, for the drums 3
    // becomes 9. The search does not wrap round, and 16, which lies past the last bit, gives 0.
    EXPECT_EQ(library->ChannelMask(piano), 65023);
    EXPECT_EQ(library->ChannelMask(drums), 512);
    EXPECT_EQ(library->ChannelMask(TInstrDef("Nowhere", "Piano", "")), 0);
    EXPECT_EQ(library->AdjustChannel(piano, 9), 10);
    EXPECT_EQ(library->AdjustChannel(piano, 3), 3);
    EXPECT_EQ(library->AdjustChannel(drums, 3), 9);
    EXPECT_EQ(library->AdjustChannel(drums, 12), 12);   // no bit at or above: unchanged
    EXPECT_EQ(library->AdjustChannel(drums, 16), 0);
    // The mask belongs to the device and can be changed. With bit 0 alone set there is nothing at
    // or above 5, so 5 comes back even though the mask does not permit it.
    library->FindOutDevice("General Midi")->OutDev_InstrChn = 0x0001;
    EXPECT_EQ(library->AdjustChannel(piano, 5), 5);
}

TEST_F(LibraryFiles, DevicesAndControllersByName)
{
    auto library = SampleLibrary();
    int index = -1;
    EXPECT_EQ(library->FindOutDevice("Expander", &index)->DevName, "Expander");
    EXPECT_EQ(index, 4);
    // The two searches keep to their own kind of device: the input device is not found as an
    // output, and in the same way index 0 gives no output device below.
    EXPECT_EQ(library->FindOutDevice("Midi In"), nullptr);
    EXPECT_NE(library->FindInDevice("Midi In"), nullptr);
    EXPECT_EQ(library->FindDeviceByPort(2)->DevName, "General Midi3");
    EXPECT_EQ(library->GetOutDevice(0), nullptr);
    // Names are compared without regard to case, so this one collides with General Midi. The
    // suffix is added to the name as it was passed, in its own spelling.
    EXPECT_EQ(library->MakeUniqueDeviceName("general midi"), "general midi-1");
    EXPECT_EQ(library->FindStyleSetupDevice(), nullptr);

    EXPECT_EQ(library->GetControllerName("Expander", 91), "Reverb Depth");
    EXPECT_EQ(library->GetControllerRange("General Midi", 10), std::optional<uint8_t>(5));
    EXPECT_EQ(library->GetControllerName("Expander", 64), std::nullopt);
    // The mixer finds its controllers by name and then uses the number set there. After this
    // change the second value is 42 instead of 10, while an unknown device still gets the standard
    // four numbers.
    library->FindOutDevice("Expander")->FindControllerByName("PanPot")->CtrlNr = 42;
    EXPECT_EQ(library->GetMixerControllerNumbers("Expander"), (std::array<uint8_t, 4>{7, 42, 91, 93}));
    EXPECT_EQ(library->GetMixerControllerNumbers("Nowhere"), (std::array<uint8_t, 4>{7, 10, 91, 93}));
}

TEST_F(LibraryFiles, AddDeviceRefusesDuplicatesAndA33rdDevice)
{
    auto library = SampleLibrary();
    std::unique_ptr<TDevice> duplicate = std::make_unique<TOutDevice>("Expander", 0, dtMidiOut, true);
    EXPECT_EQ(library->AddDevice(duplicate), -1);
    EXPECT_NE(duplicate, nullptr);   // the caller keeps it
    // Each device needs a fresh name, or it would be refused as a duplicate. The assertion inside
    // the loop also ends the test if a device is refused, because the count would then stop
    // growing and the loop would not end.
    while (library->DeviceCount() < MaxLibraryDevices) {
        std::unique_ptr<TDevice> d = std::make_unique<TOutDevice>(library->MakeUniqueDeviceName("D"), 0, 0, true);
        ASSERT_GE(library->AddDevice(d), 0);
    }
    std::unique_ptr<TDevice> last = std::make_unique<TOutDevice>("Last", 0, dtMidiOut, true);
    EXPECT_EQ(library->AddDevice(last), -1);
}

TEST_F(LibraryFiles, PortSetsHoldTheOutputDevicesPorts)
{
    auto library = SampleLibrary();
    library->FindOutDevice("Expander")->DevPort = 260;   // taken mod 256
    TPortSet out, second;
    library->BuildPortSets(out, second);
    TPortSet expected{};
    // Port p is bit p % 8 of byte p / 8. Port 260 becomes 260 - 256 = 4, so the first byte is 1 +
    // 2 + 4 + 16 = 23. Three of the devices contribute the ports 0 to 2.
    expected[0] = 0b00010111;   // ports 0, 1, 2 and 4
    EXPECT_EQ(out, expected);
    EXPECT_EQ(second, TPortSet{});
}

// ---- files ----

TEST_F(LibraryFiles, TextAndBinaryLibrariesReloadWithTheSameResolutions)
{
    auto library = SampleLibrary();
    // Wave entries have no written form; their family stays.
    TInstrFamily *waves = library->FindOutDevice("Expander")->FindFamily("Samples", ftWaves);
    // The wave has to go before the results are recorded. Otherwise the reference to Loop would
    // resolve to an entry before saving and to none after reloading, and the comparison would
    // fail.
    waves->RemoveItem(waves->GetItem(0));
    const std::vector<std::string> before = ResolvedAll(*library);
    const Lines devicesBefore = library->TextLines();

    // Version 5 is the text form; 3 and 4 are binary, and both come back with data version 3.
    for (int version : {5, 3, 4}) {
        const std::string path = Path(("lib" + std::to_string(version) + ".lbr").c_str());
        // The selection is made anew in every round because the current name is reset further
        // down. The binary forms store it, so applying the reloaded library must bring General
        // Midi3 back.
        library->SelectOutDevice(library->FindOutDevice("General Midi3"));
        library->Modified = true;
        SaveInstrLib(path, version, *library);
        EXPECT_FALSE(library->Modified);
        CurrentOutDeviceName = DefaultOutDeviceName;
        auto reread = LoadInstrLib(dir.path().toStdString(), path, ThreePortsSecondSynth());
        EXPECT_EQ(CurrentOutDeviceName, DefaultOutDeviceName);   // reading changes nothing else
        reread->SelectStoredDevices();
        EXPECT_EQ(ResolvedAll(*reread), before) << version;
        EXPECT_EQ(reread->LibName, path);
        EXPECT_EQ(reread->DeviceCount(), library->DeviceCount());
        if (version == 5) {
            // The text form stores no current devices.
            EXPECT_EQ(CurrentOutDeviceName, DefaultOutDeviceName);
            EXPECT_EQ(reread->DataVersion, 5);
        } else {
            EXPECT_EQ(CurrentOutDeviceName, "General Midi3");
            EXPECT_EQ(reread->DataVersion, 3);
            Lines after = reread->TextLines();
            Lines expected = devicesBefore;
            // Only these two lines are blanked on both sides; the remaining lines of the text form
            // have to agree one by one, which covers far more than the resolved references do.
            after[1] = expected[1] = "";   // DataVersion and LibName differ
            after[3] = expected[3] = "";
            EXPECT_EQ(after, expected) << version;
        }
    }
}

TEST_F(LibraryFiles, BinaryLibraryRestoresTheCurrentDevicesByIndex)
{
    auto library = SampleLibrary();
    const std::string path = Path("current.lbr");
    library->SelectOutDevice(library->FindOutDevice("Expander"));   // the last device
    SaveInstrLib(path, 3, *library);
    // Markers that match no device, so a name that changes can only have come from the library.
    CurrentOutDeviceName = "x";
    CurrentInDeviceName = "y";
    auto read = LoadInstrLib("", path, ThreePortsSecondSynth());
    EXPECT_EQ(CurrentOutDeviceName, "x");   // until the library is applied
    EXPECT_EQ(read->StoredOutIndex, std::optional<int32_t>(4));
    EXPECT_EQ(read->SelectStoredDevices(), read->FindOutDevice("Expander"));
    EXPECT_EQ(CurrentOutDeviceName, "Expander");
    EXPECT_EQ(CurrentInDeviceName, "Midi In");

    // The current name is still Expander from the check above, so the file refers to this device
    // again. With the changed type it cannot be selected: the call returns null and the current
    // name falls back to General Midi.
    library->FindOutDevice("Expander")->DevType = dtMidiOut;   // not selectable as current
    SaveInstrLib(path, 3, *library);
    EXPECT_EQ(LoadInstrLib("", path, ThreePortsSecondSynth())->SelectStoredDevices(), nullptr);
    EXPECT_EQ(CurrentOutDeviceName, "General Midi");
}

TEST_F(LibraryFiles, TextLibraryKeepsThePathItWasReadFrom)
{
    auto library = SampleLibrary();
    SaveInstrLib(Path("a.lbr"), 5, *library);
    // The text form has a line for the library name, written while the file was still a.lbr. After
    // the rename the path passed to the loader has to win over that line.
    QFile::rename(dir.filePath("a.lbr"), dir.filePath("b.lbr"));
    auto moved = LoadInstrLib("", Path("b.lbr"), {});
    EXPECT_EQ(moved->LibName, Path("b.lbr"));
}

TEST_F(LibraryFiles, MissingFilesGiveTheDefaultLibraryForeignFilesAreRefused)
{
    // A missing file is not an error. The result is a default library under the requested path,
    // and with an empty port list it has the input device and a single output device.
    auto missing = LoadInstrLib(Path(""), Path("none.lbr"), {});
    EXPECT_EQ(missing->LibName, Path("none.lbr"));
    EXPECT_EQ(missing->DataVersion, 5);
    ASSERT_EQ(missing->DeviceCount(), 2);
    EXPECT_EQ(missing->Devices.OutDevice(1)->DevName, "General Midi");

    // A file that exists but has other contents raises an error instead of being replaced by a
    // default library, and its lines are unchanged afterwards.
    WriteTextLines(Path("foreign.lbr"), {"Hello", "World"});
    EXPECT_THROW(LoadInstrLib(Path(""), Path("foreign.lbr"), {}), EInvalidValue);
    EXPECT_EQ(ReadTextLines(Path("foreign.lbr")), (Lines{"Hello", "World"}));
}

namespace {

std::vector<uint8_t> FileBytes(const std::string &path)
{
    TFileStream stream(path, TFileStream::OpenRead);
    std::vector<uint8_t> bytes(size_t(stream.Size()));
    // Cuts the buffer to the number of bytes actually read, which may be smaller than the size
    // reported by the stream.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    TFileStream stream(path, TFileStream::Create);
    stream.Write(bytes.data(), bytes.size());
    stream.Commit();
}

} // namespace

TEST_F(LibraryFiles, NewerLibraryIsRefusedWithANoticeForTheCaller)
{
    auto library = SampleLibrary();
    const std::string path = Path("newer.lbr");
    SaveInstrLib(path, 4, *library);
    // The version block closes the file header; its entry 10 is the library level.
    const size_t headerSize = WriteBytes([](ValueWriter &w) { TFileHeader(LibraryFileKind, 4).WriteTo(w); }).size();
    std::vector<uint8_t> bytes = FileBytes(path);
    // The version block takes up the last 34 bytes of the header, and entry 10 is one byte within
    // it. The assertion makes sure that the computed place really holds the library level 3 before
    // it is raised to 9; with a wrong offset the test would damage some other byte.
    ASSERT_EQ(bytes[headerSize - 34 + 10], 3);
    bytes[headerSize - 34 + 10] = 9;
    WriteFileBytes(path, bytes);

    TLibraryLoadNotice notice;
    const std::string current = Path("current.lbr");
    // The unchanged library is loaded first with the same notice object. It has to stay empty
    // there, which shows that the texts found later come from the newer file.
    SaveInstrLib(current, 4, *library);
    LoadInstrLib(Path(""), current, {}, &notice);
    EXPECT_TRUE(notice.Empty());
    auto loaded = LoadInstrLib(Path(""), path, {}, &notice);
    EXPECT_EQ(notice.Caption, Translate(1200, ".e."));
    EXPECT_EQ(notice.Text, Translate(1202, ".e."));
    EXPECT_FALSE(notice.Empty());
    // The caller gets a usable library of two devices instead of an exception. Its name differs
    // from the path that was refused, so saving it under its own name would not overwrite the
    // newer file.
    EXPECT_EQ(loaded->DeviceCount(), 2);
    EXPECT_NE(loaded->LibName, path);
    EXPECT_EQ(FileBytes(path), bytes);
}

TEST_F(LibraryFiles, BinaryReaderSurvivesTruncatedAndDamagedFiles)
{
    auto library = SampleLibrary();
    const std::string path = Path("lib.lbr");
    SaveInstrLib(path, 4, *library);
    const std::vector<uint8_t> bytes = FileBytes(path);
    const std::string cutPath = Path("cut.lbr");
    auto write = [&](const std::vector<uint8_t> &data) { WriteFileBytes(cutPath, data); };
    // Lengths of 2, 99, 196 and so on cut the file in headers, strings and numbers alike. A cut
    // file must end in an error of the program's own type, not in a partly filled library.
    for (size_t n = 2; n < bytes.size(); n += 97) {
        write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        EXPECT_THROW(LoadInstrLib("", cutPath, ThreePortsSecondSynth()), SonaviaError) << n;
    }
    // The fixed seed produces the same damage in each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> damaged = bytes;
        // The first 300 bytes are left as they are, and the file has to be longer than that, or
        // the remainder would be taken by zero or by a wrapped size. Up to eight later bytes
        // change per round.
        for (int k = 0; k < 8; ++k)
            damaged[300 + random() % (damaged.size() - 300)] = uint8_t(random());
        write(damaged);
        // Damage may hit a harmless value, so loading may succeed. An error of the program's own
        // type is accepted too, while any other exception fails the test.
        try {
            LoadInstrLib("", cutPath, ThreePortsSecondSynth());
        } catch (const SonaviaError &) {
        }
    }
}

TEST_F(LibraryFiles, TextReaderSurvivesTruncatedAndDamagedFiles)
{
    auto library = SampleLibrary();
    const Lines lines = library->TextLines();
    // Unlike a cut binary file, a text cut between two lines must load without an error, even with
    // no lines at all, where keep is 0.
    for (size_t keep = 0; keep < lines.size(); keep += 11) {
        const Lines cut(lines.begin(), lines.begin() + long(keep));
        EXPECT_NO_THROW(TInstrLib::CreateFromLines("x", cut)) << keep;
    }
    // Here lines are cut in half, which can break a name, a value or a tag. Both a loaded library
    // and an error of the program's own type are accepted.
    Lines damaged = lines;
    for (size_t i = 0; i < damaged.size(); i += 17)
        damaged[i] = damaged[i].substr(0, damaged[i].size() / 2);
    try {
        TInstrLib::CreateFromLines("x", damaged);
    } catch (const SonaviaError &) {
    }
    // 70000 does not fit the field, and it has to be reported as a range error rather than cut to
    // its low bits.
    EXPECT_THROW(TInstrLib::CreateFromLines("x", {"<WOX Library>", " <OutDevice>", "  OutDev_Flag=70000"}),
                 ERangeError);
}

// ---- set-up objects ----

class SetupObjects : public LibraryFiles {
protected:
    // The settings store is replaced by a new one in the test's directory, so Create finds no
    // stored values unless the test sets them first. TearDown moves the earlier store back.
    void SetUp() override
    {
        saved = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>(Path("settings.cfd"), SettingsFileVersion);
    }
    void TearDown() override { SettingsFile = std::move(saved); }
    std::unique_ptr<TConfigFile> saved;
};

TEST_F(SetupObjects, MetronomeMustBeADrumKitEntry)
{
    InstrLib = SampleLibrary();
    struct Case {
        TInstrDef stored;
        TInstrDef expected;
    };
    // The reset is built from the device that is current at this moment, so the current name must
    // not change between here and the loop.
    const TInstrDef reset(CurrentOutDeviceName, "GM Drumset", "Side Stick");
    // The first case names a melodic instrument, the second a drum family without the entry. The
    // resolver returns code 1 for the second, so the code alone is not enough and the entry itself
    // has to exist. A valid entry on a device that is not the current one is kept.
    const Case cases[] = {
        {{"General Midi", "Piano", "acoustic Grand Piano"}, reset},
        {{"General Midi", "GM Drumset", "Triangle"}, reset},
        {{"General Midi3", "GM Drumset", "Claves"}, {"General Midi3", "GM Drumset", "Claves"}},
    };
    for (const Case &c : cases) {
        SettingsFile->SetString(sidMetronomeDevice, c.stored.DeviceName);
        SettingsFile->SetString(sidMetronomeFamily, c.stored.FamilyName);
        SettingsFile->SetString(sidMetronomeInstrument, c.stored.InstrName);
        EXPECT_EQ(TMetronome::Create()->Instr, c.expected) << c.stored.FamilyName << "/" << c.stored.InstrName;
    }
    // The reset is not written back.
    EXPECT_EQ(SettingsFile->GetString(sidMetronomeInstrument, ""), "Claves");
}

TEST_F(SetupObjects, ThruMustBeAMelodicInstrumentOrADrumKitEntry)
{
    InstrLib = SampleLibrary();
    const TInstrDef reset(CurrentOutDeviceName, "Piano", "acoustic Grand Piano");
    // Thru accepts melodic instruments as well as drum entries, including Gated Snare, which is
    // found in the drum family although a melodic family has the same name. A wave is refused even
    // though the resolver finds it.
    const std::pair<TInstrDef, TInstrDef> cases[] = {
        {{"General Midi", "Reed", "Oboe"}, {"General Midi", "Reed", "Oboe"}},
        {{"Expander", "Power", "Gated Snare"}, {"Expander", "Power", "Gated Snare"}},
        {{"Expander", "Samples", "Loop"}, reset},
        {{"General Midi", "GM Drumset", "Nothing"}, reset},
        {{"Nowhere", "Reed", "Oboe"}, reset},
    };
    for (const auto &[stored, expected] : cases) {
        SettingsFile->SetString(sidThruDevice, stored.DeviceName);
        SettingsFile->SetString(sidThruFamily, stored.FamilyName);
        SettingsFile->SetString(sidThruInstrument, stored.InstrName);
        EXPECT_EQ(TThruInstr::Create()->Instr, expected) << stored.FamilyName << "/" << stored.InstrName;
    }
}

TEST_F(SetupObjects, WithoutALibraryTheNamesStayUnchecked)
{
    // This relies on the global library being empty when the test starts. With one loaded, both
    // families would be checked and replaced by the defaults.
    SettingsFile->SetString(sidMetronomeFamily, "Piano");
    SettingsFile->SetString(sidThruFamily, "Anything");
    EXPECT_EQ(TMetronome::Create()->Instr.FamilyName, "Piano");
    EXPECT_EQ(TThruInstr::Create()->Instr.FamilyName, "Anything");
}

TEST_F(SetupObjects, DefaultsAreStoredAndSavedValuesReadBack)
{
    CurrentOutDeviceName = "Main";
    auto metronome = TMetronome::Create();
    EXPECT_EQ(metronome->Instr, TInstrDef("Main", "GM Drumset", "Side Stick"));
    EXPECT_EQ(metronome->Channel, 9);
    EXPECT_EQ(metronome->CountInBars, 2);
    // The fallback of 0 shows that creating the object has stored its default of 127 in the
    // settings, not just used it.
    EXPECT_EQ(SettingsFile->GetInteger(sidMetronomeFirstVelocity, 0), 127);
    auto thru = TThruInstr::Create();
    EXPECT_TRUE(thru->Active);

    metronome->NextBeatVelocity = 33;
    metronome->Save();
    thru->Channel = 16;
    thru->Active = false;
    thru->Save();
    // Each Create reads the settings again, so these checks see what Save wrote and not the values
    // still held by the objects above.
    EXPECT_EQ(TMetronome::Create()->NextBeatVelocity, 33);
    EXPECT_EQ(TThruInstr::Create()->Channel, 16);
    EXPECT_FALSE(TThruInstr::Create()->Active);

    // 256 is the first value above a byte. It is refused instead of being wrapped to 0.
    SettingsFile->SetInteger(sidThruVolume, 256);
    EXPECT_THROW(TThruInstr::Create(), ERangeError);
}

TEST_F(SetupObjects, TimeCodePortsAreFoundByName)
{
    const TPortList ports = ThreePortsSecondSynth();
    auto sync = TMIDISync::Create(ports);
    EXPECT_EQ(sync->OutPortName, "USB MIDI 1");   // empty: port 0 and its name
    EXPECT_EQ(sync->OutPort, 0);
    EXPECT_EQ(sync->InPortName, "USB In");
    EXPECT_EQ(sync->SyncMode, 3);
    sync->OutPortName = "USB MIDI 2";
    sync->ResolvePorts(ports);
    EXPECT_EQ(sync->OutPort, 2);
    // A name that is not in the list leaves the port number as it was, so OutPortName and OutPort
    // may disagree after this call.
    sync->OutPortName = "Gone";
    sync->ResolvePorts(ports);
    EXPECT_EQ(sync->OutPort, 2);   // unchanged

    SettingsFile->SetInteger(sidMtcFrameType, 1);
    SettingsFile->SetString(sidMtcOutPort, "USB MIDI 3");
    // Reload takes the frame type and the names from the settings again before it looks up the
    // ports. The stored name is unknown, so the output stays at 2 from the earlier look-up.
    sync->Reload(ports);
    EXPECT_EQ(sync->SyncMode, 1);
    EXPECT_EQ(sync->OutPort, 2);   // no port of that name
    EXPECT_EQ(sync->InPortName, "USB In");
}

// ---- references ----

TEST(InstrDef, TextAndBinaryForms)
{
    InstrStateGuard guard;
    const TInstrDef def("Expander", "Power", "Gated Snare");
    Lines lines{"<InstrDef>"};
    def.WriteText(lines, "  ");
    lines.push_back("</InstrDef>");
    // The fields are written one space deeper than the indent passed in: two spaces and one more.
    EXPECT_EQ(lines[1], "   DeviceName='Expander'");
    TInstrDef read("keep", "keep", "keep");
    int index = 0;
    read.ReadText(lines, index, "</InstrDef>");
    EXPECT_EQ(read, def);
    EXPECT_EQ(index, 4);

    TInstrDef partial("keep", "keep", "keep");
    index = 0;
    // Fields that do not occur in the text keep the value they had, so an object should hold its
    // defaults before it is read.
    partial.ReadText({"<InstrDef>", " FamilyName='Brass'", "</InstrDef>"}, index, "</InstrDef>");
    EXPECT_EQ(partial, TInstrDef("keep", "Brass", "keep"));

    for (int16_t format : {int16_t(4), int16_t(2)}) {
        TFileFormat layout = TFileFormat::Of(format);
        // No file header is written here, so writer and reader must be handed the same layout.
        // Entry 18 is set by hand to try two levels of the reference: 0 with format 2, and 2 with
        // format 4.
        layout.Versions[18] = format == 2 ? 0 : 2;
        auto back = ReadBytes<std::unique_ptr<TInstrDef>>(WriteBytes([&](ValueWriter &w) { def.WriteTo(w); }, layout),
                                                          [](ValueReader &r) { return TInstrDef::CreateFromReader(r); },
                                                          layout);
        EXPECT_EQ(*back, def) << format;
    }
    CurrentOutDeviceName = "Here";
    EXPECT_EQ(*TInstrDef::CreateDrums(), TInstrDef("Here", "GM Drumset", "acoustic Grand Piano"));
}
