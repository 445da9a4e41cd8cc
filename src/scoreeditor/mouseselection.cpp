// Selecting with the mouse in the page editor: the object under a click is
// marked (Ctrl toggles it), a click beside every object selects bars (Shift
// extends the range over pages), a rubber band marks what it encloses. The
// marks are overlay items where the objects were drawn.
#include "document/markedlist.h"
#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <algorithm>

namespace {

// Which painted kinds a click takes, in the order they are preferred.
int SelectionRank(uint8_t kind)
{
    // A lower rank wins, and -1 means the kind cannot be selected at all. MarkObjectAt uses the
    // order, while SelectInFrame uses only the sign as a filter.
    switch (kind) {
    case pkSymbol: return 0;
    case pkLyricSyllable: return 1;
    case pkChordSymbol: case pkText: return 2;
    case pkNote: return 3;
    default: return -1;
    }
}

}  // namespace

// The object a marked item stands for, as the painters name it.
const void *TScoreEditor::MarkedObjectOf(const TMarkedObjBase &item)
{
    // Kind decides which concrete type the casts below assume, so a mark must carry the kind that
    // matches its class. The result is compared by address with the Object of painted items; other
    // kinds give nullptr.
    if (item.Kind == mkNote)
        return static_cast<const TMarkedNotenObj &>(item).Hit.NoteItem;
    if (IsTextKind(item.Kind))
        return static_cast<const TMarkedStringObj &>(item).Hit.Element;
    if (IsSymbolKind(item.Kind))
        return static_cast<const TMarkedSymbolObj &>(item).Hit.Element;
    return nullptr;
}

namespace {

bool HoldsSymbol(const TGraficCollection *list, const void *object)
{
    // The loop condition also covers a null list, which holds nothing. Only addresses are
    // compared, so the object itself is not read.
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Item(i) == object)
            return true;
    return false;
}

bool HoldsText(const TStrCounterColl *list, const void *object)
{
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Item(i) == object)
            return true;
    return false;
}

}  // namespace

const TRecording_Canvas &TScoreEditor::RecordPage(int page)
{
    // Each page is painted into its recording on the first request, and later calls get the same
    // recording back. A page number out of range yields an empty recording, in which no click or
    // frame finds anything.
    std::unique_ptr<TRecording_Canvas> &kept = recordings_[page];
    if (!kept) {
        kept = std::make_unique<TRecording_Canvas>(LayoutDpi);
        if (Pages() && page >= 1 && page <= Pages()->PageCount())
            Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return *kept; }, [](int) {});
    }
    return *kept;
}

