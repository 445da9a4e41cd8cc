/*
 * Turns the mouse, the space bar, the accelerator and a screen reader's press action into one
 * OnClick signal, and gives derived controls the means to draw a caption. A mouse press arms the
 * control and the release inside it clicks; the space bar arms on key down and goes through Click
 * on key up, as the accelerator and the press action do directly. After OnClick, the MouseUp or
 * KeyUp hook lets the derived class finish the release. The pressed_ and mouseOver_ flags carry
 * the state to the derived class's painting, which uses UseFont, CaptionBaseline and DrawCaption.
 */
#include "controls/basiccontrol.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>

#include <algorithm>

TC2_BasicControl::TC2_BasicControl(QWidget *parent) : QWidget(parent)
{
    // Done in the constructor so that the factory is in place before Qt is asked for this
    // control's interface.
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TC2_BasicControl::Click()
{
    if (!isEnabled() || !PressedByKeys())
        return;
    // Set before the signal, so handlers see the control as pressed. The base KeyUp and MouseUp
    // are empty, so an override that wants the flag cleared does it itself.
    pressed_ = true;
    emit OnClick();
    KeyUp();
}

QString TC2_BasicControl::AccessibleName() const
{
    return CaptionForReaders(ToQString(caption_));
}

QStringList TC2_BasicControl::AccessibleActions() const
{
    // Offers the action on the same condition that Click tests, so controls that keys do not press
    // do not advertise it.
    return PressedByKeys() ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
}

void TC2_BasicControl::DoAccessibleAction(const QString &name)
{
    if (name == QAccessibleActionInterface::pressAction())
        Click();
}

void TC2_BasicControl::SetCaption(const std::string &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    GrabAccelerator();
    updateGeometry();
    update();
}

void TC2_BasicControl::GrabAccelerator()
{
    // The old letter is released first; otherwise it would stay grabbed after the caption changed.
    // An id of 0 means that no shortcut is held.
    if (accelerator_ != 0)
        releaseShortcut(accelerator_);
    accelerator_ = 0;
    // A caption such as "&Save" gives Alt+S; one without a mark gives an empty sequence and
    // nothing is grabbed.
    const QKeySequence key = QKeySequence::mnemonic(ToQString(caption_));
    if (!key.isEmpty() && PressedByKeys())
        accelerator_ = grabShortcut(key);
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
    tabStop_ = tabStop;
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TC2_BasicControl::SetColors(uint32_t textColour, uint32_t hotColour, uint32_t disabledColour,
                                 uint32_t frameColour)
{
    textColor_ = textColour;
    hotColor_ = hotColour;
    disabledColor_ = disabledColour;
    frameColor_ = frameColour;
}

uint32_t TC2_BasicControl::TextColor() const
{
    // An unset slot is told apart from colour 0, so black can be chosen. Unset slots look up the
    // palette at each call and follow its changes; set ones do not.
    return textColor_.value_or(Colours().WindowText);
}

uint32_t TC2_BasicControl::HotColor() const
{
    return hotColor_.value_or(Colours().Highlight);
}

uint32_t TC2_BasicControl::DisabledColor() const
{
    return disabledColor_.value_or(Colours().GrayText);
}

uint32_t TC2_BasicControl::FrameColor() const
{
    return frameColor_.value_or(Colours().Frame);
}

bool TC2_BasicControl::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(event)->shortcutId() == accelerator_) {
        // An accelerator that several controls share only moves the focus.
        setFocus(Qt::ShortcutFocusReason);
        if (!static_cast<QShortcutEvent *>(event)->isAmbiguous())
            Click();
        return true;
    }
    return QWidget::event(event);
}

void TC2_BasicControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Remembers that the press began here, which the release needs in order to count as a click;
    // pressed_ is the state for drawing.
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
    // Worked out before the flag is cleared below. A press here that is released outside is no
    // click, nor is a release whose press went to another control.
    const bool click = event->button() == Qt::LeftButton && clickArmed_ && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        clickArmed_ = false;
    if (click)
        emit OnClick();
    // Runs for a release of any button, clicked or not, so an override has to test the event
    // itself.
    MouseUp(event);
}

