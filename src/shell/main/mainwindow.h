#pragma once
// The main window: the menu bar, the toolbar panel with transport, position
// and tempo, and the client area that holds the start form's place or the
// song window. Every command is a QAction or a button named by its published
// name; its command in the table says whether it may run, what it is called
// and whether it is checked, reading the main state (0 no song, 1 song idle,
// 2 playing, 3 recording, 4 no song with the save button on), the song
// window and the program. Items and buttons only show what the commands
// answer when asked again. Commands whose work does not exist yet stay off.
#include <QMainWindow>
#include <QPointer>

#include "controls/commandtable.h"
#include "dialogs/printing/printerdlg.h"
#include "foundation/changehub.h"
#include "shell/main/mainbackups.h"
#include "shell/main/mainfavourites.h"
#include "shell/main/mainsonglist.h"
#include "shell/main/maintempo.h"
#include "shell/main/maintransport.h"
#include "shell/main/soundnotice.h"
#include "shell/main/statusprompt.h"
#include "shell/song/songformhost.h"
#include "shell/song/songwindow.h"
#include "styles/model/stylefiles.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class TC2_BitBttn;
class TC2_SpeedBttn;
class TProgramSession;
struct TOpenOptions;
struct TOpenResult;
class TCtrlTabDlg;
class TLayout;
class TSongForm;
class TSongWindow;
class TTapeSong;
class TTempoDlg;
class QTimer;

class TVanto : public QMainWindow, public TSongFormHost {
    Q_OBJECT
public:
    // argument: the file of the command line (opened at the first sizing).
    explicit TVanto(TProgramSession &session, const QString &argument = QString(), QWidget *parent = nullptr);
    ~TVanto() override;

    TProgramSession &Session() const { return session_; }

    // ---- Menus, toolbar and states ----
    void TranslateMenus();
    void RefreshLanguage();
    // Button width and height, captions shown.
    void ArrangeToolbar(int width, int height, bool captions);
    // Stores the state and asks every command again.
    void SetMainState(int state) override;
    int MainState() const { return mainState_; }
    // Every item, button and the tempo panel show what their commands answer now.
    void AskCommandsAgain();
    // Only the undo and redo items and buttons, which read the song's undo store.
    void AskUndoItemsAgain();
    void UpdateRecentFilesMenu();

    QAction *Action(const std::string &name) const;
    QMenu *Menu(const std::string &name) const;
    TC2_SpeedBttn *Button(const std::string &name) const;
    QWidget *MainPanel() const { return mainPanel_; }
    QLabel *TempoPanel() const { return tempoPanel_; }
    // Every command name of the menus and the toolbar.
    std::vector<std::string> CommandNames() const;
    // The commands of the menus and the toolbar: texts, handlers and when they may run.
    const TCommandTable &Commands() const { return commands_; }

    // ---- The open songs: which is shown, the window menu (forwarded to TMainSongList) ----
    TMainSongList &SongList() { return songList_; }
    // Makes the open song the shown one.
    void ShowSong(TTapeSong &song);
    TSongWindow *SongWindow() const { return songList_.Shown(); }
    QWidget *StartForm() const { return songList_.StartForm(); }
    void RebuildWindowMenu() override;
    // The start form's commands (message 1035): code 0..5 with its argument.
    void WMStartCommand(int code, intptr_t argument);
    // The area under the toolbar that shows the start form or a song window,
    // and a window put into it.
    QWidget *ClientArea() const { return client_; }
    void SetClient(QWidget *client);
    void AddRecentFile(const std::string &path);

    // ---- Opening and creating songs (opensongs.cpp) ----
    // Opens an existing file through the session's open (song files and
    // templates, MIDI files, MusicXML, band songs), asking with the import
    // dialog, the import log and message boxes, and shows the song. A missing
    // or unreadable file is named in a message. Always rebuilds the window menu.
    bool OpenFile(const std::string &path, bool fromFavourites = false, bool autosaveCopy = false);
    void SongLadenClick();
    // The favourites menu and the songs opened from it (mainfavourites.cpp).
    TMainFavourites &Favourites() { return favourites_; }

    // ---- Crash recovery (recovery.cpp) ----

    bool SaveSong(TTapeSong &song);
    bool SaveSongAs(TTapeSong &song, int mode);

    // ---- What the song window asks of the main window (mostly mainhost.cpp) ----
    void ShowTempo(int32_t tempo, bool set) override;
    void RebuildScoreMenu(const TTapeSong &song) override;
    void ClickScoreMenuItem(int index) override;
    void SetCaption(const std::string &title) override;
    // The caption an item shows, without its accelerator mark.
    std::string CommandCaption(const std::string &name) const;
    void RunCommand(const std::string &name) override;
    void PlayBttnClick() override;
    void RecordBttnClick() override;
    void BackToStartBttnClick() override;
    void StopPlayback() override;
    int RemoteCommand(uint32_t packed) const override;
    std::shared_ptr<TBandServices> BandServices() override;
    void Zoom(bool in) override;
    void FocusMainPanel() override;
    int32_t PlayStart() const override;
    int32_t PlayPosition() const override;
    void LocatePlayer(const TTapeSong &song, int32_t tick) override;