bool TScoreEditor::MarkPainted(const TPaintedItem &item, int page, const TRecording_Canvas &where)
{
    // Turns a painted item into a mark: the bar gives the line, the staff gives the track, and the
    // object is then looked up in the song or score list that owns it. Every refusal returns
    // before marks_ and FSelection are touched, so the two gain their entries together or not at
    // all.
    TTapeSong *song = Song();
    if (!song || !Score() || !item.Object)
        return false;
    // Page 0 means the bar has no place in the layout.
    const TLinePlace place = PlaceOfBar(item.Bar);
    if (place.Page == 0)
        return false;
    const TPageLineObject &line = Pages()->Line(place.Page, place.Line);
    if (item.Staff < 0 || item.Staff >= line.StaffCount() || !line.Staff(item.Staff)->PrintTrack)
        return false;
    const TPrintTrackObject &printTrack = *line.Staff(item.Staff)->PrintTrack;
    TScoreHitRec hit;
    hit.Track = printTrack.TrackNr;
    hit.Tick = item.Tick;
    hit.PositionKey = item.Tick;
    hit.EditorA = place.Line;
    hit.EditorB = item.Staff;
    hit.Owner = item.Bar;
    // EditorE becomes the staff's index in the whole section, found by address, whereas EditorB
    // counts within the line. It keeps its default if the staff is not in the list.
    const TPrintTrackList &staves = *Score()->PrintSection->PrintTrackList;
    for (int t = 0; t < staves.Count(); ++t)
        if (staves.Track(t) == &printTrack)
            hit.EditorE = t;
    // May be null: a note is then refused, and the part searches below simply find nothing.
    TTrackHeader *track = song->Track(hit.Track);
    std::unique_ptr<TMarkedObjBase> marked;
    switch (item.Kind) {
    case pkNote: {
        auto *note = static_cast<TNoteItem *>(const_cast<void *>(item.Object));
        TPart *part = nullptr;
        int index = -1;
        // The part is looked up by the note's SourceTick, not by its Tick. The hit keeps both,
        // Tick in Tick and SourceTick in PositionKey; for the other kinds these two fields are
        // equal.
        if (!track || !track->PartAtTick(note->SourceTick, part, index))
            return false;
        hit.NoteItem = note;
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
        // The list that holds the entry decides between chord and karaoke text, not the painted
        // kind.
        const bool chord = HoldsText(&song->ChordList, entry);
        if (!chord && !HoldsText(&song->KaraokeList, entry))
            return false;
        hit.Element = entry;
        hit.List = chord ? &song->ChordList : &song->KaraokeList;
        hit.Text = entry->GetText();
        hit.Tick = hit.PositionKey = entry->Tick;
        marked = std::make_unique<TMarkedStringObj>(chord ? mkChordText : mkKaraoke, hit);
        break;
    }
    case pkLyricSyllable: {
        auto *entry = static_cast<TStrCounter *>(const_cast<void *>(item.Object));
        // The search ends at the first part whose lyrics hold the entry, because setting
        // hit.Element stops the loop.
        for (int p = 0; track && p < track->Parts->Count() && !hit.Element; ++p)
            if (HoldsText(track->Parts->Part(p)->Lyrics.get(), entry)) {
                hit.Element = entry;
                hit.PartIndex = p;
                hit.List = track->Parts->Part(p)->Lyrics.get();
            }
        if (!hit.Element)
            return false;
        hit.Text = entry->GetText();
        marked = std::make_unique<TMarkedStringObj>(mkLyric, hit);
        break;
    }
    case pkSymbol: {
        auto *symbol = static_cast<TGraficCharCounter *>(const_cast<void *>(item.Object));
        uint8_t kind = 0;
        hit.Element = symbol;
        // The owner is sought from the widest scope to the narrowest: the score, the staff's print
        // track, then each part of the track. kind stays 0 until one of them holds the symbol.
        if (HoldsSymbol(Score()->GlobalGraficList.get(), symbol)) {
            kind = mkScoreSymbol;
            hit.List = Score()->GlobalGraficList.get();
            // A symbol of the whole score belongs to no track.
            hit.Track = -1;
        } else if (HoldsSymbol(printTrack.TrackGraficList.get(), symbol)) {
            kind = mkTrackSymbol;
            hit.List = printTrack.TrackGraficList.get();
        } else {
            for (int p = 0; track && p < track->Parts->Count() && !kind; ++p)
                if (HoldsSymbol(track->Parts->Part(p)->Symbols.get(), symbol)) {
                    kind = mkPartSymbol;
                    hit.PartIndex = p;
                    hit.List = track->Parts->Part(p)->Symbols.get();
                }
        }
        if (!kind)
            return false;
        auto s = std::make_unique<TMarkedSymbolObj>(kind, hit);
        s->SymbolChar = symbol->Char;
        s->SymbolTick = symbol->Tick;
        s->SymbolYPos = symbol->yPos;
        marked = std::move(s);
        break;
    }
    default:
        return false;
    }
    marked->LineIndex = place.Line;
    marked->BarIndex = place.BarIndex;
    marked->Spare = page;
    const TRect box = where.WhereDrawn(item.Object);
    // TRect ends one past its last pixel, while a QRect built from two points includes both, hence
    // the -1: Left 10 and Right 20 become the pixels 10 to 19, width 10.
    marks_.push_back({item.Object, page, QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1))});
    FSelection.InsertMarked(std::move(marked));
    return true;
}

