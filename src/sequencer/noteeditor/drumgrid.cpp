/*
 * Shows and edits the notes of one part on a grid whose rows are the sounds of a drum kit, so
 * screen rows and keys are converted through a row table instead of by arithmetic. The table is
 * rebuilt each time a part is set and then serves painting, hit testing and selection alike. A
 * press or drag over empty cells only queues cells and previews them in an overlay; releasing the
 * button merges the whole queue into the part as one edit. A press on an existing hit remembers
 * its start and key, which a later click uses to delete it. Ticks come in two forms, absolute in
 * the song and relative to the part, and several methods convert between them.
 */
#include "sequencer/noteeditor/drumgrid.h"

#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/globals.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrument.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr uint32_t DrumOffGridColour = 65280;   // green
constexpr uint32_t DrumHighlightRow = 12765130;
// Shortest width at which a hit is drawn. NoteRect, the shape choice and the left margin in
// PaintHits use it, and the 6s in DrawHitShape's points are the same width, so they have to change
// together.
constexpr int32_t DrumWedgePixels = 6;
constexpr int DrumHoldInterval = 300;
constexpr int DrumAuditionMs = 200;

}  // namespace

TDrumGrid::TDrumGrid(QWidget *owner, int32_t rowHeight) : TFirstGridWindow(owner, rowHeight)
{
    setObjectName(QStringLiteral("DrumGrid"));
    GridKind = gkDrumGrid;
    TicksPerPixel = 3.0;
    StartBar = 1;
    LengthGrid = lengths_.SixtyFourth;
    LengthMode = SeqBoolSetting(sidDrumGridLengthMode);
}

// Index 1 and every index outside 2..6 select eighths. Only the spacing of hit starts follows the
// index; the length grid returns to a sixty-fourth each time.
void TDrumGrid::SetResolution(int index)
{
    switch (index) {
    case 2: StartGrid = lengths_.EighthTriplet; break;
    case 3: StartGrid = lengths_.Sixteenth; break;
    case 4: StartGrid = lengths_.SixteenthTriplet; break;
    case 5: StartGrid = lengths_.ThirtySecond; break;
    case 6: StartGrid = lengths_.ThirtySecondTriplet; break;
    default: StartGrid = lengths_.Eighth; break;
    }
    LengthGrid = lengths_.SixtyFourth;
    InvalidatePicture();
}

void TDrumGrid::SetRowHeight(int32_t height)
{
    // Zero and negative heights are refused because row positions are found by dividing by the
    // height.
    if (height <= 0 || height == RowHeight)
        return;
    RowHeight = height;
    InvalidatePicture();
    ViewChanged();
}

void TDrumGrid::SetPart(const TTapeSong *song, int32_t trackNr, const TPart *part, double ticksPerPixel,
                        int32_t topRow, int32_t scrollMax)
{
    // The base class takes the new part first, since LayOutRows reads the song, part and track
    // from the members.
    TFirstGridWindow::SetPart(song, trackNr, part, ticksPerPixel, topRow, scrollMax);
    LayOutRows();
}

