/*
 * Applies, undoes and redoes insertions, deletions and changes of lyrics, symbols, meta entries,
 * sysex messages and free staff texts. The Undo functions walk a record's items, and a payload
 * function picks the operation from SubKind and direction; the Into functions append an item and
 * run that same payload function forward. The record functions below them search the tick-sorted
 * list and alter it. A TUndoPlace carries the slot within the tick, and a removed entry itself,
 * from one application to the next, so that equal entries of one tick keep their order. The song
 * is marked modified only where a list was really altered.
 */
#include "editing/entryappliers.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <utility>

namespace entryappliers {

// The entries of one tick in a tick-sorted list: [First, End).
struct TTickSpan {
    // For a tick without entries both are equal and give the index where one would be inserted.
    int First = 0;
    int End = 0;
};

template <class List>
TTickSpan SpanOf(const List &list, int32_t tick)
{
    return {list.LowerBound(tick), list.UpperBound(tick)};
}

// The overload for symbols, which does its own binary search over Entry. With ticks 0, 480, 480,
// 960 the tick 480 gives [1, 3), and 500 gives the empty [3, 3).
TTickSpan SpanOf(const TGraficCollection &symbols, int32_t tick)
{
    const auto bound = [&](auto before) {
        int low = 0, high = symbols.Count();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (before(symbols.Entry(mid)->Tick))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    // The first search stops at the first tick not below the wanted one, the second at the first
    // tick above it.
    return {bound([tick](int32_t t) { return t < tick; }), bound([tick](int32_t t) { return t <= tick; })};
}

// Hides that symbols are reached by Entry and the other lists by Item, so the templates below work
// on both.
template <class E, class List>
E *EntryAt(List &list, int index)
{
    if constexpr (std::is_same_v<List, TGraficCollection>)
        return list.Entry(index);
    else
        return list.Item(index);
}

// The index of the entry at the slot (its place among the entries of the
// tick) when the test accepts it, else of the first of the tick that the
// test accepts; -1 when none.
template <class E, class List, class Test>
int FindAtTick(List &list, int32_t tick, Test &&test, int slot = -1)
{
    const TTickSpan span = SpanOf(list, tick);
    // Equal entries can share a tick, and the slot tells which one was meant. With a span of [4,
    // 7) slot 2 tests index 6 first; slot 3 lies outside and leaves the choice to the scan.
    if (slot >= 0 && span.First + slot < span.End && test(*EntryAt<E>(list, span.First + slot)))
        return span.First + slot;
    for (int i = span.First; i < span.End; ++i)
        if (test(*EntryAt<E>(list, i)))
            return i;
    return -1;
}

// -1 stands for no known slot: FindAtTick then goes straight to its scan.
int SlotOf(const TUndoPlace *place)
{
    return place ? place->Slot : -1;
}

// Takes the entry at the index out, keeping it and its place among the
// entries of its tick in the place.
template <class List>
void TakeEntry(List &list, int index, TUndoPlace *place)
{
    // Worked out before the extraction, since afterwards the index names another entry or none.
    const int first = SpanOf(list, EntryAt<TCounter>(list, index)->Tick).First;
    auto entry = list.Extract(index);
    // Without a place the extracted entry is destroyed on return.
    if (!place)
        return;
    place->Slot = index - first;
    // The place now owns the entry; HeldOrCopy gives the same object back when the removal is
    // reversed.
    place->Entry.reset(static_cast<TCounter *>(entry.release()));
}

// Puts the entry at the slot among the entries of its tick (after them for
// -1); the slot where it stands, kept in the place.
template <class List, class E>
int PutEntry(List &list, std::unique_ptr<E> entry, int slot, TUndoPlace *place = nullptr)
{
    // The span is that of the list without the entry, so its end is the position behind the
    // entries already at this tick.
    const TTickSpan span = SpanOf(list, entry->Tick);
    // The slot is cut to the end of the tick, which keeps the list sorted even when entries have
    // gone since: in a span of [4, 6) slot 5 inserts at 6 and is kept as 2.
    const int at = slot < 0 ? span.End : std::min(span.First + slot, span.End);
    list.Insert(at, std::move(entry));
    if (place)
        place->Slot = at - span.First;
    return at - span.First;
}

// Takes out the entry at the index, or marks the place when there is none.
template <class List>
bool TakeFound(List &list, int index, TUndoPlace *place)
{
    if (index < 0) {
        // Notes in the place that nothing was removed. The insert and delete functions ask
        // SkipOnce about the place before they touch the list.
        MarkSkipped(place);
        return false;
    }
    TakeEntry(list, index, place);
    return true;
}

// The entry the place holds, of the class, or a copy of the payload.
template <class E>
std::unique_ptr<E> HeldOrCopy(TUndoPlace *place, const E &payload, int &slot)
{
    // The held object is preferred to a copy because it is the very entry that was removed. The
    // cast checks its class before ownership passes on; slot is written only in this case, so
    // otherwise the caller's default stands.
    if (place && place->Entry && dynamic_cast<E *>(place->Entry.get())) {
        slot = place->Slot;
        return std::unique_ptr<E>(static_cast<E *>(place->Entry.release()));
    }
    return E::CreateCopy(payload);
}

// Two texts count as the same only when position and suffix agree too, as one tick may carry the
// same words more than once.
bool SameText(const TStrCounter &a, const TStrCounter &b)
{
    return a.Tick == b.Tick && a.Text == b.Text && a.xDelta == b.xDelta && a.Pos == b.Pos &&
           a.SuffixCode == b.SuffixCode;
}

int FindText(TStrCounterColl &texts, const TStrCounter &entry, int slot = -1)
{
    return FindAtTick<TStrCounter>(
        texts, entry.Tick, [&](const TStrCounter &e) { return SameText(e, entry); }, slot);
}

// The loose test, glyph and vertical position only, used when no closer match is found.
bool SameSymbolPlace(const TGraficCharCounter &a, const TGraficCharCounter &b)
{
    return a.Char == b.Char && a.yPos == b.yPos;
}

bool SameSymbol(const TGraficCharCounter &a, const TGraficCharCounter &b)
{
    return SameSymbolPlace(a, b) && a.Data == b.Data && a.LengthT == b.LengthT && a.xDelta == b.xDelta &&
           a.Val2 == b.Val2;
}

// The symbol equal to the payload, else the first of its glyph and position.
int FindSymbol(TGraficCollection &symbols, const TGraficCharCounter &symbol, bool withValues, int slot = -1)
{
    // Without withValues LengthT and Val2 are left out of the comparison: in an exchange the
    // payload holds the other values, so they would normally not match the stored symbol.
    const int exact = FindAtTick<TGraficCharCounter>(symbols, symbol.Tick, [&](const TGraficCharCounter &s) {
        return withValues ? SameSymbol(s, symbol) : SameSymbolPlace(s, symbol) && s.xDelta == symbol.xDelta &&
                                                         s.Data == symbol.Data;
    }, slot);
    if (exact >= 0)
        return exact;
    // This second search ignores the slot, and values such as xDelta may differ.
    return FindAtTick<TGraficCharCounter>(
        symbols, symbol.Tick, [&](const TGraficCharCounter &s) { return SameSymbolPlace(s, symbol); });
}

int FindMeta(TMetaStrCounterColl &metas, const TMetaStrCounter &entry, int slot = -1)
{
    return FindAtTick<TMetaStrCounter>(metas, entry.Tick, [&](const TMetaStrCounter &e) {
        return e.MetaType == entry.MetaType && e.Data == entry.Data;
    }, slot);
}

int FindSysex(TSysexCounterColl &list, const TSysexCounter &entry, int slot = -1)
{
    const auto same = [&](const TSysexCounter &e) {
        return e.Msg && entry.Msg && e.Msg->Data == entry.Msg->Data && e.Msg->Length == entry.Msg->Length;
    };
    // Equal Data and Length are tried first, at the slot and then over the tick; only then are the
    // messages compared by SameBytes.
    const int exact = FindAtTick<TSysexCounter>(list, entry.Tick, same, slot);
    if (exact >= 0)
        return exact;
    return FindAtTick<TSysexCounter>(list, entry.Tick, [&](const TSysexCounter &e) {
        return e.Msg && entry.Msg && TSysexMsg::SameBytes(*e.Msg, *entry.Msg);
    });
}

// A null part selects the song's own list, so a caller that failed to find a part must not pass
// the null on.
TSysexCounterColl &SysexList(TTapeSong &song, TPart *part)
{
    return part ? *part->Sysex : song.SysExColl;
}

void ApplyTextPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    TWoxObject *item = record.Items.Item(index);
    if (record.SubKind == 3) {
        // Both directions make the same call, because ChangeTextRecord exchanges the two texts of
        // the item each time.
        if (auto *change = dynamic_cast<TChangeStrCounter *>(item); change && change->Entry && change->Other)
            ChangeTextRecord(song, *part.Lyrics, *change, &record.PlaceOf(index));
        return;
    }
    auto *entry = dynamic_cast<TStrCounter *>(item);
    if (!entry || (record.SubKind != 1 && record.SubKind != 2))
        return;
    TUndoPlace *place = &record.PlaceOf(index);
    // SubKind 1 is an insertion and 2 a deletion. Undoing the first and redoing the second both
    // delete; the other two cases insert.
    if ((record.SubKind == 1) == undo)
        DeleteTextRecord(song, *part.Lyrics, *entry, place);
    else
        InsertTextRecord(song, *part.Lyrics, *entry, place);
}

void ApplySymbolPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    auto *symbol = dynamic_cast<TGraficCharCounter *>(record.Items.Item(index));
    if (!symbol)
        return;
    TUndoPlace *place = &record.PlaceOf(index);
    // 1 and 6 insert going forward, 2 and 7 delete, and undo turns them round. 8 exchanges values
    // and so needs no direction.
    switch (record.SubKind) {
    case 1:
    case 6:
        undo ? DeleteSymbolRecord(song, *part.Symbols, *symbol, place)
             : InsertSymbolRecord(song, *part.Symbols, *symbol, place);
        break;
    case 2:
    case 7:
        undo ? InsertSymbolRecord(song, *part.Symbols, *symbol, place)
             : DeleteSymbolRecord(song, *part.Symbols, *symbol, place);
        break;
    case 8:
        SwapSymbolRecord(song, *part.Symbols, *symbol, place);
        break;
    default:
        break;
    }
}

void ApplyMetaPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    auto *entry = dynamic_cast<TMetaStrCounter *>(record.Items.Item(index));
    if (!entry)
        return;
    TUndoPlace *place = &record.PlaceOf(index);
    // The same scheme as for texts: delete when undoing an insertion (1) or redoing a deletion
    // (2), else insert.
    if ((record.SubKind == 1) == undo)
        DeleteMetaRecord(song, part, *entry, place);
    else
        InsertMetaRecord(song, part, *entry, place);
}

// A pair of a change: the item before it holds the values before the change.
void ApplyMetaPair(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    auto *before = dynamic_cast<TMetaStrCounter *>(record.Items.Item(index - 1));
    auto *after = dynamic_cast<TMetaStrCounter *>(record.Items.Item(index));
    if (!before || !after)
        return;
    // The pair uses one place, that of its second item; the place of the first is not used.
    TUndoPlace *place = &record.PlaceOf(index);
    // The entry is searched by the values it has now, the later ones on undo and the earlier ones
    // on redo, and receives the others.
    undo ? ChangeMetaRecord(song, part, *after, *before, place) : ChangeMetaRecord(song, part, *before, *after, place);
}

void ApplySysexPayload(TTapeSong &song, TPart *part, TUndoNotenObject &record, int index, bool undo)
{
    auto *payload = dynamic_cast<TUndoSysexMsg *>(record.Items.Item(index));
    // The record functions dereference Entry without a test of their own, so an item without a
    // message has to stop here.
    if (!payload || !payload->Entry)
        return;
    TUndoPlace *place = &record.PlaceOf(index);
    switch (record.SubKind) {
    case 1:
        undo ? DeleteSysexRecord(song, part, *payload, place) : InsertSysexRecord(song, part, *payload, place);
        break;
    case 2:
        undo ? InsertSysexRecord(song, part, *payload, place) : DeleteSysexRecord(song, part, *payload, place);
        break;
    case 3:
        // The payload and the list trade messages, so undo and redo are the same call.
        SwapSysexRecord(song, part, *payload, place);
        break;
    default:
        break;
    }
}

