/*
 * Two picture-drawn controls: a base that tracks a state and a button that cuts its picture from a
 * strip. Events call Show, which stores the state to draw and schedules a repaint; paintEvent then
 * hands that state to the virtual DrawState. The stored state (kind_ in the base, state_ in the
 * button) is kept apart from the shown one, so hover and press pictures can come and go without
 * losing it. In the button, left and right mouse releases, key releases and accessible presses all
 * end in Release, which settles the state and emits ReleaseMessage, after OnClick where one is
 * raised.
 */
#include "controls/buttons/bitmapbttn.h"

#include "controls/controlstyle.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>

// ---- TC2_BttnComponent ----

TC2_BttnComponent::TC2_BttnComponent(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    resize(20, 22);
}

void TC2_BttnComponent::SetBitBtnKind(TBitBtnKind kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    Show(kind);
}

void TC2_BttnComponent::SetCheckedKind(bool checked)
{
    if (checked == checkedKind_)
        return;
    checkedKind_ = checked;
    update();
}

// The current font colour changes at once too, without waiting for the next leave event.
void TC2_BttnComponent::SetColorLeave(uint32_t colour)
{
    colorLeave_ = colour;
    fontColor_ = colour;
    update();
}

void TC2_BttnComponent::DrawState(TWOX_Canvas &, TBitBtnKind, int) {}

void TC2_BttnComponent::Show(TBitBtnKind state)
{
    shown_ = state;
    update();
}

void TC2_BttnComponent::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_BttnComponent::Paint(TWOX_Canvas &canvas, int scale)
{
    DrawState(canvas, shown_, scale);
}

void TC2_BttnComponent::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        Show(bkDownBtn);
    held_ = true;
}

// Qt keeps sending moves to the widget while a button is held, even from outside it, so dragging
// off shows the stored state and dragging back shows the down picture again.
void TC2_BttnComponent::mouseMoveEvent(QMouseEvent *event)
{
    if (held_)
        Show(rect().contains(event->position().toPoint()) ? bkDownBtn : GetState());
}

void TC2_BttnComponent::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        // Only the up and checked kinds swap; any other kind survives the click. The swap comes
        // before Show because GetState reads kind_ here.
        if (rect().contains(event->position().toPoint()))
            kind_ = kind_ == bkUpBtn ? bkCheckedBtn : kind_ == bkCheckedBtn ? bkUpBtn : kind_;
        Show(GetState());
    }
    held_ = false;
}

void TC2_BttnComponent::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    fontColor_ = colorEnter_;
    update();
}

void TC2_BttnComponent::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    fontColor_ = colorLeave_;
    update();
}

// ---- TC2_BitmapBttn ----

TC2_BitmapBttn::TC2_BitmapBttn(QWidget *parent) : TC2_BttnComponent(parent)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    resize(21, 22);
}

void TC2_BitmapBttn::SetBitName(const std::string &name)
{
    if (name == bitName_)
        return;
    bitName_ = name;
    update();
}

void TC2_BitmapBttn::SetBitmap(const QImage &bitmap)
{
    bitmap_ = bitmap;
    // A null picture clears the bitmap but leaves the size and the recorded colour as they were;
    // OnChange is raised all the same.
    if (!bitmap_.isNull()) {
        transparentColour_ = WinFromColor(bitmap_.pixelColor(0, bitmap_.height() - 1));
        resize(bitmap_.width() / 2, bitmap_.height());
    }
    update();
    emit OnChange();
}

void TC2_BitmapBttn::SetCheckedKind(bool checked)
{
    if (checked == ownChecked_)
        return;
    ownChecked_ = checked;
    update();
}

void TC2_BitmapBttn::SetState(TBitBtnKind state)
{
    state_ = state;
    Show(state);
}

// Both strips share cells between states, but differently: a named strip uses cell 2 for down and
// checked and cell 3 for over and pressed, while a bitmap uses cell 2 for down and pressed and
// cell 3 for over and checked. States without a case fall back to cell 0.
int TC2_BitmapBttn::CellOf(TBitBtnKind state, bool fromName)
{
    switch (state) {
    case bkUpBtn: return 0;
    case bkDesabledBtn: return 1;
    case bkDownBtn: return 2;
    case bkCheckedBtn: return fromName ? 2 : 3;
    case bkFlatBtn: return 5;
    case bkOverBtn: return 3;
    case bkPressedBtn: return fromName ? 3 : 2;
    default: return 0;
    }
}

