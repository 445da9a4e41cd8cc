// The note operations of the grids: merging a note into the notes of its
// key, moving and copying the marked notes, changing their lengths, and
// quantising one note straight or with swing. Every operation keeps the
// notes of one key apart: what would overlap merges into one note.
#include "sequencer/noteeditor/notegrid.h"

#include "document/song.h"
#include "editing/windowstate.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrfamily.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds to the nearest multiple of the grid; under the default rounding mode a tie goes to the
// even multiple. With a grid of 40, 60 ticks give 80, but 100 ticks are 2.5 steps and also give
// 80. The division is done in double, so negative ticks round to the nearest line too. The grid
// must not be 0, which the callers check first.
int32_t RoundToGrid(double ticks, int32_t grid)
{
    return int32_t(std::nearbyint(ticks / grid)) * grid;
}

}  // namespace

// ---- The working notes of an edit -----------------------------------------------------

TFirstGridWindow::TMergeWork::TMergeWork(TFirstGridWindow &grid, bool withoutMarks)
    : grid_(grid), withoutMarks_(withoutMarks)
{
    // Only a move needs these keys. They are looked up with a binary search, so they must be in
    // ascending order.
    if (withoutMarks)
        marked_ = grid.MarkKeys();
}

// Builds the list of a key on its first use and then hands out that same list, so each merge sees
// what earlier merges of this edit did to the key. The part itself is not touched. A key outside 0
// to 127 is read as the nearest valid one, so callers that must refuse it check beforehand.
std::vector<TFirstGridWindow::TMergeWork::TNote> &TFirstGridWindow::TMergeWork::Key(int key)
{
    const size_t k = size_t(std::clamp(key, 0, 127));
    if (built_[k])
        return keys_[k];
    built_[k] = true;
    const TNoteSpans &spans = grid_.Spans();
    for (int32_t index : spans.NotesOfKey(int(k))) {
        const TNoteSpan &s = spans[index];
        // Exactly the marked notes leave a move's notes; a chord is several.
        if (withoutMarks_ && std::binary_search(marked_.begin(), marked_.end(), MarkKey(s.Start, s.Key)))
            continue;
        keys_[k].push_back({s.Start, s.End, s.Velocity, s.OffVelocity, s.Flags, AttributesOf(s.Start, s.Key)});
    }
    return keys_[k];
}

// Puts a marked note that could not move back into the working notes, so that notes merged later
// in the same edit meet it. A mark without a note at its start and key adds nothing.
void TFirstGridWindow::TMergeWork::Restore(const TGridMark &mark)
{
    std::vector<TNote> &notes = Key(mark.Key);
    const TNoteSpans &spans = grid_.Spans();
    const int found = spans.NoteStartingAt(mark.Start, mark.Key);
    if (found < 0)
        return;
    const TNoteSpan &s = spans[found];
    TNote note{s.Start, s.End, s.Velocity, s.OffVelocity, s.Flags, AttributesOf(s.Start, s.Key)};
    // The list has to stay sorted by start, because the merge searches it with upper_bound.
    auto at = std::upper_bound(notes.begin(), notes.end(), note.Start,
                               [](int32_t tick, const TNote &n) { return tick < n.Start; });
    notes.insert(at, note);
}

// Finds the attributes of the note-on that lies at exactly this tick and key. The pointer still
// belongs to the message in the part, so it is good only until the part's notes change; null means
// no such note or no attributes.
const TAttributeList *TFirstGridWindow::TMergeWork::AttributesOf(int32_t start, int key) const
{
    const TPart *part = grid_.Part;
    if (!part || !part->Notes)
        return nullptr;
    const TMidiList *msgs = nullptr;
    if (part->Notes->MsgsAt(start, msgs) != tsrAtTick || !msgs)
        return nullptr;
    for (int j = 0; j < msgs->Count(); ++j) {
        const TMidiMsg *m = msgs->Msg(j);
        if (m->Data1 == key && m->EffectiveStatus() == 0x90)
            return m->Attributes.get();
    }
    return nullptr;
}

