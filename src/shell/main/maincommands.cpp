// The main window's commands, opening and saving songs, the first sizing and
// the shutdown with its questions.
#include "shell/main/mainwindow.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/dialogs/startsettingsdlg.h"

#include "controls/basiccontrol.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "shell/main/programsession.h"
#include "shell/song/songcommands.h"
#include "shell/song/songform.h"
#include "shell/song/songtapeview.h"
#include "shell/song/songwindow.h"
#include "song/document/hotkeys.h"
#include "song/instruments/instrlib.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <exception>

std::string WebSitePage();

namespace {

// The error text of an exception as the message box shows it.
std::string ErrorTextOf(const std::exception &error)
{
    return Utf8ToCodePage(error.what());
}

// The song is kept in a binary form: read from a binary song file and saved
// there since. A song of the text form, a new or an imported one is not.
bool KeptInBinaryForm(const TTapeSong &song)
{
    return song.SaveFormat != 5 && !song.Untitled && !song.SongName.empty() &&
           FileTypeOfName(song.SongName) == ftSong;
}

enum class TSaveForm { Text, Binary, Cancelled };

// The characters of a UTF-8 text with a space between each two.
std::string SpacedCharacters(const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QStringList characters;
    for (int i = 0; i < text.size(); i += text[i].isHighSurrogate() ? 2 : 1)
        characters << text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
    return characters.join(QLatin1Char(' ')).toStdString();
}

// The form a save of the song writes: the binary form only for a song kept
// in it that the form keeps whole; the text form, which keeps every value,
// for any other. Before a song kept in the binary form is saved in the text
// form, the user is asked, with the values the binary form would lose
// named: OK saves in the text form; Cancel or closing the box saves nothing.
TSaveForm ChooseSaveForm(QWidget *owner, TTapeSong &song)
{
    if (!KeptInBinaryForm(song))
        return TSaveForm::Text;
    std::string lost, eightBit;
    try {
        for (const std::string &key : BinaryFormLosses(song, &eightBit))
            lost += (lost.empty() ? "" : ", ") + key;
    } catch (const EWriteError &error) {
        lost = ErrorTextOf(error);
    }
    if (lost.empty() && eightBit.empty())
        return TSaveForm::Binary;
    const std::string file = FromQString(QFileInfo(ToQString(song.SongName)).fileName());
    if (!eightBit.empty())
        lost += (lost.empty() ? "" : ", ") + ReplaceXxx(TranslateE(14022), Utf8ToCodePage(SpacedCharacters(eightBit)));
    const std::string text = ReplaceXxx(TranslateE(14020), "<" + file + ">") + " " + lost + "#" + TranslateE(14021);
    return ShowMessageBox(owner, TranslateE(12152), text, 1) == 1 ? TSaveForm::Text : TSaveForm::Cancelled;
}

// ChooseSaveForm with an error shown in the box (Cancelled).
TSaveForm ChooseSaveFormReporting(QWidget *owner, TTapeSong &song)
{
    try {
        return ChooseSaveForm(owner, song);
    } catch (const std::exception &error) {
        ShowMessageBox(owner, Translate(1000, "Sonavia"), ErrorTextOf(error), 0);
        return TSaveForm::Cancelled;
    }
}

} // namespace

