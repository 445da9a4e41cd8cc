#pragma once
// The main window: the menu bar, the toolbar panel with transport, position
// and tempo, and the client area that holds the start form's place or the
// song window. Every command is a QAction named by its published name; the
// main state (0 no song, 1 song idle, 2 playing, 3 recording, 4 no song with
// the save button on) decides what is enabled. Commands that later parts of
// the program build stay disabled until then.
#include <QMainWindow>
#include <QPointer>

#include "shell/main/songwindow.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class TC2_SpeedBttn;
class TProgramSession;
class TSongWindow;
class TTapeSong;

class TVanto : public QMainWindow {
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
    void SetMainState(int state);
    int MainState() const { return mainState_; }
    void EnableSongMenus(bool enabled);
    void SetViewButtons(int kind, bool printable);
    void Zoom(bool in);
    void FocusMainPanel();
    void UpdateRecentFilesMenu();

    QAction *Action(const std::string &name) const;
    QMenu *Menu(const std::string &name) const;
    TC2_SpeedBttn *Button(const std::string &name) const;
    QWidget *MainPanel() const { return mainPanel_; }
    QLabel *TempoPanel() const { return tempoPanel_; }
    // Every command name of the menus and the toolbar.
    std::vector<std::string> CommandNames() const;
    // Whether the command's work exists in this program yet.
    static bool CommandBuilt(const std::string &name);

    // ---- Songs ----
    // Opens any song, MIDI or MusicXML file and shows it; a file that opens
    // nothing is named in a message with the reason.
    bool OpenFile(const std::string &path);
    void ShowSong(TTapeSong &song);
    void ShowStartForm();
    TSongWindow *SongWindow() const { return songWindow_; }
    QWidget *StartForm() const { return startForm_; }
    bool SaveSong(TTapeSong &song);
    bool SaveSongAs(TTapeSong &song, int mode);
    bool SaveCurrentSong();
    // Makes the song window of a song; tests give their own.
    std::function<TSongWindow *(TTapeSong &, QWidget *)> MakeSongWindow;

    // A path handed over by another start of the program.
    void OpenFromInstance(const QString &path);

    bool FirstShowFlag = true;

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

private:
    void FormCreate();
    void BuildMenus();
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
    bool AskSaveSong(TTapeSong &song, bool &cancelled);
    void SetClient(QWidget *client);
    void RunCommand(const std::string &name);
    void Enable(const std::string &name, bool enabled);
    bool SaveSongReporting(TTapeSong &song, const std::function<bool()> &save);
    std::string AskSongFileName(TTapeSong &song, int mode);

    TProgramSession &session_;
    QString argument_;
    int mainState_ = -1;
    bool toolbarCaptions_ = true;
    int buttonWidth_ = 58, buttonHeight_ = 52;
    int pictureScale_ = 0;
    bool firstSizingDone_ = false;
    bool ready_ = false;
    bool readyQueued_ = false;
    QWidget *mainPanel_ = nullptr;
    QWidget *client_ = nullptr;
    QPointer<QWidget> startForm_;
    QPointer<TSongWindow> songWindow_;
    QLabel *tempoPanel_ = nullptr;
    std::map<std::string, QAction *> actions_;
    std::map<std::string, QMenu *> menus_;
    std::map<std::string, TC2_SpeedBttn *> buttons_;
    std::vector<QWidget *> separators_;
    std::map<std::string, QLabel *> labels_;
    std::map<std::string, std::string> cachedTexts_;
};
