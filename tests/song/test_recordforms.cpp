// Every record kind whose forms a field table drives: the binary and text
// forms of a record with every field set are kept in a golden file, and
// binary -> text -> binary gives the same bytes (text -> text the same lines).
#include "binarytestutil.h"
#include "support/golden.h"

#include "foundation/configfile.h"
#include "song/events/attributekinds.h"
#include "song/events/slurs.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"
#include "song/instruments/metalib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace {

using Data = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// One row of the tests: callables that produce and convert the forms of one record kind.
// AttributeForms, CatalogueForms, KeyRunForms and ConfigForms build the rows by position, so the
// member order matters to all four. An empty function means that the record has no such form. The
// tests look only at Text and OldBinary before they call the members that depend on them, so a row
// that sets Text needs all three text conversions, and one that sets OldBinary needs
// OldBinaryToBinary.
struct RecordForms {
    std::string Name;
    std::function<Data()> Binary;                      // the filled record's binary form
    std::function<Lines()> Text;                        // its text form; none for binary-only records
    std::function<Lines(const Data &)> BinaryToText;   // read the binary form, write the text form
    std::function<Data(const Lines &)> TextToBinary;   // read the text form, write the binary form
    std::function<Data(const Data &)> BinaryToBinary; // read the binary form, write it again
    std::function<Lines(const Lines &)> TextToText;     // read the text form, write it again
    // The binary form in the old layout, and read and written again in it;
    // none for records without an old layout of their own.
    std::function<Data()> OldBinary = nullptr;
    // Both old-layout members default to empty, so a row braced with seven values has no old
    // layout until WithOldLayout fills them in.
    std::function<Data(const Data &)> OldBinaryToBinary = nullptr;
};

// The layout of a file with a header of type 2: old strings and character
// arrays, 16-bit integers, library and device level 2.
TFileFormat OldLayout()
{
    TFileFormat format = TFileFormat::Of(2);
    format.HeaderType = 2;
    format.Versions = DefaultVersionTable2;
    // Has to follow the copy of the table, which would overwrite entry 10 again.
    format.Versions[10] = 2;
    return format;
}

// Adds the old layout to forms of a record of the instrument catalogue.
template <class Make, class Read> RecordForms WithOldLayout(RecordForms forms, Make make, Read fromBytes)
{
    // The factory is captured by value because the row outlives this call. The temporary record
    // lives until the end of the full expression, long enough for Bytes to write it.
    forms.OldBinary = [make] { return Bytes(*make(), OldLayout()); };
    // Reads and writes with the same layout; writing with the default one would give bytes that
    // cannot be compared with the input.
    forms.OldBinaryToBinary = [fromBytes](const Data &bytes) { return Bytes(*fromBytes(bytes, OldLayout()), OldLayout()); };
    return forms;
}

// ---- attributes: one attribute in a list, as the owners store them ----

Lines AttributeText(const TAttributeList &list)
{
    Lines lines;
    // The tags have to agree with the ones AttributesFromText looks for, or the text would be read
    // back without its attribute.
    list.WriteText(lines, "  ", " <Attr>", " </Attr>");
    return lines;
}

// Rebuilds a list from text by starting a read at each line that holds the opening tag. Other
// lines start nothing, so text without the tag gives the list just as it was constructed.
std::unique_ptr<TAttributeList> AttributesFromText(const Lines &lines)
{
    auto list = std::make_unique<TAttributeList>();
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[size_t(i)].find(" <Attr>") != std::string::npos)
            list->ReadText(lines, i, " </Attr>");
    return list;
}

// Builds the row for an attribute from a factory. The attribute travels inside a TAttributeList in
// both directions, so the list's own reading and writing is covered too. The row is not passed
// through WithOldLayout, so the tests skip the old-layout checks for it.
RecordForms AttributeForms(std::string name, std::function<std::unique_ptr<TMainAttribut>()> make)
{
    // Makes a fresh list on each call, so writing one form cannot influence the next. The list
    // takes over the attribute that the factory returns.
    auto filled = [make] {
        auto list = std::make_unique<TAttributeList>();
        list->Append(make());
        return list;
    };
    return {std::move(name),
            [filled] { return Bytes(*filled()); },
            [filled] { return AttributeText(*filled()); },
            [](const Data &bytes) { return AttributeText(*ReadFromBytes<TAttributeList>(bytes)); },
            [](const Lines &lines) { return Bytes(*AttributesFromText(lines)); },
            [](const Data &bytes) { return Bytes(*ReadFromBytes<TAttributeList>(bytes)); },
            [](const Lines &lines) { return AttributeText(*AttributesFromText(lines)); }};
}

