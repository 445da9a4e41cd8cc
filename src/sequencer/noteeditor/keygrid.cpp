/*
 * Draws the notes of one part as bars on rows of keys, key 127 at the top and time running to the
 * right, and turns pointer, keyboard cursor and step input into edits of those notes. A press
 * fixes PressKey and DragMode, the move hooks show feedback, and the release inserts, erases or
 * opens another part. The three kinds of input share MergeNewNote and ApplyNotes for inserting and
 * EraseNotesInRange for erasing, which takes its key from PressKey. Marks, the cursor and held
 * step notes count ticks from the part's start, while screen columns count from the song's start,
 * so PartStart is added or taken off between them. The multi-track grid keeps this behaviour and
 * replaces the painting, with row colours that depend on the band.
 */
#include "sequencer/noteeditor/keygrid.h"

#include "controls/controlstyle.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "render/keytables.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The line under each key row of the plain key grid: a near-black.
constexpr uint32_t KeyRowLineColour = 0x202020;
// The pixels before a marked note's end that grab its end.
constexpr int32_t LengthGrabPixels = 6;
// How long a press on an already marked note must last before the hold timer fires.
constexpr int KeyHoldInterval = 300;
// The time a key sounds when a drag of notes reaches it; a key that is pressed goes through
// SoundHeldKey instead and lasts until EndHeldKey.
constexpr int KeyAuditionMs = 200;
// Tile patterns of the black-key rows by pattern type; white keys have their own.
constexpr int32_t WhiteRowPattern = 7;