void TC2_BitmapBttn::DrawState(TWOX_Canvas &canvas, TBitBtnKind state, int scale)
{
    const int w = width(), h = height();
    if (!bitName_.empty()) {
        const int s = scale <= 1 ? 1 : 2;
        const QImage &strip = ControlPicture(bitName_, s);
        // The source is measured in picture pixels, the target in control pixels. For a control 21
        // wide at s = 2, the down state is cell 2: it starts at 84, is 42 wide, and needs a strip
        // of at least 126.
        const int i = CellOf(state, true);
        // A cell beyond the strip (the flat state) shows nothing.
        if (strip.isNull() || (i + 1) * w * s > strip.width() || h * s > strip.height())
            return;
        canvas.StretchDraw(TRect{0, 0, w, h}, strip.copy(i * w * s, 0, w * s, h * s));
        DrawFocus(canvas);
        return;
    }
    if (bitmap_.isNull())
        return;
    // A disabled widget takes the disabled cell whatever state was asked for; the named strip
    // above follows the state alone.
    const int i = CellOf(isEnabled() ? state : bkDesabledBtn, false);
    // Four cells across: a strip 84 wide has cells of 21, and SetBitmap made the control 42 wide,
    // so each cell is stretched to double width. The flat state's cell 5 would need 126 and draws
    // nothing.
    const int c = bitmap_.width() / 4;
    if (c <= 0 || (i + 1) * c > bitmap_.width())
        return;
    canvas.StretchDraw(TRect{0, 0, w, h}, bitmap_.copy(i * c, 0, c, bitmap_.height()));
    DrawFocus(canvas);
}

void TC2_BitmapBttn::DrawFocus(TWOX_Canvas &canvas)
{
    const int inset = 1 + FocusMarkWidth;
    if (hasFocus())
        DrawFocusMark(canvas, TRect{inset, inset, width() - inset, height() - inset}, ControlColors(this).Highlight);
}

void TC2_BitmapBttn::enterEvent(QEnterEvent *event)
{
    // Goes past the base class to QWidget, so the font colours don't follow the mouse here.
    QWidget::enterEvent(event);
    if (state_ != bkDesabledBtn)
        Show(bkOverBtn);
}

void TC2_BitmapBttn::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // While a mouse button is held the picture stays; Release restores it at the end of the press.
    if (!held_ && state_ != bkDesabledBtn)
        Show(state_);
}

void TC2_BitmapBttn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        Show(bkPressedBtn);
    // Only a left press arms OnClick. Pressing another button during the hold disarms it, so the
    // later left release raises no click.
    clickArmed_ = event->button() == Qt::LeftButton;
    held_ = true;
}

// Unlike the base, the button keeps its pressed picture when dragged outside; the position counts
// only at the release.
void TC2_BitmapBttn::mouseMoveEvent(QMouseEvent *)
{
    if (held_)
        Show(bkPressedBtn);
}

void TC2_BitmapBttn::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = PointInRect(TRect{0, 0, width(), height()}, event->position().toPoint().x(),
                                    event->position().toPoint().y());
    // OnClick comes before Release, so its handlers still see the state from before the toggle. A
    // right release skips OnClick but runs Release too.
    if (event->button() == Qt::LeftButton && clickArmed_ && inside)
        emit OnClick();
    if (event->button() == Qt::LeftButton)
        clickArmed_ = false;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        Release(inside, true);
    held_ = false;
}

void TC2_BitmapBttn::AddAccessibleState(QAccessible::State &state) const
{
    state.checkable = ownChecked_;
    // Taken from state_, not from the shown state, so hovering or pressing doesn't alter what is
    // reported.
    state.checked = state_ == bkCheckedBtn;
}

QStringList TC2_BitmapBttn::AccessibleActions() const
{
    return {QAccessibleActionInterface::pressAction()};
}

void TC2_BitmapBttn::DoAccessibleAction(const QString &name)
{
    if (name != QAccessibleActionInterface::pressAction())
        return;
    emit OnClick();
    // This press can come without the mouse, so the hover picture is shown only if the pointer
    // really is over the button.
    Release(true, underMouse());
}

// An inside release toggles a checked-kind button between up and checked and sets any other button
// to up; an outside release leaves state_ alone. Example: a checked-kind button that is up and
// clicked with the mouse stores bkCheckedBtn but shows bkOverBtn until leaveEvent shows the stored
// state.
void TC2_BitmapBttn::Release(bool inside, bool pointerOver)
{
    if (inside) {
        if (ownChecked_)
            state_ = state_ == bkUpBtn ? bkCheckedBtn : state_ == bkCheckedBtn ? bkUpBtn : state_;
        if (ownChecked_)
            NotifyAccessibleState(this);
        else
            state_ = bkUpBtn;
        Show(pointerOver ? bkOverBtn : state_);
    } else {
        Show(state_);
    }
    emit ReleaseMessage(notifyId_);
}

void TC2_BitmapBttn::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is let through; a press with Ctrl,
    // Shift or Alt goes to the base class.
    if (!press || event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier) || !isEnabled()) {
        TC2_BttnComponent::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat()) {
        keyHeld_ = true;
        Show(bkPressedBtn);
    }
}

void TC2_BitmapBttn::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Without keyHeld_ the key went down elsewhere, for example before the focus arrived here, and
    // its release must not count as a click.
    if (!press || event->isAutoRepeat() || !keyHeld_) {
        TC2_BttnComponent::keyReleaseEvent(event);
        return;
    }
    // As a left click on the button: OnClick, then the release.
    keyHeld_ = false;
    emit OnClick();
    Release(true, underMouse());
}

void TC2_BitmapBttn::focusInEvent(QFocusEvent *event)
{
    TC2_BttnComponent::focusInEvent(event);
    update();
}

void TC2_BitmapBttn::focusOutEvent(QFocusEvent *event)
{
    TC2_BttnComponent::focusOutEvent(event);
    // Drops a key press still pending, so its release raises no click if the focus has come back
    // by then.
    keyHeld_ = false;
    update();
}
