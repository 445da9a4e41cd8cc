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
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr int IdleInterval = 720;
constexpr int PrerollInterval = 540;
constexpr int PlayingInterval = 180;
constexpr int StoppedInterval = 360;
constexpr int PlayWaitMs = 500;
constexpr int BackupCheckMs = 250;

constexpr int32_t sidMetronomeSwitch = 7037;
constexpr int32_t SilentSynthText = 12977;
constexpr int32_t SoundSetupText = 16302;
constexpr int32_t SoundlessPlayText = 16303;

// A one-line text that ends in an ellipsis where it is cut; the tool tip
// and the accessible name hold it whole.
class TNoticeLabel : public QLabel {
public:
    explicit TNoticeLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void SetWholeText(const QString &text)
    {
        whole_ = text;
        setToolTip(text);
        setAccessibleName(text);
        Fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        Fit();
    }

private:
    void Fit() { setText(fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, contentsRect().width()))); }
    QString whole_;
};

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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

TSongForm *TVanto::Form() const
{
    return qobject_cast<TSongForm *>(songWindow_.data());
}

bool TVanto::TransportEvent(QObject *watched, QEvent *event)
{
    if (event->type() == TMidiNotifyEvent::EventType(99) || event->type() == TMidiNotifyEvent::EventType(1111)) {
        TakeEngineMessages();
        return true;
    }
    if (watched != tempoPanel_ || !tempoPanel_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && tempoPanel_->isEnabled())
            tempo_.PanelMouseDown(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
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
    form->Playback().StopEngine();
    playWaitTimer_->start();
    if (TInstrLib *library = session_.Library())
        MidiResetDevices(*library);
    return true;
}

void TVanto::PlayBttnClick()
{
    if (StopPlaying()) {
        StopBttnClick();
        return;
    }
    TSongForm *form = Form();
    if (!form || form->Playback().Stopping())
        return;
    SetMainState(2);
    playStartTick_ = SeqGetPosition();
    form->Playback().Play(playStartTick_);
    timer_->start(PrerollInterval);
    // Silence is said when it is met, not only at the start.
    if (PlaysWithoutSound()) {
        SetSoundNoticeText(true);
        soundNotice_->show();
    }
}

// ---- The silent synthesizer ----

void TVanto::ShowSoundNotice(const std::string &outputsTried)
{
    outputsTried_ = outputsTried;
    if (!soundNotice_) {
        soundNotice_ = new QWidget(this);
        soundNotice_->setObjectName(QStringLiteral("SoundNotice"));
        soundNoticeText_ = new TNoticeLabel(soundNotice_);
        soundNoticeText_->setObjectName(QStringLiteral("SoundNoticeText"));
        auto *button = new TC2_TextBttn(soundNotice_);
        button->setObjectName(QStringLiteral("SoundNoticeSetup"));
        connect(button, &TC2_BitBttn::OnClick, this, [this] { MidiMenuClick("MIDIOut"); });
        soundNoticeButton_ = button;
        auto *row = new QHBoxLayout(soundNotice_);
        row->setContentsMargins(6, 2, 6, 2);
        row->addWidget(soundNoticeText_, 1);
        row->addWidget(soundNoticeButton_);
        statusBar()->addWidget(soundNotice_, 1);
        statusBar()->setSizeGripEnabled(false);
    }
    SetSoundNoticeText(false);
    statusBar()->show();
    soundNotice_->show();
}

void TVanto::SetSoundNoticeText(bool playing)
{
    if (!soundNotice_)
        return;
    const std::string text = TranslateE(playing ? SoundlessPlayText : SilentSynthText) + " (" + outputsTried_ + ")";
    static_cast<TNoticeLabel *>(soundNoticeText_)->SetWholeText(ToQString(text));
    soundNoticeButton_->SetCaption(TranslateE(SoundSetupText));
    const QFontMetrics metrics(soundNoticeButton_->font());
    soundNoticeButton_->setFixedSize(
        metrics.horizontalAdvance(ToQString(soundNoticeButton_->Caption()).remove(QLatin1Char('&'))) + 24,
        metrics.height() + 10);
}

bool TVanto::PlaysWithoutSound() const
{
    TMidiEngine *engine = MidiEngine();
    const TInstrLib *library = session_.Library();
    if (outputsTried_.empty() || !soundNotice_ || !engine || engine->SynthPort().HasAudio() || !library)
        return false;
    const TOutDevice *device = library->CurrentOutDevice();
    return device && device->DevPort == engine->SynthPortNumber();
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
    timer_->start(PlayingInterval);
}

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
            Enable("SaveBttn", mainState_ == 4);
        }
        break;
    }
}

void TVanto::Autosave()
{
    TTapeSongList &songs = session_.Songs();
    if (songs.AnyModified())
        songs.BackupModified();
}

bool TVanto::BackupIdle() const
{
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
    if (TSongForm *form = Form())
        form->Playback().SetMetronome(on);
    else if (SettingsFile)
        SettingsFile->SetBoolean(sidMetronomeSwitch, on);
}
