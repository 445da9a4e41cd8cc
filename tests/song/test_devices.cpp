/*
 * Tests the parts of an instrument library from the inside out: controllers, instruments, system
 * exclusive messages, families, then whole output and input devices. Many tests build an object,
 * write it as text lines or binary bytes, read it back and compare the text forms. The binary
 * tests also write older layouts, chosen by a version level, and check what the reader fills in or
 * corrects. The text readers share one protocol: the caller passes a line index, which the reader
 * advances and leaves on the closing tag. Tests that write binary data hold an InstrStateGuard
 * while they do so.
 */
#include "foundation/errors.h"
#include "foundation/generalfuncs.h"
#include "foundation/midibytes.h"
#include "instrtestutil.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrsysex.h"
#include "foundation/textfile.h"
#include "song/instruments/instrument.h"
#include "song/instruments/waves.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using ByteVector = std::vector<uint8_t>;

// Comparing two of these line lists compares every field the text form carries, so the types need
// no equality operator. A field that the text form leaves out would go unnoticed.
template <class T> Lines TextOf(const T &item)
{
    Lines lines;
    item.WriteText(lines, "");
    return lines;
}

// A device with every kind of family and entry the files carry.
std::unique_ptr<TOutDevice> RichDevice()
{
    // The final false lets the constructor add its default families. With true there would be no
    // family for system exclusive messages, AddSysex would return null, and setting
    // reset->SysexFlag below would crash.
    auto device = std::make_unique<TOutDevice>("Synth", 3, dtGS, false);
    device->DevPort = 1;
    device->DevSzPName = "Port One";
    device->OutDev_Flag = 0x0283;
    device->OutDev_InstrChn = 0x00FF;
    device->OutDev_DrumCh = 0x0300;
    // The General MIDI families must exist before the lines below look up "Piano" and change its
    // second instrument.
    device->AddGMFamilies();
    device->AddGMDrumset();
    device->FindFamily("Piano", ftMelodic)->GetInstrument(1)->BankNr = Combine14(3, 5);
    device->FindFamily("Piano", ftMelodic)->GetInstrument(1)->Vol = -20;
    TSysex *reset = device->AddSysex("Reset", "F0 41 10 42 12 40 00 7F 00 41 F7");
    reset->SysexFlag = 1;
    // The xx makes this message a template with a variable byte, so round trips also cover data
    // that cannot be sent as it stands.
    device->AddSysex("Part", "F0 41 xx 42 F7");
    device->AddController("Modulation")->CtrlNr = 1;
    device->FindControllerByName("Volume")->SetGraphHidden(true);
    return device;
}

// Reads from memory without a port list, so the stored port number comes back unchecked; a caller
// that knows the ports has to apply KeepPortInRange itself.
std::unique_ptr<TOutDevice> ReadOutDevice(const ByteVector &bytes)
{
    return ReadBytes<std::unique_ptr<TOutDevice>>(
        bytes, [](ValueReader &r) { return TOutDevice::CreateFromReader(r, true); });
}

} // namespace

// ---- controllers ----

TEST(Controller, TextFormLeavesOutDefaultsAndReadsThemBack)
{
    // An empty name and default values produce no lines between the tags. Reading that back gives
    // the name "Ctrl", and the index stops at 1, the line of the closing tag.
    TController plain("", 0);
    EXPECT_EQ(TextOf(plain), (Lines{"<Ctrl>", "</Ctrl>"}));
    int index = 0;
    auto read = TController::CreateFromText(TextOf(plain), index, "</Ctrl>");
    EXPECT_EQ(read->Name, "Ctrl");
    EXPECT_EQ(index, 1);

    TController full("Cutoff", 74);
    full.CtrlFlag = 1;
    // The two bytes are controller numbers: 0x4A is 74, the controller's own number, and 0x6A is
    // 106, which is 74 + 32, its LSB partner.
    full.CtrlRPN = 0x4A6A;
    full.CtrlType = TController::ctMsbLsb;
    full.CtrlRange = TController::crPlusMinus8192;
    index = 0;
    auto back = TController::CreateFromText(TextOf(full), index, "</Ctrl>");
    EXPECT_EQ(TextOf(*back), TextOf(full));
    EXPECT_FALSE(back->InGraphEditor());
}

TEST(Controller, TextValuesOutsideTheirFields)
{
    int index = 0;
    // A type or range number outside the known choices is skipped and the default 1 stays, while a
    // number too large or too small for its field, tested below, throws.
    auto ignored = TController::CreateFromText({"<Ctrl>", " CtrlType=7", " CtrlRange=12", "</Ctrl>"}, index, "</Ctrl>");
    EXPECT_EQ(ignored->CtrlType, 1);
    EXPECT_EQ(ignored->CtrlRange, 1);
    for (const char *line : {" CtrlNr=256", " CtrlFlag=-1", " CtrlRPN=65536"}) {
        // The reader moves the index, so each parse has to start again from the opening tag.
        index = 0;
        EXPECT_THROW(TController::CreateFromText({"<Ctrl>", line, "</Ctrl>"}, index, "</Ctrl>"), ERangeError) << line;
    }
}