// Builds rows_ in two passes: the kit's entries in family order, then the keys the part plays
// without a kit entry. Without a song or part only the kit rows remain. Row indexes held from
// before this call may afterwards mean another key.
void TDrumGrid::LayOutRows()
{
    rows_.clear();
    for (int i = 0; NoteFamily && i < NoteFamily->Count(); ++i)
        if (const auto *entry = dynamic_cast<const TInstrObj *>(NoteFamily->GetItem(i))) {
            const auto *sound = dynamic_cast<const TInstrument *>(entry);
            rows_.push_back({entry->KeyNr, entry->Name, sound ? sound->Flag : uint8_t(0)});
        }
    if (!Song || !Part)
        return;
    // Keys the part plays that the kit lacks, named by the track's drum map
    // (the library's first when the track names none).
    std::vector<int> extra;
    // At this point rows_ holds kit rows only, so DrumRowOfKey tells whether the kit has the key.
    // The second search keeps a key that is played many times from getting several rows.
    for (const TNoteSpan &note : SpansOf(*Part).All())
        if (DrumRowOfKey(note.Key) < 0 && std::find(extra.begin(), extra.end(), note.Key) == extra.end())
            extra.push_back(note.Key);
    std::sort(extra.begin(), extra.end());
    const TNotenMap *map = nullptr;
    if (NoteMapLibrary) {
        const auto drumMap = [](const TNotenMap *m) { return m && (m->Kind == nmkDrum || m->Kind == nmkColorDrum); };
        const TTrackHeader *track = Song->Track(TrackNr);
        map = track ? NoteMapLibrary->GetMap(track->MapNr) : nullptr;
        // A track map of another kind counts as no map: the search then runs from the start of the
        // library to the first drum map.
        for (int i = 0; !drumMap(map) && i < NoteMapLibrary->Count(); ++i)
            map = NoteMapLibrary->GetMap(i);
        // An unsuccessful search leaves the last map it looked at in the variable. Clearing it
        // gives the extra rows empty names instead of names from an unrelated map.
        if (!drumMap(map))
            map = nullptr;
    }
    for (const int key : extra) {
        const TMapValue *named = map ? map->FindMapValue(key) : nullptr;
        // Each extra key goes before the first row with a higher key, without reordering the kit.
        // Rows 36, 38, 42 and a played 40 give 36, 38, 40, 42; a kit ordered 36, 42, 38 gives 36,
        // 40, 42, 38.
        const auto before = std::find_if(rows_.begin(), rows_.end(), [key](const TDrumRow &row) { return row.Key > key; });
        rows_.insert(before, {key, named ? named->Name : std::string(), 0});
    }
}

int TDrumGrid::DrumKeyOfRow(int32_t index) const
{
    return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)].Key : -1;
}

// Returns an index into the whole table, not a screen row. If a key is listed twice the first row
// wins, so its hits are painted there even when the pointer was on the later one.
int TDrumGrid::DrumRowOfKey(int key) const
{
    const auto row = std::find_if(rows_.begin(), rows_.end(), [key](const TDrumRow &r) { return r.Key == key; });
    return row == rows_.end() ? -1 : int(row - rows_.begin());
}

// Rounds down above the window's top edge too, so a drag leaving the window keeps counting rows.
// With height 16, y = -1 gives -(16 / 16) = -1, where plain division would give 0, the same row as
// y = 5.
int32_t TDrumGrid::RowIndexAt(int32_t y) const
{
    const int32_t h = std::max(1, RowHeight);
    return (y >= 0 ? y / h : -((-y + h - 1) / h)) + TopRow;
}

int TDrumGrid::KeyAtY(int32_t y) const
{
    return DrumKeyOfRow(RowIndexAt(y));
}

// The result is relative to the top visible row and is negative for rows scrolled off above.
// INT32_MIN, not -1, therefore marks a key without a row.
int32_t TDrumGrid::RowOfKey(int key) const
{
    const int index = DrumRowOfKey(key);
    return index < 0 ? INT32_MIN : index - TopRow;
}

// Takes absolute ticks. The rectangle reaches one pixel above and below the row: height 16 and row
// 2 give top 31 and bottom 49. A hit from column 100 to 102 is widened to end at 106, so its right
// edge is 107. A key without a row gives an empty rectangle.
TRect TDrumGrid::NoteRect(int64_t start, int64_t end, int key) const
{
    const int32_t row = RowOfKey(key);
    if (row == INT32_MIN)
        return {};
    const int32_t top = row * RowHeight - 1;
    const int32_t x1 = ColumnOf(start);
    const int32_t x2 = std::max(x1 + DrumWedgePixels, ColumnOf(end));
    return {x1, top, x2 + 1, top + RowHeight + 2};
}

bool TDrumGrid::OnGrid(int32_t start) const
{
    if (!Song || !Part)
        return true;
    // The grid is counted from the start of the bar, so a part that begins inside a bar is judged
    // correctly. With the part at 100, a hit at 140, the bar at 192 and a cell of 48, 240 - 192 =
    // 48 is on the grid although 140 is no multiple of 48.
    int32_t bar = 0, barStart = 0;
    Song->TaktArtList.TickToBar(Part->PartStart + start, bar, barStart);
    return (Part->PartStart + start - barStart) % Cell() == 0;
}

// ---- Painting --------------------------------------------------------------------------------

