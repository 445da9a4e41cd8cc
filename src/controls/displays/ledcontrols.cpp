/*
 * Draws numbers as seven-segment digits and gives two widgets their behaviour: a number field
 * changed by mouse, wheel, keys or accessibility actions, and a level bar. In the field each
 * change goes through SetLedValue, which stores without clipping, so the callers in this class
 * check the bounds first. Keys and accessibility actions share SetNumber, which also reports a
 * change as if a mouse button had been released. The bar keeps its level in segments, not in the
 * caller's units: ShowLevel only raises it, while DecayLevel and ClearLevel lower it.
 */
#include "controls/displays/ledcontrols.h"

#include "controls/controlstyle.h"

#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Segments per character: top, middle, bottom, upper left, upper right,
// lower left, lower right.
using TSegments = std::array<bool, 7>;

// The order of the flags must match the indices DrawLedNumber tests. The default lights the middle
// bar alone, which is how a minus sign gets its shape.
TSegments SegmentsOf(char c)
{
    switch (c) {
    case '0': return {1, 0, 1, 1, 1, 1, 1};
    case '1': return {0, 0, 0, 0, 1, 0, 1};
    case '2': return {1, 1, 1, 0, 1, 1, 0};
    case '3': return {1, 1, 1, 0, 1, 0, 1};
    case '4': return {0, 1, 0, 1, 1, 0, 1};
    case '5': return {1, 1, 1, 1, 0, 0, 1};
    case '6': return {0, 1, 1, 1, 0, 1, 1};
    case '7': return {1, 0, 0, 0, 1, 0, 1};
    case '8': return {1, 1, 1, 1, 1, 1, 1};
    case '9': return {1, 1, 0, 1, 1, 0, 1};
    case 'A': return {1, 1, 0, 1, 1, 1, 1};
    case 'B': return {0, 1, 1, 1, 0, 1, 1};
    case 'C': return {1, 0, 1, 1, 0, 1, 0};
    case 'D': return {0, 1, 1, 0, 1, 1, 1};
    case 'E': return {1, 1, 1, 1, 0, 1, 0};
    case 'F': return {1, 1, 0, 1, 0, 1, 0};
    default: return {0, 1, 0, 0, 0, 0, 0};
    }
}

// Left edge of the rightmost digit cell.
int32_t FirstDigitX(int32_t x, TNumberBase base, int32_t digits, size_t length)
{
    // The text is drawn from right to left, so only the last cell needs a position. Hex text is
    // padded to a fixed length, hence a fixed start: a 3-digit field puts its two digits at x + 12
    // and x + 5.
    if (base == nb_hex)
        return x + 7 * (digits == 3 ? 2 : 4) - 2;
    // The start moves right as the text grows, which keeps short numbers near the middle: one
    // digit stands at x + 8, two at x + 11 and x + 4.
    if (digits <= 3)
        return x + (length <= 1 ? 8 : length == 2 ? 11 : 13);
    // Indexed by text length less one; a text longer than five characters uses the last entry and
    // runs further left.
    static const int32_t wide[] = {15, 17, 22, 24, 27};
    return x + wide[std::clamp<size_t>(length, 1, 5) - 1];
}

// Draws with the canvas's current pen, so the digit colour has to be set before.
void Segment(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
}

}  // namespace

// Hex converts to unsigned first, so -1 becomes FFFFFFFF and exceeds the padded width. The buffer
// holds that as well as the longest decimal, eleven characters with the sign. With nb_hex and 3
// digits, 10 gives "0A"; with nb_one, 0 gives "1".
std::string LedNumberText(int32_t number, TNumberBase base, int32_t digits)
{
    char text[16];
    if (base == nb_hex)
        std::snprintf(text, sizeof text, "%0*X", digits == 3 ? 2 : 4, uint32_t(number));
    else
        std::snprintf(text, sizeof text, "%d", base == nb_one ? number + 1 : number);
    return text;
}

void DrawLedNumber(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t number, TNumberBase base, int32_t digits,
                   uint32_t backColour, uint32_t digitColour)
{
    // Pen and brush share the colour, so the field has no visible border and covers the previous
    // number.
    canvas.SetBrush(bsSolid, backColour);
    canvas.SetPen(1, psSolid, backColour);
    canvas.Rectangle(x, y, x + 7 * digits - 2, y + 9);
    const std::string text = LedNumberText(number, base, digits);
    int32_t cx = FirstDigitX(x, base, digits, text.size());
    canvas.SetPenColor(digitColour);
    for (auto it = text.rbegin(); it != text.rend(); ++it, cx -= 7) {
        const TSegments lit = SegmentsOf(*it);
        if (lit[0]) Segment(canvas, cx + 1, y, cx + 4, y);
        if (lit[1]) Segment(canvas, cx + 1, y + 4, cx + 4, y + 4);
        if (lit[2]) Segment(canvas, cx + 1, y + 8, cx + 4, y + 8);
        if (lit[3]) Segment(canvas, cx, y + 1, cx, y + 4);
        if (lit[4]) Segment(canvas, cx + 4, y + 1, cx + 4, y + 4);
        if (lit[5]) Segment(canvas, cx, y + 5, cx, y + 8);
        if (lit[6]) Segment(canvas, cx + 4, y + 5, cx + 4, y + 8);
    }
}