TEST(Controller, BinaryReaderCompletesOldTypes)
{
    InstrStateGuard guard;
    struct Case {
        uint8_t number, range, type;
        uint16_t rpn;
        uint8_t typeAfter;
        uint16_t rpnAfter;
    };
    // The first row stores type 2 without numbers, so the reader computes them: 7 * 256 + 39 =
    // 1831, where 39 is 7 + 32. In the fourth row type 2 is only derived from the range, and the
    // number stays 0. The last row already has a number, 0x0020, which must not be overwritten.
    const Case cases[] = {
        {7, 1, 2, 0, 2, 1831},   // MSB/LSB without numbers: 7 and 39
        {7, 1, 0, 0, 1, 0},      // no type, 128 values: one message
        {64, 4, 0, 0, 1, 0},     // no type, on/off
        {1, 2, 0, 0, 2, 0},      // no type, 16384 values
        {0, 3, 2, 0x0020, 2, 0x0020},
    };
    for (const Case &c : cases) {
        TController ctrl("C", c.number);
        ctrl.CtrlRange = c.range;
        ctrl.CtrlType = c.type;
        ctrl.CtrlRPN = c.rpn;
        ctrl.CtrlText = "second";
        const ByteVector bytes = WriteBytes([&](ValueWriter &w) { ctrl.WriteTo(w); });
        auto read = ReadBytes<std::unique_ptr<TController>>(
            bytes, [](ValueReader &r) { return TController::CreateFromReader(r); });
        EXPECT_EQ(read->CtrlType, c.typeAfter) << int(c.number) << " " << int(c.type);
        EXPECT_EQ(read->CtrlRPN, c.rpnAfter);
        EXPECT_EQ(read->CtrlText, "second");
    }
}

TEST(CombiControl, DefaultsCopyAndSourcePictures)
{
    TCombiControl combi("NRPN");
    EXPECT_EQ(combi.CombiType, 4);
    EXPECT_EQ(combi.DataEntryType, 1);
    const std::array<TCombiControl::TSlot, 4> defaults{{{0, 0, 1}, {0, 0, 1}, {2, 0, 1}, {2, 0, 1}}};
    EXPECT_EQ(combi.Slots, defaults);
    // One slot is changed first, because a copy that merely held the defaults would otherwise pass
    // the comparison.
    combi.Slots[1] = {1, 99, 9};
    auto copy = TCombiControl::CreateCopy(combi);
    EXPECT_EQ(copy->Slots, combi.Slots);
    EXPECT_EQ(copy->Name, "NRPN");
    // Sources 0 to 2 have pictures of their own; 3 and 255 show that higher values get picture 0.
    const std::pair<uint8_t, int> pictures[] = {{0, 4}, {1, 2}, {2, 1}, {3, 0}, {255, 0}};
    for (auto [source, picture] : pictures)
        EXPECT_EQ(TCombiControl::SourceSymbol(source), picture);
}

// ---- instruments ----

TEST(Instrument, TextFormOfAnInstrumentWithoutNumbers)
{
    // Zero values are left out of the text, so only the name remains. The reader must therefore
    // treat a missing line as zero, and a missing name as "Instr".
    TInstrument piano("Piano", 0, 0, 0, 0);
    EXPECT_EQ(TextOf(piano), (Lines{"<Instr>", " Name='Piano'", "</Instr>"}));
    int index = 0;
    auto unnamed = TInstrument::CreateFromText({"<Instr>", "</Instr>"}, index, "</Instr>");
    EXPECT_EQ(unnamed->Name, "Instr");
}

TEST(Instrument, BothFormsKeepEveryField)
{
    InstrStateGuard guard;
    // Every field gets a nonzero value so that none is skipped as a default. The volume is
    // negative to check that both forms keep the sign, and the bank holds MSB 3 and LSB 5 in one
    // number.
    TInstrument instr("Strings", 48, 60, uint16_t(Combine14(3, 5)), -12);
    instr.Flag = 7;
    int index = 0;
    auto fromText = TInstrument::CreateFromText(TextOf(instr), index, "</Instr>");
    auto fromBinary = ReadBytes<std::unique_ptr<TInstrument>>(
        WriteBytes([&](ValueWriter &w) { instr.WriteTo(w); }),
        [](ValueReader &r) { return TInstrument::CreateFromReader(r); });
    for (const TInstrument *read : {fromText.get(), fromBinary.get()}) {
        EXPECT_EQ(TextOf(*read), TextOf(instr));
        EXPECT_EQ(read->BankMsb(), 3);
        EXPECT_EQ(read->BankLsb(), 5);
    }
}

TEST(Instrument, TextValuesOutsideTheirFieldsAreRangeErrors)
{
    // Volume is a signed byte, so 128 and -129 are the first values outside it on either side.
    // KeyNr=256 and BankNr=65536 are likewise the first that no longer fit one and two bytes.
    for (const char *line : {" KeyNr=256", " PatchNr=300", " BankNr=65536", " Vol=128", " Vol=-129", " Flag=999"}) {
        int index = 0;
        EXPECT_THROW(TInstrument::CreateFromText({"<Instr>", line, "</Instr>"}, index, "</Instr>"), ERangeError)
            << line;
    }
}

// ---- system exclusive definitions ----