// The working note has no key of its own, so the caller passes the key the note had in the part.
// Start and end become start and length here.
std::unique_ptr<TNoteMsg> TFirstGridWindow::TMergeWork::OldRecord(const TNote &note, int key) const
{
    return std::make_unique<TNoteMsg>(uint8_t(key), note.Velocity, note.OffVelocity, note.Start,
                                      note.End - note.Start, note.Flags, note.Attributes, -1);
}

// Hands over the notes that survived the edit. A slot is null when a later merge swallowed the
// note placed there. Fresh is an index into these slots, so this is called once, after the last
// merge.
TNoteList TFirstGridWindow::TMergeWork::TakeNewNotes()
{
    TNoteList notes;
    for (auto &note : NewNotes)
        if (note)
            notes.push_back(std::move(note));
    NewNotes.clear();
    return notes;
}

// ---- Merging ---------------------------------------------------------------------------

TFirstGridWindow::TMergeResult TFirstGridWindow::MergeNewNote(TMergeWork &work, int32_t &start, int32_t &end,
                                                                int32_t lastTick, int key, int velocity,
                                                                int offVelocity, bool quantise,
                                                                const TMergeWork::TNote *source)
{
    // Key() would clamp such a key and merge the note into key 0 or 127, so it is refused here.
    if (key < 0 || key > 127)
        return TMergeResult::Dropped;
    if (quantise) {
        int32_t s = start, e = end;
        QuantiseNote(key, start, end, s, e, false);
        start = s;
        end = e;
    }
    std::vector<TMergeWork::TNote> &notes = work.Key(key);
    // The note covering a tick; where one ends and the next starts, the one starting there.
    auto cover = [&](int32_t tick) -> int {
        auto after = std::upper_bound(notes.begin(), notes.end(), tick,
                                      [](int32_t t, const TMergeWork::TNote &n) { return t < n.Start; });
        for (int i = int(after - notes.begin()) - 1; i >= 0 && i >= int(after - notes.begin()) - 2; --i)
            if (notes[size_t(i)].Start <= tick && tick <= notes[size_t(i)].End)
                return i;
        return -1;
    };
    int32_t from = start, to = end;
    uint8_t onVelocity = uint8_t(velocity), endVelocity = uint8_t(offVelocity);
    uint16_t flags = source ? source->Flags : 0;
    const TAttributeList *attributes = source ? source->Attributes : nullptr;
    const int a = cover(from);
    const int b = cover(to);
    if (a >= 0) {
        const auto &n = notes[size_t(a)];
        // Both ends lie in the same note, so the new one adds nothing and the working notes stay
        // as they are.
        if (b == a)
            return TMergeResult::Inside;
        // The earlier note sets the sound and the start. If the end reaches a second note, that
        // one gives the release velocity and the end: with notes 0 to 100 and 150 to 250, a new
        // note 80 to 200 becomes 0 to 250.
        onVelocity = n.Velocity;
        endVelocity = n.OffVelocity;
        flags = n.Flags;
        attributes = n.Attributes;
        from = n.Start;
        if (b >= 0) {
            endVelocity = notes[size_t(b)].OffVelocity;
            to = notes[size_t(b)].End;
        }
    } else if (b >= 0) {
        const auto &n = notes[size_t(b)];
        onVelocity = n.Velocity;
        endVelocity = n.OffVelocity;
        flags = n.Flags;
        attributes = n.Attributes;
        to = n.End;
    } else {
        // Neither end touches a note, but the new one may enclose some. The first of them gives
        // its velocity, flags and attributes, while the new note keeps its own start, end and
        // release velocity.
        for (const auto &n : notes)
            if (n.Start >= from && n.Start <= to) {
                onVelocity = n.Velocity;
                flags = n.Flags;
                attributes = n.Attributes;
                break;
            }
    }
    // This is tested on the merged range and before any list is changed, so a dropped note leaves
    // the working notes as they were.
    if (from < 0 || to > lastTick || to <= from)
        return TMergeResult::Dropped;
    // The notes it replaces: those it covers, and those starting inside it.
    std::vector<size_t> replaced;
    for (size_t i = 0; i < notes.size(); ++i)
        if (int(i) == a || int(i) == b || (notes[i].Start >= from && notes[i].Start <= to))
            replaced.push_back(i);
    // The new note's attributes are copied before the notes they came from
    // leave: a note this edit placed takes its attributes with it.
    auto record = std::make_unique<TNoteMsg>(uint8_t(key), onVelocity, endVelocity, from, to - from, flags,
                                             attributes, -1);
    TNoteList olds;
    for (size_t i : replaced) {
        const TMergeWork::TNote &n = notes[i];
        // Fresh is the slot of a note this edit placed. Such a note was never in the part, so it
        // must not appear among the old notes to be removed.
        if (n.Fresh >= 0)
            work.NewNotes[size_t(n.Fresh)].reset();   // placed by this edit: it goes again
        else
            olds.push_back(work.OldRecord(n, key));
    }
    // The indexes are in ascending order; erasing from the back keeps the remaining ones valid.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        notes.erase(notes.begin() + std::ptrdiff_t(*it));
    for (auto &old : olds)
        work.OldNotes.push_back(std::move(old));
    // The working note points at the new record's own attributes, which live as long as its slot
    // is filled. The slot number is taken before the push_back below, and slots are emptied rather
    // than erased, so the numbers never shift.
    TMergeWork::TNote placed{from, to, onVelocity, endVelocity, flags, record->Attributes.get(),
                             int(work.NewNotes.size())};
    notes.insert(std::upper_bound(notes.begin(), notes.end(), from,
                                  [](int32_t t, const TMergeWork::TNote &n) { return t < n.Start; }),
                 placed);
    work.NewNotes.push_back(std::move(record));
    // The caller gets the merged range back, since the mark has to be set on the start the note
    // really has now.
    start = from;
    end = to;
    return TMergeResult::Placed;
}