void TC2_BasicControl::MouseUp(QMouseEvent *) {}

void TC2_BasicControl::KeyUp() {}

void TC2_BasicControl::keyPressEvent(QKeyEvent *event)
{
    // The space bar is consumed here even when it repeats or the control is disabled; with a
    // modifier held it goes on to QWidget.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && PressedByKeys()) {
        if (!event->isAutoRepeat() && isEnabled()) {
            keyArmed_ = true;
            pressed_ = true;
            update();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TC2_BasicControl::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && PressedByKeys()) {
        // Holding the key sends repeated releases too, and those must not click. A space bar
        // pressed in another control and released here finds keyArmed_ false.
        if (!event->isAutoRepeat() && keyArmed_) {
            // Cleared before Click, since a handler may move the focus and focusOutEvent would
            // then treat the key as still held.
            keyArmed_ = false;
            Click();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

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
    // Repaints at once, where update() would wait for the event loop.
    repaint();
}

void TC2_BasicControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A space bar held while the focus left presses nothing.
    if (keyArmed_) {
        keyArmed_ = false;
        pressed_ = false;
    }
    repaint();
}

void TC2_BasicControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    if (event->type() == QEvent::FontChange) {
        // Another font changes the room the caption needs, so the layout must ask for the size
        // again.
        updateGeometry();
        update();
    }
}

QColor TC2_BasicControl::ParentColor() const
{
    const QWidget *owner = parentWidget() ? parentWidget() : this;
    return owner->palette().color(owner->backgroundRole());
}

void TC2_BasicControl::UseFont(TWOX_Canvas &canvas, uint32_t colour)
{
    SetControlFont(canvas, ControlFont(font()), colour);
}

int TC2_BasicControl::CaptionBaseline(int atLeast) const
{
    const QFontMetrics metrics(ControlFont(font()));
    // Centres the line and then goes down by the ascent: height 30 with a font height of 16 and
    // ascent 12 gives 7 + 12 = 19, and atLeast 22 would raise that to 22.
    return std::max(atLeast, (height() - metrics.height()) / 2 + metrics.ascent());
}

void TC2_BasicControl::DrawCaption(TWOX_Canvas &canvas, int x, int y, uint32_t colour, int room, bool markFocus)
{
    const QFont shownFont = ControlFont(font());
    const QFontMetrics metrics(shownFont);
    // Captions without an accelerator (the entries of a list) show "&" as it is.
    const QString whole = PressedByKeys() ? ToQString(caption_) : ToQString(caption_).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Three forms are in use: whole keeps the accelerator marks for drawing, plain is the text as
    // read, and shown is plain cut to the room. Widths are measured on forms without marks, as
    // these take no space.
    const QString plain = ToQString(ShownCaption(whole).Whole());
    const QString shown = ElidedText(metrics, plain, room);
    const bool elided = shown != plain;
    // The tool tip is touched when the shortening changes or the caption behind it does. A caption
    // that fitted before and still fits leaves a tip set by the form alone.
    if (elided != captionElided_ || (elided && toolTip() != plain)) {
        captionElided_ = elided;
        setToolTip(elided ? plain : QString());
    }
    UseFont(canvas, colour);
    // An elided caption loses its underline: its letter may be cut off.
    DrawAcceleratedCaption(canvas, x, y, elided ? QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")) : whole,
                           true);
    // Where the pieces of the caption ended, as the surface measured them.
    const int textRight = std::max(canvas.PenPos().X, x + metrics.horizontalAdvance(shown));
    canvas.SetTextAlign(taLeft | taBaseline);
    if (!hasFocus() || !markFocus)
        return;
    // One pixel of air plus the width of the mark; the rectangle below is then clamped to the
    // control's edges.
    const int gap = 1 + FocusMarkWidth;
    const int top = y - metrics.ascent() - gap, bottom = y + metrics.descent() + gap;
    DrawFocusMark(canvas,
                  TRect{std::max(0, x - gap), std::max(0, top), std::min(width(), textRight + gap), std::min(height(), bottom)},
                  Colours().Highlight);
}