void TDrumGrid::DrawHitShape(TWOX_Canvas &canvas, int32_t x1, int32_t x2, int32_t y, uint32_t fill, uint32_t pen)
{
    // Up to 6 pixels wide a hit is a wedge of fixed size; a wider one is a bar ending in a 6 pixel
    // tip, so a width of 20 has a body of 14. The two points at half height make the tip two
    // pixels blunt.
    const int32_t h = RowHeight;
    canvas.SetBrush(bsSolid, fill);
    canvas.SetPen(1, psSolid, pen);
    if (x2 - x1 <= DrumWedgePixels) {
        const TPoint wedge[] = {{x1, y}, {x1, y + h}, {x1 + 6, y + h / 2 + 1}, {x1 + 6, y + h / 2}};
        canvas.Polygon(wedge);
    } else {
        const TPoint arrow[] = {{x1, y}, {x1, y + h}, {x2 - 6, y + h}, {x2, y + h / 2 + 1}, {x2, y + h / 2}, {x2 - 6, y}};
        canvas.Polygon(arrow);
    }
}

void TDrumGrid::PaintHits(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited)
{
    if (rows_.empty() || TicksPerPixel <= 0 || RowHeight <= 0)
        return;
    int64_t from = 0, to = 0;
    AreaTicks(area, from, to);
    // A short hit may end left of the area while its wedge still reaches into it. The search
    // therefore starts 6 pixels earlier, which is 18 ticks at 3 ticks per pixel.
    from -= int64_t(std::ceil(DrumWedgePixels * TicksPerPixel));
    const int64_t partStart = part.PartStart;
    const TNoteSpans &spans = SpansOf(part);
    // The marks are looked up by binary search below, which needs this list in ascending order.
    const std::vector<int64_t> marked = edited ? MarkKeys() : std::vector<int64_t>{};
    // One row more on each side, because a shape starts a pixel above its row and can touch the
    // neighbouring area.
    const int32_t firstRow = area.Top / RowHeight - 1, lastRow = area.Bottom / RowHeight + 1;
    spans.ForEachOverlapping(int32_t(std::clamp<int64_t>(from - partStart, INT32_MIN, INT32_MAX)),
                             int32_t(std::clamp<int64_t>(to - partStart, INT32_MIN, INT32_MAX)), [&](int i) {
                                 const TNoteSpan &s = spans[i];
                                 const int32_t row = RowOfKey(s.Key);
                                 if (row == INT32_MIN || row < firstRow || row > lastRow)
                                     return;
                                 uint32_t fill = Colors.OtherNoteColor, pen = Colors.OtherNoteColor;
                                 // Hits of other parts have one plain colour. In the edited part a
                                 // mark outranks the grid colour, and OnGrid measures from the
                                 // member Part, so this branch is valid only when the part passed
                                 // in is that one.
                                 if (edited) {
                                     pen = Colors.NoteColor;
                                     if (std::binary_search(marked.begin(), marked.end(), MarkKey(s.Start, s.Key)))
                                         fill = Colors.MarkColor;
                                     else
                                         fill = OnGrid(s.Start) ? Colors.NoteColor : DrumOffGridColour;
                                 }
                                 DrawHitShape(canvas, ColumnOf(partStart + s.Start),
                                              ColumnOf(partStart + s.End) - 1, row * RowHeight - 1, fill, pen);
                             });
}

void TDrumGrid::PaintRowsOf(TWOX_Canvas &canvas, const TRect &area, uint32_t back, uint32_t oddRow, bool highlight)
{
    const int32_t h = std::max(1, RowHeight);
    canvas.SetBrush(bsSolid, back);
    canvas.FillRect(area);
    // Rows are painted to the bottom of the window even where the table has ended. The stripes
    // follow the table index, not the screen row, so they move with the sounds when the grid
    // scrolls.
    for (int32_t r = std::max(0, area.Top / h - 1); r <= height() / h && r * h <= area.Bottom; ++r) {
        const int32_t index = TopRow + r;
        const int32_t bottom = (r + 1) * h - 1;
        const bool lit = highlight && index == HighlightRow;
        if (lit || index % 2 != 0) {
            canvas.SetBrush(bsSolid, lit ? DrumHighlightRow : oddRow);
            canvas.FillRect({area.Left, r * h, area.Right, bottom});
        }
        // The separator is dropped by comparing colours: a band painted with the outside
        // background has no lines.
        if (back != Colors.OutsideBack)
            canvas.DrawLine(area.Left, bottom, area.Right, bottom, Colors.RowLine);
    }
}

void TDrumGrid::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    PaintPartsPicture(canvas, area, Cell(), ShowOtherTracks);
}

