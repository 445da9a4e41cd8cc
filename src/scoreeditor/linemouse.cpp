// The line editor's pointer: the ruler moves the song position, the hover
// mark follows the grid position under the pointer, a click on a staff
// selects it and moves the position, the note tool previews and inserts
// notes, the right button opens the menus, the wheel scrolls and zooms.
#include "scoreeditor/lineeditor.h"

#include "document/song.h"
#include "engine/scoreline.h"
#include "layout/barspacing.h"
#include "sequencer/editorbase.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

void TLineEditor::mousePressEvent(QMouseEvent *event)
{
    MouseDown(event->button(), event->modifiers(), event->position().toPoint(), false);
}

void TLineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    MouseDown(event->button(), event->modifiers(), event->position().toPoint(), true);
}

void TLineEditor::mouseMoveEvent(QMouseEvent *event)
{
    MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void TLineEditor::mouseReleaseEvent(QMouseEvent *event)
{
    MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TLineEditor::wheelEvent(QWheelEvent *event)
{
    const int steps = wheel_->Add(event->angleDelta().y());
    int flags = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= 4;
    if (event->modifiers() & Qt::AltModifier)
        flags |= 8;
    for (int i = 0; i < std::abs(steps); ++i)
        MouseWheel(flags, steps);
    event->accept();
}

void TLineEditor::MovePositionTo(int32_t tick, bool sequencer)
{
    if (tick < 0)
        return;
    if (sequencer)
        lineHost_->PositionToSequencer(tick);
    else
        lineHost_->PositionChanged(tick);
}

void TLineEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at, bool doubleClick)
{
    setFocus();
    pressed_ = true;
    pressAt_ = at;
    // In the page-object layer a press hits nothing.
    pressHit_ = FEditLayer != 2 && LocateAt(at);
    if (button != Qt::LeftButton || doubleClick || !active_ || !line_)
        return;
    const int32_t x = LineX(at.x());
    if (at.y() <= RulerHeight) {
        // The ruler: the song position at the grid position under the pointer.
        MovePositionTo(line_->XToTick(x, FGrid == TBarInfoObject::NoGrid ? 0 : FGrid), workingScore_);
        return;
    }
    if (!pressHit_) {
        // Below the staves or past the last bar: the position moves all the same.
        MovePositionTo(line_->XToTick(x, FGrid == TBarInfoObject::NoGrid ? 0 : FGrid), false);
        return;
    }
    const int32_t tick = line_->XToTick(x, FGrid == TBarInfoObject::NoGrid ? 0 : FGrid);
    switch (FScreenWorkMode) {
    case swm_SelectMode: {
        currentStaff_ = FHit.Staff;
        lineHost_->StaffSelected(FHit.Track, FHit.Staff);
        bool object = false;
        for (const TPaintedItem &item : ItemsAt(at))
            object = object || (item.Kind != pkNone && item.Kind != pkBarLine && item.Kind != pkClef &&
                                item.Kind != pkKeySignature && item.Kind != pkTimeSignature);
        if (object) {
            // Held on an object: after 300 ms the cursor of the drag it would start.
            holdTimer_.start();
        } else if (!(modifiers & Qt::ShiftModifier)) {
            // Bar space: the position moves to the bar's snapped tick.
            MovePositionTo(tick, false);
        }
        update();
        break;
    }
    case swm_InsertMode:
        UnmarkAll(false);
        if (FScreenSubInsertMode == sum_Noten) {
            // The previewed note: the pointer jumps sideways onto it, its height stays.
            previewX_ = ViewX(line_->TickToX(tick));
            pointerJumpX_ = mapToGlobal(QPoint(previewX_, at.y())).x();
            QCursor::setPos(pointerJumpX_, QCursor::pos().y());
            update();
        }
        break;
    case swm_StepMode:
        currentStaff_ = FHit.Staff;
        MovePositionTo(tick, false);
        break;
    default: break;
    }
}

void TLineEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at)
{
    if (!active_ || !line_)
        return;
    const bool ruler = at.y() < RulerHeight;
    const TScoreHit before = FHit;
    const bool hit = !ruler && LocateAt(at);
    setCursor(ruler ? Qt::CrossCursor : Qt::ArrowCursor);
    // The hover mark: the grid position under the pointer, or the pointer's x.
    const int32_t x = LineX(at.x());
    int32_t hover = at.x();
    if (hit || ruler) {
        const int32_t tick = line_->XToTick(x, FGrid == TBarInfoObject::NoGrid ? 0 : FGrid);
        if (tick >= 0 && (hit || x <= line_->Bar(line_->BarCount() - 1)->X + line_->Bar(line_->BarCount() - 1)->TotalWidth))
            hover = ViewX(line_->TickToX(tick));
    }
    if (FScreenWorkMode == swm_InsertMode && (buttons & Qt::LeftButton) && hit && pressed_) {
        const int32_t tick = line_->XToTick(x, FGrid == TBarInfoObject::NoGrid ? 0 : FGrid);
        previewX_ = ViewX(line_->TickToX(tick));
    }
    if (hover != hoverX_ || !(before == FHit) || (buttons & Qt::LeftButton)) {
        hoverX_ = hover;
        update();
    }
}

void TLineEditor::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at)
{
    holdTimer_.stop();
    unsetCursor();
    if (!active_ || !line_)
        return;
    const QPoint screen = mapToGlobal(at);
    if (button == Qt::RightButton) {
        if (at.y() < RulerHeight)
            lineHost_->ShowEditorPopup(screen);
        else if (!workingScore_ && LocateAt(at))
            lineHost_->ShowBarPopup(screen);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (FScreenWorkMode == swm_InsertMode && FScreenSubInsertMode == sum_Noten && pressed_ && previewX_ >= 0) {
        // The note where it was previewed, at the height of the press.
        const QPoint place(previewX_, pressAt_.y());
        previewX_ = -1;
        if (pressHit_ && LocateAt(place)) {
            const int32_t tick = line_->XToTick(LineX(place.x()), FGrid == TBarInfoObject::NoGrid ? 0 : FGrid);
            InsertNote(FHit, tick, KeyAtY(place.y()), FNoteLength);
        }
        update();
    }
}
