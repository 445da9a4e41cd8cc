/*
 * Deletes, adds and renames a song's arrangements, each step with a record that can undo and redo
 * it. The record holds the state the song is not in: the arrangement while it is out of
 * ArrangeList, the other name, or the other version of the attribute lists concerned. Applying the
 * record exchanges the two, so one code path serves both directions. Attributes refer to an
 * arrangement by its index, in PartNr, which is why notes, karaoke and chord texts are involved
 * when an arrangement comes or goes.
 */
#include "editing/arrangementrecords.h"

#include "editing/arrangementsort.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"

TUndoArrangementObject::TUndoArrangementObject(int32_t arrangement) : TUndoNotenObject(13240, ukScore, 0)
{
    Arrangement = arrangement;
    PartIndex = 1;   // refers to a saved arrangement
}

TUndoArrangementObject::~TUndoArrangementObject() = default;

namespace arrangementrecords {

using TSlot = TUndoArrangementObject::TAttrSlot;

// The list names the arrangement or a later one.
bool NamesFrom(const TAttributeList *list, int32_t arrangement)
{
    if (!list)
        return false;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Attr(i)->PartNr >= arrangement)
            return true;
    return false;
}

// Keeps the place as indices, with a copy of the list, so that the song's own list may change
// afterwards. The indices lead back to the right list only while the notes and texts stand where
// they stood when the slot was made.
void KeepSlot(std::vector<TSlot> &kept, const TSlot &where, const TAttributeList &list)
{
    TSlot slot;
    slot.List = where.List;
    slot.Track = where.Track;
    slot.Part = where.Part;
    slot.Counter = where.Counter;
    slot.Msg = where.Msg;
    slot.Other = TAttributeList::CreateCopy(list);
    kept.push_back(std::move(slot));
}

void KeepTextSlots(std::vector<TSlot> &kept, TStrCounterColl &texts, uint8_t kind, int32_t arrangement)
{
    for (int i = 0; i < texts.Count(); ++i)
        if (NamesFrom(texts.Entry(i)->Attributes.get(), arrangement)) {
            TSlot where;
            where.List = decltype(where.List)(kind);
            where.Counter = i;
            KeepSlot(kept, where, *texts.Entry(i)->Attributes);
        }
}

// Lists that name a later arrangement are kept too, since taking one out moves those behind it
// down by one. For arrangement 1, a list naming 2 is kept and a list naming only 0 is not.
std::vector<TSlot> KeepAttributeSlots(TTapeSong &song, int32_t arrangement)
{
    std::vector<TSlot> kept;
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *track = song.Track(t);
        for (int p = 0; track && p < track->Parts->Count(); ++p) {
            TMidiCounterColl &notes = *track->Parts->Part(p)->Notes;
            for (int c = 0; c < notes.Count(); ++c) {
                TMidiList &msgs = notes.Counter(c)->Msgs;
                for (int m = 0; m < msgs.Count(); ++m)
                    if (NamesFrom(msgs.Msg(m)->Attributes.get(), arrangement)) {
                        TSlot where;
                        where.Track = t;
                        where.Part = p;
                        where.Counter = c;
                        where.Msg = m;
                        KeepSlot(kept, where, *msgs.Msg(m)->Attributes);
                    }
            }
        }
    }
    KeepTextSlots(kept, song.KaraokeList, TSlot::Karaoke, arrangement);
    KeepTextSlots(kept, song.ChordList, TSlot::Chords, arrangement);
    return kept;
}

// The song's attribute list at the slot's place; null when the place is gone.
std::unique_ptr<TAttributeList> *SlotList(TTapeSong &song, const TSlot &slot)
{
    // The result points to the owning pointer, not to the list, so that the caller can exchange
    // lists even where one side is null.
    if (slot.List != TSlot::Notes) {
        TStrCounterColl &texts = slot.List == TSlot::Karaoke ? song.KaraokeList : song.ChordList;
        return slot.Counter >= 0 && slot.Counter < texts.Count() ? &texts.Entry(slot.Counter)->Attributes : nullptr;
    }
    TPart *part = song.GetPart(slot.Track, slot.Part);
    if (!part || slot.Counter < 0 || slot.Counter >= part->Notes->Count())
        return nullptr;
    TMidiList &msgs = part->Notes->Counter(slot.Counter)->Msgs;
    return slot.Msg >= 0 && slot.Msg < msgs.Count() ? &msgs.Msg(slot.Msg)->Attributes : nullptr;
}

// The swap is its own inverse: after one call the record holds what the song had, and the next
// call brings it back. A slot whose place is gone is passed over and keeps its list.
void ExchangeSlots(TTapeSong &song, TUndoArrangementObject &record)
{
    for (TSlot &slot : record.Slots)
        if (std::unique_ptr<TAttributeList> *list = SlotList(song, slot))
            std::swap(*list, slot.Other);
}

bool PutArrangementBack(TTapeSong &song, TUndoArrangementObject &record)
{
    // Saved is empty while the arrangement is in the song, so a record cannot put it back twice.
    // An index equal to Count() is allowed, because the arrangement may have been the last one.
    if (!record.Saved || record.Arrangement < 0 || record.Arrangement > song.ArrangeList.Count())
        return false;
    song.ArrangeList.Insert(record.Arrangement, std::move(record.Saved));
    ExchangeSlots(song, record);
    return true;
}

