#pragma once
// The select mode's drag of marked objects, shared by the score editors: a
// press on the marked objects grabs them at the focused object's tick, key
// and staff; the drag follows the time, staff and (for notes) key under the
// pointer, the note sounding at each new key, staff symbols its height too;
// the drop moves them there, or
// copies them with Ctrl, as one undo step. A drop on the place they came
// from records nothing.
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class TInputView;
class TScoreEditorBase;
class TUndoBasisObject;
struct TMarkPlace;

// The items of a record moved into the step, in their order (a record not
// compound whole); nothing for null.
void TakeRecordItems(TUndoBasisObject &step, std::unique_ptr<TUndoBasisObject> record);

class TSelectDragInput {
public:
    TSelectDragInput(TScoreEditorBase &editor, TInputView &view) : editor_(editor), view_(view) {}

    // The marked objects grabbed at the point of the hit staff; the editor
    // is in the move mode. False without a focused object.
    bool Grab(int page, QPoint at);
    // The handle of a mark at the point a press takes: the slur handle of
    // the one marked note (9-16) before a marked symbol's frame handle (1-8),
    // squares of reach units; the editor is then in the move mode and mark
    // names the mark. 0 for none.
    int GrabHandle(int page, QPoint at, const std::vector<TMarkPlace> &marks, int32_t reach, int &mark);
    // The drop place under the pointer (Shift: notes not snapped to their
    // neighbours); false where nothing drops.
    bool DragTo(int page, QPoint at, bool shift);
    // The grabbed objects moved or copied as one undo step; the song ticks
    // touched (first > last when none). False when nothing changed.
    bool Drop(int32_t &firstTick, int32_t &lastTick);
    void SetCopy(bool copy) { copy_ = copy; }
    bool Copy() const { return copy_; }
    bool Notes() const { return notes_; }
    void Abandon();

private:
    TScoreEditorBase &editor_;
    TInputView &view_;
    int page_ = 0;
    bool notes_ = false;   // the selection moves by note (key and staff)
    bool copy_ = false;
    int32_t grabTick_ = 0, dropTick_ = 0;
    int grabKey_ = -1, dropKey_ = -1;
    int grabStaff_ = -1, dropStaff_ = -1;   // print track indices
    // The pointer's height on the grabbed and the drop staff (units from
    // its top line): staff symbols move up or down by the difference.
    double grabHeight_ = 0, dropHeight_ = 0;
    bool heights_ = false;
};