bool TScoreEditor::MarkObjectAt(int page, int32_t x, int32_t y, bool ctrl, bool &onMarked)
{
    // The return value tells whether the click was used up by an object; onMarked tells that the
    // object was marked already and stays so. Taking a mark out with Ctrl therefore returns true
    // with onMarked false.
    onMarked = false;
    if (!Pages())
        return false;
    // The drawings under the point: the preferred kind, of it the smallest
    // ink (a note head before the stem of its neighbour in a chord).
    const TRecording_Canvas &where = RecordPage(page);
    const TRecordedOperation *best = nullptr;
    // Widened to 64 bits before multiplying, so large boxes cannot overflow.
    const auto area = [](const TRect &r) { return int64_t(r.Right - r.Left) * (r.Bottom - r.Top); };
    for (const TRecordedOperation &op : where.Operations()) {
        const int rank = SelectionRank(op.Item.Kind);
        if (rank < 0 || !op.Item.Object || x < op.Box.Left || x >= op.Box.Right || y < op.Box.Top ||
            y >= op.Box.Bottom)
            continue;
        // Rank goes before size: a large symbol beats a small note. On equal rank and area the
        // drawing recorded first stays, since both comparisons are strict.
        if (!best || rank < SelectionRank(best->Item.Kind) ||
            (rank == SelectionRank(best->Item.Kind) && area(op.Box) < area(best->Box)))
            best = &op;
    }
    if (!best)
        return false;
    const TPaintedItem item = best->Item;
    // Marked already: Ctrl takes it out, a plain press grabs the selection.
    for (int i = 0; i < FSelection.Count(); ++i)
        if (MarkedObjectOf(*FSelection.Marked(i)) == item.Object) {
            if (ctrl) {
                // The overlay and the mark go together. The function returns at once, as the
                // removal shifts the indexes this loop runs over.
                std::erase_if(marks_, [&](const TMarkShown &m) { return m.Object == item.Object; });
                FSelection.UnmarkAt(i);
                update();
                return true;
            }
            onMarked = true;
            FSelection.Focus = FSelection.Marked(i);
            return true;
        }
    // Without Ctrl the new mark replaces the old ones. They are dropped before MarkPainted runs,
    // so they are gone even if it refuses the item.
    if (!ctrl)
        ForgetSelection();
    const bool marked = MarkPainted(item, page, where);
    if (marked) {
        // The sub-mode follows the object marked last, also when Ctrl adds it to marks of other
        // kinds.
        FScreenSubSelectMode = item.Kind == pkNote ? ssm_Noten
                             : item.Kind == pkSymbol ? ssm_TrackSymbol
                             : item.Kind == pkLyricSyllable ? ssm_Lyric
                             : item.Kind == pkChordSymbol ? ssm_Chord : ssm_Karaoke;
        ReportBarSelection(true);
    }
    update();
    return marked;
}

void TScoreEditor::ForgetSelection()
{
    // Links to objects an edit may have taken are dropped before unmarking.
    for (int i = 0; i < FSelection.Count(); ++i) {
        // The casts rely on Kind, as in MarkedObjectOf. Once the links are null, unmarking has no
        // note or symbol left to reach through them.
        TMarkedObjBase &item = *FSelection.Marked(i);
        if (item.Kind == mkNote) {
            auto &note = static_cast<TMarkedNotenObj &>(item);
            note.Hit.NoteItem = nullptr;
            note.Hit.TieItems.clear();
            note.LinkedNotes.clear();
        } else if (IsSymbolKind(item.Kind)) {
            static_cast<TMarkedSymbolObj &>(item).Hit.Element = nullptr;
        }
    }
    // marks_ keeps raw object addresses for its overlays, so it must not outlive the marks it
    // belongs to.
    FSelection.UnmarkAll();
    marks_.clear();
    ghosts_.clear();
    update();
}

