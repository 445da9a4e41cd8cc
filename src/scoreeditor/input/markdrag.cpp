// Dragging marked objects in the score editors: notes to another beat, staff
// or key, chords and karaoke texts to another beat, lyrics and symbols to
// another beat or staff; Ctrl copies. The ghosts of the marks follow the
// pointer as overlay items; the drop is one undo step, and a drop on the
// place the objects came from records nothing.
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/scoresymbols.h"
#include "editing/staffflags.h"
#include "editing/events/textoperations.h"
#include "editing/undocaptions.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"
#include "song/maps/timesigmap.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr uint32_t GhostBlue = 0xFF0000;

}  // namespace

// The last position is kept even where nothing drops, while ghosts appear only where a drop is
// possible. They shift by the raw travel: a press at (100, 50) and a pointer at (130, 40) move
// each mark by (30, -10), whatever tick or key the drop snaps to.
void TScoreEditor::DragTo(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers)
{
    gesture_.LastX = x;
    gesture_.LastY = y;
    const bool drops = SelectDragInput().DragTo(page, QPoint(x, y), modifiers & Qt::ShiftModifier);
    // The marks' ghosts at the pointer's travel.
    ghosts_.clear();
    const QPoint travel(x - gesture_.PressX, y - gesture_.PressY);
    if (drops)
        for (const TMarkShown &mark : marks_)
            ghosts_.push_back({TScoreOverlay::DragGhost, mark.Page, mark.Area.translated(travel), GhostBlue});
    update();
}

bool TScoreEditor::PressMarkHandle(int page, int32_t x, int32_t y)
{
    int mark = -1;
    const int handle = SelectDragInput().GrabHandle(page, QPoint(x, y), marks_, HandleReach(), mark);
    if (!handle)
        return false;
    // The handle number and the index into marks_ are all that the drag and release steps get, so
    // marks_ must keep its order until the release.
    gesture_.Target = uint8_t(handle);
    gesture_.Mark = mark;
    return true;
}

// Needs the index stored by PressMarkHandle, as marks_ is read with it directly. Handles from 9 up
// bend a slur and get a dotted curve; the lower ones get the resized frame.
void TScoreEditor::DragMarkHandle(int32_t x, int32_t y)
{
    gesture_.LastX = x;
    gesture_.LastY = y;
    const TMarkShown &mark = marks_[size_t(gesture_.Mark)];
    if (gesture_.Target >= 9) {
        // The slur's curve with the pulled point at the pointer's travel.
        ghosts_.clear();
        for (const QRect &dot : SlurGhost(gesture_.Target, QPoint(x - gesture_.PressX, y - gesture_.PressY), HandleReach()))
            ghosts_.push_back({TScoreOverlay::DragGhost, mark.Page, dot, GhostBlue});
        update();
        return;
    }
    ghosts_ = {{TScoreOverlay::DragGhost, mark.Page,
                ResizedMarkArea(mark.Area, gesture_.Target, QPoint(x - gesture_.PressX, y - gesture_.PressY)), GhostBlue}};
    update();
}

void TScoreEditor::ReleaseMarkHandle()
{
    ghosts_.clear();
    // The index is tested again here, because the marks may have changed between press and
    // release.
    if (!gesture_.Passed || gesture_.Mark < 0 || size_t(gesture_.Mark) >= marks_.size())
        return;
    // A copy, so the mark stays usable whatever the calls below do to marks_.
    const TMarkShown mark = marks_[size_t(gesture_.Mark)];
    if (gesture_.Target >= 9) {
        if (MoveSlurPoint(gesture_.Target, gesture_.LastX - gesture_.PressX, gesture_.LastY - gesture_.PressY))
            ForgetSelection();
        return;
    }
    LocateStaffAt(mark.Page, gesture_.LastX, gesture_.LastY);
    if (!ResizeMarkedSymbol(mark, gesture_.Target, gesture_.LastX, gesture_.LastX - gesture_.PressX,
                            gesture_.LastY - gesture_.PressY))
        return;
    ForgetSelection();
}

