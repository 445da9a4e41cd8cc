#pragma once
// The main window's open songs: each keeps its song window, hidden while
// another is shown; which one is shown (or the start form), the window menu,
// the close and start buttons, the limit of six open songs and the question
// about unsaved songs.
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;
class TProgramSession;
class TSongWindow;
class TTapeSong;
class TVanto;

class TMainSongList {
public:
    TMainSongList(TVanto &window, TProgramSession &session);

    // Makes the song the shown one: in its kept window, or in a new one (and
    // always in a new one with bandSplit, which loads into the view state).
    void ShowSong(TTapeSong &song, int index, bool bandSplit);
    void ShowStartForm();
    // Shows the song of the list index; -1 or past the end shows the start form.
    void ChangeToSong(int index);
    // Frees the song's window and closes the song in the list.
    void CloseSong(TTapeSong *song);
    // The window the song keeps (shown or hidden); null when it has none.
    TSongWindow *SongWindowOf(const TTapeSong &song) const;
    // false: frees the start form; true: frees the shown song window.
    void CloseSongWindow(bool songWindow);

    // The window menu: the start form, then an item per open song.
    void BuildWindowMenu();
    void RebuildWindowMenu();
    QMenu *WindowMenu() const { return windowMenu_; }

    // The close button: the song shown (asking to save), or the program from the start form.
    void CloseBttnClick();
    // The start button: the window menu with several songs, else the other of start form and song.
    void StartBttnClick();
    void SongschliessenClick();
    // False only when the user cancels (or a save failed).
    bool AskSaveSong(TTapeSong *song);
    // True when another song may be opened; closes songs as the user agrees.
    bool MakeRoomForSong();

    TSongWindow *Shown() const { return shown_; }
    QWidget *StartForm() const { return startForm_; }
    // Every open song's window, the shown one among them.
    const std::vector<QPointer<TSongWindow>> &Windows() const { return windows_; }
    // A song is being closed and another shown.
    bool Switching() const { return switching_; }
    // Makes the song window of a song; tests give their own.
    std::function<TSongWindow *(TTapeSong &, QWidget *)> MakeSongWindow;

private:
    // The shown song window hidden (kept) or freed.
    void HideSongWindow();
    void FreeSongWindow(TSongWindow &window);

    TVanto &window_;
    TProgramSession &session_;
    QPointer<QWidget> startForm_;
    QPointer<TSongWindow> shown_;
    std::vector<QPointer<TSongWindow>> windows_;
    QMenu *windowMenu_ = nullptr;
    bool switching_ = false;
};
