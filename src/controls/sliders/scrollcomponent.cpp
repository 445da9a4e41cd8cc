/*
 * Turns pointer, wheel, key and accessibility input into one integer value and paints the knob,
 * ticks and LED window from it. ValueAtPos maps a pointer position to a value and KnobOffset maps
 * a value back to pixels; both rest on TrackLength, so its margins must stay in step with the
 * start offsets in ValueAtPos and Paint. Input handlers keep their number within the bounds before
 * they call SetValue, which itself stores without clipping. ValueMessage goes out separately: on
 * release for the mouse, at once for keys and the wheel. TimerTick repeats an LED step until the
 * release stops the timer.
 */
#include "controls/sliders/scrollcomponent.h"

#include "controls/controlstyle.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The picture of the name at its logical size, from the picture of the scale.
void DrawPicture(TWOX_Canvas &canvas, const char *name, int32_t x, int32_t y, int scale)
{
    const QImage &picture = ControlPicture(name, scale);
    // Above scale 1 the size is halved, so a picture 22 pixels wide still covers 11 units of the
    // control.
    const int s = scale <= 1 ? 1 : 2;
    canvas.StretchDraw(TRect{x, y, x + picture.width() / s, y + picture.height() / s}, picture);
}

}  // namespace

TScrollComponent::TScrollComponent(QWidget *parent) : QWidget(parent), colour_(clBtnFace)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    resize(40, 40);
    connect(&timer_, &QTimer::timeout, this, &TScrollComponent::TimerTick);
}

void TScrollComponent::SetScrollKind(TScrollKind kind)
{
    kind_ = kind;
    // Going back to a bar kind later does not restore the LED; SetLEDVisible has to be called for
    // that.
    if (kind == gkHorizontalRound)
        ledVisible_ = false;
    update();
}

void TScrollComponent::SetMaxValue(int32_t value)
{
    if (value == maxValue_)
        return;
    // The bounds never cross, which the std::clamp calls below rely on. Moving the range up
    // therefore takes the maximum first: from 0..127 to 200..300, a minimum set first would stop
    // at 127.
    maxValue_ = std::max(value, minValue_);
    ledDigits_ = maxValue_ < 1000 ? 3 : 5;
    value_ = std::min(value_, maxValue_);
    update();
}

void TScrollComponent::SetMinValue(int32_t value)
{
    if (value == minValue_)
        return;
    minValue_ = std::min(value, maxValue_);
    // The value follows the minimum, but never above the maximum.
    value_ = minValue_;
    update();
}

void TScrollComponent::SetNilValue(int32_t value)
{
    if (value == nilValue_)
        return;
    nilValue_ = value;
    update();
}

void TScrollComponent::SetLEDVisible(bool visible)
{
    if (visible && kind_ == gkHorizontalRound)
        return;
    ledVisible_ = visible;
    update();
}

void TScrollComponent::SetBtnColor(bool useButtonFace)
{
    btnColor_ = useButtonFace;
    update();
}

void TScrollComponent::SetColor(uint32_t colour)
{
    colour_ = colour;
    update();
}

void TScrollComponent::SetBitmap(const QImage &bitmap)
{
    bitmap_ = bitmap;
    // A null image keeps the present size and brings back the built-in round knob.
    if (!bitmap_.isNull())
        resize(std::max(width(), 2 * bitmap_.width()), bitmap_.height());
    update();
}

void TScrollComponent::SetNumBase(TNumberBase base)
{
    numBase_ = base;
    update();
}

void TScrollComponent::SetValue(int32_t value)
{
    // The value may lie outside the bounds, as the nil value 255 does with 0..127; KnobOffset then
    // holds the knob at the end of the track. Assistive technology is told only of a real change.
    const bool changed = value != value_;
    value_ = value;
    if (changed)
        NotifyAccessibleValue(this);
    update();
}

int32_t TScrollComponent::TrackLength() const
{
    switch (kind_) {
    // With the three-digit LED a bar 166 wide leaves 166 - 11 - 27 = 128 pixels of travel. A
    // narrow control can give a negative length, which callers must handle.
    case gkHorizontalBar: return width() - 11 - (ledVisible_ ? (FiveDigits() ? 41 : 27) : 0);
    case gkVerticalBar: return height() - (ledVisible_ ? 30 : 19);
    case gkHorizontalRound: return width() - (bitmap_.isNull() ? 11 : bitmap_.width());
    }
    return 0;
}