bool TScoreEditor::DropMarked()
{
    ghosts_.clear();
    int32_t firstTick = 0, lastTick = -1;
    const bool dropped = SelectDragInput().Drop(firstTick, lastTick);
    // Runs whether or not the drop succeeded, so an emptied selection never leaves its marks
    // behind in the editor.
    if (FSelection.Count() == 0)
        ForgetSelection();
    if (!dropped) {
        update();
        return false;
    }
    return true;
}

bool TScoreEditorBase::DeleteMarkedObjects(int32_t &firstTick, int32_t &lastTick)
{
    const TTapeSong *song = Song();
    // Starting at the opposite extremes lets touched narrow the range without a first-time case:
    // ticks 960 and 480 give 480 to 960. If nothing is touched, first stays above last, which
    // stands for an empty range.
    firstTick = INT32_MAX;
    lastTick = INT32_MIN;
    if (!song || !Score() || FSelection.Count() == 0)
        return false;
    const int arrangement = EditArrangement();
    TSongEdit edit(*song, ucDeleteNotes);
    TUndoBasisObject *step = &edit.Record();
    const auto touched = [&](int32_t tick) {
        firstTick = std::min(firstTick, tick);
        lastTick = std::max(lastTick, tick);
    };
    for (int i = 0; i < FSelection.Count(); ++i) {
        TMarkedObjBase &item = *FSelection.Marked(i);
        if (item.Kind == mkNote) {
            const auto &note = static_cast<const TMarkedNotenObj &>(item);
            // The tick counts as touched even if no record comes back, so the range can be wider
            // than what was deleted.
            touched(note.SourceTick);
            if (auto record = DoDeleteNoteAt(edit.Song(), note.Hit.Track, uint8_t(note.Key), note.SourceTick,
                                             note.Hit.PartIndex))
                step->Items.Add(std::move(record));
        } else if (item.Kind == mkChordText || item.Kind == mkKaraoke) {
            auto *entry = static_cast<TStrCounter *>(static_cast<TMarkedStringObj &>(item).Hit.Element);
            if (!entry)
                continue;
            touched(entry->Tick);
            // TakeRecordItems puts the items of a compound record straight into the step, and
            // accepts a null record.
            TakeRecordItems(*step, item.Kind == mkChordText ? DoChordEdit(edit.Song(), leDelete, *entry, nullptr)
                                                          : DoKaraokeEdit(edit.Song(), leDelete, *entry, nullptr,
                                                                          nullptr));
        } else if (item.Kind == mkLyric) {
            auto &text = static_cast<TMarkedStringObj &>(item);
            auto *entry = static_cast<TStrCounter *>(text.Hit.Element);
            if (const TPart *part = song->GetPart(text.Hit.Track, text.Hit.PartIndex); entry && part) {
                // Lyrics hold part ticks, so the part's start is added to report a song tick;
                // chords and karaoke texts above are reported as they are stored.
                touched(part->PartStart + entry->Tick);
                TakeRecordItems(*step,
                                DoPartTextEdit(edit.Song(), leDelete, text.Hit.Track, nullptr, *entry,
                                               text.Hit.PartIndex));
            }
        } else if (item.Kind == mkTrackText || item.Kind == mkMacroText) {
            auto &text = static_cast<TMarkedStringObj &>(item);
            if (auto *entry = static_cast<TStrCounter *>(text.Hit.Element)) {
                touched(entry->Tick);
                TakeRecordItems(*step, DoFreeTrackText(edit.Song(), eaDeleteText, arrangement, *entry,
                                                       text.Hit.EditorE));
            }
        } else if (IsSymbolKind(item.Kind)) {
            auto &marked = static_cast<TMarkedSymbolObj &>(item);
            auto *symbol = static_cast<TGraficCharCounter *>(marked.Hit.Element);
            if (!symbol)
                continue;
            if (item.Kind == mkScoreSymbol) {
                touched(symbol->Tick);
                TakeRecordItems(*step, DoSymbolEventEdit(edit.Song(), eaDeleteSymbol, arrangement, nullptr, *symbol));
            } else if (item.Kind == mkTrackSymbol) {
                touched(symbol->Tick);
                TakeRecordItems(*step,
                                DoStaffSymbolEdit(edit.Song(), eaDeleteSymbol, arrangement, *symbol,
                                                  marked.Hit.EditorE));
            } else if (const TPart *part = song->GetPart(marked.Hit.Track, marked.Hit.PartIndex)) {
                // The remaining symbol kinds belong to a part and are converted to song ticks like
                // lyrics. If the part is not found, the symbol is skipped.
                touched(part->PartStart + symbol->Tick);
                TakeRecordItems(*step, DoPartSymbolEdit(edit.Song(), eaDeleteSymbol, arrangement, *symbol,
                                                        marked.Hit.PartIndex, marked.Hit.Track));
            }
        }
    }
    // The marks point at the entries this edit deletes, so they are dropped before the commit. The
    // tick range is already filled in, even if the commit then returns false.
    ForgetMarkedObjects();
    return edit.Commit();
}

