// The list of open songs: work file names, the backup of changed songs to
// their work files (and only there), what a failed backup leaves, crash
// recovery from the work files, opening, finding and closing songs.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "song/events/inlinecodes.h"
#include "support/songtext.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The settings key the view state tests use: one stores 1 under it and expects to find 1 in
// ViewState.ViewKind of an opened song, the other reads it after songs are closed. It has to be
// the number the song list itself reads and writes, or both tests fail.
constexpr int32_t ViewKindSetting = 1110;

// Lists plain files only, sorted by name, so a result can be compared with a fixed vector. Hidden
// files are included so that a leftover temporary file with a leading dot shows up too. Subfolders
// are left out, and a folder that does not exist gives an empty list.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// The text form as the writer puts it in a file.
std::string FileText(TTapeSong &song)
{
    // The tests compare this text byte for byte with a work file, so the line ends have to be
    // those of the file.
    return SongTextOf(song, "\r\n");
}

// A changed song as the editors leave it, named after the user's file.
std::unique_ptr<TTapeSong> ChangedSong(const std::string &userFile, int32_t saveFormat)
{
    auto song = BuildFixtureSong(userFile);
    song->SaveFormat = saveFormat;
    // Both flags are needed for the backup to take the song. Unsaved is left as the fixture has
    // it, so that a test can see whether the backup sets it.
    song->Modified = true;
    song->BackupPending = true;
    return song;
}

// The settings store of the program for one test, an empty one in memory.
class TScopedSettings {
public:
    // The program's store is moved into saved_ before the body runs. Doing it the other way round
    // would destroy that store when the new one is assigned.
    explicit TScopedSettings(const std::string &path) : saved_(std::move(SettingsFile))
    {
        SettingsFile = std::make_unique<TConfigFile>(path, SettingsFileVersion);
    }
    // Runs on every way out of the test, also when a failed ASSERT returns early, so later tests
    // find the store that was there before. The assignment destroys the store of this test.
    ~TScopedSettings() { SettingsFile = std::move(saved_); }
private:
    std::unique_ptr<TConfigFile> saved_;
};

// A new fixture is made for each test, so the list starts without songs and its work file counter
// at 0. Work files and user's files have separate folders, which lets a test list one without
// seeing the other.
class SongList : public ::testing::Test {
protected:
    // Only the path is set. The tests using this folder do not create it themselves, so a backup
    // has to cope with a folder that is not there yet.
    void SetUp() override { List.WorkFolder = Folder.Path("work"); }

    std::string Work(const std::string &name) const { return Folder.Path("work/" + name); }
    std::string User(const std::string &name) const { return Folder.Path("songs/" + name); }

    // The user's own file of a song as saved before the change.
    void PutUserFile(const std::string &name, const std::string &bytes)
    {
        // mkpath also succeeds when the folder exists already, so a test can put several files one
        // after the other.
        QDir().mkpath(QString::fromStdString(Folder.Path("songs")));
        PutFileBytes(User(name), bytes);
    }

    // Declared before List and therefore destroyed after it: the folder object still exists while
    // the list and its songs go.
    TTestFolder Folder;
    TTapeSongList List;
};

TEST_F(SongList, WorkFileNamesCountFrom00To99AndWrap)
{
    std::vector<std::string> names;
    // One call more than there are names: calls 1 to 100 give 00 to 99, and call 101 shows the
    // wrap. No song is open here, so no name is passed over.
    for (int i = 0; i < 101; ++i)
        names.push_back(List.NextWorkFileName());
    EXPECT_EQ(names[0], Work("Temp00.tsn"));
    EXPECT_EQ(names[7], Work("Temp07.tsn"));
    EXPECT_EQ(names[10], Work("Temp10.tsn"));
    EXPECT_EQ(names[99], Work("Temp99.tsn"));
    EXPECT_EQ(names[100], Work("Temp00.tsn")) << "the 101st name is the first again";
    // The counter holds the number to be tried next. After 101 calls it has gone through 99 back
    // to 0, and handing out 00 again moved it to 1.
    EXPECT_EQ(List.WorkFileCounter, 1);

    TTapeSongList other;
    other.WorkFolder = "/w/";
    EXPECT_EQ(other.NextWorkFileName(), "/w/Temp00.tsn") << "no doubled separator";
    // An empty folder gives a bare file name without a separator. Changing the folder does not
    // restart the count: 00 was used under /w/, so 01 follows.
    other.WorkFolder.clear();
    EXPECT_EQ(other.NextWorkFileName(), "Temp01.tsn");
}

