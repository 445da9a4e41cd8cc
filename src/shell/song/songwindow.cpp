#include "shell/song/songwindow.h"

#include "document/song.h"
#include "controls/controlstyle.h"
#include "foundation/codepage.h"

#include <QFileInfo>

TSongWindow::TSongWindow(TTapeSong &song, QWidget *parent) : QWidget(parent), song_(song)
{
    setObjectName(QStringLiteral("SongWindow"));
    setAutoFillBackground(true);
    ApplyColours();
}

void TSongWindow::ApplyColours()
{
    // The form colour on a light desktop; a dark one keeps its window colour,
    // on which its text colour reads.
    setPalette(FormPalette(this, 0xD8DEE0));
}

void TSongWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    FollowPaletteChange(*event, applying_, [this] { ApplyColours(); });
}

std::string TSongWindow::GetTitle() const
{
    if (!title_.empty())
        return title_;
    return FromQString(QFileInfo(ToQString(song_.SongName)).fileName());
}

void TSongWindow::SetTitle(const std::string &title)
{
    title_ = title;
}

void TSongWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Not when the main window is minimised or hidden: then they go with it.
    if (!isHidden())
        return;
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        if (child->isWindow() && child->isVisible()) {
            child->hide();
            hiddenWindows_.emplace_back(child);
        }
}

void TSongWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const std::vector<QPointer<QWidget>> windows = std::move(hiddenWindows_);
    hiddenWindows_.clear();
    for (const QPointer<QWidget> &window : windows)
        if (window)
            window->show();
}
