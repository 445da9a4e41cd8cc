/*
 * Draws a column of boxes matching the staves of a line and turns mouse actions on them into
 * selection, solo and spacing changes. SetLine supplies the rows, and RowTop and BoundaryY turn
 * their unit values into pixels for hit testing and dragging. A press near a boundary starts a
 * drag, moves shift an overlay line, and the release converts the distance into a new margin, made
 * as an undo step and handed to OnSpacing. Releases that reach PlainUp select a track or toggle
 * its solo instead. The owner is told through callbacks and is expected to call SetLine again with
 * the new rows.
 */
#include "scoreeditor/line/staffcolumn.h"

#include "document/song.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "editing/tape/tapeformedits.h"
#include "layout/printtrack.h"
#include "song/document/undostore.h"

#include <algorithm>
#include <cmath>
#include <string>

TScoreTrackRoll::TScoreTrackRoll(QWidget *owner) : TFirstWindow(owner, 0)
{
    setObjectName("ScoreTrackRoll");
    // Starts at the zoom step stored for the line editor, whose zoom table ColumnZoom also reads.
    zoomIndex_ = TLineEditor::StoredZoomIndex();
}

void TScoreTrackRoll::SetLine(const TTapeSong *song, const std::vector<TLineStaffRow> *rows, int32_t arrangement,
                              int32_t firstStaff)
{
    // An arrangement other than -1 needs a song with at least one arrangement. When shown_ is
    // false the column paints one empty box and ignores clicks and boundaries.
    shown_ = song && rows && (song->ArrangeList.Count() > 0 || arrangement == -1);
    // The rows are copied, so later changes to the caller's list show up after another SetLine.
    rows_ = rows ? *rows : std::vector<TLineStaffRow>();
    arrangement_ = arrangement;
    TopRow = std::max(0, firstStaff);
    // A shorter list pulls the selection back to its last row, so index 7 with 5 rows becomes 4;
    // an empty list gives 0.
    currentIndex_ = std::clamp<int32_t>(currentIndex_, 0, std::max(0, int32_t(rows_.size()) - 1));
    song_ = song;
    InvalidatePicture();
}

void TScoreTrackRoll::SetCurrentTrack(int32_t track, int32_t index)
{
    currentTrack_ = track;
    currentIndex_ = index;
    InvalidatePicture();
}

void TScoreTrackRoll::SetEditMode(bool on)
{
    if (on == editMode_)
        return;
    editMode_ = on;
    InvalidatePicture();
}

void TScoreTrackRoll::ZoomIn()
{
    // The index has to stay within the zoom table, as ColumnZoom uses it without a check.
    zoomIndex_ = std::min(zoomIndex_ + 1, TLineEditor::HighestZoomIndex);
    InvalidatePicture();
}

void TScoreTrackRoll::ZoomOut()
{
    zoomIndex_ = std::max(zoomIndex_ - 1, 0);
    InvalidatePicture();
}

int32_t TScoreTrackRoll::StaffIndexOfTrack(int32_t track) const
{
    // 0 is also the answer when the track is not found, so callers can't tell that case from the
    // first staff. If several rows carry the track, the first wins.
    if (!shown_)
        return 0;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Track == track)
            return int32_t(i);
    return 0;
}

int32_t TScoreTrackRoll::Scaled(int32_t units) const
{
    // Cuts toward zero: at a zoom of 0.5, 75 units become 37 pixels.
    return int32_t(std::trunc(units * ColumnZoom()));
}

int32_t TScoreTrackRoll::RowTop(int staff) const
{
    // -1 means scrolled off above or past the last row. The first shown staff itself lies at 0.
    if (staff < TopRow || staff >= int(rows_.size()))
        return -1;
    // The rows meet the line editor's staves: positions scaled from the first shown staff.
    return Scaled(rows_[size_t(staff)].Position) - Scaled(rows_[size_t(TopRow)].Position);
}