TEST_F(SongList, AfterTheWrapANameAnOpenSongHoldsIsPassedOver)
{
    TTapeSong &kept = List.AddSong(std::make_unique<TTapeSong>("a.tsn"));
    // The first song took 00, and these 99 calls use up 01 to 99, which brings the counter back to
    // 0. The next song finds 00 held by an open song and gets 01. That name was handed out before,
    // but no open song holds it, so it is free again.
    for (int i = 1; i < TTapeSongList::WorkFileCount; ++i)
        List.NextWorkFileName();
    TTapeSong &next = List.AddSong(std::make_unique<TTapeSong>("b.tsn"));
    EXPECT_EQ(kept.WorkFileName, Work("Temp00.tsn"));
    EXPECT_EQ(next.WorkFileName, Work("Temp01.tsn"));
    EXPECT_EQ(List.NextWorkFileName(), Work("Temp02.tsn"));
}

TEST_F(SongList, AddedSongsGetTheNextWorkFileEach)
{
    // Both references are used after the second song was added, so a song must keep its address
    // while the list grows.
    TTapeSong &first = List.AddSong(std::make_unique<TTapeSong>("a.tsn"));
    TTapeSong &second = List.AddSong(std::make_unique<TTapeSong>("b.tsn"));
    EXPECT_EQ(first.WorkFileName, Work("Temp00.tsn"));
    EXPECT_EQ(second.WorkFileName, Work("Temp01.tsn"));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Song(1), &second);
    EXPECT_EQ(List.IndexOf(&first), 0);
    // An index outside the list, on either side, gives a null pointer and no exception, so callers
    // can test the result.
    EXPECT_EQ(List.Song(2), nullptr);
    EXPECT_EQ(List.Song(-1), nullptr);
    EXPECT_TRUE(FilesIn(Folder.Path("work")).empty()) << "a name is handed out, no file written";
}

// Whatever form the user's file has, the backup writes the whole song in the
// text form to the work file and leaves the user's file alone.
TEST_F(SongList, TheBackupWritesEveryChangedSongToItsWorkFileInTheTextFormAndOnlyThere)
{
    struct {
        const char *Form;
        int32_t SaveFormat;
        bool UserFileExists;
    } cases[] = {
        {"text", 5, true},
        {"binary of header type 4", 4, true},
        {"binary of header type 3", 3, true},
        {"binary of header types 1 and 2", 2, true},
        {"a new song never saved", 4, false},
    };
    // Each case has its own folder and its own list, which is why the work file is Temp00.tsn
    // every time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Form);
        TTestFolder folder;
        TTapeSongList list;
        list.WorkFolder = folder.Path("work");
        const std::string userFile = folder.Path("mine.tsn");
        if (c.UserFileExists)
            PutFileBytes(userFile, "as the user saved it");
        TTapeSong &song = list.AddSong(ChangedSong(userFile, c.SaveFormat));

        list.BackupModified();

        EXPECT_EQ(FilesIn(folder.Path("work")), std::vector<std::string>{"Temp00.tsn"}) << "no temporary file is left";
        EXPECT_EQ(FileBytes(song.WorkFileName), FileText(song));
        if (c.UserFileExists) {
            EXPECT_EQ(FileBytes(userFile), "as the user saved it");
        }
        // The work folder lies in this folder too but is not counted, because FilesIn lists files
        // only. What remains is the user's file, or nothing for the song never saved.
        EXPECT_EQ(FilesIn(folder.Path("")).size(), c.UserFileExists ? 1u : 0u) << "nothing else beside the user's file";
        EXPECT_FALSE(song.Modified);
        EXPECT_TRUE(song.Unsaved) << "the user's file still lacks the change";
        // The backup clears Modified but not this flag, so an editor's next change only has to set
        // Modified for the song to be written again.
        EXPECT_TRUE(song.BackupPending);
        EXPECT_EQ(song.SaveFormat, c.SaveFormat) << "saving keeps the user's form";
        EXPECT_EQ(song.SongName, userFile);
    }
}

