// Selecting with the mouse in the score editors: the object under a click is
// marked (Ctrl toggles it), a click beside every object selects bars (Shift
// extends the range over pages), a rubber band marks what it touches (scorefind.cpp). The
// marks are overlay items where the objects were drawn. The editor base does
// the work on the pages or the line its geometry gives; the page editor keeps
// its recordings of what each page painted.
#include "document/markedlist.h"
#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <algorithm>

namespace {

// Which painted kinds a click takes, in the order they are preferred.
int SelectionRank(uint8_t kind)
{
    // A lower rank wins, and -1 marks a kind that a click passes over. ObjectOperationAt and
    // MarkableKind both read this table, so a kind added here also needs a case in
    // MarkPaintedObject; without one the click finds the drawing but marks nothing.
    switch (kind) {
    case pkSymbol: return 0;
    case pkLyricSyllable: return 1;
    case pkChordSymbol: case pkText: case pkStaffText: return 2;
    case pkNote: return 3;
    default: return -1;
    }
}

}  // namespace

// ---- The editor base: what both editors share ----

bool TScoreEditorBase::MarkableKind(uint8_t paintedKind)
{
    return SelectionRank(paintedKind) >= 0;
}

// Gives the address of the drawn object behind a mark, which MarkObjectAt compares with a painted
// item's address to see whether it is marked already. Kind alone decides the downcast, so it must
// agree with the item's real type. Other kinds give null, as do symbols whose element
// ForgetMarkedObjects has cleared.
const void *TScoreEditorBase::MarkedObject(const TMarkedObjBase &item)
{
    if (item.Kind == mkNote)
        return static_cast<const TMarkedNotenObj &>(item).Hit.NoteItem;
    if (IsTextKind(item.Kind))
        return static_cast<const TMarkedStringObj &>(item).Hit.Element;
    if (IsSymbolKind(item.Kind))
        return static_cast<const TMarkedSymbolObj &>(item).Hit.Element;
    return nullptr;
}

namespace {

// Compares addresses without looking into the object, so MarkPaintedObject can ask about a pointer
// taken from a recording before it reads a field of it. A null list holds nothing.
bool HoldsSymbol(const TGraficCollection *list, const void *object)
{
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Item(i) == object)
            return true;
    return false;
}

// The counterpart of HoldsSymbol for text entries. Comparing by address also keeps two entries
// with the same tick and wording apart.
bool HoldsText(const TStrCounterColl *list, const void *object)
{
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Item(i) == object)
            return true;
    return false;
}

}  // namespace

// Turns a bar's ordinal into its page, line and index within the line. Pages count from 1, so
// callers take Page 0 as "not laid out anywhere"; lines and bar indices count from 0.
TScoreEditorBase::TBarPlace TScoreEditorBase::PlaceOfScoreBar(int32_t bar) const
{
    const TEditorGeometry *g = Geometry();
    if (!g)
        return {};
    for (int p = 1; p <= g->PageCount(); ++p)
        for (int l = 0; l < g->LineCount(p); ++l) {
            const TPageLineObject &line = g->Line(p, l);
            const int count = line.Bars ? line.Bars->Count() : 0;
            // Relies on ordinals rising from line to line: a line whose last bar comes before the
            // wanted one is skipped whole. With lines ending at bars 4 and 8, bar 6 passes over
            // the first line and is searched for in the second.
            if (count == 0 || line.Bars->Bar(count - 1)->Ordinal < bar)
                continue;
            for (int b = 0; b < count; ++b)
                if (line.Bars->Bar(b)->Ordinal == bar)
                    return {p, l, b};
            // This is the first line that reaches the bar. If the bar is not in it, later lines
            // begin beyond it, so searching on would be wasted.
            return {};
        }
    return {};
}

