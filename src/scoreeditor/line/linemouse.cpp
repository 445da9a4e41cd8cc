// The line editor's pointer: the ruler moves the song position, the hover
// mark follows the grid position under the pointer; below the ruler the work
// mode decides, through the editor base's operations on the shown line:
// objects marked by click (Ctrl toggles), bars by a click beside them (Shift
// extends), a rubber band, marked objects dragged, the in-place edit of a
// text and the bar-mode flip by double click, notes, symbols and texts
// entered. The right button opens the menus, the wheel scrolls and zooms.
#include "scoreeditor/line/lineeditor.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "engine/scoreline.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/gestures/insertinput.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/gestures/textinput.h"
#include "sequencer/editorbase.h"
#include "song/maps/timesigmap.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pixels the pointer travels before a press becomes a drag: notes, other
// objects, the rubber band. Counted on the screen, whatever the zoom.
constexpr int LineNoteDragPixels = 7, LineObjectDragPixels = 15, LineBandPixels = 3;
// The side of a frame handle's square.
constexpr int LineHandlePixels = 6;

int LinePointerTravel(QPoint a, QPoint b)
{
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

}  // namespace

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

// ---- Selection ----

const TRecording_Canvas &TLineEditor::Painted()
{
    if (!painted_) {
        painted_ = std::make_unique<TRecording_Canvas>(96, rkBoxes);
        lineGeometry_->RecordPage(1, *painted_);
    }
    return *painted_;
}

const TPaintedItem *TLineEditor::ObjectAt(QPoint view)
{
    const TRecordedOperation *op = active_ && line_ ? ObjectOperationAt(Painted(), view.x(), view.y()) : nullptr;
    return op ? &op->Item : nullptr;
}

std::vector<TLineEditor::TLineNoteMark> TLineEditor::MarkedNotes() const
{
    std::vector<TLineNoteMark> notes;
    for (int i = 0; i < FSelection.Count(); ++i)
        if (FSelection.Marked(i)->Kind == mkNote) {
            const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
            notes.push_back({note.Track(), note.SourceTick, note.Key});
        }
    return notes;
}

void TLineEditor::MarkNotesAgain(const std::vector<TLineNoteMark> &notes)
{
    if (notes.empty())
        return;
    for (const TLineNoteMark &note : notes)
        if (const TMarkPlace mark = MarkDrawnNote(Painted(), 1, note.Track, note.SourceTick, note.Key); mark.Page)
            marks_.push_back(mark);
        else
            pendingMarks_.push_back(note);
    InvalidatePicture();
    update();
}

void TLineEditor::ForgetSelection()
{
    // Notes painted marked are painted plain again.
    bool notes = false;
    for (int i = 0; i < FSelection.Count() && !notes; ++i)
        notes = FSelection.Marked(i)->Kind == mkNote && static_cast<TMarkedNotenObj *>(FSelection.Marked(i))->NoteItem();
    ForgetMarkedObjects();
    marks_.clear();
    ghosts_.clear();
    if (notes)
        InvalidatePicture();
    update();
}

void TLineEditor::MarkAllNotes()
{
    if (!active_ || !line_)
        return;
    ForgetSelection();
    MarkNotesOfTrack(Painted(), 1, -1, marks_);
    if (FSelection.Count() > 0)
        ReportBarSelection(true);
    InvalidatePicture();
    update();
}

void TLineEditor::AfterEdit()
{
    // The change report has laid the line out again; what was marked is gone from it.
    ForgetSelection();
}

void TLineEditor::PressSelect(Qt::KeyboardModifiers modifiers, QPoint at, int32_t tick)
{
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    currentStaff_ = FHit.Staff;
    lineHost_->StaffSelected(FHit.Track, FHit.Staff);
    int mark = -1;
    if (const int handle = !shift && !ctrl ? SelectDragInput().GrabHandle(1, at, marks_, LineHandlePixels, mark) : 0) {
        gesture_.Target = uint8_t(handle);
        gesture_.Mark = mark;
        return;
    }
    bool onMarked = false;
    const int markedBefore = FSelection.Count();
    const bool pressedObject = !shift && MarkObjectAt(Painted(), 1, at.x(), at.y(), ctrl, onMarked, marks_);
    // A note marked now is painted marked, and its slur reports its handles.
    if (FSelection.Count() != markedBefore && FSelection.SingleMarkedNote() && FSelection.SingleMarkedNote()->NoteItem())
        InvalidatePicture();
    if (pressedObject) {
        // Held on an object: after 300 ms the cursor of the drag it would start.
        holdTimer_.start();
        if (!onMarked || !FSelection.Focus)
            return;
        // A press on the selection grabs it: the drag starts once the pointer travels.
        SelectDragInput().Grab(1, at);
        gesture_.Target = SelectDragInput().Notes() ? 25 : 29;
        return;
    }
    if (!ctrl)
        ForgetSelection();
    if (FScreenSubSelectMode != ssm_SystemBars)
        FScreenSubSelectMode = ssm_Bars;
    ClickBarsAt(at.x(), shift, false);
    // Bar space: the position moves to the bar's snapped tick.
    if (!shift)
        MovePositionTo(tick, false);
}