int32_t TScoreTrackRoll::BoundaryY(int staff, int boundary) const
{
    const int32_t top = RowTop(staff);
    if (top < 0)
        return -1;
    // At a zoom of 0.5, a row at 0 with First 100, Second 80 and Next 120 has its staff top at 50,
    // the split at 90 and the bottom at 150. Without a second staff there is no split, and the
    // bottom moves up to 110. Boundaries 3 and 4 exist in edit mode alone.
    const TLineStaffRow &row = rows_[size_t(staff)];
    const bool two = StaffHasSecondStaff(row.StaffType);
    const int32_t staffTop = top + Scaled(row.First);
    switch (boundary) {
    case 0: return staffTop;
    case 1: return two ? staffTop + Scaled(row.Second) : -1;
    case 2: return staffTop + Scaled(row.Next + (two ? row.Second : 0));
    case 3: return editMode_ ? staffTop - Scaled(row.Chord) : -1;
    case 4: return editMode_ ? staffTop + Scaled(row.Next + (two ? row.Second : 0)) - Scaled(row.Text) : -1;
    default: return -1;
    }
}

bool TScoreTrackRoll::BoundaryAt(int32_t y, int &staff, int &boundary) const
{
    if (!shown_)
        return false;
    for (int s = TopRow; s < int(rows_.size()); ++s) {
        // Rows run downward, so once one starts below the window the rest can't be hit.
        if (RowTop(s) > height())
            break;
        for (int b = 0; b <= 4; ++b) {
            const int32_t at = BoundaryY(s, b);
            // A boundary at 50 catches y from 47 to 53. Where two ranges overlap, the upper staff
            // and then the lower boundary number win, and staff and boundary stay untouched when
            // nothing is hit.
            if (at >= 0 && y >= at - 3 && y <= at + 3) {
                staff = s;
                boundary = b;
                return true;
            }
        }
    }
    return false;
}

void TScoreTrackRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &)
{
    const int32_t w = width(), h = height();
    if (!shown_) {
        canvas.Draw3DBox(0, 0, w, h, 0xFFFFFF, SelectedColour, BackColour, false);
        return;
    }
    // y ends up at the bottom of the last row painted, and the space from there to the window's
    // end is filled after the loop.
    int32_t y = 0;
    for (int s = TopRow; s < int(rows_.size()) && y < h; ++s) {
        const TLineStaffRow &row = rows_[size_t(s)];
        const bool two = StaffHasSecondStaff(row.StaffType);
        const bool solo = song_ && song_->SoloTrackNr == row.Track;
        const bool selected = s == currentIndex_;
        y = RowTop(s);
        // The space above: in edit mode its part above the text area apart.
        const int32_t above = Scaled(row.First);
        int32_t boxTop = y, boxHeight = above;
        if (editMode_) {
            // Limited to the space above, so that neither of the two boxes gets a negative height.
            const int32_t text = std::clamp(Scaled(row.Chord), 0, above);
            canvas.Draw3DBox(0, y, w, above - text, 0xFFFFFF, SelectedColour, BackColour, false);
            boxTop = y + above - text;
            boxHeight = text;
        }
        canvas.Draw3DBox(0, boxTop, w, boxHeight, 0xFFFFFF, SelectedColour, selected ? SelectedColour : BackColour,
                         false);
        // The track number is left out where the space is too low to hold it.
        if (above > 12) {
            canvas.SetFont("Arial", 9, selected ? 0xFFFFFF : 0, 0);
            canvas.SetBkMode(1);
            canvas.TextOut(4, y + above - 2 - canvas.TextHeight("0"), std::to_string(row.Track));
        }
        // The staff box, two for a two-part staff, each with its clef.
        const int32_t staffTop = y + above;
        const int32_t upper = two ? Scaled(row.Second) : 0;
        const int32_t lower = Scaled(row.Next);
        const uint32_t fill = solo ? SoloColour : BackColour;
        const int32_t inset = solo ? 6 : 4;
        canvas.SetFont("Vanto6", 10, 0, 0);
        // The second sign sits half a text height below the first and is measured from it, so a
        // second sign needs a first.
        auto glyphs = [&](int32_t top, const char *first, const char *second) {
            if (first)
                canvas.TextOut(inset, top + 4, first);
            if (second)
                canvas.TextOut(inset, top + 4 + canvas.TextHeight(first) / 2, second);
        };
        // The upper box of a double staff gets its sign here; the switch further down serves the
        // lower box, or the sole one.
        if (two) {
            canvas.Draw3DBox(0, staffTop, w, upper, 0xFFFFFF, SelectedColour, fill, solo);
            glyphs(staffTop, "=", row.StaffType == 9 ? ">" : nullptr);
        }
        canvas.Draw3DBox(0, staffTop + upper, w, lower, 0xFFFFFF, SelectedColour, fill, solo);
        if (editMode_) {
            const int32_t text = std::clamp(Scaled(row.Text), 0, lower);
            canvas.Draw3DBox(0, staffTop + upper + lower - text, w, text, 0xFFFFFF, SelectedColour, BackColour, false);
        }
        // Staff types not listed keep an empty box.
        switch (row.StaffType) {
        case 0: glyphs(staffTop + upper, "=", nullptr); break;
        case 1:
        case 2: glyphs(staffTop + upper, "<", nullptr); break;
        case 3:
        case 4: glyphs(staffTop + upper, "=", ">"); break;
        case 5: glyphs(staffTop + upper, "<", ">"); break;
        case 6: glyphs(staffTop + upper, "?", nullptr); break;
        case 7: glyphs(staffTop + upper - 2, "?", nullptr); break;
        case 8: glyphs(staffTop + upper, "@", nullptr); break;
        case 9:
        case 10:
        case 15: glyphs(staffTop + upper, ";", nullptr); break;
        case 13:
        case 14: glyphs(staffTop + upper, "=", "|"); break;
        default: break;
        }
        y = staffTop + upper + lower;
    }
    if (y < h)
        canvas.Draw3DBox(0, y, w, h - y, 0xFFFFFF, SelectedColour, BackColour, false);
}

