/*
 * Holds what is marked in a score as one list of notes, texts, symbols, MIDI events and free
 * objects, each item pointing at the score object it stands for. Marking looks for an existing
 * item first, then builds, measures and inserts a new one; unmarking clears the flags on the score
 * objects and the focus before the item goes. UpdateFrame or UpdateSymbolFrame derives the
 * selection frame in layout units, and PlaceScreenFrame converts it to pixels. Drawing and hit
 * testing of the frame read that pixel frame, so it has to be placed again after a change of
 * frame, zoom or offset.
 */
#include "document/markedlist.h"

#include "layout/freedraw.h"
#include "layout/noteitem.h"
#include "platform/canvas/canvas.h"
#include "song/document/part.h"
#include "song/events/attributes.h"
#include "song/events/graficcounter.h"
#include "notation/macro.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace markedlist {

int32_t MarkRound(double v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(v));
}

// A frame of left, top, width and height drawn at the zoom and offsets.
void OutlineSized(TWOX_Canvas &canvas, const TRect &frame, int32_t xOffset, double zoom, int32_t yOffset)
{
    // Right and Bottom hold a width and a height here, so they are scaled without the offsets.
    canvas.FrameRectXor(xOffset + MarkRound(frame.Left * zoom), yOffset + MarkRound(frame.Top * zoom),
                        MarkRound(frame.Right * zoom), MarkRound(frame.Bottom * zoom), MarkOutlineColour);
}

// Turns left, top, width and height into four edges: {10, 20, 30, 40} becomes {10, 20, 40, 60}.
// The item frames are kept in the first form, PointInRect and the selection frame work with the
// second.
TRect SizedToEdges(const TRect &sized)
{
    return {sized.Left, sized.Top, sized.Left + sized.Right, sized.Top + sized.Bottom};
}

}   // namespace markedlist

using namespace markedlist;

bool IsTextKind(uint8_t kind)
{
    // The range test depends on the order of the kind constants: a kind placed between mkChordText
    // and mkKaraoke counts as text and is then cast to TMarkedStringObj.
    return (kind >= mkChordText && kind <= mkKaraoke) || kind == mkTrackText || kind == mkMacroText;
}

bool IsSymbolKind(uint8_t kind)
{
    return kind == mkPartSymbol || kind == mkTrackSymbol || kind == mkScoreSymbol;
}

TMarkedMidiObj::TMarkedMidiObj(uint8_t kind, int32_t positionKey, const TMidiMsg *event, int32_t owner, int32_t tick,
                               int32_t trackKey)
    : TMarkedObjBase(kind, positionKey), Event(event), Owner(owner), Tick(tick), TrackKey(trackKey)
{
    // The bytes are copied beside the pointer so that RelinkMarkedMidiEvents can recognise the
    // event by value and point the item at it again.
    if (event) {
        Status = event->Status;
        Data1 = event->Data1;
        Data2 = event->Data2;
    }
}

// The source tick comes from the layout item where the hit has one and from the hit itself
// otherwise. The tied pieces are copied into LinkedNotes, so a hit on any of them finds this item.
TMarkedNotenObj::TMarkedNotenObj(const TScoreHitRec &hit)
    : TMarkedObjBase(mkNote, hit.PositionKey), Hit(hit), Key(hit.Key),
      SourceTick(hit.NoteItem ? hit.NoteItem->SourceTick : hit.Tick), LinkedNotes(hit.TieItems)
{
}

bool TMarkedNotenObj::GetFrameRect(TRect &rect) const
{
    // Without an event the note reports no frame, and rect is left as it was.
    if (!Event)
        return false;
    rect = Frame;
    return true;
}

TMarkedStringObj::TMarkedStringObj(uint8_t kind, const TScoreHitRec &hit)
    : TMarkedObjBase(kind, hit.PositionKey), Hit(hit)
{
    // Copies the entry's values at the time of marking; they do not follow later edits of the
    // entry.
    if (const TStrCounter *entry = Entry()) {
        EntryTick = entry->Tick;
        EntryText = entry->Text;
        EntryXDelta = entry->xDelta;
        EntryPos = entry->Pos;
        EntrySuffix = entry->SuffixCode;
    }
}

// The base is built anew from kind and position key, and State is not among the values carried
// over. The copy's hit refers to the same entry as the original's.
TMarkedStringObj::TMarkedStringObj(const TMarkedStringObj &other)
    : TMarkedObjBase(other.Kind, other.PositionKey), Hit(other.Hit), Frame(other.Frame), Measured(other.Measured),
      EntryTick(other.EntryTick), EntryText(other.EntryText), EntryXDelta(other.EntryXDelta),
      EntryPos(other.EntryPos), EntrySuffix(other.EntrySuffix)
{
}

TStrCounter *TMarkedStringObj::Entry() const
{
    // Null when the hit has no element or one of another type, so callers have to test the result.
    return dynamic_cast<TStrCounter *>(Hit.Element);
}

void TMarkedStringObj::DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const
{
    OutlineSized(canvas, Frame, xOffset, zoom, yOffset);
}

bool TMarkedStringObj::GetFrameRect(TRect &rect) const
{
    if (!Entry())
        return false;
    rect = Frame;
    return true;
}

bool TMarkedStringObj::PtInFrame(int32_t x, int32_t y) const
{
    return PointInSizedRect(Frame, x, y);
}