void TLineEditor::DoubleClickAt(QPoint at)
{
    if (FSelection.Count() > 0 && FSelection.CommonKind() >= mkChordText && FSelection.CommonKind() <= mkKaraoke) {
        // One marked text is edited in place; more of them, nothing.
        if (FSelection.Count() == 1)
            TextInput().OpenEdit();
        return;
    }
    // The other kind of bars: the staff's or the whole system's.
    ForgetSelection();
    FScreenSubSelectMode = FScreenSubSelectMode == ssm_Bars ? ssm_SystemBars : ssm_Bars;
    ClickBarsAt(at.x(), false, true);
}

// ---- Dragging ----

void TLineEditor::DragTo(QPoint at, Qt::KeyboardModifiers modifiers)
{
    gesture_.Last = at;
    const bool drops = SelectDragInput().DragTo(1, at, modifiers & Qt::ShiftModifier);
    // The marks' ghosts at the pointer's travel.
    ghosts_.clear();
    if (drops)
        for (const TMarkPlace &mark : marks_)
            ghosts_.push_back(mark.Area.translated(at - gesture_.Press));
    update();
}

void TLineEditor::AbandonGesture()
{
    TScoreEditorBase::AbandonGesture();
    holdTimer_.stop();
    previewX_ = previewY_ = -1;
    band_.reset();
    ghosts_.clear();
    gesture_ = {};
    update();
}

// ---- The view of the input controllers ----

bool TLineEditor::LocateInputAt(int, QPoint at)
{
    return at.y() >= RulerHeight && LocateAt(at);
}

void TLineEditor::ShowInputFeedback(int, QPoint at, bool show, bool start)
{
    // The line previews a note alone; at the press the pointer jumps sideways onto it, its height stays.
    if (show && FScreenWorkMode == swm_InsertMode && FScreenSubInsertMode == sum_Noten) {
        previewX_ = at.x();
        previewY_ = at.y();
        if (start) {
            pointerJumpX_ = mapToGlobal(QPoint(previewX_, pressAt_.y())).x();
            QCursor::setPos(pointerJumpX_, QCursor::pos().y());
        }
    } else {
        previewX_ = previewY_ = -1;
    }
    update();
}

void TLineEditor::TextPlaced(int32_t)
{
    AfterEdit();
}

bool TLineEditor::MarkedTextPlace(QPoint &at, int &height) const
{
    if (marks_.empty())
        return false;
    at = marks_.front().Area.topLeft();
    height = marks_.front().Area.height();
    return true;
}

void TLineEditor::DeleteSelection()
{
    // The note after the last marked one on its track is marked next.
    const TMarkedNotenObj *note = FSelection.LastMarkedNote();
    const int32_t track = note ? note->Hit.Track : -1, from = note ? note->SourceTick : 0;
    // The marked notes' items are painted plain while they still exist.
    if (note)
        FSelection.ClearNoteHighlights();
    int32_t first = 0, last = -1;
    if (!DeleteMarkedObjects(first, last)) {
        ForgetSelection();
        return;
    }
    AfterEdit();
    int32_t tick = 0;
    int key = -1;
    if (track > 0 && NoteNear(track, from, tick, key))
        MarkNoteAt(track, tick, key);
}

bool TLineEditor::MarkNoteAt(int32_t track, int32_t tick, int key)
{
    const TMarkPlace mark = active_ && line_ ? MarkDrawnNote(Painted(), 1, track, tick, key) : TMarkPlace{};
    if (mark.Page == 0)
        return false;
    marks_.push_back(mark);
    update();
    return true;
}

// ---- The mouse machine ----

void TLineEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at, bool doubleClick)
{
    setFocus();
    HideInplaceEdit();
    pressed_ = true;
    pressAt_ = at;
    // In the page-object layer a press hits nothing.
    pressHit_ = FEditLayer != 2 && LocateAt(at);
    if (button != Qt::LeftButton || !active_ || !line_)
        return;
    const int32_t x = LineX(at.x());
    const int32_t grid = FGrid == TBarInfoObject::NoGrid ? 0 : FGrid;
    if (doubleClick) {
        if (pressHit_ && (FScreenWorkMode == swm_SelectMode || FScreenWorkMode == swm_MoveMode)) {
            AbandonGesture();
            FScreenWorkMode = swm_SelectMode;
            LocateAt(at);
            DoubleClickAt(at);
        }
        return;
    }
    if (at.y() <= RulerHeight) {
        // The ruler: the song position at the grid position under the pointer.
        MovePositionTo(line_->XToTick(x, grid), workingScore_);
        return;
    }
    AbandonGesture();
    gesture_.Active = true;
    gesture_.Press = gesture_.Last = at;
    if (!pressHit_) {
        // Below the staves or past the last bar: the position moves all the same.
        MovePositionTo(line_->XToTick(x, grid), false);
        return;
    }
    const int32_t tick = line_->XToTick(x, grid);
    switch (FScreenWorkMode) {
    case swm_SelectMode:
        // An armed find: the press starts the frame wherever it is.
        if (TakeFind()) {
            if (!(modifiers & Qt::ControlModifier))
                ForgetSelection();
        } else {
            PressSelect(modifiers, at, tick);
        }
        update();
        break;
    case swm_InsertMode: InsertInput().Press(1, at, modifiers & Qt::ShiftModifier); break;
    case swm_TextMode: TextInput().Press(1, at); break;
    case swm_StepMode:
        currentStaff_ = FHit.Staff;
        MovePositionTo(tick, false);
        break;
    default: break;
    }
}

