// The device editor's list text files: the lines written for instruments,
// drum sounds, controllers and system exclusive definitions, byte for byte
// with their CR LF ends; every field read back; and damaged texts refused as
// a whole, naming the line.
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Builds an instrument and hands its ownership to the family; the returned pointer is borrowed and
// holds only while the family keeps the item. Program comes before key and the bank is one 16-bit
// number here, whereas the text line carries the bank as two fields. The flag is set separately
// because the constructor call does not take it.
TInstrument *AddInstrument(TInstrFamily &family, const std::string &name, uint8_t program, uint8_t key,
                           uint16_t bank, int8_t volume, uint8_t flag)
{
    auto instrument = std::make_unique<TInstrument>(name, program, key, bank, volume);
    instrument->Flag = flag;
    // The raw pointer has to be taken before the move, since the unique_ptr is null afterwards.
    TInstrument *kept = instrument.get();
    family.Items.Add(std::move(instrument));
    return kept;
}

// The pair is one 16-bit value whose high and low bytes become two fields of the text line: 0x0105
// is written as 1,5. Mind the sense of hidden: the line's second field is its opposite, so false
// is written as 1 and true as 0.
TController *AddController(TInstrFamily &family, const std::string &name, uint8_t number, uint8_t type,
                           uint16_t pair, uint8_t range, bool hidden)
{
    auto ctrl = std::make_unique<TController>(name, number);
    ctrl->CtrlType = type;
    ctrl->CtrlRPN = pair;
    ctrl->CtrlRange = range;
    ctrl->SetGraphHidden(hidden);
    TController *kept = ctrl.get();
    family.Items.Add(std::move(ctrl));
    return kept;
}

// Only the name, message text and flags are given. The callers then reach into Elements straight
// away, so they rely on the constructor having made the elements from the message, at least three
// for "F0 43 F7".
TSysex *AddSysex(TInstrFamily &family, const std::string &name, const std::string &data, uint16_t flags)
{
    auto sysex = std::make_unique<TSysex>(name, data);
    sysex->SysexFlag = flags;
    TSysex *kept = sysex.get();
    family.Items.Add(std::move(sysex));
    return kept;
}

