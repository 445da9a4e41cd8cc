// The main window's transport: Play, Stop, Record and Back to start, the
// main timer whose interval is its state, the wait after a stop, the
// backup of changed songs while the program is idle, the position labels and
// the tempo (panel drag and the tempo window).
#include "shell/main/mainwindow.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/songdialogs/tempodlg.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "platform/midi/synthport.h"
#include "shell/main/midisetupmenu.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "song/instruments/instrlib.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// TimerTimer switches on the interval itself, so these values double as states: 180 and 540 select
// its playing and preroll branches, while 720 and 360 both land in the default one. Giving the
// idle or stopped interval either of the first two values would send a resting program down a
// playback branch.
constexpr int IdleInterval = 720;
constexpr int PrerollInterval = 540;
constexpr int PlayingInterval = 180;
constexpr int StoppedInterval = 360;
constexpr int PlayWaitMs = 500;
constexpr int BackupCheckMs = 250;

constexpr int32_t sidMetronomeSwitch = 7037;
// The steady clock does not jump when the system time is changed, so the difference between two
// results stays true; a single result says nothing about the time of day.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The main and backup timers start running here, while the play wait is only prepared and fires
// once for each start. tempoPanel_ must exist before this is called.
void TVanto::CreateTransport()
{
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(IdleInterval);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTimer(); });
    timer_->start();
    playWaitTimer_ = new QTimer(this);
    playWaitTimer_->setObjectName(QStringLiteral("PlayWaitTimer"));
    playWaitTimer_->setSingleShot(true);
    playWaitTimer_->setInterval(PlayWaitMs);
    connect(playWaitTimer_, &QTimer::timeout, this, [this] { PlayWaitTimerTimer(); });
    backupTimer_ = new QTimer(this);
    backupTimer_->setObjectName(QStringLiteral("BackupTimer"));
    backupTimer_->setInterval(BackupCheckMs);
    connect(backupTimer_, &QTimer::timeout, this, [this] { BackupWhenIdle(); });
    backupTimer_->start();
    tempoPanel_->setCursor(Qt::SizeHorCursor);
    tempoPanel_->installEventFilter(this);
    tempoPanel_->setMouseTracking(true);
}

// Null without a song window and also for a window of another type, so callers test the result
// even when songWindow_ is set.
TSongForm *TVanto::Form() const
{
    return qobject_cast<TSongForm *>(songWindow_.data());
}