// Handles 1 to 4 are the corners clockwise from the top left, 5 to 8 the middles of the left, top,
// right and bottom sides. The squares lie outside the area and touch its edge. On a small mark
// they overlap, and the lower number wins, so a corner goes before a middle.
int TScoreEditorBase::MarkHandleAt(const TMarkPlace &mark, int32_t x, int32_t y, int32_t size)
{
    // QRect's right() and bottom() are the last pixel inside, hence the + 1: an area from 10 with
    // width 20 has right() 29 and its edge at 30. With size 6, handle 7 then covers x from 30 to
    // 36.
    const int32_t left = mark.Area.left(), top = mark.Area.top(), right = mark.Area.right() + 1,
                  bottom = mark.Area.bottom() + 1, h = size / 2;
    const int32_t mx = left + (right - left) / 2, my = top + (bottom - top) / 2;
    const QRect handles[8] = {QRect(QPoint(left - size, top - size), QPoint(left, top)),
                              QRect(QPoint(right, top - size), QPoint(right + size, top)),
                              QRect(QPoint(right, bottom), QPoint(right + size, bottom + size)),
                              QRect(QPoint(left - size, bottom), QPoint(left, bottom + size)),
                              QRect(QPoint(left - size, my - h), QPoint(left, my + h)),
                              QRect(QPoint(mx - h, top - size), QPoint(mx + h, top)),
                              QRect(QPoint(right, my - h), QPoint(right + size, my + h)),
                              QRect(QPoint(mx - h, bottom), QPoint(mx + h, bottom + size))};
    for (int i = 0; i < 8; ++i)
        if (handles[i].contains(x, y))
            return i + 1;
    return 0;
}

// ---- Slur handles ----

bool TScoreEditorBase::SlurHandlePoint(int handle, QPoint &at) const
{
    const TMarkedNotenObj *note = FSelection.SingleMarkedNote();
    if (!note || handle < 9 || handle > 16 || !Geometry())
        return false;
    // The note carries two slurs of four points each, so handle 13 reads Points[4], the first
    // point of the second slur. A point equal to a default one counts as absent and offers no
    // handle.
    const TControlPoint &point = note->Points[size_t(handle - 9)];
    if (point == TControlPoint{})
        return false;
    const double z = Geometry()->PaintZoom();
    at = QPoint(int(std::lround(point.X * z)), int(std::lround(point.Y * z)));
    return true;
}

