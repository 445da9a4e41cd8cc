#pragma once
// The backups of the main window's songs: every changed song at once after a
// stop, and, while the program is idle, the songs changed long enough ago,
// checked by a timer of its own.
#include <functional>

class QObject;
class QTimer;
class TProgramSession;

class TMainBackups {
public:
    // windowBusy: whether the window is in the middle of its work (a song
    // switched to, playing, recording or stopping).
    TMainBackups(TProgramSession &session, std::function<bool()> windowBusy);

    // Starts the backup timer, owned by owner.
    void Start(QObject &owner);
    // Backs up every changed song at once (after a stop).
    void Autosave();
    // When idle, backs up the songs changed the song list's BackupDelayMs
    // ago or earlier; the backup timer calls it every interval of its own,
    // so that a change is in its work file at most the delay and two
    // intervals after it.
    void BackupWhenIdle();
    QTimer *Timer() const { return timer_; }

private:
    // Nothing plays, records or waits after a stop, and no drag, menu or
    // modal window is under way.
    bool Idle() const;

    TProgramSession &session_;
    std::function<bool()> windowBusy_;
    QTimer *timer_ = nullptr;
};
