// Song windows and the song list: songs opened from the menu through the file
// and import dialogs, the window menu, the same file by another path, six
// songs and the seventh refused, closing with each answer, new songs, and
// what cannot be opened.
#include "shellfixture.h"
#include "modaldriver.h"

#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

// Runs the real main window through its menu items, buttons and dialogs, and checks the result in
// three places that must agree: the session's count of songs, the song shown and the window menu.
// StartShown comes first in each test, since the helpers work on the window it brings up. Message
// boxes are answered by a TBoxAnswers and other dialogs by a TModalDriver; either has to exist
// before the step that raises the dialog, because that step returns only when the dialog is done.
class SongWindows : public ShellTest {
protected:
    void StartShown()
    {
        Start();
        window_->show();
        // Keeps the event loop running until the window is ready or the wait times out. On failure
        // it returns from this function, which therefore has to stay void.
        QTRY_VERIFY(window_->Ready());
    }
    std::string Shown() const
    {
        // A song's name is the whole path of its file; without a song window the result is empty.
        return window_->SongWindow() ? window_->SongWindow()->Song().SongName : std::string();
    }
    std::string Title() const { return FromQString(window_->windowTitle()); }
    void Click(const char *button) { QTest::mouseClick(window_->Button(button), Qt::LeftButton); }
    // Closes every song with the close button, each without saving.
    void CloseAll()
    {
        // Eight times No is more than the six songs that can be open. The loop has the same bound,
        // so a song that refuses to close fails the check below instead of looping for ever.
        TBoxAnswers no(std::vector<int>(8, 7));
        for (int i = 0; i < 8 && window_->SongWindow(); ++i)
            Click("CloseBttn");
        ASSERT_EQ(session_->Songs().Count(), 0);
    }
    // The window menu's items, a checked one marked with "*".
    std::vector<std::string> WindowMenu() const
    {
        // The menu is rebuilt first, so that it shows the songs open now. The accelerator marks
        // are taken off because they are no part of the names compared.
        window_->RebuildWindowMenu();
        std::vector<std::string> items;
        for (QAction *item : window_->SongList().WindowMenu()->actions())
            items.push_back((item->isChecked() ? "*" : "") + FromQString(WithoutAccelerators(item->text())));
        return items;
    }
    QAction *WindowMenuItem(const char *name) const
    {
        // Items are found by object name: "SongFenster0" is the first open song, counted from 0.
        // For a number without a song the result is null.
        return window_->SongList().WindowMenu()->findChild<QAction *>(name);
    }
    std::string Copy(const std::string &source, const QString &name)
    {
        // QFile::copy makes no folders, so the target's folder has to exist before it.
        QDir().mkpath(QFileInfo(Home(name)).path());
        QFile::copy(ToQString(source), Home(name));
        return FromQString(Home(name));
    }
    // Songs in the text form, one per name, made from one real MIDI file.
    std::vector<std::string> SongFiles(int count)
    {
        // Only the first file is made from the MIDI file; the others are plain copies, equal in
        // content and different in path. A count of 3 gives s1.tsn, s2.tsn and s3.tsn.
        const std::string first = MakeSongFile("chamber_septet.mid", "s1.tsn");
        std::vector<std::string> files{first};
        for (int i = 2; i <= count; ++i)
            files.push_back(Copy(first, QString("Songs/s%1.tsn").arg(i)));
        return files;
    }
};