void TVanto::ConnectCommands()
{
    for (const auto &[name, action] : actions_) {
        if (menus_.count(name))
            continue;
        const std::string command = name;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    RegisterShellSongViews();
    songList_.MakeSongWindow = [this](TTapeSong &song, QWidget *parent) {
        return new TSongForm(song, *this, parent);
    };
    session_.AskSongFileName = [this](TTapeSong &song, int mode) { return AskSongFileName(song, mode); };
}

void TVanto::RunCommand(const std::string &name)
{
    // The recent files are data rather than commands: "File1" to "File5".
    if (name.starts_with("File") && name.size() == 5) {
        const int index = name[4] - '1';
        const std::string file = FileHistory ? FileHistory->FileNameAt(index) : std::string();
        if (!file.empty())
            OpenFile(file);
        return;
    }
    commands_.Run(name);
}

namespace {

// The items whose work the program does not have yet: off, and a run only
// says they are not offered.
constexpr std::pair<const char *, int32_t> LaterCommands[] = {
    {"ShowStartDlg", 1088},     {"InsertSong", 1008},        {"ExportalsTactomo", 1012},
    {"Export_Fvp_Player", 1014}, {"Harmoniser", 1133},       {"VentilZuggenerator", 1134},
    {"HarmonikaBassgenarator", 1135}, {"HarmonikaBegleitGenerator", 1136}, {"HarmonikaZugDruckGenerator", 1144},
    {"GlobalesFadeOut", 1137},  {"StretchMenu", 12984},      {"StimmenSplitMenu", 1151},
    {"HarmonikaMap", 1030},     {"RecordingEinstellungen", 1176},
};

} // namespace

TCommandTable TVanto::MakeCommandTable()
{
    std::vector<TCommand> commands;
    auto add = [&commands](std::string id, int32_t textId, std::function<void()> run,
                           std::function<bool()> enabled = {}) -> TCommand & {
        return commands.emplace_back(std::move(id), textId, std::move(run), std::move(enabled));
    };
    // When a command may run by the main state: idle with a song, playing or
    // recording, any state with a song, any state but playing.
    auto idle = [this] { return mainState_ == 1; };
    auto playing = [this] { return mainState_ == 2 || mainState_ == 3; };
    auto songState = [this] { return mainState_ >= 1 && mainState_ <= 3; };
    auto notPlaying = [this] { return mainState_ != 2 && mainState_ != 3; };
    // Commands of the shown song's window; nothing without one.
    auto onSong = [this](auto run) {
        return [this, run] {
            if (TSongWindow *song = SongWindow())
                run(*song);
        };
    };
    // A save of the song shown: the session saves the song it holds.
    auto onHeldSong = [this](auto run) {
        return [this, run] {
            if (TTapeSong *song = SongWindow() ? session_.OwnSong(SongWindow()->Song()) : nullptr)
                run(*song);
        };
    };
    auto songCommand = [this](const std::string &id) {
        return [this, id] {
            if (TSongWindow *song = SongWindow())
                song->SongCommand(id);
        };
    };
    // Their enabling is the song window's table's; nothing runs without one.
    auto songCommandEnabled = [this](const std::string &id) {
        return [this, id] {
            const TSongWindow *song = SongWindow();
            return song && song->SongCommandEnabled(id);
        };
    };

    // ---- File ----
    // The menu items of the File menu act whenever it opens; the buttons,
    // closing, saving and the exports say when they may run.
    add("neuerSong", 1003, [this] { NewBttnClick(); });
    add("NewBttn", 1072, [this] { NewBttnClick(); }, notPlaying);
    add("Songschliessen", 1004, [this] { songList_.SongschliessenClick(); }, idle);
    // The start form, or the list of the open songs.
    add("StartBttn", 1089, [this] { songList_.StartBttnClick(); },
        [this, notPlaying] { return notPlaying() && session_.Songs().Count() > 0; });
    add("LadenMenu", 1005, [this] { LadenMenuClick(); });
    add("LoadBttn", 1070, [this] { SongLadenClick(); }, notPlaying);
    add("SaveMenu", 1006, onHeldSong([this](TTapeSong &song) { SaveSong(song); }), idle);
    // The save button saves a changed song; state 4 keeps it on without a song.
    add("SaveBttn", 1071, onHeldSong([this](TTapeSong &song) { SaveSong(song); }), [this] {
        if (mainState_ != 1)
            return mainState_ == 4;
        const TSongWindow *song = SongWindow();
        return !song || song->Song().Modified || song->Song().Unsaved;
    });
    add("SaveAsMenu", 1007, onHeldSong([this](TTapeSong &song) {
            const TSaveForm form = ChooseSaveFormReporting(this, song);
            if (form != TSaveForm::Cancelled)
                SaveSongAs(song, form == TSaveForm::Binary ? 2 : 1);
        }), idle);
    add("SaveAsTemplateMenu", 1093, onHeldSong([this](TTapeSong &song) { SaveSongAs(song, 9); }));
    // The export writes a MIDI file; the window keeps the song's title.
    add("ExportMIDIMenu", 1010, onHeldSong([this](TTapeSong &song) { SaveSongAs(song, 3); }), idle);
    // A song that came from a style file goes back out as one.
    add("ExportAsYamahaSTY", 1011, onHeldSong([this](TTapeSong &song) { SaveSongAs(song, SaveModeStyle); }),
        [this] { return mainState_ == 1 && SongWindow() && SongWindow()->Song().HasStyleSections; });
    add("Programmverlassen", 1017, [this] { close(); });
    // The close button closes the song shown, or the program from the start form.
    add("CloseBttn", 1084, [this] { songList_.CloseBttnClick(); },
        [this, notPlaying] { return notPlaying() && (StartForm() || SongWindow()); })
        .Hint = [this] {
        const char *item = StartForm() || !SongWindow() ? "Programmverlassen" : "Songschliessen";
        return FromQString(actions_.at(item)->property("tableText").toString().remove(QLatin1Char('&')));
    };

    // ---- Edit: undo and redo go to the song window, while nothing plays ----
    struct TUndoItem {
        const char *Id;
        int32_t TextId;
        bool Undo;
    };
    for (const TUndoItem &item : {TUndoItem{"UndoMenu", 1101, true}, {"dummyRck", 1101, true}, {"UndoBttn", 1086, true},
                                  {"RedoMenu", 1102, false}, {"dummywWiederrufen1", 1102, false},
                                  {"RedoBttn", 1085, false}}) {
        const bool undo = item.Undo;
        TCommand &command =
            add(item.Id, item.TextId, onSong([undo](TSongWindow &song) { song.UndoRedo(undo); }),
                [this, undo] { return mainState_ == 1 && SongWindow() && SongWindow()->CanUndoRedo(undo); });
        // The items name the step they take, the buttons' hints too.
        auto caption = [this, undo] { return SongWindow() ? SongWindow()->UndoCaption(undo) : std::string(); };
        if (std::string_view(item.Id) == "UndoMenu" || std::string_view(item.Id) == "RedoMenu")
            command.Caption = caption;
        else if (std::string_view(item.Id) == "UndoBttn" || std::string_view(item.Id) == "RedoBttn")
            command.Hint = caption;
    }

    // ---- The song window's own commands (its table says what each does) ----
    for (const auto &[id, textId] : SongWindowCommandTexts()) {
        // The style-section editor runs only while nothing plays.
        TCommand &command = std::string_view(id) == "CASMEditor"
                                ? add(id, textId, songCommand(id),
                                      [idle, enabled = songCommandEnabled(id)] { return idle() && enabled(); })
                                : add(id, textId, songCommand(id), songCommandEnabled(id));
        command.Caption = [this, name = std::string(id)] {
            return SongWindow() ? SongWindow()->SongCommandCaption(name) : std::string();
        };
    }

    // ---- View ----
    // The view items are checked, the view buttons down, for the view shown;
    // a button acts while a song is shown and the toolbar shows it (the score
    // button where the print button shows).
    auto viewShown = [this](int kind) {
        return [this, kind] { return SongWindow() && SongWindow()->Song().ViewState.ViewKind == kind; };
    };
    auto buttonShown = [this, songState](const char *name) {
        return [this, songState, name] { return songState() && buttons_.at(name)->isVisibleTo(mainPanel_); };
    };
    add("SequenzerMenu", 1161, onSong([](TSongWindow &song) { song.SwitchView(2); })).Checked = viewShown(2);
    add("ShowTapeBttn", 1081, onSong([](TSongWindow &song) { song.SwitchView(2); }), buttonShown("ShowTapeBttn"))
        .Checked = [viewShown, shown = buttonShown("ShowTapeBttn")] { return shown() && viewShown(2)(); };
    add("NotationsblattMenu", 1162, onSong([](TSongWindow &song) { song.SwitchView(3); })).Checked = viewShown(3);
    add("ShowScoreButton", 1082, onSong([](TSongWindow &song) { song.SwitchView(3); }), buttonShown("ShowPrintBttn"))
        .Checked = [viewShown, shown = buttonShown("ShowPrintBttn")] { return shown() && viewShown(3)(); };
    // Its check mark toggles by itself.
    add("ViewMenuMainBttn", 1163, [] {});
    for (const auto &[id, textId] : {std::pair{"ViewMenuToolTop", 1164}, {"ViewMenuToolLeft", 1165}}) {
        const std::string name = id;
        add(id, textId, onSong([this, name](TSongWindow &song) {
                song.ShowToolPanel(name == "ViewMenuToolTop", actions_.at(name)->isChecked());
            }));
    }
    // It has toggled itself before it runs; its check mark is the setting's.
    add("ViewMainMenuShowMargin", 1210, [this] {
        SettingsFile->SetBoolean(sidShowMargins, actions_.at("ViewMainMenuShowMargin")->isChecked());
        if (TSongWindow *song = SongWindow())
            song->RefreshScore();
    }).Checked = [] { return SettingsFile && GetBooleanSetting(*SettingsFile, sidShowMargins); };
    add("Zoom1", 1166, onSong([](TSongWindow &song) { song.ZoomInMenu(); }));
    add("Zoom2", 1167, onSong([](TSongWindow &song) { song.ZoomOutMenu(); }));
    // The zoom buttons zoom the score view, while it plays too.
    auto zooms = [this, songState] { return songState() && SongWindow() && SongWindow()->HasScoreView(); };
    add("ZoomInBttn", 1077, [this] { Zoom(true); }, zooms);
    add("ZoomOutBttn", 1078, [this] { Zoom(false); }, zooms);

    // ---- Notation: the layout copy and the new extract are the arrangement menu's ----
    add("Layoutkopieren", 1155, [this] {
        if (QAction *copy = ScoreMenu()->findChild<QAction *>(QStringLiteral("ArrangekopierenMenu")))
            copy->trigger();
    }, [this] { return commands_.IsEnabled("ArrangekopierenMenu"); });
    add("NeuePartiturMenu", 1154, [this] {
        if (QAction *extract = ScoreMenu()->findChild<QAction *>(QStringLiteral("neuerAuszugMenu")))
            extract->trigger();
    }, [this] { return commands_.IsEnabled("neuerAuszugMenu"); });

    AddOptionsCommands(commands);
    AddScoreCommands(commands);
    AddDefinitionCommands(commands);

    // ---- Help ----
    add("ProgrammInfo", 1042, [this] { ShowAboutBox(); });
    add("HilfeInhaltMenu", 1039, [this] {
        // The help of the language (else of the other one) in the browser; a
        // missing file, or no program to show it, is said with the file's name.
        const QString help = ToQString(ApplicationHelpFile);
        if (!help.toUpper().endsWith(QStringLiteral(".HTM")) && !help.toUpper().endsWith(QStringLiteral(".HTML"))) {
            const std::string place = HelpFilePlaceOfLetter(LanguageLetter(SettingsFile.get()));
            ShowMessageBox(this, Translate(1000, "Sonavia"),
                           Utf8ToCodePage(ErrorText(18567, "Die Hilfedatei %1 fehlt.", CodePageToUtf8(place))), 0);
            return;
        }
        QUrl contents = QUrl::fromLocalFile(QFileInfo(help).absoluteFilePath());
        contents.setQuery(QStringLiteral("a"));
        if (!OpenHelpUrl(contents))
            ShowMessageBox(this, Translate(1000, "Sonavia"),
                           Utf8ToCodePage(ErrorText(18566,
                                                    "Es ließ sich kein Programm starten, das die Hilfe zeigt. Die "
                                                    "Hilfe ist die Datei %1.",
                                                    CodePageToUtf8(ApplicationHelpFile))),
                           0);
    });
    add("WebSiteMenu", 1001, [] {
        if (!WebSitePage().empty())
            QDesktopServices::openUrl(QUrl(QString::fromStdString(WebSitePage())));
    });

    // ---- Transport ----
    add("PlayBttn", 1075, [this] { PlayBttnClick(); }, idle);
    add("StopBttn", 1074, [this] { transport_.StopBttnClick(); }, playing);
    add("RecordBttn", 1073, [this] { RecordBttnClick(); }, idle);
    add("BackToStartBttn", 1094, [this] { BackToStartBttnClick(); }, idle);
    add("TempoBttn", 1079, [this] { tempo_.OpenWindow(); }, songState);

    AddMidiCommands(commands);

    for (const auto &[id, textId] : LaterCommands)
        add(id, textId, [this] { ShowMessageBoxById(this, 12150, 12217, 0); }, [] { return false; });
    return TCommandTable(std::move(commands));
}

// ---- Songs ----

void TVanto::SetClient(QWidget *client)
{
    client_->layout()->addWidget(client);
    client->show();
}

std::string TVanto::AskSongFileName(TTapeSong &song, int mode)
{
    std::string file = FromQString(QFileInfo(ToQString(song.SongName)).completeBaseName()) + SaveModeExtension(mode);
    int32_t filter = 1;
    const std::string filterText = mode == 3               ? "MIDI|*.mid"
                                   : mode == 9             ? Translate(15602, "Sonavia Song Template") + "|*.tsnv"
                                   : mode == SaveModeStyle ? "Yamaha-Style|*.sty"
                                                           : "Song|*.tsn";
    // The dialog is titled as the item that asks for it.
    const int32_t titleId = mode == 3 ? 1010 : mode == 9 ? 1093 : mode == SaveModeStyle ? 1011 : 1007;
    if (!ShowFileDialog(this, SaveModeExtension(mode).substr(1), filterText, SongSaveFolder(song),
                        TranslateE(titleId), file, filter, false, true, false, false))
        return {};
    return file;
}

bool TVanto::SaveSongReporting(TTapeSong &song, const std::function<bool()> &save)
{
    try {
        const bool saved = save();
        UpdateRecentFilesMenu();
        if (!saved)
            return false;
        // The song's window, the window menu and the title bar name the file
        // it was saved as.
        if (TSongWindow *window = songList_.SongWindowOf(song))
            window->SetTitle(FromQString(QFileInfo(ToQString(song.SongName)).fileName()));
        RebuildWindowMenu();
        if (SongWindow() && &SongWindow()->Song() == &song) {
            SetCaption(SongWindow()->GetTitle());
            SetMainState(mainState_);
        }
        return true;
    } catch (const std::exception &error) {
        ShowMessageBox(this, Translate(1000, "Sonavia"), ErrorTextOf(error), 0);
        return false;
    }
}

bool TVanto::SaveSong(TTapeSong &song)
{
    return SaveSongReporting(song, [&] {
        const TSaveForm form = ChooseSaveForm(this, song);
        if (form == TSaveForm::Cancelled)
            return false;
        // The session writes a song of format 5 in the text form.
        const int32_t format = song.SaveFormat;
        if (form == TSaveForm::Text && KeptInBinaryForm(song))
            song.SaveFormat = 5;
        try {
            if (session_.SaveSong(song))
                return true;
        } catch (...) {
            song.SaveFormat = format;
            throw;
        }
        song.SaveFormat = format;
        return false;
    });
}

bool TVanto::SaveSongAs(TTapeSong &song, int mode)
{
    return SaveSongReporting(song, [&] {
        if (!session_.SaveSongAs(song, mode))
            return false;
        // Saved in the text form (also a template), the song is kept in it.
        if (mode == 1 || mode == 9)
            song.SaveFormat = 5;
        return true;
    });
}

bool TVanto::SaveCurrentSong()
{
    TTapeSong *song = SongWindow() ? session_.OwnSong(SongWindow()->Song()) : nullptr;
    return song ? SaveSong(*song) : false;
}

void TVanto::OpenFromInstance(const QString &path)
{
    // A start without a file changes nothing here.
    if (path.isEmpty())
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    FirstShowFlag = false;
    // A layout file is no song: the window only comes to the front.
    if (FileTypeOfName(FromQString(path)) == ftLayout)
        return;
    OpenFile(FromQString(path));
}

// ---- First show ----

void TVanto::FirstSizing()
{
    if (firstSizingDone_)
        return;
    firstSizingDone_ = true;
    update();
    if (!FirstShowFlag)
        return;
    // The copies a crash left come first; the file of the command line opens
    // once the window has painted and the first-start page is done.
    FirstShowFlag = RecoverAutosaves();
    if (!SongWindow() && argument_.isEmpty())
        songList_.ShowStartForm();
}

void TVanto::AfterFirstPaint()
{
    // The slow part of the start: the synthesizer and the audio output.
    session_.OpenMidiPorts();
    // Settings that could not be read are named before anything asks or writes.
    if (!session_.SettingsNotice().empty())
        ShowMessageBox(this, Translate(1000, "Sonavia"),
                       TranslateE(session_.SettingsKeptAside() ? 14178 : 14175) + "#" + session_.SettingsNotice(), 0);
    if (session_.FirstStartRan() && OfferFirstStartPage)
        ShowFirstStartPage();
    if (!session_.LibraryNotice().empty())
        ShowMessageBox(this, Translate(1000, "Sonavia"), TranslateE(12983) + "#" + Utf8ToCodePage(session_.LibraryNotice()),
                       0);
    if (!session_.NotationNotices().empty()) {
        std::string notices;
        for (const std::string &notice : session_.NotationNotices())
            notices += "#" + Utf8ToCodePage(notice);
        ShowMessageBox(this, Translate(1000, "Sonavia"), TranslateE(12993) + notices, 0);
    }
    if (!argument_.isEmpty()) {
        OpenFile(FromQString(std::exchange(argument_, QString())));
        if (!SongWindow() && !StartForm())
            songList_.ShowStartForm();
    }
    ready_ = true;
    if (OnReady)
        OnReady();
}

bool TVanto::OfferFirstStartPage = true;

void TVanto::ShowFirstStartPage()
{
    TStartSettingsDlg page(this);
    page.LanguageChanged = [this] { RefreshLanguage(); };
    page.exec();
    TInstrLib *library = session_.Library();
    if (library && page.ApplyChosenPort(true, *library)) {
        try {
            session_.SaveLibrary();
        } catch (const std::exception &error) {
            ShowMessageBox(this, Translate(1000, "Sonavia"), TranslateE(12983) + "#" + Utf8ToCodePage(error.what()),
                           0);
        }
    }
    // The settings name the library from now on: a start after a crash is
    // no first start.
    try {
        SaveConfigFile(SettingsFile.get());
    } catch (const std::exception &error) {
        ShowMessageBox(this, Translate(1000, "Sonavia"), ErrorTextOf(error), 0);
    }
}

bool TVanto::event(QEvent *event)
{
    if (TransportEvent(this, event))
        return true;
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { FirstSizing(); });
    // Ready once the window has painted what the first sizing put in place.
    if (event->type() == QEvent::UpdateRequest && !readyQueued_ && firstSizingDone_ && isVisible()) {
        readyQueued_ = true;
        QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
    }
    if (event->type() == QEvent::ScreenChangeInternal)
        UpdateToolbarPictures();
    return result;
}