int32_t BlackRowPattern(int32_t type)
{
    // Types outside 1 to 4 get pattern 8, so an unknown setting still paints black-key rows that
    // differ from the white ones.
    switch (type) {
    case 1: return 9;
    case 2: return 10;
    case 3: return 11;
    case 4: return 12;
    default: return 8;
    }
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------------------

TKeyGrid::TKeyGrid(QWidget *owner, int32_t rowHeight) : TFirstGridWindow(owner, rowHeight)
{
    setObjectName(QStringLiteral("KeyGrid"));
    GridKind = gkKeyGrid;
    // Start values until the owner sets a view: with TopRow 30 the top row shows key 127 - 30 =
    // 97.
    TicksPerPixel = 3.0;
    StartBar = 1;
    TopRow = 30;
}

TKeyGrid::~TKeyGrid() = default;

bool TKeyGrid::IsBlackKey(int key)
{
    // The second modulo keeps negative keys in 0 to 11, because rows below key 0 are painted too:
    // -2 % 12 is -2, plus 12 gives 10, a black key.
    switch (((key % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

void TKeyGrid::SetRowHeight(int32_t height, int32_t delta)
{
    // SteppedRowHeight works on RowHeight itself; when it reports false the picture is kept.
    // Otherwise the picture is dropped, and ViewChanged places the step note boxes again, as they
    // are stored in pixels.
    if (!SteppedRowHeight(RowHeight, height, delta))
        return;
    InvalidatePicture();
    ViewChanged();
}

int TKeyGrid::KeyAtY(int32_t y) const
{
    if (RowHeight <= 0)
        return -1;
    // Rounds down for negative y as well, since plain division would put the pixels just above the
    // grid into row 0: with rows of 10 pixels, y = -1 gives -((1 + 9) / 10) = -1. The key returned
    // may lie outside 0 to 127, so callers check or clamp it.
    const int32_t row = y >= 0 ? y / RowHeight : -((-y + RowHeight - 1) / RowHeight);
    return 127 - (row + TopRow);
}

TRect TKeyGrid::NoteRect(int64_t start, int64_t end, int key) const
{
    // The box begins one pixel above the row, on the line of the row before, and stops short of
    // the end's column so that notes in sequence stay apart. However short the note, the right
    // edge stays to the right of x1.
    const int32_t top = RowOfKey(key) * RowHeight - 1;
    const int32_t x1 = ColumnOf(start);
    const int32_t x2 = std::max(x1 + 1, ColumnOf(end) - 1);
    return {x1, top, x2 + 1, top + RowHeight + 1};
}

// ---- Painting --------------------------------------------------------------------------

void TKeyGrid::PaintRows(TWOX_Canvas &canvas, const TRect &area)
{
    const int32_t h = std::max(1, RowHeight);
    // Starts one row above the area, so a row that is cut by the area's upper edge is painted as
    // well; the loop ends at the window's or the area's bottom, whichever comes first.
    for (int32_t r = std::max(0, area.Top / h - 1); r <= height() / h && r * h <= area.Bottom; ++r) {
        const int key = 127 - TopRow - r;
        const int32_t top = r * h, bottom = (r + 1) * h - 1;
        canvas.FillGridPattern(area.Left, top, area.Right, bottom + 1,
                               IsBlackKey(key) ? BlackRowPattern(PatternType) : WhiteRowPattern);
        canvas.DrawLine(area.Left, bottom, area.Right, bottom, KeyRowLineColour);
    }
}

void TKeyGrid::PaintNotes(TWOX_Canvas &canvas, const TRect &area, const TPart &part, uint32_t colour, bool marks)
{
    if (TicksPerPixel <= 0 || RowHeight <= 0)
        return;
    int64_t from = 0, to = 0;
    // The area's ticks count from the song's start but the spans from the part's, hence the
    // subtraction below. It is done in 64 bits and clamped, because a part far from the area could
    // leave the 32-bit range.
    AreaTicks(area, from, to);
    const int64_t partStart = part.PartStart;
    const TNoteSpans &spans = SpansOf(part);
    // Built once per call and searched by binary search for each note, which relies on MarkKeys
    // returning a sorted list. Without marks the list stays empty and the search is skipped.
    const std::vector<int64_t> marked = marks ? MarkKeys() : std::vector<int64_t>{};
    // Keys fall as y grows, so the area's bottom gives the lowest key and its top the highest; the
    // extra pixel takes in notes that reach over their row's edge.
    const int lowKey = KeyAtY(area.Bottom + 1), highKey = KeyAtY(area.Top - 1);
    spans.ForEachOverlapping(int32_t(std::clamp<int64_t>(from - partStart, INT32_MIN, INT32_MAX)),
                             int32_t(std::clamp<int64_t>(to - partStart, INT32_MIN, INT32_MAX)), [&](int i) {
                                 const TNoteSpan &s = spans[i];
                                 if (s.Key < lowKey || s.Key > highKey)
                                     return;
                                 const int32_t x1 = ColumnOf(partStart + s.Start);
                                 const int32_t x2 = ColumnOf(partStart + s.End) - 1;
                                 const int32_t y = RowOfKey(s.Key) * RowHeight - 1;
                                 const bool isMarked =
                                     marks && std::binary_search(marked.begin(), marked.end(), MarkKey(s.Start, s.Key));
                                 canvas.DrawButtonFace(x1, y, std::max(1, x2 - x1), RowHeight,
                                                       isMarked ? Colors.MarkColor : colour, 4);
                             });
}

void TKeyGrid::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, 0xFFFFFF);
    canvas.FillRect(area);
    PaintRows(canvas, area);
    if (!Song || !Part)
        return;
    // The beat lines go over the rows and under the notes, so a note covers the lines it crosses.
    PaintBeatLines(canvas, area, 0, height(), 0, INT64_MAX, 0, false);
    PaintNotes(canvas, area, *Part, Colors.NoteColor, true);
}

// ---- Marks and the hit test -------------------------------------------------------------

bool TKeyGrid::SelectNoteAt(int32_t &tick, int key, bool &wasMarked, bool toggle, uint8_t &velocity)
{
    wasMarked = false;
    if (!Song || !Part)
        return false;
    // The tick comes in counted from the song's start and is turned into a part tick here, even
    // when no note is hit. On a hit it becomes the note's start, so a caller that still needs the
    // pointer's position must work it out again.
    tick = SaturatedTick(double(tick) - PartStartTick());
    const TNoteSpans &spans = Spans();
    const int found = spans.NoteAt(tick, key);
    if (found < 0)
        return false;
    const TNoteSpan s = spans[found];
    tick = s.Start;
    velocity = s.Velocity;
    return MarkPressedNote(s, toggle, wasMarked);
}

void TKeyGrid::MarkNoteAt(int32_t tick, int key)
{
    // The marks are cleared first so that the note found at the tick, counted from the song's
    // start, ends up as the sole mark. If there is no note, nothing stays marked.
    UnmarkAll(false);
    bool wasMarked = false;
    uint8_t velocity = 0;
    SelectNoteAt(tick, key, wasMarked, false, velocity);
}

int TKeyGrid::FirstMarkedKey() const
{
    // Takes the first entry in the order of MarkedNotes, which need not be the lowest key; -1
    // stands for no marks.
    const std::vector<TGridMark> marks = MarkedNotes();
    return marks.empty() ? -1 : marks.front().Key;
}

bool TKeyGrid::NearMarkedEnd(int32_t partTick, int key) const
{
    // The grab zone has a fixed width on screen, so its ticks depend on the zoom: at 3 ticks per
    // pixel it is 18, and a note ending at 480 is caught from 462 to 480, both included.
    const int32_t grab = int32_t(std::nearbyint(LengthGrabPixels * TicksPerPixel));
    for (const TGridMark &mark : MarkedNotes())
        if (mark.Key == key && mark.End - grab <= partTick && partTick <= mark.End)
            return true;
    return false;
}

// ---- Pointer -------------------------------------------------------------------------------

void TKeyGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    // Working with the pointer takes the keyboard cursor away; the next MoveCursor starts again
    // from the play position.
    HideCursor();
    TFirstGridWindow::MouseDown(button, modifiers, x, y);
    // Reset before the early returns, so that a press with another button or outside the keys
    // leaves no key from an earlier press for MouseUp to act on.
    PressKey = DragKey = -1;
    pressOnNote_ = false;
    if (owner_)
        owner_->WOXFarbverlaufClick();
    setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton || !Song || !Part)
        return;
    const int key = KeyAtY(y);
    if (key < 0 || key > 127)
        return;
    PressKey = DragKey = key;
    const bool ctrl = modifiers & Qt::ControlModifier;
    int32_t tick = AbsTickAt(x);
    bool wasMarked = false;
    uint8_t velocity = 0;
    // Ctrl is passed on as the toggle of the mark. From here on tick holds the start of the note
    // hit, which is why the test for the note's end below reads the position from x again.
    if (SelectNoteAt(tick, key, wasMarked, ctrl, velocity)) {
        if (DoubleClicked) {
            UnmarkAll(false);
            MarkAllNotes();
        } else {
            if (LengthMode && NearMarkedEnd(PartTickAt(x), key)) {
                DragMode = dmLengthDrag;
                SetGridCursor(crSizeWestEast);
            } else {
                // A drag from the note moves the marked notes (Ctrl: copies them).
                DragMode = dmPress;
                // Tells PressMove that this press may turn into moving or copying notes; without
                // it the same drag would draw or erase.
                pressOnNote_ = true;
                if (wasMarked)
                    StartHoldTimer(KeyHoldInterval);
            }
            SoundHeldKey(key, velocity);
        }
        if (owner_)
            owner_->SelectionChanged();
    } else if (modifiers & Qt::ShiftModifier) {
        DragMode = dmRectSelect;
        SetWindowCursor(crMultiSelect);
    } else {
        if (ctrl) {
            if (DoubleClicked)
                MarkRangeToTick(PartTickAt(x));
            else if (owner_)
                owner_->SelectionChanged();
        } else if (HasMarks()) {
            // A plain press beside the notes drops the marks, while Ctrl keeps them so that a
            // selection can be extended.
            UnmarkAll(false);
            if (owner_)
                owner_->SelectionCleared();
        }
        // The drag that may follow inserts or erases on this key, so it sounds with the velocity a
        // new note would get.
        DragMode = dmPress;
        SoundHeldKey(key, InsertVelocity);
    }
    // Matched by ShowKey with false in MouseUp or DragCancelled, so PressKey must keep its value
    // until one of them has run.
    if (owner_)
        owner_->ShowKey(PressKey, true);
}

void TKeyGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    const bool pressed = Pressed;
    // The key is let go before any edit, whatever the release goes on to do.
    if (PressKey >= 0 && PressKey <= 127 && Part) {
        if (owner_)
            owner_->ShowKey(PressKey, false);
        EndHeldKey();
    }
    if (pressed && button == Qt::LeftButton && Song && Part && !DoubleClicked) {
        // Both ticks count from the song's start. A press and release beyond the same end of the
        // part ask for another part of this track at the pressed tick; the overlays are cleared
        // first because the view may change to that part.
        const int64_t p = AbsTickAt(DownPoint.X), r = AbsTickAt(x);
        const int64_t partStart = Part->PartStart, partEnd = Part->PartEnd;
        if ((p >= partEnd && r > partEnd) || (p < partStart && r < partStart)) {
            const TPart *other = nullptr;
            int index = -1;
            ClearOverlay(TOverlayKind::Outline);
            ClearRubberBand();
            ClearDragFeedback();
            DragMode = dmRest;   // the release runs no hook
            if (const TTrackHeader *track = Track(); track && track->PartAtTick(int32_t(p), other, index) && owner_)
                owner_->OpenPartAt(other, TrackNr, int32_t(p));
        } else if (DragMode == dmPressDrag) {
            ClearOverlay(TOverlayKind::Outline);
            // The direction of the drag decides: to the right inserts, to the left erases, and
            // equal ticks do nothing. With a part starting at 1920, a press at 2400 and a release
            // at 2880 give 480 and 960. The upper limit keeps the new end a 128th note short of
            // the part's end.
            const int32_t length = PartLength();
            const int32_t from = SaturatedTick(double(p - partStart));
            const int32_t to = SaturatedTick(std::min<double>(double(r - partStart), length - lengths_.Note128th));
            if (to < from) {
                if (HasMarks()) {
                    UnmarkAll(false);
                    if (owner_)
                        owner_->SelectionChanged();
                }
                // The pressed tick is the right end here, matching the parameter order of
                // EraseNotesInRange, right before left.
                EraseNotesInRange(from, to);
            } else if (to > from && PressKey >= 0) {
                TMergeWork work(*this, false);
                int32_t start = from, end = to;
                const TMergeResult result =
                    MergeNewNote(work, start, end, length - 1, PressKey, InsertVelocity, 0, true, nullptr);
                // A placed note becomes the sole mark, looked up one tick after its start. When
                // the drag ended inside an existing note nothing is inserted, and with automatic
                // quantising on the marked notes are quantised instead.
                if (result == TMergeResult::Placed) {
                    ApplyNotes(work.TakeNewNotes(), std::move(work.OldNotes));
                    MarkNoteAt(int32_t(partStart + start + 1), PressKey);
                } else if (result == TMergeResult::Inside && AutoQuantise) {
                    Quantise(true);
                }
                if (HasMarks() && owner_)
                    owner_->SelectionChanged();
            }
        }
    }
    // Runs last, since the code above still needs the drag's DownPoint and DragMode.
    TFirstGridWindow::MouseUp(button, modifiers, x, y);
    PressKey = -1;
    pressOnNote_ = false;
}