TEST_F(SongList, TheBackupKeepsWhatTheBinaryFormWouldDrop)
{
    TTapeSong &song = List.AddSong(ChangedSong(User("verse.tsn"), 4));
    // A verse number beside a font code: the binary form cannot hold both.
    song.Track(2)->Parts->Part(0)->Lyrics->AddText(200, 3, BuildFontCode("la", 1, true, false, false, false, 8, "Arial"),
                                                   false);
    // Shows that this song really is one the binary form refuses. Without this check the rest
    // would not prove that the backup avoids that form, though SaveFormat is 4.
    EXPECT_THROW(SaveSongBinary(Folder.Path("binary.tsn"), song), EWriteError);
    List.BackupModified();
    std::unique_ptr<TTapeSong> read;
    // The last argument keeps the name stored in the text. The song is then called after the
    // user's file and not after the work file it was read from.
    ASSERT_TRUE(OpenSongFile(song.WorkFileName, read, true));
    EXPECT_EQ(read->SongName, User("verse.tsn"));
    const TStrCounterColl &lyrics = *read->Track(2)->Parts->Part(0)->Lyrics;
    // An ASSERT, since the next line reads entry 2, which exists only if the added text came back.
    // Its suffix code 3 is the verse number passed to AddText above.
    ASSERT_EQ(lyrics.Count(), 3);
    EXPECT_EQ(lyrics.Entry(2)->GetSuffixCode(), 3);
    EXPECT_EQ(FileText(*read), FileText(song));
}