void TVanto::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ArrangeToolbar(designWidth_, designHeight_, toolbarCaptions_);
}

void TVanto::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        RefreshLanguage();
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && MainPanel())
        ApplyPanelColours();
    if (event->type() == QEvent::FontChange && MainPanel())
        ArrangeToolbar(designWidth_, designHeight_, toolbarCaptions_);
}

bool TVanto::ToolbarKey(QWidget *widget, const QKeyEvent &key)
{
    // Left and Right go along the toolbar's buttons, Enter presses one as Space does.
    auto *button = qobject_cast<TC2_SpeedBttn *>(widget);
    if (!button || button->parentWidget() != mainPanel_ || key.modifiers() != Qt::NoModifier)
        return false;
    if (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right) {
        if (key.type() == QEvent::KeyPress)
            if (TC2_SpeedBttn *next = NextToolbarButton(button, key.key() == Qt::Key_Left))
                next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && key.type() == QEvent::KeyPress) {
        button->DoAccessibleAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

bool TVanto::ButtonKey(const QWidget *widget, const QKeyEvent &key)
{
    // A button with the focus presses with Space or Enter: no hot key takes them.
    const int code = key.key();
    if (code != Qt::Key_Space && code != Qt::Key_Return && code != Qt::Key_Enter)
        return false;
    return qobject_cast<const TC2_SpeedBttn *>(widget) || qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const TC2_BasicControl *>(widget);
}

bool TVanto::HotKeyBeatsShortcut(const QKeyEvent &key) const
{
    if (TSongForm::HotKeyIndex(key) == NoHotKey)
        return false;
    // The menu items' keys and the window's own (F10 opens the menu bar, F6
    // goes round the panes) come before the song's.
    const QKeySequence sequence(key.keyCombination());
    for (const auto &[name, action] : actions_)
        if (action->shortcuts().contains(sequence))
            return false;
    for (const QAction *action : actions())
        if (action->shortcuts().contains(sequence))
            return false;
    return true;
}

bool TVanto::MenuHasKeys() const
{
    // A menu or pop-up open, or the menu bar walked with the keys after Alt
    // or F10: the keys are theirs, never the song's.
    return QApplication::activePopupWidget() || (menuBar() && menuBar()->hasFocus());
}

bool TVanto::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tempoPanel_ && TransportEvent(watched, event))
        return true;
    if (watched == mainPanel_ && event->type() == QEvent::Resize)
        PlaceRightButtons();
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    // A key the menu bar leaves comes up to the window: it stays unused.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride) &&
        MenuHasKeys()) {
        keyLeftAtFocus_ = nullptr;
        return false;
    }
    // A key travels up from the focus widget; it is passed on once: at the
    // focus widget, or at the window when it did not come up from there.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (widget != this && widget != QApplication::focusWidget())
            return false;
        if (widget == this) {
            const bool cameUp = event == keyLeftAtFocus_;
            keyLeftAtFocus_ = nullptr;
            if (cameUp)
                return false;
        }
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A hot key of the shown song beats a key no item of the window holds.
        if (SongWindow() && (widget == this || widget == QApplication::focusWidget()) &&
            HotKeyBeatsShortcut(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (ToolbarKey(widget, *key))
            return true;
        if (ButtonKey(widget, *key))
            return false;
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier))
            return false;
        // Typing on the window while the start form shows searches its recent files.
        if (!SongWindow() && StartForm() && event->type() == QEvent::KeyPress && !StartForm()->isAncestorOf(widget) &&
            !qobject_cast<QLineEdit *>(widget))
            if (auto *form = StartForm()->findChild<TAuswahlForm *>(); form && form->StartSearchFromKey(*key))
                return true;
        if (!SongWindow() || (key->isAutoRepeat() && event->type() == QEvent::KeyRelease))
            return false;
        const bool consumed =
            event->type() == QEvent::KeyPress ? SongWindow()->KeyDown(*key) : SongWindow()->FormKeyUp(*key);
        if (consumed)
            key->accept();
        keyLeftAtFocus_ = consumed || widget == this ? nullptr : event;
        return consumed;
    }
    case QEvent::Wheel:
        if (SongWindow()) {
            SongWindow()->MouseWheel(*static_cast<QWheelEvent *>(event));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Shutdown ----

bool TVanto::FormCloseQuery()
{
    TInstrLib *library = session_.Library();
    if (library && library->Modified) {
        const int answer = ShowMessageBoxById(this, 12152, 12175, 3);
        if (answer == 2 || answer == 3)
            return false;
        if (answer == 1) {
            try {
                session_.SaveLibrary();
            } catch (const std::exception &error) {
                ShowMessageBox(this, Translate(1000, "Sonavia"), ErrorTextOf(error), 0);
                return false;
            }
        } else {
            library->Modified = false;
        }
    }
    if (SongWindow()) {
        SongWindow()->StoreViewState(true);
        if (TTapeSong *song = session_.OwnSong(SongWindow()->Song()); song && SettingsFile)
            SaveSongViewState(song->ViewState, *SettingsFile);
    }
    // Every question first; nothing is deleted or cleared until the close is certain.
    TTapeSongList &songs = session_.Songs();
    std::vector<TTapeSong *> declined;
    for (int i = songs.Count() - 1; i >= 0; --i) {
        TTapeSong &song = *songs.Song(i);
        if (!songList_.AskSaveSong(&song))
            return false;
        if (song.Modified || song.Unsaved)
            declined.push_back(&song);
        if (song.BandModified) {
            const int answer = ShowMessageBoxById(this, 12152, 12184, 3);
            if (answer == 2 || answer == 3)
                return false;
            if (answer == 1) {
                if (!SaveSong(song) || song.BandModified)
                    return false;
            } else {
                declined.push_back(&song);
            }
        }
    }
    for (TTapeSong *song : declined) {
        song->Modified = false;
        song->BandModified = false;
    }
    for (int i = songs.Count() - 1; i >= 0; --i)
        songs.DeleteWorkFile(*songs.Song(i));
    return true;
}

void TVanto::FormClose()
{
    session_.CloseMidiPorts();
    if (TInstrLib *library = session_.Library(); library && library->HasFlaggedSysex(1) && MidiEngine()) {
        TPortSet out, second;
        library->BuildPortSets(out, second);
        const TInDevice *in = library->CurrentInDevice();
        MidiOpenPorts(out, second, in ? in->DevPort : -1);
        SendFlaggedSysex(*library, 1);
        MidiClosePorts();
    }
    session_.EndLibrary();
    session_.EndNotationLibraries();
    StorePlacement();
}

void TVanto::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