void TMarkedStringObj::CalcFrame(TWOX_Canvas &canvas, bool measure, double zoom)
{
    const TStrCounter *entry = Entry();
    // Without a measurement, an entry or a usable zoom the last measured frame is taken again;
    // this also keeps the divisions below away from a zoom of 0.
    if (!measure || !entry || zoom <= 0) {
        Frame = Measured;
        State = 1;
        return;
    }
    const std::string text = entry->TextBeforeCode();
    // Measured in pixels at the zoom; the frame is in layout units.
    const int32_t width = MarkRound(canvas.TextWidth(text) / zoom);
    // An empty text is measured as "X", so its frame keeps the height of a line although its width
    // is 0.
    const int32_t height = MarkRound(canvas.TextHeight(text.empty() ? "X" : text) / zoom);
    TRect r{0, 0, width, height};
    if (Kind == mkChordText) {
        r.Left = Hit.GripChord ? 0 : -13;
        // Chord text begins left of its anchor by 18 percent of its width: 50 wide and without a
        // grip chord it starts at -13 - 9 = -22, before the deltas are added.
        r.Left -= MarkRound(width * 0.18);
    }
    if (Kind == mkChordText || Kind == mkLyric || Kind == mkKaraoke) {
        r.Left += entry->xDelta;
        r.Top += entry->yDelta;
    }
    if (Kind == mkChordText) {
        if (Hit.GripChord && entry->HasInlineCode()) {
            // Right is still a width here. The frame is widened to reach 80 from the anchor and
            // made taller by the same distance: a left of -10 gives 90, so the width is at least
            // 90 and the height grows by 90.
            const int32_t d = 80 - r.Left;
            r.Right = std::max(r.Right, d);
            if (d > 0)
                r.Bottom += d;
        } else {
            // Moves the top up by a tenth and takes three tenths off the height: a text 20 high
            // starts 2 higher and is 14 high.
            r.Top -= MarkRound(height * 0.1);
            r.Bottom -= MarkRound(height * 0.3);
        }
    }
    if (Kind == mkMacroText) {
        // Discards the text measurement. The macro's box stands on its anchor: 40 wide and 30 high
        // gives {0, -30, 40, 30}, and an entry without a macro gets an empty frame.
        r = {0, 0, 0, 0};
        if (entry->Macro) {
            r.Right = entry->Macro->Width;
            r.Bottom = entry->Macro->Height;
            r.Top = -r.Bottom;
        }
    }
    int32_t dx = 0, dy = 0;
    // Added after the branches for the kinds, because the macro branch overwrites the whole
    // rectangle. A negative owner is looked up as 0.
    GetCounterAttrDelta(*entry, std::max(Hit.Owner, 0), dx, dy);
    r.Left += dx + Hit.X;
    r.Top += dy + Hit.Y;
    // Measured keeps the result for a later call that must not or cannot measure.
    Frame = Measured = r;
    State = 1;
}

TMarkedSymbolObj::TMarkedSymbolObj(uint8_t kind, const TScoreHitRec &hit)
    : TMarkedObjBase(kind, hit.PositionKey), Hit(hit)
{
    // A hit whose element is no symbol leaves the copied values at their defaults.
    if (const TGraficCharCounter *symbol = Symbol()) {
        SymbolTick = symbol->Tick;
        SymbolChar = symbol->Char;
        SymbolYPos = symbol->yPos;
    }
}

TMarkedSymbolObj::TMarkedSymbolObj(const TMarkedSymbolObj &other)
    : TMarkedObjBase(other.Kind, other.PositionKey), Hit(other.Hit), Frame(other.Frame), Measured(other.Measured),
      Group(other.Group), SymbolTick(other.SymbolTick), SymbolChar(other.SymbolChar), SymbolYPos(other.SymbolYPos)
{
}

TGraficCharCounter *TMarkedSymbolObj::Symbol() const
{
    return dynamic_cast<TGraficCharCounter *>(Hit.Element);
}

void TMarkedSymbolObj::DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const
{
    OutlineSized(canvas, Frame, xOffset, zoom, yOffset);
}

void TMarkedSymbolObj::DrawDragged(TWOX_Canvas &canvas, int32_t xOffset, double zoom, double xScale,
                                   double yScale, int32_t anchorX, int32_t anchorY, int32_t yOffset) const
{
    const TRect edges = SizedToEdges(Frame);
    // Each edge keeps its scaled distance from the anchor, so the anchor itself stays still: with
    // anchor 100 and scale 1.5 an edge at 40 moves to 10.
    const auto scaleX = [&](int32_t x) { return anchorX + MarkRound((x - anchorX) * xScale); };
    const auto scaleY = [&](int32_t y) { return anchorY + MarkRound((y - anchorY) * yScale); };
    const int32_t left = scaleX(edges.Left), right = scaleX(edges.Right);
    const int32_t top = scaleY(edges.Top), bottom = scaleY(edges.Bottom);
    // A negative scale swaps the edges, so they are put in order again: 0 to 100 about anchor 100
    // at -0.5 gives 150 and 100, drawn as left 100 and width 50.
    OutlineSized(canvas, {std::min(left, right), std::min(top, bottom), std::abs(right - left), std::abs(bottom - top)},
                 xOffset, zoom, yOffset);
}

bool TMarkedSymbolObj::GetFrameRect(TRect &rect) const
{
    if (!Symbol())
        return false;
    // Converted to edges, as UpdateFrame takes the result over as FrameRect, whose width is
    // reckoned as right minus left.
    rect = SizedToEdges(Frame);
    return true;
}

bool TMarkedSymbolObj::PtInFrame(int32_t x, int32_t y) const
{
    return PointInSizedRect(Frame, x, y);
}

void TMarkedSymbolObj::CalcFrame(double)
{
    const TGraficCharCounter *symbol = Symbol();
    if (!symbol)
        return;
    // The glyph's box in layout units; the zoom applies when the frame is drawn.
    TGlyphRect glyph;
    symbol->GetGlyphRect(glyph, 1.0);
    int32_t dx = 0, dy = 0;
    GetCounterAttrDelta(*symbol, std::max(Hit.Owner, 0), dx, dy);
    Frame.Left = glyph.Left + symbol->xDelta + dx + Hit.X;
    Frame.Top = glyph.Top + dy + Hit.Y;
    // The glyph's box is given by edges, the item's frame by sizes; the position above takes in
    // the offsets, the size does not.
    Frame.Right = glyph.Right - glyph.Left;
    Frame.Bottom = glyph.Bottom - glyph.Top;
    Measured = Frame;
    State = 1;
}

// The page becomes the group key, and the position key is 0 because free objects have no place in
// the order of the music. Nothing needs measuring: the frame is read from the object whenever it
// is asked for.
TMarkedFreeGlobalObj::TMarkedFreeGlobalObj(TFreeDrawMainObject *object, int32_t page)
    : TMarkedObjBase(mkFreeObject, 0), Object(object)
{
    GroupKey = page;
    State = 1;
}

