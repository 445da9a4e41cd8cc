// The main window's transport: Play, Stop, Record and Back to start, the
// main timer whose interval is its state, the wait after a stop (which the
// backups wait for) and the position labels.
#include "shell/main/maintransport.h"

#include "shell/main/mainwindow.h"

#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "shell/main/midisetupmenu.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "song/instruments/instrlib.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {

// The four intervals must differ from each other: TimerTimer reads the state back from the
// interval, and an interval it doesn't list, such as 720 or 360, counts as not playing.
constexpr int IdleInterval = 720;
constexpr int PrerollInterval = 540;
constexpr int PlayingInterval = 180;
constexpr int StoppedInterval = 360;
constexpr int PlayWaitMs = 500;

// The same id as sidMetronomeSetting in maintempo.cpp, which reads the setting when the tempo
// window opens; change both together.
constexpr int32_t sidMetronomeSwitch = 7037;
} // namespace

TMainTransport::TMainTransport(TVanto &window, TProgramSession &session) : window_(window), session_(session) {}

void TMainTransport::Start(QLabel &barPosition, QLabel &timePosition)
{
    // Start must run before the other calls, since the handlers, Busy and ShowPosition use the
    // timers and labels without a null check.
    barPosition_ = &barPosition;
    timePosition_ = &timePosition;
    timer_ = new QTimer(&window_);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(IdleInterval);
    QObject::connect(timer_, &QTimer::timeout, &window_, [this] { TimerTimer(); });
    timer_->start();
    playWaitTimer_ = new QTimer(&window_);
    playWaitTimer_->setObjectName(QStringLiteral("PlayWaitTimer"));
    playWaitTimer_->setSingleShot(true);
    playWaitTimer_->setInterval(PlayWaitMs);
    QObject::connect(playWaitTimer_, &QTimer::timeout, &window_, [this] { PlayWaitTimerTimer(); });
}

TSongForm *TMainTransport::Form() const
{
    // Null both without a song window and with one of another type, so callers test the result
    // before they use it.
    return qobject_cast<TSongForm *>(window_.SongWindow());
}

// ---- Transport ----

bool TMainTransport::StopPlaying()
{
    TSongForm *form = Form();
    if (!form || !form->Playing())
        return false;
    // The main state stays as it is here; it changes when the 500 ms wait started below runs out,
    // in PlayWaitTimerTimer.
    form->Playback().StopEngine();
    playWaitTimer_->start();
    if (TInstrLib *library = session_.Library())
        MidiResetDevices(*library);
    return true;
}

void TMainTransport::PlayBttnClick()
{
    // While the song plays, the button works as Stop: StopBttnClick then clears the meters, slows
    // the timer and autosaves.
    if (StopPlaying()) {
        StopBttnClick();
        return;
    }
    TSongForm *form = Form();
    if (!form || form->Playback().Stopping())
        return;
    window_.SetMainState(2);
    playStartTick_ = SeqGetPosition();
    form->Playback().Play(playStartTick_);
    // The start has two steps: Play prepares at the start tick now, and the first timeout 540 ms
    // later calls StartAfterPreroll from TimerTimer. Starting the timer anew gives the pre-roll
    // its full length, whatever was left of the old interval.
    timer_->start(PrerollInterval);
    // Silence is said when it is met, not only at the start.
    if (window_.SoundNotice().PlaysWithoutSound()) {
        window_.SoundNotice().SetText(true);
        window_.SoundNotice().Widget()->show();
    }
}

void TMainTransport::RecordBttnClick()
{
    TSongForm *form = Form();
    if (!form)
        return;
    if (form->Playback().Recording()) {
        StopBttnClick();
        return;
    }
    if (form->Playing() || recordQuestion_)
        return;
    // The flag keeps a second click out while CheckRecordStart is still running, for instance when
    // it waits for an answer. It must be cleared before the result is looked at, or a refusal
    // would block recording from then on.
    recordQuestion_ = true;
    const bool allowed = form->Playback().CheckRecordStart();
    recordQuestion_ = false;
    if (!allowed)
        return;
    window_.SetMainState(3);
    // A recording the engine refuses says why and leaves everything usable.
    if (!form->Playback().Record(SeqGetPosition(), true)) {
        window_.SetMainState(1);
        return;
    }
    timer_->start(PlayingInterval);
}