int32_t TScrollComponent::Ticks() const
{
    // This is the index of the last tick, not their number: a track of 128 gives 16, and DrawTrack
    // draws marks 0 to 16.
    return kind_ == gkHorizontalRound ? 1 : std::max(0, TrackLength() / 8);
}

int32_t TScrollComponent::KnobOffset(int32_t value, int32_t length) const
{
    // A track without length or a range without width keeps the knob at the start.
    if (length <= 0 || maxValue_ <= minValue_)
        return 0;
    // The bounds are subtracted as doubles, since their int32_t difference could overflow.
    const double q = double(length) / (double(maxValue_) - minValue_);
    // For length 128 and range 0..127, value 64 gives 64.5 and so offset 64, while 255 gives about
    // 257 and is held at 128.
    return std::clamp(int32_t(std::trunc(q * (double(value) - minValue_))), 0, length);
}

int32_t TScrollComponent::ValueAtPos(int32_t x, int32_t y) const
{
    const int32_t length = TrackLength();
    if (length <= 0)
        return minValue_;
    const double range = double(maxValue_) - minValue_;
    double value;
    if (kind_ == gkVerticalBar) {
        // Pixels count down from the top, where the maximum lies. With the LED, length 128 and
        // range 0..127, y = 86 gives p = 64, a drop of 63 after truncation, and value 64.
        const int32_t p = y - (ledVisible_ ? 22 : 4);
        value = maxValue_ - std::trunc(p * range / length);
    } else {
        // The start lies near the middle of the knob at its lowest position, so that the knob
        // centres on the pointer; a bitmap knob uses half its own width.
        const int32_t start = ledVisible_ ? (FiveDigits() ? 42 : 28)
                              : kind_ == gkHorizontalRound && !bitmap_.isNull() ? bitmap_.width() / 2
                                                                                : 5;
        value = std::trunc(minValue_ + (x - start) * range / length);
    }
    return int32_t(std::clamp(value, double(minValue_), double(maxValue_)));
}

bool TScrollComponent::OnLed(int32_t x, int32_t y) const
{
    if (!ledVisible_)
        return false;
    // One coordinate decides, so the strip beside or below the LED picture counts as LED too.
    if (kind_ == gkVerticalBar)
        return y < 18;
    return x < (FiveDigits() ? 34 : 20);
}

uint32_t TScrollComponent::Background() const
{
    const TControlColors colours = ControlColors(this);
    return btnColor_ ? colours.Face : ResolvedColor(colour_, colours);
}

void TScrollComponent::DrawTrack(TWOX_Canvas &canvas, int scale, int32_t ticks)
{
    const TControlColors colours = ControlColors(this);
    canvas.SetBrush(bsSolid, Background());
    if (kind_ == gkHorizontalRound) {
        const int32_t w = width(), h = height();
        canvas.FillRect(TRect{0, 0, w, h});
        canvas.SetBrush(bsSolid, clBlack);
        canvas.FillRect(TRect{0, h / 2 - 2, w, h / 2 + 2});
        return;
    }
    // From here on, a is where the track begins after the LED picture; edges, groove and ticks are
    // all measured from it.
    if (kind_ == gkHorizontalBar) {
        const int32_t w = width(), h = 19;
        canvas.FillRect(TRect{0, 0, w, h});
        int32_t a = 0;
        if (ledVisible_) {
            DrawPicture(canvas, FiveDigits() ? "Scroller_H5LED" : "Scroller_HLED", 0, 0, scale);
            a = FiveDigits() ? 37 : 23;
        }
        // The groove is three lines: black at 9 in the middle, shadow above it at 8 and light
        // below it at 10.
        canvas.SetPen(1, psSolid, clBlack);
        Line(canvas, a + 4, 9, w - 4, 9);
        canvas.SetPenColor(colours.Shadow);
        canvas.MoveTo(a, h);
        canvas.LineTo(a, 0);
        canvas.LineTo(w, 0);
        // A track too short for its knob shows no tick beyond the control.
        for (int32_t d = 0; d <= ticks && a + 8 * d + 8 < w; ++d)
            Line(canvas, a + 8 * d + 7, 16, a + 8 * d + 7, 18);
        Line(canvas, a + 4, 8, w - 4, 8);
        canvas.SetPenColor(colours.Light);
        canvas.MoveTo(w - 1, 1);
        canvas.LineTo(w - 1, h - 1);
        canvas.LineTo(1, h - 1);
        // The same bound as in the shadow loop keeps the two lines of each tick together, at 8d +
        // 7 and 8d + 8.
        for (int32_t d = 0; d <= ticks && a + 8 * d + 8 < w; ++d)
            Line(canvas, a + 8 * d + 8, 16, a + 8 * d + 8, 18);
        Line(canvas, a + 4, 10, w - 4, 10);
        return;
    }
    const int32_t w = 23, h = height();
    canvas.FillRect(TRect{0, 0, w, h});
    int32_t a = 0;
    if (ledVisible_) {
        DrawPicture(canvas, "Scroller_VLED", 0, 0, scale);
        a = 15;
    }
    canvas.SetPen(1, psSolid, clBlack);
    Line(canvas, 11, a + 4, 11, h - 4);
    canvas.SetPenColor(colours.Shadow);
    canvas.MoveTo(0, h);
    canvas.LineTo(0, a);
    canvas.LineTo(w, a);
    for (int32_t d = 0; d <= ticks && a + 8 * d + 8 < h; ++d)
        Line(canvas, 1, a + 8 * d + 7, 3, a + 8 * d + 7);
    Line(canvas, 10, a + 4, 10, h - 4);
    canvas.SetPenColor(colours.Light);
    canvas.MoveTo(w - 1, a);
    canvas.LineTo(w - 1, h - 1);
    canvas.LineTo(1, h - 1);
    for (int32_t d = 0; d <= ticks && a + 8 * d + 8 < h; ++d)
        Line(canvas, 1, a + 8 * d + 8, 3, a + 8 * d + 8);
    Line(canvas, 12, a + 4, 12, h - 4);
}