// Shows the width cursor where MouseDown would begin a length drag: the same NearMarkedEnd test
// under the same LengthMode.
void TKeyGrid::MouseHover(int32_t x, int32_t y)
{
    if (!Part || !LengthMode || !HasMarks()) {
        SetWindowCursor(0);
        return;
    }
    if (NearMarkedEnd(PartTickAt(x), KeyAtY(y)))
        SetGridCursor(crSizeWestEast);
    else
        SetWindowCursor(0);
}

void TKeyGrid::ShowInsertionBox(int32_t x)
{
    if (PressKey < 0)
        return;
    // The box runs from the press to the pointer in either direction and stays on the pressed
    // key's row, because the drag edits this one key even if the pointer strays to other rows.
    const int32_t top = RowOfKey(PressKey) * RowHeight;
    SetOverlay(TOverlayKind::Outline,
               {{std::min(DownPoint.X, x), top, std::max(DownPoint.X, x) + 1, top + std::max(1, RowHeight - 1)}}, true);
}

void TKeyGrid::PressMove(int32_t x, int32_t y)
{
    // Ctrl is read when the press turns into a drag, not when the button goes down, so it chooses
    // copy or move at the first real movement. The insertion box is removed, as this drag draws no
    // note.
    if (pressOnNote_ && DragMode == dmPressDrag) {
        ClearOverlay(TOverlayKind::Outline);
        if (CtrlHeld()) {
            DragMode = dmCopyDrag;
            CopyDragMove(x, y);
        } else {
            DragMode = dmMoveDrag;
            MoveDragMove(x, y);
        }
        return;
    }
    if (!pressOnNote_)
        ShowInsertionBox(x);
}