TEST_F(SongList, OnlyChangedSongsWithAWorkFileAndAPendingBackupAreWritten)
{
    // The first row meets all three conditions and each later row breaks exactly one, so a row
    // that goes wrong points at the condition concerned.
    struct {
        const char *Name;
        bool Modified;
        bool BackupPending;
        bool HasWorkFile;
        bool Written;
    } cases[] = {
        {"changed", true, true, true, true},
        {"unchanged", false, true, true, false},
        {"backup not pending", true, false, true, false},
        {"no work file (a band song)", true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFolder folder;
        TTapeSongList list;
        list.WorkFolder = folder.Path("work");
        TTapeSong &song = list.AddSong(ChangedSong(folder.Path("mine.tsn"), 4));
        song.Modified = c.Modified;
        song.BackupPending = c.BackupPending;
        // Copied before the name is cleared, so that the case without a work file can still look
        // where the file would have been written.
        const std::string workFile = song.WorkFileName;
        if (!c.HasWorkFile)
            song.WorkFileName.clear();
        // Looks at Modified alone. In the row whose backup is not pending it is true although the
        // backup writes nothing.
        EXPECT_EQ(list.AnyModified(), c.Modified);
        list.BackupModified();
        EXPECT_EQ(!FileBytes(workFile).empty(), c.Written);
        // Only a written backup clears the flag. A changed song that was skipped stays changed,
        // and an unchanged one is not marked.
        EXPECT_EQ(song.Modified, c.Modified && !c.Written);
    }
}

TEST_F(SongList, AFailedBackupKeepsTheSongMarkedAndIsReportedOnce)
{
    // The song that fails comes first in the list, so the second one is written only if the backup
    // goes on after a failure and throws at the end.
    TTapeSong &blocked = List.AddSong(ChangedSong(User("blocked.tsn"), 4));
    TTapeSong &fine = List.AddSong(ChangedSong(User("fine.tsn"), 5));
    // A file where the folder of the work file should be.
    const std::string blocker = Folder.Path("blocker");
    PutFileBytes(blocker, "a file, not a folder");
    // With a plain file named blocker in the way, no folder of that name can be made, so writing
    // this work file has to fail.
    blocked.WorkFileName = blocker + "/Temp00.tsn";

    try {
        List.BackupModified();
        ADD_FAILURE() << "a failed backup reported success";
    } catch (const EWriteError &e) {
        EXPECT_NE(std::string(e.what()).find(User("blocked.tsn")), std::string::npos) << "names the song: " << e.what();
    }
    EXPECT_FALSE(fine.Modified) << "the other songs are written all the same";
    EXPECT_FALSE(FileBytes(fine.WorkFileName).empty());
    EXPECT_TRUE(blocked.Modified);
    EXPECT_TRUE(blocked.BackupPending) << "marked for the next backup";
    // Unsaved is set along with a successful backup. After a failure the change is still recorded
    // by Modified, which stays set.
    EXPECT_FALSE(blocked.Unsaved);

    // The song is tried again and fails again, but silently. That it stays marked is what lets a
    // later backup pick it up.
    EXPECT_NO_THROW(List.BackupModified()) << "the same failure is not reported again";
    EXPECT_TRUE(blocked.Modified);
    EXPECT_TRUE(blocked.BackupPending);

    QFile::remove(QString::fromStdString(blocker));
    List.BackupModified();
    EXPECT_FALSE(blocked.Modified) << "the next backup that can write takes it";
    EXPECT_EQ(FileBytes(blocked.WorkFileName), FileText(blocked));

    // A second name is needed for the blocker: the successful backup above has put a folder in
    // place of the first one.
    PutFileBytes(blocker + ".file", "");
    blocked.WorkFileName = blocker + ".file/Temp00.tsn";
    blocked.Modified = true;
    // The success in between has ended the earlier failure, so this one is reported although it
    // concerns the same song.
    EXPECT_THROW(List.BackupModified(), EWriteError) << "a failure after a success is new";
}

// The backup while idle: a change is written once it was seen the delay
// ago, a change seen later counts from then, and a failure is tried again a
// delay later and reported once.
TEST_F(SongList, ADueBackupWritesAChangeSeenTheDelayAgoAndTriesAFailureAgainADelayLater)
{
    // The times are passed to BackupDue as plain milliseconds, so the test does not wait and can
    // hit the limits exactly.
    List.BackupDelayMs = 1000;
    TTapeSong &song = List.AddSong(ChangedSong(User("mine.tsn"), 4));
    // The first call only notes that there is a change. At 10999 it is 999 ms old and nothing
    // happens. At 11000 it is exactly 1000 ms old, which is enough.
    List.BackupDue(10000);
    List.BackupDue(10999);
    EXPECT_TRUE(song.Modified) << "not before the delay";
    List.BackupDue(11000);
    EXPECT_FALSE(song.Modified);
    EXPECT_EQ(FileBytes(song.WorkFileName), FileText(song));

    song.Modified = true;
    // The new change counts from this call, not from the one at 10000, or it would be written at
    // once. It is due at 21000.
    List.BackupDue(20000);
    EXPECT_TRUE(song.Modified);
    List.BackupDue(21000);
    EXPECT_FALSE(song.Modified);

    const std::string blocker = Folder.Path("blocker");
    PutFileBytes(blocker, "");
    song.WorkFileName = blocker + "/Temp00.tsn";
    song.Modified = true;
    List.BackupDue(30000);
    EXPECT_THROW(List.BackupDue(31000), EWriteError);
    // The obstacle goes before the call at 31999, so it is the wait alone that keeps the song
    // unwritten there. The failure at 31000 plus the delay of 1000 makes 32000 the next try.
    QFile::remove(QString::fromStdString(blocker));
    EXPECT_NO_THROW(List.BackupDue(31999));
    EXPECT_TRUE(song.Modified) << "tried again a delay after the failure";
    List.BackupDue(32000);
    EXPECT_FALSE(song.Modified);
    EXPECT_EQ(FileBytes(song.WorkFileName), FileText(song));
}

TEST_F(SongList, SongsFailingInTheSameBackupAreReportedInOneError)
{
    const std::string blocker = Folder.Path("blocker");
    PutFileBytes(blocker, "");
    // AddSong has given each song a work file name, which is replaced here by one under the
    // blocker, so both fail in the same run.
    for (const char *name : {"one.tsn", "two.tsn"})
        List.AddSong(ChangedSong(User(name), 4)).WorkFileName = blocker + "/" + name;
    try {
        List.BackupModified();
        ADD_FAILURE() << "a failed backup reported success";
    } catch (const EWriteError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(User("one.tsn")), std::string::npos) << message;
        EXPECT_NE(message.find(User("two.tsn")), std::string::npos) << message;
    }
    // Both failures have been reported in the one error, so neither is raised a second time.
    EXPECT_NO_THROW(List.BackupModified());
}

