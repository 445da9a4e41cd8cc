#include "controls/basiccontrol.h"

#include "controls/flatpaint.h"
#include "platform/canvas/canvas.h"

#include <QMouseEvent>

TC2_BasicControl::TC2_BasicControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setPalette(ControlPalette());
}

void TC2_BasicControl::SetCaption(const std::string &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    updateGeometry();
    update();
}

void TC2_BasicControl::SetAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    update();
}

void TC2_BasicControl::SetTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TC2_BasicControl::SetColors(uint32_t textColour, uint32_t hotColour, uint32_t disabledColour,
                                 uint32_t frameColour)
{
    textColor_ = textColour;
    hotColor_ = hotColour;
    disabledColor_ = disabledColour;
    frameColor_ = frameColour;
}

void TC2_BasicControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    clickArmed_ = true;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (isEnabled()) {
        pressed_ = true;
        update();
    }
}

void TC2_BasicControl::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = event->button() == Qt::LeftButton && clickArmed_ && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        clickArmed_ = false;
    if (click)
        emit OnClick();
    MouseUp(event);
}

void TC2_BasicControl::MouseUp(QMouseEvent *) {}

void TC2_BasicControl::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseOver_ = true;
    update();
}

void TC2_BasicControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mouseOver_ = false;
    update();
}

void TC2_BasicControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    repaint();
}

void TC2_BasicControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    repaint();
}

void TC2_BasicControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

QColor TC2_BasicControl::ParentColor() const
{
    const QWidget *owner = parentWidget() ? parentWidget() : this;
    return owner->palette().color(owner->backgroundRole());
}

void TC2_BasicControl::DrawCaption(TWOX_Canvas &canvas, int x, int y, uint32_t colour)
{
    DrawCaptionText(canvas, caption_, x, y, colour);
}

void TC2_BasicControl::UseFont(TWOX_Canvas &canvas, uint32_t colour)
{
    SetControlFont(canvas, ControlFont(font()), colour);
}

void TC2_BasicControl::DrawCaptionText(TWOX_Canvas &canvas, const std::string &text, int x, int y, uint32_t colour)
{
    UseFont(canvas, colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taBaseline);
    canvas.TextOut(x, y, text);
    if (hasFocus())
        DrawDotFrame(canvas, colour, x - 1, y - canvas.TextHeight(text), x + canvas.TextWidth(text) + 2, y + 2);
}