void TKeyGrid::PressDragMove(int32_t x, int32_t)
{
    // Pen and eraser follow the same direction rule as the release, with right for inserting and
    // left for erasing.
    SetWindowCursor(x > DownPoint.X ? crInsertPen : crDeleteGom);
    ShowInsertionBox(x);
}

void TKeyGrid::ClickUp(int32_t, int32_t)
{
    ClearOverlay(TOverlayKind::Outline);
}

void TKeyGrid::TrackDragKey(int32_t y)
{
    if (PressKey < 0 || RowHeight <= 0)
        return;
    // The division rounds toward zero, so the key changes after a full row height in either
    // direction: with rows of 10 pixels, key 60 pressed at y = 100 becomes 62 at y = 79 and is
    // still 60 at y = 109.
    const int key = std::clamp(PressKey + (DownPoint.Y - y) / RowHeight, 0, 127);
    // Without this test each pointer movement within a row would sound the key again.
    if (key == DragKey)
        return;
    EndHeldKey();
    DragKey = key;
    Audition(key, InsertVelocity, KeyAuditionMs);
}

void TKeyGrid::MoveDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    ShowDragGhosts(DownPoint.X - x, DownPoint.Y - y);
    TrackDragKey(y);
}

void TKeyGrid::CopyDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowDragGhosts(DownPoint.X - x, DownPoint.Y - y);
    TrackDragKey(y);
}

void TKeyGrid::RectSelectUp(int32_t x, int32_t y)
{
    ClearRubberBand();
    if (!Part)
        return;
    const int32_t a = PartTickAt(DownPoint.X), b = PartTickAt(x);
    const int k1 = KeyAtY(DownPoint.Y), k2 = KeyAtY(y);
    // The corners may come in any order, and the higher key belongs to the smaller y, so both
    // pairs are sorted; the keys are then limited to 0 to 127 because KeyAtY can go beyond them.
    MarkNotesInRange(std::min(a, b), std::max(a, b), std::max(0, std::min(k1, k2)), std::min(127, std::max(k1, k2)));
    if (owner_)
        owner_->SelectionChanged();
}

void TKeyGrid::DragCancelled()
{
    TFirstGridWindow::DragCancelled();
    ClearOverlay(TOverlayKind::Outline);
    // A cancelled drag gets no edit, but the key shown by MouseDown must still be released, and
    // before PressKey is cleared.
    if (PressKey >= 0 && owner_)
        owner_->ShowKey(PressKey, false);
    PressKey = -1;
    pressOnNote_ = false;
}

void TKeyGrid::ViewChanged()
{
    TFirstGridWindow::ViewChanged();
    // The boxes of held step notes are kept in pixels and would stay at their old place after
    // scrolling or zooming.
    ShowStepNotes();
}

// ---- Edits -------------------------------------------------------------------------------

