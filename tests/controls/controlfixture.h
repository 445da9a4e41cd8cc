#pragma once
// Shared helpers of the control tests: a shown form with the font and
// palette the recordings assume, pointer entry, and recordings of a
// control's states, each after a line naming it.
#include "controls/flatpaint.h"
#include "desktoppalettes.h"
#include "platform/canvas/recordingcanvas.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace controltest {

// The colours of the light desktop palette, the one the tests run in.
inline TControlColors LightColours()
{
    return ControlColors(LightDesktopPalette());
}

class ShownForm : public QWidget {
public:
    explicit ShownForm(const QPalette &palette = LightDesktopPalette())
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        setFont(font);
        setPalette(palette);
        resize(400, 300);
        // The pointer away from the form, so that no control starts under it.
        QCursor::setPos(QPoint(3000, 3000));
        show();
        (void)QTest::qWaitForWindowActive(this);
    }
};

inline void Enter(QWidget &widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

inline void Leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// A move with buttons held (QTest's mouseMove sends none).
inline void Drag(QWidget &widget, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(QEvent::MouseMove, QPointF(p), widget.mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                      modifiers);
    QApplication::sendEvent(&widget, &event);
}

inline void Wheel(QWidget &widget, int steps)
{
    QWheelEvent event(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

using States = std::vector<std::pair<std::string, std::function<void()>>>;

// Each state entered, then named and painted by paint on one recording.
inline std::string Recorded(const States &states, const std::function<void(TWOX_Canvas &)> &paint)
{
    TRecording_Canvas canvas;
    for (const auto &[name, enter] : states) {
        enter();
        canvas.Note(name);
        paint(canvas);
    }
    return canvas.Text();
}

}  // namespace controltest