TEST(Sysex, PlaceholderKinds)
{
    // One placeholder gives kind 7, two give 8, and three give 0 like none at all. A pair counts
    // if it starts with a small x, so "xX" is accepted but "XX" is not, and a single x is no
    // placeholder.
    const std::pair<const char *, int> cases[] = {
        {"F0 41 10 F7", 0}, {"F0 41 xx F7", 7}, {"F0 xx xx F7", 8}, {"F0 xX F7", 7},
        {"F0 XX F7", 0},    {"F0 x F7", 0},     {"F0 xx xx xx F7", 0},
    };
    for (auto [data, kind] : cases)
        EXPECT_EQ(TSysex("s", data).PlaceholderKind(), kind) << data;
}

TEST(Sysex, GetBytesAddsTheFramingAndRefusesPlaceholders)
{
    // F0 and F7 are added only where they are missing, and a trailing space does not disturb the
    // check for the final F7.
    EXPECT_EQ(TSysex("s", "41 10 42").GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x42, 0xF7}));
    EXPECT_EQ(TSysex("s", "F0 41 10 42 F7 ").GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x42, 0xF7}));
    EXPECT_EQ(TSysex("s", "F0 41 10 ").GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0xF7}));
    EXPECT_TRUE(TSysex("s", "F0 41 xx F7").GetBytes().empty());
    // "XX" yields no bytes here although PlaceholderKind reports 0 for it, so kind 0 does not
    // guarantee that a message can be sent.
    EXPECT_TRUE(TSysex("s", "F0 41 XX F7").GetBytes().empty());
}

TEST(Sysex, ElementsFromTheData)
{
    TSysex sysex("s", "F0 41 xx F7");
    // Stops the test here if the split went wrong, since the lines below reach into the elements
    // by index.
    ASSERT_EQ(sysex.Elements.Count(), 4);
    EXPECT_EQ(sysex.CopyValues(), (ByteVector{0xF0, 0x41, 0x00, 0xF7}));
    EXPECT_TRUE(sysex.Elements.Element(1)->IsHex);
    EXPECT_FALSE(sysex.Elements.Element(2)->IsHex);   // the placeholder is a variable byte
}

TEST(Sysex, InsertAndDeleteElements)
{
    // Two elements are the minimum, so deletion is refused with -1. Insertion puts the new element
    // behind the given index and returns its position: after 0 comes 1.
    TSysex two("s", "F0 F7");
    EXPECT_EQ(two.DeleteElement(1), -1);
    EXPECT_EQ(two.InsertElement(0, std::make_unique<TExtendetInfo>()), 1);
    EXPECT_EQ(two.Elements.Count(), 3);

    TSysex five("s", "F0 01 02 03 F7");
    // The result is the index to select next. Deleting the last of five gives 3, the new last one;
    // deleting index 1 gives 1, where the following element has moved up. F0 02 03 is left.
    EXPECT_EQ(five.DeleteElement(4), 3);
    EXPECT_EQ(five.DeleteElement(1), 1);
    EXPECT_EQ(five.CopyValues(), (ByteVector{0xF0, 0x02, 0x03}));
    EXPECT_EQ(five.InsertElement(1, std::make_unique<TExtendetInfo>()), 2);
}

TEST(Sysex, BinaryReaderKeepsTheStoredDataWithItsPlaceholders)
{
    InstrStateGuard guard;
    TSysex sysex("Part", "F0 41 xx 42 F7");
    sysex.SysexFlag = 5;
    sysex.Elements.Element(2)->Value = 0x10;   // an edited value of the variable byte
    // Level 3 stores the element list, so the edited value 0x10 survives. Level 2 has only the
    // data string, and splitting it again turns xx into 0.
    for (uint8_t level : {uint8_t(3), uint8_t(2)}) {
        // Writer and reader must be given the same layout, or the reader would look for an element
        // list that was not written, or miss one that was.
        TFileFormat layout;
        layout.Versions[10] = level;
        auto read = ReadBytes<std::unique_ptr<TSysex>>(WriteBytes([&](ValueWriter &w) { sysex.WriteTo(w); }, layout),
                                                       [](ValueReader &r) { return TSysex::CreateFromReader(r); },
                                                       layout);
        EXPECT_EQ(read->SysexData, "F0 41 xx 42 F7") << int(level);
        EXPECT_EQ(read->SysexFlag, 5);
        EXPECT_EQ(read->Elements.Count(), 5);
        EXPECT_EQ(read->Elements.Element(2)->Value, level >= 3 ? 0x10 : 0x00);
        // The element has a value at level 3, but GetBytes works from the data string, which still
        // contains xx.
        EXPECT_TRUE(read->GetBytes().empty());
    }
}

TEST(Sysex, TextFormKeepsDataAndElementsAsWritten)
{
    TSysex sysex("Reset", "F0 7E 7F 09 01 F7");
    sysex.SysexFlag = 3;
    // The element's name is not part of the data string, so it can come back only through the
    // element lines of the text form.
    sysex.Elements.Element(1)->Name = "Universal";
    int index = 0;
    auto read = TSysex::CreateFromText(TextOf(sysex), index, "</Sysex>");
    EXPECT_EQ(TextOf(*read), TextOf(sysex));
    EXPECT_EQ(index, int(TextOf(sysex).size()) - 1);

    index = 0;
    auto unnamed = TSysex::CreateFromText({"<Sysex>", "</Sysex>"}, index, "</Sysex>");
    EXPECT_EQ(unnamed->SysexName, "Sysex");
    EXPECT_EQ(unnamed->Elements.Count(), 0);
}