void TScrollComponent::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TScrollComponent::Paint(TWOX_Canvas &canvas, int scale)
{
    // The order of painting matters: the track fills the background, the knob goes over it, and
    // the LED number needs the LED picture already in place.
    const int32_t length = TrackLength();
    DrawTrack(canvas, scale, Ticks());
    switch (kind_) {
    case gkHorizontalBar: {
        // The cap at width() - 11 keeps the knob inside: without the LED, width 139 has a track of
        // 128, and 2 + 128 would end two pixels outside.
        const int32_t start = ledVisible_ ? (FiveDigits() ? 39 : 25) : 2;
        DrawPicture(canvas, "Knopf_h", std::min(start + KnobOffset(value_, length), width() - 11), 1, scale);
        break;
    }
    case gkVerticalBar: {
        const int32_t start = ledVisible_ ? 17 : 2;
        // The offset is reversed to put the maximum at the top; a track without length keeps the
        // knob at the start.
        const int32_t offset = length <= 0 ? 0 : length - KnobOffset(value_, length);
        DrawPicture(canvas, "Knopf_v", 3, std::min(start + offset, height() - 11), scale);
        break;
    }
    case gkHorizontalRound:
        if (!bitmap_.isNull()) {
            const int32_t x = KnobOffset(value_, length);
            canvas.StretchDraw(TRect{x, 0, x + bitmap_.width(), bitmap_.height()}, bitmap_);
        } else {
            // Our own knob face, centred on the bar.
            DrawPicture(canvas, "Knopf_r", 2 + KnobOffset(value_, length), height() / 2 - 5, scale);
        }
        break;
    }
    if (ledVisible_)
        DrawLedNumber(canvas, 1, kind_ == gkVerticalBar ? 3 : 5, value_ == nilValue_ ? 0 : value_, numBase_,
                      ledDigits_, clBlack, clAqua);
    // The bar kinds paint only 23 pixels across or 19 down, so the mark is limited to that area
    // even in a larger control.
    if (hasFocus())
        DrawFocusMark(canvas, TRect{0, 0, kind_ == gkVerticalBar ? std::min(width(), 23) : width(),
                                    kind_ == gkHorizontalBar ? std::min(height(), 19) : height()},
                      ControlColors(this).Highlight);
}

int32_t TScrollComponent::KeyTarget(int key) const
{
    // An eighth rounded up: range 127 gives 134 / 8 = 16. The lower limit of 1 keeps the page keys
    // moving in tiny ranges.
    const int32_t page = std::max(1, (maxValue_ - minValue_ + 7) / 8);
    // The vertical slider has its maximum at the top: Up raises it too.
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up: return value_ + 1;
    case Qt::Key_Left:
    case Qt::Key_Down: return value_ - 1;
    case Qt::Key_PageUp: return value_ + page;
    case Qt::Key_PageDown: return value_ - page;
    case Qt::Key_Home: return minValue_;
    case Qt::Key_End: return maxValue_;
    default: return INT32_MIN;
    }
}

