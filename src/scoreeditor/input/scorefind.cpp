// The find tool of the frame selection: every object of the score the frame
// touches, found by the ink the page or the line was recorded with, as a
// click finds it, and marked as a click marks it. A note counts by its head
// (not by its stem or ledger lines) and is one object with every other piece
// drawn for it (tied pieces, the note again in another voice or staff).
#include "document/markedlist.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/scoreeditorbase.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_set>

namespace {

// Strict overlap: a frame that only meets an edge touches nothing.
bool FrameTouches(const TRect &box, const TRect &frame)
{
    return box.Left < frame.Right && box.Right > frame.Left && box.Top < frame.Bottom && box.Bottom > frame.Top;
}

// The ink of a note's head and what stands at it; a stem or a ledger line
// is a thin stroke.
bool NoteHeadInk(const TRect &box)
{
    const int64_t w = box.Right - box.Left, h = box.Bottom - box.Top;
    return w > 0 && h > 0 && w * 4 > h && h * 4 > w;
}

// The note a drawn item stands for: its note-on with the staff's track, or
// without one its start and key there.
using TDrawnNoteKey = std::tuple<const void *, int32_t, int32_t, int>;

}  // namespace

void TScoreEditorBase::MarkInFrame(const TRecording_Canvas &painted, int page, QRect frame,
                                   std::vector<TMarkPlace> &marks)
{
    frame = frame.normalized();
    const TRect area{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    MarkDrawnWhere(painted, page, marks, [&area](const TRecordedOperation &op, int32_t) {
        return (op.Item.Kind != pkNote || NoteHeadInk(op.Box)) && FrameTouches(op.Box, area);
    });
}

void TScoreEditorBase::MarkNotesOfTrack(const TRecording_Canvas &painted, int page, int32_t track,
                                        std::vector<TMarkPlace> &marks)
{
    MarkDrawnWhere(painted, page, marks, [track](const TRecordedOperation &op, int32_t noteTrack) {
        return op.Item.Kind == pkNote && NoteHeadInk(op.Box) && (track < 0 || noteTrack == track);
    });
}

void TScoreEditorBase::MarkDrawnWhere(const TRecording_Canvas &painted, int page, std::vector<TMarkPlace> &marks,
                                      const std::function<bool(const TRecordedOperation &, int32_t)> &takes)
{
    // The track of each staff bar, looked up once.
    std::map<std::pair<int32_t, int32_t>, int32_t> tracks;
    const auto noteKey = [this, &tracks](const TPaintedItem &item) {
        const auto *note = static_cast<const TNoteItem *>(item.Object);
        const auto [at, added] = tracks.try_emplace({item.Bar, item.Staff}, -1);
        if (added)
            if (const TBarPlace place = PlaceOfScoreBar(item.Bar); place.Page && Geometry()) {
                const TPageLineObject &line = Geometry()->Line(place.Page, place.Line);
                if (item.Staff >= 0 && item.Staff < line.StaffCount() && line.Staff(item.Staff)->PrintTrack)
                    at->second = line.Staff(item.Staff)->PrintTrack->TrackNr;
            }
        const int32_t track = at->second;
        return note->Source ? TDrawnNoteKey{note->Source, track, 0, 0}
                            : TDrawnNoteKey{nullptr, track, note->SourceTick, int(note->Key)};
    };
    // The objects marked already, with every piece of their notes.
    std::unordered_set<const void *> taken;
    for (int i = 0; i < FSelection.Count(); ++i) {
        const TMarkedObjBase &item = *FSelection.Marked(i);
        taken.insert(MarkedObject(item));
        if (item.Kind == mkNote)
            for (const TNoteItem *piece : static_cast<const TMarkedNotenObj &>(item).LinkedNotes)
                taken.insert(piece);
    }
    const auto isTaken = [&taken](const void *object) { return taken.count(object) > 0; };
    // Every piece drawn for each note, in the order drawn.
    std::map<TDrawnNoteKey, std::vector<TNoteItem *>> pieces;
    for (const TRecordedOperation &op : painted.Operations())
        if (op.Item.Kind == pkNote && op.Item.Object) {
            std::vector<TNoteItem *> &of = pieces[noteKey(op.Item)];
            auto *note = static_cast<TNoteItem *>(const_cast<void *>(op.Item.Object));
            if (std::find(of.begin(), of.end(), note) == of.end())
                of.push_back(note);
        }
    // What the frame touches, each object once, in the order drawn.
    std::vector<const TRecordedOperation *> found;
    std::unordered_set<const void *> seen;
    for (const TRecordedOperation &op : painted.Operations()) {
        if (!MarkableKind(op.Item.Kind) || !op.Item.Object || seen.count(op.Item.Object))
            continue;
        if (!takes(op, op.Item.Kind == pkNote ? std::get<1>(noteKey(op.Item)) : -1))
            continue;
        seen.insert(op.Item.Object);
        found.push_back(&op);
    }
    for (const TRecordedOperation *op : found) {
        if (isTaken(op->Item.Object))
            continue;
        TMarkPlace mark;
        if (op->Item.Kind == pkNote) {
            const std::vector<TNoteItem *> &all = pieces[noteKey(op->Item)];
            if (std::any_of(all.begin(), all.end(), isTaken))
                continue;
            std::vector<TNoteItem *> others;
            for (TNoteItem *piece : all)
                if (piece != op->Item.Object)
                    others.push_back(piece);
            mark = MarkPaintedObject(op->Item, page, painted.WhereDrawn(op->Item.Object), &others);
            if (mark.Page)
                taken.insert(all.begin(), all.end());
        } else {
            mark = MarkPaintedObject(op->Item, page, painted);
        }
        if (mark.Page) {
            taken.insert(op->Item.Object);
            marks.push_back(mark);
        }
    }
    if (FSelection.Count() > 0)
        ReportBarSelection(true);
    update();
}