// Carries out an edit: a plain insert when no note leaves, otherwise a replacement, which with no
// new notes amounts to a deletion. Both lists are given away.
void TFirstGridWindow::ApplyNotes(TNoteList newNotes, TNoteList oldNotes)
{
    if (!owner_ || (newNotes.empty() && oldNotes.empty()))
        return;
    // Only the notes that go and come are painted again.
    std::vector<TRect> touched;
    // The records count ticks from the start of the part, the rectangles from the start of the
    // song. They are worked out now because the lists are moved away below.
    const int64_t partStart = PartStartTick();
    for (const TNoteList *list : {&newNotes, &oldNotes})
        for (const auto &note : *list)
            touched.push_back(NoteRect(partStart + note->StartTick, partStart + note->StartTick + note->Length,
                                       note->Key));
    if (oldNotes.empty())
        owner_->NoteEdit(neInsert, GridKind, HasDevice(), std::move(newNotes), Part, TrackNr);
    else
        owner_->ReplaceNotes(GridKind, TrackNr, std::move(newNotes), std::move(oldNotes), Part);
    // The cached spans describe the notes before the edit, so they go before anything is painted
    // again.
    spanCache_.Clear();
    for (const TRect &r : touched)
        if (r.Right > r.Left)
            InvalidateArea(r);
}

// Turns a span into a full note record. The working notes serve only to look up the attributes, so
// the marks are not collected and the grid is not changed despite the cast.
std::unique_ptr<TNoteMsg> TFirstGridWindow::NoteRecord(const TNoteSpan &span) const
{
    TMergeWork lookup(const_cast<TFirstGridWindow &>(*this), false);
    return std::make_unique<TNoteMsg>(span.Key, span.Velocity, span.OffVelocity, span.Start, span.End - span.Start,
                                      span.Flags, lookup.AttributesOf(span.Start, span.Key), -1);
}

TNoteList TFirstGridWindow::MarkedNoteRecords() const { return NotesOfMarks(MarkedNotes()); }