const TRecordedOperation *TScoreEditorBase::ObjectOperationAt(const TRecording_Canvas &painted, int32_t x, int32_t y)
{
    // The drawings under the point: the preferred kind, of it the smallest
    // ink (a note head before the stem of its neighbour in a chord).
    const TRecordedOperation *best = nullptr;
    // The width is widened to 64 bits before multiplying, so large boxes cannot overflow the
    // product.
    const auto area = [](const TRect &r) { return int64_t(r.Right - r.Left) * (r.Bottom - r.Top); };
    for (const TRecordedOperation &op : painted.Operations()) {
        const int rank = SelectionRank(op.Item.Kind);
        // Boxes are half open: a point on the left or top edge is inside, one on the right or
        // bottom edge is not. Two boxes that share an edge therefore never both claim the point.
        if (rank < 0 || !op.Item.Object || x < op.Box.Left || x >= op.Box.Right || y < op.Box.Top ||
            y >= op.Box.Bottom)
            continue;
        // Rank is compared first and area only between equal ranks, so a large symbol still beats
        // a tiny note. On a full tie the earlier operation stays, because both comparisons are
        // strict.
        if (!best || rank < SelectionRank(best->Item.Kind) ||
            (rank == SelectionRank(best->Item.Kind) && area(op.Box) < area(best->Box)))
            best = &op;
    }
    return best;
}

TMarkPlace TScoreEditorBase::MarkPaintedObject(const TPaintedItem &item, int page, const TRecording_Canvas &painted)
{
    return MarkPaintedObject(item, page, item.Object ? painted.WhereDrawn(item.Object) : TRect{});
}