void TKeyGrid::Quantise(bool straight)
{
    if (!Song || !Part || !HasMarks())
        return;
    std::vector<TGridMark> marks = MarkedNotes();
    // The swing variant borrows the two grid fields for its calculation, so they are saved here
    // and put back before the early return and the edit below. A length grid that is off stays
    // off.
    const int32_t saveStart = StartGrid, saveLength = LengthGrid;
    if (!straight) {
        StartGrid = lengths_.EighthTriplet;
        if (LengthGrid > 0)
            LengthGrid = lengths_.EighthTriplet;
        // Swing goes through the marks from last to first.
        std::reverse(marks.begin(), marks.end());
    }
    const int32_t length = PartLength();
    const TNoteSpans &spans = Spans();
    TNoteList newNotes, oldNotes;
    std::vector<TSaveObj> remark, unchanged;
    for (const TGridMark &mark : marks) {
        const int found = spans.NoteStartingAt(mark.Start, mark.Key);
        if (found < 0)
            continue;
        int32_t start = mark.Start, end = mark.End;
        if (straight)
            QuantiseNote(mark.Key, mark.Start, mark.End, start, end, true);
        else
            SwingQuantiseNote(mark.Key, mark.Start, mark.End, start, end);
        // A note that would leave the part or that already fits is not edited but remembered, so
        // that its mark can be kept. In a part of 1920 ticks the latest end accepted is 1919.
        if (end >= length || start < 0 || (start == mark.Start && end == mark.End)) {
            unchanged.push_back({mark.Start, mark.Key});
            continue;
        }
        std::unique_ptr<TNoteMsg> old = NoteRecord(spans[found]);
        // Copying the old record and setting only start and length keeps the note's other values.
        auto changed = TNoteMsg::CreateCopy(*old);
        changed->StartTick = start;
        changed->Length = end - start;
        oldNotes.push_back(std::move(old));
        newNotes.push_back(std::move(changed));
        remark.push_back({start, mark.Key});
    }
    StartGrid = saveStart;
    LengthGrid = saveLength;
    if (newNotes.empty())
        return;
    ApplyKeptApart(std::move(newNotes), std::move(oldNotes), std::move(remark), std::move(unchanged));
}

// ---- The keyboard cursor ----

int32_t TKeyGrid::CursorStep() const
{
    // MoveCursor divides by this, so a grid that is off, with value 0, must not be passed on; a
    // sixteenth takes its place.
    return StartGrid > 0 ? StartGrid : LengthGrid > 0 ? LengthGrid : lengths_.Sixteenth;
}

void TKeyGrid::MoveCursor(int32_t steps, int32_t semitones, bool mark)
{
    if (!Song || !Part)
        return;
    const int32_t length = PartLength();
    if (!CursorShown()) {
        // From the play position in the part, on the grid; the key of the middle row.
        const int32_t step = CursorStep();
        const int32_t at = std::clamp(PlayTick() - Part->PartStart, 0, std::max(0, length - 1));
        // Rounds down to the grid: tick 500 with a step of 120 becomes 480.
        cursorTick_ = at / step * step;
        const int32_t rows = std::max(1, height() / std::max(1, RowHeight));
        // The middle row of the view: TopRow 30 and 20 visible rows give 127 - 40 = 87.
        cursorKey_ = std::clamp(127 - (TopRow + rows / 2), 0, 127);
        // The first call just shows the cursor at its starting place; the movement asked for is
        // dropped.
        steps = semitones = 0;
    }
    cursorTick_ = std::clamp(cursorTick_ + steps * CursorStep(), 0, std::max(0, length - 1));
    cursorKey_ = std::clamp(cursorKey_ + semitones, 0, 127);
    if (mark) {
        bool wasMarked = false;
        uint8_t velocity = 0;
        int32_t tick = Part->PartStart + cursorTick_;
        // A note under the cursor that is marked already is left alone. SelectNoteAt expects a
        // tick counted from the song's start, hence the part's start added above.
        if (!IsMarkedNoteAt(cursorTick_, cursorKey_))
            SelectNoteAt(tick, cursorKey_, wasMarked, false, velocity);
        if (owner_)
            owner_->SelectionChanged();
    }
    ShowCursor();
}

bool TKeyGrid::IsMarkedNoteAt(int32_t partTick, int key) const
{
    for (const TGridMark &mark : MarkedNotes())
        if (mark.Key == key && mark.Start <= partTick && partTick < std::max(mark.End, mark.Start + 1))
            return true;
    return false;
}

void TKeyGrid::ShowCursor()
{
    if (!Part || !CursorShown())
        return;
    const int64_t start = int64_t(Part->PartStart) + cursorTick_;
    SetPaintedOverlay(TOverlayKind::KeyCursor, CursorFrame(NoteRect(start, start + CursorStep(), cursorKey_)),
                      CursorColour());
    AnnounceCursor();
    // The view follows the cursor when it leaves it.
    const int32_t rows = std::max(1, height() / std::max(1, RowHeight));
    // Scrolls just far enough to bring the key's row into view: with TopRow 30 and 20 rows, row -2
    // gives a new top of 28, and row 21 gives 32, which makes it the last full row.
    const int32_t row = RowOfKey(cursorKey_);
    if (row < 0)
        ScrollToRow(std::max(0, TopRow + row));
    else if (row >= rows)
        ScrollToRow(TopRow + row - rows + 1);
    // Scrolls to one bar before the cursor's bar, not below 0, so that the cursor has some room on
    // its left.
    if (start < XToTick(0) || start >= XToTick(std::max(0, width() - 1)))
        ScrollToBar(std::max(0, Song->TaktArtList.BarAtTick(int32_t(start)) - 1));
}