// A writer that stops halfway (the disk full, the process killed) leaves the
// last backup whole: the new text goes to a temporary file first.
TEST_F(SongList, ABackupThatStopsHalfwayLeavesTheLastWorkFileWhole)
{
    TTapeSong &song = List.AddSong(ChangedSong(User("mine.tsn"), 4));
    List.BackupModified();
    const std::string lastBackup = FileBytes(song.WorkFileName);
    // The text has to be well above the 1024 bytes allowed below, or the limit would not stop the
    // writer in the middle. This also rules out an empty last backup.
    ASSERT_GT(lastBackup.size(), 4096u);

    // The change must show in the text form. Otherwise the old and the new backup would be equal,
    // and finding the old one kept would prove nothing. The last check of the test confirms that
    // they differ.
    song.TuneList.SetKeyAtBar(5, 4 * 384, 2);
    song.Modified = true;
    {
        // The limit lasts to the end of this block only, so the backup further down can write the
        // whole text again.
        TFileSizeLimit limit(1024);
        EXPECT_THROW(List.BackupModified(), EWriteError);
    }
    EXPECT_EQ(FileBytes(song.WorkFileName), lastBackup);
    EXPECT_EQ(FilesIn(Folder.Path("work")), std::vector<std::string>{"Temp00.tsn"}) << "no temporary file is left";
    EXPECT_TRUE(song.Modified);

    List.BackupModified();
    EXPECT_EQ(FileBytes(song.WorkFileName), FileText(song));
    EXPECT_NE(FileBytes(song.WorkFileName), lastBackup);
}