void TMarkedFreeGlobalObj::DrawMark(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const
{
    if (Object)
        Object->DrawSelection(canvas, xOffset, yOffset, zoom);
}

void TMarkedFreeGlobalObj::DrawDragged(TWOX_Canvas &canvas, int32_t xOffset, double zoom, double xScale,
                                       double yScale, int32_t anchorX, int32_t anchorY, int32_t yOffset) const
{
    if (Object)
        Object->DrawDragFrame(canvas, xOffset, yOffset, anchorX, anchorY, xScale, yScale, zoom);
}

bool TMarkedFreeGlobalObj::GetFrameRect(TRect &rect) const
{
    if (!Object)
        return false;
    rect = {Object->x, Object->y, Object->x + Object->w, Object->y + Object->h};
    return true;
}

bool TMarkedFreeGlobalObj::PtInFrame(int32_t x, int32_t y) const
{
    // One unit of slack on each side lets flat objects be hit: one at x 50 with width 0 answers
    // from 49 to 51.
    return Object && x >= Object->x - 1 && x <= Object->x + Object->w + 1 && y >= Object->y - 1 &&
           y <= Object->y + Object->h + 1;
}

// Tells whether a hit means the marked note, either by the same layout item or by equal tick, key
// and source, so another layout item of the same note still matches. Track and list index must
// agree first; then the note itself and its tied pieces are tried.
bool MarkedNoteMatches(const TMarkedNotenObj &item, const TScoreHitRec &hit)
{
    if (!hit.NoteItem)
        return false;
    const auto same = [&](const TNoteItem *note) {
        return note && (note == hit.NoteItem || (note->Tick == hit.NoteItem->Tick && note->Key == hit.NoteItem->Key &&
                                                 note->Source == hit.NoteItem->Source));
    };
    if (item.Hit.Track != hit.Track || item.Hit.ListIndex != hit.ListIndex)
        return false;
    if (same(item.Hit.NoteItem))
        return true;
    return std::any_of(item.LinkedNotes.begin(), item.LinkedNotes.end(), same);
}

// ---- The list ----

int TMarkedList::InsertMarked(std::unique_ptr<TMarkedObjBase> item)
{
    // Before the first item after it in position order, found by halving.
    int index = Count();
    // A free object skips the search and goes to the end of the list.
    if (item->Kind != mkFreeObject) {
        int low = 0, high = Count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            int at = middle;
            // Free objects carry no usable position, so the probe moves on to the next item that
            // does; if there is none before high, the search goes on to the left. With 10, free,
            // 30 and a new 20 the probe lands on 30, and the item is inserted at index 2.
            while (at < high && Marked(at)->Kind == mkFreeObject)
                ++at;
            if (at == high) {
                high = middle;
            } else if (Marked(at)->PositionKey > item->PositionKey) {
                index = at;
                high = middle;
            } else {
                // Items with an equal position go to the left, so a new item lands behind those
                // already marked at its position.
                low = at + 1;
            }
        }
    }
    // A marked note's layout items are painted marked, with the handles of its slur.
    if (item->Kind == mkNote)
        SetFlags(*item, true);
    Insert(index, std::move(item));
    return index;
}

// Sets or clears the flag on the score objects an item stands for: the layout items of a note and
// its tied pieces, or the symbol's EditFlag. Texts, MIDI events and free objects have no such flag
// and pass through unchanged.
void TMarkedList::SetFlags(TMarkedObjBase &item, bool marked)
{
    const uint8_t flag = marked ? 1 : 0;
    if (item.Kind == mkNote) {
        auto &note = static_cast<TMarkedNotenObj &>(item);
        // ReleaseNoteLinks leaves this pointer null, so it is tested here.
        if (note.Hit.NoteItem)
            note.Hit.NoteItem->Selected = flag;
        for (TNoteItem *piece : note.LinkedNotes)
            piece->Selected = flag;
    } else if (IsSymbolKind(item.Kind)) {
        if (TGraficCharCounter *symbol = static_cast<TMarkedSymbolObj &>(item).Symbol())
            symbol->EditFlag = flag;
    }
}

void TMarkedList::ClearFocus()
{
    Focus = nullptr;
    FocusA = FocusB = 0;
}

void TMarkedList::Release(TMarkedObjBase &item)
{
    // The focus points into the list without owning the item, so it has to go before the item is
    // destroyed.
    if (Focus == &item)
        ClearFocus();
    SetFlags(item, false);
}

void TMarkedList::RemoveAt(int index)
{
    // Release still reads the item, so it comes before the deletion.
    Release(*Marked(index));
    DeleteItem(index);
}

// Marks the hit note, or unmarks it when it is marked already and remove is set. Returns the
// marked item, whether new or found, and null after a removal or for a hit without a layout item.
TMarkedNotenObj *TMarkedList::ToggleNote(const TScoreHitRec &hit, bool remove)
{
    if (!hit.NoteItem)
        return nullptr;
    const int found = IndexOfNote(hit);
    if (found >= 0) {
        if (!remove)
            return static_cast<TMarkedNotenObj *>(Marked(found));
        RemoveAt(found);
        return nullptr;
    }
    auto item = std::make_unique<TMarkedNotenObj>(hit);
    // Taken before the ownership passes to the list; it stays valid until the item is unmarked,
    // since the list moves only the owning pointers.
    TMarkedNotenObj *raw = item.get();
    SetFlags(*raw, true);
    InsertMarked(std::move(item));
    return raw;
}

// Returns the index of a newly marked text. A text marked before gives -1 whether it was removed
// or left, so -1 does not tell the two apart.
int TMarkedList::ToggleText(TWOX_Canvas &canvas, const TScoreHitRec &hit, uint8_t kind, double zoom, bool remove,
                            int32_t fontSize, uint8_t fontStyle, const std::string &fontName)
{
    const int found = IndexOfText(hit.Element, kind);
    if (found >= 0) {
        if (remove)
            RemoveAt(found);
        return -1;
    }
    auto item = std::make_unique<TMarkedStringObj>(kind, hit);
    // CalcFrame measures with the font set on the canvas, so the font has to be complete before
    // it.
    canvas.SetFontName(fontName);
    canvas.SetFontStyle(fontStyle);
    const int32_t ppi = std::max(canvas.PixelsPerInch(), 1);
    // The factor 96 / ppi takes out the canvas resolution: size 12 at zoom 1.5 gives 18, which
    // becomes 9 at 192 pixels per inch.
    canvas.SetFontSize(MarkRound(MarkRound(fontSize * zoom) * 96.0 / ppi));
    item->CalcFrame(canvas, true, zoom);
    return InsertMarked(std::move(item));
}

int TMarkedList::ToggleSymbol(const TScoreHitRec &hit, double zoom, bool remove, uint8_t kind)
{
    auto *symbol = dynamic_cast<TGraficCharCounter *>(hit.Element);
    if (!symbol || !IsSymbolKind(kind))
        return -1;
    // The kind is part of the search: a symbol marked under another kind is not found here.
    const int found = IndexOfSymbol(symbol, kind);
    if (found >= 0) {
        if (remove)
            RemoveAt(found);
        return -1;
    }
    auto item = std::make_unique<TMarkedSymbolObj>(kind, hit);
    item->CalcFrame(zoom);
    item->State = 1;
    // Set here because InsertMarked sets the flags of notes only.
    symbol->EditFlag = 1;
    return InsertMarked(std::move(item));
}

