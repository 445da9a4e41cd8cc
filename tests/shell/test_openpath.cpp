// One open path: a file named on the command line, chosen through the File
// menu or handed to the session by a test becomes the same song, and the
// session's open asks through the options it is given.
#include "shellfixture.h"
#include "modaldriver.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "foundation/configfile.h"
#include "shell/song/songwindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QFile>
#include <QTest>

class OpenPath : public ShellTest {
protected:
    std::string CopyToHome(const std::string &source, const QString &name)
    {
        QDir().mkpath(Home("Music"));
        QFile::copy(ToQString(source), Home(name));
        return FromQString(Home(name));
    }
    // The song in its binary form, as saving writes it.
    std::string BinaryBytes(TTapeSong &song, const QString &name)
    {
        const std::string path = FromQString(Home(name));
        SaveSongBinary(path, song);
        return ReadFileBytes(path);
    }
    TTapeSong &ShownSong() const { return HeldSong(); }
};

TEST_F(OpenPath, AMidiFileBecomesTheSameSongFromTheCommandLineTheFileMenuAndADirectCall)
{
    const std::string midi = CopyToHome(ScoresData("chamber_septet.mid"), "Music/septet.mid");
    std::vector<std::string> saved;

    // The command line: the program hands its file to the main window, which
    // opens it at the first show through the import dialog.
    Start(false);
    window_ = std::make_unique<TVanto>(*session_, ToQString(midi));
    {
        TModalDriver driver({ImportMidi()});
        window_->show();
        QTRY_VERIFY(window_->SongWindow());
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TLoadSMFDlg"}));
    }
    EXPECT_EQ(ShownSong().SongName, midi) << "named by its file's whole path";
    saved.push_back(BinaryBytes(ShownSong(), "commandline.tsn"));
    End();

    // The File menu's open command with the file dialog and the import dialog.
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    {
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
    }
    ASSERT_NE(window_->SongWindow(), nullptr);
    saved.push_back(BinaryBytes(ShownSong(), "menu.tsn"));
    End();

    // A direct call with the import dialog's answers (its check boxes as a
    // first start shows them), on a session that has loaded its library as
    // the window's start does.
    Start(false);
    session_->LoadLibrary();
    const TOpenResult opened = session_->OpenFile(midi, TOpenOptions{});
    ASSERT_TRUE(opened.Song) << opened.Error;
    EXPECT_EQ(session_->Songs().Current(), opened.Song);
    EXPECT_TRUE(opened.Song->Untitled && opened.Song->FromMidiFile)
        << "saving asks for a name and never writes into the MIDI file";
    EXPECT_FALSE(opened.Song->Modified || opened.Song->Unsaved) << "unchanged, it holds no more than its file";
    EXPECT_EQ(FileHistory->FileNameAt(0), midi);
    saved.push_back(BinaryBytes(*opened.Song, "direct.tsn"));

    ASSERT_FALSE(saved[0].empty());
    EXPECT_TRUE(saved[0] == saved[1]) << "the File menu's song differs from the command line's";
    EXPECT_TRUE(saved[0] == saved[2]) << "the direct call's song differs from the window's";
}

TEST_F(OpenPath, ADirectCallAsksThroughItsOptionsAndARefusalOpensNothing)
{
    Start(false);
    const std::string midi = CopyToHome(ScoresData("bach_846.mid"), "Music/bach.mid");
    const std::string song = MakeSongFile("clair_de_lune.mid", "clair.tsn");
    // A score its reader leaves a message about (divisions of 0).
    const std::string xml = FromQString(Home("Music/log.xml"));
    {
        QFile file(ToQString(xml));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-timewise version=\"3.1\">\n"
                   "<measure number=\"1\">\n<part id=\"P1\">\n<attributes><divisions>0</divisions></attributes>\n"
                   "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>\n"
                   "</part>\n</measure>\n</score-timewise>\n");
    }

    // No room for a song: nothing is read, whatever the kind.
    for (const std::string &file : {midi, song, xml}) {
        SCOPED_TRACE(file);
        TOpenOptions options;
        options.MakeRoom = [] { return false; };
        options.ReadMidi = [](const std::string &, TTapeSong &) {
            ADD_FAILURE() << "read without room";
            return true;
        };
        const TOpenResult opened = session_->OpenFile(file, options);
        EXPECT_EQ(opened.Song, nullptr);
        EXPECT_EQ(opened.Failure, TOpenFailure::Dropped);
    }
    EXPECT_EQ(session_->Songs().Count(), 0);

    // The questions on the way, answered no: the song is dropped.
    {
        TOpenOptions options;
        options.ReadMidi = [](const std::string &, TTapeSong &) { return false; };
        std::vector<std::string> asked;
        options.TakeWithMessages = [&asked](const std::string &, const std::vector<std::string> &messages) {
            asked = messages;
            return false;
        };
        EXPECT_EQ(session_->OpenFile(midi, options).Failure, TOpenFailure::Dropped);
        EXPECT_EQ(session_->OpenFile(xml, options).Failure, TOpenFailure::Dropped);
        EXPECT_FALSE(asked.empty()) << "the reader's messages are put to the question";
        EXPECT_EQ(session_->Songs().Count(), 0);
    }
    // Unasked, the score with messages is taken, named by its file.
    const TOpenResult score = session_->OpenFile(xml);
    ASSERT_TRUE(score.Song) << score.Error;
    EXPECT_EQ(score.Song->SongName, xml);

    // A song file open already is the one meant, by any path, and not read again.
    const TOpenResult first = session_->OpenFile(song);
    ASSERT_TRUE(first.Song) << first.Error;
    EXPECT_FALSE(first.WasOpen);
    const TOpenResult again = session_->OpenFile(FromQString(Home("Songs/../Songs/clair.tsn")));
    EXPECT_TRUE(again.WasOpen);
    EXPECT_EQ(again.Song, first.Song);
    EXPECT_EQ(session_->Songs().Count(), 2);

    // What is no file says why.
    const TOpenResult missing = session_->OpenFile(FromQString(Home("Music/none.mid")));
    EXPECT_EQ(missing.Song, nullptr);
    EXPECT_EQ(missing.Failure, TOpenFailure::NotAFile);
    EXPECT_FALSE(missing.Error.empty());
}