// After a crash the work files stay; the next start lists the songs behind
// them and opens a work file under the name of the user's file.
TEST_F(SongList, CrashRecoveryOffersTheWorkFilesOfChangedSongs)
{
    // The user's files hold plain words instead of songs. A recovery that read them in place of
    // the work files would fail, and any write to them would be noticed.
    PutUserFile("text.tsn", "the text song as saved");
    PutUserFile("binary.tsn", "the binary song as saved");
    PutUserFile("closed.tsn", "closed without a crash");
    std::string expected;
    {
        TTapeSongList crashed;
        crashed.WorkFolder = Folder.Path("work");
        crashed.AddSong(ChangedSong(User("text.tsn"), 5));
        crashed.AddSong(ChangedSong(User("binary.tsn"), 4));
        crashed.AddSong(ChangedSong(User("closed.tsn"), 4));
        crashed.BackupModified();
        // Closing deletes Temp02.tsn, while the list going out of scope below leaves Temp00.tsn
        // and Temp01.tsn on disk. That difference is what recovery relies on.
        crashed.CloseSong(crashed.Song(2));
        // Taken while the song still exists, for comparison with the one recovered from its work
        // file.
        expected = FileText(*crashed.Song(1));
    }   // the program ends without closing its songs

    // The third file is gone by now. It is passed all the same to show that a missing work file is
    // left out of the result: three names in, two entries out.
    const std::vector<std::string> workFiles = {Work("Temp00.tsn"), Work("Temp01.tsn"), Work("Temp02.tsn")};
    const std::vector<std::string> listed = ListWorkFileSources(workFiles);
    ASSERT_EQ(listed.size(), 2u);
    // An entry carries the name of the user's file after its first percent sign, so the text up to
    // and including that sign is cut off before comparing.
    EXPECT_EQ(listed[0].substr(listed[0].find('%') + 1), User("text.tsn"));
    EXPECT_EQ(listed[1].substr(listed[1].find('%') + 1), User("binary.tsn"));

    TTapeSongList next;
    next.WorkFolder = Folder.Path("work");
    TTapeSong *recovered = nullptr;
    ASSERT_TRUE(next.OpenSong("Temp01.tsn", Folder.Path("work"), true, recovered));
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered->SongName, User("binary.tsn")) << "saving goes to the user's file";
    EXPECT_TRUE(recovered->Unsaved) << "the user's file lacks what was recovered";
    EXPECT_EQ(FileText(*recovered), expected);
    EXPECT_EQ(FileBytes(User("binary.tsn")), "the binary song as saved");

    TTapeSong *twice = nullptr;
    EXPECT_FALSE(next.OpenSong("Temp01.tsn", Folder.Path("work"), true, twice)) << "that song is open already";
    // The recovered song goes by the name of the user's file, so opening that file is refused as
    // well. Otherwise two open songs would be saved to the same place.
    EXPECT_FALSE(next.OpenSong("binary.tsn", Folder.Path("songs"), false, twice));
    EXPECT_EQ(twice, nullptr);
    EXPECT_EQ(next.Count(), 1);
}

TEST_F(SongList, UniqueNonameNameIsANameNoOpenSongHas)
{
    // A 1 is appended until the name is free. With Noname1, Noname and Noname11 open, the tries
    // are Noname, Noname1, Noname11 and then Noname111. The folder is ignored, so /t/Noname counts
    // as Noname, but the ending and the case matter: Noname.tsn and noname leave Noname free.
    struct {
        std::vector<std::string> Open;
        const char *Expected;
    } cases[] = {
        {{}, "Noname"},
        {{"/s/Noname", "/s/Noname1"}, "Noname11"},
        {{"/s/Noname1"}, "Noname"},
        {{"/s/Noname1", "/s/Noname"}, "Noname11"},
        {{"/s/Noname1", "/t/Noname", "/s/Noname11"}, "Noname111"},
        {{"/s/Noname.tsn", "/s/noname"}, "Noname"},
    };
    for (const auto &c : cases) {
        TTapeSongList list;
        for (const std::string &name : c.Open)
            list.AddSong(std::make_unique<TTapeSong>(name));
        EXPECT_EQ(list.UniqueNonameName(), c.Expected) << ::testing::PrintToString(c.Open);
    }
}