TNoteList TFirstGridWindow::PartNoteRecords()
{
    TNoteList list;
    if (Part)
        for (const TNoteSpan &span : Spans().All())
            list.push_back(NoteRecord(span));
    return list;
}

// Marks whose note can't be found are skipped, so the result may be shorter than the marks and its
// indexes need not match theirs.
TNoteList TFirstGridWindow::NotesOfMarks(const std::vector<TGridMark> &marks) const
{
    TNoteList list;
    const TNoteSpans &spans = const_cast<TFirstGridWindow *>(this)->Spans();
    for (const TGridMark &mark : marks) {
        const int found = spans.NoteStartingAt(mark.Start, mark.Key);
        if (found >= 0)
            list.push_back(NoteRecord(spans[found]));
    }
    return list;
}

// ---- Moving and copying --------------------------------------------------------------

int32_t TFirstGridWindow::DragColumns(int32_t dx, int32_t dy)
{
    // A mostly vertical drag with a small sideways slip counts as purely vertical. With a dead
    // zone of 4 pixels, a drag of 3 across and 20 down gives 0 columns, while 3 across and 2 down
    // still gives 3.
    return std::abs(dx) <= DeadZonePixels && std::abs(dy) > std::abs(dx) ? 0 : dx;
}

void TFirstGridWindow::MoveMarkedNotes(int32_t x, int32_t y, bool move, bool eraseGhosts)
{
    // The feedback goes even when the mouse has not moved, so this comes before the early return.
    if (eraseGhosts)
        ClearDragFeedback();
    if (x == DownPoint.X && y == DownPoint.Y)
        return;
    const int32_t columns = DragColumns(x - DownPoint.X, y - DownPoint.Y);
    // The row division drops the remainder towards zero: with rows 10 pixels high, 19 pixels down
    // is one row and 9 pixels up is none.
    MoveMarkedNotesBy(SaturatedTick(std::nearbyint(columns * TicksPerPixel)),
                      RowHeight > 0 ? (y - DownPoint.Y) / RowHeight : 0, move, true);
}