// Builds the mark for a painted item by locating its bar, finding the staff's print track, and
// then checking that the object belongs to a list of the song or score, except for notes, which
// are matched to a part by tick. Each refusal returns a place with Page 0 before FSelection or the
// select mode is touched, so a failed call leaves the selection as it was.
TMarkPlace TScoreEditorBase::MarkPaintedObject(const TPaintedItem &item, int page, const TRect &box,
                                               const std::vector<TNoteItem *> *tieItems)
{
    const TTapeSong *song = Song();
    if (!song || !Score() || !Geometry() || !item.Object)
        return {};
    const TBarPlace place = PlaceOfScoreBar(item.Bar);
    if (place.Page == 0)
        return {};
    const TPageLineObject &line = Geometry()->Line(place.Page, place.Line);
    if (item.Staff < 0 || item.Staff >= line.StaffCount() || !line.Staff(item.Staff)->PrintTrack)
        return {};
    const TPrintTrackObject &printTrack = *line.Staff(item.Staff)->PrintTrack;
    // These are defaults from the painted item. Notes, chords and staff texts replace the ticks
    // with their own values below, while lyrics and symbols keep the item's tick.
    TScoreHitRec hit;
    hit.Track = printTrack.TrackNr;
    hit.Tick = item.Tick;
    hit.PositionKey = item.Tick;
    hit.EditorA = place.Line;
    hit.EditorB = item.Staff;
    hit.Owner = item.Bar;
    const TPrintTrackList &staves = *Score()->PrintSection->PrintTrackList;
    // EditorE becomes the staff's index in the whole print track list, whereas EditorB is its
    // index within this line. The staff text and symbol cases copy EditorE into Track, so this
    // loop has to run before the switch.
    for (int t = 0; t < staves.Count(); ++t)
        if (staves.Track(t) == &printTrack)
            hit.EditorE = t;
    const TTrackHeader *track = song->Track(hit.Track);
    std::unique_ptr<TMarkedObjBase> marked;
    switch (item.Kind) {
    case pkNote: {
        auto *note = static_cast<TNoteItem *>(const_cast<void *>(item.Object));
        const TPart *part = nullptr;
        int index = -1;
        // The part is looked up by SourceTick, not Tick, and the same SourceTick becomes
        // PositionKey below. Hit.Tick carries the note's Tick, so the two fields of a note's hit
        // can differ.
        if (!track || !track->PartAtTick(note->SourceTick, part, index))
            return {};
        hit.NoteItem = note;
        // The list is copied and flagged only when the caller supplies one. HasTieItems lets a
        // reader tell an empty list that was given from none given at all.
        if (tieItems) {
            hit.TieItems = *tieItems;
            hit.HasTieItems = true;
        }
        hit.Key = note->Key;
        hit.Tick = note->Tick;
        hit.PositionKey = note->SourceTick;
        hit.PartIndex = index;
        auto n = std::make_unique<TMarkedNotenObj>(hit);
        n->Key = note->Key;
        marked = std::move(n);
        break;
    }
    case pkChordSymbol: case pkText: {
        auto *entry = static_cast<TStrCounter *>(const_cast<void *>(item.Object));
        // The list that holds the entry decides between chord and karaoke mark, not the painted
        // kind. An entry found in neither list is refused before its text or tick is read.
        const bool chord = HoldsText(&song->ChordList, entry);
        if (!chord && !HoldsText(&song->KaraokeList, entry))
            return {};
        hit.Element = entry;
        hit.List = chord ? &song->ChordList : &song->KaraokeList;
        hit.Text = entry->GetText();
        hit.Tick = hit.PositionKey = entry->Tick;
        marked = std::make_unique<TMarkedStringObj>(chord ? mkChordText : mkKaraoke, hit);
        break;
    }
    case pkLyricSyllable: {
        auto *entry = static_cast<TStrCounter *>(const_cast<void *>(item.Object));
        // Lyrics belong to parts, so the parts of the staff's track are searched until one holds
        // the entry. Setting Element ends the loop, which keeps PartIndex and List on that same
        // part. A null track skips the loop and leads to the refusal below.
        for (int p = 0; track && p < track->Parts->Count() && !hit.Element; ++p)
            if (HoldsText(track->Parts->Part(p)->Lyrics.get(), entry)) {
                hit.Element = entry;
                hit.PartIndex = p;
                hit.List = track->Parts->Part(p)->Lyrics.get();
            }
        if (!hit.Element)
            return {};
        hit.Text = entry->GetText();
        marked = std::make_unique<TMarkedStringObj>(mkLyric, hit);
        break;
    }
    case pkStaffText: {
        // The staff's own texts and macros: keyed by the staff's index.
        auto *entry = static_cast<TStrCounter *>(const_cast<void *>(item.Object));
        if (!HoldsText(printTrack.FreeTrackTextList.get(), entry))
            return {};
        hit.Element = entry;
        hit.List = printTrack.FreeTrackTextList.get();
        // From here Track is an index into the print track list and no longer a song track number.
        // Code that reads this hit must go by the mark's kind before using Track.
        hit.Track = hit.EditorE;
        hit.Tick = hit.PositionKey = entry->Tick;
        hit.Text = entry->GetText();
        hit.Pos = entry->Pos;
        auto text = std::make_unique<TMarkedStringObj>(entry->Macro ? mkMacroText : mkTrackText, hit);
        text->EntryTick = entry->Tick;
        text->EntryText = entry->GetText();
        text->EntryXDelta = entry->xDelta;
        text->EntryPos = entry->Pos;
        marked = std::move(text);
        break;
    }
    case pkSymbol: {
        auto *symbol = static_cast<TGraficCharCounter *>(const_cast<void *>(item.Object));
        uint8_t kind = 0;
        hit.Element = symbol;
        // The owner is sought from the widest scope to the narrowest: score, staff, then the parts
        // of the track. The owner found sets the mark's kind, the list and the meaning of Track,
        // which is -1 for a symbol of the whole score, the staff's index for a staff symbol, and
        // the song track for a part symbol.
        if (HoldsSymbol(Score()->GlobalGraficList.get(), symbol)) {
            kind = mkScoreSymbol;
            hit.List = Score()->GlobalGraficList.get();
            hit.Track = -1;
        } else if (HoldsSymbol(printTrack.TrackGraficList.get(), symbol)) {
            // A staff's own symbols are keyed by the staff's index, as its texts.
            kind = mkTrackSymbol;
            hit.List = printTrack.TrackGraficList.get();
            hit.Track = hit.EditorE;
        } else {
            for (int p = 0; track && p < track->Parts->Count() && !kind; ++p)
                if (HoldsSymbol(track->Parts->Part(p)->Symbols.get(), symbol)) {
                    kind = mkPartSymbol;
                    hit.PartIndex = p;
                    hit.List = track->Parts->Part(p)->Symbols.get();
                }
        }
        // Kind is still 0 when no list holds the symbol, so its fields are not read.
        if (!kind)
            return {};
        auto s = std::make_unique<TMarkedSymbolObj>(kind, hit);
        s->SymbolChar = symbol->Char;
        s->SymbolTick = symbol->Tick;
        s->SymbolYPos = symbol->yPos;
        marked = std::move(s);
        break;
    }
    default:
        return {};
    }
    // Line and bar index come from the layout lookup, while Spare takes the page the caller passed
    // in, which is also the page returned with the mark.
    marked->LineIndex = place.Line;
    marked->BarIndex = place.BarIndex;
    marked->Spare = page;
    // The kind is read out before the move, because marked is null once the selection has taken it
    // over.
    const uint8_t markedKind = marked->Kind;
    FSelection.InsertMarked(std::move(marked));
    FScreenSubSelectMode = item.Kind == pkNote ? ssm_Noten
                         : item.Kind == pkSymbol ? ssm_TrackSymbol
                         : item.Kind == pkStaffText ? (markedKind == mkMacroText ? ssm_MacroSymbol : ssm_TrackText)
                         : item.Kind == pkLyricSyllable ? ssm_Lyric
                         : item.Kind == pkChordSymbol ? ssm_Chord : ssm_Karaoke;
    // A QRect made from two points includes its last pixel while TRect ends before Right and
    // Bottom, hence the -1. A box from 10 to 20 becomes the points 10 and 19, still 10 wide.
    return {item.Object, page, QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1))};
}

