// The song commands of the main window's menus, the recent files, the first
// start, the name dialog and the one open entry.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "dialogs/pickers/renamedlg.h"
#include "shell/song/songwindow.h"
#include "song/instruments/instrlib.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// A song window that records what the main window asks of it.
class TRecordingSongWindow : public TSongWindow {
public:
    using TSongWindow::TSongWindow;
    // Each override only notes a short word and does none of the real work, so a test can compare
    // both the commands and their order.
    void UndoRedo(bool undo) override { calls.push_back(undo ? "undo" : "redo"); }
    void SwitchView(int kind) override { calls.push_back("view " + std::to_string(kind)); }
    void ZoomInMenu() override { calls.push_back("zoom in"); }
    void ZoomOutMenu() override { calls.push_back("zoom out"); }
    void ShowToolPanel(bool top, bool shown) override
    {
        // Gives, for example, "top hidden" for a call with top true and shown false.
        calls.push_back(std::string(top ? "top " : "left ") + (shown ? "shown" : "hidden"));
    }
    void RefreshScore() override { calls.push_back("refresh"); }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ShellTest, WithoutASongNoSongCommandChangesAnything)
{
    Start();
    window_->show();
    // The start form is brought up first, so that finding it still there after each command proves
    // something.
    window_->SongList().ShowStartForm();
    const std::string settingsBefore = std::to_string(SettingsFile->Count());
    for (const char *name : {"UndoMenu", "RedoMenu", "dummyRck", "dummywWiederrufen1", "SequenzerMenu",
                             "NotationsblattMenu", "Zoom1", "Zoom2", "ViewMenuToolTop", "Harmoniser", "StimmenSplitMenu",
                             "SaveMenu", "SaveAsMenu", "ExportMIDIMenu"}) {
        // A new recorder for each command, so a box is reported under the name of the command that
        // raised it.
        TBoxAnswers answers({});
        window_->Action(name)->trigger();
        EXPECT_TRUE(answers.Shown().empty()) << name;
        EXPECT_EQ(session_->Songs().Count(), 0) << name;
        EXPECT_NE(window_->StartForm(), nullptr) << name;
    }
    // The song menus are off while the start form is shown.
    for (const char *menu : {"BearbeitenMenu", "ToolsMenu", "NotationsMenu", "AnsichtMenu"})
        EXPECT_FALSE(window_->Action(menu)->isEnabled()) << menu;
}