TEST(Sysex, ExportForm)
{
    TSysex sysex("GM On", "F0 7E F7");
    sysex.SysexFlag = 2;
    // Shows up in the export as 7E;0;+-;Id;, with the hex flag 0 and range 5 written as +-. The
    // untouched elements keep the hex flag 1, the range sign + and the name "Info".
    sysex.Elements.Element(1)->IsHex = false;
    sysex.Elements.Element(1)->Range = 5;
    sysex.Elements.Element(1)->Name = "Id";
    Lines lines;
    sysex.ExportText(lines);
    EXPECT_EQ(lines, (Lines{"<Sysex GM On>", "Msg=F0 7E F7", "Flags=2", "  F0;1;+;Info;", "  7E;0;+-;Id;",
                            "  F7;1;+;Info;", "</Sysex>", ""}));
}

// ---- families ----

TEST(Family, KeysProgramsAndTheDrumKitProgram)
{
    TInstrFamily kit("Kit", 1, ftDrums);
    // An empty kit starts its keys at 0. It has no program or bank of its own, because these are
    // kept in its entries, so both report 255.
    EXPECT_EQ(kit.NextKeyNr(), 0);
    EXPECT_EQ(kit.GetDrumProgram(), 255);
    EXPECT_EQ(kit.GetDrumBank(), 255);
    kit.SetDrumProgram(8);   // nothing to set
    TInstrItem *added = nullptr;
    kit.AddNew("Kick", &added);
    // The next entry gets the highest key plus one, 127. After that NextKeyNr stays at 127, the
    // last MIDI key, so a further drum would share it.
    static_cast<TInstrument *>(added)->KeyNr = 126;
    kit.AddNew("Snare", &added);
    EXPECT_EQ(static_cast<TInstrument *>(added)->KeyNr, 127);
    EXPECT_EQ(kit.NextKeyNr(), 127);
    kit.SetDrumProgram(16);
    kit.SetDrumBank(129);
    EXPECT_EQ(kit.GetDrumProgram(), 16);
    EXPECT_EQ(kit.GetDrumBank(), 129);

    TInstrObj *byKey = nullptr;
    // The return value is the entry's index, and the entry itself comes back through the pointer.
    EXPECT_EQ(kit.FindByKey(127, &byKey), 1);
    EXPECT_EQ(byKey->Name, "Snare");
}

TEST(Family, FindByProgramComparesBothBankBytes)
{
    TInstrFamily family("Piano", 1, ftMelodic);
    // The entry differs from bank 0/0 only in the LSB, so a search that compared just the MSB
    // would find it wrongly.
    family.Items.Add(std::make_unique<TInstrument>("Bank 0/1", 5, 0, uint16_t(Combine14(0, 1)), 0));
    EXPECT_EQ(family.FindByProgram(5, 0, 0), nullptr);
    auto def = family.FindByProgram(5, 0, 1);
    ASSERT_NE(def, nullptr);
    // A family does not know its device, so the device name in the result is empty.
    EXPECT_EQ(*def, TInstrDef("", "Piano", "Bank 0/1"));
}

TEST(Family, AddCopyAndRemoveEntries)
{
    TInstrFamily family("Organ", 3, ftMelodic);
    const TInstrument templ("T", 19, 0, 130, 5);
    TInstrument *copy = nullptr;
    EXPECT_EQ(family.AddInstrumentCopy("Church", &templ, &copy), 0);
    EXPECT_EQ(copy->PatchNr, 19);
    EXPECT_EQ(copy->BankNr, 130);
    EXPECT_EQ(family.AddInstrumentCopy("None", nullptr), -1);
    family.AddNew("Rock");
    family.AddNew("Reed");
    // A second "Rock" is refused, which leaves Church, Rock and Reed. Removing Reed returns 1, the
    // entry before it; removing Church then returns 0, where Rock has moved up.
    EXPECT_EQ(family.AddNew("Rock"), -1);
    EXPECT_EQ(family.RemoveItem(family.GetItem(2)), 1);   // the last: the one before
    EXPECT_EQ(family.RemoveItem(family.GetItem(0)), 0);
    // The template was only copied from and never became an entry, so removing it finds nothing.
    EXPECT_EQ(family.RemoveItem(&templ), -1);
    EXPECT_EQ(family.GetItem(5), nullptr);

    TInstrFamily controllers("C", -1, ftControllers);
    EXPECT_EQ(controllers.AddNew("x"), -1);
}

TEST(Family, CopiesKeepCombinedControllersButNotWaves)
{
    TInstrFamily combi("Combi", -1, ftCombiControllers);
    combi.Items.Add(std::make_unique<TCombiControl>("Cutoff"));
    // Copying and binary writing treat combined controllers differently: a copy keeps them,
    // whereas the list test below reads the family back empty.
    EXPECT_EQ(TInstrFamily::CreateCopy(combi)->Count(), 1);

    TInstrFamily waves("Waves", 0, ftWaves);
    waves.AddNew("w");
    EXPECT_EQ(TInstrFamily::CreateCopy(waves)->Count(), 0);
}