// ---- TLEDNumComponent ----

TLEDNumComponent::TLEDNumComponent(QWidget *parent) : QWidget(parent)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 100);
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, &TLEDNumComponent::TimerTick);
}

void TLEDNumComponent::SetKind(TLEDKind kind)
{
    kind_ = kind;
    update();
}

// Without the tab stop a click still gives focus, so the keys go on working after one.
void TLEDNumComponent::SetTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// The new number is stored before the notice goes out, so a reader that asks for the value in
// response gets the new one.
void TLEDNumComponent::SetLedValue(int32_t value)
{
    const bool changed = value != value_;
    value_ = value;
    if (changed)
        NotifyAccessibleValue(this);
    update();
}

// Adds the current step, then widens it by 2 in its direction. A right press at 50 shows 51, and
// the ticks give 52, 55 and 60. Below the minimum the step drops to 0 before the upper test, so
// that test sees the plain value: 2 with step -5 ends at 0. At the maximum the step goes on
// growing, but the next counting press sets it afresh.
void TLEDNumComponent::TimerTick()
{
    int32_t c = value_ + step_;
    if (c < minValue_) {
        step_ = 0;
        c = minValue_;
    }
    SetLedValue(value_ + step_ > maxValue_ ? maxValue_ : c);
    step_ += step_ <= 0 ? -2 : 2;
}

void TLEDNumComponent::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    int32_t step = 0;
    if (event->button() == Qt::LeftButton && value_ - 1 >= minValue_)
        step = -1;
    else if (event->button() == Qt::RightButton && value_ + 1 <= maxValue_)
        step = 1;
    // At the bound, or with another button, the press only takes the focus; step and timer stay as
    // they were.
    if (step == 0)
        return;
    SetLedValue(value_ + step);
    step_ = step;
    timer_.start(60);
}

// Sent for every button, even when the press changed nothing. Releasing either counting button
// stops the repeat, also while the other is still held.
void TLEDNumComponent::mouseReleaseEvent(QMouseEvent *event)
{
    emit OnMouseUp(event->button());
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        timer_.stop();
}

void TLEDNumComponent::wheelEvent(QWheelEvent *event)
{
    // Only the sign of the vertical turn counts, not its size. The event is accepted even at a
    // bound, so a surrounding scroll area does not start to move there.
    const int32_t step = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
    event->accept();
    if (step == 0 || value_ + step < minValue_ || value_ + step > maxValue_)
        return;
    SetLedValue(value_ + step);
    // The dialogs read the number when a button is released; a wheel step ends the same way.
    emit OnMouseUp(Qt::NoButton);
}

void TLEDNumComponent::focusInEvent(QFocusEvent *event)
{
    // Digit colour and focus mark both depend on the focus, so gaining or losing it needs a
    // repaint.
    QWidget::focusInEvent(event);
    update();
}

void TLEDNumComponent::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TLEDNumComponent::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TLEDNumComponent::Paint(TWOX_Canvas &canvas)
{
    const int w = width(), h = height();
    canvas.SetBrush(bsSolid, clBlack);
    canvas.SetPen(1, psSolid, clBlack);
    canvas.Rectangle(0, 0, w, h);
    canvas.SetPenColor(clWhite);
    canvas.MoveTo(1, h - 2);
    canvas.LineTo(w - 2, h - 2);
    canvas.LineTo(w - 2, 1);
    const TControlColors colours = ControlColors(this);
    canvas.SetPenColor(colours.Shadow);
    canvas.MoveTo(1, h - 3);
    canvas.LineTo(1, 1);
    canvas.LineTo(w - 1, 1);
    const bool focused = hasFocus();
    DrawLedNumber(canvas, 3, 5, value_, nb_zero, 3, clBlack, focused ? clYellow : clAqua);
    // Drawn last, because the number painter fills its own background.
    if (focused)
        DrawFocusMark(canvas, TRect{0, 0, w, h}, colours.Highlight);
}

