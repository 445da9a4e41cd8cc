// The instrument library, device file and meta-event library readers refuse
// what they cannot read, with errors that name the file and the place; only
// a missing file gives a default.
#include "../foundation/refusalrows.h"
#include "foundation/textfile.h"
#include "instrtestutil.h"

#include <QTemporaryDir>

namespace {

using Lines = std::vector<std::string>;

// Measures the header by writing one into memory, so the offsets below follow its layout instead
// of repeating a number. The format has to be the one the file was saved with: 4 for libraries, 3
// for devices.
size_t HeaderSize(int16_t format)
{
    return WriteBytes([&](ValueWriter &w) { TFileHeader(LibraryFileKind, uint16_t(format)).WriteTo(w); },
                      TFileFormat::Of(format))
        .size();
}

// Ends each line with CR LF, the last one included.
ByteVector LinesAsBytes(const Lines &lines)
{
    ByteVector bytes;
    for (const std::string &line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

// Both words of a list header at the offset.
ByteVector WithListCount(ByteVector bytes, size_t at, uint16_t count)
{
    // The count stands twice in a row, so both words are changed. A header of 3, 3, 8 becomes
    // 60000, 60000, 8; the third word stays as it was.
    return WithWord(WithWord(std::move(bytes), at, count), at + 2, count);
}

// Supplies intact files in binary and text form, from which the tests make damaged ones. The
// binary ones are written to disk by the real writers and read back, so the damage is done to
// genuine output. Each test gets its own fixture object and with it its own folder.
class InstrumentFiles : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // The bytes a writer puts into a file.
    template <class Save> ByteVector Saved(const std::string &name, Save save)
    {
        const std::string path = Path(name);
        save(path);
        return FileBytesAt(path);
    }

    ByteVector BinaryLibrary()
    {
        auto library = CreateGMInstrLib("", "gm.lbr");
        // The format number has to match the HeaderSize(4) used for the offsets into this file.
        return Saved("good.lbr", [&](const std::string &path) { SaveInstrLib(path, 4, *library); });
    }

    ByteVector BinaryDevice()
    {
        TOutDevice device("Synth", 0, dtMidiOut, false);
        // Likewise tied to HeaderSize(3) in the device tests.
        return Saved("good.dev", [&](const std::string &path) { SaveOutDeviceFile(path, 3, device); });
    }

    Lines TextDevice()
    {
        TOutDevice device("Synth", 0, dtMidiOut, false);
        Lines lines;
        device.WriteText(lines, "");
        return lines;
    }

    Lines TextLibrary()
    {
        return CreateGMInstrLib("", "gm.lbr")->TextLines();
    }

    InstrStateGuard guard;
    // Deletes the folder and the files in it when the fixture is destroyed, so tests can reuse
    // file names.
    QTemporaryDir dir;
};

// Adds a Fault parameter to a fixture. The base has to derive from ::testing::Test itself, because
// WithParamInterface supplies only the parameter.
template <class Base> class Refusals : public Base, public ::testing::WithParamInterface<Fault> {};

// ---- binary library ----

class LibraryRefusals : public Refusals<InstrumentFiles> {
protected:
    // Damages an intact library at one place per fault, so the refusal can be put down to that
    // place. Faults that do not concern the content, such as Folder and Unreadable, get the intact
    // bytes.
    ByteVector Faulty(Fault fault)
    {
        ByteVector good = BinaryLibrary();
        const size_t devices = HeaderSize(4) + 2;   // behind the library's record tag
        switch (fault) {
        case Fault::WrongMagic: return WithWord(good, 0, 401);
        // The kind is the single byte at offset 2, between the magic word at 0 and the header type
        // at 3.
        case Fault::WrongKind: good[2] = 4; return good;
        case Fault::UnknownHeaderType: return WithWord(good, 3, 9999);
        // 0xFFFF is -1 when read as a signed 16-bit number.
        case Fault::NegativeCount: return WithListCount(good, devices, 0xFFFF);
        case Fault::CountBeyondFile: return WithListCount(good, devices, 60000);
        case Fault::EmptyFile: return {};
        default: return good;
        }
    }
};

TEST_P(LibraryRefusals, IsRefusedNamingTheFileAndNothingIsLoaded)
{
    const std::string path = Path("library.lbr");
    // A false result means that the row could not be set up, so the test is skipped instead of
    // passing without having checked anything.
    if (!RunRefusalRow(GetParam(), path, Faulty(GetParam()),
                       [&](const std::string &p) { LoadInstrLib(dir.path().toStdString(), p, {}); }))
        GTEST_SKIP() << "an unreadable file cannot be made as root";
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryRefusals, ::testing::ValuesIn(AllFaults), FaultParamName);

// ---- binary device file ----

class BinaryDeviceRefusals : public Refusals<InstrumentFiles> {
protected:
    ByteVector Faulty(Fault fault)
    {
        ByteVector good = BinaryDevice();
        // The family list of the three default families.
        const size_t families = FindBytes(good, {3, 0, 3, 0, 8, 0}, HeaderSize(3));
        switch (fault) {
        case Fault::WrongMagic: return WithWord(good, 0, 401);
        case Fault::WrongKind: good[2] = 4; return good;
        case Fault::UnknownHeaderType: return WithWord(good, 3, 9999);
        case Fault::NegativeCount: return WithListCount(good, families, 0xFFFF);
        case Fault::CountBeyondFile: return WithListCount(good, families, 60000);
        case Fault::EmptyFile: return {};
        default: return good;
        }
    }
};

TEST_P(BinaryDeviceRefusals, IsRefusedNamingTheFileAndNothingIsLoaded)
{
    const std::string path = Path("device.dev");
    // Calls the binary loader directly, whereas the text rows below go through LoadOutDeviceFile.
    if (!RunRefusalRow(GetParam(), path, Faulty(GetParam()),
                       [&](const std::string &p) { LoadBinaryOutDeviceFile(p, {}); }))
        GTEST_SKIP() << "an unreadable file cannot be made as root";
}

INSTANTIATE_TEST_SUITE_P(Rows, BinaryDeviceRefusals, ::testing::ValuesIn(AllFaults), FaultParamName);

// ---- text device file ----

// A text file has no magic word, header type or counts; the rows stand for
// what takes their place: the opening tag on the first line, a file of
// another kind or form, a value below its field's range, and a block that
// ends before its closing tag.
class TextDeviceRefusals : public Refusals<InstrumentFiles> {
protected:
    ByteVector Faulty(Fault fault)
    {
        Lines good = TextDevice();
        switch (fault) {
        case Fault::WrongMagic: return LinesAsBytes({"Hello", "World"});
        case Fault::WrongKind: return LinesAsBytes(TextLibrary());
        case Fault::UnknownHeaderType: return BinaryDevice();
        case Fault::NegativeCount: return LinesAsBytes({"<OutDevice>", " OutDev_DrumCh=-1", "</OutDevice>"});
        // The last line is the closing tag; everything before it stays intact.
        case Fault::CountBeyondFile: good.pop_back(); return LinesAsBytes(good);
        case Fault::EmptyFile: return {};
        default: return LinesAsBytes(good);
        }
    }
};

TEST_P(TextDeviceRefusals, IsRefusedNamingTheFileAndNothingIsLoaded)
{
    const std::string path = Path("device.dev");
    if (!RunRefusalRow(GetParam(), path, Faulty(GetParam()), [&](const std::string &p) { LoadOutDeviceFile(p); }))
        GTEST_SKIP() << "an unreadable file cannot be made as root";
}

INSTANTIATE_TEST_SUITE_P(Rows, TextDeviceRefusals, ::testing::ValuesIn(AllFaults), FaultParamName);

// ---- Metas.ini ----

// Metas.ini has no header and no counts, and an empty file is an empty
// library; the rows that apply are another file kind or form, a folder and
// an unreadable file.
class MetaLibraryRefusals : public Refusals<InstrumentFiles> {};

TEST_P(MetaLibraryRefusals, IsRefusedNamingTheFileAndNothingIsLoaded)
{
    const Fault fault = GetParam();
    // One valid template, so the Folder and Unreadable rows cannot fail because of the content.
    ByteVector bytes = LinesAsBytes({"Tempo=81,FF[Meta]51[Type]03[Length]"});
    if (fault == Fault::WrongMagic)
        bytes = BinaryLibrary();
    else if (fault == Fault::WrongKind)
        bytes = LinesAsBytes(TextLibrary());
    const std::string path = Path("Metas.ini");
    // The constructor does the loading, so creating the object is the whole call under test.
    if (!RunRefusalRow(fault, path, bytes, [&](const std::string &p) { TMetaLibrary library(p); }))
        GTEST_SKIP() << "an unreadable file cannot be made as root";
}

INSTANTIATE_TEST_SUITE_P(Rows, MetaLibraryRefusals,
                         ::testing::Values(Fault::WrongMagic, Fault::WrongKind, Fault::Folder, Fault::Unreadable),
                         FaultParamName);

// ---- places, tags and defaults ----

TEST_F(InstrumentFiles, ErrorsGiveTheByteOffsetOrTheLine)
{
    const std::string binary = Path("cut.lbr");
    const ByteVector good = BinaryLibrary();
    // Three bytes behind the header are the two of the record tag and half of the list's first
    // word, so the data runs out in the middle of a word. The offset expected below equals the
    // length of the cut file.
    PutFileBytes(binary, ByteVector(good.begin(), good.begin() + long(HeaderSize(4) + 3)));
    try {
        LoadInstrLib("", binary, {});
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Stream-Lesefehler (Datei " + binary + ", Byte " + std::to_string(HeaderSize(4) + 3) + ")");
    }
    const std::string text = Path("range.dev");
    // 70000 is above 65535, the largest 16-bit value. The key stands on the third line, and the
    // message counts lines from 1.
    WriteTextLines(text, {"<OutDevice>", " DevName='Synth'", " OutDev_Flag=70000", "</OutDevice>"});
    try {
        LoadOutDeviceFile(text);
        FAIL();
    } catch (const ERangeError &e) {
        EXPECT_NE(std::string(e.what()).find("(Datei " + text + ", Zeile 3)"), std::string::npos) << e.what();
    }
}

TEST_F(InstrumentFiles, RecordTagsAreChecked)
{
    const size_t device = HeaderSize(3);
    // The tag of a device file follows the header directly. The one written here is a valid tag,
    // but of the wrong record.
    PutFileBytes(Path("in.dev"), WithWord(BinaryDevice(), device, rtInDevice));
    EXPECT_THROW(LoadBinaryOutDeviceFile(Path("in.dev"), {}), EInvalidValue);

    // The first device of the library, behind its tag and the list header.
    const size_t first = HeaderSize(4) + 2 + 6;
    ByteVector library = BinaryLibrary();
    // Makes sure the offset really hits a tag before it is overwritten; otherwise the test could
    // pass because of some other damage.
    ASSERT_EQ(library[first], rtInDevice);
    PutFileBytes(Path("tag.lbr"), WithWord(library, first, 999));
    EXPECT_THROW(LoadInstrLib("", Path("tag.lbr"), {}), EInvalidValue);
    PutFileBytes(Path("lib.lbr"), WithWord(library, HeaderSize(4), rtOutDevice));
    EXPECT_THROW(LoadInstrLib("", Path("lib.lbr"), {}), EInvalidValue);
}

TEST_F(InstrumentFiles, ATextLibraryCutBeforeItsClosingTagIsRefused)
{
    Lines lines = TextLibrary();
    lines.pop_back();
    WriteTextLines(Path("cut.lbr"), lines);
    EXPECT_THROW(LoadInstrLib("", Path("cut.lbr"), {}), EReadError);
    // Puts back exactly the line removed above. That the file then loads shows that the missing
    // tag alone caused the refusal.
    lines.push_back("</WOX Library>");
    WriteTextLines(Path("whole.lbr"), lines);
    EXPECT_EQ(LoadInstrLib("", Path("whole.lbr"), {})->DeviceCount(), 2);
}

TEST_F(InstrumentFiles, OnlyMissingFilesGiveDefaults)
{
    auto library = LoadInstrLib("", Path("none.lbr"), {});
    // The default library takes the path asked for as its name.
    EXPECT_EQ(library->LibName, Path("none.lbr"));
    EXPECT_EQ(LoadOutDeviceFile(Path("none.dev"))->DevName, "new");
    TMetaLibrary metas(Path("none.ini"));
    EXPECT_EQ(metas.Count(), 0);

    // An empty Metas.ini is an empty library: the format has no header.
    PutFileBytes(Path("empty.ini"), {});
    EXPECT_EQ(TMetaLibrary(Path("empty.ini")).Count(), 0);
}

TEST_F(InstrumentFiles, AMetasFileWithSomeDamagedLinesKeepsTheRest)
{
    // The damaged line stands between two good ones, so the count of 2 shows that reading goes on
    // behind it.
    WriteTextLines(Path("Metas.ini"), {"Tempo=81,FF[Meta]51[Type]03[Length]", "damaged", "Text=1,FF[Meta]01[Type]"});
    TMetaLibrary library(Path("Metas.ini"));
    EXPECT_EQ(library.Count(), 2);
    EXPECT_EQ(library.SkippedLines, 1);

    WriteTextLines(Path("none.ini"), {"", "damaged", "also damaged"});
    try {
        TMetaLibrary refused(Path("none.ini"));
        FAIL() << "a file without any template loaded";
    } catch (const EInvalidValue &e) {
        EXPECT_NE(std::string(e.what()).find("(Datei " + Path("none.ini") + ", Zeile 2)"), std::string::npos)
            << e.what();
    }
}

} // namespace