std::vector<TRect> TKeyGrid::CursorFrame(const TRect &cell)
{
    // Two pixels outside the cell, and so at least a little square at every zoom.
    constexpr int32_t Stroke = 2, Least = 12;
    TRect r{cell.Left - Stroke, cell.Top - Stroke, cell.Right + Stroke, cell.Bottom + Stroke};
    // Example: the cell 0, 10, 5, 17 grows to -2, 8, 7, 19. Its height of 11 is raised to 12
    // around the middle 13, giving 7 to 19, its width of 9 to 12, and the shift at the left edge
    // leaves 0, 7, 12, 19.
    if (r.Bottom - r.Top < Least) {
        const int32_t middle = (r.Top + r.Bottom) / 2;
        r.Top = middle - Least / 2;
        r.Bottom = r.Top + Least;
    }
    if (r.Right - r.Left < Least)
        r.Right = r.Left + Least;
    // Whole at the grid's left edge.
    if (r.Left < 0) {
        r.Right -= r.Left;
        r.Left = 0;
    }
    // Four strips that do not overlap: the side strips run between the top and bottom ones.
    return {{r.Left, r.Top, r.Right, r.Top + Stroke},
            {r.Left, r.Bottom - Stroke, r.Right, r.Bottom},
            {r.Left, r.Top + Stroke, r.Left + Stroke, r.Bottom - Stroke},
            {r.Right - Stroke, r.Top + Stroke, r.Right, r.Bottom - Stroke}};
}

uint32_t TKeyGrid::CursorColour() const
{
    // The selection colour, to a contrast of 3:1 with both kinds of rows.
    uint32_t colour = ControlColors(this).Highlight;
    // Adjusting for the second background can undo the contrast with the first, so both are gone
    // through a second time.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t ground : {Colors.PartBack, Colors.PartBlackRow})
            colour = ReadableOn(colour, ground, CursorContrast);
    return colour;
}

QString TKeyGrid::CursorDescription() const
{
    // Without a shown cursor the text is empty, and AnnounceCursor passes that on as the
    // description.
    if (!Song || !Part || !CursorShown())
        return {};
    int32_t bar = 0, beat = 0, rest = 0;
    Song->TaktArtList.TickToBarBeatTick(Part->PartStart + cursorTick_, bar, beat, rest);
    const bool noteH = NoteBNamedH();
    return QString::fromStdString(ErrorText(18572, "Cursor: Takt %1, Schlag %2", std::to_string(bar),
                                            std::to_string(beat)) +
                                  ", " + ErrorText(18574, "Note %1", PitchNameOf(cursorKey_, noteH)));
}

void TKeyGrid::AnnounceCursor()
{
    DescribeForReaders(*this, CursorDescription());
}

void TKeyGrid::HideCursor()
{
    // Reset before the announcement, which reads the cursor's state again.
    cursorTick_ = -1;
    ClearOverlay(TOverlayKind::KeyCursor);
    AnnounceCursor();
}

bool TKeyGrid::InsertAtCursor()
{
    if (!Song || !Part || !CursorShown())
        return false;
    const int32_t length = PartLength();
    const int32_t value = LengthGrid > 0 ? LengthGrid : lengths_.Quarter;
    TMergeWork work(*this, false);
    int32_t start = cursorTick_, end = std::min(cursorTick_ + value, length - 1);
    // At the part's last tick no room is left, so nothing is inserted and the cursor stays.
    if (end <= start)
        return false;
    if (MergeNewNote(work, start, end, length - 1, cursorKey_, InsertVelocity, 0, false, nullptr) !=
        TMergeResult::Placed)
        return false;
    ApplyNotes(work.TakeNewNotes(), std::move(work.OldNotes));
    // Moves on by the full note value even if the part's end shortened the note, so that repeated
    // calls write a sequence of notes.
    cursorTick_ = std::min(cursorTick_ + value, std::max(0, length - 1));
    ShowCursor();
    return true;
}

void TKeyGrid::NudgeRows(int32_t delta)
{
    MoveMarkedNotesBy(0, delta, true);
}

void TKeyGrid::NudgeTicks(int32_t direction)
{
    // With the length grid off there is no step to move by. Any direction below 1 counts as to the
    // left.
    if (LengthGrid <= 0)
        return;
    MoveMarkedNotesBy(direction >= 1 ? LengthGrid : -LengthGrid, 0, true);
}

void TKeyGrid::ApplyRemainders(TNoteList newNotes, TNoteList oldNotes)
{
    std::vector<TSaveObj> remark;
    // Starts and keys are noted down first, because the list is handed over to ApplyNotes and
    // cannot be read afterwards.
    for (const auto &note : newNotes)
        remark.push_back({note->StartTick, note->Key});
    ApplyNotes(std::move(newNotes), std::move(oldNotes));
    UnmarkAll(false);
    RemarkNotes(remark);
    if (owner_ && !remark.empty())
        owner_->SelectionChanged();
}