void TScoreEditorBase::ForgetMarkedObjects()
{
    // Symbols an edit may have taken are dropped before unmarking; note items
    // live until the layout is rebuilt (which forgets the selection first), so
    // unmarking clears their marked flag.
    for (int i = 0; i < FSelection.Count(); ++i) {
        TMarkedObjBase &item = *FSelection.Marked(i);
        if (IsSymbolKind(item.Kind))
            static_cast<TMarkedSymbolObj &>(item).Hit.Element = nullptr;
    }
    FSelection.UnmarkAll();
}

// Handles a press on an object. It returns true when the press was used up by one: newly marked,
// taken out with Ctrl, or found marked already, in which case onMarked is set too. False means
// nothing was hit or the object could not be marked. The marks vector holds the overlay places and
// has to change together with FSelection.
bool TScoreEditorBase::MarkObjectAt(const TRecording_Canvas &painted, int page, int32_t x, int32_t y, bool ctrl,
                                    bool &onMarked, std::vector<TMarkPlace> &marks)
{
    onMarked = false;
    const TRecordedOperation *best = ObjectOperationAt(painted, x, y);
    if (!best)
        return false;
    const TPaintedItem item = best->Item;
    // Marked already: Ctrl takes it out, a plain press grabs the selection.
    for (int i = 0; i < FSelection.Count(); ++i)
        if (MarkedObject(*FSelection.Marked(i)) == item.Object) {
            if (ctrl) {
                // The overlay places are matched by object, not by index, since marks and
                // FSelection need not run in the same order. UnmarkAt shifts the entries that
                // follow, so the loop is left straight away.
                std::erase_if(marks, [&](const TMarkPlace &m) { return m.Object == item.Object; });
                FSelection.UnmarkAt(i);
                update();
                return true;
            }
            onMarked = true;
            FSelection.Focus = FSelection.Marked(i);
            return true;
        }
    // The old selection goes before the new mark is tried. If MarkPaintedObject then refuses the
    // object, the call returns false with the selection already empty.
    if (!ctrl) {
        ForgetMarkedObjects();
        marks.clear();
    }
    const TMarkPlace mark = MarkPaintedObject(item, page, painted);
    if (mark.Page) {
        marks.push_back(mark);
        ReportBarSelection(true);
    }
    update();
    return mark.Page != 0;
}

