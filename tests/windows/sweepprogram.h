#pragma once
// The program the window sweep runs on, made once for the whole run: a
// program session without sound, its main window on the 1280 x 800 screen,
// English texts, and popsong.kar opened through the File menu's open path
// (the file dialog and the MIDI import) into the tape view. Every window is
// met through this one song.
#include <QFont>
#include <QPalette>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TEventForm;
class TProgramSession;
class TSongForm;
class TTapeSong;
class TTapeView;
class TVanto;

class TSweepProgram {
public:
    // The program, started on the first call.
    static TSweepProgram &Get();
    // Ends the session (the run's end).
    static void End();

    TProgramSession &Session();
    TVanto &Window();
    TTapeSong &Song();
    TSongForm &SongForm();
    // The song in the tape view (made when the score view was shown).
    TTapeView &Tape();
    // The song in the score view.
    QWidget &ScoreView();
    // Shows the song in the view (2 tape, 3 score).
    void ShowView(int kind);
    QString Home(const QString &relative = QString()) const;

    // The desktop's font (Liberation Sans at the points) and palette; the
    // windows made after it follow them.
    void UseDesktop(int points, bool dark);

private:
    TSweepProgram();
    ~TSweepProgram();
    struct TData;
    std::unique_ptr<TData> d_;
};

// Puts the tape view's split panel and active panel back as they were when
// made: a window opened from the band panel leaves that panel open and
// active for the windows the sweep meets after.
class TTapeViewKept {
public:
    explicit TTapeViewKept(TTapeView &tape);
    ~TTapeViewKept();
    TTapeViewKept(const TTapeViewKept &) = delete;
    TTapeViewKept &operator=(const TTapeViewKept &) = delete;

private:
    TTapeView &tape_;
    bool open_;
    uint8_t kind_;
    uint8_t active_;
};

// The event list beside the arrangement on the song's first marked part,
// opened by its button when it is not open, its rows built afresh.
TEventForm &OpenedEventList(TSweepProgram &program);

// A window of the program as a user meets it.
struct TWindowEntry {
    std::string Name;   // the class of the window met
    int View = 2;       // the song's view it opens from: 2 the tape view, 3 the score view
    // Opens the window as the program does (a command, a button, a key); a
    // window the program keeps for the song is made by the entry itself.
    std::function<void(TSweepProgram &)> Open;
    // Windows passed on the way (left open while the window is met).
    std::vector<std::string> Via = {};
    // A window of pages turns to page n (from 0) and says false past the last.
    std::function<bool(QWidget &, int)> Turn = {};
};

// Runs open; when a window of the class shows, hands it to inside and then
// closes it (the way to a window that opens from inside another).
void Through(const std::string &outer, const std::function<void()> &open, const std::function<void(QWidget &)> &inside);

// Every window of the program, each by one way it opens.
const std::vector<TWindowEntry> &WindowCatalogue();

// Opens the entry's window and hands it to meet while it shows (inside its
// modal loop for a modal dialog), once per page with the page's number,
// then closes it as Escape does. Returns what went wrong on the way: an
// empty text when the window was met.
std::string MeetWindow(const TWindowEntry &entry, const std::function<void(QWidget &, int page)> &meet);

// The text ids the running program asked for that the language file lacks:
// they show as ".E." or as their code's default.
std::vector<int> MissingTextIds();