void TKeyGrid::EraseNotesInRange(int32_t right, int32_t left)
{
    const int key = PressKey;
    if (!Song || !Part || key < 0 || key > 127 || left >= right)
        return;
    const TNoteSpans &spans = Spans();
    // n1 is the note under the right end and n2 the one under the left. Erasing from 1200 back to
    // 240 over notes 0 to 480, 600 to 700 and 960 to 1440 leaves 0 to 240 and 1200 to 1440; the
    // middle note goes.
    const int n1 = spans.NoteAt(right, key);
    const int n2 = spans.NoteAt(left, key);
    const int32_t gap = lengths_.SixtyFourth;
    TNoteList oldNotes, newNotes;
    // The notes of the key starting inside the range, but the covering ones.
    auto collectInside = [&](int except1, int except2) {
        // The covering notes are left out because the callers add them to oldNotes themselves;
        // they would be listed twice otherwise.
        for (int32_t index : spans.NotesOfKey(key))
            if (index != except1 && index != except2 && spans[index].Start >= left && spans[index].Start <= right)
                oldNotes.push_back(NoteRecord(spans[index]));
    };
    // The next note of the key after a tick limits a remainder.
    auto nextStart = [&](int32_t tick) {
        const std::span<const int32_t> ofKey = spans.NotesOfKey(key);
        // Searches from tick + 1 so that a note starting at the tick itself does not count;
        // INT32_MAX means that no note follows.
        const int position = spans.FirstOfKeyFrom(key, tick + 1);
        return position < int(ofKey.size()) ? spans[ofKey[size_t(position)]].Start : INT32_MAX;
    };
    auto remainder = [&](const TNoteSpan &source, int32_t from, int32_t to, uint8_t offVelocity, int32_t limit) {
        // An empty remainder is stretched to a 64th note but not past the limit: with a gap of 30,
        // from 480 to 480 becomes 480 to 510. If the limit leaves no room, the note disappears
        // entirely.
        if (to <= from)
            to = std::min(from + gap, limit);
        if (to <= from)
            return;
        auto note = NoteRecord(source);
        note->StartTick = from;
        note->Length = to - from;
        note->OffVelocity = offVelocity;
        newNotes.push_back(std::move(note));
    };
    if (n1 >= 0) {
        // A range within a single note cuts nothing; the note is just marked.
        if (n2 == n1) {
            MarkNotesInRange(spans[n1].Start, spans[n1].Start, key, key);
            if (owner_)
                owner_->SelectionChanged();
            return;
        }
        const TNoteSpan a = spans[n1];
        oldNotes.push_back(NoteRecord(a));
        collectInside(n1, n2);
        if (n2 >= 0) {
            const TNoteSpan b = spans[n2];
            oldNotes.push_back(NoteRecord(b));
            remainder(b, b.Start, left, b.OffVelocity, b.End);
        }
        // The note under the right end keeps its tail, limited by the next note of the key so that
        // a stretched remainder cannot run into it.
        remainder(a, right, a.End, a.OffVelocity, nextStart(right));
        ApplyRemainders(std::move(newNotes), std::move(oldNotes));
        return;
    }
    if (n2 >= 0) {
        const TNoteSpan b = spans[n2];
        oldNotes.push_back(NoteRecord(b));
        collectInside(n2, -1);
        remainder(b, b.Start, left, b.OffVelocity, b.End);
        ApplyRemainders(std::move(newNotes), std::move(oldNotes));
        return;
    }
    // No note covers either end, so whole notes are removed and there is nothing to put in their
    // place; the edit goes to the owner as a plain deletion.
    collectInside(-1, -1);
    if (oldNotes.empty() || !owner_)
        return;
    owner_->NoteEdit(neDelete, GridKind, HasDevice(), std::move(oldNotes), Part, TrackNr);
    NotesChanged();
}

// ---- Step input ------------------------------------------------------------------------------

void TKeyGrid::ShowStepNotes()
{
    if (stepNotes_.empty() || TicksPerPixel <= 0) {
        ClearOverlay(TOverlayKind::Marker);
        return;
    }
    std::vector<TRect> rects;
    const int64_t partStart = PartStartTick();
    for (const TStepNote &note : stepNotes_) {
        const int32_t x1 = ColumnOf(partStart + note.Start);
        // A length below zero means stepping backwards, so the box extends to the left and its
        // edges are sorted below.
        const int32_t x2 = x1 + int32_t(std::nearbyint(note.Length / TicksPerPixel));
        const int32_t top = RowOfKey(note.Key) * RowHeight;
        rects.push_back({std::min(x1, x2), top, std::max(x1, x2) + 1, top + std::max(1, RowHeight - 1)});
    }
    SetOverlay(TOverlayKind::Marker, std::move(rects), true);
}

