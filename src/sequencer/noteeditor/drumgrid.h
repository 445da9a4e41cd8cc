#pragma once
// The drum grid: the notes of a drum track as hits on a step grid, one row
// per instrument of the track's drum kit and one for each further key the
// part plays (named as the drum map names it). A click on an empty cell writes a
// hit of the cell at once, dragging paints further hits, a click on a hit
// deletes it; hits are selected, moved, copied, lengthened, quantised and
// deleted with the grid base's machinery, and a kit row's hits move to
// another row. Hits on the grid are black, off it green, marked ones red;
// short hits are wedges, longer ones arrows.
#include "sequencer/noteeditor/notegrid.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A row of the drum grid: its key, name and the kit entry's flag (the kind
// of sound; 0 for a key the kit lacks).
struct TDrumRow {
    int Key = 0;
    std::string Name;
    uint8_t Flag = 0;
};

class TDrumGrid : public TFirstGridWindow {
    Q_OBJECT
public:
    TDrumGrid(QWidget *owner, int32_t rowHeight);

    // Also lays out the rows: the kit's entries in its order, and every key
    // the part plays that the kit lacks before the first entry of a higher key.
    void SetPart(const TTapeSong *song, int32_t trackNr, const TPart *part, double ticksPerPixel, int32_t topRow,
                 int32_t scrollMax) override;
    const std::vector<TDrumRow> &Rows() const { return rows_; }
    // The row index of a key; -1 without one.
    int DrumRowOfKey(int key) const override;

    // The form's grid button: 2 eighth triplet, 3 sixteenth, 4 sixteenth
    // triplet, 5 thirty-second, 6 thirty-second triplet, else an eighth.
    void SetResolution(int index);
    void SetRowHeight(int32_t height);
    void SetPatternType(int32_t type) { PatternType = type; }
    void SetLengthMode(bool value) { LengthMode = value; }
    // The key of the row at the index; -1 past the rows.
    int DrumKeyOfRow(int32_t index) const override;
    // The hit test (absolute tick in, part-relative out), as the key grid's.
    bool SelectHitAt(int32_t &tick, int key, bool &wasMarked, bool toggle, uint8_t &velocity);
    void MarkHitAt(int32_t tick, int key);
    void MarkKeyHits(int key);
    void MarkKeyHitsInRange(int32_t fromTick, int32_t toTick, int key);
    void HideMarksIfAny();
    // Moves or copies every hit of a kit row to another row; hits whose
    // place in the target row is taken stay.
    void MoveRowHits(int32_t fromRow, int32_t toRow, bool copy);
    // Merges a new hit into the part and selects it.
    void AddHit(int32_t start, int32_t end, int key);
    void Quantise(bool straight);
    void HideMarks() { RedrawMarks(false); }
    void ShowMarks() { RedrawMarks(true); }

    // The cell of the start grid, at least one tick.
    int32_t Cell() const { return std::max(1, StartGrid); }
    // The hit lies on the grid, measured from its bar (part-relative start).
    bool OnGrid(int32_t start) const;
    TRect NoteRect(int64_t start, int64_t end, int key) const override;

    int32_t LastHitTick = -1;
    int32_t LastHitKey = -1;
    bool ShowOtherTracks = false;
    bool LengthMode = false;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    void PaintRowBand(TWOX_Canvas &canvas, const TRect &area, TRowBand band) override;
    void PaintGridEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseHover(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override;
    void MoveDragMove(int32_t x, int32_t y) override;
    void CopyDragMove(int32_t x, int32_t y) override;
    void ClickUp(int32_t x, int32_t y) override;
    void RectSelectUp(int32_t x, int32_t y) override;
    void DragCancelled() override;

    int KeyAtY(int32_t y) const override;
    int32_t RowOfKey(int key) const override;

private:
    // The wedge (6 pixels or less) or arrow of a hit from x1 to x2 at y.
    void DrawHitShape(TWOX_Canvas &canvas, int32_t x1, int32_t x2, int32_t y, uint32_t fill, uint32_t pen);
    void PaintHits(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited);
    void PaintRowsOf(TWOX_Canvas &canvas, const TRect &area, uint32_t back, uint32_t oddRow, bool highlight);
    bool NearMarkedEnd(int32_t partTick, int key) const;
    int32_t RowIndexAt(int32_t y) const;
    // Hits written by a press and painted by its drag show as overlay items
    // and go into the part at the release, as one edit.
    void AddPendingHit(int32_t cell, int key);
    void CommitPendingHits();

    std::vector<std::pair<int32_t, int>> pendingHits_;
    std::vector<TDrumRow> rows_;
    void LayOutRows();
};
