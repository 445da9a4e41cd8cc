// Own styles: the model, the style file read and written, old and damaged
// files, and Styles.ini.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/woxlist.h"
#include "song/events/attributes.h"
#include "stylebytes.h"
#include "styles/model/stylefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace stylebytes;

namespace {

// The tests take an own style along the path model, bytes, file and back, and compare fields or
// bytes at the far end. Valid files come from the model's writer; old and damaged ones are put
// together field by field with the byte builder or by cutting and extending written bytes. Most
// loads go through LoadStyleFile, which reports a read style, a default style or a thrown error,
// and the tests pin down which of these applies. The later tests do the same for Styles.ini, its
// shipped styles and its warnings. The rhythm texts here go into constructors and readers alike,
// because pattern names are built from them.
const TChordRhythmTexts OwnStyleRhythms = {"r0-", "r1-", "r2-", "r3-", "r4-"};

// Googletest builds a new fixture object for each test, so each test starts with an empty folder
// of its own, which QTemporaryDir deletes afterwards. The cases inside one test share that folder
// and can see each other's files.
class OwnStyleTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::string Path(const char *name) const { return folder.path().toStdString() + "/" + name; }
    // Writes the bytes under the test folder and returns the full path. Subfolders in the name
    // must exist already, as QFile does not make them. WriteOnly truncates, so a second call with
    // the same name replaces the file, and the local QFile closes it before the caller opens the
    // path. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::string Put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const std::string path = Path(name);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    // The text "<missing>" stands for a file that cannot be opened, which keeps it apart from an
    // existing empty file. The file is opened without the text flag, so CR LF pairs reach the
    // comparison unchanged.
    static std::string Contents(const std::string &path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
    }
    // Starts from a null pointer, so whatever comes back was made by the load itself. With
    // expected false the result is still a style: the default one that a missing or foreign file
    // gives.
    std::unique_ptr<TStyleObject> Load(const std::string &path, bool expected = true)
    {
        std::unique_ptr<TStyleObject> style;
        EXPECT_EQ(LoadStyleFile(path, style, OwnStyleRhythms), expected) << path;
        return style;
    }
};

// A style with something in every field: notes and controllers, a drum
// channel, a negative transpose, reserved bytes and a long instrument name.
std::unique_ptr<TStyleObject> RichOwnStyle()
{
    auto style = std::make_unique<TStyleObject>("Samba", uint8_t(24), uint8_t(1), OwnStyleRhythms);
    style->Tempo = 96;
    TStyleInstr &bass = *style->Instruments[1];
    // 200 characters would not fit a 31-byte field. The instrument name has a length word instead
    // and is kept up to 254 characters, so this one must survive whole.
    bass.Name = std::string(200, 'b');
    bass.Transpose = -12;
    bass.Channel = 15;
    TPattern &pattern = *bass.Patterns[0];
    pattern.SetCodes(2, 45, 5, 7, 200, OwnStyleRhythms);
    pattern.Reserved2 = 3;
    pattern.Notes.AddMsg(0, 0x90, 36, 100, 1u << 10, nullptr);
    // The note-off carries another flag than its note-on, so a reader or writer that kept flags
    // for note-ons alone would change the bytes.
    pattern.Notes.AddMsg(240, 0x80, 36, 0, 1u << 13, nullptr);
    pattern.Controllers.AddMsg(0, 0xB0, 7, 90, 0, nullptr);
    // The fourth argument ends up as Reserved1; the round-trip test looks for this 4 in the drum
    // instrument's second pattern.
    style->Instruments[0]->Patterns.push_back(std::make_unique<TPattern>(1, 2, 11, 4, 9, OwnStyleRhythms));
    style->Instruments[3]->Active = true;
    return style;
}

} // namespace