// Returns 1 when the object was unmarked and 255 when it is marked afterwards, newly or as before.
// The frame is renewed in the two cases that change the list.
int TMarkedList::ToggleFreeObject(int32_t page, bool remove, TFreeDrawMainObject *object)
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkFreeObject && static_cast<TMarkedFreeGlobalObj *>(Marked(i))->Object == object) {
            if (!remove)
                return 255;
            RemoveAt(i);
            UpdateFrame();
            return 1;
        }
    Add(std::make_unique<TMarkedFreeGlobalObj>(object, page));
    UpdateFrame();
    return 255;
}

void TMarkedList::UnmarkAll()
{
    // The flags are cleared while the items still exist. Release is not used; the focus is dropped
    // once at the end instead.
    for (int i = 0; i < Count(); ++i)
        SetFlags(*Marked(i), false);
    ClearItems();
    FramePresent = false;
    FrameState = fsPlain;
    ClearFocus();
}

void TMarkedList::UnmarkKind(uint8_t kind)
{
    // Backwards, so that a removal shifts only items that have already been looked at.
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind == kind)
            RemoveAt(i);
}

void TMarkedList::UnmarkAllButKind(uint8_t kind)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind != kind)
            RemoveAt(i);
}

void TMarkedList::UnmarkAt(int index)
{
    if (index >= 0 && index < Count())
        RemoveAt(index);
}

// Removes many items in one pass by closing the gaps as it goes. The indexes must ascend without
// repeats, as one that is out of order stops the matching of those after it. Indexes 1 and 3 of
// five items leave items 0, 2 and 4 in places 0, 1 and 2.
void TMarkedList::UnmarkAt(std::span<const int> indexes)
{
    size_t to = 0, next = 0;
    for (size_t from = 0; from < items_.size(); ++from) {
        if (next < indexes.size() && size_t(indexes[next]) == from) {
            ++next;
            Release(static_cast<TMarkedObjBase &>(*items_[from]));
            items_[from].reset();
            continue;
        }
        if (to != from)
            items_[to] = std::move(items_[from]);
        ++to;
    }
    // Cuts off the emptied places at the end, whose items were moved forward or released.
    items_.resize(to);
}

// Keeps the notes of one track and part, and the texts and symbols whose owner is that track key;
// partKey has no say over these. MIDI events and free objects outside the tested kinds stay
// marked.
void TMarkedList::UnmarkOutside(int32_t key, int32_t partKey)
{
    for (int i = Count() - 1; i >= 0; --i) {
        const TMarkedObjBase &item = *Marked(i);
        if (item.Kind == mkNote) {
            const auto &note = static_cast<const TMarkedNotenObj &>(item);
            if (note.Track() != key || note.PartIndex() != partKey)
                RemoveAt(i);
        } else if (item.Kind >= mkChordText && item.Kind <= mkMacroText) {
            const int32_t owner = IsSymbolKind(item.Kind) ? static_cast<const TMarkedSymbolObj &>(item).Hit.Owner
                                                          : static_cast<const TMarkedStringObj &>(item).Hit.Owner;
            if (owner != key)
                RemoveAt(i);
        }
    }
}

void TMarkedList::UnmarkNote(const TScoreHitRec &hit)
{
    const int found = IndexOfNote(hit);
    if (found >= 0)
        RemoveAt(found);
}

void TMarkedList::UnmarkText(const TScoreHitRec &hit, uint8_t kind)
{
    const int found = IndexOfText(hit.Element, kind);
    if (found >= 0)
        RemoveAt(found);
}

void TMarkedList::UnmarkSymbol(const TScoreHitRec &hit, uint8_t kind)
{
    const int found = IndexOfSymbol(dynamic_cast<const TGraficCharCounter *>(hit.Element), kind);
    if (found >= 0)
        RemoveAt(found);
}

void TMarkedList::HighlightNotes()
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote)
            SetFlags(*Marked(i), true);
}

void TMarkedList::ClearNoteHighlights()
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote)
            SetFlags(*Marked(i), false);
}

// Cuts the notes' pointers to layout items while the notes stay marked by position and key.
// Afterwards IndexOfNote no longer finds them and SetFlags reaches no layout item, so highlights
// have to be cleared before this call.
void TMarkedList::ReleaseNoteLinks()
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote) {
            auto &note = static_cast<TMarkedNotenObj &>(*Marked(i));
            note.Hit.NoteItem = nullptr;
            note.Hit.TieItems.clear();
            note.LinkedNotes.clear();
            if (Focus == &note)
                ClearFocus();
        }
}

// Stores the four control points and the slur values in the last marked note that matches. With
// byNote it is matched by the layout item's tick and the key, otherwise by position and voice.
// False means that no marked note matched and nothing was stored.
bool TMarkedList::SetNoteHandles(const TNoteItem *noteItem, int32_t position, bool secondGroup, bool byNote,
                                 const std::array<TControlPoint, 4> &points, const std::array<int32_t, 4> &slurValues,
                                 int32_t voice)
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (Marked(i)->Kind != mkNote)
            continue;
        auto &note = static_cast<TMarkedNotenObj &>(*Marked(i));
        const bool match = byNote ? noteItem && note.Hit.NoteItem && note.Hit.NoteItem->Tick == noteItem->Tick &&
                                        note.Key == noteItem->Key
                                  : note.PositionKey == position && note.Hit.ListIndex == voice;
        if (!match)
            continue;
        // Points holds two groups of four: the first at 0 to 3, the second at 4 to 7.
        std::copy(points.begin(), points.end(), note.Points.begin() + (secondGroup ? 4 : 0));
        note.SlurValues = slurValues;
        return true;
    }
    return false;
}

// Points marked events at the given one by comparing owner, status and both data bytes. The loop
// does not stop at the first match, so equal events of one owner all end up at the same event.
void TMarkedList::RelinkMarkedMidiEvents(int32_t key, const TMidiMsg *event)
{
    if (!event)
        return;
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind < mkFirstCtrl || Marked(i)->Kind > mkLastCtrl)
            continue;
        auto &item = static_cast<TMarkedMidiObj &>(*Marked(i));
        if (item.Owner == key && item.Status == event->Status && item.Data1 == event->Data1 &&
            item.Data2 == event->Data2)
            item.Event = event;
    }
}

bool TMarkedList::ContainsKind(uint8_t kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind)
            return true;
    return false;
}

// Gives 0 both for an empty list and for a mixed one.
uint8_t TMarkedList::CommonKind() const
{
    if (Count() == 0)
        return 0;
    const uint8_t kind = Marked(0)->Kind;
    for (int i = 1; i < Count(); ++i)
        if (Marked(i)->Kind != kind)
            return 0;
    return kind;
}

