#pragma once
// The piano roll: one row per key (127 at the top), time to the right, the
// notes of one part of one track as bars. TKeyGrid adds to the grid base the
// key rows, the hit test and every gesture of the piano roll: selecting,
// drawing a note to the right from empty space (snapped to the note-start
// and note-end grids), erasing by drawing to the left, moving and copying
// the marks by a drag from a note (the press marks it), dragging the end of
// marked notes, the rubber band, deleting, nudges, quantise and swing, and
// step input from a MIDI keyboard. TMultiGrid, the one the note editor
// creates, paints besides the edited part the other parts of the track and,
// when asked, the notes of the other tracks open in the editor, and thin
// view-grid lines.
#include "sequencer/noteeditor/notegrid.h"

#include <cstdint>
#include <vector>

// A note being entered from a MIDI keyboard and not yet released
// (part-relative start; length 0 at the key press).
struct TStepNote {
    int Key = 0;
    int32_t Start = 0;
    int32_t Length = 0;
    bool operator==(const TStepNote &) const = default;
};

class TKeyGrid : public TFirstGridWindow {
    Q_OBJECT
public:
    TKeyGrid(QWidget *owner, int32_t rowHeight);
    ~TKeyGrid() override;

    // Height -1 changes the row height by delta while it stays within 4..27.
    void SetRowHeight(int32_t height, int32_t delta);
    void SetPatternType(int32_t type) { PatternType = type; }
    void SetLengthMode(bool value) { LengthMode = value; }

    // The hit test: tick comes in absolute and goes out part-relative (the
    // note's start, or the pointer's tick when nothing was hit). True when a
    // note is marked by the press; a Ctrl press on a marked one unmarks it.
    bool SelectNoteAt(int32_t &tick, int key, bool &wasMarked, bool toggle, uint8_t &velocity);
    // Every mark erased, then the note of the key at the absolute tick selected.
    void MarkNoteAt(int32_t tick, int key);
    int FirstMarkedKey() const;
    void HideMarks() { RedrawMarks(false); }
    void ShowMarks() { RedrawMarks(true); }

    void Quantise(bool straight);
    // Moves the marked notes by -delta semitones.
    void NudgeRows(int32_t delta);
    // Moves the marked notes by the length grid in ticks, right for direction >= 1.
    void NudgeTicks(int32_t direction);
    // ---- The keyboard cursor (a part-relative tick and a key) ----
    // Shown from the first arrow key pressed with nothing marked until a
    // press of the mouse. Arrows move it by the start grid (else the length
    // grid, else a sixteenth) and by a semitone; with Shift it marks the note
    // it reaches too.
    bool CursorShown() const { return cursorTick_ >= 0; }
    // Where the keyboard cursor stands, as readers say it ("Cursor: bar 3,
    // beat 2, note E4"); empty without a cursor. The grid's accessible
    // description follows it.
    QString CursorDescription() const;
    // The cursor's frame around a note cell and its colour (the selection
    // colour, readable on the rows to 3:1).
    static std::vector<TRect> CursorFrame(const TRect &cell);
    uint32_t CursorColour() const;
    static constexpr double CursorContrast = 3.0;
    int32_t CursorTick() const { return cursorTick_; }
    int CursorKey() const { return cursorKey_; }
    void MoveCursor(int32_t steps, int32_t semitones, bool mark);
    // The chosen value (the length grid, else a quarter) at the cursor, as
    // one step; the cursor goes on to its end.
    bool InsertAtCursor();
    void HideCursor();
    bool CursorEnter() override { return InsertAtCursor(); }
    // Erases the notes of the pressed key from left to right (part-relative).
    void EraseNotesInRange(int32_t right, int32_t left);

    // ---- Step input (song ticks) ----
    void StepInput(bool keyDown, int32_t tick, int key);
    void UpdateStepNotes(int32_t tick);
    void CancelStepNotes();
    const std::vector<TStepNote> &StepNotes() const { return stepNotes_; }

    TRect NoteRect(int64_t start, int64_t end, int key) const override;

    bool LengthMode = false;

private:
    void ShowCursor();
    bool IsMarkedNoteAt(int32_t partTick, int key) const;
    int32_t CursorStep() const;
    void AnnounceCursor();
    int32_t cursorTick_ = -1;
    int cursorKey_ = 60;

public:

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;
    // The rows of the area: background of white and black keys and the row lines.
    void PaintRows(TWOX_Canvas &canvas, const TRect &area);
    // The notes of a part whose rows and ticks lie in the area, in a colour;
    // the edited part's marked notes in the mark colour when marks is set.
    void PaintNotes(TWOX_Canvas &canvas, const TRect &area, const TPart &part, uint32_t colour, bool marks);

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) override;
    void MouseHover(int32_t x, int32_t y) override;
    void PressMove(int32_t x, int32_t y) override;
    void PressDragMove(int32_t x, int32_t y) override;
    void MoveDragMove(int32_t x, int32_t y) override;
    void CopyDragMove(int32_t x, int32_t y) override;
    void ClickUp(int32_t x, int32_t y) override;
    void RectSelectUp(int32_t x, int32_t y) override;
    void DragCancelled() override;
    void ViewChanged() override;

    int KeyAtY(int32_t y) const override;
    int32_t RowOfKey(int key) const override { return 127 - key - TopRow; }
    static bool IsBlackKey(int key);

private:
    void ShowInsertionBox(int32_t x);
    void TrackDragKey(int32_t y);
    // A marked note of the key ends within 6 pixels after the part-relative tick.
    bool NearMarkedEnd(int32_t partTick, int key) const;
    void ShowStepNotes();
    // Applies remainders of an erase as one step and selects them.
    void ApplyRemainders(TNoteList newNotes, TNoteList oldNotes);

    std::vector<TStepNote> stepNotes_;
    // The press hit a note that is marked now: its drag moves the marks.
    bool pressOnNote_ = false;
};

class TMultiGrid : public TKeyGrid {
    Q_OBJECT
public:
    TMultiGrid(QWidget *owner, int32_t rowHeight);

    bool ShowOtherTracks = false;

protected:
    void PaintPicture(TWOX_Canvas &canvas, const TRect &area) override;

private:
    // Fills a part's columns: background, black-key rows, row lines.
    void PaintPartRows(TWOX_Canvas &canvas, const TRect &area, uint32_t back, uint32_t blackRow, uint32_t rowLine);
    void PaintRowBand(TWOX_Canvas &canvas, const TRect &area, TRowBand band) override;
    void PaintGridEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited) override;
};
