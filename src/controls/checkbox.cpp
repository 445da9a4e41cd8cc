#include "controls/checkbox.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TC2_CheckBox::TC2_CheckBox(QWidget *parent) : TC2_BasicControl(parent) {}

void TC2_CheckBox::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    update();
}

void TC2_CheckBox::SetCross(bool cross)
{
    if (cross == cross_)
        return;
    cross_ = cross;
    update();
}

void TC2_CheckBox::SetTransparent(bool transparent)
{
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

QSize TC2_CheckBox::sizeHint() const
{
    return QSize(18 + QFontMetrics(font()).horizontalAdvance(ToQString(Caption())) + 4, 17);
}

void TC2_CheckBox::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const int w = width();
    const int h = height();
    const QColor parentColour = ParentColor();
    canvas.fillRect(QRect(16, 0, w - 16, h), parentColour);

    QColor brush = parentColour;
    QColor pen = ColorFromWin(frameColor_);
    QColor text = ColorFromWin(textColor_);
    if (isEnabled()) {
        brush = Qt::white;
        if (mouseOver_) {
            pen = ColorFromWin(hotColor_);
            if (pressed_)
                brush = parentColour;
        }
    } else {
        pressed_ = false;
        text = pen = ColorFromWin(disabledColor_);
    }

    const bool right = Alignment() == taRightJustify;
    const int boxX = right ? w - 13 : 0;
    canvas.setPen(QPen(pen, 1));
    canvas.setBrush(brush);
    canvas.drawRect(boxX, 2, 12, 12);
    if (checked_)
        DrawMark(canvas, boxX, 2, pen);
    DrawCaption(canvas, right ? 2 : 18, 13, text);
}

void TC2_CheckBox::DrawMark(QPainter &canvas, int x, int y, const QColor &pen)
{
    canvas.setPen(QPen(pen, 1));
    if (cross_) {
        DrawLineTo(canvas, x + 3, y + 2, x + 11, y + 10);
        DrawLineTo(canvas, x + 3, y + 3, x + 10, y + 10);
        DrawLineTo(canvas, x + 2, y + 3, x + 10, y + 11);
        DrawLineTo(canvas, x + 2, y + 9, x + 10, y + 1);
        DrawLineTo(canvas, x + 3, y + 9, x + 10, y + 2);
        DrawLineTo(canvas, x + 3, y + 10, x + 11, y + 2);
        return;
    }
    DrawLineTo(canvas, x + 2, y + 7, x + 6, y + 11);
    DrawLineTo(canvas, x + 2, y + 6, x + 7, y + 11);
    DrawLineTo(canvas, x + 3, y + 6, x + 7, y + 10);
    canvas.setPen(ColorFromWin(clSilver));
    DrawLineTo(canvas, x + 7, y + 10, x + 10, y + 3);
    const uint32_t second = !isEnabled() ? disabledColor_ : mouseOver_ ? hotColor_ : frameColor_;
    canvas.setPen(ColorFromWin(second));
    DrawLineTo(canvas, x + 6, y + 11, x + 11, y + 1);
    DrawLineTo(canvas, x + 6, y + 8, x + 10, y + 1);
    canvas.setPen(ColorFromWin(clSilver));
    canvas.drawPoint(x + 9, y + 2);
}

void TC2_CheckBox::MouseUp(QMouseEvent *event)
{
    if (pressed_) {
        pressed_ = false;
        const QPoint p = event->position().toPoint();
        if (p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height())
            checked_ = !checked_;
        update();
    }
    emit OnChange();
}

void TC2_CheckBox::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        TC2_BasicControl::keyReleaseEvent(event);
        return;
    }
    checked_ = !checked_;
    update();
}