// ---- instrument catalogue records with CreateFromReader / CreateFromText ----

template <class T> Lines RecordTextOf(const T &record)
{
    Lines lines;
    record.WriteText(lines, " ");
    return lines;
}

// T has to be named by the caller, since it cannot be deduced from a plain function or a lambda
// passed as a std::function. The binary reader is a parameter because the record classes differ
// there: TOutDevice takes a second argument, and TInDevice expects its tag to be consumed first.
template <class T, class Read>
RecordForms CatalogueForms(std::string name, std::function<std::unique_ptr<T>()> make, Read readBinary,
                           std::string closingTag)
{
    // The default format serves the forms in the current layout, which pass only the bytes;
    // WithOldLayout calls the same lambda with OldLayout() as the second argument.
    auto fromBytes = [readBinary](const Data &bytes, const TFileFormat &format = {}) {
        TMemoryStream stream(bytes);
        ValueReader reader(stream, format);
        return readBinary(reader);
    };
    auto fromText = [closingTag](const Lines &lines) {
        // Reading starts at the second line of the block and is told the closing tag that ends it.
        // The index is local, so each call starts from the same place.
        int index = 1;
        return T::CreateFromText(lines, index, closingTag);
    };
    // The factory and the binary reader are passed twice: captured in the seven current forms, and
    // again as arguments from which WithOldLayout makes the two old ones.
    return WithOldLayout({std::move(name),
                          [make] { return Bytes(*make()); },
                          [make] { return RecordTextOf(*make()); },
                          [fromBytes](const Data &bytes) { return RecordTextOf(*fromBytes(bytes)); },
                          [fromText](const Lines &lines) { return Bytes(*fromText(lines)); },
                          [fromBytes](const Data &bytes) { return Bytes(*fromBytes(bytes)); },
                          [fromText](const Lines &lines) { return RecordTextOf(*fromText(lines)); }},
                         make, fromBytes);
}

// Fills a controller except for CtrlText. A value there would be lost on the way through the text
// form, and the comparison of binary -> text -> binary would fail.
std::unique_ptr<TController> FilledController()
{
    auto ctrl = std::make_unique<TController>("Cutoff", 74);
    ctrl->CtrlFlag = 1;
    // The two bytes differ, so a change in byte order shows up in the golden file.
    ctrl->CtrlRPN = 0x4A6A;
    ctrl->CtrlType = TController::ctMsbLsb;
    ctrl->CtrlRange = TController::crPlusMinus8192;
    return ctrl;   // CtrlText is kept by the binary form only
}

std::unique_ptr<TInstrument> FilledInstrument()
{
    auto instr = std::make_unique<TInstrument>("Strings", 48, 60, 300, -5);
    instr->Flag = 3;
    return instr;
}

// Holds one filled instrument, so the row also covers a nested list. FilledOutDevice nests this
// family in turn, so a changed value in FilledInstrument alters the golden text of the instrument,
// the family and the output device.
std::unique_ptr<TInstrFamily> FilledFamily()
{
    auto family = std::make_unique<TInstrFamily>("Ensemble", 7, ftMelodic);
    family->FamFlags = 5;
    // The temporary unique_ptr hands the instrument over to the family's list.
    family->Items.Add(FilledInstrument());
    return family;
}

std::unique_ptr<TOutDevice> FilledOutDevice()
{
    auto device = std::make_unique<TOutDevice>("Synth", 3, dtGS, true);
    device->DevSzPName = "Port A";
    device->OutDev_Flag = 2;
    // Here the low eight bits are set, and in the next field only bit 9, so mixing up the two
    // masks or their bytes changes the output.
    device->OutDev_InstrChn = 0x00FF;
    device->OutDev_DrumCh = 0x0200;
    device->Families.Add(FilledFamily());
    return device;
}

std::unique_ptr<TInDevice> FilledInDevice()
{
    auto device = std::make_unique<TInDevice>("Keys");
    device->DevSzPName = "Port B";
    device->InDevCh = 9;
    return device;
}