// Each case is a lambda run in turn by the loop at the end. A failed ASSERT returns from its
// lambda only, so the remaining cases still run, and the scoped trace adds the case's text to each
// failure.
TEST_F(OwnStyleTest, EdgeCasesOfTheModelAndItsFiles)
{
    struct Case {
        const char *what;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a 2/4 style saved and read back is 2/4",
         [&] {
             TStyleObject style("Polka", 2, 1, OwnStyleRhythms);
             SaveStyleFile(Path("polka.sty"), style);
             auto read = Load(Path("polka.sty"));
             EXPECT_EQ(read->Numerator, 2);
             EXPECT_EQ(read->Denominator, 4);
             EXPECT_EQ(read->Origin, 1);
             EXPECT_EQ(read->FileName, Path("polka.sty"));
         }},
        {"the 326-byte header of kind 2 and type 2, the 4-byte tempo of which 2 are read",
         [&] {
             TStyleObject style("Walzer", 3, 1, OwnStyleRhythms);
             // In little-endian order this is 02 01 03 00. The reader takes the first two bytes,
             // 0x0102 or 258, and leaves 03 00 behind, so a nonzero upper half shows that it is
             // really ignored.
             style.Tempo = 0x00030102;
             const std::vector<uint8_t> bytes = StyleFileBytes(style);
             TMemoryStream stream(bytes);
             ValueReader reader(stream, StyleReadFormat());
             // The style begins where the header ends, so the header has to be taken from the same
             // reader first. The 326 bytes are 5 for the leading number, kind and type, 287 for
             // three text fields (51, 201 and 35), and 34 for the version table.
             const TFileHeader header(reader);
             EXPECT_EQ(header.FileKind, 2);
             EXPECT_EQ(header.HeaderType, 2);
             EXPECT_EQ(reader.Position(), 326);
             EXPECT_EQ(header.VersionBlock[0], 3);
             EXPECT_EQ(header.VersionBlock[1], 3);
             EXPECT_EQ(header.VersionBlock[7], 2);
             EXPECT_EQ(header.VersionBlock[18], 0);
             const std::vector<uint8_t> tail(bytes.end() - 4, bytes.end());
             EXPECT_EQ(tail, (std::vector<uint8_t>{0x02, 0x01, 0x03, 0x00}));
             auto read = TStyleObject::CreateFromReader(reader, OwnStyleRhythms);
             EXPECT_EQ(reader.Remaining(), 2);
             EXPECT_EQ(read->Tempo, 0x0102);
         }},
        {"a version-1 file: five instruments, three of them with the stored patterns, tempo 120",
         [&] {
             TVersionTable versions = DefaultVersionTable2;
             // Entry 0 is the style's own version. Version 1 has no instrument records, only three
             // pattern lists in a fixed order for the first three instruments; the other two keep
             // the pattern of a new instrument.
             versions[0] = 1;
             // This entry governs the patterns. The builder must then be told to leave out the
             // controller list, or its six header bytes would be read as the start of the
             // pattern's name.
             versions[1] = 1;   // no controllers stored
             StyleBytes b;
             b.Header(2, 2, versions).StyleHead("Alt", 4);
             b.ListHeader(2).Pattern("D1", 1, 1, false).Pattern("D2", 1, 2, false);
             b.ListHeader(1).Pattern("B1", 2, 3, false);
             b.ListHeader(1).Pattern("P1", 7, 4, false);
             // If these four bytes were taken for a tempo it would come out as 200. The load has
             // to succeed with them left over and keep the default of 120.
             b.Int32(200);   // not read: version 1 stores no tempo
             auto style = Load(Put("v1.sty", b.Bytes));
             ASSERT_EQ(style->Instruments.size(), 5u);
             const char *names[] = {"Drum  ", "Bass  ", "Piano ", "Instr1", "Instr2"};
             const std::vector<std::vector<std::string>> patterns = {
                 {"D1", "D2"}, {"B1"}, {"P1"}, {"In-r0- 0"}, {"In-r0- 0"}};
             for (size_t i = 0; i < 5; ++i) {
                 EXPECT_EQ(style->Instruments[i]->Name, names[i]);
                 std::vector<std::string> read;
                 for (const auto &p : style->Instruments[i]->Patterns)
                     read.push_back(p->Name);
                 EXPECT_EQ(read, patterns[i]) << names[i];
             }
             EXPECT_EQ(style->Instruments[2]->Patterns[0]->Kind, 2) << "Kind 7 repaired";
             EXPECT_EQ(style->Tempo, 120);
         }},
        {"a header of type 1 holds no table: read as version 1",
         [&] {
             StyleBytes b;
             // This header is 36 bytes long: 5 leading bytes and a 31-byte name. With no version
             // table to consult, the reader must fall back to the three bare lists without
             // controllers. Time code 21 is read as 3/8.
             b.Header(2, 1).StyleHead("Uralt", 21);
             for (const char *name : {"D", "B", "P"})
                 b.ListHeader(1).Pattern(name, 1, 0, false);
             auto style = Load(Put("type1.sty", b.Bytes));
             EXPECT_EQ(style->Instruments.size(), 5u);
             EXPECT_EQ(style->Instruments[1]->Patterns[0]->Name, "B");
             EXPECT_EQ(style->Numerator, 3);
             EXPECT_EQ(style->Denominator, 8);
         }},
        {"a pattern read with Kind 7 gets Kind 2",
         [&] {
             StyleBytes b = CurrentFile(1);
             // The instrument is spelled out here instead of using the builder's method, so that
             // each field differs from that method's fixed value. After the three 31-byte names
             // come the active flag, transpose, volume, split mode and channel, and then the tempo
             // of the style.
             b.Word(256).ListHeader(1).Pattern("P", 7, 5);
             b.OldString("Gitarre").Byte(3).Chars("Dev", 31).Chars("Fam", 31).Chars("Ins", 31);
             b.Byte(0).Word(2).Byte(80).Byte(1).Byte(4).Int32(140);
             auto style = Load(Put("kind7.sty", b.Bytes));
             ASSERT_EQ(style->Instruments.size(), 1u);
             const TStyleInstr &instr = *style->Instruments[0];
             EXPECT_EQ(instr.Patterns[0]->Kind, 2);
             EXPECT_EQ(instr.Name, "Gitarre");
             EXPECT_EQ(instr.Instrument->FamilyName, "Fam");
             EXPECT_FALSE(instr.Active);
             EXPECT_EQ(instr.Transpose, 2);
             EXPECT_EQ(instr.Volume, 80);
             EXPECT_EQ(instr.SplitMode, 1);
             EXPECT_EQ(instr.Channel, 4);
             EXPECT_EQ(style->Tempo, 140);
         }},
        {"pattern names: section prefix, bar rule, chord rhythm, priority in two places",
         [&] {
             struct Name {
                 uint8_t kind, section, detail, priority;
                 const char *name;
             };
             // A harmony section code is a part in steps of 20 plus a bar rule: 45 is 40 + 5,
             // giving "Re-" and "A/B1,3L-", and 27 is 20 + 7, giving "FL-" and "liC-". The detail
             // picks one of the five rhythm texts, so 5 and 6 add nothing. The priority is padded
             // to two places with a blank, as in " 7", while 100 simply runs wider.
             for (const Name &n : {
                      Name{1, 10, 0, 0, "1,2,3-- 0"},          // a new drum instrument's first pattern
                      Name{2, 10, 0, 0, "In-r0- 0"},           // a new harmony instrument's first pattern
                      Name{1, 0, 7, 12, "Intro-1inPart-12"},
                      Name{1, 2, 11, 100, "rep.-tFine---100"},
                      Name{1, 3, 12, 5, " 5"},                 // no prefix, no fragment
                      Name{2, 45, 5, 7, "Re-A/B1,3L- 7"},
                      Name{2, 27, 3, 1, "FL-liC-r3- 1"},
                      Name{2, 29, 4, 1, "FL-tF-r4- 1"},
                      Name{2, 7, 6, 1, "In- 1"},               // bar rule 7 in the intro: nothing
                      Name{2, 48, 1, 1, "Re-r1- 1"},
                      Name{2, 24, 2, 1, "FL-5,9-r2- 1"},
                  }) {
                 const TPattern pattern(n.kind, n.section, n.detail, 0, n.priority, OwnStyleRhythms);
                 EXPECT_EQ(pattern.Name, n.name) << int(n.kind) << "/" << int(n.section) << "/" << int(n.detail);
             }
             TStyleObject style("Neu", 4, 1, OwnStyleRhythms);
             EXPECT_EQ(style.Instruments[0]->Patterns[0]->SectionCode, UnplacedSection);
             EXPECT_EQ(style.Instruments[0]->Patterns[0]->Name, "1,2,3-- 0");
             EXPECT_EQ(style.Instruments[1]->Patterns[0]->Name, "In-r0- 0");
         }},
        {"FirstActiveInstrument: 0 for none on, for only the first on and for no instruments",
         [&] {
             // The result 0 is ambiguous: it means the first instrument, no active instrument or
             // no instrument at all. A caller cannot index Instruments with it before checking
             // that the list has entries.
             TStyleObject style("Aus", 4, 1, OwnStyleRhythms);
             for (auto &instr : style.Instruments)
                 instr->Active = false;
             EXPECT_EQ(style.FirstActiveInstrument(), 0);
             style.Instruments[3]->Active = true;
             EXPECT_EQ(style.FirstActiveInstrument(), 3);
             style.Instruments[0]->Active = true;
             EXPECT_EQ(style.FirstActiveInstrument(), 0);
             style.Instruments.clear();
             EXPECT_EQ(style.FirstActiveInstrument(), 0);
             EXPECT_EQ(style.InstrumentTranspose(0), 0);
         }},
        {"AddStyleToUserFolder appends a User folder once, at the end",
         [&] {
             // The folder "user" in small letters does not count as the User folder, so the first
             // call appends a third entry. The second call finds that entry and adds to it. A null
             // list is accepted and does nothing.
             TStyleDirList list = {{"Pop", "Pop", false, {}}, {"user", "user", false, {}}};
             AddStyleToUserFolder(&list, "Mein Stil", "/s/mein.sty");
             AddStyleToUserFolder(&list, "Zweiter", "/s/zwei.sty");
             ASSERT_EQ(list.size(), 3u);
             EXPECT_EQ(list[2], (TStyleDir{"User", "User", false,
                                          {{"Mein Stil", "/s/mein.sty"}, {"Zweiter", "/s/zwei.sty"}}}));
             AddStyleToUserFolder(nullptr, "x", "y");
         }},
        {"SaveStyleDirList: an empty list empties the file, a folder without files has its two lines",
         [&] {
             const std::string ini = Path("Styles.ini");
             const std::string data = folder.path().toStdString() + "/";
             // The file gets contents first, so that saving the empty list has something to
             // remove. A null list is different: the call further down leaves the file as it
             // stands.
             Put("Styles.ini", {'x', 'y'});
             TStyleDirList list;
             SaveStyleDirList(&list, data);
             EXPECT_EQ(Contents(ini), "");
             list.push_back({"Leer", "Leer", false, {}});
             SaveStyleDirList(&list, data);
             EXPECT_EQ(Contents(ini), "[Leer]\r\n\r\n");
             AddStyleToUserFolder(&list, "A", "/home/u/a.sty");
             SaveStyleDirList(&list, data);
             EXPECT_EQ(Contents(ini), "[Leer]\r\n\r\n[User]\r\nA=/home/u/a.sty\r\n\r\n");
             EXPECT_EQ(ParseStyleDirList(ReadTextLines(ini)), list);
             SaveStyleDirList(nullptr, data);
             EXPECT_EQ(Contents(ini), "[Leer]\r\n\r\n[User]\r\nA=/home/u/a.sty\r\n\r\n");
         }},
        {"SaveStyleDirList makes a missing Styles.ini",
         [&] {
             QTemporaryDir empty;
             const TStyleDirList list = {{"Jazz", "Jazz", false, {{"Swing", "/j/swing.sty"}}}};
             SaveStyleDirList(&list, empty.path().toStdString() + "/");
             EXPECT_EQ(Contents(empty.path().toStdString() + "/Styles.ini"), "[Jazz]\r\nSwing=/j/swing.sty\r\n\r\n");
         }},
        {"Styles.ini with LF line ends and backslashes reads as with CR LF and slashes",
         [&] {
             // Line ends are mixed on purpose: the first and third end in LF, the second and
             // fourth in CR LF. A CR that was not stripped would end up in the file name. The Rock
             // folder is kept although it has no entries.
             const TStyleDirList list = ParseStyleDirList(SplitTextLines("[Pop]\nA=C:\\s\\a.sty\r\n\n[Rock]\r\n"));
             EXPECT_EQ(list, (TStyleDirList{{"Pop", "Pop", false, {{"A", "C:/s/a.sty"}}}, {"Rock", "Rock", false, {}}}));
         }},
        {"saving a style leaves other writers' format as it was",
         [&] {
             TMemoryStream before, after;
             // The same string is written with a default writer before and after a style is saved.
             // If saving changed the format for writers in general instead of for its own, the
             // second stream would differ from the first.
             ValueWriter first(before);
             WriteFormatString(first, "Name", 31);
             first.Flush();
             TStyleObject style("Format", 4, 1, OwnStyleRhythms);
             SaveStyleFile(Path("format.sty"), style);
             ValueWriter second(after);
             EXPECT_EQ(second.Format(), TFileFormat{});
             WriteFormatString(second, "Name", 31);
             second.Flush();
             EXPECT_EQ(before.Bytes(), after.Bytes());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_F(OwnStyleTest, WriteReadWriteIsByteIdentical)
{
    auto style = RichOwnStyle();
    style->Modified = true;
    // A successful save clears Modified, even though the object is otherwise only read. The bytes
    // on disk then serve as the reference for the style read back and for its copy.
    SaveStyleFile(Path("rich.sty"), *style);
    EXPECT_FALSE(style->Modified);
    const std::string written = Contents(Path("rich.sty"));
    auto read = Load(Path("rich.sty"));
    const std::vector<uint8_t> again = StyleFileBytes(*read);
    EXPECT_EQ(std::string(again.begin(), again.end()), written);
    auto copy = TStyleObject::CreateCopy(*read);
    const std::vector<uint8_t> copied = StyleFileBytes(*copy);
    EXPECT_EQ(std::string(copied.begin(), copied.end()), written) << "a copy writes the same";
    // The copy's Origin is 0, while a loaded style has 1, yet both write equal bytes, so Origin is
    // not part of the file.
    EXPECT_EQ(copy->Origin, 0);
    // Equal bytes alone would also result if the first write had dropped something, since the
    // second write would drop it too. These values are therefore checked against what was put into
    // the style.
    EXPECT_EQ(read->Instruments[1]->Patterns[0]->Notes.Count(), 2);
    EXPECT_EQ(read->Instruments[1]->Patterns[0]->Controllers.Count(), 1);
    EXPECT_EQ(read->Instruments[1]->Transpose, -12);
    EXPECT_EQ(read->Instruments[0]->Patterns[1]->Reserved1, 4);
}

TEST_F(OwnStyleTest, DamagedFilesAreRefusedNamingTheFieldAndTheOldStyleStays)
{
    struct Case {
        const char *what;
        StyleBytes bytes;
        const char *named;   // in the message besides the file
    };
    // Wraps one instrument in an otherwise valid file: a head announcing one instrument before it
    // and a tempo after it. The refusal can then come only from the field the case has damaged.
    auto withInstrument = [](auto add) {
        StyleBytes b = CurrentFile(1);
        add(b);
        return b.Int32(120);
    };
    StyleBytes tooMany = CurrentFile(65);
    for (int i = 0; i < 65; ++i)
        tooMany.Instrument("I");
    StyleBytes emptyOld;
    {
        TVersionTable versions = DefaultVersionTable2;
        versions[0] = 1;
        // The drum list has its pattern and the bass list has none. The file stops there without a
        // piano list, because the reader has to refuse at the empty second list.
        emptyOld.Header(2, 2, versions).StyleHead("Alt", 4).ListHeader(1).Pattern("D", 1, 0).ListHeader(0);
    }
    // The values lie just outside what is accepted: channel 16 after 15, generator types 0 and 5
    // around 1 to 4, a name of 255 characters where 254 fit. The count of 60 with nothing behind
    // it stays below the 65 refused for its size, so it tests running out of data.
    const Case cases[] = {
        {"channel 16", withInstrument([](StyleBytes &b) { b.Instrument("Bass", 2, 16); }), "Channel"},
        {"generator type 0", withInstrument([](StyleBytes &b) { b.Instrument("Bass", 0); }), "GeneratorType"},
        {"generator type 5", withInstrument([](StyleBytes &b) { b.Instrument("Bass", 5); }), "GeneratorType"},
        {"a name of 255 characters",
         withInstrument([](StyleBytes &b) { b.Instrument(std::string(255, 'n')); }), "Name"},
        {"an instrument without a pattern",
         withInstrument([](StyleBytes &b) {
             // Written by hand because the builder's instrument always has one pattern. The 93
             // zero bytes fill the three 31-byte name fields, and the remaining fields are valid,
             // so the empty list is the only thing to refuse.
             b.Word(256).ListHeader(0).OldString("X").Byte(4).Chars("", 93).Byte(1).Word(0).Byte(1).Byte(0).Byte(0);
         }),
         "Patterns"},
        {"65 instruments", tooMany, "Instruments"},
        {"a version-1 list without a pattern", emptyOld, "Patterns"},
        {"a pattern count past the end",
         withInstrument([](StyleBytes &b) { b.Word(256).ListHeader(4000).Pattern("P", 1, 0); }), "Patterns"},
        {"an instrument count past the end", CurrentFile(60), "Instruments"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto style = std::make_unique<TStyleObject>("Alt", uint8_t(4), uint8_t(1), OwnStyleRhythms);
        // The raw pointer is only compared, never followed. It shows that the caller's object was
        // not exchanged, and the name check below shows that it was not filled in halfway either.
        const TStyleObject *held = style.get();
        const std::string path = Put("damaged.sty", c.bytes.Bytes);
        try {
            LoadStyleFile(path, style, OwnStyleRhythms);
            ADD_FAILURE() << "read";
        } catch (const SonaviaError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_NE(message.find("damaged.sty"), std::string::npos) << message;
        }
        EXPECT_EQ(style.get(), held);
        EXPECT_EQ(style->Name, "Alt");
    }
    auto style = std::make_unique<TStyleObject>("Alt", uint8_t(4), uint8_t(1), OwnStyleRhythms);
    const TStyleObject *held = style.get();
    // A folder exists but cannot be read as a file. That raises an error like a damaged file does,
    // unlike a missing path, which gives a default style.
    EXPECT_THROW(LoadStyleFile(folder.path().toStdString(), style, OwnStyleRhythms), SonaviaError) << "a folder";
    EXPECT_EQ(style.get(), held);
}

TEST_F(OwnStyleTest, ATempoOfAFileOfWiderIntegersIsTakenAsTheProgramsFilesCanHoldIt)
{
    // Tempos beyond 16 bits are limited to -32768..32767 while reading. Left alone, 40000 would be
    // saved with the low half 0x9C40, and the next load would read that as -25536.
    for (const auto &[tempo, read] : std::vector<std::pair<int32_t, int32_t>>{
             {132, 132}, {32767, 32767}, {40000, 32767}, {-40000, -32768}}) {
        SCOPED_TRACE(tempo);
        // The style in the layout of header type 4: integers of four bytes.
        auto style = RichOwnStyle();
        style->Tempo = tempo;
        TMemoryStream wide;
        {
            ValueWriter writer(wide);
            // Kind 2 marks a style and type 4 selects the wider layout. The header goes through
            // the same writer ahead of the style, so that the reader learns the layout before it
            // meets the first style field.
            TFileHeader header(2, 4);
            header.WriteTo(writer);
            style->WriteTo(writer);
            writer.Flush();
        }
        auto taken = StyleFromBytes(wide.Bytes(), OwnStyleRhythms);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->Tempo, read);
        // Saved and read again, it stays what was read.
        const std::vector<uint8_t> written = StyleFileBytes(*taken);
        auto again = StyleFromBytes(written, OwnStyleRhythms);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Tempo, read);
        EXPECT_EQ(StyleFileBytes(*again), written);
    }
}

TEST_F(OwnStyleTest, TheEndOfAFileIsCheckedAndARefusalSaysWhatIsWrongThere)
{
    const std::vector<uint8_t> whole = StyleFileBytes(*RichOwnStyle());
    // The file as written reads, and so does one without the tempo's upper
    // half (that half is never read); a file that ends inside that half was
    // cut short, and bytes after the style are refused where they begin.
    struct TCase {
        const char *Name;
        int Change;             // bytes cut off (negative) or added
        const char *Refusal;    // the text of the refusal; null: read
        std::string Where;      // in the refusal besides the file
    };
    // The length of the intact file is also the offset of the first surplus byte, which the
    // refusal has to name.
    const std::string end = std::to_string(whole.size());
    const TCase cases[] = {
        {"whole", 0, nullptr, {}},
        {"without the unread half of the tempo", -2, nullptr, {}},
        {"cut by its last byte", -1, "Die Datei ist zu kurz: das Ende des Styles fehlt", {}},
        {"a byte after the end", 1, "1 Bytes nach dem Ende des Styles", end},
        {"a MIDI header after the end", 6, "6 Bytes nach dem Ende des Styles", end},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = whole;
        // For surplus bytes six are appended and the result is trimmed to the wanted length: a
        // change of 1 keeps only the 'M', 6 keeps them all, and 0 trims back to the intact file.
        if (c.Change < 0)
            bytes.resize(bytes.size() - size_t(-c.Change));
        else
            bytes.insert(bytes.end(), {'M', 'T', 'h', 'd', 0, 0}), bytes.resize(whole.size() + size_t(c.Change));
        auto style = std::make_unique<TStyleObject>("Alt", uint8_t(4), uint8_t(1), OwnStyleRhythms);
        const std::string path = Put("end.sty", bytes);
        if (!c.Refusal) {
            EXPECT_TRUE(LoadStyleFile(path, style, OwnStyleRhythms));
            // Even the file that lacked the last two bytes is written out in full again, because
            // the writer stores four bytes for the tempo. The upper half is zero for the tempo of
            // 96 used here.
            EXPECT_EQ(StyleFileBytes(*style), whole);
            continue;
        }
        try {
            LoadStyleFile(path, style, OwnStyleRhythms);
            ADD_FAILURE() << "read";
        } catch (const SonaviaError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.Refusal), std::string::npos) << message;
            EXPECT_NE(message.find("end.sty"), std::string::npos) << message;
            // For the case without a position Where is empty, and searching for an empty string
            // succeeds at 0, so this check then has no effect.
            EXPECT_NE(message.find(c.Where), std::string::npos) << message;
        }
        EXPECT_EQ(style->Name, "Alt");
    }
}