std::vector<QRect> TScoreEditorBase::SlurGhost(int handle, QPoint travel, int32_t size) const
{
    // The curve through the four points, the pulled one moved, as a dotted
    // line, and the pulled point's square.
    const int first = handle <= 12 ? 9 : 13;
    std::array<QPointF, 4> p;
    // All four points are needed for a curve; one absent point gives an empty ghost.
    for (int k = 0; k < 4; ++k) {
        QPoint at;
        if (!SlurHandlePoint(first + k, at))
            return {};
        p[size_t(k)] = QPointF(first + k == handle ? at + travel : at);
    }
    // Both ends are included, so 24 steps give 25 dots. The weights are those of a cubic Bézier
    // curve: at i = 12, t is 0.5 and the points count 1/8, 3/8, 3/8 and 1/8.
    constexpr int Dots = 24;
    std::vector<QRect> ghost;
    for (int i = 0; i <= Dots; ++i) {
        const double t = double(i) / Dots, u = 1 - t;
        const QPointF at = u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
        ghost.emplace_back(at.toPoint(), QSize(2, 2));
    }
    // The square reaches size pixels to each side, the same reach SlurHandleAt tests, so it shows
    // the area that can be grabbed.
    const QPoint pulled = p[size_t(handle - first)].toPoint();
    ghost.emplace_back(pulled - QPoint(size, size), pulled + QPoint(size, size));
    return ghost;
}

int TScoreEditorBase::SlurHandleAt(int32_t x, int32_t y, int32_t size) const
{
    QPoint at;
    // Where handles overlap, the lowest number is taken, so the first slur goes before the second.
    for (int handle = 9; handle <= 16; ++handle)
        if (SlurHandlePoint(handle, at) && std::abs(x - at.x()) <= size && std::abs(y - at.y()) <= size)
            return handle;
    return 0;
}

bool TScoreEditorBase::MoveSlurPoint(int handle, int32_t dx, int32_t dy)
{
    const TTapeSong *song = Song();
    const TMarkedNotenObj *marked = FSelection.SingleMarkedNote();
    if (!song || !Score() || !marked || !Geometry() || handle < 9 || handle > 16)
        return false;
    // Handles 9 to 12 give group 0 and 13 to 16 group 1. Handle 14 therefore reads its slur's
    // start and end from SlurValues[2] and [3].
    const size_t group = size_t(handle - 9) / 4;
    const int32_t start = marked->SlurValues[group * 2], end = marked->SlurValues[group * 2 + 1];
    const TTrackHeader *header = song->Track(marked->Hit.Track);
    const TPart *part = nullptr;
    int index = -1;
    // A negative start or an end before it means there is no slur to move.
    if (start < 0 || end < start || !header || !header->PartAtTick(start, part, index) || !part->Notes)
        return false;
    // The slur starts at a note-on of its first tick and reaches its last one.
    const int32_t arrangement = CurrentArrangement();
    int key = -1;
    for (int c = 0; c < part->Notes->Count() && key < 0; ++c) {
        const TMidiCounter &counter = *part->Notes->Counter(c);
        if (part->PartStart + counter.Tick != start)
            continue;
        for (int m = 0; m < counter.Msgs.Count() && key < 0; ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            // A note-on with Data2 of 0 is a note-off by MIDI convention, so it cannot start a
            // slur.
            if (msg.EffectiveStatus() != 0x90 || msg.Data2 == 0 || !msg.Attributes)
                continue;
            const auto *bow = dynamic_cast<const TBogenAttribut *>(msg.Attributes->GetAttribut(arrangement, true, akBogen));
            // Several notes can start at this tick, so the slur's length picks the right one: from
            // 1440 to 1920 the attribute must hold 480.
            if (bow && bow->TickDelta == end - start)
                key = msg.Data1;
        }
    }
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (key < 0 || !part->Notes->FindNoteStartingAt(start - part->PartStart, key, on, off, onTick, offTick) || !on)
        return false;
    // The change is made on a note built from the found pair and handed to the edit. Its length is
    // kept at 1 or more, and a missing note-off gives a release value of 0.
    auto note = std::make_unique<TNoteMsg>(uint8_t(key), on->Data2, off ? off->Data2 : uint8_t(0), onTick,
                                           std::max<int32_t>(1, offTick - onTick), on->GetFlags(), on->Attributes.get(), -1);
    TBogenAttribut *bow = note->FindBowAttr(arrangement, true);
    if (!bow)
        return false;
    // Score units: the painter scales a small staff's heights by 0.7.
    const double z = Geometry()->PaintZoom();
    const TPrintTrackObject *staff = Score()->PrintSection->PrintTrackList->TrackAt(marked->Hit.EditorE);
    const double g = staff && staff->SmallNote ? 0.7 * z : z;
    // The travel comes in pixels and is stored in score units. At zoom 2, 30 pixels across become
    // 15 units; on a small staff 14 pixels down are divided by 1.4 and become 10. A pull that
    // rounds to nothing in both directions records no step.
    const int32_t ux = int32_t(std::lround(dx / z)), uy = int32_t(std::lround(dy / g));
    if (ux == 0 && uy == 0)
        return false;
    // The rows follow the handle order, end, two control points, end, as SlurGhost draws them.
    // Handle 14 gives row 1, the first control point.
    int32_t *const fields[4][2] = {{&bow->BowP1X, &bow->BowP1Y},
                                   {&bow->AnkerP1X, &bow->AnkerP1Y},
                                   {&bow->AnkerP2X, &bow->AnkerP2Y},
                                   {&bow->BowP2X, &bow->BowP2Y}};
    const size_t point = size_t(handle - 9) % 4;
    *fields[point][0] += ux;
    *fields[point][1] += uy;
    TNoteList notes;
    notes.push_back(std::move(note));
    TSongEdit edit(*song, ucEditScore);
    DoChangeNotes(edit.Record(), notes, edit.Song(), EditedPart(edit, marked->Hit.Track, *part), index,
                  marked->Hit.Track);
    return edit.Commit();
}