// Finds a note by track, source tick and key among the drawings of one page and marks the first
// that fits. A negative key accepts any note at the tick, which for a chord means the one painted
// first.
TMarkPlace TScoreEditorBase::MarkDrawnNote(const TRecording_Canvas &painted, int page, int32_t track, int32_t tick,
                                           int key)
{
    if (!Geometry())
        return {};
    for (const TRecordedOperation &op : painted.Operations()) {
        if (op.Item.Kind != pkNote || !op.Item.Object)
            continue;
        const auto *note = static_cast<const TNoteItem *>(op.Item.Object);
        if (note->SourceTick != tick || (key >= 0 && note->Key != key))
            continue;
        // The recorded bar has to lie on the page asked for, because the staff is then looked up
        // in that bar's line to compare its track number.
        const TBarPlace place = PlaceOfScoreBar(op.Item.Bar);
        if (place.Page != page)
            continue;
        const TPageLineObject &line = Geometry()->Line(place.Page, place.Line);
        if (op.Item.Staff < 0 || op.Item.Staff >= line.StaffCount() || !line.Staff(op.Item.Staff)->PrintTrack ||
            line.Staff(op.Item.Staff)->PrintTrack->TrackNr != track)
            continue;
        return MarkPaintedObject(op.Item, page, painted);
    }
    return {};
}

// Looks through every part of the track for the note nearest in reading order. The results are
// written only on success, with noteTick in song ticks rather than part ticks.
bool TScoreEditorBase::NoteNear(int32_t track, int32_t tick, int32_t &noteTick, int &key) const
{
    const TTrackHeader *header = Song() ? Song()->Track(track) : nullptr;
    if (!header || !header->Parts)
        return false;
    // The first note-on from a tick before on, else the last one before.
    bool after = false, before = false;
    int32_t next = 0, previous = 0;
    int nextKey = -1, previousKey = -1;
    for (int p = 0; p < header->Parts->Count(); ++p) {
        const TPart &part = *header->Parts->Part(p);
        for (int c = 0; part.Notes && c < part.Notes->Count(); ++c) {
            const TMidiCounter &counter = *part.Notes->Counter(c);
            const int32_t at = part.PartStart + counter.Tick;
            for (int m = 0; m < counter.Msgs.Count(); ++m) {
                const TMidiMsg &msg = *counter.Msgs.Msg(m);
                // A note-on with velocity 0 is a note-off in MIDI, so it does not count as a
                // start.
                if (msg.EffectiveStatus() != 0x90 || msg.Data2 == 0)
                    continue;
                // One tick of slack lets a note just before the position count as being at it. For
                // tick 480 and notes at 400, 479 and 600 the result is 479; with 400 alone it is
                // 400. The strict comparison keeps the first message found among notes that start
                // together.
                if (at >= tick - 1 && (!after || at < next)) {
                    after = true;
                    next = at;
                    nextKey = msg.Data1;
                } else if (at < tick - 1 && (!before || at > previous)) {
                    before = true;
                    previous = at;
                    previousKey = msg.Data1;
                }
            }
        }
    }
    if (!after && !before)
        return false;
    noteTick = after ? next : previous;
    key = after ? nextKey : previousKey;
    return true;
}

// Rebuilds the bar selection from one bar to another, in either order. The from and toBar values
// count bars from 1, while the selection stores them from 0. A system selection covers all staves
// of the line that from lies on; otherwise first and last staff are both the staff of from.
void TScoreEditorBase::SelectScoreBars(const TScoreHit &from, int32_t toBar, bool system)
{
    FBarSelection.Clear();
    FBarSelection.StaffBars = !system;
    FScreenSubSelectMode = system ? ssm_SystemBars : ssm_Bars;
    if (!from.Found() || !Geometry())
        return;
    FBarSelection.FirstStaff = system ? 0 : from.Staff;
    FBarSelection.LastStaff = system ? Geometry()->Line(from.Page, from.Line).StaffCount() - 1 : from.Staff;
    for (int32_t b = std::min(from.Bar, toBar); b <= std::max(from.Bar, toBar); ++b) {
        // Looked up bar by bar because the range may cross lines and pages. A bar without a place
        // is still appended, with number and page 0, so the range has no holes.
        const TBarPlace place = PlaceOfScoreBar(b);
        const TPageLineObject *line = place.Page ? &Geometry()->Line(place.Page, place.Line) : nullptr;
        FBarSelection.Append({b - 1, line ? line->Bars->Bar(place.BarIndex)->BarNumber : 0, place.Page});
    }
    host_.BarsSelected(FBarSelection.BarCount() > 0);
    update();
}