// The cast is unchecked: the record must be a TUndoNotenObject, as it must for the four Undo
// functions below.
TPart *EntryRecordPart(TTapeSong &song, const TUndoBasisObject &record)
{
    const auto &notes = static_cast<const TUndoNotenObject &>(record);
    return RecordPart(song, notes.Track, notes.PartIndex);
}

}   // namespace entryappliers

using namespace entryappliers;

TApplied ApplyTextUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &texts = static_cast<TUndoNotenObject &>(record);
    // The lambda goes by the direction it is handed for the item, not by undo.
    ApplyPartPayloads(song, texts, undo,
                      [&](TPart &part, int index, bool dir) { ApplyTextPayload(song, part, texts, index, dir); });
    return {};
}

TApplied ApplySymbolUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &symbols = static_cast<TUndoNotenObject &>(record);
    ApplyPartPayloads(song, symbols, undo,
                      [&](TPart &part, int index, bool dir) { ApplySymbolPayload(song, part, symbols, index, dir); });
    return {};
}

TApplied ApplyMetaUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &metas = static_cast<TUndoNotenObject &>(record);
    TPart *part = EntryRecordPart(song, record);
    if (!part)
        return {};
    // The items are read by SubKind: in 3 two neighbours form one change, in 1 and 2 each item
    // stands alone.
    const int count = metas.Items.Count();
    if (metas.SubKind == 3) {
        // Pairs from the end; an item left alone at index 0 is not applied.
        const int pairs = count / 2;
        ApplyAllOrNothing(pairs, undo, [&](int pair, bool dir) {
            // Gives the index of a pair's second item. With 5 items there are 2 pairs, at 2 and 4,
            // so items 1 and 2 and items 3 and 4 belong together; with 4 items the results are 1
            // and 3.
            ApplyMetaPair(song, *part, metas, count - 2 * pairs + 2 * pair + 1, dir);
        });
    } else if (metas.SubKind == 1 || metas.SubKind == 2) {
        ApplyAllOrNothing(count, undo, [&](int index, bool dir) { ApplyMetaPayload(song, *part, metas, index, dir); });
    }
    return {};
}