void TScoreTrackRoll::SetDragLine(int32_t y)
{
    // The position is stored even when the overlay is cleared, because PressDragUp works out the
    // travel from it.
    dragLineY_ = y;
    if (y < 0)
        ClearOverlay(TOverlayKind::DragFeedback);
    else
        SetOverlay(TOverlayKind::DragFeedback, {TRect{0, y, width(), y + 1}});
}

void TScoreTrackRoll::DropDrag()
{
    // Resets all the drag fields, so whoever still needs them has to copy them first, as
    // PressDragUp does.
    SetDragLine(-1);
    pressY_ = -1;
    dragStaff_ = dragBoundary_ = -1;
}

void TScoreTrackRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstWindow::MouseDown(button, modifiers, x, y);
    setFocus();
    DropDrag();
    int staff = -1, boundary = -1;
    if (button == Qt::LeftButton && BoundaryAt(y, staff, boundary)) {
        dragStaff_ = staff;
        dragBoundary_ = boundary;
        DragMode = dmPressDrag;
        // The mouse position is kept apart from the line, which starts on the boundary itself: a
        // press at 52 can grab a boundary at 50.
        pressY_ = y;
        SetDragLine(BoundaryY(staff, boundary));
        setCursor(Qt::SizeVerCursor);
    } else {
        DragMode = dmRest;
    }
}