// Records whose text form is a bare run of keys inside their owner's block.
template <class T> RecordForms KeyRunForms(std::string name, std::function<std::unique_ptr<T>()> make,
                                           std::function<std::unique_ptr<T>(const Lines &)> fromText)
{
    // Works like the reader in CatalogueForms, but calls T::CreateFromReader directly, so it suits
    // only records that need no further argument and no step before it. The text reader comes from
    // the row, because a bare run of keys has no closing tag of its own to pass on.
    auto fromBytes = [](const Data &bytes, const TFileFormat &format = {}) {
        TMemoryStream stream(bytes);
        ValueReader reader(stream, format);
        return T::CreateFromReader(reader);
    };
    return WithOldLayout({std::move(name),
                          [make] { return Bytes(*make()); },
                          [make] { return RecordTextOf(*make()); },
                          [fromBytes](const Data &bytes) { return RecordTextOf(*fromBytes(bytes)); },
                          [fromText](const Lines &lines) { return Bytes(*fromText(lines)); },
                          [fromBytes](const Data &bytes) { return Bytes(*fromBytes(bytes)); },
                          [fromText](const Lines &lines) { return RecordTextOf(*fromText(lines)); }},
                         make, fromBytes);
}

// Puts the bare keys back into a block before reading, since ReadText is given a closing tag to
// stop at. The tags are added to a copy because the caller's lines are compared afterwards.
std::unique_ptr<TInstrDef> InstrDefFromText(const Lines &lines)
{
    Lines block = lines;
    block.insert(block.begin(), "<InstrDef>");
    block.push_back("</InstrDef>");
    auto def = std::make_unique<TInstrDef>();
    // Points at the opening tag inserted above, unlike CatalogueForms, which starts one line
    // further down.
    int index = 0;
    def->ReadText(block, index, "</InstrDef>");
    return def;
}

std::unique_ptr<TExtendetInfo> ExtInfoFromText(const Lines &lines)
{
    return TExtendetInfo::CreateFromText(lines, 0);
}

// ---- settings items: binary only ----

RecordForms ConfigForms(std::string name, std::function<std::unique_ptr<TConfigBase>()> make)
{
    // The empty text functions make the round-trip test stop after the binary check. Reading goes
    // through TConfigBase and is given nothing but the bytes, so a wrongly recognised kind shows
    // up as different bytes when the item is written again.
    return {std::move(name),
            [make] { return Bytes(*make()); },
            nullptr,
            nullptr,
            nullptr,
            [](const Data &bytes) { return Bytes(*ReadFromBytes<TConfigBase>(bytes)); },
            nullptr};
}

