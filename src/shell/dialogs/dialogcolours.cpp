/*
 * Gives a dialog the application's palette, replacing its ground and text colours with light grey
 * and black on light desktops only.
 */
#include "shell/dialogs/dialogcolours.h"

#include <QApplication>
#include <QWidget>

void ApplyDialogColours(QWidget &dialog)
{
    dialog.setAutoFillBackground(true);
    QPalette palette = QApplication::palette();
    if (palette.color(QPalette::Window).lightness() >= 128) {
        palette.setColor(QPalette::Window, QColor(224, 222, 216));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }
    dialog.setPalette(palette);
}