TApplied ApplySysexUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &sysex = static_cast<TUndoNotenObject &>(record);
    TPart *part = nullptr;
    // Track -1 means the song's own messages, for which part stays null. A named part that cannot
    // be found ends the call, as going on with null would change the song's list instead.
    if (sysex.Track != -1) {
        part = EntryRecordPart(song, record);
        if (!part)
            return {};
    }
    ApplyAllOrNothing(sysex.Items.Count(), undo,
                      [&](int index, bool dir) { ApplySysexPayload(song, part, sysex, index, dir); });
    return {};
}

void InsertTextRecord(TTapeSong &song, TStrCounterColl &texts, const TStrCounter &entry, TUndoPlace *place)
{
    // Asked before anything else, so a skipped insertion leaves list, place and modified mark as
    // they are.
    if (SkipOnce(place))
        return;
    // -1 puts a new text behind those already at its tick.
    int slot = -1;
    auto held = HeldOrCopy(place, entry, slot);   // sets the slot it was taken from
    PutEntry(texts, std::move(held), slot, place);
    MarkSongModified(song);
}

void DeleteTextRecord(TTapeSong &song, TStrCounterColl &texts, const TStrCounter &entry, TUndoPlace *place)
{
    // The order matters: a skipped deletion must not search, and a search without a result marks
    // the place and leaves the song unmodified.
    if (!SkipOnce(place) && TakeFound(texts, FindText(texts, entry, SlotOf(place)), place))
        MarkSongModified(song);
}

