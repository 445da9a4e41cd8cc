// Closing the program with open songs and a changed library: the questions,
// what each answer saves or keeps, and a save that fails.
#include "shellfixture.h"

#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "song/instruments/instrlib.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Each test scripts the answers to the message boxes, calls CloseWindow and then looks at the
// files on disk. OpenTwoChangedSongs fills songs and bytes in step: index 0 is one.tsn, the song
// shown, and index 1 is two.tsn. The questions run the other way, so the first song answer belongs
// to index 1. Where a close is refused, the test closes again with No to both songs.
struct TOpenSong {
    std::string path;
    TTapeSong *song = nullptr;
};

} // namespace

class Shutdown : public ShellTest {
protected:
    // Two songs from real files, both changed and backed up to their work files.
    void OpenTwoChangedSongs()
    {
        Start();
        for (const auto &[midi, name] : {std::pair{"bach_846.mid", "one.tsn"}, {"clair_de_lune.mid", "two.tsn"}}) {
            TOpenSong open;
            open.path = MakeSongFile(midi, name);
            const TOpenResult opening = session_->OpenFile(open.path);
            open.song = opening.Song;
            ASSERT_TRUE(open.song) << opening.Error;
            open.song->Modified = true;
            // Gives a save something to write: with the flag alone, a saved file could equal the
            // old bytes and FileChanged would miss it.
            open.song->MasterTempo = 99;
            songs.push_back(open);
        }
        window_->ShowSong(*songs[0].song);
        session_->Songs().BackupModified();
        for (TOpenSong &open : songs) {
            // Set again after the backup, so that both songs count as changed whatever the backup
            // did to the flag.
            open.song->Modified = true;
            // Read after the backup and before any close, so a later difference comes from the
            // closing.
            bytes.push_back(ReadFileBytes(open.path));
            ASSERT_TRUE(QFileInfo::exists(ToQString(open.song->WorkFileName)));
        }
    }
    bool WorkFileKept(int i) const { return QFileInfo::exists(ToQString(songs[size_t(i)].song->WorkFileName)); }
    // Compares the file at the path first opened, even if the song's SongName has been changed
    // since.
    bool FileChanged(int i) const { return ReadFileBytes(songs[size_t(i)].path) != bytes[size_t(i)]; }

    std::vector<TOpenSong> songs;
    std::vector<std::string> bytes;
};

// Answers to the questions (last song first) and what becomes of the files.
TEST_F(Shutdown, EachAnswerSavesOrKeepsAsTheUserSaid)
{
    struct Case {
        const char *what;
        // In the order asked: {1, 7} is Yes to two.tsn and No to one.tsn, hence firstSaved false
        // and secondSaved true.
        std::vector<int> answers;
        bool closes;
        bool firstSaved, secondSaved;
    };
    const Case cases[] = {
        {"Yes to both", {1, 1}, true, true, true},
        {"No to both", {7, 7}, true, false, false},
        {"Yes, then No", {1, 7}, true, false, true},
        {"No, then Cancel", {7, 3}, false, false, false},
        {"the box closed at once", {2}, false, false, false},
    };
    for (const Case &c : cases) {
        OpenTwoChangedSongs();
        // Copied now, so that the checks after the close need not go through the song pointers.
        const std::string firstWork = songs[0].song->WorkFileName, secondWork = songs[1].song->WorkFileName;
        bool closed = false;
        {
            TBoxAnswers answers(c.answers);
            closed = CloseWindow();
            // A close needs both questions answered; a refusal ends the asking, so {7, 3} shows
            // two boxes and {2} only one.
            EXPECT_EQ(answers.Shown().size(), c.closes ? 2u : c.answers.size()) << c.what;
        }
        EXPECT_EQ(closed, c.closes) << c.what;
        EXPECT_EQ(FileChanged(0), c.firstSaved) << c.what;
        EXPECT_EQ(FileChanged(1), c.secondSaved) << c.what;
        // The autosave copies go only when the program closes.
        EXPECT_EQ(QFileInfo::exists(ToQString(firstWork)), !c.closes) << c.what;
        EXPECT_EQ(QFileInfo::exists(ToQString(secondWork)), !c.closes) << c.what;
        if (!c.closes) {
            // A No given before the Cancel must not drop that song's changes.
            EXPECT_TRUE(songs[0].song->Modified && songs[1].song->Modified) << c.what;
            TBoxAnswers no({7, 7});
            EXPECT_TRUE(CloseWindow());
        }
        End();
        // OpenTwoChangedSongs appends, so without clearing, indexes 0 and 1 would still mean the
        // previous case's songs.
        songs.clear();
        bytes.clear();
    }
}

TEST_F(Shutdown, TheQuestionNamesTheSongLastOpenedFirst)
{
    OpenTwoChangedSongs();
    TBoxAnswers answers({7, 7});
    ASSERT_TRUE(CloseWindow());
    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_NE(answers.Shown()[0].find("<two.tsn>"), std::string::npos) << answers.Shown()[0];
    EXPECT_NE(answers.Shown()[1].find("<one.tsn>"), std::string::npos) << answers.Shown()[1];
}

TEST_F(Shutdown, YesToTheBandQuestionSavesTheSongAskedAboutNotTheShownOne)
{
    OpenTwoChangedSongs();
    // Leaves BandModified as the only reason to ask, so a single answer is enough.
    songs[0].song->Modified = songs[0].song->Unsaved = false;
    songs[1].song->Modified = songs[1].song->Unsaved = false;
    songs[1].song->BandModified = true;   // the song not shown
    TBoxAnswers answers({1});
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(FileChanged(1));
    EXPECT_FALSE(FileChanged(0));
}

TEST_F(Shutdown, ASaveThatFailsIsShownAndTheProgramStaysOpen)
{
    OpenTwoChangedSongs();
    // The song's folder cannot be written: a file stands where it should be
    // (permissions alone do not stop every user).
    QFile blocker(Home("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    songs[1].song->SongName = FromQString(Home("blocked/two.tsn"));
    std::vector<std::string> shown;
    {
        // The first 1 says Yes for two.tsn, the second dismisses the error; one.tsn is not asked
        // about.
        TBoxAnswers answers({1, 1});
        EXPECT_FALSE(CloseWindow());
        shown = answers.Shown();
    }
    ASSERT_EQ(shown.size(), 2u);   // the question, then the error
    EXPECT_NE(shown[1].find("two.tsn"), std::string::npos) << shown[1];
    EXPECT_TRUE(songs[1].song->Modified);
    EXPECT_TRUE(WorkFileKept(0) && WorkFileKept(1));
    TBoxAnswers no({7, 7});
    EXPECT_TRUE(CloseWindow());
}

TEST_F(Shutdown, AChangedLibraryIsAskedForFirstAndCancelKeepsEverything)
{
    OpenTwoChangedSongs();
    session_->Library()->Modified = true;
    {
        // Cancel at the library question ends the closing before either song is asked about.
        TBoxAnswers answers({3});
        EXPECT_FALSE(CloseWindow());
        EXPECT_EQ(answers.Shown().size(), 1u);
    }
    EXPECT_TRUE(session_->Library()->Modified);
    EXPECT_TRUE(WorkFileKept(0) && WorkFileKept(1));
    const std::string library = session_->Library()->LibName;
    // With the file gone, finding it after the close proves that Yes wrote the library.
    QFile::remove(ToQString(library));
    // Yes to the library, then No to each song.
    TBoxAnswers answers({1, 7, 7});
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(QFileInfo::exists(ToQString(library)));
}