void TMainTransport::StopBttnClick()
{
    // The result doesn't matter here: the meters, the timer and the autosave are handled even when
    // nothing was playing.
    StopPlaying();
    if (TSongForm *form = Form())
        form->ClearMeters();
    timer_->start(StoppedInterval);
    window_.Backups().Autosave();
}

void TMainTransport::BackToStartBttnClick()
{
    // While playing, the first click just stops and leaves the position alone; another click, once
    // the stop is over, goes back to the start.
    if (StopPlaying())
        return;
    TSongForm *form = Form();
    if (!form)
        return;
    if (form->Playback().Stopping()) {
        StopBttnClick();
        return;
    }
    playStartTick_ = 0;
    playStartTick_ = form->Playback().BackToStartPosition();
    form->SetPosition(playStartTick_, true);
    if (MidiEngine())
        SeqLocate(playStartTick_, nullptr);
    ShowPosition(&form->Song(), playStartTick_);
}

void TMainTransport::PlayWaitTimerTimer()
{
    // With the start form open the window returns to state 0, otherwise to 1. EndStopping comes
    // last and ends the form's stopping phase, during which PlayBttnClick does nothing.
    window_.SetMainState(window_.StartForm() ? 0 : 1);
    playWaitTimer_->stop();
    if (TSongForm *form = Form())
        form->Playback().EndStopping();
}

void TMainTransport::EngineStopped()
{
    timer_->start(IdleInterval);
}

// ---- The main timer ----

void TMainTransport::TimerTimer()
{
    // The lamps fall before new input lights them again.
    midisetup::DecayOpenLamps();
    window_.TakeEngineMessages();
    TSongForm *form = Form();
    // The interval is the state, so a new state takes effect with the next timeout. Messages are
    // taken before this switch, as they may stop the engine and change the interval.
    switch (timer_->interval()) {
    case PlayingInterval: {
        const int32_t tick = SeqGetPosition();
        if (window_.SongWindow() && window_.SongWindow()->Playing()) {
            ShowPosition(&window_.SongWindow()->Song(), tick);
            if (form)
                form->TimerTick(tick);
        }
        break;
    }
    case PrerollInterval:
        // The interval moves on before the start and even when a song switch prevents it, so the
        // pre-roll step runs once and isn't repeated.
        timer_->setInterval(PlayingInterval);
        if (!window_.SongList().Switching() && form)
            form->Playback().StartAfterPreroll(window_.Action("MTCSend") && window_.Action("MTCSend")->isChecked());
        break;
    default:
        // The save button follows the song's changes.
        if (!window_.SongList().Switching())
            window_.AskCommandsAgain();
        if (window_.SongWindow() && !window_.SongList().Switching() && form && !window_.SongWindow()->Playing())
            form->DecayMeters();
        break;
    }
}

bool TMainTransport::Busy() const
{
    // The main state covers the pre-roll, when the song may not count as playing yet, and the wait
    // timer covers the half second after a stop.
    if (window_.SongList().Switching() || window_.MainState() == 2 || window_.MainState() == 3 || playWaitTimer_->isActive())
        return true;
    if (window_.SongWindow() && window_.SongWindow()->Playing())
        return true;
    const TSongForm *form = Form();
    return form && form->Playback().Stopping();
}

// ---- Position and metronome ----

void TMainTransport::ShowPosition(const TTapeSong *song, int32_t tick)
{
    int64_t ms = 0;
    if (song) {
        // The time follows the song's tempo changes from its master tempo on. It is computed in 64
        // bits and limited below to 0 up to 2147483647 ms, almost 25 days, so the narrowing can't
        // wrap into a negative time.
        ms = song->GlobalCtrlColl.TickToMs(song->MasterTempo, tick);
        barPosition_->setText(ToQString(song->TaktArtList.PositionText(tick)));
    } else {
        barPosition_->setText(QStringLiteral("00:00:000"));
    }
    timePosition_->setText(ToQString(MsToTimeText(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)))));
}

void TMainTransport::SetMetronome(bool on)
{
    // An open song form takes the switch itself; the setting is written from here just when there
    // is none.
    if (TSongForm *form = Form())
        form->Playback().SetMetronome(on);
    else if (SettingsFile)
        SettingsFile->SetBoolean(sidMetronomeSwitch, on);
}