// Builds all rows anew on each call. Names and order go into the golden file as they stand here,
// so adding, renaming or moving a row means updating that file. Many values are chosen to be too
// large for a narrower field: -70000 and -40000 do not fit into 16 signed bits, and 100000 does
// not fit into 16 unsigned ones.
std::vector<RecordForms> AllRecordForms()
{
    // The empty braces set all entries to false, so only the three indices named next are true.
    TBoolArray bits{};
    // The indices lie far apart and at uneven distances, so a shifted or reversed array does not
    // look the same.
    bits[0] = bits[33] = bits[255] = true;
    return {
        AttributeForms("main attribute",
                       [] { return std::make_unique<TMainAttribut>(akMain, 2, -7, 12); }),
        AttributeForms("mark attribute", [] { return std::make_unique<TMainAttribut>(akMark, 1, 0, 3); }),
        AttributeForms("note attribute",
                       [] {
                           auto n = std::make_unique<TNotenAttribut>(3);
                           n->DeltaX = 1; n->DeltaY = -1; n->Header = 14; n->Sign = 1; n->ShowSign = 1;
                           // Tab = 200 lies above 127: stored in a signed byte it would come back
                           // as 200 - 256 = -56.
                           n->Vor = 23; n->ChgDir = true; n->ChgBogen = true; n->Tab = 200; n->xDelta = -70000;
                           n->Voice = 2; n->ChgPress = true; n->ChgTriDir = true; n->ChgArtDir = true;
                           // The three bytes of the colour differ, so swapped channels would be
                           // noticed.
                           n->Single = true; n->Color = 0x123456; n->HalsLength = -5; n->PosDelta = 6;
                           n->ShowLength = 192; n->InClamp = true;
                           return n;
                       }),
        AttributeForms("articulation attribute",
                       [] {
                           auto a = std::make_unique<TNotenArtikulationAttribut>(1, 22);
                           a->Sign = 1;
                           return a;
                       }),
        AttributeForms("chord attribute",
                       [] {
                           auto c = std::make_unique<TChordAttribut>(0);
                           c->Enharm = 1;
                           c->Text = "Cmaj7";
                           return c;
                       }),
        AttributeForms("symbol spacing attribute",
                       [] {
                           auto s = std::make_unique<TGraficSymbolAttribut>(4);
                           s->PreSpace = -300;
                           // Cut to 16 bits this would become 100000 - 65536 = 34464.
                           s->PostSpace = 100000;
                           return s;
                       }),
        AttributeForms("beam attribute (text form only)",
                       [] {
                           auto b = std::make_unique<TNotenBalkenAttribut>(1);
                           // As the row's name says, these fields are missing from the binary
                           // form. The checks that start from bytes therefore cannot notice their
                           // loss; the golden text and the text -> text check do.
                           b->Single = true;
                           b->ToNext = true;
                           return b;
                       }),
        AttributeForms("bar settings attribute (settings in the text form only)",
                       [] {
                           auto b = std::make_unique<TBarInfoAttribut>(0);
                           // These settings too are covered by the golden text and by text ->
                           // text, not by the checks that start from bytes.
                           b->KeyChange = 2; b->BarChange = 1; b->TuneChange = 2; b->ShowBarNr = 1;
                           b->TakeNewStartBarNr = 2; b->NewStartBarNr = -3; b->TakeDeltaToNextBar = 40;
                           b->BarChangeEnd = 2; b->BarEndOpen = 1; b->Taktaufteilung = 3; b->Pausendarstellung = 1;
                           return b;
                       }),
        AttributeForms("slur attribute",
                       [] {
                           auto b = std::make_unique<TBogenAttribut>(akBogen, 2);
                           // The twelve coordinates all have different values. If reader and
                           // writer both swapped two of them, the round trip would still succeed,
                           // but the golden file would differ.
                           b->BowP1X = 1; b->BowP1Y = -2; b->BowP2X = 3; b->BowP2Y = -4; b->AnkerP1X = 5;
                           b->AnkerP1Y = -6; b->AnkerP2X = 7; b->AnkerP2Y = -8; b->BowChg = 3;
                           b->TickDelta = 96; b->TickEnd = 480; b->EndRelKey = 61; b->EndAbsKey = 62;
                           b->BowTyp = 2; b->SplitBowP1X = 9; b->SplitBowP1Y = 10; b->SplitBowP2X = 11;
                           b->SplitBowP2Y = 12;
                           return b;
                       }),
        AttributeForms("tie attribute",
                       [] {
                           auto b = std::make_unique<TBogenAttribut>(akTie, 0);
                           // Sets just three fields, so the same class is also covered with its
                           // coordinates left as the constructor made them.
                           b->TickEnd = 96;
                           b->EndAbsKey = 60;
                           b->BowTyp = 1;
                           return b;
                       }),
        CatalogueForms<TController>("controller", FilledController,
                                    [](ValueReader &r) { return TController::CreateFromReader(r); }, "</Ctrl>"),
        CatalogueForms<TInstrument>("instrument", FilledInstrument,
                                    [](ValueReader &r) { return TInstrument::CreateFromReader(r); }, "</Instr>"),
        CatalogueForms<TInstrFamily>("family", FilledFamily,
                                     [](ValueReader &r) { return TInstrFamily::CreateFromReader(r); }, "</Family>"),
        CatalogueForms<TOutDevice>("output device", FilledOutDevice,
                                   [](ValueReader &r) { return TOutDevice::CreateFromReader(r, true); },
                                   "</OutDevice>"),
        CatalogueForms<TInDevice>("input device", FilledInDevice,
                                  [](ValueReader &r) {
                                      // The written form begins with the tag, but CreateFromReader
                                      // starts behind it. Without this step the fields would be
                                      // read from two bytes too early.
                                      r.ReadWord();   // record tag
                                      return TInDevice::CreateFromReader(r);
                                  },
                                  "</InDevice>"),
        KeyRunForms<TInstrDef>("instrument reference",
                               [] { return std::make_unique<TInstrDef>("Synth", "Strings", "Violin"); },
                               InstrDefFromText),
        KeyRunForms<TExtendetInfo>("system exclusive element",
                                   [] {
                                       auto info = std::make_unique<TExtendetInfo>();
                                       info->Name = "Checksum";
                                       info->Value = 0x7F;
                                       info->Range = 5;
                                       info->IsHex = false;
                                       return info;
                                   },
                                   ExtInfoFromText),
        ConfigForms("settings window", [] { return std::make_unique<TConfigWindow>(1001, 10, -20, 640, 480, true); }),
        ConfigForms("settings text", [] { return std::make_unique<TConfigString>(1002, "Vorgabe"); }),
        ConfigForms("settings integer", [] { return std::make_unique<TConfigInteger>(1003, -40000); }),
        ConfigForms("settings boolean", [] { return std::make_unique<TConfigBoolean>(1004, true); }),
        ConfigForms("settings real", [] { return std::make_unique<TConfigReal>(1005, 2.5); }),
        ConfigForms("settings last file", [] { return std::make_unique<TConfigLastFile>(1006, "last.tsn"); }),
        ConfigForms("settings date", [] { return std::make_unique<TConfigDate>(1007, 45123.5); }),
        ConfigForms("settings bool array", [bits] { return std::make_unique<TConfigBoolArray>(1008, bits); }),
    };
}

