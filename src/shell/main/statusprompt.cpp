/*
 * Ties a status bar message to a mode of one view. Show watches the view through an event filter,
 * eventFilter queues a single Check for the events that may end the mode, and Check calls Hide
 * once the mode is over or the view is no longer visible.
 */
#include "shell/main/statusprompt.h"

#include <QEvent>
#include <QMainWindow>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

TStatusPrompt::TStatusPrompt(QMainWindow &window) : window_(window) {}

void TStatusPrompt::Show(const QString &text, QWidget &view, std::function<bool()> stillOn)
{
    // Only one view is watched at a time.
    if (view_ && view_ != &view)
        view_->removeEventFilter(this);
    QObject::disconnect(viewGone_);
    view_ = &view;
    stillOn_ = std::move(stillOn);
    view.installEventFilter(this);
    // A view closed with its song takes the prompt with it.
    viewGone_ = connect(&view, &QObject::destroyed, this, [this] { Hide(); });
    QStatusBar *bar = window_.statusBar();
    bar->showMessage(text);
    bar->show();
}

void TStatusPrompt::Hide()
{
    QObject::disconnect(viewGone_);
    if (view_)
        view_->removeEventFilter(this);
    view_ = nullptr;
    stillOn_ = {};
    QStatusBar *bar = window_.statusBar();
    // Cleared before the children are looked at, because QStatusBar hides its ordinary widgets
    // while a message shows.
    bar->clearMessage();
    // The bar stays while it holds something else (the silent-synthesizer notice).
    bool holds = false;
    for (const QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        holds = holds || (child->isVisibleTo(bar) && !qobject_cast<const QSizeGrip *>(child));
    if (!holds)
        bar->hide();
}

QString TStatusPrompt::Text() const
{
    return view_ ? window_.statusBar()->currentMessage() : QString();
}

bool TStatusPrompt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusOut:
        case QEvent::Hide:
            // Asked once the view has taken the event.
            if (!checkQueued_) {
                // A click that also moves the focus brings several events but queues one check.
                checkQueued_ = true;
                QTimer::singleShot(0, this, [this] { Check(); });
            }
            break;
        default:
            break;
        }
    }
    // The event is only observed and still reaches the view.
    return false;
}

void TStatusPrompt::Check()
{
    checkQueued_ = false;
    if (view_ && (!stillOn_ || stillOn_()) && view_->isVisible())
        return;
    Hide();
}