TEST_F(SongList, OpenSongAddsTheSongWithItsViewStateAndWorkFile)
{
    // Set up before the song is opened, since opening reads the view kind from the global store.
    TScopedSettings settings(Folder.Path("settings.cfd"));
    SettingsFile->SetInteger(ViewKindSetting, 1);
    QDir().mkpath(QString::fromStdString(Folder.Path("songs")));
    auto saved = BuildFixtureSong(User("mine.tsn"));
    SaveSongText(User("mine.tsn"), *saved, 0);

    TTapeSong *song = nullptr;
    // The folder is given with a trailing separator here and without one in the second call below.
    // Both must lead to the same full name, or the open song would not be recognised.
    ASSERT_TRUE(List.OpenSong("mine.tsn", Folder.Path("songs/"), false, song));
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Song(0), song);
    EXPECT_EQ(song->SongName, User("mine.tsn"));
    EXPECT_EQ(song->WorkFileName, Work("Temp00.tsn"));
    EXPECT_EQ(song->ViewState.ViewKind, 1) << "the view state comes from the settings";
    EXPECT_FALSE(song->Modified);
    EXPECT_FALSE(song->Unsaved);
    EXPECT_EQ(FileText(*song), FileText(*saved));
    EXPECT_EQ(List.IndexOfFile(User("mine.tsn")), 0);

    // Starts out pointing at the open song, so the check for null shows that a refused call resets
    // the pointer and does not just leave it alone.
    TTapeSong *again = song;
    EXPECT_FALSE(List.OpenSong("mine.tsn", Folder.Path("songs"), false, again)) << "a song open already";
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(List.NextWorkFileName(), Work("Temp01.tsn")) << "no work file name was used up";
}