// Selects bars from the place already stored in FHit, so the hit must have been located before
// this call. False leaves the click to the caller, either because there is no hit or because it
// was a double click on the header.
bool TScoreEditorBase::ClickBarsAt(int32_t pressX, bool shift, bool doubleClick)
{
    if (!FHit.Found() || !Geometry())
        return false;
    const TPageLineObject &line = Geometry()->Line(FHit.Page, FHit.Line);
    const TBarInfoObject &bar = *line.Bars->Bar(FHit.BarIndex);
    // A double click on the first bar's header is the form's (score options).
    if (doubleClick && FHit.BarIndex == 0 &&
        pressX < Geometry()->LineBox(FHit.Page, FHit.Line).Left +
                     int32_t((bar.X + bar.Lead) * Geometry()->NoteSize())) {
        FScreenSubSelectMode = ssm_BarHeader;
        return false;
    }
    const bool system = FScreenSubSelectMode == ssm_SystemBars;
    const TSelectedBarList::TRange range = FBarSelection.GetRange();
    // FHit.Bar counts from 1 and the range from 0. The comparisons below use the zero-based b, and
    // 1 is added again for SelectScoreBars.
    const int32_t b = FHit.Bar - 1;
    if (shift && range.First >= 0) {
        // Extended from the range's first bar, over every page.
        TScoreHit anchor = FHit;
        // If the range's first bar has no place in the layout, the anchor stays the clicked hit,
        // and an extension then selects just the clicked bar.
        if (const TBarPlace first = PlaceOfScoreBar(range.First + 1); first.Page) {
            anchor.Page = first.Page;
            anchor.Line = first.Line;
            anchor.BarIndex = first.BarIndex;
            anchor.Bar = range.First + 1;
            anchor.Staff = std::max(0, range.FirstStaff);
        }
        // With bars 4 to 6 selected (counted from 0), a click on 2 calls for bars 3 to 7 counted
        // from 1, giving 2 to 6. A click on 9 goes from the anchor to bar 10, giving 4 to 9.
        if (b < range.First) {
            // Before the range: from the clicked bar to the range's last.
            TScoreHit from = FHit;
            // The range stays on the staff where it began, even if the Shift click landed on
            // another one.
            from.Staff = anchor.Staff;
            SelectScoreBars(from, range.Last + 1, system);
        } else if (b > range.Last) {
            SelectScoreBars(anchor, b + 1, system);
        } else {
            FBarSelection.RemoveAfter(b);
            host_.BarsSelected(FBarSelection.BarCount() > 0);
        }
        update();
        return true;
    }
    // A plain click inside the range on its staff keeps it.
    if (range.First >= 0 && b >= range.First && b <= range.Last && FHit.Staff == range.FirstStaff && !doubleClick &&
        !system) {
        update();
        return true;
    }
    SelectScoreBars(FHit, FHit.Bar, system);
    return true;
}

// ---- The page editor ----

const void *TScoreEditor::MarkedObjectOf(const TMarkedObjBase &item)
{
    return MarkedObject(item);
}

// Returns the page's recording, painting it on first use and keeping it for later clicks. The
// reference lasts until RepaintMarkedNotePages erases the page's entry, so it must not be held
// across that call.
const TRecording_Canvas &TScoreEditor::RecordPage(int page)
{
    std::unique_ptr<TRecording_Canvas> &kept = recordings_[page];
    if (!kept) {
        kept = std::make_unique<TRecording_Canvas>(LayoutDpi, rkBoxes);
        // The spare is handed over once and then reset, so two pages cannot share it. The largest
        // operation count seen so far sizes the next recording ahead of painting.
        kept->Adopt(std::move(spareRecording_));
        spareRecording_ = {};
        kept->Reserve(recordedOperations_);
        if (Geometry())
            Geometry()->RecordPage(page, *kept);
        recordedOperations_ = std::max(recordedOperations_, kept->Operations().size());
    }
    return *kept;
}