// Moves or copies the marked notes by ticks and rows. Each one is merged into shared working
// notes, and the part changes only once, at the end.
void TFirstGridWindow::MoveMarkedNotesBy(int32_t delta, int32_t rows, bool move, bool snap)
{
    if (!Song || !Part || (delta == 0 && rows == 0))
        return;
    const std::vector<TGridMark> marks = MarkedNotes();
    if (marks.empty())
        return;
    // For a move the marked notes are taken out first, so they don't merge with their own old
    // places or with each other's. For a copy they stay, and a copy can merge with its original.
    TMergeWork work(*this, move);
    const int32_t length = PartLength();
    const int32_t last = length - 1;
    std::vector<TSaveObj> remark;
    bool auditioned = false;
    for (const TGridMark &mark : marks) {
        int32_t start = mark.Start + delta;
        int32_t end = 0;
        int key = mark.Key;
        bool dropped = false;
        if (GridKind == gkDrumGrid) {
            // Drum notes always snap, even when only the row changes, and keep their length. One
            // that would stick out of the part is dropped, not cut.
            const int32_t grid = std::max(1, StartGrid);
            start = RoundToGrid(start, grid);
            end = start + (mark.End - mark.Start);
            dropped = start < 0 || end >= length;
            const int index = DrumRowOfKey(mark.Key);
            // The step is taken in rows and then turned back into a key, since the drum rows have
            // their own mapping to keys. A negative key means there is nowhere to land.
            const int target = index >= 0 ? DrumKeyOfRow(index + rows) : -1;
            if (target < 0)
                dropped = true;
            else
                key = target;
        } else {
            // Rows count downwards and keys upwards, hence the minus. Clamping gathers notes at
            // the edge: keys 2 and 4 moved down five rows both become 0, and merge if their times
            // meet.
            key = std::clamp(mark.Key - rows, 0, 127);
            // A purely vertical move is not quantised, so a note played off the grid keeps its
            // timing when only its pitch changes.
            if (delta != 0 && (snap || AutoQuantise)) {
                int32_t s = start, e = mark.End + delta;
                QuantiseNote(key, start, mark.End + delta, s, e, false);
                start = s;
                end = e;
            } else {
                end = mark.End + delta;
            }
            // Unlike drum notes, these are cut at the edges of the part: a note from -20 to 100
            // becomes 0 to 100, and one wholly before the part is dropped.
            if (start < 0) {
                if (end > 0)
                    start = 0;
                else
                    dropped = true;
            }
            if (!dropped && end >= length) {
                // The end is cut to the last tick only if the note starts more than a note gap
                // before the part's end; otherwise too little of it would remain.
                if (start < length - NoteGap())
                    end = last;
                else
                    dropped = true;
            }
        }
        const TMergeWork::TNote source{mark.Start, mark.End, mark.Velocity, 0, 0, work.AttributesOf(mark.Start, mark.Key)};
        TMergeWork::TNote moved = source;
        if (!dropped) {
            const TNoteSpans &spans = Spans();
            // The mark carries only the velocity; the release velocity and the flags come from the
            // note itself. The spans still show the old state, because nothing has been applied
            // yet.
            if (const int found = spans.NoteStartingAt(mark.Start, mark.Key); found >= 0) {
                moved.OffVelocity = spans[found].OffVelocity;
                moved.Flags = spans[found].Flags;
            }
            const TMergeResult result =
                MergeNewNote(work, start, end, last, key, mark.Velocity, moved.OffVelocity, false, &moved);
            // Inside counts as neither dropped nor placed. In a move such a note still leaves its
            // old place, absorbed by the note that covers it.
            dropped = result == TMergeResult::Dropped;
            if (result == TMergeResult::Placed) {
                if (!auditioned)
                    Audition(key, 100, 200);
                auditioned = true;
                remark.push_back({start, key});
            }
        }
        if (!move)
            continue;
        // A note that cannot land stays where it was; one that moved leaves its place.
        if (dropped)
            work.Restore(mark);
        else
            work.OldNotes.push_back(work.OldRecord(moved, mark.Key));
    }
    TNoteList newNotes = work.TakeNewNotes();
    // When no note was placed, nothing is applied, so the old notes collected so far stay in the
    // part as well.
    if (newNotes.empty()) {
        InvalidatePicture();
        return;
    }
    ApplyNotes(std::move(newNotes), std::move(work.OldNotes));
    RedrawMarks(false);
    // The marks are set after the edit because they name notes by their new start and key.
    RemarkNotes(remark);
    InvalidatePicture();
}

// ---- Lengths ------------------------------------------------------------------------------

void TFirstGridWindow::ChangeMarkedLengths(int32_t delta)
{
    if (!Song || !Part || delta == 0)
        return;
    ClearPlayedActivity(*Song);
    const TNoteSpans &spans = Spans();
    const int32_t step = lengths_.Note128th;
    // Notes are lengthened at most to a 128th before the end of the part.
    const int32_t limit = PartLength() - step;
    TNoteList newNotes, oldNotes;
    std::vector<TSaveObj> remark;
    for (const TGridMark &mark : MarkedNotes()) {
        const int found = spans.NoteStartingAt(mark.Start, mark.Key);
        if (found < 0)
            continue;
        const TNoteSpan &note = spans[found];
        // The sum is made in 64 bits, so a large delta cannot overflow.
        int64_t end = int64_t(note.End) + delta;
        const std::span<const int32_t> ofKey = spans.NotesOfKey(note.Key);
        const int position = spans.FirstOfKeyFrom(note.Key, note.End);
        if (position < int(ofKey.size())) {
            const int32_t next = spans[ofKey[size_t(position)]].Start;
            // A lengthened note stops a 128th before the next one of its key, but is never
            // shortened by this. With the next note at 200 and a step of 10, an end of 180 plus 50
            // gives 190, while an end of 195 stays at 195.
            if (end >= next)
                end = std::max<int64_t>(next - step, std::min<int64_t>(note.End, end));
        }
        if (end > limit)
            end = std::max<int64_t>(std::min<int64_t>(note.End, end), limit);
        // A note that would shrink to nothing is left alone instead of being removed.
        if (note.Start >= end || end == note.End)
            continue;
        std::unique_ptr<TNoteMsg> old = NoteRecord(note);
        auto changed = TNoteMsg::CreateCopy(*old);
        changed->Length = int32_t(end - note.Start);
        oldNotes.push_back(std::move(old));
        newNotes.push_back(std::move(changed));
        remark.push_back({note.Start, note.Key});
    }
    if (oldNotes.empty())
        return;
    ApplyNotes(std::move(newNotes), std::move(oldNotes));
    RedrawMarks(false);
    RemarkNotes(remark);
}