void TLineEditor::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at)
{
    if (!active_ || !line_)
        return;
    const bool ruler = at.y() < RulerHeight;
    const TScoreHit before = FHit;
    const bool hit = !ruler && LocateAt(at);
    setCursor(ruler ? Qt::CrossCursor : Qt::ArrowCursor);
    // The hover mark: the grid position under the pointer, or the pointer's x.
    const int32_t x = LineX(at.x());
    const int32_t grid = FGrid == TBarInfoObject::NoGrid ? 0 : FGrid;
    int32_t hover = at.x();
    if (hit || ruler) {
        const int32_t tick = line_->XToTick(x, grid);
        if (tick >= 0 && (hit || x <= line_->Bar(line_->BarCount() - 1)->X + line_->Bar(line_->BarCount() - 1)->TotalWidth))
            hover = ViewX(line_->TickToX(tick));
    }
    if (gesture_.Active && (buttons & Qt::LeftButton)) {
        const int travel = LinePointerTravel(at, gesture_.Press);
        switch (FScreenWorkMode) {
        case swm_MoveMode:
            if (!gesture_.Passed && travel > (gesture_.Target == 25 ? LineNoteDragPixels : LineObjectDragPixels))
                gesture_.Passed = true;
            if (!gesture_.Passed)
                break;
            if (gesture_.Target >= 9 && gesture_.Target <= 16) {
                // The slur's curve with the pulled point at the pointer's travel.
                gesture_.Last = at;
                ghosts_ = SlurGhost(gesture_.Target, at - gesture_.Press, LineHandlePixels);
                update();
            } else if (gesture_.Target >= 1 && gesture_.Target <= 8) {
                gesture_.Last = at;
                ghosts_ = {ResizedMarkArea(marks_[size_t(gesture_.Mark)].Area, gesture_.Target, at - gesture_.Press)};
                update();
            } else {
                DragTo(at, modifiers);
            }
            break;
        case swm_SelectMode:
            if (travel <= LineBandPixels)
                break;
            FScreenWorkMode = swm_FrameMode;
            gesture_.Frame = true;
            holdTimer_.stop();
            [[fallthrough]];
        case swm_FrameMode:
            gesture_.Last = at;
            band_ = QRect(gesture_.Press, gesture_.Last).normalized();
            update();
            break;
        case swm_InsertMode:
            InsertInput().Move(1, at, modifiers & Qt::ShiftModifier);
            update();
            break;
        case swm_TextMode: TextInput().Move(1, at); break;
        default: break;
        }
    }
    if (hover != hoverX_ || !(before == FHit) || (buttons & Qt::LeftButton)) {
        hoverX_ = hover;
        update();
    }
}

void TLineEditor::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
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
    if (button != Qt::LeftButton || !gesture_.Active)
        return;
    // The gesture ends on what the release points at.
    if (at.y() >= RulerHeight)
        LocateAt(at);
    TLineGesture gesture = gesture_;
    switch (FScreenWorkMode) {
    case swm_MoveMode:
        FScreenWorkMode = swm_SelectMode;
        if (gesture.Passed && gesture.Target >= 9 && gesture.Target <= 16) {
            ghosts_.clear();
            const QPoint d = at - gesture.Press;
            if (MoveSlurPoint(gesture.Target, d.x(), d.y()))
                AfterEdit();
        } else if (gesture.Passed && gesture.Target >= 1 && gesture.Target <= 8) {
            ghosts_.clear();
            const QPoint d = at - gesture.Press;
            if (ResizeMarkedSymbol(marks_[size_t(gesture.Mark)], gesture.Target, at.x(), d.x(), d.y()))
                AfterEdit();
        } else if (gesture.Passed) {
            SelectDragInput().SetCopy(SelectDragInput().Copy() || (modifiers & Qt::ControlModifier));
            DragTo(at, modifiers);
            ghosts_.clear();
            int32_t first = 0, last = -1;
            if (SelectDragInput().Drop(first, last))
                AfterEdit();
            else if (FSelection.Count() == 0)
                ForgetSelection();
        }
        break;
    case swm_FrameMode:
        FScreenWorkMode = swm_SelectMode;
        band_.reset();
        MarkInFrame(Painted(), 1, QRect(gesture.Press, gesture.Last), marks_);
        break;
    case swm_InsertMode: InsertInput().Release(1, at); break;
    case swm_TextMode: TextInput().Release(); break;
    default: break;
    }
    gesture_ = {};
    update();
}