bool TakeArrangementOut(TTapeSong &song, TUndoArrangementObject &record)
{
    if (record.Saved || record.Arrangement < 0 || record.Arrangement >= song.ArrangeList.Count())
        return false;
    record.Saved.reset(static_cast<TRegisterObject *>(song.ArrangeList.Extract(record.Arrangement).release()));
    ExchangeSlots(song, record);
    return true;
}

}   // namespace arrangementrecords

using namespace arrangementrecords;

TApplied ApplyArrangementRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *saved = dynamic_cast<TUndoArrangementObject *>(&record);
    if (saved && saved->Change == TUndoArrangementObject::Sorted)
        return ApplyArrangementSort(song, *saved, undo);
    if (saved && saved->Change == TUndoArrangementObject::Renamed) {
        if (saved->Arrangement < 0 || saved->Arrangement >= song.ArrangeList.Count())
            return {};
        // The record then holds the name just replaced, so undo and redo are the same swap.
        std::swap(song.ArrangeList.Entry(saved->Arrangement)->Name, saved->Name);
        MarkSongModified(song);
        return {saved->Arrangement};
    }
    // Undoing a deletion and redoing an addition put the arrangement back; the other two cases
    // take it out.
    const bool putBack = saved && undo == (saved->Change == TUndoArrangementObject::Deleted);
    if (!saved || !(putBack ? PutArrangementBack(song, *saved) : TakeArrangementOut(song, *saved)))
        return {};
    MarkSongModified(song);
    // After a removal the arrangement that moved into the free index is shown, or else the new
    // last one: taking 2 out of 0..2 shows 1. When none is left this gives -1.
    const int32_t shown = putBack ? saved->Arrangement : std::min(saved->Arrangement, song.ArrangeList.Count() - 1);
    return {shown};
}

size_t ArrangementRecordBytes(const TUndoBasisObject &record)
{
    auto *saved = dynamic_cast<const TUndoArrangementObject *>(&record);
    if (!saved)
        return 0;
    constexpr size_t ArrangementEstimate = 64 * 1024;   // a score's layout data, roughly
    constexpr size_t AttributeEstimate = 64;
    size_t bytes = sizeof(TUndoArrangementObject) + record.Description.capacity() +
                   saved->Slots.capacity() * sizeof(TUndoArrangementObject::TAttrSlot);
    for (const auto &slot : saved->Slots)
        bytes += slot.Other ? sizeof(TAttributeList) + size_t(slot.Other->Count()) * AttributeEstimate : 0;
    // The flat estimate counts only while the record holds the arrangement, so the figure changes
    // when the record is applied.
    return bytes + (saved->Saved ? ArrangementEstimate : 0);
}

std::unique_ptr<TUndoBasisObject> DoDeleteArrangement(TTapeSong &song, int32_t index)
{
    if (index < 0 || index >= song.ArrangeList.Count())
        return nullptr;
    auto record = std::make_unique<TUndoArrangementObject>(index);
    // Has to come before RemovePartAttrs changes the lists, or undo would bring back the changed
    // ones.
    record->Slots = KeepAttributeSlots(song, index);
    record->Saved.reset(static_cast<TRegisterObject *>(song.ArrangeList.Extract(index).release()));
    song.RemovePartAttrs(index);
    // The record holds the lists as they were; the song keeps the new ones.
    MarkSongModified(song);
    auto compound = NewCompound(13240);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoAddArrangement(TTapeSong &song, std::unique_ptr<TRegisterObject> arrangement,
                                                   int32_t copyFrom, int32_t textId)
{
    if (!arrangement)
        return nullptr;
    // The count before the Add is the index the new arrangement gets.
    const int32_t added = song.ArrangeList.Count();
    const TScoreData *score = arrangement->Score.get();
    song.ArrangeList.Add(std::move(arrangement));
    // With a copyFrom outside the older arrangements, such as -1, nothing is copied. Otherwise the
    // attributes are copied for the chord texts and for the tracks the new score prints.
    if (copyFrom >= 0 && copyFrom < added) {
        song.ChordList.CopyPartAttrs(copyFrom, added);
        if (score && score->PrintSection)
            for (int i = 0; i < score->PrintSection->PrintTrackList->Count(); ++i)
                if (TTrackHeader *track = song.Track(score->PrintSection->PrintTrackList->TrackAt(i)->TrackNr))
                    track->Parts->CopyPartAttrs(copyFrom, added);
    }
    // The slots are found by the new index, so the scan must come after the copy that writes it.
    // Saved stays empty, as the arrangement is in the song.
    auto record = std::make_unique<TUndoArrangementObject>(added);
    record->Change = TUndoArrangementObject::Added;
    // The record holds the lists as they were before the copy.
    record->Slots = KeepAttributeSlots(song, added);
    // The slots now hold the lists with the copied attributes. Removing these from the song and
    // then exchanging gives the song its copied attributes back and leaves the record the lists
    // without them, ready for undo.
    song.RemovePartAttrs(added);
    ExchangeSlots(song, *record);
    MarkSongModified(song);
    auto compound = NewCompound(textId);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoRenameArrangement(TTapeSong &song, int32_t index, const std::string &name)
{
    // An unchanged name returns no record, so it makes no undo step and does not mark the song
    // modified.
    if (index < 0 || index >= song.ArrangeList.Count() || song.ArrangeList.Entry(index)->Name == name)
        return nullptr;
    auto record = std::make_unique<TUndoArrangementObject>(index);
    record->Change = TUndoArrangementObject::Renamed;
    record->Name = song.ArrangeList.Entry(index)->Name;
    song.ArrangeList.Entry(index)->Name = name;
    MarkSongModified(song);
    auto compound = NewCompound(13259);
    compound->Items.Add(std::move(record));
    return compound;
}