// ---- Quantising ---------------------------------------------------------------------------

void TFirstGridWindow::QuantiseNote(int key, int32_t start, int32_t end, int32_t &newStart, int32_t &newEnd,
                                    bool respectNeighbours) const
{
    // The results start as the original values, so the caller has usable ones on every early
    // return.
    newStart = start;
    newEnd = end;
    if (!Song || !Part)
        return;
    const int32_t partStart = Part->PartStart;
    const int32_t length = PartLength();
    const int32_t gap = NoteGap();
    int32_t bar = 0, barStart = 0;
    Song->TaktArtList.TickToBar(partStart + start, bar, barStart);
    // The grid is counted from the bar line, not from the start of the part. With the part at
    // 1000, the bar at 960 and a grid of 120, start 130 is 170 into the bar, rounds to 120 and
    // comes back as 80. A start near 0 can come out negative when the part begins off the grid; a
    // move cuts that to 0.
    const int32_t r = partStart + start - barStart;
    if (StartGrid > 0 && r != 0)
        newStart = RoundToGrid(r, StartGrid) + barStart - partStart;
    // A start rounded onto or past the last tick is taken back to one grid step before the end, or
    // an eighth without a grid.
    if (newStart >= length - 1)
        newStart = length - (StartGrid > 0 ? StartGrid : lengths_.Eighth);
    if (LengthGrid > 0) {
        // The end is rounded, not the length, and counted from the bar of the start. The gap then
        // keeps it clear of a note on the next line: with a gap of 5, an end rounded to 240
        // becomes 235.
        newEnd = RoundToGrid(double(partStart) + end - barStart, LengthGrid) + barStart - partStart - gap;
        if (newStart >= newEnd)
            newEnd = newStart + LengthGrid - gap;
    } else {
        newEnd = newStart + (end - start);
        if (newEnd >= length - 1)
            newEnd = length - lengths_.Note128th;
    }
    // A note keeps at least one tick (at low resolutions the gap can eat a short grid).
    newEnd = std::max(newEnd, newStart + 1);
    if (!respectNeighbours)
        return;
    const TNoteSpans &spans = const_cast<TFirstGridWindow *>(this)->Spans();
    const std::span<const int32_t> ofKey = spans.NotesOfKey(key);
    const int position = spans.FirstOfKeyFrom(key, start);
    // The previous note's end and the next note's start.
    const bool hasPrevious = position > 0 && spans[ofKey[size_t(position - 1)]].End <= start;
    const int32_t previous = hasPrevious ? spans[ofKey[size_t(position - 1)]].End : 0;
    int nextPosition = position;
    // Skips the note being quantised, which starts at the old start itself, so that it isn't taken
    // for its own neighbour.
    while (nextPosition < int(ofKey.size()) && spans[ofKey[size_t(nextPosition)]].Start <= start)
        ++nextPosition;
    const bool hasNext = nextPosition < int(ofKey.size());
    const int32_t next = hasNext ? spans[ofKey[size_t(nextPosition)]].Start : 0;
    // Even touching the previous note is too close, so the whole change is given up, not just the
    // start.
    if (hasPrevious && previous >= newStart) {
        newStart = start;
        newEnd = end;
        return;
    }
    if (!hasNext)
        return;
    if (newStart >= next)
        newStart = start;
    if (newEnd >= next)
        newEnd = next - newStart <= lengths_.ThirtySecond ? end : next - gap;
    newEnd = std::max(newEnd, newStart + 1);
}