TEST_F(OwnStyleTest, NamesAreReadAsTheWriterStoresThemSoThatReadWriteReadKeepsTheBytes)
{
    // The style written in the layout of header type 4, whose names are
    // tagged strings of any length, NUL bytes and all.
    const auto tagged = [](const std::function<void(TStyleObject &)> &change) {
        // Each change is applied to the model, not to the bytes, so the names reach the stream
        // exactly as long as the case made them. Cutting them to their fields is left to the
        // reader under test.
        auto style = RichOwnStyle();
        change(*style);
        TMemoryStream wide;
        {
            ValueWriter writer(wide);
            TFileHeader header(2, 4);
            header.WriteTo(writer);
            style->WriteTo(writer);
            writer.Flush();
        }
        return wide.Bytes();
    };
    // The file in the program's layout, each name as given (the fields of 31
    // bytes hold the first 31 characters).
    const auto arrays = [](const std::string &style, const std::string &pattern, const std::string &instrument,
                           const std::string &family) {
        // A 31-character text fills its field to the last byte and leaves no room for a NUL. The
        // reader still keeps only 30 characters, since that is all the writer can store with its
        // terminator. The instrument name is written with its full length word, embedded NUL
        // included.
        StyleBytes b;
        b.Header(2, 2).Word(250).Chars(style, 31).Byte(4).Byte(1).ListHeader(1);
        b.Word(256).ListHeader(1).Word(252).ListHeader(0).ListHeader(0).Chars(pattern, 31);
        b.Byte(2).Byte(10).Byte(0).Byte(0).Byte(5).Byte(0).OldString(instrument).Byte(4);
        b.Chars("General Midi", 31).Chars(family, 31).Chars("acoustic Grand Piano", 31);
        return b.Byte(1).Word(0).Byte(90).Byte(0).Byte(1).Int32(120).Bytes;
    };
    using namespace std::string_literals;
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Bytes;
        std::string Style, Instrument, Pattern, Family;   // as read
    };
    const std::string thirty(30, 'n');
    const TCase cases[] = {
        {"31-character arrays without a NUL",
         arrays(std::string(31, 'n'), std::string(31, 'n'), "Organ", std::string(31, 'n')), thirty, "Organ",
         thirty, thirty},
        {"character arrays holding NUL bytes", arrays("Pop\0Rock"s, "P1\0 x"s, "Or\0gan"s, "GM\0Drumset"s), "Pop",
         "Or", "P1", "GM"},
        {"tagged names longer than their fields",
         tagged([](TStyleObject &style) {
             style.Name = std::string(40, 's');
             style.Instruments[0]->Name = std::string(300, 'i');
             style.Instruments[0]->Patterns[0]->Name = std::string(35, 'p');
             style.Instruments[0]->Instrument->FamilyName = std::string(33, 'f');
         }),
         std::string(30, 's'), std::string(254, 'i'), std::string(30, 'p'), std::string(30, 'f')},
        {"tagged names with NUL bytes",
         tagged([](TStyleObject &style) {
             // The name starts with NUL bytes, so it reads as empty although " swing" follows.
             // Keeping the hidden rest would make the second write differ from the first. The s
             // suffix on the literals below matters as well: without it a string would already end
             // at its first NUL.
             style.Name = std::string(19, '\0') + " swing";
             style.Instruments[0]->Name = "Dr\0ums"s;
             style.Instruments[0]->Patterns[0]->Name = "\0"s;
             style.Instruments[0]->Instrument->FamilyName = "GM\0Drumset"s;
         }),
         "", "Dr", "", "GM"},
    };
    // A file found by the fuzzer: a tagged style name of 1292 characters
    // whose twentieth is a blank after NUL bytes.
    {
        std::ifstream seed(std::string(SONAVIA_OWNSTYLE_SEEDS) + "/regress-name-with-nul-bytes.sty", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
        // A stream that failed to open gives an empty vector. Stopping here makes a wrong seed
        // folder show up as such and not as a failure of the reader.
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<TStyleObject> read = StyleFromBytes(bytes, OwnStyleRhythms);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Name, "");
        const std::vector<uint8_t> written = StyleFileBytes(*read);
        EXPECT_EQ(StyleFileBytes(*StyleFromBytes(written, OwnStyleRhythms)), written);
    }
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TStyleObject> read = StyleFromBytes(c.Bytes, OwnStyleRhythms);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Name, c.Style);
        const TStyleInstr &first = *read->Instruments[0];
        EXPECT_EQ(first.Name, c.Instrument);
        EXPECT_EQ(first.Patterns[0]->Name, c.Pattern);
        EXPECT_EQ(first.Instrument->FamilyName, c.Family);
        // The names were already shortened by the first read, so from here on nothing may change:
        // writing, reading and writing again has to give the same bytes.
        const std::vector<uint8_t> written = StyleFileBytes(*read);
        std::unique_ptr<TStyleObject> again = StyleFromBytes(written, OwnStyleRhythms);
        ASSERT_TRUE(again);
        EXPECT_EQ(StyleFileBytes(*again), written);
    }
}