TEST_F(ShellTest, SongCommandsReachTheSongWindowAndAltBackspaceUndoes)
{
    Start();
    // Points into the recording window itself, so it is valid only while that window lives; it
    // stays null if the factory below is never called.
    std::vector<std::string> *calls = nullptr;
    // Has to be set before ShowSong, which is where the main window gets its song window from.
    window_->SongList().MakeSongWindow = [&](TTapeSong &song, QWidget *parent) {
        auto *w = new TRecordingSongWindow(song, parent);
        calls = &w->calls;
        return w;
    };
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->show();
    window_->ShowSong(*song);
    window_->activateWindow();
    // Qt matches a window's shortcuts only while that window is active; without the wait the keys
    // below could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Alt+Backspace is undo, with Shift it is redo, and Ctrl+Z is undo as well: the first three
    // entries expected below.
    QTest::keyClick(window_.get(), Qt::Key_Backspace, Qt::AltModifier);
    QTest::keyClick(window_.get(), Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    for (const char *name : {"SequenzerMenu", "NotationsblattMenu", "Zoom1", "Zoom2", "ViewMenuToolTop"})
        window_->Action(name)->trigger();
    ASSERT_NE(calls, nullptr);
    // Three entries from the keys, then one for each of the five menu items. The lists are
    // compared whole, so an extra call, such as a refresh, fails too. The tool panel starts shown,
    // so one trigger hides it.
    const std::vector<std::string> expected{"undo",   "redo",     "undo",      "view 2",
                                            "view 3", "zoom in", "zoom out", "top hidden"};
    EXPECT_EQ(*calls, expected);
    // Commands whose work the program does not have yet are off: no enabled
    // item only says it is not offered, and a trigger does nothing.
    TBoxAnswers answers({});
    for (const char *name : {"Harmoniser", "GlobalesFadeOut", "StimmenSplitMenu", "HarmonikaMap",
                             "RecordingEinstellungen", "Export_Fvp_Player", "ShowStartDlg"}) {
        EXPECT_FALSE(window_->Action(name)->isEnabled()) << name;
        window_->Action(name)->trigger();
    }
    EXPECT_TRUE(answers.Shown().empty());
}

TEST_F(ShellTest, TheMarginItemStoresItsStateAndRecentItemsOpenTheirFiles)
{
    Start();
    const bool before = window_->Action("ViewMainMenuShowMargin")->isChecked();
    EXPECT_TRUE(before);   // setting 1309 defaults to true
    window_->Action("ViewMainMenuShowMargin")->trigger();
    // The fallback is true, so false can only come from a value that was really stored.
    EXPECT_FALSE(SettingsFile->GetBoolean(sidShowMargins, true));

    const std::string one = MakeSongFile("bach_846.mid", "one.tsn");
    const std::string two = MakeSongFile("clair_de_lune.mid", "two.tsn");
    // The file added last stands first, so "two" becomes File1 and "one" File2; with two entries
    // File3 has to stay hidden.
    FileHistory->AddToTop(one);
    FileHistory->AddToTop(two);
    // The history was changed directly and not by opening a file, so the menu has to be told to
    // read it again.
    window_->UpdateRecentFilesMenu();
    // The question whether to close the open songs is answered by closing it.
    TBoxAnswers keep({});
    EXPECT_TRUE(window_->Action("File2")->isVisible());
    EXPECT_FALSE(window_->Action("File3")->isVisible());
    window_->Action("File2")->trigger();
    ASSERT_NE(window_->SongWindow(), nullptr);
    EXPECT_EQ(window_->SongWindow()->Song().SongName, one);
    EXPECT_TRUE(window_->windowTitle().endsWith("one.tsn"));
    // Opening moved it to the top: the second item is now the other file.
    window_->Action("File2")->trigger();
    // The order goes from two, one to one, two and, after this opening, back to two, one. The next
    // trigger of File2 therefore asks for "one", which is still open, and the count has to stay at
    // 2.
    EXPECT_EQ(window_->SongWindow()->Song().SongName, two);
    EXPECT_EQ(session_->Songs().Count(), 2);
    // A song already open is shown again, not opened twice.
    window_->Action("File2")->trigger();
    EXPECT_EQ(session_->Songs().Count(), 2);
}

TEST_F(ShellTest, AFirstStartWritesTheLibraryWithTheBuiltInSynthesizerCurrent)
{
    Start();
    EXPECT_TRUE(session_->FirstStartRan());
    ASSERT_NE(session_->Library(), nullptr);
    // A copy, since the session and its library are gone after End() and the path is compared once
    // more with what the second start finds.
    const std::string path = session_->Library()->LibName;
    EXPECT_TRUE(QFileInfo::exists(ToQString(path))) << path;
    // The settings under the XDG configuration folder, the instrument library
    // under the XDG data folder, neither among the songs.
    EXPECT_EQ(ToQString(path), Home(".local/share/sonavia/FirstLibrary.lbr"));
    EXPECT_EQ(ToQString(SettingsFile->Path()), Home(".config/sonavia/Vanto7.cfd"));
    EXPECT_FALSE(QFileInfo::exists(Home("Documents/sonavia/FirstLibrary.lbr")));
    const TOutDevice *current = session_->Library()->CurrentOutDevice();
    ASSERT_NE(current, nullptr);
    TMidiPortCaps caps;
    // The library only holds a port; the MIDI layer is asked which device stands behind it, and
    // its name shows that the built-in synthesizer was chosen.
    ASSERT_TRUE(MidiOutGetDevCaps(current->DevPort, caps));
    EXPECT_EQ(caps.Name, "Sonavia GM Synthesizer");
    window_->show();
    // The window is closed and the session ended before the second start, which then has to find
    // everything in the files under the same home folder.
    ASSERT_TRUE(CloseWindow());
    End();

    // The next start reads the library the first start stored.
    Start();
    EXPECT_FALSE(session_->FirstStartRan());
    // The settings hold the library's path, which is how a later start finds the file again.
    EXPECT_EQ(GetStringSetting(*SettingsFile, sidInstrLibFile), path);
    EXPECT_EQ(session_->Library()->LibName, path);
}

TEST_F(ShellTest, AnUnreadableLibraryStartsWithTheDefaultOneAndStaysAsItWas)
{
    Start(false);
    End();
    QDir().mkpath(Home(".local/share/sonavia"));
    const QString broken = Home(".local/share/sonavia/Broken.lbr");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because these are raw bytes and not text: three escaped ones and the
    // seven letters of "garbage" make 10. The comparison at the end uses the same length.
    file.write("\x90\x01\x08garbage", 10);
    file.close();
    Start(false);
    // The setting has to name the broken file before LoadLibrary runs, since that is where the
    // library file is looked up.
    SettingsFile->SetString(sidInstrLibFile, FromQString(broken));
    session_->StartEngine();
    session_->LoadLibrary();
    // The failure is reported as a notice while a usable library is still there, under another
    // name than the broken file.
    EXPECT_FALSE(session_->LibraryNotice().empty());
    ASSERT_NE(session_->Library(), nullptr);
    EXPECT_NE(session_->Library()->LibName, FromQString(broken));
    // Saving is the moment at which the broken file could be overwritten; its bytes are compared
    // after it for that reason.
    session_->SaveLibrary();
    EXPECT_EQ(ReadFileBytes(FromQString(broken)), std::string("\x90\x01\x08garbage", 10));
}

TEST_F(ShellTest, TheLanguageOfAFirstStartFollowsTheLocale)
{
    for (const auto &[locale, letter] : {std::pair{QLocale::German, "d"}, {QLocale::French, "e"}, {QLocale::English, "e"}}) {
        // Sets the locale that a default constructed QLocale has in the whole process; it has to
        // come before the start that reads it.
        QLocale::setDefault(QLocale(locale));
        // With settings and data gone, each round begins with a first start again; otherwise the
        // letter stored in the round before would be found.
        for (const char *folder : {".local/share/sonavia", ".config/sonavia"})
            QDir(Home(folder)).removeRecursively();
        Start(false);
        // The fallback "?" is no language letter, so a setting that was never written fails here
        // too.
        EXPECT_EQ(SettingsFile->GetString(sidLanguageLetter, "?"), letter);
        // A language the user picked stays.
        SettingsFile->SetString(sidLanguageLetter, "d");
        End();
        // The folders are kept this time. The French and English rounds carry the proof: their
        // locale alone would give "e", so "d" has to come from the stored choice.
        Start(false);
        EXPECT_EQ(SettingsFile->GetString(sidLanguageLetter, "?"), "d");
        End();
    }
    // The default locale outlives the test, so it is put back for the tests that run after it.
    QLocale::setDefault(QLocale::c());
}

TEST_F(ShellTest, AFileThatOpensNothingIsNamedAndTheStartFormsPlaceShown)
{
    Start(false);
    // The one box expected is answered with 1. The recorder has to be there before the window,
    // since the box comes up while the file is being opened.
    TBoxAnswers answers({1});
    // The test makes its own main window, because the file to open is handed to the constructor.
    TVanto window(*session_, Home("missing.tsn"));
    window.show();
    // Runs the event loop until the window reports that its start is done; what is checked below
    // is not settled before that.
    QTRY_VERIFY(window.Ready());
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find("missing.tsn"), std::string::npos);
    EXPECT_NE(window.StartForm(), nullptr);
    // The state is 0 with the start form in place, and 1 once a song is shown, as the next test
    // checks.
    EXPECT_EQ(window.MainState(), 0);
}