// Quantises with a swing feel in bars counted in quarters and always minds the neighbours. Without
// a start grid the note stays as it is.
void TFirstGridWindow::SwingQuantiseNote(int key, int32_t start, int32_t end, int32_t &newStart,
                                         int32_t &newEnd) const
{
    newStart = start;
    newEnd = end;
    if (!Song || !Part || StartGrid <= 0)
        return;
    const int32_t partStart = Part->PartStart;
    const int32_t gap = NoteGap();
    const int32_t eighth = lengths_.Eighth;
    const int32_t triplet = lengths_.EighthTriplet;
    int32_t bar = 0, barStart = 0;
    Song->TaktArtList.TickToBar(partStart + start, bar, barStart);
    uint16_t style = 0;
    int32_t barTick = 0;
    Song->TaktArtList.BarSignature(bar, style, barTick);
    const int32_t r = partStart + start - barStart;
    // Other bars are rounded straight, with no shift towards the swung position.
    if (StyleDenominator(style) != 4) {
        if (r != 0)
            newStart = RoundToGrid(r, StartGrid) + barStart - partStart;
    } else {
        const double eighths = double(r) / eighth;
        const double fraction = eighths - std::floor(eighths);
        int32_t shifted = r;
        // Late notes are pushed on before rounding, and the first eighth of the bar has an earlier
        // threshold. With an eighth of 240, a start at 100 is 0.417 in and moves on by a
        // sixteenth; in the next eighth, 450 is 0.875 in and stays, while 460 is 0.917 in and
        // moves on by a sixteenth triplet.
        if (int32_t(eighths) == 0)
            shifted = fraction < 0.4 ? r : r + lengths_.Sixteenth;
        else
            shifted = fraction < 0.9 ? r : r + lengths_.SixteenthTriplet;
        newStart = RoundToGrid(shifted, StartGrid) + barStart - partStart;
    }
    const int32_t len = end - start;
    const bool onEighth = (partStart + newStart - barStart) % eighth == 0;
    if (LengthGrid > 0) {
        // On an eighth line the length picks the swung value. With a quarter of 480, an eighth
        // triplet of 160, a quarter triplet of 320 and a gap of 5, a length of 100 becomes 155 and
        // 200 becomes 315; a length of 300 has its end rounded to the length grid.
        if (!onEighth)
            newEnd = RoundToGrid(double(partStart) + end - barStart, LengthGrid) + barStart - partStart - gap;
        else if (len < triplet)
            newEnd = newStart + triplet - gap;
        else if (len + eighth <= lengths_.Quarter)
            newEnd = newStart + lengths_.QuarterTriplet - gap;
        else
            newEnd = RoundToGrid(double(newStart) + len + gap + partStart - barStart, LengthGrid) + barStart - partStart -
                     gap;
        if (newEnd <= newStart)
            newEnd = newStart + triplet - gap;
    } else {
        newEnd = newStart + len;
        const auto eighthsOf = [&](int32_t tick) { return (partStart + tick - barStart) / eighth; };
        // Moving the start may carry the end over an eighth line it did not reach before; then the
        // old end stays. With eighths of 240 in the bar, 200 to 700 moved to 240 would end at 740,
        // past the line at 720, so it ends at 700.
        if (eighthsOf(end) < eighthsOf(newEnd) && eighthsOf(end) > eighthsOf(newStart))
            newEnd = end;
    }
    newEnd = std::max(newEnd, newStart + 1);
    const TNoteSpans &spans = const_cast<TFirstGridWindow *>(this)->Spans();
    const std::span<const int32_t> ofKey = spans.NotesOfKey(key);
    const int position = spans.FirstOfKeyFrom(key, start);
    const bool hasPrevious = position > 0 && spans[ofKey[size_t(position - 1)]].End <= start;
    if (hasPrevious && spans[ofKey[size_t(position - 1)]].End >= newStart) {
        newStart = start;
        newEnd = end;
        return;
    }
    int nextPosition = position;
    while (nextPosition < int(ofKey.size()) && spans[ofKey[size_t(nextPosition)]].Start <= start)
        ++nextPosition;
    if (nextPosition >= int(ofKey.size()))
        return;
    const int32_t next = spans[ofKey[size_t(nextPosition)]].Start;
    if (newStart >= next)
        newStart = start;
    if (newEnd >= next) {
        newEnd = next - newStart <= lengths_.ThirtySecond ? end : next - gap;
        // If the next note leaves less than a sixteenth, the quantising is withdrawn altogether.
        if (newEnd - newStart < lengths_.Sixteenth) {
            newStart = start;
            newEnd = end;
        }
    }
    newEnd = std::max(newEnd, newStart + 1);
}