void TScoreEditor::ClickBars(bool shift, bool doubleClick)
{
    // Works on FHit, which has to describe the click before this is called.
    if (!FHit.Found() || !Pages())
        return;
    const TPageLineObject &line = Pages()->Line(FHit.Page, FHit.Line);
    const TBarInfoObject &bar = *line.Bars->Bar(FHit.BarIndex);
    // A double click on the first bar's header is the form's (score options).
    if (doubleClick && FHit.BarIndex == 0 &&
        gesture_.PressX < Pages()->LineBox(FHit.Page, FHit.Line).Left +
                              int32_t((bar.X + bar.Lead) * Pages()->NoteSize())) {
        // Only the sub-mode changes; the bar selection stays as it was.
        FScreenSubSelectMode = ssm_BarHeader;
        return;
    }
    const bool system = FScreenSubSelectMode == ssm_SystemBars;
    const TSelectedBarList::TRange range = FBarSelection.GetRange();
    // Hits count bars from 1 and the selected range counts from 0, so bar 5 is b = 4. SelectBars
    // takes its last bar counted from 1, hence the + 1 on range values passed to it.
    const int32_t b = FHit.Bar - 1;
    // With bars 3 to 6 selected the range is 2 to 5. Shift on bar 9 (b = 8) selects 3 to 9, on bar
    // 2 (b = 1) it selects 2 to 6, and on bar 4 (b = 3) it cuts what follows bar 4.
    if (shift && range.First >= 0) {
        // Extended from the range's first bar, over every page.
        TScoreHit anchor = FHit;
        const TLinePlace first = PlaceOfBar(range.First + 1);
        // If the range's first bar has no place in the layout, the anchor stays the clicked bar.
        if (first.Page) {
            anchor.Page = first.Page;
            anchor.Line = first.Line;
            anchor.BarIndex = first.BarIndex;
            anchor.Bar = range.First + 1;
            // FirstStaff may be negative, but a hit needs a real staff index.
            anchor.Staff = std::max(0, range.FirstStaff);
        }
        if (b < range.First) {
            // Before the range: from the clicked bar to the range's last.
            TScoreHit from = FHit;
            // The extension stays on the staff where the range began, whichever staff was clicked.
            from.Staff = anchor.Staff;
            SelectBars(from, range.Last + 1, system);
        } else if (b > range.Last) {
            SelectBars(anchor, b + 1, system);
        } else {
            // This path does not go through SelectBars, so the host is told here.
            FBarSelection.RemoveAfter(b);
            host_.BarsSelected(FBarSelection.BarCount() > 0);
        }
        update();
        return;
    }
    // A plain click inside the range on its staff keeps it.
    if (range.First >= 0 && b >= range.First && b <= range.Last && FHit.Staff == range.FirstStaff && !doubleClick &&
        !system) {
        update();
        return;
    }
    // Every other click starts afresh with the clicked bar alone as the range.
    SelectBars(FHit, FHit.Bar, system);
}

void TScoreEditor::SelectInFrame(int page, QRect frame)
{
    // A band dragged up or to the left has negative width or height; the comparisons below need
    // left and top to be the smaller edges.
    frame = frame.normalized();
    const TRecording_Canvas &where = RecordPage(page);
    // Starts with the objects already marked, so the band adds to the selection and marks nothing
    // twice.
    std::vector<const void *> taken;
    for (int i = 0; i < FSelection.Count(); ++i)
        taken.push_back(MarkedObjectOf(*FSelection.Marked(i)));
    for (const TRecordedOperation &op : where.Operations()) {
        if (SelectionRank(op.Item.Kind) < 0 || !op.Item.Object ||
            std::find(taken.begin(), taken.end(), op.Item.Object) != taken.end())
            continue;
        // The box is that of the object, not of this single drawing, and must lie wholly inside
        // the frame. QRect's right and bottom are inclusive: a frame from 10 with width 20 has
        // right() 29 and accepts a box whose Right is up to 30.
        const TRect box = where.WhereDrawn(op.Item.Object);
        if (box.Left >= frame.left() && box.Right <= frame.right() + 1 && box.Top >= frame.top() &&
            box.Bottom <= frame.bottom() + 1) {
            // Noted before marking, so an object drawn in several operations is tried once even if
            // MarkPainted refuses it.
            taken.push_back(op.Item.Object);
            MarkPainted(op.Item, page, where);
        }
    }
    if (FSelection.Count() > 0)
        ReportBarSelection(true);
    update();
}