const TMarkedNotenObj *TMarkedList::SingleMarkedNote() const
{
    return Count() == 1 && Marked(0)->Kind == mkNote ? static_cast<const TMarkedNotenObj *>(Marked(0)) : nullptr;
}

const TMarkedNotenObj *TMarkedList::LastMarkedNote() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind == mkNote)
            return static_cast<const TMarkedNotenObj *>(Marked(i));
    return nullptr;
}

const TMarkedFreeGlobalObj *TMarkedList::SingleFreeObject() const
{
    return Count() == 1 && Marked(0)->Kind == mkFreeObject ? static_cast<const TMarkedFreeGlobalObj *>(Marked(0))
                                                           : nullptr;
}

TMarkedFreeGlobalObj *TMarkedList::SingleFreeObject()
{
    return Count() == 1 && Marked(0)->Kind == mkFreeObject ? static_cast<TMarkedFreeGlobalObj *>(Marked(0)) : nullptr;
}

// True only for exactly two marked lyrics that both belong to the given owner.
bool TMarkedList::IsTextPair(int32_t owner) const
{
    if (Count() != 2)
        return false;
    for (int i = 0; i < 2; ++i)
        if (Marked(i)->Kind != mkLyric || static_cast<const TMarkedStringObj *>(Marked(i))->Hit.Owner != owner)
            return false;
    return true;
}

bool TMarkedList::IsTextMarked(const TStrCounter &entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (IsTextKind(Marked(i)->Kind) && static_cast<const TMarkedStringObj *>(Marked(i))->Entry() == &entry)
            return true;
    return false;
}

namespace markedlist {

std::vector<const TMarkedNotenObj *> MarkedNotes(const TMarkedList &list)
{
    std::vector<const TMarkedNotenObj *> notes;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Marked(i)->Kind == mkNote)
            notes.push_back(static_cast<const TMarkedNotenObj *>(list.Marked(i)));
    return notes;
}

}   // namespace markedlist

int TMarkedList::CountMarkedTracks() const
{
    // The set counts a track once however many of its notes are marked; track numbers outside 1 to
    // 64 are left out.
    std::set<int32_t> tracks;
    for (const auto *note : MarkedNotes(*this))
        if (note->Track() >= 1 && note->Track() <= 64)
            tracks.insert(note->Track());
    return int(tracks.size());
}

// Steps through the marked tracks in rising order when the last result is passed back in. With
// notes marked on 2 and 5, 0 gives 2, 2 gives 5 and 5 gives -1.
int32_t TMarkedList::NextMarkedTrack(int32_t after) const
{
    // 65 lies one above the highest track number and stands for none found.
    int32_t next = 65;
    for (const auto *note : MarkedNotes(*this))
        if (note->Track() > after && note->Track() < next)
            next = note->Track();
    return next == 65 ? -1 : next;
}

int TMarkedList::CountMarkedParts(int32_t track) const
{
    std::set<int32_t> parts;
    for (const auto *note : MarkedNotes(*this))
        if (note->Track() == track && note->PartIndex() >= 0)
            parts.insert(note->PartIndex());
    return int(parts.size());
}

// Works like NextMarkedTrack within one track. Part indexes begin at 0, so a walk has to start
// with after = -1; a flag marks the first find because no upper limit is known.
int32_t TMarkedList::NextMarkedPart(int32_t track, int32_t after) const
{
    bool found = false;
    int32_t next = 0;
    for (const auto *note : MarkedNotes(*this))
        if (note->Track() == track && note->PartIndex() > after && (!found || note->PartIndex() < next)) {
            next = note->PartIndex();
            found = true;
        }
    return found ? next : -1;
}

// Groups the marked notes by track and then part, both rising by the map's order, while the notes
// of a group keep their list order. The pointers still belong to the list and end with their
// items.
std::vector<TMarkedList::TPartNotes> TMarkedList::MarkedNotesByPart()
{
    std::map<std::pair<int32_t, int32_t>, std::vector<TMarkedNotenObj *>> byPart;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote) {
            auto *note = static_cast<TMarkedNotenObj *>(Marked(i));
            if (note->Track() >= 0 && note->Track() <= 64 && note->PartIndex() >= 0)
                byPart[{note->Track(), note->PartIndex()}].push_back(note);
        }
    std::vector<TPartNotes> parts;
    parts.reserve(byPart.size());
    for (auto &[at, items] : byPart)
        parts.push_back({at.first, at.second, std::move(items)});
    return parts;
}

std::vector<std::pair<int32_t, int32_t>> TMarkedList::MarkedNoteParts() const
{
    std::vector<std::pair<int32_t, int32_t>> parts;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote) {
            const auto &note = static_cast<const TMarkedNotenObj &>(*Marked(i));
            if (note.Track() >= 0 && note.Track() <= 64 && note.PartIndex() >= 0)
                parts.emplace_back(note.Track(), note.PartIndex());
        }
    std::sort(parts.begin(), parts.end());
    // unique drops only neighbours, so the pairs have to be sorted first.
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    return parts;
}

int TMarkedList::IndexOfNote(const TScoreHitRec &hit) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote && MarkedNoteMatches(*static_cast<const TMarkedNotenObj *>(Marked(i)), hit))
            return i;
    return -1;
}

int TMarkedList::IndexOfText(const TCounter *entry, uint8_t kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind && IsTextKind(kind) &&
            static_cast<const TMarkedStringObj *>(Marked(i))->Hit.Element == entry)
            return i;
    return -1;
}

int TMarkedList::IndexOfSymbol(const TGraficCharCounter *symbol, uint8_t kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind && IsSymbolKind(kind) &&
            static_cast<const TMarkedSymbolObj *>(Marked(i))->Symbol() == symbol)
            return i;
    return -1;
}

const TMarkedNotenObj *TMarkedList::FindNote(const TScoreHitRec &hit) const
{
    const int found = IndexOfNote(hit);
    return found >= 0 ? static_cast<const TMarkedNotenObj *>(Marked(found)) : nullptr;
}

// Unlike IndexOfText it accepts a text of whatever kind, as long as it stands for the same
// element.
const TMarkedStringObj *TMarkedList::FindTextItem(const TScoreHitRec &hit) const
{
    for (int i = 0; i < Count(); ++i)
        if (IsTextKind(Marked(i)->Kind) && static_cast<const TMarkedStringObj *>(Marked(i))->Hit.Element == hit.Element)
            return static_cast<const TMarkedStringObj *>(Marked(i));
    return nullptr;
}