// ---- Changed notes kept apart -----------------------------------------------------------------

void TFirstGridWindow::ApplyKeptApart(TNoteList newNotes, TNoteList oldNotes, std::vector<TSaveObj> remark,
                                      std::vector<TSaveObj> unchanged)
{
    // The new notes, the old notes and the first entries of remark run in parallel: index i is the
    // same note in all three, so remark needs at least as many entries as there are new notes.
    if (newNotes.empty())
        return;
    const TNoteSpans &spans = Spans();
    // Notes of one key never overlap: a changed note that would reach a note
    // of its key that stays, or one changed before it, stays where it was.
    std::vector<bool> keep(newNotes.size(), true);
    // Tells whether a note in the part is leaving its place. Once its change is kept back, its old
    // place counts as occupied again.
    auto moving = [&](const TNoteSpan &s) {
        for (size_t i = 0; i < oldNotes.size(); ++i)
            if (keep[i] && oldNotes[i]->Key == s.Key && oldNotes[i]->StartTick == s.Start)
                return true;
        return false;
    };
    // The end is exclusive here, so 0 to 100 and 100 to 200 do not clash, unlike in the merge,
    // where touching notes become one.
    auto overlaps = [](int32_t s1, int32_t e1, int32_t s2, int32_t e2) { return s1 < e2 && s2 < e1; };
    // A note kept back can block another one: until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < newNotes.size(); ++i) {
            if (!keep[i])
                continue;
            const TNoteMsg &n = *newNotes[i];
            const int32_t end = n.StartTick + n.Length;
            bool clash = false;
            for (int32_t index : spans.NotesOfKey(n.Key))
                if (!moving(spans[index]) && overlaps(spans[index].Start, spans[index].End, n.StartTick, end))
                    clash = true;
            // Only earlier changes are compared, so of two that clash the first one wins.
            for (size_t j = 0; j < i && !clash; ++j)
                if (keep[j] && newNotes[j]->Key == n.Key &&
                    overlaps(newNotes[j]->StartTick, newNotes[j]->StartTick + newNotes[j]->Length, n.StartTick, end))
                    clash = true;
            if (clash) {
                keep[i] = false;
                changed = true;
            }
        }
    }
    // Goes from the back so that erasing does not shift the entries still to come. The mark is put
    // back on the old place before the old record goes.
    for (size_t i = newNotes.size(); i-- > 0;)
        if (!keep[i]) {
            remark[i] = {oldNotes[i]->StartTick, oldNotes[i]->Key};
            newNotes.erase(newNotes.begin() + std::ptrdiff_t(i));
            oldNotes.erase(oldNotes.begin() + std::ptrdiff_t(i));
        }
    if (newNotes.empty())
        return;
    // The notes left as they were keep their marks.
    remark.insert(remark.end(), unchanged.begin(), unchanged.end());
    RedrawMarks(false);
    ApplyNotes(std::move(newNotes), std::move(oldNotes));
    RemarkNotes(remark);
    InvalidatePicture();
}