// Uses the numbering of MarkHandleAt: a corner moves two sides, a middle handle one. Handle 1 with
// travel (5, -3) moves left by 5 and top by -3. A side pulled past its opposite gives a flipped
// rectangle, which normalized() turns round.
QRect TScoreEditorBase::ResizedMarkArea(QRect area, int handle, QPoint travel)
{
    if (handle == 1 || handle == 4 || handle == 5)
        area.setLeft(area.left() + travel.x());
    if (handle == 2 || handle == 3 || handle == 7)
        area.setRight(area.right() + travel.x());
    if (handle == 1 || handle == 2 || handle == 6)
        area.setTop(area.top() + travel.y());
    if (handle == 3 || handle == 4 || handle == 8)
        area.setBottom(area.bottom() + travel.y());
    return area.normalized();
}

bool TScoreEditorBase::ResizeMarkedSymbol(const TMarkPlace &mark, int handle, int32_t x, int32_t dx, int32_t dy)
{
    if (!Score() || handle < 1 || handle > 8)
        return false;
    for (int i = 0; i < FSelection.Count(); ++i) {
        TMarkedObjBase &item = *FSelection.Marked(i);
        // The mark is matched by its object's address, and only score and staff symbols can be
        // resized; for other kinds the search goes on and ends in false.
        if (MarkedObject(item) != mark.Object || (item.Kind != mkScoreSymbol && item.Kind != mkTrackSymbol))
            continue;
        const auto &marked = static_cast<const TMarkedSymbolObj &>(item);
        const int32_t track = item.Kind == mkScoreSymbol ? -1 : marked.Hit.EditorE;
        const TGraficCollection *list = static_cast<const TGraficCollection *>(marked.Hit.List);
        // ApplySymbolResize takes a list index, so the object is looked up in its own list; a null
        // list skips the search. Track -1 stands for a score symbol, which belongs to no staff.
        for (int k = 0; list && k < list->Count(); ++k)
            if (list->Item(k) == mark.Object)
                return ApplySymbolResize(track, k, x, dx, dy, handle);
    }
    return false;
}