TEST_F(OwnStyleTest, TheStateOfAListEntrysFileNamesWhatIsThere)
{
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'};
    // The files named .sty end up in different states, so the contents decide and not the
    // extension. Both a plain MIDI header and a RIFF container count as keyboard styles. An empty
    // file and a folder are there but no style, hence OtherKind and not Missing.
    const std::pair<std::string, TStyleFileState> cases[] = {
        {Put("own.sty", StyleFileBytes(*RichOwnStyle())), TStyleFileState::Ready},
        {Path("missing.sty"), TStyleFileState::Missing},
        {Put("keyboard.sty", midi), TStyleFileState::KeyboardStyle},
        {Put("keyboard.prs", riff), TStyleFileState::KeyboardStyle},
        {Put("song.sty", StyleBytes().Header(5, 2).Bytes), TStyleFileState::OtherKind},
        {Put("text.sty", {'[', 'P', 'o', 'p', ']'}), TStyleFileState::OtherKind},
        {Put("empty.sty", {}), TStyleFileState::OtherKind},
        {folder.path().toStdString(), TStyleFileState::OtherKind},
    };
    for (const auto &[path, state] : cases)
        EXPECT_EQ(StyleFileState(path), state) << path;
}

TEST_F(OwnStyleTest, ANewStyleListNamesTheShippedStylesCopiedIntoTheDataFolder)
{
    // A program folder shipping two styles in two folders.
    const std::string program = Path("program") + "/", data = Path("data") + "/";
    QDir().mkpath(QString::fromStdString(program + "Styles/Pop"));
    QDir().mkpath(QString::fromStdString(program + "Styles/Jazz"));
    // Only the Jazz folder is made in the data folder, to hold the user's file. The Pop folder is
    // left out, so the copying has to create it.
    QDir().mkpath(QString::fromStdString(data + "Styles/Jazz"));
    const std::vector<uint8_t> pop = StyleFileBytes(*RichOwnStyle());
    TStyleObject swingStyle("Swing", 4, 1, OwnStyleRhythms);
    const std::vector<uint8_t> swing = StyleFileBytes(swingStyle);
    Put("program/Styles/Pop/pop.sty", pop);
    Put("program/Styles/Jazz/swing.sty", swing);
    // Shipped entries are relative to the program's Styles folder. In the list that comes back
    // they must point to the copies in the data folder, or the user's list would depend on where
    // the program is installed.
    WriteTextLines(program + "Styles/Styles.ini", {"[Pop]", "Samba=Pop/pop.sty", "", "[Jazz]", "Swing=Jazz/swing.sty", ""});
    // A file of the user's at a shipped file's place stays.
    Put("data/Styles/Jazz/swing.sty", {'u', 's', 'e', 'r'});

    const TStyleDirList list = LoadStyleDirectory(data, program);
    EXPECT_EQ(list, (TStyleDirList{{"Pop", "Pop", false, {{"Samba", data + "Styles/Pop/pop.sty"}}},
                                   {"Jazz", "Jazz", false, {{"Swing", data + "Styles/Jazz/swing.sty"}}},
                                   {"User", "User", false, {}}}));
    EXPECT_EQ(Contents(data + "Styles.ini"), "[Pop]\r\nSamba=" + data + "Styles/Pop/pop.sty\r\n\r\n[Jazz]\r\nSwing=" +
                                                 data + "Styles/Jazz/swing.sty\r\n\r\n[User]\r\n");
    EXPECT_EQ(Contents(data + "Styles/Pop/pop.sty"), std::string(pop.begin(), pop.end()));
    EXPECT_EQ(Contents(data + "Styles/Jazz/swing.sty"), "user");
    // An existing list is read as it is; a program folder without styles
    // gives a new list of the user's folder alone.
    QFile::remove(QString::fromStdString(data + "Styles/Pop/pop.sty"));
    // The copy was deleted just before. The same list must come back with the file still absent,
    // which shows that the existing Styles.ini was read and that nothing was copied a second time.
    EXPECT_EQ(LoadStyleDirectory(data, program), list);
    EXPECT_EQ(Contents(data + "Styles/Pop/pop.sty"), "<missing>");
    const std::string other = Path("other") + "/";
    // The data folder has to exist for the new list to be written, whereas the program folder
    // named in the next call deliberately does not.
    QDir().mkpath(QString::fromStdString(other));
    EXPECT_EQ(LoadStyleDirectory(other, Path("nowhere") + "/"), (TStyleDirList{{"User", "User", false, {}}}));
}

