#pragma once
// Pictures to look at: with SONAVIA_SAVE_GRABS naming a folder, a window is
// saved as it shows, at ratio 1 and 2 (<folder>/<name>-x1.png, -x2.png).
#include <QPixmap>
#include <QString>
#include <QWidget>

inline bool SavingGrabs()
{
    return !qEnvironmentVariableIsEmpty("SONAVIA_SAVE_GRABS");
}

inline void SaveGrabs(QWidget &window, const QString &name)
{
    if (!SavingGrabs())
        return;
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    for (int ratio : {1, 2}) {
        QPixmap picture(window.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        window.render(&picture);
        picture.save(QStringLiteral("%1/%2-x%3.png").arg(folder, name).arg(ratio));
    }
}