// The slot of the entry at the index among the entries of its tick, kept in the place.
template <class List>
void KeepSlot(List &list, int index, TUndoPlace *place)
{
    // For changes in place: the entry stays in the list, and only its slot is remembered so that
    // the next application finds the same one among equals.
    if (place)
        place->Slot = index - SpanOf(list, EntryAt<TCounter>(list, index)->Tick).First;
}

// Other is the text to find in the list and Entry the one to put there. Afterwards Other matches
// the list again and Entry is the text taken out, so the next call reverses this one. Neither may
// be null.
bool ChangeTextRecord(TTapeSong &song, TStrCounterColl &texts, TChangeStrCounter &change, TUndoPlace *place)
{
    const int index = FindText(texts, *change.Other, SlotOf(place));
    // The new text is put at the same index, so a different tick would break the order of the
    // list; such a change is refused.
    if (index < 0 || change.Entry->Tick != change.Other->Tick)
        return false;
    KeepSlot(texts, index, place);
    auto now = std::move(change.Entry);
    // The list gets a copy, since the item needs the text itself as the search key of the next
    // application.
    change.Entry = texts.ListPut(index, TStrCounter::CreateCopy(*now));
    change.Other = std::move(now);
    MarkSongModified(song);
    return true;
}

void InsertSymbolRecord(TTapeSong &song, TGraficCollection &symbols, const TGraficCharCounter &symbol,
                        TUndoPlace *place)
{
    if (SkipOnce(place))
        return;
    int slot = -1;
    auto held = HeldOrCopy(place, symbol, slot);   // sets the slot it was taken from
    PutEntry(symbols, std::move(held), slot, place);
    MarkSongModified(song);
}

void DeleteSymbolRecord(TTapeSong &song, TGraficCollection &symbols, const TGraficCharCounter &symbol,
                        TUndoPlace *place)
{
    // The full comparison with length and values comes first, so that of several symbols with one
    // glyph and position the right one goes.
    if (!SkipOnce(place) && TakeFound(symbols, FindSymbol(symbols, symbol, true, SlotOf(place)), place))
        MarkSongModified(song);
}

// Trades length, Val2 and bar attributes between the stored symbol and the payload, so a second
// call restores both. The symbol keeps its index, as its tick does not change.
bool SwapSymbolRecord(TTapeSong &song, TGraficCollection &symbols, TGraficCharCounter &symbol, TUndoPlace *place)
{
    const int index = FindSymbol(symbols, symbol, false, SlotOf(place));
    if (index < 0)
        return false;
    KeepSlot(symbols, index, place);
    TGraficCharCounter &stored = *symbols.Entry(index);
    std::swap(stored.LengthT, symbol.LengthT);
    std::swap(stored.Val2, symbol.Val2);
    // Both sides are refreshed after their values were exchanged and before BarInfo is read; the
    // attributes are traded only when both have one.
    symbol.CacheBarInfo();
    stored.CacheBarInfo();
    if (stored.BarInfo && symbol.BarInfo)
        SwapBarInfoAttribut(*stored.BarInfo, *symbol.BarInfo);
    MarkSongModified(song);
    return true;
}

// The free texts of one staff in an arrangement's score; null when the score, its section, its
// staff list or the staff is missing, and the staff functions below then do nothing.
TStrCounterColl *StaffTexts(TTapeSong &song, int32_t arrangement, int32_t staffIndex)
{
    TScoreData *score = song.GetScoreData(arrangement);
    if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList)
        return nullptr;
    TPrintTrackObject *staff = score->PrintSection->PrintTrackList->TrackAt(staffIndex);
    return staff ? staff->FreeTrackTextList.get() : nullptr;
}

void InsertStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, const TStrCounter &entry,
                     TUndoPlace *place)
{
    if (TStrCounterColl *texts = StaffTexts(song, arrangement, staffIndex))
        InsertTextRecord(song, *texts, entry, place);
}

void DeleteStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, const TStrCounter &entry,
                     TUndoPlace *place)
{
    if (TStrCounterColl *texts = StaffTexts(song, arrangement, staffIndex))
        DeleteTextRecord(song, *texts, entry, place);
}

// Moves one text and returns the distance really moved, 0 when it is not found. The entry given
// must be a separate object from the one in the list, because its old tick is still read after the
// stored one has changed.
int32_t ShiftStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, int32_t offset, TStrCounter &entry)
{
    TStrCounterColl *texts = StaffTexts(song, arrangement, staffIndex);
    const int index = texts ? FindText(*texts, entry) : -1;
    if (index < 0)
        return 0;
    // A text cannot go before tick 0: from 100 with offset -300 it lands on 0, and the result is
    // -100.
    const int32_t tick = std::max(AddTicks(entry.Tick, offset), 0);
    // Taken out and inserted anew, as changing the tick in place could break the sort order. It
    // goes behind the texts already at the new tick.
    auto moved = texts->Extract(index);
    moved->Tick = tick;
    PutEntry(*texts, std::move(moved), -1);
    const int32_t shift = tick - entry.Tick;
    // The caller's copy follows, because FindText compares ticks and would miss the text on the
    // next shift.
    entry.Tick = tick;
    MarkSongModified(song);
    return shift;
}

bool SwapStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, TChangeStrCounter &change,
                   TUndoPlace *place)
{
    TStrCounterColl *texts = StaffTexts(song, arrangement, staffIndex);
    // Both texts are tested here because ChangeTextRecord dereferences them unchecked.
    return texts && change.Entry && change.Other && ChangeTextRecord(song, *texts, change, place);
}

void InsertMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &entry, TUndoPlace *place)
{
    if (SkipOnce(place))
        return;
    int slot = -1;
    auto held = HeldOrCopy(place, entry, slot);   // sets the slot it was taken from
    PutEntry(metas, std::move(held), slot, place);
    MarkSongModified(song);
}

void DeleteMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &entry, TUndoPlace *place)
{
    // The match needs equal type and data at the tick, with the remembered slot tried first.
    if (!SkipOnce(place) && TakeFound(metas, FindMeta(metas, entry, SlotOf(place)), place))
        MarkSongModified(song);
}

// Overwrites type and data of the stored entry; its tick stays, and that of restore is not read.
// False when no entry at the tick has the current values.
bool ChangeMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &current,
                      const TMetaStrCounter &restore, TUndoPlace *place)
{
    const int index = FindMeta(metas, current, SlotOf(place));
    if (index < 0)
        return false;
    KeepSlot(metas, index, place);
    TMetaStrCounter &entry = *metas.Item(index);
    entry.Data = restore.Data;
    entry.MetaType = restore.MetaType;
    MarkSongModified(song);
    return true;
}

void InsertMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &entry, TUndoPlace *place)
{
    InsertMetaRecord(song, *part.Metas, entry, place);
}

void DeleteMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &entry, TUndoPlace *place)
{
    DeleteMetaRecord(song, *part.Metas, entry, place);
}

bool ChangeMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &current, const TMetaStrCounter &restore,
                      TUndoPlace *place)
{
    return ChangeMetaRecord(song, *part.Metas, current, restore, place);
}

void InsertSysexRecord(TTapeSong &song, TPart *part, const TUndoSysexMsg &payload, TUndoPlace *place)
{
    if (SkipOnce(place))
        return;
    // With slot 0 PutEntry inserts at the start of the tick, unlike the -1 of the other kinds.
    int slot = 0;   // a new message goes before those of its tick
    auto held = HeldOrCopy(place, *payload.Entry, slot);   // sets the slot it was taken from
    PutEntry(SysexList(song, part), std::move(held), slot, place);
    MarkSongModified(song);
}

void DeleteSysexRecord(TTapeSong &song, TPart *part, const TUndoSysexMsg &payload, TUndoPlace *place)
{
    TSysexCounterColl &list = SysexList(song, part);
    // When a place is given the message moves into it, so undo puts back the same object and not a
    // copy of the payload.
    if (!SkipOnce(place) && TakeFound(list, FindSysex(list, *payload.Entry, SlotOf(place)), place))
        MarkSongModified(song);
}

