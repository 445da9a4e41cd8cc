/*
 * Keeps one radio button checked among siblings that share a group number, and paints the disc,
 * the dot and the caption. Mouse releases, KeyUp and the arrow keys meet in FinishPress, which
 * goes through CheckByUser to SetChecked; SetChecked itself emits no signal, and CheckByUser adds
 * OnChange. The group is not stored: the methods look it up afresh among the parent's direct
 * children. Changes of the check, the group number or the tab stop end in UpdateGroupTabStops,
 * which rewrites the focus policy of the whole group.
 */
#include "controls/buttons/radiobttn.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TC2_RadioBttn::TC2_RadioBttn(QWidget *parent) : TC2_IndicatorControl(parent) {}

// Hidden siblings are left out so that the arrow keys do not land on them, but this button stays
// in even when hidden, so that the caller can find its own place. Without a parent the list is
// empty.
std::vector<TC2_RadioBttn *> TC2_RadioBttn::Group() const
{
    std::vector<TC2_RadioBttn *> group;
    if (!parentWidget())
        return group;
    for (TC2_RadioBttn *other : parentWidget()->findChildren<TC2_RadioBttn *>(Qt::FindDirectChildrenOnly))
        if (other->groupIndex_ == groupIndex_ && (other == this || !other->isHidden()))
            group.push_back(other);
    std::stable_sort(group.begin(), group.end(), [](const TC2_RadioBttn *a, const TC2_RadioBttn *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return group;
}

// The nested call passes false and so skips the search, which keeps the recursion one level deep.
// The others are unchecked before this one is checked, so two are never checked at once on the
// way.
void TC2_RadioBttn::SetChecked(bool checked)
{
    if (checked && parentWidget()) {
        for (TC2_RadioBttn *other : parentWidget()->findChildren<TC2_RadioBttn *>(Qt::FindDirectChildrenOnly))
            if (other != this && other->groupIndex_ == groupIndex_ && other->checked_)
                other->SetChecked(false);
    }
    const bool changed = checked != checked_;
    checked_ = checked;
    UpdateGroupTabStops();
    if (changed)
        NotifyAccessibleState(this);
    update();
}

void TC2_RadioBttn::AddAccessibleState(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = checked_;
}

void TC2_RadioBttn::SetGroupIndex(int32_t index)
{
    groupIndex_ = index;
    UpdateGroupTabStops();
}

void TC2_RadioBttn::SetTabStop(bool tabStop)
{
    // The base call comes first because the group's rule must have the last word on the focus
    // policy.
    TC2_IndicatorControl::SetTabStop(tabStop);
    UpdateGroupTabStops();
}

// Hidden members count here, unlike in Group. A member Tab passes over keeps ClickFocus, so the
// mouse can still focus it.
void TC2_RadioBttn::UpdateGroupTabStops()
{
    if (!parentWidget())
        return;
    std::vector<TC2_RadioBttn *> members;
    bool anyChecked = false;
    for (TC2_RadioBttn *other : parentWidget()->findChildren<TC2_RadioBttn *>(Qt::FindDirectChildrenOnly))
        if (other->groupIndex_ == groupIndex_) {
            members.push_back(other);
            anyChecked = anyChecked || other->checked_;
        }
    for (TC2_RadioBttn *member : members) {
        const bool reached = member->TabStop() && (member->checked_ || !anyChecked);
        member->setFocusPolicy(reached ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TC2_RadioBttn::showEvent(QShowEvent *event)
{
    TC2_IndicatorControl::showEvent(event);
    UpdateGroupTabStops();
}

void TC2_RadioBttn::SetTransparent(bool transparent)
{
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void TC2_RadioBttn::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_RadioBttn::Paint(TWOX_Canvas &canvas)
{
    const TIndicatorLook look = Look(canvas);
    const int x = look.X, y = look.Y;
    // Filled discs, not an outline: a ring one pixel wide at any scale.
    canvas.SetPen(1, psClear, look.Pen);
    canvas.SetBrush(bsSolid, look.Pen);
    canvas.Ellipse(x, y, x + IndicatorSize, y + IndicatorSize);
    // An 11-pixel disc over the 13-pixel one leaves the one-pixel ring. The dot is 7 pixels wide,
    // from 3 to 10, with 3 pixels free on either side.
    canvas.SetBrush(bsSolid, look.Brush);
    canvas.Ellipse(x + 1, y + 1, x + IndicatorSize - 1, y + IndicatorSize - 1);
    if (checked_) {
        canvas.SetBrush(bsSolid, look.Pen);
        canvas.Ellipse(x + 3, y + 3, x + 10, y + 10);
    }
    DrawCaption(canvas, look.CaptionX, look.Baseline, look.Text, look.CaptionRoom);
}

void TC2_RadioBttn::CheckByUser()
{
    const bool changed = !checked_;
    if (changed)
        SetChecked(true);
    update();
    if (changed)
        emit OnChange();
}

void TC2_RadioBttn::FinishPress(bool check)
{
    if (!pressed_)
        return;
    // Cleared before the check, so an OnChange handler finds the press over and a second call for
    // the same press does nothing.
    pressed_ = false;
    if (check)
        CheckByUser();
    update();
}

void TC2_RadioBttn::MouseUp(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    FinishPress(p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height());
}

void TC2_RadioBttn::KeyUp()
{
    FinishPress(true);
}

void TC2_RadioBttn::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    const bool forth = key == Qt::Key_Down || key == Qt::Key_Right;
    if ((!back && !forth) || (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))) {
        TC2_IndicatorControl::keyPressEvent(event);
        return;
    }
    // The next enabled button of the group, round at the ends; it is
    // pressed as a click would press it.
    const std::vector<TC2_RadioBttn *> group = Group();
    const auto self = std::find(group.begin(), group.end(), this);
    if (group.size() < 2 || self == group.end())
        return;
    const int count = int(group.size());
    int at = int(self - group.begin());
    for (int i = 1; i < count; ++i) {
        // Adding count before the second remainder keeps the index from going negative: with 3
        // buttons, going back from 0 gives -1, then 2.
        TC2_RadioBttn *next = group[size_t(((at + (forth ? i : -i)) % count + count) % count)];
        if (!next->isEnabled())
            continue;
        next->setFocus(Qt::TabFocusReason);
        // FinishPress ignores a button that is not pressed, so the flag has to be set before
        // KeyUp.
        next->pressed_ = true;
        emit next->OnClick();
        next->KeyUp();
        return;
    }
}