TEST_F(OpenPath, AnImportedFileIsOneRecentEntryByItsAbsolutePathWhateverTheWorkingFolder)
{
    const std::string midi = CopyToHome(ScoresData("chamber_septet.mid"), "Music/septet.mid");
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(Home("Music"));   // the bare name would be a file here
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    {
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
    }
    QDir::setCurrent(savedFolder);
    ASSERT_NE(window_->SongWindow(), nullptr);
    std::vector<std::string> entries;
    for (int i = 0; i < FileHistory->Count(); ++i)
        entries.push_back(FileHistory->FileNameAt(i));
    EXPECT_EQ(entries, std::vector<std::string>{midi});
}

TEST_F(OpenPath, TheOpenDialogOffersEverySupportedFileFirstAndOpensAKaraokeFileFromIt)
{
    const std::string karaoke = CopyToHome(ScoresData("popsong.kar"), "Music/pop.kar");
    Start();
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    QStringList filters;
    {
        TModalDriver driver({[&](QWidget &dialog) {
                                 filters = static_cast<QFileDialog &>(dialog).nameFilters();
                                 ChooseFile(karaoke)(dialog);
                             },
                             ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
    }
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].startsWith("All supported files (")) << filters[0].toStdString();
    for (const char *pattern : {"*.tsn", "*.tsnv", "*.mid", "*.midi", "*.kar", "*.rmi", "*.xml", "*.musicxml"})
        EXPECT_TRUE(filters[0].split(QRegularExpression("[ ()]")).contains(pattern)) << pattern;
    EXPECT_TRUE(filters[1].startsWith("Sonavia song (")) << filters[1].toStdString();
    for (const QString &filter : filters)
        EXPECT_FALSE(filter.contains("Vanto")) << filter.toStdString();
    ASSERT_NE(window_->SongWindow(), nullptr);
    EXPECT_EQ(ShownSong().SongName, karaoke);
}

// A RIFF MIDI file whose data chunk follows other chunks (song information,
// a display chunk of odd length) opens as the MIDI file it wraps, as the
// song tool opens it.
TEST_F(OpenPath, ARiffMidiFileWithChunksBeforeItsDataOpensAsTheMidiFileItWraps)
{
    const std::string midi = CopyToHome(ScoresData("bach_846.mid"), "Music/prelude.mid");
    const std::string smf = ReadFileBytes(midi);
    auto le32 = [](size_t n) {
        return std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
    };
    const std::string info = std::string("INFOINAM") + le32(8) + "Prelude" + std::string(1, '\0') + "ICMT" + le32(3) +
                             "old" + std::string(1, '\0');
    const std::string body = "RMIDLIST" + le32(info.size()) + info + "DISP" + le32(5) + "abcde" +
                             std::string(1, '\0') + "data" + le32(smf.size()) + smf;
    const QString rmi = Home("Music/prelude.rmi");
    {
        QFile file(rmi);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = "RIFF" + le32(body.size()) + body;
        file.write(bytes.data(), qint64(bytes.size()));
    }
    const TOpenedFile tool = OpenAnyFile(FromQString(rmi));
    ASSERT_TRUE(tool.Song) << tool.Error;

    Start(false);
    session_->LoadLibrary();
    std::vector<std::string> texts;
    for (const std::string &path : {midi, FromQString(rmi)}) {
        const TOpenResult opened = session_->OpenFile(path, TOpenOptions{});
        ASSERT_TRUE(opened.Song) << path << ": " << opened.Error;
        opened.Song->SongName = "prelude";
        texts.push_back(SongState(*opened.Song));
    }
    EXPECT_TRUE(texts[0] == texts[1]) << "the wrapped file gives another song than the file it wraps";
}
