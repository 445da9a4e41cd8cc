/*
 * Drives the song list's backups in two ways: directly on request, or from a repeating timer that
 * first checks that the user and the window are idle. A tick that finds them busy is simply
 * dropped, and the next one checks again.
 */
#include "shell/main/mainbackups.h"

#include "document/files/songlist.h"
#include "shell/main/programsession.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <utility>

namespace {

constexpr int BackupCheckMs = 250;

// The steady clock never jumps when the system time is set, so differences between two readings
// stay true; a single reading is no time of day.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TMainBackups::TMainBackups(TProgramSession &session, std::function<bool()> windowBusy)
    : session_(session), windowBusy_(std::move(windowBusy))
{
}

void TMainBackups::Start(QObject &owner)
{
    timer_ = new QTimer(&owner);
    timer_->setObjectName(QStringLiteral("BackupTimer"));
    timer_->setInterval(BackupCheckMs);
    // With owner as context the connection ends when owner is destroyed; until then this object
    // must stay alive, since the lambda holds it.
    QObject::connect(timer_, &QTimer::timeout, &owner, [this] { BackupWhenIdle(); });
    timer_->start();
}

void TMainBackups::Autosave()
{
    TTapeSongList &songs = session_.Songs();
    if (songs.AnyModified())
        songs.BackupModified();
}

bool TMainBackups::Idle() const
{
    // An empty windowBusy counts as not busy.
    if (windowBusy_ && windowBusy_())
        return false;
    // A drag, a menu and a command's dialog or question are the middle of a command.
    return QGuiApplication::mouseButtons() == Qt::NoButton && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

void TMainBackups::BackupWhenIdle()
{
    if (Idle())
        session_.Songs().BackupDue(SteadyMs());
}
