/*
 * Gives dialog tests two views of a form: a text listing of its visible controls, fit for
 * comparison, and pictures for a person to look at. The listing walks all descendants and converts
 * each place to form coordinates, so nested controls can be compared directly. The pictures are
 * made only on request through an environment variable, and the application's font and palette are
 * put back after them.
 */
#include "englishforms.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "foundation/codepage.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

std::string FormLayoutText(QWidget &form)
{
    std::string text = FromQString(form.windowTitle()) + " size " + std::to_string(form.width()) + "x" +
                       std::to_string(form.height()) + "\n";
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show if the form did, so a form not yet shown
        // can be listed too. Names starting with qt_ belong to Qt's own inner widgets.
        if (!w->isVisibleTo(&form) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QWidget *>(w->parent()) && !w->parentWidget()->isVisibleTo(&form))
            continue;
        const QPoint at = w->mapTo(&form, QPoint(0, 0));
        std::string what = w->metaObject()->className();
        if (!w->objectName().isEmpty())
            what += " " + FromQString(w->objectName());
        if (auto *label = qobject_cast<QLabel *>(w))
            what += " '" + FromQString(label->text()) + "'";
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            what += " '" + FromQString(edit->text()) + "'";
        if (auto *button = qobject_cast<TC2_BitBttn *>(w))
            what += " '" + button->Caption() + "'" + (button->isEnabled() ? "" : " disabled");
        if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
            what += " '" + control->Caption() + "'" + (control->isEnabled() ? "" : " disabled");
        text += what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                std::to_string(w->width()) + "x" + std::to_string(w->height()) + "\n";
    }
    return text;
}

void SaveFormGrabs(const QString &name, const std::function<std::unique_ptr<QWidget>()> &make)
{
    if (!qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        return;
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    const QFont saved = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    {
        // This picture uses the font and palette the caller has set.
        auto form = make();
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        form->grab().save(folder + "/" + name + ".png");
    }
    for (bool dark : {false, true}) {
        // Palette and font are set before make(), so that the form is built with them.
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(16);   // twice the form font: the form at 200 %
        QApplication::setFont(font);
        auto form = make();
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        form->grab().save(folder + "/" + name + (dark ? "_dark.png" : "_light.png"));
    }
    QApplication::setFont(saved);
    QApplication::setPalette(savedPalette);
}