TEST_F(ShellTest, AFileOnTheCommandLineOpensInsteadOfTheStartForm)
{
    Start(false);
    const std::string song = MakeSongFile("bach_846.mid", "bach.tsn");
    TVanto window(*session_, ToQString(song));
    window.show();
    QTRY_VERIFY(window.Ready());
    ASSERT_NE(window.SongWindow(), nullptr);
    EXPECT_EQ(window.SongWindow()->Song().SongName, song);
    // With a song given, the start form must not exist at all, not merely be hidden behind the
    // song.
    EXPECT_EQ(window.StartForm(), nullptr);
    EXPECT_EQ(window.MainState(), 1);
}

// ---- Saving ----

TEST_F(ShellTest, AnImportedSongAsksForANameAndNeverWritesIntoItsFile)
{
    Start();
    const std::string midi = FromQString(Home("import.mid"));
    QFile::copy(ToQString(ScoresData("bach_846.mid")), ToQString(midi));
    // The bytes of the imported file, to show after the save that it was left alone.
    const std::string before = ReadFileBytes(midi);
    const TOpenResult opening = session_->OpenFile(midi);
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    // Set by hand in place of an edit, so that there is something to save and the flag can be seen
    // to clear.
    song->Modified = true;
    int asked = 0;
    // Stands in for the file dialog and counts how often a name is asked for. Mode 3 is the MIDI
    // export; for a save it returns a name ending in .mid on purpose, and the song still has to
    // end up as import.tsn.
    session_->AskSongFileName = [&](TTapeSong &, int mode) {
        ++asked;
        return FromQString(Home("saved/")) + (mode == 3 ? "export.mid" : "import.mid");
    };
    ASSERT_TRUE(window_->SaveSong(*song));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFileBytes(midi), before);
    EXPECT_EQ(song->SongName, FromQString(Home("saved/import.tsn")));
    EXPECT_FALSE(song->Modified || song->Unsaved);
    // Save writes where it wrote before; an export does not change that.
    ASSERT_TRUE(window_->SaveSongAs(*song, 3));
    EXPECT_TRUE(QFileInfo::exists(Home("saved/export.mid")));
    EXPECT_EQ(song->SongName, FromQString(Home("saved/import.tsn")));
    song->Modified = true;
    ASSERT_TRUE(window_->SaveSong(*song));
    // One question came from the first save and one from the export; the second save already knows
    // its file and asks nothing.
    EXPECT_EQ(asked, 2);
}