TEST(Family, ListHeadersCountOnlyTheRecordsWritten)
{
    InstrStateGuard guard;
    TInstrFamilyList families;
    auto combi = std::make_unique<TInstrFamily>("Combi", -1, ftCombiControllers);
    combi->Items.Add(std::make_unique<TCombiControl>("Cutoff"));
    families.Add(std::move(combi));
    // A text file may put a controller into a melodic family; it has no place in its binary form.
    auto melodic = std::make_unique<TInstrFamily>("Piano", 40, ftMelodic);
    melodic->Items.Add(std::make_unique<TInstrument>("Grand", 0, 0, 0, 0));
    melodic->Items.Add(std::make_unique<TController>("Stray", 1));
    families.Add(std::move(melodic));

    const ByteVector bytes = WriteBytes([&](ValueWriter &w) {
        families.WriteTo(w);
        // If a header counted a record that was not written, the reader would take these bytes for
        // part of an entry and the word would not come back as 0xBEEF.
        w.WriteWord(0xBEEF);   // what follows must be read where it was written
    });
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    TInstrFamilyList read;
    read.ReadFamilies(reader);
    EXPECT_EQ(reader.ReadWord(), 0xBEEF);
    ASSERT_EQ(read.Count(), 2);
    // The combined controller is not stored with its family, so the header has to say 0. The
    // melodic family has two entries but stores one, so its header must say 1.
    EXPECT_EQ(read.Family(0)->Count(), 0);
    EXPECT_EQ(read.Family(1)->Count(), 1);
    EXPECT_EQ(read.Family(1)->FamSymId, 12);   // pictures above 16 become 12

    TFileFormat older;
    older.Versions[10] = 2;   // older layout: no combined-controller families
    const ByteVector old = WriteBytes([&](ValueWriter &w) { families.WriteTo(w); }, older);
    TInstrFamilyList readOld;
    // ReadFamilies fills the list in place; the returned 0 only satisfies the result type of
    // ReadBytes.
    ReadBytes<int>(old, [&](ValueReader &r) {
        readOld.ReadFamilies(r);
        return 0;
    });
    ASSERT_EQ(readOld.Count(), 1);
    EXPECT_EQ(readOld.Family(0)->FamName, "Piano");
}

TEST(Family, TextFormRoundTripsAndIgnoresUnknownTypes)
{
    TInstrFamily family("Brass", 8, ftMelodic);
    family.FamFlags = 3;
    family.Items.Add(std::make_unique<TInstrument>("Trumpet", 56, 0, 0, 0));
    family.Items.Add(std::make_unique<TInstrument>("", 57, 0, 0, 0));
    Lines lines;
    family.WriteText(lines, "");
    ASSERT_EQ(lines.front(), "<Family>");
    int index = 1;
    auto read = TInstrFamily::CreateFromText(lines, index, "</Family>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(read->FamName, "Brass");
    EXPECT_EQ(read->FamFlags, 3);
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->Items.Entry(1)->ItemName(), "Instr");

    index = 0;
    // An unknown family type is ignored like an unknown controller type, and the family stays
    // melodic.
    auto unknown = TInstrFamily::CreateFromText({" FamType=9", "</Family>"}, index, "</Family>");
    EXPECT_EQ(unknown->FamType, ftMelodic);
}

// ---- output devices ----

TEST(OutDevice, CreateAddsTheDefaultFamiliesAndControllers)
{
    TOutDevice device("Dev", 2, dtMidiOut, false);
    ASSERT_EQ(device.Families.Count(), 3);
    EXPECT_EQ(device.Families.Family(0)->FamName, "FamName_Controllers");
    EXPECT_EQ(device.Families.Family(2)->FamType, ftCombiControllers);
    EXPECT_EQ(device.Families.Family(1)->FamSymId, -1);
    const std::pair<const char *, uint8_t> controllers[] = {
        {"Bank Select", 0}, {"Volume", 7}, {"PanPot", 10}, {"Reverb Depth", 91}, {"Chorus Depth", 93}};
    for (auto [name, number] : controllers)
        EXPECT_EQ(device.FindControllerByName(name)->CtrlNr, number) << name;
    EXPECT_EQ(device.FindControllerByNumber(91)->Name, "Reverb Depth");
    // Controller names are unique within a device, so adding an existing one returns null instead
    // of a second entry.
    EXPECT_EQ(device.AddController("Volume"), nullptr);
    EXPECT_EQ(device.GetBankSelectMode(), 1);

    // Wave devices get no default families even when the last argument asks for them.
    EXPECT_EQ(TOutDevice("Wave", 0, dtWave, false).Families.Count(), 0);
    TOutDevice bare("Bare", 0, dtMidiOut, true);
    EXPECT_EQ(bare.Families.Count(), 0);
    EXPECT_EQ(bare.GetBankSelectMode(), 3);
    EXPECT_EQ(bare.AddSysex("x", "F0 F7"), nullptr);
}