void TScrollComponent::keyPressEvent(QKeyEvent *event)
{
    const int32_t target = KeyTarget(event->key());
    // Keys not used here go to the base class, so that the parent can still have them. The keypad
    // modifier is let through because arrows on the numeric pad carry it.
    if (target == INT32_MIN || (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) || !isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    SetNumber(target);
}

void TScrollComponent::SetNumber(double value)
{
    // The inner clamp comes before the conversion, since a double beyond int32_t has no defined
    // result. A nil value of 255 in 0..127 lands on 127 with either arrow.
    const int32_t v = std::clamp(int32_t(std::clamp(std::nearbyint(value), -2e9, 2e9)), minValue_, maxValue_);
    if (v == value_)
        return;
    // As a click on the track and its release: the knob moves, then the
    // release is told and the value sent.
    SetValue(v);
    emit OnMouseUp(Qt::LeftButton);
    emit ValueMessage(notifyId_, value_);
}

QString TScrollComponent::AccessibleValue() const
{
    // Reads out what the LED shows, number base included; without the LED the stored value is
    // given in decimal.
    return ledVisible_ ? QString::fromStdString(LedNumberText(value_ == nilValue_ ? 0 : value_, numBase_, ledDigits_))
                       : QString::number(value_);
}

QStringList TScrollComponent::AccessibleActions() const
{
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void TScrollComponent::DoAccessibleAction(const QString &name)
{
    if (name == QAccessibleActionInterface::increaseAction())
        SetNumber(value_ + 1);
    else if (name == QAccessibleActionInterface::decreaseAction())
        SetNumber(value_ - 1);
}

void TScrollComponent::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TScrollComponent::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TScrollComponent::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const QPoint p = event->position().toPoint();
    if (!OnLed(p.x(), p.y())) {
        const int32_t v = ValueAtPos(p.x(), p.y());
        if (v != value_)
            SetValue(v);
        return;
    }
    // Set before the bounds test, so that a press refused at the end of the range still counts as
    // an LED press and a following drag leaves the knob alone.
    ledClick_ = true;
    // The left button counts down and the right one up. At a bound nothing is stored and no repeat
    // starts.
    const int32_t a = value_ + (button == Qt::LeftButton ? -1 : 1);
    if (a < minValue_ || a > maxValue_)
        return;
    SetValue(a);
    step_ = button == Qt::LeftButton ? -1 : 1;
    timer_.start(260);
}

void TScrollComponent::TimerTick()
{
    // The timer is restarted at each tick to pass from the first delay of 260 ms to 60 ms.
    timer_.stop();
    const int32_t before = value_;
    int32_t c = value_ + step_;
    // Reaching the minimum resets the step, which the end of this method then makes -2; at the
    // maximum only the value is held.
    if (c < minValue_) {
        step_ = 0;
        c = minValue_;
    }
    if (value_ + step_ > maxValue_)
        c = maxValue_;
    SetValue(c);
    if (c != before)
        emit LEDValueChanged();
    // The step grows by 2 while the button is held: a right press at 10 gives 11, then the ticks
    // give 12, 15 and 20.
    step_ += step_ <= 0 ? -2 : 2;
    timer_.start(60);
}

void TScrollComponent::mouseMoveEvent(QMouseEvent *event)
{
    const Qt::MouseButtons buttons = event->buttons();
    // Two buttons together or a held modifier key suspend the drag; the value stays where it was.
    const bool oneButton = (buttons == Qt::LeftButton || buttons == Qt::RightButton) &&
                           event->modifiers() == Qt::NoModifier;
    if (!oneButton)
        return;
    if (!ledClick_) {
        const QPoint p = event->position().toPoint();
        const int32_t v = ValueAtPos(p.x(), p.y());
        if (v != value_)
            SetValue(v);
    }
    if (kind_ != gkVerticalBar)
        emit OnMouseMove();
}

void TScrollComponent::mouseReleaseEvent(QMouseEvent *event)
{
    // Told for any button and ahead of ValueMessage, the same order as in SetNumber. The value is
    // sent even when the press did not change it.
    emit OnMouseUp(event->button());
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (ledClick_)
        timer_.stop();
    ledClick_ = false;
    emit ValueMessage(notifyId_, value_);
}

void TScrollComponent::wheelEvent(QWheelEvent *event)
{
    // Accepted even at the end of the range, so that a surrounding scroll area does not start to
    // move.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // One step per event, however large the delta. No OnMouseUp is emitted here, unlike for keys.
    const int32_t v = std::clamp(value_ + (delta > 0 ? 1 : -1), minValue_, maxValue_);
    if (v == value_)
        return;
    SetValue(v);
    emit ValueMessage(notifyId_, value_);
}