TEST_F(SongWindows, AMidiFileMusicXmlAndASongOpenFromTheFileMenuAndTheWindowMenuSwitches)
{
    StartShown();
    const std::string midi = Copy(ScoresData("bach_846.mid"), "Music/bach.mid");
    const std::string xml = Copy(std::string(SONAVIA_SCORES_DATA) + "/../../musicxml/data/song.xml", "Music/song.xml");
    const std::string song = MakeSongFile("clair_de_lune.mid", "clair.tsn");
    {
        // One step for each dialog in the order they come up: choosing the file, then the import
        // settings.
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
    }
    // An imported song is named by its file's whole path; title and window menu show the file's name.
    EXPECT_EQ(Shown(), midi);
    EXPECT_EQ(Title(), "Sonavia - bach.mid");
    EXPECT_EQ(FileHistory->FileNameAt(0), midi);
    ASSERT_NE(window_->SongWindow(), nullptr);
    EXPECT_TRUE(window_->SongWindow()->Song().Untitled) << "saving asks for a name";

    TBoxAnswers keep({});   // "close the open songs?": the box closed keeps them
    for (const std::string &file : {xml, song}) {
        // One step is enough here: neither MusicXML nor a saved song brings up an import dialog.
        TModalDriver driver({ChooseFile(file)});
        window_->Action("LadenMenu")->trigger();
        EXPECT_EQ(Shown(), file);
    }
    EXPECT_EQ(keep.Shown().size(), 2u);
    EXPECT_EQ(keep.Shown()[0], TranslateE(12171));
    EXPECT_EQ(Title(), "Sonavia - clair.tsn");
    // The start window's item comes first, then the songs in the order they were opened; the star
    // moves with the song shown.
    EXPECT_EQ(WindowMenu(), (std::vector<std::string>{TranslateE(1087), "bach.mid", "song.xml", "*clair.tsn"}));

    WindowMenuItem("SongFenster0")->trigger();
    EXPECT_EQ(Shown(), midi);
    EXPECT_EQ(WindowMenu(), (std::vector<std::string>{TranslateE(1087), "*bach.mid", "song.xml", "clair.tsn"}));

    // The same file by another path is the song open already.
    ASSERT_TRUE(QFile::link(ToQString(song), Home("link.tsn")));
    for (const QString &other : {Home("link.tsn"), Home("Songs/../Songs/clair.tsn")}) {
        // Going back to the first song each time makes the check mean something: the shown song
        // has to change for it to hold.
        WindowMenuItem("SongFenster0")->trigger();
        EXPECT_TRUE(window_->OpenFile(FromQString(other)));
        EXPECT_EQ(Shown(), song) << FromQString(other);
        EXPECT_EQ(session_->Songs().Count(), 3);
    }
    EXPECT_EQ(keep.Shown().size(), 2u) << "switching to an open song asks nothing";
    WindowMenuItem("StartFensterMenu")->trigger();
    EXPECT_NE(window_->StartForm(), nullptr);
    EXPECT_EQ(WindowMenu()[0], "*" + TranslateE(1087));
}

TEST_F(SongWindows, SixSongsOpenAndASeventhIsRefused)
{
    StartShown();
    const std::vector<std::string> files = SongFiles(7);
    TBoxAnswers keep({});
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(window_->OpenFile(files[size_t(i)])) << i;
    EXPECT_EQ(session_->Songs().Count(), 6);
    // Every open song has its item, the sixth too.
    EXPECT_EQ(WindowMenu().size(), 7u);
    // A refusal leaves everything as it was: six songs, the sixth still shown, and text 12170 as
    // the last message.
    EXPECT_FALSE(window_->OpenFile(files[6]));
    EXPECT_EQ(session_->Songs().Count(), 6);
    EXPECT_EQ(Shown(), files[5]);
    ASSERT_FALSE(keep.Shown().empty());
    EXPECT_EQ(keep.Shown().back(), TranslateE(12170));
    WindowMenuItem("SongFenster0")->trigger();
    EXPECT_EQ(Shown(), files[0]);
    WindowMenuItem("SongFenster5")->trigger();
    EXPECT_EQ(Shown(), files[5]);
    // And through the start form's command.
    WindowMenuItem("SongFenster0")->trigger();
    // The second argument is the song's place counted from 0. Place 5 is the sixth song; place 6
    // does not exist and leaves the shown song alone.
    window_->WMStartCommand(5, 5);
    EXPECT_EQ(Shown(), files[5]);
    window_->WMStartCommand(5, 6);
    EXPECT_EQ(Shown(), files[5]);
}

