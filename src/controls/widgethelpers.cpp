#include "controls/widgethelpers.h"

#include "foundation/codepage.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace {

void Beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace

void FillMidiOutCombo(QComboBox &combo, int index, const std::vector<QIcon> &images,
                      const std::vector<TMidiOutDeviceEntry> &devices)
{
    combo.clear();
    for (const TMidiOutDeviceEntry &device : devices) {
        const size_t image = device.HardwarePort ? 1 : 0;
        combo.addItem(image < images.size() ? images[image] : QIcon(), ToQString(device.Name));
    }
    combo.setCurrentIndex(index >= 0 && index < combo.count() ? index : -1);
}

QPoint FormPositionAtCursor(const QPoint &cursor, const QSize &size, const QRect &screen)
{
    // Centred vertically on the cursor, 20 pixels clear of the top and 40 of the
    // bottom; its left at the cursor as far as the screen allows.
    const int lowest = screen.bottom() + 1 - size.height() - 40;
    int top = cursor.y() - size.height() / 2;
    top = std::max(std::min(top, lowest), screen.top() + 20);
    int left = std::min(cursor.x(), screen.right() + 1 - size.width());
    left = std::max(left, screen.left());
    return {left, top};
}

void PlaceFormAtCursor(QWidget &form)
{
    const QPoint cursor = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    form.move(FormPositionAtCursor(cursor, form.frameGeometry().size(), screen->availableGeometry()));
}

void KeepOnScreen(QWidget &window)
{
    QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize margins = frame.size() - window.size();
    QSize size = window.size();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        size = size.boundedTo(area.size() - margins).expandedTo(window.minimumSize());
        window.resize(size);
    }
    const QSize outer = size + margins;
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != frame.left() || top != frame.top())
        window.move(left, top);
}

void GrowToShowPane(QWidget &window, QScrollArea &scroller)
{
    QWidget *pane = scroller.widget();
    if (!pane)
        return;
    if (QLayout *layout = pane->layout())
        layout->activate();
    const QSize need = pane->sizeHint().expandedTo(pane->minimumSizeHint());
    const QSize room = scroller.viewport()->size();
    QSize size = window.size();
    if (need.width() > room.width())
        size.rwidth() += need.width() - room.width();
    if (need.height() > room.height())
        size.rheight() += need.height() - room.height();
    if (QScreen *screen = window.screen()) {
        const QSize margins = window.frameGeometry().size() - window.size();
        const QSize most = screen->availableGeometry().size() - margins;
        // Lower than the pane: the bar takes its width beside it.
        if (size.height() > most.height())
            size.rwidth() += scroller.verticalScrollBar()->sizeHint().width();
        size = size.boundedTo(most);
    }
    if (size != window.size())
        window.resize(size);
    KeepOnScreen(window);
}

namespace {

class TScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && qobject_cast<QDialog *>(widget))
                KeepOnScreen(*widget);
        }
        return false;
    }
};

} // namespace

void KeepDialogsOnScreen(QApplication &application)
{
    application.installEventFilter(new TScreenKeeper(&application));
}

int32_t ValidateIntText(std::string text, int32_t minimum, int32_t maximum, int32_t caret, int32_t offset)
{
    const int64_t value = std::max<int64_t>(int64_t(StrToInt32(NormalizeIntText(text))) + offset, minimum);
    if (value <= maximum)
        return int32_t(value);
    const size_t at = size_t(std::clamp<int32_t>(caret, 0, int32_t(text.size())));
    if (text.size() == 1)
        text = std::to_string(maximum);
    else if (at < text.size())
        text.erase(at, 1);
    else if (!text.empty())
        text.erase(at - 1, 1);
    Beep();
    return StrToInt32(NormalizeIntText(text));
}

void NameForReaders(QWidget &widget, int32_t textId)
{
    QString name = ToQString(TranslateE(textId)).trimmed();
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('.')))
        name.chop(1);
    widget.setAccessibleName(name.trimmed());
}