// Sends the lines through the real file writer and returns the raw bytes found on disk, so the
// line ends are tested along with the text.
std::string FileBytes(const Lines &lines)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/list.txt";
    WriteTextLines(path, lines);
    // Declared after the directory, so it is destroyed, and thereby closed, before the directory
    // is removed.
    QFile file(QString::fromStdString(path));
    // Opened without the Text flag, because Qt would otherwise turn CR LF into LF and hide the
    // very bytes being compared. EXPECT is used since the ASSERT macros need a function returning
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// The error text of reading the lines; empty when they read.
std::string ReadError(const Lines &lines, bool sysex, TEntryTextKind kind = TEntryTextKind::Instruments)
{
    // The parsed result is dropped, as only the refusal matters. Just SonaviaError is caught, so
    // an exception of another type leaves the helper and fails the test. With sysex set, kind is
    // not used.
    try {
        if (sysex)
            ReadSysexText(lines, "list.txt");
        else
            ReadEntryText(lines, kind, "list.txt");
    } catch (const SonaviaError &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(EntryText, WritesTheListLinesByteForByteWithCrLf)
{
    TInstrFamily piano("Piano", 0, ftMelodic);
    // Bank 130 is 1 * 128 + 2 and so appears as the fields 1,2. The expected order is program,
    // key, the two bank fields, volume, flag.
    AddInstrument(piano, "Grand", 0, 255, 130, 0, 0);
    TInstrFamily drums("Kit", 0, ftDrums);
    AddInstrument(drums, "Kick", 0, 36, 0, -5, 2);
    TInstrFamily ctrls("Controllers", -1, ftControllers);
    AddController(ctrls, "Vol", 7, 1, 0, 1, false);
    AddController(ctrls, "Five", 3, 5, 0, 0, true);
    // Type 9 is written as 6, and the pair 0x0105 is split by 256 into 1,5, unlike the bank, which
    // is split by 128.
    AddController(ctrls, "Nine", 3, 9, 0x0105, 2, false);
    TInstrFamily sysex("Sysex", -1, ftSysex);
    TSysex *on = AddSysex(sysex, "GM On", "F0 43 F7", 5);
    // Elements 1 and 2 are changed while element 0 keeps its defaults, so the expected text shows
    // both: a default element gives "1;+;Info", IsHex false gives 0, and Range 5 gives "+-".
    on->Elements.Element(1)->Name = "ID";
    on->Elements.Element(2)->IsHex = false;
    on->Elements.Element(2)->Range = 5;

    struct Case {
        const char *what;
        Lines lines;
        std::string bytes;
    } cases[] = {
        {"instruments", EntryTextLines(piano, TEntryTextKind::Instruments), "// Piano\r\nGrand=0,255,1,2,0,0;\r\n"},
        {"drum sounds", EntryTextLines(drums, TEntryTextKind::DrumSounds), "// Kit\r\nKick=0,36,0,0,-5,2;\r\n"},
        {"controllers, type 9 as 6", EntryTextLines(ctrls, TEntryTextKind::Controllers),
         "// Controllers\r\nVol=7,1,0,0,1,1;\r\nFive=3,0,0,0,5,0;\r\nNine=3,1,1,5,6,2;\r\n"},
        {"system exclusive", SysexTextLines(sysex),
         "<Sysex GM On>\r\nMsg=F0 43 F7\r\nFlags=5\r\n  F0;1;+;Info;\r\n  43;1;+;ID;\r\n  F7;0;+-;Info;\r\n"
         "</Sysex>\r\n\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileBytes(c.lines), c.bytes) << c.what;
}

TEST(EntryText, InstrumentsAndDrumSoundsReadBackEveryField)
{
    TInstrFamily family("Mixed", 0, ftDrums);
    AddInstrument(family, "Grand", 0, 255, 130, 0, 0);
    // Holds the ends of the ranges: program and flag 255, volume -128, and bank 16383, which is
    // 127 * 128 + 127. The comma in this name and the semicolon in the next must survive although
    // both also separate fields, because the name stops at the "=".
    AddInstrument(family, "Kick, hard", 255, 35, 16383, -128, 255);
    AddInstrument(family, "Snare;2", 17, 81, 128, 127, 7);
    // The same family goes through both kinds, so neither may drop a field, such as the key or the
    // volume, that matters mainly to the other.
    for (const TEntryTextKind kind : {TEntryTextKind::Instruments, TEntryTextKind::DrumSounds}) {
        const auto read = ReadEntryText(EntryTextLines(family, kind), kind, "list.txt");
        // Must stop the test on a mismatch, because the loop below indexes read by the family's
        // positions.
        ASSERT_EQ(int(read.size()), family.Count());
        for (int i = 0; i < family.Count(); ++i) {
            const auto *want = family.GetInstrument(i);
            // The reader returns items through a base type, so the cast also checks that an
            // instrument was made; the ASSERT after it guards the dereferences.
            const auto *got = dynamic_cast<const TInstrument *>(read[size_t(i)].get());
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->Name, want->Name);
            EXPECT_EQ(got->PatchNr, want->PatchNr);
            EXPECT_EQ(got->KeyNr, want->KeyNr) << "the key is read";
            EXPECT_EQ(got->BankNr, want->BankNr);
            EXPECT_EQ(got->Vol, want->Vol) << "the style volume is read";
            EXPECT_EQ(got->Flag, want->Flag) << "the colour is read";
        }
    }
}

TEST(EntryText, ControllersReadBackEveryField)
{
    TInstrFamily family("Controllers", -1, ftControllers);
    AddController(family, "Volume", 7, 1, 0, 1, false);
    AddController(family, "Modulation 14", 1, 2, 0x0121, 3, true);
    AddController(family, "Pitch range", 0, 3, 0x0000, 6, false);
    AddController(family, "Cutoff", 0, 4, 0x0120, 5, true);
    AddController(family, "All notes off", 123, 6, 0, 0, false);
    // Number 200 and pair 0xFFFF, written as 255,255, show that stored values above 127 are kept.
    // Range 8 is the highest that reads back unchanged; 9 would come back as 0.
    AddController(family, "Stored high", 200, 1, 0xFFFF, 8, false);
    const auto read = ReadEntryText(EntryTextLines(family, TEntryTextKind::Controllers), TEntryTextKind::Controllers,
                                    "list.txt");
    ASSERT_EQ(int(read.size()), family.Count());
    for (int i = 0; i < family.Count(); ++i) {
        const auto *want = dynamic_cast<const TController *>(family.GetItem(i));
        const auto *got = dynamic_cast<const TController *>(read[size_t(i)].get());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->Name, want->Name);
        EXPECT_EQ(got->CtrlNr, want->CtrlNr);
        EXPECT_EQ(got->InGraphEditor(), want->InGraphEditor());
        EXPECT_EQ(got->CtrlRPN, want->CtrlRPN);
        EXPECT_EQ(got->CtrlType, want->CtrlType);
        EXPECT_EQ(got->CtrlRange, want->CtrlRange);
    }
}

TEST(EntryText, SysexDefinitionsReadBackEveryField)
{
    TInstrFamily family("Sysex", -1, ftSysex);
    TSysex *reset = AddSysex(family, "XG reset", "F0 43 10 4C 00 00 7E 00 F7", 0x000F);
    reset->Elements.Element(2)->IsHex = false;
    reset->Elements.Element(3)->Range = 5;
    // The name contains the words that start other lines of a block. It must stay plain text and
    // neither replace the message or flags nor close the block.
    reset->Elements.Element(4)->Name = "Msg=Flags=</Sysex>";
    // "xx" is accepted in a message although it is no hex byte, while "4G" is refused further
    // down. 65535 is the largest value the 16-bit flags can hold.
    AddSysex(family, "Master volume", "F0 7F 7F 04 01 00 xx F7", 65535);
    AddSysex(family, "Empty", "F0 F7", 0);
    const auto read = ReadSysexText(SysexTextLines(family), "list.txt");
    ASSERT_EQ(int(read.size()), family.Count());
    for (int i = 0; i < family.Count(); ++i) {
        const auto *want = dynamic_cast<const TSysex *>(family.GetItem(i));
        const TSysex &got = *read[size_t(i)];
        EXPECT_EQ(got.SysexName, want->SysexName);
        EXPECT_EQ(got.SysexData, want->SysexData);
        EXPECT_EQ(got.SysexFlag, want->SysexFlag);
        // Element counts have to agree before the inner loop may use the same index on both sides.
        ASSERT_EQ(got.Elements.Count(), want->Elements.Count()) << want->SysexName;
        for (int e = 0; e < want->Elements.Count(); ++e) {
            const TExtendetInfo &a = *got.Elements.Element(e);
            const TExtendetInfo &b = *want->Elements.Element(e);
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.Value, b.Value);
            EXPECT_EQ(a.IsHex, b.IsHex);
            EXPECT_EQ(a.Range, b.Range);
        }
    }
}

TEST(EntryText, SkipsHeadersCommentsAndTextOutsideBlocks)
{
    const auto ctrls = ReadEntryText({"// Controllers", "", " Pan=10,1,0,0,1,5;", "// again", "Vol=7,1,0,0,1,1;",
                                      "Odd= 12 ,0,0,0,9,9;"},
                                     TEntryTextKind::Controllers, "list.txt");
    // Two entries from six lines: the " Pan" line is skipped like the headers and the empty line,
    // because it starts with a blank.
    ASSERT_EQ(ctrls.size(), 2u);
    const auto &vol = dynamic_cast<const TController &>(*ctrls[0]);
    EXPECT_EQ(vol.Name, "Vol");
    EXPECT_EQ(vol.CtrlNr, 7);
    EXPECT_TRUE(vol.InGraphEditor());
    EXPECT_EQ(vol.CtrlType, TController::ctMsb);
    EXPECT_EQ(vol.CtrlRange, TController::cr128);
    // Blanks around a number are no part of it; a type past 5 reads as 6, a range kind past 8 as 0.
    const auto &odd = dynamic_cast<const TController &>(*ctrls[1]);
    EXPECT_EQ(odd.CtrlNr, 12);
    EXPECT_FALSE(odd.InGraphEditor());
    EXPECT_EQ(odd.CtrlType, 6);
    EXPECT_EQ(odd.CtrlRange, 0);

    const auto sysex = ReadSysexText({"text before", "<Sysex One>", "Msg=F0 01 F7", "Flags=3", "  01;0;+-;Id;",
                                      "</Sysex>", "", "between", "<Sysex Two>", "</Sysex>",
                                      "<Sysex Three>text after the name>", "</Sysex>"},
                                     "list.txt");
    ASSERT_EQ(sysex.size(), 3u);
    EXPECT_EQ(sysex[2]->SysexName, "Three");   // the name ends at its ">"
    EXPECT_EQ(sysex[0]->SysexName, "One");
    EXPECT_EQ(sysex[0]->SysexData, "F0 01 F7");
    EXPECT_EQ(sysex[0]->SysexFlag, 3);
    // One element although the message has three bytes: the elements come from the block's element
    // lines and are not filled up from the message.
    ASSERT_EQ(sysex[0]->Elements.Count(), 1);
    EXPECT_FALSE(sysex[0]->Elements.Element(0)->IsHex);
    EXPECT_EQ(sysex[0]->Elements.Element(0)->Range, 5);
    EXPECT_EQ(sysex[1]->SysexName, "Two");
    // A block with no message, flags or element lines is still a valid definition.
    EXPECT_EQ(sysex[1]->Elements.Count(), 0);
}

TEST(EntryText, DamagedTextsAreRefusedNamingTheLine)
{
    struct Case {
        const char *what;
        // The entry with a zero byte passes its length, 16, explicitly, since a plain literal
        // would end at that byte.
        Lines lines;
        bool sysex;
        // Given as {} for the system exclusive cases, where ReadError ignores it.
        TEntryTextKind kind;
        // Counted from 1 over all lines, headers and blank ones included. A block left open is
        // reported at its opening line, here 4, while a second opening inside a block is reported
        // at that second one, here 3.
        int line;
    } cases[] = {
        {"no \"=\"", {"// Piano", "Grand 0,0,0,0,0,0;"}, false, TEntryTextKind::Instruments, 2},
        {"bank MSB 256", {"// Piano", "A=0,0,0,0,0,0;", "B=0,0,256,0,0,0;"}, false, TEntryTextKind::Instruments, 3},
        {"bank LSB -1", {"B=0,0,0,-1,0,0;"}, false, TEntryTextKind::DrumSounds, 1},
        {"program 300", {"B=300,0,0,0,0,0;"}, false, TEntryTextKind::Instruments, 1},
        {"key 256", {"B=0,256,0,0,0,0;"}, false, TEntryTextKind::DrumSounds, 1},
        {"style volume 128", {"B=0,35,0,0,128,0;"}, false, TEntryTextKind::DrumSounds, 1},
        {"colour 256", {"B=0,35,0,0,0,256;"}, false, TEntryTextKind::DrumSounds, 1},
        {"controller number 300", {"// C", "Vol=300,1,0,0,1,1;"}, false, TEntryTextKind::Controllers, 2},
        {"pair 65536", {"Pair=0,1,256,0,2,3;"}, false, TEntryTextKind::Controllers, 1},
        {"pair LSB 300", {"Pair=0,1,0,300,2,3;"}, false, TEntryTextKind::Controllers, 1},
        {"binary", {"// C", std::string("V\0l=7,1,0,0,1,1;", 16)}, false, TEntryTextKind::Controllers, 2},
        {"flags 70000", {"<Sysex A>", "Msg=F0 F7", "Flags=70000", "</Sysex>"}, true, {}, 3},
        {"\"<Sysex\" twice", {"<Sysex A>", "Msg=F0 F7", "<Sysex B>", "</Sysex>"}, true, {}, 3},
        {"unclosed block", {"<Sysex A>", "</Sysex>", "", "<Sysex B>", "Msg=F0 F7"}, true, {}, 4},
        {"element not hex", {"<Sysex A>", "  G0;1;+;Start;", "</Sysex>"}, true, {}, 2},
        {"binary sysex", {"<Sysex A>", "Msg=F0\x01 F7", "</Sysex>"}, true, {}, 2},
        {"a program that is a word", {"// Piano", "Grand=abc,0,0,0,0,0;"}, false, TEntryTextKind::Instruments, 2},
        {"a key with a letter inside", {"Kick=0,3x6,0,0,0,0;"}, false, TEntryTextKind::DrumSounds, 1},
        {"a decimal volume", {"Kick=0,36,0,0,1.5,0;"}, false, TEntryTextKind::DrumSounds, 1},
        {"a lone minus", {"Vol=-,1,0,0,1,1;"}, false, TEntryTextKind::Controllers, 1},
        {"flags that are a word", {"<Sysex A>", "Msg=F0 F7", "Flags=five", "</Sysex>"}, true, {}, 3},
        {"a message byte that is no hex", {"<Sysex A>", "Msg=F0 4G F7", "</Sysex>"}, true, {}, 2},
        {"a message byte of three digits", {"<Sysex A>", "Msg=F0 123 F7", "</Sysex>"}, true, {}, 2},
        {"an element's constant flag neither 0 nor 1", {"<Sysex A>", "  F0;y;+;Start;", "</Sysex>"}, true, {}, 2},
        {"an element's range neither + nor +-", {"<Sysex A>", "  F0;1;*;Start;", "</Sysex>"}, true, {}, 2},
    };
    for (const Case &c : cases) {
        const std::string error = ReadError(c.lines, c.sysex, c.kind);
        EXPECT_NE(error.find("(Datei list.txt, Zeile " + std::to_string(c.line) + ")"), std::string::npos)
            << c.what << ": " << error;
    }
}

TEST(EntryText, NamesThatWouldNotReadBackAreListed)
{
    TInstrFamily family("Piano", 0, ftMelodic);
    AddInstrument(family, "A=B", 0, 0, 0, 0, 0);
    AddInstrument(family, "Fine; > ,", 0, 0, 0, 0, 0);
    AddInstrument(family, " Lead", 0, 0, 0, 0, 0);
    AddInstrument(family, "/Slash", 0, 0, 0, 0, 0);
    AddInstrument(family, "A=B", 0, 0, 0, 0, 0);
    // "A=B" would be cut at its first "=", and lines starting with a blank or a slash are not
    // taken as entries. The name occurs twice in the family but is listed once, in order of first
    // appearance; semicolon, ">" and comma do no harm here.
    EXPECT_EQ(UnreadableEntryNames(family), (Lines{"A=B", " Lead", "/Slash"}));

    TInstrFamily sysex("Sysex", -1, ftSysex);
    AddSysex(sysex, "On>Off", "F0 F7", 0);
    TSysex *fine = AddSysex(sysex, "Fine=;", "F0 01 F7", 0);
    fine->Elements.Element(1)->Name = "a;b";
    // The rules differ for definitions: ">" ends a definition's name and ";" ends an element's,
    // while "Fine=;" is fine as a definition name. For a bad element its own name is listed, not
    // that of the definition holding it.
    EXPECT_EQ(UnreadableSysexNames(sysex), (Lines{"On>Off", "a;b"}));
}