QStringList TLEDNumComponent::AccessibleActions() const
{
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

// An unknown action name gives step 0 and does nothing. SetNumber keeps the bounds, so an increase
// at the maximum sends no signal.
void TLEDNumComponent::DoAccessibleAction(const QString &name)
{
    const int step = name == QAccessibleActionInterface::increaseAction()   ? 1
                     : name == QAccessibleActionInterface::decreaseAction() ? -1
                                                                            : 0;
    if (step != 0)
        SetNumber(value_ + step);
}

// Halves round to the even number in the default rounding mode: 2.5 gives 2. The minimum must not
// exceed the maximum, as std::clamp requires. The reported button follows the actual direction: a
// stored 200 with maximum 127 falls to 127 on an increase and reports the left button.
void TLEDNumComponent::SetNumber(double value)
{
    const int32_t v = std::clamp(int32_t(std::nearbyint(value)), minValue_, maxValue_);
    if (v == value_)
        return;
    const Qt::MouseButton button = v > value_ ? Qt::RightButton : Qt::LeftButton;
    SetLedValue(v);
    emit OnMouseUp(button);
}

void TLEDNumComponent::keyPressEvent(QKeyEvent *event)
{
    // INT32_MIN marks a key this field does not handle.
    int32_t target = INT32_MIN;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: target = value_ + 1; break;
    case Qt::Key_Down:
    case Qt::Key_Left: target = value_ - 1; break;
    case Qt::Key_PageUp: target = value_ + 10; break;
    case Qt::Key_PageDown: target = value_ - 10; break;
    case Qt::Key_Home: target = minValue_; break;
    case Qt::Key_End: target = maxValue_; break;
    default: break;
    }
    // The keypad modifier is let through so that the keypad's arrows count too. Other combinations
    // go to the base class, which passes them on to the parent.
    if (target == INT32_MIN || (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) || !isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // As the button that counts that way (right up, left down): the number,
    // then its release is told.
    SetNumber(std::clamp(target, minValue_, maxValue_));
}

// ---- TLEDComponent ----

TLEDComponent::TLEDComponent(QWidget *parent) : QWidget(parent)
{
    RegisterAccessibleControls();
    resize(100, 100);
}

void TLEDComponent::SetKind(TLEDKind kind)
{
    kind_ = kind;
    // The other orientation measures the other side: at 100 x 20 the count goes from 47 to 7, and
    // a higher level would no longer fit.
    level_ = std::min(level_, SegmentCount());
    update();
}

void TLEDComponent::SetMaxValue(int32_t value)
{
    maxValue_ = value;
}

// Each segment takes 2 pixels, with 3 pixels kept free at both ends. A control too small for one
// segment gives 0 rather than a negative count.
int32_t TLEDComponent::SegmentCount() const
{
    const int32_t length = kind_ == gkHorizontalLED ? width() : height();
    return std::max(0, (length - 6) / 2);
}

int32_t TLEDComponent::WarningSegment() const
{
    return int32_t(std::nearbyint(SegmentCount() * 0.7));
}

// Converts the value to segments: 64 of 127 on a bar of 47 gives 23.7, so 24. Values above the
// maximum stop at the full bar; negative ones change nothing.
void TLEDComponent::ShowLevel(int32_t value)
{
    if (maxValue_ <= 0)
        return;
    const int32_t n = SegmentCount();
    const int32_t target = std::min(n, int32_t(std::nearbyint(double(n) / maxValue_ * value)));
    if (level_ >= target)
        return;
    level_ = target;
    update();
}

// The returned level lets a caller see when the bar is dark. At 0 it returns without a repaint.
int32_t TLEDComponent::DecayLevel(int32_t count)
{
    if (level_ <= 0)
        return level_;
    level_ = std::max(0, level_ - count);
    update();
    return level_;
}

void TLEDComponent::ClearLevel()
{
    level_ = 0;
    update();
}

void TLEDComponent::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TLEDComponent::Paint(TWOX_Canvas &canvas)
{
    const int w = width(), h = height();
    canvas.SetBrush(bsSolid, clBlack);
    canvas.SetPen(1, psSolid, clBlack);
    canvas.Rectangle(0, 0, w, h);
    const TControlColors colours = ControlColors(this);
    canvas.SetPenColor(colours.Shadow);
    canvas.MoveTo(0, h - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(w - 1, 0);
    canvas.SetPenColor(colours.Light);
    canvas.LineTo(w - 1, h - 1);
    canvas.LineTo(-1, h - 1);
    // A level may stand above a bar that has since become shorter.
    const int32_t lit = std::min(level_, SegmentCount());
    if (lit <= 0)
        return;
    const int32_t warning = WarningSegment();
    for (int32_t i = 0; i <= lit; ++i) {
        canvas.SetPenColor(!isEnabled() ? clGray : i > warning ? clRed : clAqua);
        if (kind_ == gkVerticalLED) {
            // Counted from the lower edge, so a vertical bar fills upwards.
            canvas.MoveTo(3, h - (2 * i + 4));
            canvas.LineTo(w - 3, h - (2 * i + 4));
        } else {
            canvas.MoveTo(2 * i + 3, 3);
            canvas.LineTo(2 * i + 3, h - 3);
        }
    }
}