TEST_F(OwnStyleTest, AStyleListWithoutAFolderIsNamedAndTheShippedStylesStandIn)
{
    // A program folder shipping one style.
    const std::string program = Path("program") + "/";
    QDir().mkpath(QString::fromStdString(program + "Styles/Pop"));
    Put("program/Styles/Pop/pop.sty", StyleFileBytes(*RichOwnStyle()));
    WriteTextLines(program + "Styles/Styles.ini", {"[Pop]", "Samba=Pop/pop.sty", ""});
    struct TCase {
        const char *Name;
        std::string Text;
        const char *Says;   // the warning's reason, German default; null: none
        bool Rewritten;     // the file now holds the shipped list
    };
    const char *empty = "Die Datei ist leer; die mitgelieferten Styles werden angeboten";
    const char *noFolder = "Die Datei nennt keinen Style-Ordner; die mitgelieferten Styles werden angeboten";
    // Lines with nothing but blanks count as an empty file, which is replaced by the shipped list.
    // A file with entries but no folder brings the same styles and a warning, yet its text stays
    // on disk. A folder without entries is a valid list and gives no warning.
    const TCase cases[] = {
        {"empty", "", empty, true},
        {"blank lines", "\r\n  \r\n\r\n", empty, true},
        {"entries before any folder", "Samba=/s/samba.sty\r\n", noFolder, false},
        {"a folder without styles", "[Mine]\r\n", nullptr, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The case's name doubles as its data folder, so no case finds the Styles.ini or the
        // copied styles of the one before.
        const std::string data = Path(c.Name) + "/";
        QDir().mkpath(QString::fromStdString(data));
        const std::string file = data + "Styles.ini";
        Put((std::string(c.Name) + "/Styles.ini").c_str(), std::vector<uint8_t>(c.Text.begin(), c.Text.end()));
        std::unique_ptr<TStyleDirList> styles, favourites;
        const std::vector<std::string> notices = LoadStyleLists(data, data, program, styles, favourites);
        if (!c.Says) {
            EXPECT_TRUE(notices.empty());
            EXPECT_EQ(*styles, (TStyleDirList{{"Mine", "Mine", false, {}}}));
            continue;
        }
        // The two warnings differ in number as well as in text: 18001 when the empty file was
        // replaced, 18002 when the file was left alone.
        EXPECT_EQ(notices, std::vector<std::string>{file + ": " + ErrorText(c.Rewritten ? 18001 : 18002, c.Says, {})});
        EXPECT_EQ(*styles, (TStyleDirList{{"Pop", "Pop", false, {{"Samba", data + "Styles/Pop/pop.sty"}}},
                                          {"User", "User", false, {}}}));
        EXPECT_EQ(StyleFileState(data + "Styles/Pop/pop.sty"), TStyleFileState::Ready) << "the shipped style copied";
        EXPECT_EQ(Contents(file), c.Rewritten ? "[Pop]\r\nSamba=" + data + "Styles/Pop/pop.sty\r\n\r\n[User]\r\n" : c.Text);
    }
}

TEST_F(OwnStyleTest, AStyleListThatIsNotTextIsRefusedNamingFileAndLineAndTheTextLinesStay)
{
    struct TCase {
        const char *Name;
        std::string Bytes;
        int Line;       // the first line that is no text; 0: none
        int NotText;    // lines that are no text
        const char *Kept;
    };
    using namespace std::string_literals;
    // Split at its LF bytes, this gives three pieces, each holding NUL bytes: the folder line, the
    // entry line and the single NUL after the last LF. That is why the case expects three lines
    // that are no text. The binary sample below has no LF and so counts as one line.
    const std::string utf16 = "\xFF\xFE[\0P\0o\0p\0]\0\r\0\n\0A\0=\0a\0.\0s\0t\0y\0\r\0\n\0"s;
    const std::string binary = "MThd\0\0\0\x06\0\x01\0\x02\x01\xE0MTrk\0\0\0\x04\0\xFF\x2F\0"s;
    const TCase cases[] = {
        {"text", "[Pop]\r\nA=/s/a.sty\r\n", 0, 0, "Pop: A=/s/a.sty; "},
        {"a binary line among text", "[Pop]\r\nA=/s/a.sty\r\nB\x01\x02=\0x\r\n[Rock]\r\nC=/s/c.sty\r\n"s, 3, 1,
         "Pop: A=/s/a.sty; Rock: C=/s/c.sty; "},
        // Without a folder the shipped list stands in (here only "User").
        {"UTF-16", utf16, 1, 3, "User: "},
        {"a binary file", binary, 1, 1, "User: "},
    };
    for (const TCase &c : cases) {
        const std::string data = Path(c.Name) + "/";
        QDir().mkpath(QString::fromStdString(data));
        Put((std::string(c.Name) + "/Styles.ini").c_str(), std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end()));
        std::unique_ptr<TStyleDirList> styles, favourites;
        const std::vector<std::string> notices = LoadStyleLists(data, data, Path("nowhere") + "/", styles, favourites);
        const std::string reason = ErrorText(
            14192, "Die Zeile enthält Bytes, die kein Text sind (%1 Zeilen dieser Art, alle ausgelassen)",
            std::to_string(c.NotText));
        std::vector<std::string> expected;
        // There is one notice for the whole file: it names the first bad line and gives the number
        // of such lines. A bad third line costs only that entry, and the folders and entries
        // around it stay.
        if (c.Line > 0)
            expected.push_back(ErrorText(17812, "%1, Zeile %2: %3", data + "Styles.ini", std::to_string(c.Line), reason));
        // In these cases a bad first line goes with a file that has no readable line at all. No
        // folder is left, so a second notice about the shipped styles must follow the first, in
        // this order.
        if (c.Line == 1)
            expected.push_back(data + "Styles.ini: " +
                               ErrorText(18002, "Die Datei nennt keinen Style-Ordner; die mitgelieferten Styles "
                                                "werden angeboten", {}));
        EXPECT_EQ(notices, expected) << c.Name;
        // Flattens the list into one string, so that folders, entries and their order are compared
        // at once: a folder with one entry becomes "Pop: A=/s/a.sty; " and an empty one "User: ".
        std::string kept;
        for (const TStyleDir &dir : *styles) {
            kept += dir.Name + ":";
            for (const TStyleFile &file : dir.Files)
                kept += " " + file.Name + "=" + file.FileName + ";";
            kept += " ";
        }
        EXPECT_EQ(kept, c.Kept) << c.Name;
    }
}

