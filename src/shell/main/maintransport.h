#pragma once
// The main window's transport: Play, Stop, Record and Back to start, the
// main timer whose interval is its state (720 idle, 540 the pre-roll after
// Play, 180 playing or recording, 360 after Stop), the wait after a stop
// (which the backups wait for), the start position and the position labels.
#include <cstdint>

class QLabel;
class QTimer;
class TProgramSession;
class TSongForm;
class TTapeSong;
class TVanto;

class TMainTransport {
public:
    TMainTransport(TVanto &window, TProgramSession &session);

    // Starts the timers, owned by the window; the labels show the position.
    void Start(QLabel &barPosition, QLabel &timePosition);

    void PlayBttnClick();
    void RecordBttnClick();
    void StopBttnClick();
    void BackToStartBttnClick();
    // True when the song window played; it is stopped then.
    bool StopPlaying();
    // The engine stopped or finished a take: the timer goes back to idle.
    void EngineStopped();

    void TimerTimer();
    void PlayWaitTimerTimer();
    QTimer *MainTimer() const { return timer_; }
    QTimer *PlayWaitTimer() const { return playWaitTimer_; }

    // Whether the window is in the middle of its work: a song switched to,
    // playing, recording or waiting after a stop.
    bool Busy() const;
    void SetMetronome(bool on);
    // The position labels for the tick of the song (none: zero).
    void ShowPosition(const TTapeSong *song, int32_t tick);
    int32_t PlayStart() const { return playStartTick_; }
    void SetPlayStart(int32_t tick) { playStartTick_ = tick; }

private:
    // The shown song's window when it is a song form.
    TSongForm *Form() const;

    TVanto &window_;
    TProgramSession &session_;
    QTimer *timer_ = nullptr;
    QTimer *playWaitTimer_ = nullptr;
    QLabel *barPosition_ = nullptr;
    QLabel *timePosition_ = nullptr;
    bool recordQuestion_ = false;
    int32_t playStartTick_ = 0;
};
