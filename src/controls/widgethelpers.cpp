#include "controls/widgethelpers.h"

#include "foundation/codepage.h"
#include "foundation/textfuncs.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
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