void TDrumGrid::PaintRowBand(TWOX_Canvas &canvas, const TRect &area, TRowBand band)
{
    switch (band) {
    case TRowBand::Outside: PaintRowsOf(canvas, area, Colors.OutsideBack, Colors.OutsideBlackRow, false); break;
    case TRowBand::Edited: PaintRowsOf(canvas, area, Colors.PartBack, Colors.PartBlackRow, true); break;
    case TRowBand::Other: PaintRowsOf(canvas, area, Colors.Slot9, Colors.Slot10, false); break;
    }
}

void TDrumGrid::PaintGridEvents(TWOX_Canvas &canvas, const TRect &area, const TPart &part, bool edited)
{
    PaintHits(canvas, area, part, edited);
}

// ---- Marks and the hit test --------------------------------------------------------------------

bool TDrumGrid::SelectHitAt(int32_t &tick, int key, bool &wasMarked, bool toggle, uint8_t &velocity)
{
    // The tick goes in absolute and comes back relative to the part: the start of the hit found,
    // or the converted tick when the cell is empty. After a failed first check it is unchanged.
    wasMarked = false;
    if (!Song || !Part || key < 0 || key > 127)
        return false;
    const int32_t t = SaturatedTick(double(tick) - PartStartTick());
    tick = t;
    const int32_t cell = Cell();
    // Start of the cell holding the tick, rounded down before the part as well: with a cell of 48,
    // 100 gives 96 and -1 gives -48.
    const int32_t c = (t >= 0 ? t / cell : -((-t + cell - 1) / cell)) * cell;
    const TNoteSpans &spans = Spans();
    const std::span<const int32_t> ofKey = spans.NotesOfKey(key);
    // The last hit of the key starting before the cell's end that reaches into the cell.
    const int position = spans.FirstOfKeyFrom(key, c + cell) - 1;
    if (position < 0)
        return false;
    const TNoteSpan s = spans[ofKey[size_t(position)]];
    // A hit may start in an earlier cell, but it has to sound inside this one. For the cell
    // 96..144 a hit from 90 to 100 counts, one from 90 to 96 does not.
    if (!(s.Start < c + cell && s.End > c))
        return false;
    tick = s.Start;
    velocity = s.Velocity;
    return MarkPressedNote(s, toggle, wasMarked);
}

void TDrumGrid::MarkHitAt(int32_t tick, int key)
{
    UnmarkAll(false);
    bool wasMarked = false;
    uint8_t velocity = 0;
    SelectHitAt(tick, key, wasMarked, false, velocity);
}

void TDrumGrid::MarkKeyHitsInRange(int32_t fromTick, int32_t toTick, int key)
{
    MarkNotesInRange(fromTick, toTick, key, key);
}

void TDrumGrid::MarkKeyHits(int key)
{
    // Unlike the range version above, this one tells the owner itself; RectSelectUp calls that one
    // once per row and reports a single time at the end.
    MarkNotesInRange(0, PartLength(), key, key);
    if (owner_)
        owner_->SelectionChanged();
}

void TDrumGrid::HideMarksIfAny()
{
    if (HasMarks())
        RedrawMarks(false);
}

bool TDrumGrid::NearMarkedEnd(int32_t partTick, int key) const
{
    // The zone around a marked hit's end is lopsided: one pixel before it and four after. At 3
    // ticks per pixel an end at 120 is grabbed from 117 to 132.
    const int32_t before = int32_t(std::nearbyint(TicksPerPixel));
    const int32_t after = int32_t(std::nearbyint(4 * TicksPerPixel));
    for (const TGridMark &mark : MarkedNotes())
        if (mark.Key == key && mark.End - before <= partTick && partTick <= mark.End + after)
            return true;
    return false;
}

// ---- Pointer ---------------------------------------------------------------------------------------

void TDrumGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstGridWindow::MouseDown(button, modifiers, x, y);
    PressKey = -1;
    // Forgotten on each press, so that ClickUp cannot delete a hit remembered from an earlier
    // gesture.
    LastHitTick = LastHitKey = -1;
    if (owner_)
        owner_->WOXFarbverlaufClick();
    setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton || !Song || !Part)
        return;
    const int32_t tick = AbsTickAt(x);
    if (tick < Part->PartStart || tick > Part->PartEnd) {
        const TPart *other = nullptr;
        int index = -1;
        if (const TTrackHeader *track = Track(); track && track->PartAtTick(tick, other, index) && owner_)
            owner_->OpenPartAt(other, TrackNr, tick);
        return;
    }
    // A row past the kit shows no key: nothing is written there.
    PressKey = KeyAtY(y);
    if (PressKey < 0)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int32_t t = tick - Part->PartStart;
    int32_t hitTick = tick;
    bool wasMarked = false;
    uint8_t velocity = 0;
    // On success hitTick has become part-relative, the form ClickUp needs to find the note again.
    if (SelectHitAt(hitTick, PressKey, wasMarked, ctrl, velocity)) {
        if (DoubleClicked) {
            UnmarkAll(false);
            MarkAllNotes();
        } else {
            LastHitTick = hitTick;
            LastHitKey = PressKey;
            // The end zone is tested before the Ctrl key, so a press there starts a length drag
            // with or without Ctrl.
            if (LengthMode && NearMarkedEnd(t, PressKey)) {
                DragMode = dmLengthDrag;
                SetGridCursor(crSizeWestEast);
            } else {
                DragMode = ctrl ? dmInert12 : dmPress;
                // Only a press on a hit that was already marked starts the hold timer.
                if (wasMarked)
                    StartHoldTimer(DrumHoldInterval);
            }
            SoundHeldKey(PressKey, velocity);
        }
        if (owner_)
            owner_->SelectionChanged();
        return;
    }
    // Reached only when no hit was found: Shift on an existing hit acts like a press without it.
    if (modifiers & Qt::ShiftModifier) {
        DragMode = dmRectSelect;
        SetWindowCursor(crMultiSelect);
        return;
    }
    if (!ctrl) {
        // Plain division rounds down here because the tick was checked to lie at or after the
        // part's start.
        AddPendingHit(t / Cell() * Cell(), PressKey);
    } else if (DoubleClicked) {
        MarkRangeToTick(t);
    }
    DragMode = dmPress;
    SoundHeldKey(PressKey, InsertVelocity);
    if (owner_)
        owner_->SelectionChanged();
}

void TDrumGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    EndHeldKey();
    // Queued cells are written before the base class ends the gesture, and PressKey is cleared
    // only after it returns, so handlers called from there still see the key.
    CommitPendingHits();
    TFirstGridWindow::MouseUp(button, modifiers, x, y);
    PressKey = -1;
}

void TDrumGrid::AddHit(int32_t start, int32_t end, int key)
{
    if (!Song || !Part || key < 0 || key > 127)
        return;
    TMergeWork work(*this, false);
    // An end at or before the start becomes a hit of one tick. Any merge result but Placed leaves
    // the part as it was.
    int32_t s = start, e = std::max(end, start + 1);
    if (MergeNewNote(work, s, e, PartLength() - 1, key, InsertVelocity, 0, false, nullptr) != TMergeResult::Placed)
        return;
    ApplyNotes(work.TakeNewNotes(), std::move(work.OldNotes));
    MarkHitAt(PartStartTick() + s + 1, key);
}

void TDrumGrid::PressDragMove(int32_t x, int32_t y)
{
    if (!Part)
        return;
    const int32_t t = PartTickAt(x);
    const int key = KeyAtY(y);
    // Positions outside the part or the rows are skipped without ending the stroke, which goes on
    // when the pointer returns. Only cells the pointer is reported in are queued; those jumped
    // over by a fast move stay empty.
    if (key < 0 || t < 0 || t >= PartLength())
        return;
    const int32_t c = t / Cell() * Cell();
    // Without this test every small move inside one cell would sound the drum again.
    if (c == LastHitTick && key == LastHitKey)
        return;
    LastHitTick = c;
    LastHitKey = key;
    AddPendingHit(c, key);
    Audition(key, InsertVelocity, DrumAuditionMs);
}