void TKeyGrid::StepInput(bool keyDown, int32_t tick, int key)
{
    if (!Song || !Part || key < 0 || key > 127)
        return;
    bool changed = false;
    if (!keyDown) {
        const int32_t length = PartLength();
        const int32_t gap = NoteGap();
        // Runs backwards because entries are erased on the way, and works on a copy of the entry
        // since erasing would invalidate a reference.
        for (int i = int(stepNotes_.size()) - 1; i >= 0; --i) {
            const TStepNote note = stepNotes_[size_t(i)];
            if (note.Key != key)
                continue;
            stepNotes_.erase(stepNotes_.begin() + i);
            if (note.Length > 0 && note.Start >= 0 && note.Start < length) {
                // At least one tick, also for notes shorter than the gap.
                int32_t start = note.Start, end = std::max(note.Start + 1, note.Start + note.Length - gap);
                TMergeWork work(*this, false);
                if (MergeNewNote(work, start, end, length - 1, key, InsertVelocity, 0, AutoQuantise, nullptr) ==
                    TMergeResult::Placed) {
                    ApplyNotes(work.TakeNewNotes(), std::move(work.OldNotes));
                    changed = true;
                }
            } else if (note.Length < 0) {
                // EraseNotesInRange reads its key from PressKey, so the stepped key is lent to it
                // and the pointer's own value is restored afterwards. The negative length puts the
                // second tick to the left of the first, as the function expects.
                const int saved = PressKey;
                PressKey = key;
                EraseNotesInRange(note.Start, note.Start + note.Length);
                PressKey = saved;
                changed = true;
            }
        }
    } else if (std::none_of(stepNotes_.begin(), stepNotes_.end(), [&](const TStepNote &n) { return n.Key == key; })) {
        // Held keys start with length 0, and UpdateStepNotes stretches them as the step position
        // moves. A key that is held already is not added again; one released at length 0 leaves no
        // edit.
        stepNotes_.push_back({key, tick - PartStartTick(), 0});
    }
    if (changed)
        UnmarkAll(false);
    ShowStepNotes();
}

void TKeyGrid::UpdateStepNotes(int32_t tick)
{
    const int32_t length = PartLength();
    for (TStepNote &note : stepNotes_) {
        // Becomes negative when the position goes back before the start, which StepInput later
        // takes as erasing. At the other end it stops at the part's end: start 1800 and part tick
        // 2000 in a part of 1920 give 120.
        note.Length = tick - PartStartTick() - note.Start;
        if (note.Start + note.Length > length)
            note.Length = length - note.Start;
    }
    ShowStepNotes();
}

void TKeyGrid::CancelStepNotes()
{
    // The keys are switched off before the list is cleared, since the list is the record of which
    // keys are held; no note is written.
    for (const TStepNote &note : stepNotes_)
        if (owner_)
            owner_->KeyOff(note.Key);
    stepNotes_.clear();
    ShowStepNotes();
}

// ---- The multi-track grid ----------------------------------------------------------------------

TMultiGrid::TMultiGrid(QWidget *owner, int32_t rowHeight) : TKeyGrid(owner, rowHeight)
{
    setObjectName(QStringLiteral("MultiGrid"));
    LengthMode = SeqBoolSetting(sidKeyGridLengthMode);
}

void TMultiGrid::PaintPartRows(TWOX_Canvas &canvas, const TRect &area, uint32_t back, uint32_t blackRow,
                               uint32_t rowLine)
{
    const int32_t h = std::max(1, RowHeight);
    canvas.SetBrush(bsSolid, back);
    // The whole area first gets the white-key colour, so the loop has to fill just the black rows
    // and draw the lines.
    canvas.FillRect(area);
    for (int32_t r = std::max(0, area.Top / h - 1); r <= height() / h && r * h <= area.Bottom; ++r) {
        const int32_t bottom = (r + 1) * h - 1;
        if (IsBlackKey(127 - TopRow - r)) {
            canvas.SetBrush(bsSolid, blackRow);
            canvas.FillRect({area.Left, r * h, area.Right, bottom});
        }
        canvas.DrawLine(area.Left, bottom, area.Right, bottom, rowLine);
    }
}

void TMultiGrid::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    PaintPartsPicture(canvas, area, ViewGrid, ShowOtherTracks);
}

void TMultiGrid::PaintRowBand(TWOX_Canvas &canvas, const TRect &area, TRowBand band)
{
    switch (band) {
    // Outside the parts the line colour equals the black rows' colour, so the lines show on the
    // white rows alone.
    case TRowBand::Outside: PaintPartRows(canvas, area, Colors.OutsideBack, Colors.OutsideBlackRow, Colors.OutsideBlackRow); break;
    case TRowBand::Edited: PaintPartRows(canvas, area, Colors.PartBack, Colors.PartBlackRow, Colors.RowLine); break;
    case TRowBand::Other: PaintPartRows(canvas, area, Colors.Slot9, Colors.Slot10, Colors.RowLine); break;
    }
}

void TMultiGrid::PaintGridEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited)
{
    // Marks belong to the edited part; for the others they are switched off, or a note with the
    // same start and key would look marked too.
    PaintNotes(canvas, area, part, edited ? Colors.NoteColor : Colors.OtherNoteColor, edited);
}