const TMarkedFreeGlobalObj *TMarkedList::FindFreeObject(const TFreeDrawMainObject *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkFreeObject && static_cast<const TMarkedFreeGlobalObj *>(Marked(i))->Object == object)
            return static_cast<const TMarkedFreeGlobalObj *>(Marked(i));
    return nullptr;
}

// The loop runs on after a match, so of several notes with this position, voice and key the last
// in the list is returned.
const TMarkedNotenObj *TMarkedList::FindNoteAt(int32_t position, int32_t voice, uint8_t key) const
{
    const TMarkedNotenObj *last = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote) {
            const auto *note = static_cast<const TMarkedNotenObj *>(Marked(i));
            if (note->PositionKey == position && note->Hit.ListIndex == voice && note->Key == key)
                last = note;
        }
    return last;
}

const TMarkedMidiObj *TMarkedList::FindMarkedMidiObj(int32_t trackKey, const TMidiMsg *event, int32_t owner) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != mkMidi)
            continue;
        const auto *item = static_cast<const TMarkedMidiObj *>(Marked(i));
        // The event is compared by address, not by value. An item with owner 0 fits whatever owner
        // is asked for.
        if (item->TrackKey == trackKey && item->Event == event && (item->Owner == 0 || item->Owner == owner))
            return item;
    }
    return nullptr;
}

// Length and tolerance come from the caller, and the tolerance widens the start only: an event at
// 480 with length 120 and tolerance 10 answers to ticks 470 to 600.
bool TMarkedList::IsMarkedMidiEventAt(int32_t tick, uint8_t key, int32_t length, int32_t tolerance) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != mkMidi)
            continue;
        // The sums are made in 64 bits, so ticks near the limits cannot overflow.
        const auto *item = static_cast<const TMarkedMidiObj *>(Marked(i));
        if (item->Event && item->Event->Data1 == key && int64_t(item->Tick) - tolerance <= tick &&
            tick <= int64_t(item->Tick) + length)
            return true;
    }
    return false;
}

const TMarkedObjBase *TMarkedList::FindSymbol(const TScoreHitRec &hit, int32_t typeCode) const
{
    const uint8_t kind = KindOfTypeCode(typeCode);
    if (kind == mkNote)
        return FindNote(hit);
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != kind)
            continue;
        // KindOfTypeCode yields only notes, texts and symbols, and notes have been dealt with, so
        // one of the two casts fits.
        const TScoreHitRec &own = IsSymbolKind(kind) ? static_cast<const TMarkedSymbolObj *>(Marked(i))->Hit
                                                     : static_cast<const TMarkedStringObj *>(Marked(i))->Hit;
        if (own.Element == hit.Element)
            return Marked(i);
    }
    return nullptr;
}

// Codes without a case of their own count as part symbols, so no code is rejected.
uint8_t TMarkedList::KindOfTypeCode(int32_t typeCode)
{
    switch (typeCode) {
    case 20: return mkChordText;
    case 21: return mkKaraoke;
    case 22: return mkLyric;
    case 25: return mkTrackSymbol;
    case 26: return mkMacroText;
    case 27: return mkTrackText;
    case 28: return mkScoreSymbol;
    case 29: return mkNote;
    default: return mkPartSymbol;
    }
}

// Where frames overlap, the item that comes first in the list wins.
const TMarkedObjBase *TMarkedList::ItemAt(int32_t x, int32_t y) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->PtInFrame(x, y))
            return Marked(i);
    return nullptr;
}

int32_t TMarkedList::FirstItemGroup() const
{
    if (Count() == 0 || Marked(0)->GroupKey < 0)
        return 0;
    return Marked(0)->GroupKey;
}

// Takes the group of the first item of this kind and returns the items sharing both, collected
// from the end of the list, so in reverse list order.
std::vector<TMarkedObjBase *> TMarkedList::ItemsOfFirstGroup(uint8_t kind)
{
    std::vector<TMarkedObjBase *> result;
    int first = 0;
    while (first < Count() && Marked(first)->Kind != kind)
        ++first;
    if (first == Count())
        return result;
    const int32_t group = Marked(first)->GroupKey;
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind == kind && Marked(i)->GroupKey == group)
            result.push_back(Marked(i));
    return result;
}

const TMarkedNotenObj *TMarkedList::FirstMarkedNoteByPosition() const
{
    const TMarkedNotenObj *best = nullptr;
    // The strict comparison keeps the earliest in the list among notes at the same position;
    // LastMarkedNoteByPosition uses >= and so keeps the latest.
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote && (!best || Marked(i)->PositionKey < best->PositionKey))
            best = static_cast<const TMarkedNotenObj *>(Marked(i));
    return best;
}

const TMarkedNotenObj *TMarkedList::LastMarkedNoteByPosition() const
{
    const TMarkedNotenObj *best = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote && (!best || Marked(i)->PositionKey >= best->PositionKey))
            best = static_cast<const TMarkedNotenObj *>(Marked(i));
    return best;
}

std::vector<std::unique_ptr<TNoteMsg>> TMarkedList::CopyMarkedNotes(int32_t track, int32_t partIndex, const TPart &part)
{
    std::vector<TMarkedNotenObj *> items;
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != mkNote)
            continue;
        auto &item = static_cast<TMarkedNotenObj &>(*Marked(i));
        if (item.Track() == track && item.PartIndex() == partIndex)
            items.push_back(&item);
    }
    return CopyNotes(items, part);
}

// Finds each marked note in the part by its start and key, then copies it into a new note owned by
// the caller. Notes that are not found are left out, so the result can be shorter than items and
// must not be matched to them by index. As a side effect, each item found has its Event set.
std::vector<std::unique_ptr<TNoteMsg>> TMarkedList::CopyNotes(std::span<TMarkedNotenObj *const> items,
                                                              const TPart &part)
{
    // The notes are found first and copied after: the attributes of the
    // notes a few copies ahead are read from memory while one is copied.
    struct TFound {
        const TMarkedNotenObj *Item;
        const TMidiMsg *On, *Off;
        int32_t Start, Length;
    };
    std::vector<TFound> found;
    found.reserve(items.size());
    for (TMarkedNotenObj *marked : items) {
        TMarkedNotenObj &item = *marked;
        const TNoteItem *noteItem = item.Hit.NoteItem;
        // The part stores ticks from its own start: a note at song tick 2400 in a part that begins
        // at 1920 is looked up at 480.
        const int32_t start = (noteItem ? noteItem->SourceTick : item.Tick()) - part.PartStart;
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        if (part.Notes->FindNoteStartingAt(start, item.Key, on, off, onTick, offTick) != 1 || !on)
            continue;
        item.Event = on;
        // Without a note-off the length remembered by the item is used, and the copy gets a
        // release value of 0.
        found.push_back({&item, on, off, start, off ? offTick - onTick : item.Length});
        // Only a hint to load the memory early; the result is the same without it.
        if (on->Attributes)
            __builtin_prefetch(on->Attributes.get());
    }
    constexpr size_t Ahead = 4;
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    notes.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        // The bound keeps the look ahead inside the list; the last four notes have nothing further
        // to fetch.
        if (i + Ahead < found.size())
            if (const TAttributeList *ahead = found[i + Ahead].On->Attributes.get(); ahead && ahead->Count() > 0)
                __builtin_prefetch(ahead->Attr(0));
        const TFound &f = found[i];
        notes.push_back(std::make_unique<TNoteMsg>(f.Item->Key, f.On->Data2, f.Off ? f.Off->Data2 : 0, f.Start,
                                                   f.Length, f.On->Flags, f.On->Attributes.get(), 0));
    }
    return notes;
}