    // ---- Transport: play, stop, record, the main timer and the position (maintransport.cpp) ----
    TMainTransport &Transport() { return transport_; }
    // The backups of changed songs (mainbackups.cpp).
    TMainBackups &Backups() { return backups_; }
    // The tempo panel and the tempo window (maintempo.cpp).
    TMainTempo &Tempo() { return tempo_; }
    // ---- The MIDI start-up and the engine's notifications (startmidi.cpp) ----
    void WMEngineNotify(uint16_t code, int32_t value, uint8_t track = 0);
    void WMStepKey(uint32_t packed);
    // Takes what the engine's rings hold (notifications, then step keys).
    void TakeEngineMessages();
    // ---- The notice of a silent synthesizer (soundnotice.cpp) ----
    TSoundNotice &SoundNotice() { return soundNotice_; }
    // The prompt of a view's mode on the status bar (statusprompt.cpp).
    TStatusPrompt &Prompt() { return prompt_; }
    void ShowPrompt(const std::string &text, QWidget &view, std::function<bool()> stillOn) override;

    // A path handed over by another start of the program.
    void OpenFromInstance(const QString &path);

    // ---- Help lines, file associations, backup (definitionmenus.cpp) ----
    // The help-line submenu: a checkable item per layout of the library
    // between "none" and the edit item, checked as UpdateHelpLineChecks says.
    void BuildHelpLineMenu();
    // Checks the layout of the setting; one past the library is reset to
    // none (-1), which is checked then.
    void UpdateHelpLineChecks();
    // The style manager in a mode (0 styles, 1 favourites, 2 add the file)
    // on the list; true after OK. Unset: its commands do nothing.
    std::function<bool(int mode, TStyleDirList &list, const std::string &file)> StyleManager;

    // ---- The program options (mainmenu.cpp) ----
    // The options on a page; after OK what the main window shows follows.
    void ShowOptions(int page);

    // ---- Printing, the arrangement menu and the settings commands ----
    // A click on the arrangement menu's item of the index.
    void ScoreMenuClick(int index);
    // The arrangement pop-up menu (its items by object name).
    QMenu *ScoreMenu();
    // The print choices kept from one print to the next.
    TPrintJobSettings &PrintRecord() { return printRecord_; }

    bool FirstShowFlag = true;
    // Whether a first start shows the first-start page (test programs say no).
    static bool OfferFirstStartPage;

