#include "controls/dialogs/dialogcolours.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

void SetDialogPalette(QWidget &dialog)
{
    QPalette palette = QApplication::palette();
    if (palette.color(QPalette::Window).lightness() >= 128) {
        palette.setColor(QPalette::Window, QColor(224, 222, 216));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }
    dialog.setPalette(palette);
}

// A palette set on a widget no longer follows the application's: the
// dialog's is made again when the desktop switches between light and dark
// (the application hears the switch).
class TDialogPaletteFollower : public QObject {
public:
    explicit TDialogPaletteFollower(QWidget &dialog) : QObject(&dialog), dialog_(dialog)
    {
        setObjectName(QStringLiteral("dialogPaletteFollower"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            SetDialogPalette(dialog_);
        return false;
    }

private:
    QWidget &dialog_;
};

} // namespace

void ApplyDialogColours(QWidget &dialog)
{
    dialog.setAutoFillBackground(true);
    SetDialogPalette(dialog);
    if (!dialog.findChild<QObject *>(QStringLiteral("dialogPaletteFollower"), Qt::FindDirectChildrenOnly))
        qApp->installEventFilter(new TDialogPaletteFollower(dialog));
}