// Formats bytes as hex pairs, 32 to a line, each line indented by four spaces. 33 bytes give a
// full line and a second one with a single pair; no bytes give an empty string.
std::string HexLines(const Data &bytes)
{
    std::string text;
    // Two hex digits and the terminating zero take three characters, as a byte is never above FF.
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        // Index 0 gets only the indent, 32 and 64 a line break before it, and the others a single
        // space. The explicit std::string is needed because two character pointers cannot be
        // added.
        text += (i % 32 == 0 ? (i ? "\n    " : "    ") : " ") + std::string(buffer);
    }
    return text;
}

} // namespace

// Collects all rows into one text and compares it once, so a single changed record fails the whole
// comparison. This catches a change made alike in reader and writer, which the round trips below
// cannot see.
TEST(RecordForms, FilledRecordsKeepTheirBinaryAndTextForms)
{
    std::string dump;
    for (const RecordForms &forms : AllRecordForms()) {
        dump += forms.Name + "\n  binary:\n" + HexLines(forms.Binary()) + "\n";
        if (forms.OldBinary)
            dump += "  binary, old layout:\n" + HexLines(forms.OldBinary()) + "\n";
        if (forms.Text) {
            dump += "  text:\n";
            for (const std::string &line : forms.Text())
                dump += "    |" + line + "\n";
        }
    }
    // The macro has to expand to a string literal, since the file name is joined to it as an
    // adjacent literal.
    EXPECT_TRUE(MatchesGoldenText(dump, SONAVIA_TEST_DATA "/recordforms.txt"));
}

// Checks each row for loss in reading and writing, without any stored data. Binary -> binary comes
// first, so a plain reading error is reported apart from one in the text form.
TEST(RecordForms, BinaryToTextToBinaryKeepsEveryByte)
{
    for (const RecordForms &forms : AllRecordForms()) {
        // Adds the record's name to failures within this pass of the loop; the byte vectors alone
        // would not tell which row failed.
        SCOPED_TRACE(forms.Name);
        const Data bytes = forms.Binary();
        EXPECT_EQ(forms.BinaryToBinary(bytes), bytes);
        if (forms.OldBinary) {
            const Data old = forms.OldBinary();
            EXPECT_EQ(forms.OldBinaryToBinary(old), old) << "old layout";
        }
        // Binary-only rows end here; calling one of their empty functions would throw
        // std::bad_function_call.
        if (!forms.Text)
            continue;
        EXPECT_EQ(forms.TextToBinary(forms.BinaryToText(bytes)), bytes);
        // Fields only the text form holds survive text -> text.
        const Lines text = forms.Text();
        // Compares line by line, so the order and the spelling of the keys have to survive as
        // well.
        EXPECT_EQ(forms.TextToText(text), text);
    }
}
