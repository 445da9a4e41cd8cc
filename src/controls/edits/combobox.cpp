/*
 * Shows one entry of a list in a framed field with an arrow button, and lets a pop-up menu, keys
 * and the wheel change it. Each of these picks through PickItem, which checks the position, stores
 * it with SetItemIndex and then emits OnChange; calling SetItemIndex directly emits nothing. The
 * menu is rebuilt from the items at each opening, so changing the items needs no work on the menu.
 * Painting copies the chosen entry into the inherited caption before the text is drawn.
 */
#include "controls/edits/combobox.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

TC2_ComboBox::TC2_ComboBox(QWidget *parent) : TC2_BasicControl(parent), menu_(new QMenu(this))
{
    resize(120, 21);
}

TC2_ComboBox::~TC2_ComboBox() = default;

void TC2_ComboBox::SetItems(const std::vector<std::string> &items)
{
    // The index is left alone and may now lie past the end; the readers of itemIndex_ therefore
    // check it against the list's size.
    items_ = items;
    update();
}

void TC2_ComboBox::SetItemIndex(int32_t index)
{
    const bool changed = index != itemIndex_;
    itemIndex_ = index;
    // Announced after the index is stored, so a screen reader that asks back at once gets the new
    // entry. Setting the same index again is not announced.
    if (changed)
        NotifyAccessibleValue(this);
    update();
}

QString TC2_ComboBox::AccessibleValue() const
{
    // Without a valid index the caption stands in, which may still be the entry painted last.
    const std::string &shown = itemIndex_ >= 0 && itemIndex_ < int32_t(items_.size()) ? items_[size_t(itemIndex_)] : Caption();
    return ToQString(shown);
}

QStringList TC2_ComboBox::AccessibleActions() const
{
    return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
}

void TC2_ComboBox::DoAccessibleAction(const QString &name)
{
    if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction())
        OpenMenu();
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

void TC2_ComboBox::RebuildMenu()
{
    // Clearing deletes the old actions, which the menu owns, and their connections go with them.
    menu_->clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        // An entry is no caption: its "&" is shown as it stands.
        QAction *action = menu_->addAction(ToQString(items_[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        // setChecked raises toggled, not triggered, so marking the current entry here does not
        // count as a pick.
        action->setChecked(int32_t(i) == itemIndex_);
        connect(action, &QAction::triggered, this, [this, i] { PickItem(int32_t(i)); });
    }
}

void TC2_ComboBox::PickItem(int32_t position)
{
    // The list may have been shortened while the menu stood open, so a position captured when it
    // was built is checked again.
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
    // The hover look is dropped before the menu opens, so the field is not left highlighted
    // beneath it.
    mouseOver_ = false;
    update();
    OpenMenu();
}

void TC2_ComboBox::OpenMenu()
{
    // An empty list leaves no stale entries behind, and opens nothing.
    RebuildMenu();
    if (items_.empty())
        return;
    // The index may be -1 or past the end, in which case the menu opens without an active entry.
    if (itemIndex_ >= 0 && itemIndex_ < int32_t(menu_->actions().size()))
        menu_->setActiveAction(menu_->actions()[itemIndex_]);
    // popup() returns at once; the pick arrives later through the action's triggered signal.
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

void TC2_ComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is removed so that arrows from the keypad, and those on macOS, which carry
    // it too, count as unmodified keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (!isEnabled()) {
        TC2_BasicControl::keyPressEvent(event);
        return;
    }
    const bool open = (modifiers == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_F4)) ||
                      (modifiers == Qt::AltModifier && (key == Qt::Key_Down || key == Qt::Key_Up));
    if (open) {
        OpenMenu();
        return;
    }
    const int32_t count = int32_t(items_.size());
    // -1 stands for "no step": with an empty list, a modifier held or another key it stays, and
    // the event goes to the base class.
    int32_t next = -1;
    if (modifiers == Qt::NoModifier && count > 0) {
        switch (key) {
        case Qt::Key_Up:
        // The steps stop at the ends. With nothing chosen both directions give entry 0; with five
        // entries, Down at index 4 gives min(4, 5) = 4, which is no move.
        case Qt::Key_Left: next = std::max(0, itemIndex_ - 1); break;
        case Qt::Key_Down:
        case Qt::Key_Right: next = itemIndex_ < 0 ? 0 : std::min(count - 1, itemIndex_ + 1); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = count - 1; break;
        default: break;
        }
    }
    if (next < 0) {
        TC2_BasicControl::keyPressEvent(event);
        return;
    }
    // A key that does not move the choice changes nothing and tells nobody.
    if (next != itemIndex_)
        PickItem(next);
}

void TC2_ComboBox::wheelEvent(QWheelEvent *event)
{
    // Accepted before any test, so the wheel over this control does not scroll a surrounding view,
    // even at the end of the list or when disabled.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || !isEnabled() || items_.empty())
        return;
    // One event moves one entry, however large its delta. Unlike the keys, a step past the end is
    // dropped instead of clamped: from -1, wheel up gives -2 and picks nothing.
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
    const TControlColors colours = Colours();
    const uint32_t parent = WinFromColor(TC2_BasicControl::ParentColor());
    // The colours start as the disabled look and are replaced when the control is enabled.
    uint32_t brush = parent, text = DisabledColor(), pen = DisabledColor();
    if (isEnabled()) {
        brush = parentColor_ ? parent : colours.Base;
        text = TextColor();
        pen = mouseOver_ ? HotColor() : FrameColor();
    }
    canvas.SetPen(1, psSolid, pen);
    canvas.SetBrush(bsSolid, brush);
    canvas.Rectangle(0, 0, w, h);

    const bool right = Alignment() == TAlignment::taRightJustify;
    // The alignment decides the button's side. At width 120 the right-hand button covers 102 to
    // 118, which leaves the one-pixel frame at 119 free.
    const int bx = right ? w - 18 : 1;
    uint32_t face = parent;
    if (flatButton_) {
        canvas.SetPen(1, psSolid, parent);
        canvas.SetBrush(bsSolid, parent);
        canvas.FillRect(right ? TRect{bx, 2, bx + 16, h - 2} : TRect{bx + 1, 2, bx + 17, h - 2});
    } else {
        DrawFlatButton(canvas, bx, 1, 17, h - 2, "", mouseOver_, false, false, isEnabled(), colours, scale);
        face = ButtonFaceColour(colours, mouseOver_ ? 25 : 0);
    }
    // face holds the colour behind the arrow in either button style, so the arrow's contrast is
    // judged against it.
    const uint32_t arrow = mouseOver_ ? HotColor() : ReadableOn(isEnabled() ? colours.FaceText : DisabledColor(), face);
    const int m = h / 2;
    // At height 21, m is 10: the arrow's base lies at y 9 and its tip at y 12, centred on bx + 8.
    const TPoint triangle[] = {{bx + 5, m - 1}, {bx + 11, m - 1}, {bx + 8, m + 2}};
    canvas.SetPen(1, psSolid, arrow);
    canvas.SetBrush(bsSolid, arrow);
    canvas.Polygon(triangle);

    if (itemIndex_ >= 0 && itemIndex_ < int32_t(items_.size()))
        SetCaption(items_[size_t(itemIndex_)]);
    // The text starts at 4 when the button is on the right, and at 20 to clear a button on the
    // left.
    const int x = right ? 4 : 20;
    DrawCaption(canvas, x, CaptionBaseline(h / 2 + 5) , ReadableOn(text, brush), w - 22 - FocusMarkWidth, false);
    if (hasFocus())
        DrawFocusMark(canvas, TRect{0, 0, w, h}, colours.Highlight);
}