// Works by index and not by search: payload.Index must name the message to be replaced. Afterwards
// Index names the inserted message and Entry holds the removed one, ready for the reverse
// exchange.
bool SwapSysexRecord(TTapeSong &song, TPart *part, TUndoSysexMsg &payload, TUndoPlace *place)
{
    TSysexCounterColl &list = SysexList(song, part);
    if (payload.Index < 0 || payload.Index >= list.Count() || !payload.Entry)
        return false;
    // Tick and slot of the old message are read while it is still in the list; the reverse
    // exchange needs the slot.
    const int32_t oldTick = list.Entry(payload.Index)->Tick;
    const int oldSlot = payload.Index - SpanOf(list, oldTick).First;
    auto old = list.Extract(payload.Index);
    // At the old one's place; another tick keeps the list in tick order.
    int slot = payload.Entry->Tick == oldTick ? oldSlot : -1;
    // A slot kept by the previous exchange wins, since it is where the returning message stood
    // before.
    if (place && place->Slot >= 0)
        slot = place->Slot;
    // Read before the move, which leaves payload.Entry empty.
    const int32_t tick = payload.Entry->Tick;
    PutEntry(list, std::move(payload.Entry), slot);
    const TTickSpan span = SpanOf(list, tick);
    // Finds the inserted message again, whose index may have moved with its tick. Take index 5 as
    // slot 1 of its tick, exchanged for a message of a later tick whose only entry is then at 6:
    // the span becomes [6, 8) and Index 7.
    payload.Index = slot < 0 ? span.End - 1 : std::min(span.First + slot, span.End - 1);
    payload.Entry = std::move(old);
    if (place)
        place->Slot = oldSlot;
    MarkSongModified(song);
    return true;
}

namespace entryappliers {

// Returns the index of the new item, by which the payload functions find both the item and its
// place.
template <class E>
int AddCopy(TUndoNotenObject &record, const E &entry)
{
    record.Items.Add(E::CreateCopy(entry));
    return record.Items.Count() - 1;
}

}   // namespace entryappliers

void TextEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TStrCounter &entry,
                  const TStrCounter *other)
{
    // A change without its second text is dropped before an item is added, so the record gets no
    // incomplete item.
    if (record.SubKind == 3) {
        if (!other)
            return;
        record.Items.Add(std::make_unique<TChangeStrCounter>(*other, entry));
        ApplyTextPayload(song, part, record, record.Items.Count() - 1, false);
        return;
    }
    // False means forward: the first application takes the same path as a redo and fills the
    // item's place for the undo.
    ApplyTextPayload(song, part, record, AddCopy(record, entry), false);
}

void SymbolEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TGraficCharCounter &symbol)
{
    // The record stores its own copy, so the caller's symbol stays as it is even when SubKind 8
    // trades values.
    ApplySymbolPayload(song, part, record, AddCopy(record, symbol), false);
}

void MetaEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TMetaStrCounter &entry,
                  const TMetaStrCounter *changed)
{
    // For a change this is the first item of the pair, the values before; the changed values must
    // follow directly behind it.
    const int index = AddCopy(record, entry);
    if (record.SubKind != 3) {
        ApplyMetaPayload(song, part, record, index, false);
        return;
    }
    if (!changed)
        return;
    // The index handed over is that of the second item, from which ApplyMetaPair reaches back by
    // one.
    ApplyMetaPair(song, part, record, AddCopy(record, *changed), false);
}

void SysexEditInto(TTapeSong &song, TUndoNotenObject &record, TPart *part, const TUndoSysexMsg &payload)
{
    // The message is copied because an exchange moves Entry out of the item; the caller's payload
    // keeps its own. Its Entry must not be null.
    record.Items.Add(std::make_unique<TUndoSysexMsg>(payload.Index, TSysexCounter::CreateCopy(*payload.Entry)));
    ApplySysexPayload(song, part, record, record.Items.Count() - 1, false);
}
