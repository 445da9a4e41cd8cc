/*
 * Runs a numeric field made of an inner QLineEdit and two painted button halves, all working on
 * the one number value_. Pointer moves set upHot_ and downHot_, and a press, a timer tick, the
 * wheel or a step key moves the number through StepBy(), which writes through SetValue(). Typed
 * keys pass eventFilter() first; releasing a key takes over a number within the bounds, while
 * Enter or loss of focus clips what stands there. SetValue() emits nothing, so OnChange comes from
 * the input handlers, such as MouseUp() at the end of a repeat.
 */
#include "controls/edits/spinedit.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "foundation/textfuncs.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace {

// Decides which keys the inner field may handle itself; eventFilter() has by then dealt with the
// step keys, the separators and Ctrl shortcuts, so a key refused here is simply swallowed.
bool PassesKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
        return true;
    default:
        return key >= Qt::Key_0 && key <= Qt::Key_9;
    }
}

}  // namespace

TC2_SpinEdit::TC2_SpinEdit(QWidget *parent) : TC2_BasicControl(parent), edit_(new QLineEdit(this))
{
    setMouseTracking(true);
    edit_->setFrame(false);
    edit_->setFont(ControlFont(font()));
    // The filter sees the field's keys and focus changes before the field does; the stepping, the
    // key check and the commit on leaving all hang on it.
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    resize(60, 21);
    WriteText(value_);
    connect(&timer_, &QTimer::timeout, this, &TC2_SpinEdit::TimerTick);
}

std::string TC2_SpinEdit::Text(double value) const
{
    if (!floatValue_)
        return std::to_string(int64_t(value));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3, not
    // 0.30000000000000004.
    std::string text = FromQString(QString::number(value, 'g', 15));
    for (char &c : text)
        if (c == '.')
            c = LocaleDecimalSeparator();
    return text;
}

void TC2_SpinEdit::WriteText(double value)
{
    // setText() moves the caret to the end, so its place is put back; if the new text is too short
    // for it, the caret stays at the end.
    const int caret = edit_->cursorPosition();
    edit_->setText(ToQString(Text(value)));
    edit_->setCursorPosition(caret);
}

void TC2_SpinEdit::SetValue(double value)
{
    if (value > maxValue_)
        value = maxValue_;
    // Written as a negated comparison so that a NaN, which fails both tests, also ends at the
    // minimum. Because this test comes second, the minimum wins if the bounds cross: with a
    // maximum of 3 and a minimum of 5, 4 becomes 3 and then 5.
    if (!(value >= minValue_))
        value = minValue_;
    const double old = value_;
    value_ = floatValue_ ? value : std::nearbyint(value);
    // Written even when the number stays the same, because the field may hold other text: with 10
    // as value and maximum, a typed 99 must turn back into 10.
    WriteText(value_);
    if (value_ != old)
        NotifyAccessibleValue(this);
}

QString TC2_SpinEdit::AccessibleValue() const
{
    // The text rather than value_, so that a number still being typed is reported as it stands.
    return edit_->text();
}