// Copies the marked karaoke entries or the marked chord texts, in list order. Items whose element
// is no text entry are passed over, and the caller owns the copies.
std::vector<std::unique_ptr<TStrCounter>> TMarkedList::CopyMarkedTexts(bool karaoke) const
{
    std::vector<std::unique_ptr<TStrCounter>> texts;
    const uint8_t kind = karaoke ? mkKaraoke : mkChordText;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind)
            if (const TStrCounter *entry = static_cast<const TMarkedStringObj *>(Marked(i))->Entry())
                texts.push_back(TStrCounter::CreateCopy(*entry));
    return texts;
}

std::vector<std::unique_ptr<TMarkedStringObj>> TMarkedList::CopyMarkedStrings(int32_t owner) const
{
    std::vector<std::unique_ptr<TMarkedStringObj>> copies;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkLyric && static_cast<const TMarkedStringObj *>(Marked(i))->Hit.Owner == owner)
            copies.push_back(std::make_unique<TMarkedStringObj>(*static_cast<const TMarkedStringObj *>(Marked(i))));
    return copies;
}

// Shows a frame with all handles only when exactly one item is marked and it can name its
// rectangle; otherwise there is none. ScreenFrame is not touched, so PlaceScreenFrame has to
// follow before drawing.
void TMarkedList::UpdateFrame()
{
    FramePresent = false;
    FrameState = fsPlain;
    TRect rect;
    if (Count() == 1 && Marked(0)->GetFrameRect(rect)) {
        FrameRect = rect;
        FrameState = fsAllHandles;
        FramePresent = true;
    }
}

namespace markedlist {

// Handles of a resizable symbol by its glyph code; 0 for a glyph without a frame.
uint16_t SymbolFrameState(const TGraficCharCounter &symbol)
{
    const int code = symbol.Char;
    // The signs choose the side the handle sits on: for a code from 195 to 209 a LengthT of -40
    // with a Val2 of 10 gives fsLeft and fsBottom.
    const uint16_t horizontal = symbol.LengthT < 0 ? fsLeft : fsRight;
    const uint16_t vertical = symbol.Val2 < 0 ? fsTop : fsBottom;
    // For these codes LengthT, not Val2, chooses between top and bottom.
    if (code >= 180 && code <= 185)
        return symbol.LengthT < 0 ? fsTop : fsBottom;
    if (code >= 189 && code <= 194)
        return horizontal;
    if (code >= 195 && code <= 209)
        return horizontal | vertical;
    if (code == 155 || code == 161 || code == 162 || (code >= 186 && code <= 188))
        return fsRight;
    return 0;
}

}   // namespace markedlist

// Like UpdateFrame, but the handles depend on the symbol's glyph code. The early returns leave
// only FramePresent cleared, so FrameRect and FrameState count for something only while it is set.
void TMarkedList::UpdateSymbolFrame()
{
    FramePresent = false;
    if (Count() != 1 || !IsSymbolKind(Marked(0)->Kind))
        return;
    const auto *item = static_cast<const TMarkedSymbolObj *>(Marked(0));
    const TGraficCharCounter *symbol = item->Symbol();
    if (!symbol)
        return;
    const uint16_t state = SymbolFrameState(*symbol);
    if (state == 0)
        return;
    FrameRect = SizedToEdges(item->Frame);
    // Group 0 gives 4 and group 2 gives 12; a negative group means none and sets both values to 0.
    GroupA = item->Group >= 0 ? 4 * item->Group + 4 : 0;
    GroupB = item->Group >= 0 ? 4 : 0;
    FramePresent = true;
    FrameState = state;
}

void TMarkedList::RezoomSymbols(double zoom)
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkPartSymbol || Marked(i)->Kind == mkTrackSymbol)
            static_cast<TMarkedSymbolObj *>(Marked(i))->CalcFrame(zoom);
    // Comes last because it copies the frame that CalcFrame has just renewed.
    UpdateSymbolFrame();
}

void TMarkedList::PlaceScreenFrame(int32_t xOffset, double zoom, int32_t yOffset)
{
    // FrameRect holds edges, so the offset goes into all four values, unlike the sizes in
    // OutlineSized.
    ScreenFrame = {xOffset + MarkRound(FrameRect.Left * zoom), yOffset + MarkRound(FrameRect.Top * zoom),
                   xOffset + MarkRound(FrameRect.Right * zoom), yOffset + MarkRound(FrameRect.Bottom * zoom)};
}

void TMarkedList::DrawFrame(TWOX_Canvas &canvas) const
{
    if (FramePresent)
        canvas.DrawSelectionHandles(ScreenFrame.Left, ScreenFrame.Top, ScreenFrame.Right - ScreenFrame.Left,
                                    ScreenFrame.Bottom - ScreenFrame.Top, FrameState);
}

void TMarkedList::DrawMarks(TWOX_Canvas &canvas, int32_t xOffset, double zoom, int32_t yOffset) const
{
    for (int i = 0; i < Count(); ++i)
        Marked(i)->DrawMark(canvas, xOffset, zoom, yOffset);
}