TEST_F(OwnStyleTest, EveryTruncationOfAFileIsRefusedAndTheOldStyleStays)
{
    // Two instruments: a drum with two patterns, a bass with notes and controllers.
    auto rich = RichOwnStyle();
    // Two instruments and a four-letter name keep the file short, since nearly every length of it
    // is written and loaded once. The 200-character name would only add cuts of the same sort.
    rich->Instruments.resize(2);
    rich->Instruments[1]->Name = "Bass";
    const std::vector<uint8_t> bytes = StyleFileBytes(*rich);
    auto style = std::make_unique<TStyleObject>("Alt", uint8_t(4), uint8_t(1), OwnStyleRhythms);
    const TStyleObject *held = style.get();
    // A few cuts in the header (read by the common header's reader), every one
    // in the style; without its last 2 bytes the file is whole: reading leaves them.
    std::vector<size_t> sizes = {2, 5, 60, 325};
    for (size_t size = 326; size + 2 < bytes.size(); ++size)
        sizes.push_back(size);
    for (size_t size : sizes) {
        const std::string path = Put("cut.sty", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)));
        EXPECT_THROW(LoadStyleFile(path, style, OwnStyleRhythms), SonaviaError) << size;
    }
    // The pointer is never reset between the cuts, so a single look after the loop covers them
    // all.
    EXPECT_EQ(style.get(), held);
}