    // Called once the window has painted and the event loop is idle; the
    // start benchmark waits for it.
    std::function<void()> OnReady;
    bool Ready() const { return ready_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ToolbarKey(QWidget *widget, const QKeyEvent &key);
    static bool ButtonKey(const QWidget *widget, const QKeyEvent &key);
    // A hot key that no menu item's shortcut holds: it reaches the song window as a key.
    bool HotKeyBeatsShortcut(const QKeyEvent &key) const;
    // Whether a menu, a pop-up or the menu bar holds the keyboard.
    bool MenuHasKeys() const;

private:
    // ---- What the song window asks through its host interface ----
    void SetViewButtons(int kind) override;
    void ShowPlayPosition(int32_t tempo, int32_t tick, const TTapeSong &song) override;
    void OpenArrangeMenu(int x, int y) override;
    bool CommandEnabled(const std::string &name) const override;
    const TMidiCmdInterpreter *RemoteKeys() const override;
    const TInstrLib *Library() const override;
    TEditSender *EditSender() const override;
    std::vector<std::string> *LyricsBuffer() override;
    bool ClipHolds(TClipKind kind) const override;
    void SetPlayStart(int32_t tick) override;
    void CommandStatesChanged() override;
    void UndoCaptionsChanged() override;

    // ---- Commands (maincommands.cpp, and their groups' files) ----
    TCommandTable MakeCommandTable();
    void AddOptionsCommands(std::vector<TCommand> &commands);
    void AddScoreCommands(std::vector<TCommand> &commands);
    void AddDefinitionCommands(std::vector<TCommand> &commands);
    void AddMidiCommands(std::vector<TCommand> &commands);
    // Whether the command's work exists in this program and may run now (a
    // menu: whether it opens now).
    bool CommandBuilt(const std::string &name) const;
    bool MenuEnabled(const std::string &name) const;
    // An item's caption as its command says; an empty one: the item's own text.
    void ShowItemCaption(QAction &action, const std::string &caption);
    // Every item and button, or the undo and redo ones alone.
    void AskItemsAgain(bool undoItems);
    // The tempo panel's text is grey without a song.
    void ShowTempoPanelState();
    // ---- Used only by the window itself ----
    // The work files of the work folder: "Temp", two digits, ".tsn".
    std::vector<std::string> AutosaveFiles() const;
    void DruckerEinstellungClick();
    // F6 (back: Shift+F6): the focus into the next pane of the window.
    void FocusNextPane(bool back);
    void HelpLineSubNoneClick();
    // position: the clicked item's place in the submenu (1 the first layout).
    void HelpLineSubUserLayoutClick(int position);
    void LadenMenuClick();
    // Accelerator letters on the menu bar's titles and every menu's items.
    void MarkAccelerators();
    // The letters of the window's Alt shortcuts and toolbar buttons; with the
    // menu bar's titles' letters: every letter Alt reaches in the window.
    QString ReservedAltLetters() const;
    QString AltLettersTaken() const;
    void MenuDruckenClick();
    void MidiMenuClick(const std::string &name);
    void NewBttnClick();
    // A new empty song (from the template when one is given).
    bool NewSongFromLayout(const TLayout *layout, bool bandSplit);
    // Start-form command 3: a template or a layout through the file dialog.
    void OpenTemplateOrLayout();
    void RecordingSettingsClick();
    // Offers the work files a crash left; true when nothing was opened.
    bool RecoverAutosaves();
    bool SaveCurrentSong();
    // Help > About: the program's name and version over whatever is shown.
    void ShowAboutBox();
    // The first-start page, then its port made the library's General MIDI device.
    void ShowFirstStartPage();
    // The song's arrangements sorted and renamed in their dialog: one undo step.
    void SortScoreLayoutClick();
    void StartMidi();
    void writePDF_PatchMenuClick();
    // The key event the song window was given at the focus widget and left; it
    // is not given again when it comes up to the window.
    const QEvent *keyLeftAtFocus_ = nullptr;
    void FormCreate();
    void BuildMenus();
    // The toolbar's shown and enabled button after (back: before) a widget, round the row.
    TC2_SpeedBttn *NextToolbarButton(const QWidget *from, bool back) const;
    void BuildToolbar();
    void TranslateToolbar();
    void ConnectCommands();
    void RestorePlacement();
    void StorePlacement();
    void UpdateToolbarPictures();
    void ApplyPanelColours();
    void PlaceRightButtons();
    void FirstSizing();
    void AfterFirstPaint();
    bool FormCloseQuery();
    void FormClose();
    // After an open command: the global resolution is the shown song's, and
    // a window that lost its song shows the current song or the start form.
    void AfterOpenCommand();
    void ShowOpenError(const std::string &path, const std::string &reason);
    // The session's open with the window's questions: the room for a song,
    // the MIDI import dialog, the import log, the band-song question.
    TOpenOptions WindowOpenOptions();
    void ShowOpenFailure(const std::string &path, const TOpenResult &opened);
    void ShowFileDialogFor(const std::function<void()> &open);
    bool SaveSongReporting(TTapeSong &song, const std::function<bool()> &save);
    std::string AskSongFileName(TTapeSong &song, int mode);
    void CreateTransport();
    TSongForm *Form() const;
    bool TransportEvent(QObject *watched, QEvent *event);

    TProgramSession &session_;
    // Shared with the band panels, which may outlive this window's members.
    std::shared_ptr<TBandServices> bandServices_;
    QString argument_;
    int mainState_ = -1;
    // The time-code item chosen last (none: empty).
    std::string timeCodeItem_;
    bool toolbarCaptions_ = true;
    int buttonWidth_ = 58, buttonHeight_ = 52;     // as laid out for the font
    int designWidth_ = 58, designHeight_ = 52;     // as asked for
    int labelsRow_ = 0;                            // the toolbar row of the position display
    int pictureScale_ = 0;
    bool firstSizingDone_ = false;
    bool ready_ = false;
    bool readyQueued_ = false;
    QWidget *mainPanel_ = nullptr;
    QWidget *client_ = nullptr;
    QLabel *tempoPanel_ = nullptr;
    std::map<std::string, QAction *> actions_;
    // Each item and button with its command (null for a menu or a recent
    // file), found once, so that asking every command again looks nothing up.
    struct TCommandItem {
        QAction *Action = nullptr;
        TC2_SpeedBttn *Button = nullptr;
        const TCommand *Command = nullptr;
        std::string Name;
    };
    std::vector<TCommandItem> commandItems_;
    std::map<std::string, QMenu *> menus_;
    std::map<std::string, TC2_SpeedBttn *> buttons_;
    std::vector<QWidget *> separators_;
    std::map<std::string, QLabel *> labels_;
    std::map<std::string, std::string> cachedTexts_;
    TPrintJobSettings printRecord_;
    QMenu *scoreMenu_ = nullptr;
    TCommandTable commands_;
    // Asks the clip commands again when a clip changed.
    TChangeSubscription clipsListener_;
    TMainTransport transport_{*this, session_};
    TMainSongList songList_{*this, session_};
    TMainTempo tempo_{*this};
    TMainFavourites favourites_{*this};
    TMainBackups backups_{session_, [this] { return transport_.Busy(); }};
    TSoundNotice soundNotice_{*this, session_, [this] { MidiMenuClick("MIDIOut"); },
                              [this] { return AltLettersTaken(); }};
    TStatusPrompt prompt_{*this};
};