// ---- Name dialog ----

TEST_F(ShellTest, TheNameDialogRefusesAnEmptyNameAndKnowsEnterAndEscape)
{
    Start(false);
    // The letter has to be stored before LoadLanguage reads it; the captions compared at the end
    // depend on the language loaded.
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    struct Case {
        const char *what;
        std::string text;
        std::function<void(TRenameDlg &)> act;
        int result;   // -1: still open
        int beeps;
        uint8_t mode = 1;
    };
    // Each row is a text, an action and what has to follow. An empty or blank name is refused with
    // one beep and leaves the dialog open, while Esc closes it whatever the edit holds. The two
    // rows with "a/b" differ only in mode: 7 names a file and refuses the slash, 1 names a score
    // and takes it.
    const Case cases[] = {
        {"OK on an empty edit", "", [](TRenameDlg &d) { QTest::mouseClick(d.OkBtn, Qt::LeftButton); }, -1, 1},
        {"Enter on an empty edit", "", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Return); }, -1, 1},
        {"Enter", "Score 1", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Return); }, QDialog::Accepted, 0},
        {"OK", "Score 1", [](TRenameDlg &d) { QTest::mouseClick(d.OkBtn, Qt::LeftButton); }, QDialog::Accepted, 0},
        {"Esc", "Score 1", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Escape); }, QDialog::Rejected, 0},
        {"Esc on an empty edit", "", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Escape); }, QDialog::Rejected, 0},
        {"blanks only", "   ", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Return); }, -1, 1},
        {"a file name with a slash", "a/b", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Return); }, -1, 1, 7},
        {"a score name with a slash", "a/b", [](TRenameDlg &d) { QTest::keyClick(d.Edit, Qt::Key_Return); },
         QDialog::Accepted, 0, 1},
    };
    for (const Case &c : cases) {
        // A new dialog for each row, so the beeps are counted from zero and no earlier text is
        // left in the edit.
        TRenameDlg dialog;
        dialog.Setup(c.mode, "");
        dialog.SetText(c.text);
        // Neither Accepted (1) nor Rejected (0), so it stands for a dialog that has not finished.
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        // open() returns at once, unlike exec(), so the row's action can run from here while the
        // dialog is up.
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.Edit->hasFocus()) << c.what;
        c.act(dialog);
        // The finished signal is delivered directly, so the result is already set when the action
        // returns.
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dialog.isVisible(), c.result == -1) << c.what;
        EXPECT_EQ(dialog.Beeps(), c.beeps) << c.what;
    }
    // The captions of the modes and the prompt.
    TRenameDlg dialog;
    // An empty prompt gets the standard text with a colon added; a prompt of the caller's own, as
    // in mode 5 below, is shown just as given.
    dialog.Setup(1, "");
    EXPECT_EQ(dialog.windowTitle(), ToQString(TranslateE(9554)));
    EXPECT_EQ(dialog.Label1->text(), ToQString(TranslateE(9555) + ":"));
    dialog.Setup(5, "Folder name");
    EXPECT_EQ(dialog.windowTitle(), ToQString(TranslateE(9556)));
    EXPECT_EQ(dialog.Label1->text(), "Folder name");
    dialog.Setup(9, "");
    EXPECT_EQ(dialog.windowTitle(), ToQString(TranslateE(9556)));   // no caption of its own
    EXPECT_EQ(ToQString(dialog.OkBtn->Caption()), "OK");
}

