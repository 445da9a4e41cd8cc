/*
 * Draws a drop-down list box by hand and lets a QMenu serve as its list. A left press rebuilds the
 * menu from the items and opens it; a menu choice and a wheel step both end in PickItem, which
 * checks the range, stores the index and emits OnChange. Paint copies the chosen item into the
 * caption before drawing it.
 */
#include "controls/combobox.h"

#include "controls/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

TC2_ComboBox::TC2_ComboBox(QWidget *parent) : TC2_BasicControl(parent), menu_(new QMenu(this))
{
    menu_->setPalette(ControlPalette());
    resize(120, 21);
}

// The menu is a child of this widget, so Qt deletes it along with the control.
TC2_ComboBox::~TC2_ComboBox() = default;

void TC2_ComboBox::SetItems(const std::vector<std::string> &items)
{
    items_ = items;
    update();
}

// The index is stored unchecked and without an event; a value outside the list, such as -1, makes
// Paint keep the caption it already has.
void TC2_ComboBox::SetItemIndex(int32_t index)
{
    itemIndex_ = index;
    update();
}

void TC2_ComboBox::SetFlatButton(bool flat)
{
    if (flat == flatButton_)
        return;
    flatButton_ = flat;
    update();
}

void TC2_ComboBox::SetParentColor(bool parentColour)
{
    if (parentColour == parentColor_)
        return;
    parentColor_ = parentColour;
    update();
}

// Running this before each opening keeps the tick and the captured positions in step with the
// current items. Clearing first also deletes the menu's old actions.
void TC2_ComboBox::RebuildMenu()
{
    menu_->clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        QAction *action = menu_->addAction(ToQString(items_[i]));
        action->setCheckable(true);
        action->setChecked(int32_t(i) == itemIndex_);
        connect(action, &QAction::triggered, this, [this, i] { PickItem(int32_t(i)); });
    }
}

void TC2_ComboBox::PickItem(int32_t position)
{
    // A menu entry carries only its position, which may no longer exist if the items were replaced
    // while the menu was open.
    if (position < 0 || position >= int32_t(items_.size()))
        return;
    SetItemIndex(position);
    emit OnChange();
}

void TC2_ComboBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        TC2_BasicControl::mousePressEvent(event);
        return;
    }
    TC2_BasicControl::mousePressEvent(event);
    mouseOver_ = false;
    update();
    // An empty list leaves no stale entries behind, and opens nothing.
    RebuildMenu();
    // popup returns at once, so the choice arrives later through the action's triggered signal.
    // The menu's corner is placed at the control's lower left, in screen coordinates.
    if (!items_.empty())
        menu_->popup(mapToGlobal(QPoint(0, height())));
}

void TC2_ComboBox::MouseUp(QMouseEvent *)
{
    if (pressed_) {
        pressed_ = mouseOver_ = false;
        update();
    }
    emit OnChange();
}

void TC2_ComboBox::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        TC2_BasicControl::keyReleaseEvent(event);
        return;
    }
    update();
}

void TC2_ComboBox::wheelEvent(QWheelEvent *event)
{
    // Accepted even when no step follows, so that a parent does not scroll once the list reaches
    // its end.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || !isEnabled() || items_.empty())
        return;
    // Turning the wheel up goes to the previous item. With three items and index 2, a turn down
    // gives 3 and is refused; from -1 it gives 0, the first item.
    const int32_t next = itemIndex_ + (delta > 0 ? -1 : 1);
    if (next >= 0 && next < int32_t(items_.size()))
        PickItem(next);
}

void TC2_ComboBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_ComboBox::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    const uint32_t parent = WinFromColor(TC2_BasicControl::ParentColor());
    uint32_t brush = parent, text = disabledColor_, pen = disabledColor_;
    if (isEnabled()) {
        brush = parentColor_ ? parent : clWhite;
        text = textColor_;
        pen = mouseOver_ ? hotColor_ : frameColor_;
    }
    canvas.SetPen(1, psSolid, pen);
    canvas.SetBrush(bsSolid, brush);
    canvas.Rectangle(0, 0, w, h);

    const bool right = Alignment() == TAlignment::taRightJustify;
    // At a width of 120 a right-hand button starts at 102 and is 17 wide, ending at 119 and
    // leaving the last column to the frame.
    const int bx = right ? w - 18 : 1;
    if (flatButton_) {
        canvas.SetPen(1, psSolid, parent);
        canvas.SetBrush(bsSolid, parent);
        canvas.FillRect(right ? TRect{bx, 2, bx + 16, h - 2} : TRect{bx + 1, 2, bx + 17, h - 2});
    } else {
        DrawFlatButton(canvas, bx, 1, 17, h - 2, "", mouseOver_, false, false, isEnabled(), scale);
    }
    const uint32_t arrow = mouseOver_ ? hotColor_ : isEnabled() ? clBlack : disabledColor_;
    // The arrow is built from rows spanning 7, 5 and 3 pixels and a single dot, each centred on bx
    // + 8. At a height of 21, m is 10 and the rows lie at 9 to 12.
    const int m = h / 2;
    canvas.SetPen(1, psSolid, arrow);
    canvas.MoveTo(bx + 5, m - 1);
    canvas.LineTo(bx + 12, m - 1);
    canvas.MoveTo(bx + 6, m);
    canvas.LineTo(bx + 11, m);
    canvas.MoveTo(bx + 7, m + 1);
    canvas.LineTo(bx + 10, m + 1);
    canvas.SetPixel(bx + 8, m + 2, arrow);

    // The index reaches the caption only here, so after SetItemIndex the caption holds the earlier
    // text until the next paint.
    if (itemIndex_ >= 0 && itemIndex_ < int32_t(items_.size()))
        SetCaption(items_[size_t(itemIndex_)]);
    UseFont(canvas, text);
    // The 22 pixels kept from the text are 18 for the button side and 4 for the margin: at a width
    // of 120, 98 remain, from 4 to 102 or from 20 to 118.
    DrawCaptionText(canvas, FitText(canvas, Caption(), w - 22), right ? 4 : 20, h / 2 + 5, text);
}