TEST_F(OwnStyleTest, AMissingFileOrAnotherKindGivesADefaultStyleNamedAfterThePath)
{
    for (const std::string &path : {Path("nowhere.sty"), Put("song.sty", StyleBytes().Header(5, 2).Bytes),
                                    Put("text.sty", {'[', 'P', 'o', 'p', ']'})}) {
        // These paths raise no error: the load returns false and supplies a usable default style.
        // Its Name is the path while FileName stays empty, whereas a style that was really read
        // has its path in FileName.
        auto style = Load(path, false);
        EXPECT_EQ(style->Name, path);
        EXPECT_EQ(style->Instruments.size(), 5u);
        EXPECT_EQ(style->Numerator, 4);
        EXPECT_EQ(style->BeatStyle, 1);
        EXPECT_EQ(style->Tempo, 120);
        EXPECT_EQ(style->FileName, "");
    }
}

TEST_F(OwnStyleTest, AFailedSaveKeepsTheOldFileAndModified)
{
    const std::string path = Path("keep.sty");
    Put("keep.sty", {'o', 'l', 'd'});
    struct Case {
        const char *what;
        std::function<void(TStyleObject &)> spoil;
        std::string target;
    };
    // The first two styles fail while their contents are turned into bytes, the other two because
    // the target cannot be written. In the first two the target is the old file itself, so it must
    // not be opened for writing before the bytes are complete.
    const Case cases[] = {
        {"a transpose the 16-bit field cannot hold", [](TStyleObject &s) { s.Instruments[0]->Transpose = 40000; },
         path},
        {"a note that would not read back",
         [](TStyleObject &s) {
             const TAttributeList attributes;
             // The pointer to an attribute list, here a default-constructed one, is what sets this
             // note apart from the notes that other tests save without trouble.
             s.Instruments[0]->Patterns[0]->Notes.AddMsg(0, 0x90, 36, 90, 0, &attributes);
         },
         path},
        {"a folder in the way", [](TStyleObject &) {}, folder.path().toStdString()},
        {"a missing folder", [](TStyleObject &) {}, Path("nothing/here.sty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStyleObject style("Neu", 4, 1, OwnStyleRhythms);
        c.spoil(style);
        style.Modified = true;
        EXPECT_THROW(SaveStyleFile(c.target, style), SonaviaError);
        // Modified may be cleared only once the file is in place. Cleared earlier, it would mark
        // unsaved changes as saved after an error.
        EXPECT_TRUE(style.Modified);
        EXPECT_EQ(Contents(path), "old");
    }
}