TEST(OutDevice, FamilyNamesAreMadeUniqueWithoutRegardToCase)
{
    TOutDevice device("Dev", 0, dtMidiOut, true);
    device.AddFamily("piano", 1, ftMelodic);
    device.AddFamily("Piano-1", 1, ftDrums);
    // "Piano" clashes with "piano", and "Piano-1" is taken by the drum kit, so the count goes on
    // to 2. Names are compared across family types.
    EXPECT_EQ(device.MakeUniqueFamilyName("Piano"), "Piano-2");
    EXPECT_EQ(device.MakeUniqueFamilyName("Organ"), "Organ");
    EXPECT_EQ(device.AddFamily("piano", 1, ftMelodic), nullptr);

    TInstrFamily *drums = device.FindFamily("Piano-1", ftDrums);
    drums->FamName = "PIANO";
    // By now the kit itself has given up "Piano-1", so that name is free again and the suffix 1
    // can be used.
    device.RenameFamilyUnique(drums);
    EXPECT_EQ(drums->FamName, "PIANO-1");

    device.FindFamily("piano", ftMelodic)->AddNew("Grand");
    TInstrFamily incoming("New", 1, ftMelodic);
    incoming.AddNew("grand");
    incoming.AddNew("Upright");
    // The incoming family is not yet part of the device. Its entries are compared with those in
    // the device's families, so "grand" clashes with "Grand" even though the families have
    // different names.
    device.MakeEntryNamesUnique(incoming);
    EXPECT_EQ(incoming.Items.Entry(0)->ItemName(), "grand-1");
    EXPECT_EQ(incoming.Items.Entry(1)->ItemName(), "Upright");
}

TEST(OutDevice, IndexAmongTheFamiliesOfAType)
{
    TOutDevice device("Dev", 0, dtMidiOut, true);
    TInstrFamily *a = device.AddFamily("A", 1, ftMelodic);
    device.AddFamily("K", 1, ftDrums);
    int index = -5;
    TInstrFamily *b = device.AddFamily("B", 1, ftMelodic, &index);
    // B is the third family of the device but the second melodic one, and the index counts only
    // its own type.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(device.IndexInType(a), 0);
    EXPECT_EQ(device.IndexInType(b), 1);
    EXPECT_EQ(device.IndexInType(nullptr), -1);
    EXPECT_EQ(device.GetFamilyOfType(1, ftMelodic), b);
    EXPECT_EQ(device.GetFamilyOfType(2, ftMelodic), nullptr);
    EXPECT_EQ(device.CountFamiliesOfType(ftDrums), 1);
    TInstrFamily stranger("K", 0, ftMelodic);
    EXPECT_EQ(device.IndexInTypeByName(&stranger), 0);   // stops at the drum kit "K"
}

TEST(OutDevice, InstrumentsByProgram)
{
    TOutDevice device("Dev", 0, dtGeneralMidi, true);
    TInstrFamily *keys = device.AddFamily("Keys", 1, ftMelodic);
    keys->Items.Add(std::make_unique<TInstrument>("E-Piano", 5, 0, 0, 0));
    keys->Items.Add(std::make_unique<TInstrument>("E-Piano Var", 5, 0, uint16_t(Combine14(8, 2)), 0));
    TInstrFamily *kit = device.AddFamily("Room", 1, ftDrums);
    kit->Items.Add(std::make_unique<TInstrument>("Kick", 8, 36, 0, 0));

    // When the bank asked for has no such program, the search falls back to bank 0/0. A program
    // missing there too, like 6, gives null.
    auto def = device.FindInstrumentByProgram(5, ftMelodic, 3, 0);   // no bank 3/0: bank 0/0
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(*def, TInstrDef("Dev", "Keys", "E-Piano"));
    EXPECT_EQ(device.FindInstrumentByProgram(6, ftMelodic, 0, 0), nullptr);

    TInstrDef ref;
    // An LSB of -1 matches any LSB, so bank 8/2 is found. With LSB 1 nothing matches: the call
    // returns false but still fills ref with a default piano, which this device does not contain,
    // so callers must check the result.
    EXPECT_TRUE(device.InstrDefForProgramBank(5, 8, -1, ref));
    EXPECT_EQ(ref.InstrName, "E-Piano Var");
    EXPECT_FALSE(device.InstrDefForProgramBank(5, 8, 1, ref));
    EXPECT_EQ(ref, TInstrDef("Dev", "Piano", "acoustic Grand Piano"));
    EXPECT_TRUE(device.InstrDefForProgram(5, ref));
    EXPECT_EQ(ref.InstrName, "E-Piano");
    EXPECT_TRUE(device.DrumDefForProgram(8, ref));
    // A program selects a whole drum kit and not a single drum, so the instrument name stays
    // empty.
    EXPECT_EQ(ref, TInstrDef("Dev", "Room", ""));
    EXPECT_FALSE(device.DrumDefForProgram(9, ref));
}