QStringList TC2_SpinEdit::AccessibleActions() const
{
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void TC2_SpinEdit::DoAccessibleAction(const QString &name)
{
    const int direction = name == QAccessibleActionInterface::increaseAction()   ? 1
                          : name == QAccessibleActionInterface::decreaseAction() ? -1
                                                                                 : 0;
    if (direction == 0)
        return;
    // An action has no release to follow it, so OnChange is emitted right after the step; an
    // unknown name has already returned without an event.
    StepBy(direction);
    emit OnChange();
}

void TC2_SpinEdit::SetNumber(double value)
{
    SetValue(value);
    emit OnChange();
}

void TC2_SpinEdit::SetMaxValue(double value)
{
    maxValue_ = value;
    if (value_ > value)
        value_ = value;
    update();
}

void TC2_SpinEdit::SetMinValue(double value)
{
    minValue_ = value;
    if (!(value_ >= value))
        value_ = value;
    update();
}

void TC2_SpinEdit::SetIncrement(double value)
{
    // The mode at the time of the call decides, so SetFloatValue(true) must come before a
    // fractional increment: in integer mode 0.5 rounds to 0 and is then stored as 1.
    if (!floatValue_) {
        value = std::nearbyint(value);
        if (value == 0)
            value = 1;
    }
    increment_ = value;
}

void TC2_SpinEdit::SetFlatButton(bool flat)
{
    flatButton_ = flat;
    update();
}

uint32_t TC2_SpinEdit::FillColor() const
{
    return OwnColors() ? FrameColor() : Colours().Base;
}

int TC2_SpinEdit::ButtonX() const
{
    // Left edge of the button strip: 42 in a control 60 wide with the buttons on the right, else
    // 1.
    return Alignment() == TAlignment::taRightJustify ? width() - 18 : 1;
}

TRect TC2_SpinEdit::UpperHalf() const
{
    const int bx = ButtonX();
    // At a height of 21 this half runs from 1 to 9 and LowerHalf() from 10 to 19; both serve hit
    // testing only, as Paint() works out its own button rectangles.
    return TRect{bx, 1, bx + 17, (height() - 2) / 2};
}

TRect TC2_SpinEdit::LowerHalf() const
{
    const int bx = ButtonX();
    return TRect{bx, (height() - 2) / 2 + 1, bx + 17, height() - 2};
}

void TC2_SpinEdit::changeEvent(QEvent *event)
{
    TC2_BasicControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        edit_->setFont(ControlFont(font()));
}

void TC2_SpinEdit::resizeEvent(QResizeEvent *event)
{
    TC2_BasicControl::resizeEvent(event);
    // The field as high as a line of its font needs, centred; at the design
    // height of 21 pixels it starts at 2 and is 18 high.
    const int h = height();
    // In a control 31 high with a font 20 high, the field wants 24 of the 28 rows allowed and
    // starts at row 3.
    const int fieldHeight = std::min(h - 3, std::max(18, edit_->fontMetrics().height() + 4));
    // The 21 pixels left out are the button strip and a margin: at width 60 with the buttons on
    // the right, the field runs from 3 to 42, exactly where ButtonX() begins.
    edit_->setGeometry(Alignment() == TAlignment::taRightJustify ? 3 : 19, (h - fieldHeight) / 2, width() - 21,
                       fieldHeight);
}

void TC2_SpinEdit::UpdateHot(QPoint p)
{
    const bool up = PointInRect(UpperHalf(), p.x(), p.y());
    const bool down = PointInRect(LowerHalf(), p.x(), p.y());
    // Repaints only when the pointer changes halves, not on every move.
    if (up == upHot_ && down == downHot_)
        return;
    upHot_ = up;
    downHot_ = down;
    update();
}

void TC2_SpinEdit::mouseMoveEvent(QMouseEvent *event)
{
    UpdateHot(event->position().toPoint());
}

void TC2_SpinEdit::leaveEvent(QEvent *event)
{
    TC2_BasicControl::leaveEvent(event);
    upHot_ = downHot_ = false;
    update();
}

void TC2_SpinEdit::StepBy(int direction)
{
    double v = value_;
    // A step that would pass a bound is not taken at all, rather than shortened: at 9 with an
    // increment of 3 and a maximum of 10, the value stays 9.
    if (direction > 0 && v + increment_ <= maxValue_)
        v += increment_;
    if (direction < 0 && value_ - increment_ >= minValue_)
        v -= increment_;
    if (v != value_)
        SetValue(v);
}

void TC2_SpinEdit::Step()
{
    // The half now under the pointer decides, not the one first pressed. Dragging from one half to
    // the other reverses a running repeat, and dragging off both gives 0, which pauses it while
    // the timer keeps running.
    StepBy(upHot_ ? 1 : downHot_ ? -1 : 0);
}

void TC2_SpinEdit::mousePressEvent(QMouseEvent *event)
{
    // Must come before Step(), which reads the hot flags; a press can arrive with no move before
    // it.
    UpdateHot(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        TC2_BasicControl::mousePressEvent(event);
        return;
    }
    TC2_BasicControl::mousePressEvent(event);
    repeating_ = true;
    Step();
    timer_.start(200);
}

void TC2_SpinEdit::TimerTick()
{
    Step();
    // Restarting replaces the first delay of 200 ms with the repeat rate. The maximum alone sets
    // it: 100 gives 60 ms, 50 gives 80 and the default 10 gives 120.
    timer_.start(maxValue_ >= 70 ? 60 : maxValue_ >= 20 ? 80 : 120);
}

void TC2_SpinEdit::MouseUp(QMouseEvent *)
{
    if (repeating_) {
        timer_.stop();
        repeating_ = false;
        pressed_ = false;
        if (upHot_ || downHot_)
            update();
    }
    // One event stands for the whole run of repeated steps, and it is also emitted when no step
    // changed the value.
    emit OnChange();
}

void TC2_SpinEdit::wheelEvent(QWheelEvent *event)
{
    // Accepted before the checks, so that a turn that steps nothing does not go on to scroll a
    // parent.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || !isEnabled())
        return;
    // One step for each wheel event, however large its delta.
    StepBy(delta > 0 ? 1 : -1);
    emit OnChange();
}

double TC2_SpinEdit::TypedNumber() const
{
    const std::string typed = FromQString(edit_->text());
    std::string cleaned = floatValue_ ? CleanRealText(typed) : CleanIntText(typed);
    // Undoes the separator change made in Text(), since strtod() is given a point.
    for (char &c : cleaned)
        if (c == LocaleDecimalSeparator())
            c = '.';
    return std::strtod(cleaned.c_str(), nullptr);
}

void TC2_SpinEdit::CommitTyped()
{
    // An emptied field counts as 0 and is then clipped, so with a minimum of 1 it becomes 1.
    SetValue(TypedNumber());
}

// Returning true keeps an event from the inner field, and returning false lets the field handle it
// as usual.
bool TC2_SpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_)
        return TC2_BasicControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The arrow keys step as the buttons do, Page Up and Page Down ten
        // steps; the key's release tells OnChange, as a button's release does.
        const int steps = key->key() == Qt::Key_Up ? 1 : key->key() == Qt::Key_Down ? -1
                          : key->key() == Qt::Key_PageUp ? 10 : key->key() == Qt::Key_PageDown ? -10 : 0;
        if (steps != 0) {
            // Ten single steps instead of one large one, so Page Up goes as far as it can: from 5
            // with a maximum of 10 and an increment of 1 it reaches 10, where one step of 10 would
            // be refused.
            if (isEnabled())
                for (int i = 0; i < std::abs(steps); ++i)
                    StepBy(steps > 0 ? 1 : -1);
            return true;
        }
        // Either key types the locale's separator, so a keypad point works where a comma is
        // expected; in integer mode both are swallowed.
        if (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period) {
            if (floatValue_)
                edit_->insert(QString(QChar::fromLatin1(LocaleDecimalSeparator())));
            return true;
        }
        // Commits before the key goes on, so that whatever the field does on Enter finds the
        // clipped text.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            CommitTyped();
        // Shortcuts (copy, paste, select all) stay; other keys type nothing.
        if (key->modifiers() & Qt::ControlModifier)
            return false;
        return !PassesKey(key->key());
    }
    case QEvent::KeyRelease:
        EditKeyReleased(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (event->type() == QEvent::FocusOut)
            CommitTyped();
        // The focus mark is drawn around the whole control by Paint(), so the control must repaint
        // when its inner field gains or loses focus.
        update();
        return false;
    case QEvent::Enter:
        update();
        return false;
    default:
        return false;
    }
}

