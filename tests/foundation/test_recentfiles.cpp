/*
 * Each test writes a small FileHistory.ini, loads it into a TFileList and checks the entries,
 * their statuses and, after a save, the bytes on disk. The fixture points four shared globals at a
 * temporary folder, and the list picks up its paths and status texts from them. A test therefore
 * writes to ConfigFolder before LoadHistory and reads the file back after SaveHistory. The line
 * parser is tested on its own, without files.
 */
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/translate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Indentation and CRLF line ends are part of the expected format: the round trip test compares the
// saved file with this text byte for byte. A change here has to match what SaveHistory writes.
std::string Block(const std::string &date, const std::string &file)
{
    return "[Items]\r\n  LastOpenDate=" + date + "\r\n  FileName=" + file + "\r\n[/Items]\r\n";
}

// Points the history at temporary data and configuration folders and sets the
// two status texts; everything is put back afterwards.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("data"));
        QDir().mkpath(dir.filePath("config"));
        // The globals are saved before the first one is overwritten, and TearDown restores them by
        // index, so both lists must keep the same order.
        saved = {DataFolder, ConfigFolder, FileMissingText, FileBeyondLimitText};
        // The closing slash is needed because the file name is appended directly to the folder.
        DataFolder = dir.filePath("data").toStdString() + "/";
        ConfigFolder = dir.filePath("config").toStdString() + "/";
        // Marker texts that cannot be mistaken for a date, so FileDate shows which of the two
        // cases was taken.
        FileMissingText = "<missing>";
        FileBeyondLimitText = "<beyond>";
    }
    void TearDown() override
    {
        DataFolder = saved[0];
        ConfigFolder = saved[1];
        FileMissingText = saved[2];
        FileBeyondLimitText = saved[3];
    }

    // Returns the path in the temporary folder whether or not the file is created; with create
    // false it serves as a path to a missing file.
    std::string Song(const std::string &name, bool create)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        if (create) {
            QFile file(QString::fromStdString(path));
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // be used in a function that returns a string.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    }

    // The file is opened without text translation, so CRLF reaches the disk unchanged, and earlier
    // contents are replaced. A failed ASSERT leaves only this helper; the calling test runs on.
    static void Write(const std::string &folder, const std::string &text)
    {
        QFile file(QString::fromStdString(folder + "FileHistory.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }

    static std::string Read(const std::string &folder)
    {
        QFile file(QString::fromStdString(folder + "FileHistory.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
    }

    // The folder is deleted with the fixture object, which is after TearDown has put the globals
    // back.
    QTemporaryDir dir;
    std::array<std::string, 4> saved;
};

std::string Today()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

} // namespace

// Kind 0 covers whatever is not recognised. The indentation counts: two blanks before FileName
// give kind 4, one blank gives 0. The value starts after the first '=', so a path may itself
// contain that sign.
TEST(FileHistoryLines, LineKindsAndValues)
{
    const struct { const char *line; int kind; const char *value; } cases[] = {
        {"[Items]", 1, ""},
        {"  [Items] trailing", 1, ""},
        {"[/Items]", 2, ""},
        {"  LastOpenDate=01.02.2024", 3, "01.02.2024"},
        {"  FileName=/songs/a=b.tsn", 4, "/songs/a=b.tsn"},
        {" FileName=/one/blank.tsn", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        // A fresh text for each case, so that kinds without a value must leave it empty.
        std::string value;
        EXPECT_EQ(FileHistoryLineKind(c.line, value), c.kind) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST_F(History, EntriesAfterTheHundredthStayUncheckedAndAreWrittenBack)
{
    std::string text;
    // Even numbers exist on disk, odd ones do not. The pattern goes on past entry 100, so
    // song100.tsn exists and yet must be reported as beyond the limit, which shows that the load
    // did not look it up.
    for (int i = 0; i < 150; ++i)
        text += Block("d" + std::to_string(i), Song("song" + std::to_string(i) + ".tsn", i % 2 == 0));
    Write(ConfigFolder, text);

    TFileList list;
    list.LoadHistory();
    ASSERT_EQ(list.Count(), 150);
    for (int i = 0; i < 150; ++i) {
        const TFileItem &item = *list.Entry(i);
        EXPECT_EQ(item.LastOpenDate, "d" + std::to_string(i));
        if (i >= 100) {
            EXPECT_EQ(item.Status, fhsBeyondLimit) << i;
            EXPECT_EQ(item.FileDate, "<beyond>") << i;
        } else if (i % 2 == 0) {
            EXPECT_EQ(item.Status, fhsExists) << i;
            // Searched for and not compared, since the date may be only a part of the text.
            EXPECT_NE(item.FileDate.find(Today()), std::string::npos) << item.FileDate;
        } else {
            EXPECT_EQ(item.Status, fhsMissing) << i;
            EXPECT_EQ(item.FileDate, "<missing>") << i;
        }
    }
    list.SaveHistory();
    EXPECT_EQ(Read(ConfigFolder), text);

    // RefreshStatus also looks up the entries the load left out: 100 exists, 101 does not.
    list.RefreshStatus();
    EXPECT_EQ(list.Entry(100)->Status, fhsExists);
    EXPECT_EQ(list.Entry(101)->Status, fhsMissing);
    EXPECT_EQ(list.Entry(101)->FileDate, "<missing>");
}

TEST_F(History, ALaterBlockOfTheSameFileIsDroppedButCounted)
{
    // Two blocks for one path and 99 others make 101 blocks but 100 entries. After the dropped
    // second block, entry i comes from block i + 2, so entry 98 is block 100 and still checked,
    // while entry 99 is block 101. The limit counts blocks read, not entries kept.
    std::string text = Block("first", "/a.tsn") + Block("second", "/a.tsn");
    for (int i = 0; i < 99; ++i)
        text += Block("x", "/n" + std::to_string(i) + ".tsn");
    Write(ConfigFolder, text);
    TFileList list;
    list.LoadHistory();
    ASSERT_EQ(list.Count(), 100);
    EXPECT_EQ(list.Entry(0)->LastOpenDate, "first");
    EXPECT_EQ(list.Entry(98)->Status, fhsMissing);
    EXPECT_EQ(list.Entry(99)->Status, fhsBeyondLimit);   // the 101st block
}

TEST_F(History, UnclosedBlocks)
{
    // The second [Items] does not discard the name already read, so name and date end up in one
    // entry. The extra [/Items] adds nothing, and the last block is lost because it is not closed.
    // Plain LF line ends are accepted too.
    Write(ConfigFolder,
          "junk line\n[Items]\n  FileName=/a.tsn\n[Items]\n  LastOpenDate=late\n[/Items]\n"
          "[/Items]\n[Items]\n  FileName=/dropped.tsn\n");
    TFileList list;
    list.LoadHistory();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(0)->FileName, "/a.tsn");
    EXPECT_EQ(list.Entry(0)->LastOpenDate, "late");
}

TEST_F(History, OnlyTheConfigurationFolderIsReadAndWritten)
{
    // An earlier place is moved by the start, never read here.
    Write(DataFolder, Block("d", "/old.tsn"));
    // Different paths in the two folders reveal which file was loaded.
    Write(ConfigFolder, Block("d", "/kept.tsn"));
    TFileList list;
    list.LoadHistory();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.LastFileName(), "/kept.tsn");
    list.AddToTop("/new.tsn");
    list.SaveHistory();
    EXPECT_EQ(Read(DataFolder), Block("d", "/old.tsn"));

    Write(ConfigFolder, Block("d", "/main.tsn"));
    TFileList again;
    again.LoadHistory();
    EXPECT_EQ(again.LastFileName(), "/main.tsn");
}

// A missing history file is no error, and asking for the last name of an empty list gives an empty
// text.
TEST_F(History, NoFileGivesAnEmptyList)
{
    TFileList list;
    list.LoadHistory();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LastFileName(), "");
}

TEST_F(History, AddToTopMovesAnExistingPathAndKeepsLetterCase)
{
    const std::string existing = Song("there.tsn", true);
    Write(ConfigFolder, Block("old", "/x/A.tsn") + Block("old", existing) + Block("old", "/x/b.tsn"));
    TFileList list;
    list.LoadHistory();
    // The list starts as A, there, b. Moving the existing path gives there, A, b; the next call
    // adds /x/a.tsn in front as a fourth entry, since it differs from /x/A.tsn by letter case.
    list.AddToTop(existing);
    list.AddToTop("/x/a.tsn");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.FileNameAt(0), "/x/a.tsn");
    EXPECT_EQ(list.FileNameAt(1), existing);
    EXPECT_EQ(list.FileNameAt(2), "/x/A.tsn");
    EXPECT_EQ(list.FileNameAt(3), "/x/b.tsn");
    // An index past either end gives an empty text.
    EXPECT_EQ(list.FileNameAt(4), "");
    EXPECT_EQ(list.FileNameAt(-1), "");
    EXPECT_EQ(list.Entry(1)->LastOpenDate, Today());
    EXPECT_EQ(list.Entry(1)->Status, fhsNew);
    EXPECT_NE(list.Entry(1)->FileDate.find(Today()), std::string::npos);
    EXPECT_EQ(list.Entry(0)->FileDate, Today());   // no file: today's date
}

TEST_F(History, AFailedSaveKeepsTheOldFile)
{
    Write(ConfigFolder, Block("d", "/kept.tsn"));
    TFileList list;
    list.AddToTop("/new.tsn");
    // Only the global is redirected. The save must fail here, and the file in the first folder is
    // then read through a rebuilt path because ConfigFolder no longer leads to it.
    ConfigFolder = dir.filePath("no/such/folder/").toStdString();
    EXPECT_ANY_THROW(list.SaveHistory());
    EXPECT_EQ(Read(dir.filePath("config").toStdString() + "/"), Block("d", "/kept.tsn"));
}
