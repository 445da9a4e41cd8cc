#pragma once
// The staff column beside the line editor: for each staff of the line a box
// with the track number for the space above the staff and a box with its
// clef for the staff itself, as tall as the staff is in the line at the
// column's zoom. A click above a staff selects its track, a click on the
// staff box toggles solo for it, and a staff's boundaries are dragged to
// change its spacing as an undo step.
#include "scoreeditor/line/lineeditor.h"
#include "sequencer/editorbase.h"

#include <functional>
#include <memory>
#include <vector>

class TUndoBasisObject;

class TScoreTrackRoll : public TFirstWindow {
public:
    static constexpr uint32_t BackColour = 0xD8DEE0;
    static constexpr uint32_t SelectedColour = 0x8B9598;
    static constexpr uint32_t SoloColour = 0x0000FF;

    explicit TScoreTrackRoll(QWidget *owner);

    // The line's staves (nil: none) of the arrangement (-1 the working score).
    void SetLine(const TTapeSong *song, const std::vector<TLineStaffRow> *rows, int32_t arrangement,
                 int32_t firstStaff);
    void SetCurrentTrack(int32_t track, int32_t index);
    void SetEditMode(bool on);
    void ZoomIn();
    void ZoomOut();
    int ZoomIndex() const { return zoomIndex_; }
    double ColumnZoom() const { return TLineEditor::ZoomTable[size_t(zoomIndex_)]; }
    int32_t StaffIndexOfTrack(int32_t track) const;
    int32_t SelectedStaffIndex() const { return shown_ ? currentIndex_ : 0; }
    int32_t CurrentTrackNumber() const { return currentTrack_; }
    bool Shown() const { return shown_; }

    // A boundary under a y: the staff index and the boundary (0-4); false none.
    bool BoundaryAt(int32_t y, int &staff, int &boundary) const;
    // The y of a staff's boundary in the column; -1 when it has none.
    int32_t BoundaryY(int staff, int boundary) const;
    // The y where a staff's space above starts and its staff box.
    int32_t RowTop(int staff) const;
    int32_t DragLineY() const { return dragLineY_; }

    // The form's side: the spacing change made (its undo step, already
    // applied through an edit that handed it on), the staff chosen, the line
    // to be laid out again.
    std::function<void(std::unique_ptr<TUndoBasisObject>)> OnSpacing;
    std::function<void(int32_t track, int32_t index)> OnSelect;
    std::function<void()> OnRelayout;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void FreeMove(int32_t x, int32_t y) override;
    void PressMove(int32_t x, int32_t y) override { PressDragMove(x, y); }
    void PressDragMove(int32_t x, int32_t y) override;
    void PressDragUp(int32_t x, int32_t y) override;
    void ClickUp(int32_t x, int32_t y) override;
    void PlainUp(int32_t x, int32_t y) override;
    // A quick second click acts as a click.
    void DoubleClickUp(int32_t x, int32_t y) override { PlainUp(x, y); }

private:
    int32_t Scaled(int32_t units) const;
    void SetDragLine(int32_t y);
    void DropDrag();

    // The line's song, held apart from the window base's: the column reads
    // it, and changes it only through an edit or a play-state operation.
    const TTapeSong *song_ = nullptr;
    std::vector<TLineStaffRow> rows_;
    bool shown_ = false;
    int32_t arrangement_ = 0;
    int32_t currentTrack_ = -1;
    int32_t currentIndex_ = 0;
    bool editMode_ = false;
    int zoomIndex_ = 1;
    int32_t dragLineY_ = -1;
    int32_t pressY_ = -1;
    int dragStaff_ = -1;
    int dragBoundary_ = -1;
};