void TDrumGrid::AddPendingHit(int32_t cell, int key)
{
    // The press queues its cell without setting LastHitTick, so the first drag move in that cell
    // offers it again, as does a stroke that crosses its own path. The search keeps each cell and
    // key once.
    if (std::find(pendingHits_.begin(), pendingHits_.end(), std::make_pair(cell, key)) == pendingHits_.end())
        pendingHits_.emplace_back(cell, key);
    std::vector<TRect> rects;
    const int64_t partStart = PartStartTick();
    for (const auto &[tick, hitKey] : pendingHits_) {
        // The overlay is rebuilt from the whole queue each time. Keys without a row give an empty
        // rectangle and are left out; the others lose the extra pixel at top and bottom, so 31..49
        // becomes 32..48.
        const TRect r = NoteRect(partStart + tick, partStart + tick + lengths_.SixtyFourth, hitKey);
        if (r.Right > r.Left)
            rects.push_back({r.Left, r.Top + 1, r.Right, r.Bottom - 1});
    }
    if (rects.empty())
        ClearOverlay(TOverlayKind::Marker);
    else
        SetOverlay(TOverlayKind::Marker, std::move(rects));
}

void TDrumGrid::CommitPendingHits()
{
    ClearOverlay(TOverlayKind::Marker);
    // The queue is emptied before anything is edited, so a second call cannot write the same hits
    // twice.
    std::vector<std::pair<int32_t, int>> hits = std::move(pendingHits_);
    pendingHits_.clear();
    if (hits.empty() || !Song || !Part)
        return;
    // One merge work collects all hits of the stroke, which makes them a single edit. A hit that
    // cannot be placed is left out and the rest are still written.
    TMergeWork work(*this, false);
    std::vector<TSaveObj> placed;
    for (const auto &[cell, key] : hits) {
        int32_t s = cell, e = cell + std::max(1, int32_t(lengths_.SixtyFourth));
        if (MergeNewNote(work, s, e, PartLength() - 1, key, InsertVelocity, 0, false, nullptr) == TMergeResult::Placed)
            placed.push_back({s, key});
    }
    TNoteList newNotes = work.TakeNewNotes();
    // With nothing written there is no last hit to select, and placed.back() must not be read.
    if (newNotes.empty())
        return;
    ApplyNotes(std::move(newNotes), std::move(work.OldNotes));
    // The last hit written is selected.
    MarkHitAt(PartStartTick() + placed.back().Tick + 1, placed.back().Key);
}

void TDrumGrid::DragCancelled()
{
    TFirstGridWindow::DragCancelled();
    // Dropping the queue here means the button release that follows has nothing to write.
    pendingHits_.clear();
    ClearOverlay(TOverlayKind::Marker);
}

void TDrumGrid::ClickUp(int32_t, int32_t y)
{
    // A click on a hit deletes that hit.
    if (LastHitKey < 0 || LastHitTick < 0 || KeyAtY(y) != LastHitKey || !owner_)
        return;
    const TNoteSpans &spans = Spans();
    // The hit is looked up again by its exact start, so one that has gone since the press is left
    // alone. Only the row is compared with the press, not the column.
    const int found = spans.NoteStartingAt(LastHitTick, LastHitKey);
    if (found < 0)
        return;
    TNoteList list;
    list.push_back(NoteRecord(spans[found]));
    // The mark is removed before the note, so the selection does not keep an entry for a deleted
    // hit.
    UnmarkNote(LastHitTick, uint8_t(LastHitKey));
    ClearPlayedActivity(*Song);
    owner_->NoteEdit(neDelete, GridKind, HasDevice(), std::move(list), Part, TrackNr);
    NotesChanged();
    LastHitTick = LastHitKey = -1;
}

void TDrumGrid::MouseHover(int32_t x, int32_t y)
{
    if (Part && LengthMode && HasMarks() && NearMarkedEnd(PartTickAt(x), KeyAtY(y)))
        SetGridCursor(crSizeWestEast);
    else
        SetWindowCursor(0);
}

void TDrumGrid::MoveDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    // Offsets are press point minus pointer: a drag from 100 to 130 passes -30.
    ShowDragGhosts(DownPoint.X - x, DownPoint.Y - y);
}

void TDrumGrid::CopyDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowDragGhosts(DownPoint.X - x, DownPoint.Y - y);
}