// Marks a note known by its tick instead of by a point, adding to the selection without clearing
// it. The bar is found first so that just the one page has to be recorded.
bool TScoreEditor::MarkNoteAt(int32_t track, int32_t tick, int key)
{
    const TBarPlace place = Song() ? PlaceOfScoreBar(ScorePositionBar(tick)) : TBarPlace{};
    if (place.Page == 0)
        return false;
    const TMarkPlace mark = MarkDrawnNote(RecordPage(place.Page), place.Page, track, tick, key);
    if (mark.Page == 0)
        return false;
    marks_.push_back(mark);
    update();
    return true;
}

bool TScoreEditor::MarkPainted(const TPaintedItem &item, int page, const TRect &drawn)
{
    const TMarkPlace mark = MarkPaintedObject(item, page, drawn);
    if (mark.Page)
        marks_.push_back(mark);
    return mark.Page != 0;
}

bool TScoreEditor::MarkObjectAt(int page, int32_t x, int32_t y, bool ctrl, bool &onMarked)
{
    onMarked = false;
    if (!Pages())
        return false;
    if (!ctrl)
        ghosts_.clear();
    const int before = FSelection.Count();
    const bool marked = TScoreEditorBase::MarkObjectAt(RecordPage(page), page, x, y, ctrl, onMarked, marks_);
    // A note marked now is painted marked, and its slur reports its handles.
    if (FSelection.Count() != before && FSelection.SingleMarkedNote() && FSelection.SingleMarkedNote()->NoteItem())
        RepaintMarkedNotePages();
    return marked;
}

void TScoreEditor::MarkAllNotes()
{
    if (!Song() || !Pages())
        return;
    // The loop below runs over strip_.PageCount, so the layout call comes before the count is
    // read.
    LayOutAll();
    int32_t track = HitTrackNumber();
    const int shown = std::clamp(currentPage_, 1, strip_.PageCount);
    // Without a track from the last hit, the first staff with a print track on the top line of the
    // current page supplies one.
    if (track < 0 && Pages()->LineCount(shown) > 0) {
        const TPageLineObject &line = Pages()->Line(shown, 0);
        for (int staff = 0; staff < line.StaffCount() && track < 0; ++staff)
            if (line.Staff(staff)->PrintTrack)
                track = line.Staff(staff)->PrintTrack->TrackNr;
    }
    if (track < 0)
        return;
    ForgetSelection();
    for (int page = 1; page <= strip_.PageCount; ++page)
        MarkNotesOfTrack(RecordPage(page), page, track, marks_);
    if (FSelection.Count() > 0)
        ReportBarSelection(true);
    RepaintMarkedNotePages();
}

// Throws away the pictures and recordings of the pages with marks so that they are painted anew.
// Pages() is used unchecked, so callers test it first. A page listed twice does no harm to the
// recordings, as the second erase finds nothing.
void TScoreEditor::RepaintMarkedNotePages()
{
    std::vector<int> pages;
    for (const TMarkShown &mark : marks_)
        pages.push_back(mark.Page);
    // A note taken out with Ctrl has already left marks_, so its page is reached through the page
    // of the current gesture.
    pages.push_back(gesture_.Page);
    Pages()->ForgetDrawings();
    for (const int page : pages)
        if (page > 0) {
            pictures_.DropPage(page);
            recordings_.erase(page);
        }
    update();
}

void TScoreEditor::ForgetSelection()
{
    // Notes painted marked are painted plain again.
    bool notes = false;
    // Asked before unmarking, since the selection is empty afterwards.
    for (int i = 0; i < FSelection.Count() && !notes; ++i)
        notes = FSelection.Marked(i)->Kind == mkNote && static_cast<TMarkedNotenObj *>(FSelection.Marked(i))->NoteItem();
    ForgetMarkedObjects();
    // marks_ must still be filled here, because RepaintMarkedNotePages reads the pages from it.
    // Clearing it first would leave notes painted as marked on the other pages.
    if (notes && Pages())
        RepaintMarkedNotePages();
    marks_.clear();
    ghosts_.clear();
    update();
}

void TScoreEditor::ClickBars(bool shift, bool doubleClick)
{
    ClickBarsAt(gesture_.PressX, shift, doubleClick);
}

void TScoreEditor::SelectInFrame(int page, QRect frame)
{
    MarkInFrame(RecordPage(page), page, frame, marks_);
}