// ---- One open entry ----

TEST(OpenAnyFile, OpensSongsMidiAndMusicXmlByTheirContent)
{
    // No shell fixture here: OpenAnyFile is called without a session or window. The folder and all
    // files made below are removed when dir goes out of scope.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    auto copy = [&](const std::string &from, const std::string &to) {
        QFile::copy(QString::fromStdString(from), QString::fromStdString(folder + to));
        return folder + to;
    };
    // Writes the bytes and returns the path, so a file can be made right inside the table. The
    // file is closed when the lambda returns, and so is complete before it is opened again.
    auto write = [&](const std::string &name, const std::string &bytes) {
        QFile file(QString::fromStdString(folder + name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), qint64(bytes.size()));
        return folder + name;
    };
    // There is no ready song file to copy, so one is made by saving an opened MIDI file; the block
    // lets that song go before the tests begin.
    const std::string song = folder + "song.tsn";
    {
        TOpenedFile midi = OpenAnyFile(ScoresData("bach_846.mid"));
        ASSERT_TRUE(midi.Song);
        SaveSongText(song, *midi.Song, 0);
    }
    // A folder with a song's ending: the name alone must not make it count as a song.
    QDir().mkdir(dir.path() + "/folder.tsn");
    struct Case {
        const char *what;
        std::string path;
        TOpenedKind kind;
        bool opens;
    };
    // The calls to copy and write run while the table is built, so all files are there before the
    // loop. The empty .mid shows that a kind can be reported without a song: it is Midi and still
    // does not open.
    const Case cases[] = {
        {"a song file", song, TOpenedKind::Song, true},
        {"a MIDI file", ScoresData("bach_846.mid"), TOpenedKind::Midi, true},
        {"a karaoke file", ScoresData("popsong.kar"), TOpenedKind::Midi, true},
        {"a MIDI file named .tsn", copy(ScoresData("clair_de_lune.mid"), "midi.tsn"), TOpenedKind::Midi, true},
        {"MusicXML", write("score.xml",
                           "<?xml version=\"1.0\"?><score-timewise version=\"3.1\"><movement-title>T</movement-title>"
                           "<part-list><score-part id=\"P1\"><part-name>A</part-name></score-part></part-list>"
                           "<measure number=\"1\"><part id=\"P1\"><attributes><divisions>1</divisions></attributes>"
                           "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                           "</part></measure></score-timewise>"),
         TOpenedKind::MusicXml, true},
        {"text of another kind", write("notes.txt", "just some words\n"), TOpenedKind::None, false},
        {"an empty file", write("empty.mid", ""), TOpenedKind::Midi, false},
        {"a folder", folder + "folder.tsn", TOpenedKind::None, false},
        {"a missing file", folder + "missing.tsn", TOpenedKind::None, false},
    };
    for (const Case &c : cases) {
        const TOpenedFile opened = OpenAnyFile(c.path);
        EXPECT_EQ(opened.Song != nullptr, c.opens) << c.what << ": " << opened.Error;
        EXPECT_EQ(opened.Kind, c.kind) << c.what;
        // A failure has to name the file, without its folder: for "/tmp/x/missing.tsn" the text
        // searched for is "missing.tsn".
        if (!c.opens)
            EXPECT_NE(opened.Error.find(c.path.substr(c.path.rfind('/') + 1)), std::string::npos)
                << c.what << ": " << opened.Error;
        // What was imported from another format has no song file of its own yet and is marked
        // Untitled; only a real song file is left out of this check.
        if (opened.Song && c.kind != TOpenedKind::Song)
            EXPECT_TRUE(opened.Song->Untitled) << c.what;
    }
}
