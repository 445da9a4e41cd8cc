// Readers refuse what they cannot read: the file header and the settings
// store, with errors that name the file and where reading stopped.
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "foundation/woxlist.h"
#include "refusalrows.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The version the stores in these tests expect. The test for another version writes 997, so the
// two numbers must stay different.
constexpr int32_t RefusalVersion = 998;

// Runs the given writing steps against a stream in memory and returns the resulting bytes, so that
// each test can describe a file by its fields.
ByteVector Encoded(const std::function<void(ValueWriter &)> &write)
{
    TMemoryStream stream;
    {
        // The inner scope destroys the writer before the bytes are taken from the stream.
        ValueWriter writer(stream);
        write(writer);
    }
    return stream.Bytes();
}

// The defaults are the kind the checking reader is asked for and a header type it accepts; the
// refusal rows start from these bytes and damage them.
ByteVector LibraryHeader(uint8_t kind = 8, uint16_t type = 5)
{
    return Encoded([&](ValueWriter &w) { TFileHeader(kind, type).WriteTo(w); });
}

// ---- the file header ----

TEST(FileHeaderChecks, AHeaderOfTheExpectedKindReads)
{
    TMemoryStream stream(LibraryHeader());
    ValueReader reader(stream);
    const TFileHeader header(reader, 8);
    EXPECT_EQ(header.HeaderType, 5);
    // The header must use up its bytes exactly, or whatever follows it in a real file would be
    // read from the wrong place.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(FileHeaderChecks, WrongMagicKindOrTypeAndShortFilesAreRefused)
{
    struct Row {
        const char *what;
        ByteVector bytes;
        bool invalidValue;   // else a read error
    };
    // The rows rely on the layout: magic word at byte 0, kind at byte 2, header type at byte 3.
    // Wrong values raise EInvalidValue, while bytes that run out raise EReadError.
    const ByteVector good = LibraryHeader();
    ByteVector wrongKind = good;
    wrongKind[2] = 4;
    const Row rows[] = {
        {"wrong magic word", WithWord(good, 0, 401), true},
        {"wrong file kind", wrongKind, true},
        {"header type 0", WithWord(good, 3, 0), true},
        {"header type 9999", WithWord(good, 3, 9999), true},
        {"empty", {}, false},
        {"cut in the version block", ByteVector(good.begin(), good.end() - 1), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TMemoryStream stream(row.bytes);
        ValueReader reader(stream);
        // Kept for comparison: a header refused for its values must not have changed the format
        // the reader goes on with.
        TFileFormat before = reader.Format();
        if (row.invalidValue) {
            EXPECT_THROW(TFileHeader(reader, 8), EInvalidValue);
            EXPECT_EQ(reader.Format(), before) << "the layout is left alone";
        } else {
            EXPECT_THROW(TFileHeader(reader, 8), EReadError);
        }
    }
}

TEST(FileHeaderChecks, TheUncheckedReaderStillRefusesUnknownHeaderTypes)
{
    for (uint16_t type : {0, 6, 400, 9999}) {
        TMemoryStream stream(WithWord(LibraryHeader(), 3, type));
        ValueReader reader(stream);
        // The object needs a name here: TFileHeader(reader) alone would declare a new variable
        // called reader instead of constructing a header from the existing one.
        EXPECT_THROW(TFileHeader header(reader), EInvalidValue) << type;
    }
}

TEST(FileHeaderChecks, RecordTagsAndCountsAreChecked)
{
    // Tags are two bytes, low byte first, so this holds 214 and then 215. The first read succeeds
    // and moves on; the second expects 214 again and meets 215.
    TMemoryStream tags(ByteVector{214, 0, 215, 0});
    ValueReader reader(tags);
    EXPECT_NO_THROW(ReadRecordTag(reader, 214));
    EXPECT_THROW(ReadRecordTag(reader, 214), EInvalidValue);

    // Ten bytes hold 5 items of at least 2 bytes each, but not 6, which would need 12. A count too
    // large for the file is a read error, a negative one an invalid value.
    TMemoryStream ten(ByteVector(10, 0));
    ValueReader counts(ten);
    EXPECT_NO_THROW(CheckItemCount(counts, 5, 2));
    EXPECT_THROW(CheckItemCount(counts, 6, 2), EReadError);
    EXPECT_THROW(CheckItemCount(counts, -1, 2), EInvalidValue);
}

// ---- the settings store ----

class SettingsStoreFiles : public ::testing::Test {
protected:
    std::string PathOf(const char *name) const { return dir_.filePath(name).toStdString(); }

    // The header has the shape of an integer item, with the version where the id would be and the
    // count where the value would be. The count covers the items that follow and not the header
    // itself.
    static void Header(ValueWriter &w, int32_t version, int32_t count)
    {
        w.WriteByte(3);
        w.WriteInteger(version);
        w.WriteInteger(count);
    }

    // A header announcing two items, then integer item 10 with value 1 and string item 11. The
    // kind byte comes first in each: 3 for an integer, 2 for a string.
    static ByteVector Good()
    {
        return Encoded([](ValueWriter &w) {
            Header(w, RefusalVersion, 2);
            w.WriteByte(3);
            w.WriteInteger(10);
            w.WriteInteger(1);
            w.WriteByte(2);
            w.WriteInteger(11);
            w.WriteString("eleven");
        });
    }

    // Gives the file contents for each fault. Folder and Unreadable keep good contents, since
    // there the fault lies in the path and not in the bytes; RunRefusalRow receives the fault as
    // well.
    static ByteVector Faulty(Fault fault)
    {
        ByteVector bytes = Good();
        switch (fault) {
        case Fault::WrongMagic:
            bytes[0] = 'W';   // the header item is an integer item (kind byte 3)
            return bytes;
        case Fault::WrongKind:
            return LibraryHeader();   // another file of the program
        case Fault::UnknownHeaderType:
            // A header item whose version is no integer.
            return Encoded([](ValueWriter &w) {
                // The kind byte promises an integer item, but a string stands in the place of the
                // version.
                w.WriteByte(3);
                w.WriteString("998");
                w.WriteInteger(0);
            });
        case Fault::NegativeCount:
            return Encoded([](ValueWriter &w) { Header(w, RefusalVersion, -1); });
        case Fault::CountBeyondFile:
            return Encoded([](ValueWriter &w) {
                // Announces 1000 items and supplies one, so the count must be held against the
                // bytes that remain.
                Header(w, RefusalVersion, 1000);
                w.WriteByte(3);
                w.WriteInteger(10);
                w.WriteInteger(1);
            });
        case Fault::EmptyFile:
            return {};
        case Fault::Folder:
        case Fault::Unreadable:
            return bytes;
        }
        // Reached only for a value outside the cases above; it keeps each path returning
        // something.
        return bytes;
    }

    QTemporaryDir dir_;
};

// The file fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsStoreRefusals : public SettingsStoreFiles, public ::testing::WithParamInterface<Fault> {};

TEST_P(SettingsStoreRefusals, IsRefusedNamingTheFileAndNothingIsLoadedOrSaved)
{
    const std::string path = PathOf("settings.cfd");
    TConfigFile store(path, RefusalVersion);
    // The first function is the load that must be refused, the second holds the checks for
    // afterwards. A false result means the fault could not be set up, and the row is then skipped
    // instead of counted as passed.
    const bool ran = RunRefusalRow(GetParam(), path, Faulty(GetParam()), [&](const std::string &) { store.Load(); },
                                   [&] {
                                       EXPECT_EQ(store.Count(), 1) << "the header alone";
                                       EXPECT_TRUE(store.Unreadable());
                                       // A changed value gives the store something to save, and
                                       // Save must still throw. Otherwise the file that could not
                                       // be read would be replaced by little more than a header
                                       // and this one item.
                                       store.SetInteger(10, 5);
                                       EXPECT_THROW(store.Save(), EWriteError);
                                   });
    if (!ran)
        GTEST_SKIP() << "an unreadable file cannot be made as root";
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsStoreRefusals, ::testing::ValuesIn(AllFaults), FaultParamName);

TEST_F(SettingsStoreFiles, ReadErrorsNameTheFileAndTheByteOffset)
{
    const std::string path = PathOf("cut.cfd");
    const ByteVector good = Good();
    // Two bytes less cut into the last item, while the header and the first item stay whole.
    PutFileBytes(path, ByteVector(good.begin(), good.end() - 2));
    TConfigFile store(path, RefusalVersion);
    try {
        store.Load();
        FAIL() << "a cut file loaded";
    } catch (const EReadError &e) {
        // The offset is where the data ran out, good.size() - 2, not where the damaged item began.
        // The wording is German, as it is when no language file is loaded.
        const std::string expected = "Stream-Lesefehler (Datei " + path + ", Byte " + std::to_string(good.size() - 2) + ")";
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

// A missing file is not a refusal: the store stays usable, GetInteger returns the default passed
// in, and Save creates the file.
TEST_F(SettingsStoreFiles, AMissingFileGivesTheDefaultsAndIsSaved)
{
    const std::string path = PathOf("new.cfd");
    TConfigFile store(path, RefusalVersion);
    store.Load();
    EXPECT_FALSE(store.Unreadable());
    EXPECT_EQ(store.GetInteger(10, 7), 7);
    store.Save();
    EXPECT_FALSE(FileBytesAt(path).empty());
}

TEST_F(SettingsStoreFiles, AStoreOfAnotherVersionStartsEmptyAsBefore)
{
    const std::string path = PathOf("old.cfd");
    // Version 997 against the expected 998. Unlike a damaged file this is no error, and the store
    // starts with its header alone.
    PutFileBytes(path, Encoded([](ValueWriter &w) { Header(w, 997, 0); }));
    TConfigFile store(path, RefusalVersion);
    store.Load();
    EXPECT_FALSE(store.Unreadable());
    EXPECT_EQ(store.Count(), 1);
}

// ---- the language of the place ----

class PlaceLanguage : public ::testing::Test {
protected:
    // Moving the global out leaves it null, so each test starts with the built-in German texts.
    // TearDown moves the old file back, which frees whatever the test had loaded.
    void SetUp() override { saved_ = std::move(LanguageFile); }
    void TearDown() override { LanguageFile = std::move(saved_); }
    void UseLanguageFile(const char *name)
    {
        // The assignment frees the language file used before, so a test can change the language
        // halfway.
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/" + name, LanguageFileVersion);
        LanguageFile->Load();
    }
    std::unique_ptr<TConfigFile> saved_;
};

// Throws an error, catches it by its base type, adds a place and returns the final text. The outer
// catch names EInvalidValue, so the text comes back only if the rethrow kept the original type.
// The rethrow helpers are called inside the handler, where the error is still the current one.
std::string LocatedText(bool line)
{
    try {
        try {
            throw EInvalidValue();
        } catch (const SonaviaError &) {
            // The call throws, so the byte variant below runs only when line is false.
            if (line)
                RethrowAtLine("/tmp/x.ini", 3);
            RethrowAtByte("/tmp/x.lbr", 17);
        }
    } catch (const EInvalidValue &e) {
        return e.what();
    }
    return {};
}

TEST_F(PlaceLanguage, ThePlaceIsGivenInTheLanguageOfTheProgram)
{
    // Checked before a language file is loaded, so this is the built-in text.
    EXPECT_EQ(LocatedText(false), "Ungültiger Eigenschaftswert (Datei /tmp/x.lbr, Byte 17)");
    UseLanguageFile("s_vanto_d.cfd");
    EXPECT_EQ(LocatedText(true), "Ungültiger Eigenschaftswert (Datei /tmp/x.ini, Zeile 3)");
    UseLanguageFile("s_vanto_gb.cfd");
    EXPECT_EQ(LocatedText(false), "Invalid property value (file /tmp/x.lbr, byte 17)");
    EXPECT_EQ(LocatedText(true), "Invalid property value (file /tmp/x.ini, line 3)");
}

TEST_F(PlaceLanguage, AnErrorIsLocatedOnceAndKeepsItsKind)
{
    try {
        try {
            try {
                throw EReadError();
            } catch (const SonaviaError &) {
                RethrowAtByte("/tmp/inner.cfd", 4);
            }
        } catch (const SonaviaError &) {
            RethrowAtLine("/tmp/outer.lbr", 9);
        }
    } catch (const EReadError &e) {
        EXPECT_EQ(std::string(e.what()), "Stream-Lesefehler (Datei /tmp/inner.cfd, Byte 4)");
        EXPECT_TRUE(e.Located());
    }
}

TEST_F(PlaceLanguage, AFolderIsNamedWhenOpened)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    UseLanguageFile("s_vanto_gb.cfd");
    try {
        // The failure has to come from opening the stream, with the reason in the text, and not
        // from a later read.
        TFileStream stream(path, TFileStream::OpenRead);
        FAIL() << "a folder opened";
    } catch (const EReadError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": is a folder");
    }
}

// What lies at a path, named when it is no regular file: when it is read,
// when a save would replace it, and when asked. Nothing waits on a pipe.
TEST_F(PlaceLanguage, WhatIsNoRegularFileIsNamedAndNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    UseLanguageFile("s_vanto_gb.cfd");
    ASSERT_EQ(mkfifo((folder + "pipe").c_str(), 0644), 0);
    // A link to an existing device gives a device row without the rights needed to create one.
    ASSERT_EQ(symlink("/dev/zero", (folder + "zero").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "sub").c_str(), 0755), 0);
    // The row for this link expects the reason of the pipe behind it, so links are followed.
    ASSERT_EQ(symlink((folder + "pipe").c_str(), (folder + "link").c_str()), 0);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder + "socket";
    // A socket address holds only a short path, and the strict comparison leaves room for the
    // closing zero. The copy and bind run only if the path fits; otherwise haveSocket is false and
    // the socket row is left out.
    const bool haveSocket = fd >= 0 && socketPath.size() < sizeof address.sun_path &&
                            (std::copy(socketPath.begin(), socketPath.end(), address.sun_path),
                             bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    {
        // The scope destroys the committed stream before the rows examine the path.
        TFileStream file(folder + "file", TFileStream::Create);
        file.Write("x", 1);
        file.Commit();
    }
    const struct {
        const char *Name;
        const char *Reason;   // empty: a file that is read and replaced
    } rows[] = {
        {"pipe", "is a named pipe (FIFO)"}, {"link", "is a named pipe (FIFO)"}, {"zero", "is a device"},
        {"sub", "is a folder"},             {"socket", "is a socket"},          {"file", ""},
        {"missing", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        if (std::string(row.Name) == "socket" && !haveSocket)
            continue;
        const std::string path = folder + row.Name;
        EXPECT_EQ(NotAFileReason(path), row.Reason);
        // An empty reason marks a regular or a missing file, for which there is no refusal to
        // test.
        if (!*row.Reason)
            continue;
        try {
            // Opening a pipe for reading normally blocks until a writer appears, so its type must
            // be found out first or this test would hang.
            TFileStream stream(path, TFileStream::OpenRead);
            ADD_FAILURE() << "opened";
        } catch (const EReadError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": " + row.Reason);
        }
        try {
            // Create must refuse as soon as the stream is constructed, before anything could be
            // written or committed over the path.
            TFileStream stream(path, TFileStream::Create);
            ADD_FAILURE() << "would be replaced";
        } catch (const EWriteError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + path + ": " + row.Reason);
        }
    }
    struct stat info {};
    // lstat looks at the link itself and not at its target, so this shows that the link is still
    // there; the pipe is then checked by its own path.
    EXPECT_EQ(lstat((folder + "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(stat((folder + "pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (fd >= 0)
        close(fd);
}

} // namespace