void TScoreTrackRoll::FreeMove(int32_t, int32_t y)
{
    int staff = -1, boundary = -1;
    setCursor(shown_ && BoundaryAt(y, staff, boundary) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TScoreTrackRoll::PressDragMove(int32_t, int32_t y)
{
    if (dragStaff_ >= 0 && y != dragLineY_)
        SetDragLine(y);
}

void TScoreTrackRoll::PressDragUp(int32_t x, int32_t y)
{
    // Brings the line to the release point first. Without this, a press at 52 on a boundary at 50
    // released on the spot would count as a travel of -2 instead of 0.
    PressDragMove(x, y);
    const int staff = dragStaff_, boundary = dragBoundary_;
    const int32_t travel = dragLineY_ - pressY_;
    DropDrag();
    if (staff < 0 || boundary < 0 || !song_) {
        // The line is laid out again even when nothing was dragged.
        if (OnRelayout)
            OnRelayout();
        return;
    }
    const TLineStaffRow &row = rows_[size_t(staff)];
    // Pixels go back to line units: 30 pixels at a zoom of 0.5 are 60 units.
    const int32_t delta = int32_t(std::lround(travel / ColumnZoom()));
    int32_t value = 0;
    uint8_t code = 0;
    switch (boundary) {
    case 0:
        code = 21;
        value = std::clamp(row.First + delta, 20, 400);
        // The space above must hold the chord area: First 100 dragged by -90 is raised to 20, and
        // with Chord 40 it ends at 45.
        if (value < row.Chord)
            value = row.Chord + 5;
        break;
    case 1:
        code = 22;
        value = std::clamp(row.Second + delta, 80, 400);
        break;
    case 2:
        code = 23;
        value = std::clamp(row.Next + delta, 80, 600);
        break;
    case 3:
        code = 24;
        // Chord is measured upward from the staff, so dragging down makes it smaller: 40 with a
        // delta of 10 gives 30. It can't exceed the space above.
        value = std::clamp(row.Chord - delta, 0, row.First);
        break;
    default: {
        code = 25;
        // At least 80, but inside its staff: a staff of 80 keeps 75.
        const int32_t staffHeight = row.StaffType == 9 || row.StaffType == 10 || row.StaffType == 15 ? row.Second : row.Next;
        value = std::max(0, std::min(std::max(row.Text + delta, 80), staffHeight - 5));
        break;
    }
    }
    TSongEdit edit(*song_, nullptr);
    auto record = DoChangeScoreMargin(edit.Song(), code, arrangement_, value, staff);
    // Noted before the record is moved into the edit, since the pointer is empty afterwards. A
    // null record counts as no change, and OnSpacing is then not called.
    const bool changed = record != nullptr;
    edit.Adopt(std::move(record));
    // Release passes the undo step on to the handler, which owns it from then on.
    if (changed && OnSpacing)
        OnSpacing(edit.Release());
    if (OnRelayout)
        OnRelayout();
}

void TScoreTrackRoll::ClickUp(int32_t x, int32_t y)
{
    PlainUp(x, y);
}

void TScoreTrackRoll::PlainUp(int32_t, int32_t y)
{
    if (!shown_)
        return;
    for (int s = TopRow; s < int(rows_.size()); ++s) {
        const TLineStaffRow &row = rows_[size_t(s)];
        const int32_t top = RowTop(s);
        const int32_t staffTop = top + Scaled(row.First);
        const int32_t bottom = staffTop + Scaled(row.Next + (StaffHasSecondStaff(row.StaffType) ? row.Second : 0));
        // Each range excludes its end, so neighbouring areas don't overlap: with First 100 and
        // Next 120 at a zoom of 0.5, the first row selects from 0 to 49 and toggles solo from 50
        // to 109.
        if (y >= top && y < staffTop) {
            // Only a click above a staff changes the selection.
            currentTrack_ = row.Track;
            currentIndex_ = s;
            // The row is not read after this call, so the handler may replace the rows through
            // SetLine.
            if (OnSelect)
                OnSelect(row.Track, s);
            InvalidatePicture();
            return;
        }
        if (y >= staffTop && y < bottom) {
            if (song_) {
                // A click on the soloed track ends its solo; on another track it starts solo
                // there, with no separate call to end the earlier one. The selection stays as it
                // was.
                if (song_->SoloTrackNr == row.Track)
                    EndTrackSolo(*song_, false);
                else
                    StartSolo(*song_, row.Track);
            }
            InvalidatePicture();
            return;
        }
    }
}
