#include "shell/song/songwindow.h"

#include "document/song.h"
#include "foundation/codepage.h"

#include <QFileInfo>

TSongWindow::TSongWindow(TTapeSong &song, QWidget *parent) : QWidget(parent), song_(song)
{
    setObjectName(QStringLiteral("SongWindow"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(224, 222, 216));
    setPalette(palette);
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
