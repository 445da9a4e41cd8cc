/*
 * Fills a combo box, places and sizes windows, corrects number text and sets what screen readers
 * speak. The window functions build on one another: ScreenOf picks the screen, WindowFrameMargins
 * estimates the frame, and KeepOnScreen uses both to shrink and move a window. GrowToShowPane
 * enlarges first and ends in KeepOnScreen, which TScreenKeeper also runs for dialogs as they show.
 * Sizes are compared without the frame, since resize sets the inner size while move places the
 * frame.
 */
#include "controls/widgethelpers.h"

#include "foundation/codepage.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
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
        // The bounds check below gives a device an empty icon when the image list is too short.
        const size_t image = device.HardwarePort ? 1 : 0;
        combo.addItem(image < images.size() ? images[image] : QIcon(), ToQString(device.Name));
    }
    // Qt selects the first item added to an empty combo box, so an index out of range must be
    // turned into -1 to leave nothing selected.
    combo.setCurrentIndex(index >= 0 && index < combo.count() ? index : -1);
}

QPoint FormPositionAtCursor(const QPoint &cursor, const QSize &size, const QRect &screen)
{
    // Centred vertically on the cursor, 20 pixels clear of the top and 40 of the
    // bottom; its left at the cursor as far as the screen allows.
    const int lowest = screen.bottom() + 1 - size.height() - 40;
    int top = cursor.y() - size.height() / 2;
    // The top limit is applied last and wins for a form too tall for both gaps. On a 1920 x 1080
    // screen at 0,0, a 400 x 300 form with the cursor at 1800,1000 gets lowest = 740, so top goes
    // from 850 to 740 and left from 1800 to 1520.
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

namespace {

// All four margins are zero while the window has no frame, because both rectangles are then the
// same.
QMargins PlatformFrame(const QWidget &window)
{
    const QRect inner = window.geometry(), outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QMargins Larger(const QMargins &a, const QMargins &b)
{
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
            std::max(a.bottom(), b.bottom())};
}

QScreen *ScreenOf(const QWidget &window)
{
    if (QScreen *screen = window.screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QMargins WindowFrameMargins(const QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::SplashScreen || type == Qt::Desktop)
        return PlatformFrame(window);
    // Title bars follow the desktop's font: a line of it with room above
    // and below, as the common window managers draw them.
    const int line = QFontMetrics(QApplication::font()).height();
    // A font line of 18 gives a title bar of 38; a line of 10 or less gives the floor of 30.
    // Larger can only raise these guesses, side by side.
    QMargins margins(4, std::max(30, line + 20), 4, 4);
    margins = Larger(margins, PlatformFrame(window));
    // Before the window manager has framed the window, another window it
    // framed tells its size.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (QWidget *other : application->topLevelWidgets())
            if (other != &window && other->isVisible() && other->windowType() == Qt::Window)
                margins = Larger(margins, PlatformFrame(*other));
    return margins;
}

QSize WindowRoomOnScreen(const QWidget &window)
{
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QMargins margins = WindowFrameMargins(window);
    // A frame larger than the screen area would give a negative size, so each side stops at 0.
    return screen->availableGeometry().size().shrunkBy(margins).expandedTo(QSize(0, 0));
}

void KeepOnScreen(QWidget &window)
{
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = WindowFrameMargins(window);
    const QSize room = area.size().shrunkBy(margins);
    QSize size = window.size();
    if (size.width() > room.width() || size.height() > room.height()) {
        // The minimum size is applied after the room, so it wins when the two conflict and the
        // window may stay larger than the screen.
        size = size.boundedTo(room).expandedTo(window.minimumSize());
        window.resize(size);
    }
    // A window's position is its frame's.
    const QPoint corner = window.pos();
    const QSize outer = size.grownBy(margins);
    // QRect's right() is the last pixel inside, hence the + 1. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires; an oversized window then sits
    // at the area's left or top edge.
    const int left = std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != corner.x() || top != corner.y())
        window.move(left, top);
}

void GrowToShowPane(QWidget &window, QScrollArea &scroller)
{
    QWidget *pane = scroller.widget();
    if (!pane)
        return;
    // Pending layout changes are applied first, so that the size hint belongs to the pane's
    // present contents.
    if (QLayout *layout = pane->layout())
        layout->activate();
    const QSize need = pane->sizeHint().expandedTo(pane->minimumSizeHint());
    const QSize room = scroller.viewport()->size();
    QSize size = window.size();
    // Only the shortfall of the viewport is added, which leaves the room for everything around it:
    // a pane needing 500 in a viewport of 400 widens a 420 window to 520.
    if (need.width() > room.width())
        size.rwidth() += need.width() - room.width();
    if (need.height() > room.height())
        size.rheight() += need.height() - room.height();
    if (ScreenOf(window)) {
        const QSize most = WindowRoomOnScreen(window);
        // Lower than the pane: the bar takes its width beside it.
        if (size.height() > most.height())
            size.rwidth() += scroller.verticalScrollBar()->sizeHint().width();
        // The bar's width is added before this limit, so it too is cut to what the screen can
        // hold.
        size = size.boundedTo(most);
    }
    if (size != window.size())
        window.resize(size);
    KeepOnScreen(window);
}

namespace {

// Installed on the application, this filter sees the events of its objects, so no dialog has to
// register itself. The widget type test makes the static_cast valid, and isWindow leaves out a
// dialog embedded in another widget.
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
        // False lets the event go on to its receiver.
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
    // The sum is made in 64 bits, so a large number plus the offset cannot overflow before it is
    // compared.
    const int64_t value = std::max<int64_t>(int64_t(StrToInt32(NormalizeIntText(text))) + offset, minimum);
    if (value <= maximum)
        return int32_t(value);
    // The caret is forced into the text before it is used as an index. With maximum 127, "200" and
    // caret 1 lose the first 0 and give 20; at caret 3 the last 0 goes instead.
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
    // A doubled "&" stands for a real one, so it is parked as a control character while the single
    // marks are removed: "Cut && &Paste:" becomes "Cut & Paste".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('.')))
        name.chop(1);
    widget.setAccessibleName(name.trimmed());
}

void DescribeForReaders(QWidget &widget, const QString &description)
{
    if (description == widget.accessibleDescription())
        return;
    widget.setAccessibleDescription(description);
    // The event is sent after the new text is set, so a reader that asks for the description in
    // response gets the new one.
    QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