TEST_F(SongWindows, ClosingAChangedSongAsksAndEachAnswerDoesWhatItSays)
{
    struct Case {
        const char *what;
        int answer;   // 1 Yes, 7 No, 3 Cancel, 2 the box closed
        bool closed;
        bool saved;
    };
    const Case cases[] = {
        {"Yes", 1, true, true},
        {"No", 7, true, false},
        {"Cancel", 3, false, false},
        {"the box closed", 2, false, false},
    };
    for (const Case &c : cases) {
        // Each answer gets a program of its own, ended at the foot of the loop, so nothing carries
        // over to the next row.
        StartShown();
        const std::vector<std::string> files = SongFiles(2);
        {
            TBoxAnswers keep({});
            ASSERT_TRUE(window_->OpenFile(files[0]));
            ASSERT_TRUE(window_->OpenFile(files[1]));
        }
        TTapeSong &song = HeldSong();
        // The tempo is written past the edit commands, so Modified is set by hand. The new tempo
        // also makes sure that a saved file differs from the bytes read below.
        song.MasterTempo = 77;
        song.Modified = true;
        const std::string before = ReadFileBytes(files[1]);
        {
            TBoxAnswers answers({c.answer});
            Click("CloseBttn");
            ASSERT_EQ(answers.Shown().size(), 1u) << c.what;
            EXPECT_NE(answers.Shown()[0].find("<s2.tsn>"), std::string::npos) << c.what;
        }
        EXPECT_EQ(session_->Songs().Count(), c.closed ? 1 : 2) << c.what;
        EXPECT_EQ(Shown(), c.closed ? files[0] : files[1]) << c.what;
        // Only Yes may change the file on disk; the other answers have to leave it byte for byte
        // as it was.
        EXPECT_EQ(ReadFileBytes(files[1]) != before, c.saved) << c.what;
        // The last song closed shows the start form.
        CloseAll();
        EXPECT_NE(window_->StartForm(), nullptr) << c.what;
        EXPECT_EQ(session_->Songs().Count(), 0) << c.what;
        End();
    }
}