TEST(OutDevice, Channels)
{
    TOutDevice device("Dev", 0, dtMidiOut, true);
    EXPECT_EQ(device.FirstInstrChannel(), 0);
    // Channels count from 0, so 9 is MIDI channel 10, the usual drum channel.
    EXPECT_EQ(device.FirstDrumChannel(), 9);
    EXPECT_TRUE(device.IsDrumChannel(9));
    EXPECT_FALSE(device.IsDrumChannel(16));
    device.OutDev_DrumCh = 0;
    device.OutDev_InstrChn = 0;
    // 255 means that no channel is assigned; callers must not use it as a channel number.
    EXPECT_EQ(device.FirstDrumChannel(), 255);
    EXPECT_EQ(device.FirstInstrChannel(), 255);
}

TEST(OutDevice, GeneralMidiFamiliesFromTheSymbolLibrary)
{
    TOutDevice device("GM", 0, dtGeneralMidi, false);
    // The layout is judged by the families present: the device type alone does not make it true.
    EXPECT_FALSE(device.HasGMLayout());
    device.AddGMFamilies();
    device.AddGMDrumset();
    EXPECT_EQ(device.CountFamiliesOfType(ftMelodic), 16);
    int instruments = 0;
    for (int i = 0; i < 16; ++i)
        instruments += device.GetFamilyOfType(i, ftMelodic)->Count();
    EXPECT_EQ(instruments, 128);
    EXPECT_EQ(device.FindFamily("Piano", ftMelodic)->FindInstrument("acoustic Grand Piano")->PatchNr, 0);
    const TInstrFamily *kit = device.FindFamily("GM Drumset", ftDrums);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->Count(), 48);
    EXPECT_EQ(kit->FindInstrument("Side Stick")->KeyNr, 37);
    EXPECT_TRUE(device.HasGMLayout());
    EXPECT_FALSE(device.CreateSymbolBitmap().isNull());
    EXPECT_FALSE(kit->CreateSymbolBitmap().isNull());
    EXPECT_FALSE(device.FindControllerByName("Volume")->CreateSymbolBitmap().isNull());
    EXPECT_TRUE(device.GetFamilyOfType(0, ftControllers)->CreateSymbolBitmap().isNull());

    // "GM Drumset" is already taken, so the second kit gets a numbered name.
    device.AddGMDrumset();
    EXPECT_NE(device.FindFamily("Drumset1", ftDrums), nullptr);
    device.AddNumberedFamily(2);
    EXPECT_EQ(device.FindFamily("Family2", ftMelodic)->Items.Entry(0)->ItemName(), "Instrument1");
    device.AddNumberedDrumset(3);
    EXPECT_EQ(device.FindFamily("Drumset3", ftDrums)->Items.Entry(0)->ItemName(), "Drum1");

    TOutDevice bare("Bare", 0, dtMidiOut, true);
    bare.AddDefaultSysexFamily();
    EXPECT_EQ(bare.GetFamilyOfType(0, ftSysex)->Count(), 1);
    bare.AddDefaultControllers();
    EXPECT_NE(bare.FindControllerByName("Chorus Depth"), nullptr);
}

// ---- device files ----

class DeviceFiles : public ::testing::Test {
protected:
    std::string Path(const char *name) const { return dir.filePath(name).toStdString(); }
    // "Port One" is output 1, the same number and name that RichDevice stores, so loading has
    // nothing to correct and the texts can match.
    const TPortList ports{{{"Synth", true}, {"Port One", false}}, {}};
    InstrStateGuard guard;
    QTemporaryDir dir;
};

TEST_F(DeviceFiles, TextAndBinaryDeviceFilesRoundTrip)
{
    const auto device = RichDevice();
    const Lines expected = TextOf(*device);
    // Version 5 is the text format and 3 a binary one, and each has its own loader.
    for (int version : {5, 3}) {
        const std::string path = Path(version == 5 ? "synth.dev" : "synth-bin.dev");
        SaveOutDeviceFile(path, version, *device);
        auto read = version == 5 ? LoadOutDeviceFile(path) : LoadBinaryOutDeviceFile(path, ports);
        EXPECT_EQ(TextOf(*read), expected) << version;
    }
    EXPECT_EQ(ReadTextLines(Path("synth.dev")), expected);
}

TEST_F(DeviceFiles, OlderBinaryLayoutGainsCombinedControllersAndLosesThePortName)
{
    const auto device = RichDevice();
    const std::string path = Path("old.dev");
    SaveOutDeviceFile(path, 2, *device);
    auto read = LoadBinaryOutDeviceFile(path, ports);
    // The level 2 file does not carry the port name, so it comes back empty.
    EXPECT_EQ(read->DevSzPName, "");
    EXPECT_EQ(read->DevName, "Synth");
    EXPECT_EQ(read->CountFamiliesOfType(ftCombiControllers), 1);
    EXPECT_EQ(read->FindFamily("Piano", ftMelodic)->Count(), 8);
    // No element lists before level 3: the elements are split from the data.
    auto *reset = static_cast<TSysex *>(read->FindItemByName(ftSysex, "Reset"));
    // The data of "Reset" runs to eleven bytes, counting F0 and F7.
    EXPECT_EQ(reset->Elements.Count(), 11);
}