void TC2_SpinEdit::EditKeyReleased(QKeyEvent *event)
{
    // A held key sends automatic releases as well; skipping them leaves one OnChange for the real
    // release.
    if (event->isAutoRepeat())
        return;
    const double number = TypedNumber();
    // A lone "0" or an emptied field is left as typed; a number outside the
    // bounds waits for Enter or leaving the field.
    const bool typedSomething = number != 0 || edit_->text().size() > 1;
    // With bounds of 10 and 50, typing 25 passes through 2, which is below the minimum and leaves
    // value_ alone; the 5 then makes 25, which is taken.
    if (typedSomething && number >= minValue_ && number <= maxValue_) {
        value_ = floatValue_ ? number : std::nearbyint(number);
        // Integers are written back cleaned ("05" becomes "5"); a real is left
        // as typed, so that a separator or trailing zero can still be typed.
        if (!floatValue_ && edit_->text() != ToQString(Text(value_)))
            WriteText(value_);
    }
    emit OnChange();
}

void TC2_SpinEdit::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_SpinEdit::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    const TControlColors colours = Colours();
    const uint32_t parent = WinFromColor(ParentColor());
    const bool hot = mouseOver_;
    uint32_t brush = parent, pen = DisabledColor();
    if (isEnabled()) {
        brush = FillColor();
        pen = hot ? HotColor() : colours.Frame;
    }
    const uint32_t text = ReadableOn(isEnabled() ? colours.Text : DisabledColor(), brush);
    QPalette editColours = edit_->palette();
    // Set only on a difference, because setPalette() makes the field repaint and doing so on every
    // paint would keep asking for more.
    if (editColours.color(QPalette::Base) != ColorFromWin(brush) ||
        editColours.color(QPalette::Text) != ColorFromWin(text)) {
        editColours.setColor(QPalette::Base, ColorFromWin(brush));
        editColours.setColor(QPalette::Text, ColorFromWin(text));
        editColours.setColor(QPalette::Disabled, QPalette::Text, ColorFromWin(text));
        // Selected digits in the selection colours that read.
        editColours.setColor(QPalette::Highlight, ColorFromWin(colours.Highlight));
        editColours.setColor(QPalette::HighlightedText, ColorFromWin(colours.HighlightedText));
        edit_->setPalette(editColours);
    }
    canvas.SetPen(1, psSolid, pen);
    canvas.SetBrush(bsSolid, brush);
    canvas.Rectangle(0, 0, w, h);

    const int bx = ButtonX();
    const bool right = Alignment() == TAlignment::taRightJustify;
    uint32_t face = parent;
    // Flat buttons have no face: the strip is cleared to the parent's colour, which then serves as
    // the ground the arrow colour is checked against.
    if (flatButton_) {
        canvas.SetPen(1, psSolid, parent);
        canvas.SetBrush(bsSolid, parent);
        canvas.FillRect(right ? TRect{bx, 2, bx + 16, h - 2} : TRect{bx + 1, 2, bx + 17, h - 2});
    } else {
        // At a height of 21 each button is 9 high, which DrawFlatButton() draws with lines; from a
        // height of 22 it is 10 high and gets the bitmap face.
        const int half = (h - 2) / 2;
        const bool down = hasFocus() && !edit_->hasFocus();
        DrawFlatButton(canvas, bx, 1, 17, half, "", upHot_, upHot_ && repeating_, down, true, colours, scale);
        DrawFlatButton(canvas, bx, half + 2, 17, half, "", downHot_, downHot_ && repeating_, down, true, colours,
                       scale);
        face = colours.Face;
    }
    const uint32_t arrow = hot ? HotColor() : ReadableOn(isEnabled() ? colours.FaceText : DisabledColor(), face, 3.0);
    canvas.SetPen(1, psSolid, arrow);
    canvas.SetBrush(bsSolid, arrow);
    // Each arrow in the middle of its half (rows 4 and 14 at the design height).
    const int half = (h - 2) / 2;
    const int upTip = 1 + half / 2 - 1, downBase = half + 2 + half / 2 - 1;
    // Both arrows are centred on bx + 8, the middle column of the 17 pixel buttons, and reach 3
    // pixels to either side.
    const TPoint up[] = {{bx + 8, upTip}, {bx + 11, upTip + 3}, {bx + 5, upTip + 3}};
    const TPoint down[] = {{bx + 5, downBase}, {bx + 11, downBase}, {bx + 8, downBase + 3}};
    canvas.Polygon(up);
    canvas.Polygon(down);
    if (edit_->hasFocus())
        DrawFocusMark(canvas, TRect{0, 0, w, h}, colours.Highlight);
}