TEST_F(SongList, FilesThatCannotBeOpenedFailWithAMessageAndAddNoSong)
{
    TTestFolder files;
    auto fixture = BuildFixtureSong("f.tsn");
    SaveSongBinary(files.Path("whole.tsn"), *fixture);
    const std::string binary = FileBytes(files.Path("whole.tsn"));
    // Copies of a good binary song with a single byte changed, so nothing but that byte can be the
    // reason for the refusal.
    std::string unknownHeaderType = binary;
    unknownHeaderType[3] = 9;
    std::string anotherKind = binary;
    anotherKind[2] = 8;
    struct {
        const char *Name;
        const char *File;
        std::string Bytes;
    } cases[] = {
        {"not a song file by its name", "song.mid", binary},
        {"text without the song tag", "song.tsn", "just text\r\n"},
        {"an empty file", "song.tsn", ""},
        {"an unknown header type", "song.tsn", unknownHeaderType},
        {"another file kind", "song.tsn", anotherKind},
        {"a damaged binary song", "song.tsn", binary.substr(0, binary.size() / 2)},
        {"an old layout cut short", "song.tsn", OldSongType3().substr(0, 60)},
        {"a text song with an impossible resolution", "song.tsn",
         "<WOX Song>\r\n <Data>\r\n  ppQTickerRes=0\r\n </Data>\r\n</WOX Song>\r\n"},
        {"a missing file", "none.tsn", ""},
    };
    // One song is open from the start. It gives the out pointer below a value that is not null,
    // and it shows that a failed opening leaves the list at one song.
    List.AddSong(std::make_unique<TTapeSong>("other.tsn"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFolder folder;
        const std::string path = folder.Path(c.File);
        if (std::string(c.File) != "none.tsn")
            PutFileBytes(path, c.Bytes);
        // The counter must stand still when opening fails. A file that cannot be read uses up no
        // work file name.
        const int32_t counter = List.WorkFileCounter;
        TTapeSong *song = List.Song(0);
        try {
            List.OpenSong(c.File, folder.Path(""), false, song);
            ADD_FAILURE() << "opened";
        } catch (const SonaviaError &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << "names the file: " << e.what();
        }
        EXPECT_EQ(song, nullptr);
        EXPECT_EQ(List.Count(), 1);
        EXPECT_EQ(List.WorkFileCounter, counter);
    }
}

TEST_F(SongList, IndexOfFileFindsTheExactName)
{
    // The list accepts the same name twice, so the search has to settle which one it means: the
    // lowest index, 0 here and not 2.
    for (const char *name : {"/s/a.tsn", "/s/b.tsn", "/s/a.tsn"})
        List.AddSong(std::make_unique<TTapeSong>(name));
    EXPECT_EQ(List.IndexOfFile("/s/a.tsn"), 0) << "the first of two";
    EXPECT_EQ(List.IndexOfFile("/s/b.tsn"), 1);
    EXPECT_EQ(List.IndexOfFile("/s/A.tsn"), -1) << "case matters";
    // The whole path is compared, so the file name alone finds nothing.
    EXPECT_EQ(List.IndexOfFile("a.tsn"), -1);
    EXPECT_EQ(List.IndexOfFile(""), -1);
}

TEST_F(SongList, ClosingASongDeletesItsWorkFileAndKeepsTheCurrentSong)
{
    TTapeSong &a = List.AddSong(ChangedSong(User("a.tsn"), 4));
    TTapeSong &b = List.AddSong(ChangedSong(User("b.tsn"), 4));
    TTapeSong &c = List.AddSong(ChangedSong(User("c.tsn"), 4));
    List.BackupModified();
    EXPECT_EQ(FilesIn(Folder.Path("work")).size(), 3u);

    // This song lives on the stack and was not handed to the list. Making it current selects no
    // song, and closing it must not delete it.
    TTapeSong stranger("stranger.tsn");
    List.SetCurrent(&stranger);
    EXPECT_EQ(List.CurrentIndex, -1);
    List.SetCurrent(&c);
    EXPECT_EQ(List.Current(), &c);

    List.CloseSong(&stranger);
    EXPECT_EQ(List.Count(), 3) << "a song not in the list is left alone";

    // The list owns its songs, so the reference to a closed song must not be used afterwards. The
    // current song moves from index 2 to 1 here, and the index has to follow it.
    List.CloseSong(&a);
    EXPECT_EQ(FilesIn(Folder.Path("work")), (std::vector<std::string>{"Temp01.tsn", "Temp02.tsn"}));
    EXPECT_EQ(List.Current(), &c) << "the current song stays current";
    EXPECT_EQ(List.CurrentIndex, 1);

    // Closing the current song leaves none selected: the index becomes -1 and does not pass to the
    // remaining song.
    List.CloseSong(&c);
    EXPECT_EQ(List.CurrentIndex, -1);
    EXPECT_EQ(List.Song(0), &b);

    // Removes the file only. The song stays in the list, as the count at the end shows.
    List.DeleteWorkFile(b);
    EXPECT_TRUE(FilesIn(Folder.Path("work")).empty());
    List.DeleteWorkFile(b);   // no file: nothing to do
    EXPECT_EQ(List.Count(), 1);
}

TEST_F(SongList, ClosingTheLastSongStoresItsViewState)
{
    TScopedSettings settings(Folder.Path("settings.cfd"));
    // The start value 2 differs from the view kinds of both songs, 3 and 1, so the stored number
    // tells which song wrote it, if any did.
    SettingsFile->SetInteger(ViewKindSetting, 2);
    TTapeSong &first = List.AddSong(std::make_unique<TTapeSong>("a.tsn"));
    TTapeSong &last = List.AddSong(std::make_unique<TTapeSong>("b.tsn"));
    first.ViewState.ViewKind = 3;
    last.ViewState.ViewKind = 1;
    List.CloseSong(&first);
    EXPECT_EQ(SettingsFile->GetInteger(ViewKindSetting, 0), 2) << "another song is still open";
    List.CloseSong(&last);
    // The fallback 0 is none of the values used here, so a missing entry cannot pass for a stored
    // one.
    EXPECT_EQ(SettingsFile->GetInteger(ViewKindSetting, 0), 1);
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(SongList, AnyModifiedAsksEverySong)
{
    // An empty list counts as unchanged.
    EXPECT_FALSE(List.AnyModified());
    List.AddSong(std::make_unique<TTapeSong>("a.tsn"));
    TTapeSong &b = List.AddSong(std::make_unique<TTapeSong>("b.tsn"));
    EXPECT_FALSE(List.AnyModified());
    // Only the second song is changed, so an answer taken from the first one alone would be wrong.
    b.Modified = true;
    EXPECT_TRUE(List.AnyModified());
}

} // namespace