TEST_F(DeviceFiles, BinaryReaderCorrections)
{
    TOutDevice device("Old", 20, dtMidiOut, true);
    device.DevPort = 7;   // beyond the two ports
    // The old flag is turned into the device type: the reader sets dtGeneralMidi, resets the
    // symbol to 0 and clears the flag. Without it, below, the type stays and symbol 20 becomes 12.
    SetWordBit(device.OutDev_Flag, TOutDevice::ofOldGeneralMidi, true);
    auto read = ReadOutDevice(WriteBytes([&](ValueWriter &w) { device.WriteTo(w); }));
    EXPECT_EQ(read->DevPort, 7);   // the reader keeps the port; the ports present decide
    read->KeepPortInRange(ports);
    EXPECT_EQ(read->DevPort, 0);
    EXPECT_EQ(read->DevType, dtGeneralMidi);
    EXPECT_EQ(read->OutDev_SyId, 0);
    EXPECT_FALSE(read->OptionIs(TOutDevice::ofOldGeneralMidi));

    device.OutDev_Flag = 0;
    EXPECT_EQ(ReadOutDevice(WriteBytes([&](ValueWriter &w) { device.WriteTo(w); }))->OutDev_SyId, 12);
}

TEST_F(DeviceFiles, MissingDeviceFileGivesANewDevice)
{
    auto device = LoadOutDeviceFile(Path("missing.dev"));
    // A missing file is not an error; the caller gets an empty device named "new".
    EXPECT_EQ(device->DevName, "new");
    EXPECT_EQ(device->Families.Count(), 0);
}

TEST_F(DeviceFiles, ReadersSurviveTruncatedAndDamagedFiles)
{
    const auto device = RichDevice();
    const ByteVector bytes = WriteBytes([&](ValueWriter &w) { device->WriteTo(w); });
    // Every proper prefix tried, the empty one included, must end in a SonaviaError. The complete
    // data is left out because it reads correctly.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        const ByteVector cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_THROW(ReadOutDevice(cut), SonaviaError) << n;
    }
    ByteVector damaged = bytes;
    for (size_t i = 5; i < damaged.size(); i += 13)
        damaged[i] ^= 0x5A;
    // Damaged bytes may still form a readable device, so both success and a SonaviaError are
    // accepted. An exception of another type would fail the test.
    try {
        ReadOutDevice(damaged);
    } catch (const SonaviaError &) {
    }

    Lines lines = TextOf(*device);
    // The text reader is more tolerant than the binary one: it must accept input that ends without
    // a closing tag, even no lines at all.
    for (size_t keep = 0; keep < lines.size(); keep += 5) {
        const Lines cut(lines.begin(), lines.begin() + long(keep));
        int index = 0;
        EXPECT_NO_THROW(TOutDevice::CreateFromText(cut, index, "</OutDevice>"));
    }
}

// ---- MIDI-in devices ----

TEST(InDevice, SetKindsWithoutAnyBitAreWrittenAsKeys)
{
    TInDevice device("Keyboard");
    device.DevSzPName = "USB In";
    // Bit n stands for status byte 128 + n, so 64 to 66 are program changes (0xC0) on the first
    // three channels. Other bits of the kind remain, and the text form, which records whole kinds,
    // cannot express the gap.
    StatusSetClear(device.InSet, {64, 65, 66});        // some program changes: no key
    StatusSetClear(device.InSet, InSetKinds()[5].bits);  // pitch bend
    StatusSetClear(device.ThruSet, InSetKinds()[4].bits);
    device.InDevCh = 3;
    const Lines lines = TextOf(device);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " InSetPitch=FALSE"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " ThruSetPrgChn=FALSE"), lines.end());
    // Nothing above cleared this kind; the default set has no system exclusive bits, so it is
    // written as off too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), " InSetSysex=FALSE"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), " InSetPrgChg=FALSE"), lines.end());

    int index = 0;
    auto read = TInDevice::CreateFromText(lines, index, "</InDevice>");
    EXPECT_TRUE(StatusSetBit(read->InSet, 64));     // the whole kind is back
    EXPECT_FALSE(StatusSetBit(read->InSet, 100));
    EXPECT_FALSE(StatusSetBit(read->InSet, 112));
    EXPECT_FALSE(StatusSetBit(read->ThruSet, 70));
    EXPECT_FALSE(StatusSetBit(read->ThruSet, 119));
    EXPECT_FALSE(StatusSetBit(read->InSet, 120));   // bits of no kind stay clear
    EXPECT_EQ(read->InDevCh, 3);
    EXPECT_EQ(read->DevSzPName, "USB In");
}

TEST(InDevice, DefaultSetsHoldEveryChannelMessage)
{
    TInDevice device("In");
    TStatusSet channelMessages{};   // status bytes 128 to 239
    channelMessages.fill(0xFF);
    // System messages start at status byte 240, which is bit 112. With eight bits to a byte that
    // is byte 14, so the last two bytes are empty.
    channelMessages[14] = channelMessages[15] = 0;
    EXPECT_EQ(device.InSet, channelMessages);
    EXPECT_EQ(device.ThruSet, channelMessages);
    int index = 0;
    auto read = TInDevice::CreateFromText(TextOf(device), index, "</InDevice>");
    EXPECT_EQ(read->InSet, device.InSet);
    EXPECT_EQ(read->DevType, dtMidiIn);
}
