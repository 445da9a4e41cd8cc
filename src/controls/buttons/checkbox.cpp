/*
 * A check box built on the indicator base. Painting asks Look for colours and positions, then
 * draws the box, the mark and the caption from them. Mouse and key releases meet in FinishPress,
 * which flips the tick and emits OnChange, whereas SetChecked changes the tick silently.
 */
#include "controls/buttons/checkbox.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QMouseEvent>

#include <vector>

TC2_CheckBox::TC2_CheckBox(QWidget *parent) : TC2_IndicatorControl(parent) {}

void TC2_CheckBox::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    // Follows the store because AddAccessibleState reads checked_.
    NotifyAccessibleState(this);
    update();
}

void TC2_CheckBox::AddAccessibleState(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = checked_;
}

QStringList TC2_CheckBox::AccessibleActions() const
{
    return {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
}

void TC2_CheckBox::DoAccessibleAction(const QString &name)
{
    if (name == QAccessibleActionInterface::toggleAction() || name == QAccessibleActionInterface::pressAction())
        Click();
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
    // An opaque widget promises Qt to paint all its pixels, so Qt skips the background; a
    // transparent one needs that background.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void TC2_CheckBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_CheckBox::Paint(TWOX_Canvas &canvas)
{
    // Look has to run before any drawing, since it also fills the background behind the caption.
    const TIndicatorLook look = Look(canvas);
    canvas.SetPen(1, psSolid, look.Pen);
    canvas.SetBrush(bsSolid, look.Brush);
    canvas.Rectangle(look.X, look.Y, look.X + IndicatorSize, look.Y + IndicatorSize);
    if (checked_)
        DrawMark(canvas, look.X, look.Y, look.Pen);
    DrawCaption(canvas, look.CaptionX, look.Baseline, look.Text, look.CaptionRoom);
}

void TC2_CheckBox::DrawMark(TWOX_Canvas &canvas, int x, int y, uint32_t colour)
{
    // No outline, so the mark covers just the filled polygon.
    canvas.SetPen(1, psClear, colour);
    canvas.SetBrush(bsSolid, colour);
    auto shape = [&](std::initializer_list<TPoint> points) {
        std::vector<TPoint> placed;
        // Points are offsets from the box's corner: with the box at (0, 2), the tick's first point
        // (2, 5) lands on (2, 7).
        for (const TPoint &p : points)
            placed.push_back({x + p.X, y + p.Y});
        canvas.Polygon(placed);
    };
    if (cross_) {
        shape({{2, 3}, {3, 2}, {11, 10}, {10, 11}});
        shape({{2, 10}, {10, 2}, {11, 3}, {3, 11}});
        return;
    }
    shape({{2, 5}, {5, 8}, {10, 3}, {10, 6}, {5, 11}, {2, 8}});
}

// Toggles only if a press is still pending; Look clears pressed_ on a disabled control, which
// cancels the toggle. OnChange is emitted in either case, even when the tick stays as it was.
void TC2_CheckBox::FinishPress(bool toggle)
{
    if (pressed_) {
        pressed_ = false;
        if (toggle) {
            checked_ = !checked_;
            NotifyAccessibleState(this);
        }
        update();
    }
    emit OnChange();
}

void TC2_CheckBox::MouseUp(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A release off the control ends the press without toggling.
    FinishPress(p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height());
}

void TC2_CheckBox::KeyUp()
{
    // A key has no position, so its release counts as on the box.
    FinishPress(true);
}