// Returns the handle under a pixel, 0 for none: 1 to 4 are the corners clockwise from the top
// left, 5 left, 6 top, 7 right and 8 bottom. The boxes lie outside the frame, touching it, so a
// point well within the frame hits no handle.
int TMarkedList::HitTestFrame(int32_t x, int32_t y, int32_t size) const
{
    const TRect &f = ScreenFrame;
    const int32_t h = size / 2;
    // Half the extent is added to the top edge, which avoids adding two large coordinates.
    const int32_t my = f.Top + (f.Bottom - f.Top) / 2;
    const int32_t mx = f.Left + (f.Right - f.Left) / 2;
    const TRect left{f.Left - size, my - h, f.Left, my + h};
    const TRect right{f.Right, my - h, f.Right + size, my + h};
    const TRect top{mx - h, f.Top - size, mx + h, f.Top};
    const TRect bottom{mx - h, f.Bottom, mx + h, f.Bottom + size};
    // With all handles or corners shown, the corners are tried before the middles, and a frame
    // with corners alone ends there.
    if (FrameState & (fsAllHandles | fsCorners)) {
        const TRect corners[] = {{f.Left - size, f.Top - size, f.Left, f.Top},
                                 {f.Right, f.Top - size, f.Right + size, f.Top},
                                 {f.Right, f.Bottom, f.Right + size, f.Bottom + size},
                                 {f.Left - size, f.Bottom, f.Left, f.Bottom + size}};
        for (int i = 0; i < 4; ++i)
            if (PointInRect(corners[i], x, y))
                return i + 1;
        if (!(FrameState & fsAllHandles))
            return 0;
        const std::pair<int, TRect> middles[] = {{5, left}, {7, right}, {6, top}, {8, bottom}};
        for (const auto &[handle, rect] : middles)
            if (PointInRect(rect, x, y))
                return handle;
        return 0;
    }
    int hit = 0;   // a later hit replaces an earlier one
    if ((FrameState & (fsEdgeMiddles | fsLeftRight | fsLeft)) && PointInRect(left, x, y))
        hit = 5;
    if ((FrameState & (fsEdgeMiddles | fsLeftRight | fsRight)) && PointInRect(right, x, y))
        hit = 7;
    if ((FrameState & (fsEdgeMiddles | fsTopBottom | fsTop)) && PointInRect(top, x, y))
        hit = 6;
    if ((FrameState & (fsEdgeMiddles | fsTopBottom | fsBottom)) && PointInRect(bottom, x, y))
        hit = 8;
    return hit;
}

// A shown frame takes all hits, and the notes' control points are not tried then. Frame handles
// give 1 to 8, control points 9 to 16, and 0 means nothing was hit.
int TMarkedList::HitTestHandles(int32_t x, int32_t y, bool reduce, int32_t size)
{
    if (FramePresent)
        return HitTestFrame(x, y, size);
    const int32_t h = size / 2;
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != mkNote)
            continue;
        const auto *note = static_cast<const TMarkedNotenObj *>(Marked(i));
        for (int p = 0; p < 8; ++p) {
            const TControlPoint &point = note->Points[size_t(p)];
            if (point.X == -1 && point.Y == -1)   // unset: not a handle near the origin
                continue;
            if (!PointInRect({point.X - h, point.Y - h, point.X + h, point.Y + h}, x, y))
                continue;
            if (reduce) {
                // Unmarks everything but the note that was hit. Going backwards keeps the lower
                // indexes valid, i included, until that note has been passed; the loops outside
                // end with the return below.
                for (int j = Count() - 1; j >= 0; --j)
                    if (j != i)
                        UnmarkAt(j);
            }
            return 9 + p;
        }
    }
    return 0;
}

// Turns a drag of a handle into scales and a fixed anchor. The signs count leftward and upward
// travel as positive: pulling the right handle of a frame 100 wide outward by 20 is dx = -20 and
// gives (100 + 20) / 100 = 1.2.
TResize TMarkedList::CalcResize(int32_t dx, int32_t dy, int handle) const
{
    TResize r;
    r.DX = dx;
    r.DY = dy;
    const int32_t width = FrameRect.Right - FrameRect.Left;
    const int32_t height = FrameRect.Bottom - FrameRect.Top;
    const bool growsLeft = handle == 2 || handle == 3 || handle == 7 || handle == 8;
    const bool growsDown = handle == 3 || handle == 4 || handle == 7 || handle == 8;
    // A frame without width or height keeps the default scale on that axis instead of dividing by
    // 0.
    if (width != 0)
        r.XScale = double(growsLeft ? width - dx : width + dx) / width;
    // A scale of exactly 0 would collapse the items onto the anchor, so it falls back to 1.
    if (r.XScale == 0.0)
        r.XScale = 1.0;
    if (height != 0)
        r.YScale = double(growsDown ? height - dy : height + dy) / height;
    if (r.YScale == 0.0)
        r.YScale = 1.0;
    // Corners keep the proportions by using the smaller scale for both axes: 1.5 and 1.2 become
    // 1.2 each.
    if (handle >= 1 && handle <= 4)
        r.XScale = r.YScale = std::min(r.XScale, r.YScale);
    const int32_t l = FrameRect.Left, t = FrameRect.Top, rt = FrameRect.Right, b = FrameRect.Bottom;
    r.HasAnchor = handle >= 1 && handle <= 8;
    switch (handle) {
    // The anchor lies opposite the dragged handle, so that side stays in place while the other
    // follows.
    case 1: r.AnchorX = rt; r.AnchorY = b; break;
    case 2: r.AnchorX = l; r.AnchorY = b; break;
    case 3: r.AnchorX = l; r.AnchorY = t; break;
    case 4: r.AnchorX = rt; r.AnchorY = t; break;
    // A handle at the middle of an edge moves one axis only, so the other scale and its distance
    // are reset whatever was reckoned above.
    case 5: r.AnchorX = rt; r.AnchorY = t; r.YScale = 1.0; r.DY = 0; break;
    case 6: r.AnchorX = l; r.AnchorY = b; r.XScale = 1.0; r.DX = 0; break;
    case 7: r.AnchorX = l; r.AnchorY = t; r.YScale = 1.0; r.DY = 0; break;
    case 8: r.AnchorX = l; r.AnchorY = t; r.XScale = 1.0; r.DX = 0; break;
    default: break;
    }
    return r;
}

// Note that dy comes before dx in the parameters. Both are pixels and are brought to layout units
// before CalcResize, as FrameRect is in those: 30 pixels at zoom 1.5 are 20 units.
void TMarkedList::DrawDragFeedback(TWOX_Canvas &canvas, int32_t xOffset, int handle, double zoom, int32_t dy,
                                   int32_t dx, int32_t yOffset) const
{
    // Also guards the divisions by zoom that follow.
    if (zoom <= 0)
        return;
    const TResize r = CalcResize(MarkRound(dx / zoom), MarkRound(dy / zoom), handle);
    for (int i = 0; i < Count(); ++i)
        Marked(i)->DrawDragged(canvas, xOffset, zoom, r.XScale, r.YScale, r.AnchorX, r.AnchorY, yOffset);
}