bool TVanto::TransportEvent(QObject *watched, QEvent *event)
{
    // These events serve as a prompt to fetch: TakeEngineMessages does the reading, and each tick
    // of the main timer calls it as well.
    if (event->type() == TMidiNotifyEvent::EventType(99) || event->type() == TMidiNotifyEvent::EventType(1111)) {
        TakeEngineMessages();
        return true;
    }
    if (watched != tempoPanel_ || !tempoPanel_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press on a disabled panel is still consumed but starts no drag.
        if (mouse->button() == Qt::LeftButton && tempoPanel_->isEnabled())
            tempo_.PanelMouseDown(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Mouse tracking delivers moves without a button too, so the last argument tells dragging
        // from hovering.
        tempo_.PanelMouseMove(mouse->position().toPoint().x(), mouse->position().toPoint().y(),
                              mouse->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease:
        tempo_.PanelMouseUp();
        return true;
    default: return false;
    }
}

// ---- Transport ----

bool TVanto::StopPlaying()
{
    TSongForm *form = Form();
    if (!form || !form->Playing())
        return false;
    // Stopping has two halves: the engine is stopped now, and PlayWaitTimerTimer ends the stopping
    // phase 500 ms later.
    form->Playback().StopEngine();
    playWaitTimer_->start();
    if (TInstrLib *library = session_.Library())
        MidiResetDevices(*library);
    return true;
}

// Works as a toggle: when StopPlaying found something to stop, the click ends with the work of the
// Stop button and nothing new is started.
void TVanto::PlayBttnClick()
{
    if (StopPlaying()) {
        StopBttnClick();
        return;
    }
    TSongForm *form = Form();
    // A click while the last stop is still being finished is dropped, not queued.
    if (!form || form->Playback().Stopping())
        return;
    SetMainState(2);
    playStartTick_ = SeqGetPosition();
    form->Playback().Play(playStartTick_);
    // Starting with the preroll interval makes the next tick take the preroll branch: it comes
    // after 540 ms, sets the interval to 180 and calls StartAfterPreroll, so the first playing
    // tick is due at about 720 ms.
    timer_->start(PrerollInterval);
    // Silence is said when it is met, not only at the start.
    if (soundNotice_.PlaysWithoutSound()) {
        soundNotice_.SetText(true);
        soundNotice_.Widget()->show();
    }
}

void TVanto::RecordBttnClick()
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
    // The flag covers the whole check, so a second click that arrives while CheckRecordStart is
    // still running returns above instead of beginning another.
    recordQuestion_ = true;
    const bool allowed = form->Playback().CheckRecordStart();
    recordQuestion_ = false;
    if (!allowed)
        return;
    SetMainState(3);
    // A recording the engine refuses says why and leaves everything usable.
    if (!form->Playback().Record(SeqGetPosition(), true)) {
        SetMainState(1);
        return;
    }
    // Recording goes straight to the playing interval, so the timer's preroll branch and its
    // StartAfterPreroll are skipped.
    timer_->start(PlayingInterval);
}

// Has an effect with nothing playing too: StopPlaying then does nothing, but the meters are
// cleared, the interval changes and modified songs are backed up all the same.
void TVanto::StopBttnClick()
{
    StopPlaying();
    if (TSongForm *form = Form())
        form->ClearMeters();
    timer_->start(StoppedInterval);
    Autosave();
}

void TVanto::BackToStartBttnClick()
{
    // While playing, the click only stops; moving to the start takes another one after the
    // stopping phase is over.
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
    // Without an engine there is nothing to locate, yet the form and the labels still move.
    if (MidiEngine())
        SeqLocate(playStartTick_, nullptr);
    ShowPosition(&form->Song(), playStartTick_);
}

void TVanto::PlayWaitTimerTimer()
{
    SetMainState(startForm_ ? 0 : 1);
    playWaitTimer_->stop();
    if (TSongForm *form = Form())
        form->Playback().EndStopping();
}

// ---- The main timer ----

void TVanto::TimerTimer()
{
    // The lamps fall before new input lights them again.
    midisetup::DecayOpenLamps();
    TakeEngineMessages();
    TSongForm *form = Form();
    switch (timer_->interval()) {
    case PlayingInterval: {
        const int32_t tick = SeqGetPosition();
        if (songWindow_ && songWindow_->Playing()) {
            ShowPosition(&songWindow_->Song(), tick);
            if (form)
                form->TimerTick(tick);
        }
        break;
    }
    case PrerollInterval:
        timer_->setInterval(PlayingInterval);
        if (!switching_ && form)
            form->Playback().StartAfterPreroll(Action("MTCSend") && Action("MTCSend")->isChecked());
        break;
    default:
        if (songWindow_) {
            const TTapeSong &song = songWindow_->Song();
            if (!switching_)
                Enable("SaveBttn", song.Modified || song.Unsaved);
            if (!switching_ && form && !songWindow_->Playing())
                form->DecayMeters();
        } else {
            // With no song window there is no song to ask, so main state 4 alone decides.
            Enable("SaveBttn", mainState_ == 4);
        }
        break;
    }
}

// Runs on a stop without asking BackupIdle, unlike the periodic check in BackupWhenIdle.
void TVanto::Autosave()
{
    TTapeSongList &songs = session_.Songs();
    if (songs.AnyModified())
        songs.BackupModified();
}

bool TVanto::BackupIdle() const
{
    // States 2 and 3 are those set by Play and Record; the wait timer covers the half second after
    // a stop, before PlayWaitTimerTimer sets the state back.
    if (switching_ || mainState_ == 2 || mainState_ == 3 || playWaitTimer_->isActive())
        return false;
    if (songWindow_ && songWindow_->Playing())
        return false;
    if (const TSongForm *form = Form(); form && form->Playback().Stopping())
        return false;
    // A drag, a menu and a command's dialog or question are the middle of a command.
    return QGuiApplication::mouseButtons() == Qt::NoButton && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

void TVanto::BackupWhenIdle()
{
    if (BackupIdle())
        session_.Songs().BackupDue(SteadyMs());
}

// ---- Position and tempo ----

void TVanto::ShowPosition(TTapeSong *song, int32_t tick)
{
    int64_t ms = 0;
    if (song) {
        ms = song->GlobalCtrlColl.TickToMs(song->MasterTempo, tick);
        labels_.at("BarPosLabel")->setText(ToQString(song->TaktArtList.PositionText(tick)));
    } else {
        labels_.at("BarPosLabel")->setText(QStringLiteral("00:00:000"));
    }
    // The value is clamped in 64 bits before it is narrowed: 3000000000 ms would not fit the
    // 32-bit argument and is shown as 2147483647, and a negative time is shown as 0.
    labels_.at("TimePosLabel")->setText(ToQString(MsToTimeText(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)))));
}

void TVanto::ShowPlayPosition(int32_t, int32_t tick, TTapeSong &song)
{
    ShowPosition(&song, tick);
}

void TVanto::ShowTempo(int32_t tempo, bool set)
{
    tempo_.Show(tempo, set);
}

void TVanto::SetMetronome(bool on)
{
    // An open form's playback takes the switch; without a form it goes into the settings, and with
    // neither the call does nothing.
    if (TSongForm *form = Form())
        form->Playback().SetMetronome(on);
    else if (SettingsFile)
        SettingsFile->SetBoolean(sidMetronomeSwitch, on);
}
