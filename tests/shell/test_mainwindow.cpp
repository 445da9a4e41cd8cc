// The main window: every button and menu item in each main state, the texts
// in German and English, the language switch, the placement and the toolbar.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "foundation/codepage.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "document/files/templates.h"
#include "shell/dialogs/ctrltabdlg.h"
#include "shell/main/placement.h"
#include "shell/main/runprogram.h"
#include "shell/song/songwindow.h"
#include "song/instruments/instrlib.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>
#include <tuple>

namespace {

void SetLanguage(char letter)
{
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    LoadLanguage();
}

// Every file under the folder, by its path inside it, with its bytes.
std::map<QString, QByteArray> FilesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

} // namespace

// Which commands act in each main state: the rule of the state, and only for
// commands whose work exists (the rest stays off in every state).
TEST_F(ShellTest, EveryButtonAndMenuFollowsTheMainState)
{
    Start();
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    window_->ShowSong(*song);
    song->Modified = true;

    // Commands on in the state, among those that exist; every other one is off.
    // Undo and redo stay off: the song's undo store is empty. The close
    // button closes the song shown.
    const std::map<int, std::set<std::string>> on{
        {0, {"NewBttn", "LoadBttn", "DateiMenu", "ExtrasMenu", "HilfeMenu", "MIDISetupMenu", "FavoritenMenu",
             "StartBttn", "CloseBttn", "LibraryBttn"}},
        {1, {"NewBttn", "LoadBttn", "SaveBttn", "ShowTapeBttn", "ShowScoreButton", "StartBttn", "CloseBttn",
             "DateiMenu", "ExtrasMenu", "HilfeMenu", "MIDISetupMenu", "FavoritenMenu", "SaveMenu", "SaveAsMenu",
             "Songschliessen", "Exportals", "ExportMIDIMenu", "BearbeitenMenu", "ToolsMenu", "NotationsMenu",
             "AnsichtMenu", "PlayBttn", "RecordBttn", "BackToStartBttn", "TempoBttn", "ZoomInBttn", "ZoomOutBttn",
             "MenuDrucken", "ExportPDF", "ShowPrintBttn", "LibraryBttn"}},
        // The song shows its page editor: its zoom works while it plays too,
        // and its export says what it does not do yet.
        {2, {"ShowTapeBttn", "ShowScoreButton", "StopBttn", "TempoBttn", "ZoomInBttn", "ZoomOutBttn"}},
        {3, {"ShowTapeBttn", "ShowScoreButton", "StopBttn", "TempoBttn", "ZoomInBttn", "ZoomOutBttn"}},
        {4, {"NewBttn", "LoadBttn", "SaveBttn", "DateiMenu", "ExtrasMenu", "HilfeMenu", "MIDISetupMenu",
             "FavoritenMenu", "StartBttn", "CloseBttn", "LibraryBttn"}},
    };
    // Items inside the menus act whenever their work exists; the menu decides.
    // Deleting a score stays off: the full score is shown, which stays.
    // Cut, copy and paste stay off: the page editor has no marked notes and no
    // clicked bar; the bar and beat items too: it has no marked bars.
    const std::set<std::string> menuItems{
        "neuerSong", "LadenMenu", "SaveAsTemplateMenu", "File1", "File2", "File3", "File4", "File5",
        "Programmverlassen", "SequenzerMenu", "NotationsblattMenu",
        "ViewMenuMainBttn", "ViewMenuToolTop", "ViewMenuToolLeft", "ViewMainMenuShowMargin", "Zoom1", "Zoom2",
        "ViewMainMenuShowHelpLine", "HelpLineSubNone", "DateiVerknpfung", "SaveLibMenu",
        "RestoreLibMenu", "HilfeInhaltMenu", "WebSiteMenu", "ProgrammInfo", "Tonart", "TonartInsert", "TonartDelete",
        "GlobalesTranspose", "Layoutkopieren", "NeuePartiturMenu", "Change_ppQ_Menu", "MIDIThru",
        "MTCReceive", "MTCSend", "MTCStop",
        "Volumenaktualisieren", "Tempoaktualisieren", "Ctrlaktualisieren",
        "DruckerEinstellung", "GuitarTABLib", "Songanalyser", "Guitarchords",
        "ScanforBrindoChords", "MIDIAnalyserMenu", "CASMPlayer", "MIDIIn", "MIDIOut", "MIDIThruInstument", "Metronom",
        "MetaEvents", "SetupMTC", "StepRecording", "Einstellungen", "KeyTransponieren", "Spureinstellungen",
        "Notendarstellung", "TitelTexte", "Seiteneinstellungen", "FindInScore", "Optionen", "FreierText", "GrafikRechteck",
        "NoteSpacesMenu", "ViewMainMenuShowHelpLine", "HelpLineSubEditHelpLine", "NotenMap", "StyleVerwaltung",
        "zudenFavoritenhinzufgen", "Favoritenverwalten"};
    for (const auto &[state, enabled] : on) {
        window_->SetMainState(state);
        for (const std::string &name : window_->CommandNames()) {
            // An item not shown (no recent file, no web page) is neither.
            if (window_->Action(name) && !window_->Action(name)->isVisible())
                continue;
            const bool isOn = window_->Button(name) ? window_->Button(name)->isEnabled()
                                                    : window_->Action(name)->isEnabled();
            const bool expected = enabled.count(name) || menuItems.count(name);
            EXPECT_EQ(isOn, expected) << "state " << state << ": " << name;
        }
    }
    // A state outside 0..4 changes nothing.
    window_->SetMainState(1);
    window_->SetMainState(7);
    EXPECT_EQ(window_->MainState(), 1);
    EXPECT_TRUE(window_->Button("SaveBttn")->isEnabled());
    // The save button follows the song's changes.
    song->Modified = song->Unsaved = false;
    window_->SetMainState(1);
    EXPECT_FALSE(window_->Button("SaveBttn")->isEnabled());
    // The tempo panel's text is grey without a song.
    window_->SetMainState(0);
    EXPECT_EQ(window_->TempoPanel()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

TEST_F(ShellTest, NoMenuCaptionOrHintIsEmptyInGermanOrEnglishAndTheLanguageSwitches)
{
    Start();
    std::map<char, std::string> fileMenu;
    for (const char letter : {'d', 'e'}) {
        SetLanguage(letter);
        window_->RefreshLanguage();
        for (const std::string &name : window_->CommandNames()) {
            if (name.rfind("File", 0) == 0 && name.size() == 5)
                continue;   // the recent files show file names
            if (TC2_SpeedBttn *button = window_->Button(name)) {
                for (const QString &text : {ToQString(button->Caption()), button->toolTip()})
                    EXPECT_TRUE(!text.isEmpty() && !text.contains(".E.") && !text.contains("E..")) << letter << " " << name;
            } else {
                const QString text = window_->Action(name)->text();
                EXPECT_TRUE(!text.isEmpty() && !text.contains(".E.")) << letter << " " << name;
            }
        }
        for (const char *label : {"TaktLabel", "TimeLabel"})
            EXPECT_FALSE(window_->findChild<QLabel *>(label)->text().startsWith(".E.")) << label;
        fileMenu[letter] = window_->Action("DateiMenu")->text().toStdString();
    }
    EXPECT_EQ(fileMenu['d'], "&Datei");
    EXPECT_EQ(fileMenu['e'], "&File");
    // The play hint names its hot key; the items with dots end with them.
    EXPECT_TRUE(window_->Button("PlayBttn")->toolTip().contains("(Hotkey="));
    EXPECT_TRUE(window_->Action("LadenMenu")->text().endsWith("..."));
    EXPECT_FALSE(window_->Action("SaveMenu")->text().endsWith("..."));
}

TEST_F(ShellTest, MenuItemsCarryTheirShortcutsHiddenOnesToo)
{
    Start();
    const std::map<std::string, QKeySequence> keys{
        {"LadenMenu", QKeySequence(Qt::Key_F3)},
        {"SaveMenu", QKeySequence(Qt::Key_F2)},
        {"Programmverlassen", QKeySequence(Qt::ALT | Qt::Key_X)},
        {"UndoMenu", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"RedoMenu", QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {"dummyRck", QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {"dummywWiederrufen1", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace)},
        {"DeleteBarsMenu", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {"Optionen", QKeySequence(Qt::ALT | Qt::Key_A)},
        {"HilfeInhaltMenu", QKeySequence(Qt::Key_F1)},
    };
    // Beside the desktop's own key where it has one (shown first).
    for (const auto &[name, key] : keys)
        EXPECT_TRUE(window_->Action(name)->shortcuts().contains(key)) << name;
    // Hidden items are in no menu; the web page item hides without an address.
    EXPECT_TRUE(window_->Action("dummyRck")->associatedObjects().contains(window_.get()));
    EXPECT_FALSE(window_->Menu("BearbeitenMenu")->actions().contains(window_->Action("dummyRck")));
    EXPECT_FALSE(window_->Action("WebSiteMenu")->isVisible());
}

TEST(MainPlacement, RestoredWithinAScreenOtherwiseMaximisedAt1250x760)
{
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char *what;
        QRect stored;
        bool maximised;
        QList<QRect> screens;
        QRect normal;
        bool expectMaximised;
    };
    const Case cases[] = {
        {"on the first screen", QRect(100, 80, 1000, 700), false, two, QRect(100, 80, 1000, 700), false},
        {"on the second screen", QRect(2000, 50, 1100, 800), false, two, QRect(2000, 50, 1100, 800), false},
        {"on a removed screen", QRect(2000, 50, 1100, 800), false, {two[0]}, QRect(0, 0, 1250, 760), true},
        {"across two screens", QRect(1500, 50, 1000, 700), false, two, QRect(0, 0, 1250, 760), true},
        {"maximised", QRect(100, 80, 1000, 700), true, two, QRect(0, 0, 1250, 760), true},
        {"below the least size", QRect(100, 80, 600, 400), false, two, QRect(0, 0, 1250, 760), true},
    };
    for (const Case &c : cases) {
        const TMainPlacement placement = ChooseMainPlacement(c.stored, c.maximised, c.screens);
        EXPECT_EQ(placement.Normal, c.normal) << c.what;
        EXPECT_EQ(placement.Maximized, c.expectMaximised) << c.what;
    }
}

TEST_F(ShellTest, TheWindowNeverGetsSmallerThan900x500AndKeepsItsPlaceAcrossStarts)
{
    Start();
    window_->show();
    window_->setWindowState(Qt::WindowNoState);
    window_->setGeometry(40, 30, 600, 300);
    EXPECT_GE(window_->width(), 900);
    EXPECT_GE(window_->height(), 500);
    window_->setGeometry(10, 20, 1000, 600);
    ASSERT_TRUE(CloseWindow());
    TConfigWindow *stored = GetWindowSetting(*SettingsFile, sidMainWindowPlacement);
    EXPECT_EQ(QRect(stored->Left, stored->Top, stored->Width, stored->Height).size(), QSize(1000, 600));
}

TEST_F(ShellTest, WithoutCaptionsTheToolbarIs42HighAndStartAndCloseStayAtTheRight)
{
    Start();
    window_->show();
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1250, 760);
    QTRY_COMPARE(window_->MainPanel()->width(), 1250);
    for (const auto &[size, captions] : {std::pair{QSize(58, 52), true}, std::pair{QSize(42, 42), false}}) {
        window_->ArrangeToolbar(size.width(), size.height(), captions);
        EXPECT_EQ(window_->MainPanel()->height(), size.height() + 2);
        EXPECT_EQ(window_->Button("NewBttn")->size(), size);
        EXPECT_EQ(window_->Button("UndoBttn")->x(), 6 * size.width() + 15);
        EXPECT_EQ(window_->Button("CloseBttn")->geometry().right(), window_->MainPanel()->width() - 2);
        EXPECT_EQ(window_->Button("StartBttn")->x(), window_->Button("CloseBttn")->x() - size.width() - 1);
        EXPECT_EQ(window_->Button("PlayBttn")->Caption().empty(), !captions);
    }
    // In the narrowest window the two never cover the position display.
    window_->resize(900, 500);
    QTRY_COMPARE(window_->MainPanel()->width(), 900);
    EXPECT_GT(window_->Button("StartBttn")->x(), window_->findChild<QLabel *>("TimePosLabel")->geometry().right());
}

TEST_F(ShellTest, AboutNamesTheProgramItsVersionLicenceAndLibrariesAndTheTitleNamesItOnce)
{
    Start();
    SetLanguage('e');
    std::vector<std::string> shown;
    {
        TBoxAnswers answers({1});
        window_->Action("ProgrammInfo")->trigger();
        shown = answers.Shown();
    }
    ASSERT_EQ(shown.size(), 1u);
    const std::string &about = shown[0];
    for (const std::string &part : {std::string("Sonavia"), "Version " + ProgramVersion(),
                                    std::string("Licence: proprietary"),
                                    "Qt " + std::string(qVersion()), std::string("FluidSynth"),
                                    std::string("Bravura")})
        EXPECT_NE(about.find(part), std::string::npos) << part << " in " << about;

    // The platform appends no display name to a title that already names the program.
    NameApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia");
}

// A damaged, an empty and a garbage settings file, and one whose items end
// in garbage, beside a library of the user's own: the file goes aside under a
// dated name, the box names it in the interface's language, the library is
// read, and after start and exit every file the user had is as it was but for
// the settings, written afresh.
TEST_F(ShellTest, ASettingsFileThatCannotBeReadIsKeptAsideNamedInABoxAndReplacesNothingOfTheUsers)
{
    Start();
    ASSERT_TRUE(session_->Library());
    session_->Library()->LibInfo = "The studio of the user";
    session_->SaveLibrary();
    const std::string library = session_->Library()->LibName;
    const QString settings = ToQString(ConfigFolder + "Vanto7.cfd");
    ASSERT_TRUE(CloseWindow());
    End();
    const std::string libraryBytes = ReadFileBytes(library);
    ASSERT_NE(libraryBytes.find("The studio of the user"), std::string::npos);

    QFile garbageAfterItems(QDir::cleanPath(
        QStringLiteral(SONAVIA_TEST_DATA "/../../../fuzz/corpus/fuzz_configfile/regress-garbage-after-item8.cfd")));
    ASSERT_TRUE(garbageAfterItems.open(QIODevice::ReadOnly));
    const std::pair<const char *, QByteArray> cases[] = {
        {"damaged", QByteArray("\x03\xE6\x03\x00\x00garbage", 12)},
        {"empty", QByteArray()},
        {"garbage", QByteArray(300, '\x55')},
        {"garbage after its eighth item", garbageAfterItems.readAll()},
    };
    static const QRegularExpression dated(
        QStringLiteral("^Vanto7 [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}( \\([0-9]+\\))?\\.cfd$"));
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        std::map<QString, QByteArray> before = FilesUnder(Home());
        Start();
        ASSERT_TRUE(session_->SettingsKeptAside());
        const QString kept = ToQString(session_->SettingsNotice());
        EXPECT_TRUE(dated.match(QFileInfo(kept).fileName()).hasMatch()) << FromQString(kept);
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(settings).absolutePath());
        EXPECT_EQ(session_->Library()->LibName, library);
        EXPECT_EQ(session_->Library()->LibInfo, "The studio of the user");
        EXPECT_FALSE(session_->FirstStartRan());
        SetLanguage('e');
        bool ready = false;
        window_->OnReady = [&] { ready = true; };
        std::vector<std::string> shown;
        {
            TBoxAnswers answers({1, 1, 1});
            window_->show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 5000));
            shown = answers.Shown();
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown[0].starts_with("The settings file could not be read")) << shown[0];
        // The box marks where the path may break and breaks it at its blank.
        QString text;
        for (const QChar c : QString::fromStdString(shown[0]))
            if (c.isPrint() || c == QLatin1Char('\n'))
                text += c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
        EXPECT_TRUE(text.contains(kept)) << shown[0];
        ASSERT_TRUE(CloseWindow());
        End();

        std::map<QString, QByteArray> after = FilesUnder(Home());
        const QString keptName = QDir(Home()).relativeFilePath(kept);
        ASSERT_TRUE(after.count(keptName));
        EXPECT_EQ(after[keptName], bytes);
        after.erase(keptName);
        const QString settingsName = QDir(Home()).relativeFilePath(settings);
        ASSERT_TRUE(after.count(settingsName));
        EXPECT_NE(after[settingsName], bytes);
        after.erase(settingsName);
        before.erase(settingsName);
        for (const auto &[file, content] : before)
            EXPECT_TRUE(after.count(file) && after[file] == content) << FromQString(file) << " changed";
        for (const auto &[file, content] : after)
            EXPECT_TRUE(before.count(file)) << FromQString(file) << " was written";
        EXPECT_EQ(ReadFileBytes(library), libraryBytes);
        QFile::remove(kept);
    }
}

TEST_F(ShellTest, TheRecoveryQuestionAndANewSongsTitleFollowTheLanguage)
{
    Start(false);
    for (const auto &[letter, question, title] :
         {std::tuple{'e', "The program did not end properly. Reconstruct the files?", "Title"},
          std::tuple{'d', "Programm wurde nicht korrekt beendet, Dateien rekonstruieren?", "Titel"}}) {
        SetLanguage(letter);
        TCtrlTabDlg dialog;
        EXPECT_EQ(FromQString(dialog.InfoLabel->text()), question);
        EXPECT_EQ(TLayout("", "Noname.lot", SettingsFile.get(), nullptr).Title, title);
    }
}