void TDrumGrid::RectSelectUp(int32_t x, int32_t y)
{
    ClearRubberBand();
    if (!Part)
        return;
    const int32_t a = PartTickAt(DownPoint.X), b = PartTickAt(x);
    const int32_t r1 = RowIndexAt(DownPoint.Y), r2 = RowIndexAt(y);
    // Rows are marked one by one because neighbouring rows need not have neighbouring keys; a
    // single key range could catch sounds outside the rectangle. Indexes beyond the table give no
    // key and are skipped.
    for (int32_t r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
        if (const int key = DrumKeyOfRow(r); key >= 0)
            MarkKeyHitsInRange(std::min(a, b), std::max(a, b), key);
    if (HasMarks() && owner_)
        owner_->SelectionChanged();
}

// ---- Edits -------------------------------------------------------------------------------------------

void TDrumGrid::MoveRowHits(int32_t fromRow, int32_t toRow, bool copy)
{
    if (!Song || !Part || !owner_)
        return;
    const int oldKey = DrumKeyOfRow(fromRow), newKey = DrumKeyOfRow(toRow);
    if (oldKey < 0 || newKey < 0 || oldKey == newKey)
        return;
    // The selection is emptied without painting: the edit repaints.
    UnmarkAll(false);
    const TNoteSpans &spans = Spans();
    const std::span<const int32_t> target = spans.NotesOfKey(newKey);
    TNoteList newHits, oldHits;
    for (int32_t index : spans.NotesOfKey(oldKey)) {
        const TNoteSpan &hit = spans[index];
        // Free: no hit of the new key sounds over the hit's time.
        const bool taken = std::any_of(target.begin(), target.end(), [&](int32_t i) {
            // Both ends count as occupied: a hit of 0..24 on the new row blocks one of 24..48. A
            // blocked hit stays on its old row while the others move.
            return spans[i].Start <= hit.End && hit.Start <= spans[i].End;
        });
        if (taken)
            continue;
        // The moved note and the old one come from separate NoteRecord calls, so the new key does
        // not reach the record of what is replaced. When copying, the old list stays empty.
        auto moved = NoteRecord(hit);
        moved->Key = uint8_t(newKey);
        if (!copy)
            oldHits.push_back(NoteRecord(hit));
        newHits.push_back(std::move(moved));
    }
    if (newHits.empty())
        return;
    ApplyNotes(std::move(newHits), std::move(oldHits));
}

void TDrumGrid::Quantise(bool straight)
{
    if (!Song || !Part || !HasMarks())
        return;
    std::vector<TGridMark> marks = MarkedNotes();
    // The straight form uses the current start grid, the other one eighth triplets whatever the
    // resolution. At least one tick, since it is a divisor below.
    const int32_t cell = straight ? Cell() : std::max<int32_t>(1, lengths_.EighthTriplet);
    if (!straight)
        std::reverse(marks.begin(), marks.end());
    const int32_t length = PartLength();
    const int32_t hitLength = std::max(1, LengthGrid);
    const TNoteSpans &spans = Spans();
    TNoteList newHits, oldHits;
    std::vector<TSaveObj> remark, unchanged;
    for (const TGridMark &mark : marks) {
        const int found = spans.NoteStartingAt(mark.Start, mark.Key);
        if (found < 0)
            continue;
        int32_t bar = 0, barStart = 0;
        Song->TaktArtList.TickToBar(Part->PartStart + mark.Start, bar, barStart);
        const int32_t r = Part->PartStart + mark.Start - barStart;
        // Rounds the distance from the bar's start, then converts back to part ticks. With the
        // part at 96, a hit at 146, the bar at 192 and a cell of 48, 50 / 48 rounds to 1 and the
        // start becomes 48 + 192 - 96 = 144. Exact halves go to the even cell: 24 to 0, 72 to 96.
        const int32_t start = int32_t(std::nearbyint(double(r) / cell)) * cell + barStart - Part->PartStart;
        const int32_t end = start + hitLength;
        // Snapping can pull a hit before the part: a part at 20 in a bar from 0 would get -20.
        // Such hits, and those that would reach the part's end, stay as they are. A hit already on
        // the grid but of another length is still rewritten to the length grid.
        if (start < 0 || end >= length || (start == mark.Start && end == mark.End)) {
            unchanged.push_back({mark.Start, mark.Key});
            continue;
        }
        auto old = NoteRecord(spans[found]);
        auto hit = TNoteMsg::CreateCopy(*old);
        hit->StartTick = start;
        hit->Length = end - start;
        oldHits.push_back(std::move(old));
        newHits.push_back(std::move(hit));
        remark.push_back({start, mark.Key});
    }
    // Both lists name hits by start and key, the moved ones by their new start, so that the
    // selection can be set again after the edit.
    ApplyKeptApart(std::move(newHits), std::move(oldHits), std::move(remark), std::move(unchanged));
}
