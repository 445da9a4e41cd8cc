/*
 * Paints a flat check box by hand and switches its state when the mouse button or the space bar is
 * released. The setters store a value and ask for a repaint; Paint then works out its colours from
 * the enabled, hover and pressed state. MouseUp acts on a press already recorded in pressed_,
 * while the key handler needs no such record.
 */
#include "controls/checkbox.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>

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
    // With this attribute set Qt does not erase the background before paintEvent, so it must be
    // off while the control is transparent.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

QSize TC2_CheckBox::sizeHint() const
{
    // 18 is where Paint starts a caption right of the box, and 4 is spare room: a caption 40
    // pixels wide gives 62 by 17.
    return QSize(18 + QFontMetrics(font()).horizontalAdvance(ToQString(Caption())) + 4, 17);
}

void TC2_CheckBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_CheckBox::Paint(TWOX_Canvas &canvas)
{
    const int w = width();
    const int h = height();
    const uint32_t parentColour = WinFromColor(ParentColor());
    canvas.SetBrush(bsSolid, parentColour);
    canvas.FillRect(TRect{16, 0, w, h});

    uint32_t brush = parentColour;
    uint32_t pen = frameColor_;
    uint32_t text = textColor_;
    if (isEnabled()) {
        brush = clWhite;
        if (mouseOver_) {
            pen = hotColor_;
            if (pressed_)
                brush = parentColour;
        }
    } else {
        // A control disabled in mid-press forgets the press here, so the later MouseUp leaves the
        // state alone.
        pressed_ = false;
        text = pen = disabledColor_;
    }

    const bool right = Alignment() == TAlignment::taRightJustify;
    // At a width of 100 a right-hand box spans 87 to 100 and its caption starts at 2.
    const int boxX = right ? w - 13 : 0;
    canvas.SetPen(1, psSolid, pen);
    canvas.SetBrush(bsSolid, brush);
    canvas.Rectangle(boxX, 2, boxX + 13, 15);
    if (checked_)
        DrawMark(canvas, boxX, 2, pen);
    DrawCaption(canvas, right ? 2 : 18, 13, text);
}

void TC2_CheckBox::DrawMark(TWOX_Canvas &canvas, int x, int y, uint32_t pen)
{
    auto line = [&](int x0, int y0, int x1, int y1) {
        canvas.MoveTo(x + x0, y + y0);
        canvas.LineTo(x + x1, y + y1);
    };
    canvas.SetPen(1, psSolid, pen);
    // Three neighbouring strokes for each diagonal make the cross thick.
    if (cross_) {
        line(3, 2, 11, 10);
        line(3, 3, 10, 10);
        line(2, 3, 10, 11);
        line(2, 9, 10, 1);
        line(3, 9, 10, 2);
        line(3, 10, 11, 2);
        return;
    }
    line(2, 7, 6, 11);
    line(2, 6, 7, 11);
    line(3, 6, 7, 10);
    canvas.SetPenColor(clSilver);
    line(7, 10, 10, 3);
    // Silver has replaced the pen colour, so it is chosen again in Paint's order of precedence:
    // disabled, hover, frame.
    canvas.SetPenColor(!isEnabled() ? disabledColor_ : mouseOver_ ? hotColor_ : frameColor_);
    line(6, 11, 11, 1);
    line(6, 8, 10, 1);
    canvas.SetPixel(x + 9, y + 2, clSilver);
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
    // A held key sends repeated releases; skipping them gives one switch per keystroke.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        TC2_BasicControl::keyReleaseEvent(event);
        return;
    }
    checked_ = !checked_;
    update();
}