TEST_F(SongWindows, AYesWhoseSaveFailsKeepsTheSongOpen)
{
    StartShown();
    const std::vector<std::string> files = SongFiles(1);
    ASSERT_TRUE(window_->OpenFile(files[0]));
    // A plain file takes the name that the save path below needs as a folder, so writing
    // "blocked/s1.tsn" has to fail.
    QFile blocker(Home("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTapeSong &song = HeldSong();
    song.SongName = FromQString(Home("blocked/s1.tsn"));
    song.Modified = true;
    // The first answer is Yes to saving, the second closes the error message.
    TBoxAnswers answers({1, 1});
    Click("CloseBttn");
    EXPECT_EQ(answers.Shown().size(), 2u) << "the question, then the error";
    EXPECT_EQ(session_->Songs().Count(), 1);
    EXPECT_NE(window_->SongWindow(), nullptr);
}

TEST_F(SongWindows, NewSongsAreNamedNonameThenNoname1AndNoname11InTheirFolder)
{
    StartShown();
    SettingsFile->SetString(sidNewSongFolder, FromQString(Home("New")));
    TBoxAnswers keep({});
    // A name already taken gets one more "1" at its end, it is not counted up: after Noname1 comes
    // Noname11, not Noname2.
    for (const char *name : {"Noname", "Noname1", "Noname11"}) {
        TModalDriver wizard({FinishWizard()});
        Click("NewBttn");
        EXPECT_EQ(Shown(), FromQString(Home("New/")) + name);
        EXPECT_EQ(Title(), std::string("Sonavia - ") + name);
        EXPECT_TRUE(window_->SongWindow()->Song().Modified);
    }
    EXPECT_EQ(session_->Songs().Count(), 3);
}

TEST_F(SongWindows, WhatCannotBeOpenedIsNamedAndTheCurrentSongIsShownAgain)
{
    StartShown();
    const std::vector<std::string> files = SongFiles(2);
    const std::string unreadable = Copy(files[0], "Songs/broken.tsn");
    {
        // Opening for writing empties the copy, so only the bytes written here remain. The
        // header's length is given explicitly because it ends in a zero byte, at which a plain C
        // string would stop.
        QFile file(ToQString(unreadable));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A binary song's header, then bytes that are no song.
        file.write(QByteArray("\x90\x01\x04\x00", 4) + QByteArray(300, '\xEE'));
    }
    const std::string backup = Copy(files[0], "Songs/s1.tsn.bak");
    // A folder whose name ends like a MIDI file: the kind of a file has to follow from its own
    // name, not from an ending found earlier in the path.
    QDir().mkpath(Home("Songs/a.mid"));
    const std::string folderFile = Copy(std::string(SONAVIA_SCORES_DATA) + "/../../musicxml/data/song.xml",
                                        "Songs/a.mid/b.xml");
    struct Case {
        const char *what;
        std::string path;
        bool opens;
        std::string named;   // a text of the message
    };
    const Case cases[] = {
        {"a recent file that is gone", FromQString(Home("Songs/gone.tsn")), false, "gone.tsn"},
        {"a damaged song", unreadable, false, "broken.tsn"},
        {"a song file's backup", backup, false, "s1.tsn.bak"},
        {"MusicXML in a folder named .mid", folderFile, true, ""},
    };
    for (const Case &c : cases) {
        // The shown song came from the favourites: it makes room without a question.
        {
            TBoxAnswers keep({});
            ASSERT_TRUE(window_->OpenFile(files[0]));
            ASSERT_TRUE(window_->OpenFile(files[1], true));
        }
        std::vector<std::string> shown;
        {
            // Answers No to a question that may come up. The messages are copied out because they
            // are needed after this block has ended.
            TBoxAnswers answers({7});
            EXPECT_EQ(window_->OpenFile(c.path), c.opens) << c.what;
            shown = answers.Shown();
        }
        if (!c.opens) {
            ASSERT_FALSE(shown.empty()) << c.what;
            EXPECT_NE(shown.back().find(c.named), std::string::npos) << c.what << ": " << shown.back();
            EXPECT_NE(window_->SongWindow(), nullptr) << c.what;
        } else {
            EXPECT_EQ(Shown(), c.path) << c.what;
        }
        // A failure inside CloseAll would not tell which row it belongs to; the trace adds the
        // row's text.
        SCOPED_TRACE(c.what);
        CloseAll();
    }
}

TEST_F(SongWindows, TheProgramsResolutionIsTheShownSongsAfterEveryOpen)
{
    StartShown();
    const std::string song = MakeSongFile("popsong.kar", "pop.tsn");
    const std::string midi = Copy(ScoresData("bach_846.mid"), "Music/bach.mid");
    ASSERT_TRUE(window_->OpenFile(song));
    // The program keeps one resolution for all songs, and it has to be that of the song shown. The
    // value is noted here to compare with after the cancelled import and after the switch back.
    const int32_t shown = window_->SongWindow()->Song().ppQTickerRes;
    EXPECT_EQ(TickerResolution.PPQ, shown);
    TBoxAnswers keep({});
    {
        // An import cancelled: its new song had set the program's resolution.
        TModalDriver driver({CancelDialog()});
        EXPECT_FALSE(window_->OpenFile(midi));
    }
    EXPECT_EQ(Shown(), song);
    EXPECT_EQ(TickerResolution.PPQ, shown);
    {
        TModalDriver driver({ImportMidi()});
        EXPECT_TRUE(window_->OpenFile(midi));
    }
    EXPECT_EQ(TickerResolution.PPQ, window_->SongWindow()->Song().ppQTickerRes);
    // Nothing is opened in this step: merely showing the other song again has to bring its
    // resolution back.
    window_->SongList().WindowMenu()->findChild<QAction *>("SongFenster0")->trigger();
    EXPECT_EQ(TickerResolution.PPQ, shown);
}
