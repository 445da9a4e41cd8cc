/*
 * Deletes and changes single messages in a part's note list that are handled by their bytes and
 * not as a note, and applies the records of such edits for undo and redo. A payload is a TCtrlMsg
 * whose kind says whether the message was put in or taken out; a change is one of each. Both edit
 * functions check that the message exists before they build a record, then run the payloads
 * through ApplyNoteListMsgPayload. The place keeps the message while it is out of the list.
 */
#include "editing/notelistmsgs.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>

namespace notelistmsgs {

constexpr int32_t DeleteText = 13313;
constexpr int32_t MoveText = 13343;

TMidiCounter *LoneCounterAt(TMidiCounterColl &list, int32_t tick)
{
    const int i = list.LowerBound(tick);
    return i < list.Count() && list.Item(i)->Tick == tick ? list.Item(i) : nullptr;
}

// The index of the message with the payload's bytes at its tick, the slot
// first; -1 when none.
int LoneMsgIndex(TMidiCounter *counter, const TCtrlMsg &event, int slot)
{
    if (!counter)
        return -1;
    const auto same = [&](const TMidiMsg &m) {
        return m.Status == event.Status && m.Data1 == event.Data1 && m.Data2 == event.Data2;
    };
    // Status and both data bytes must match, at the slot as in the search. There is no looser
    // fallback, so a message with another value is left alone.
    if (slot >= 0 && slot < counter->Msgs.Count() && same(*counter->Msgs.Msg(slot)))
        return slot;
    for (int j = 0; j < counter->Msgs.Count(); ++j)
        if (same(*counter->Msgs.Msg(j)))
            return j;
    return -1;
}

void TakeLoneMsg(TTapeSong &song, TMidiCounterColl &list, const TCtrlMsg &event, TUndoPlace &place)
{
    if (SkipOnce(&place))
        return;
    TMidiCounter *counter = LoneCounterAt(list, event.Tick);
    const int index = LoneMsgIndex(counter, event, place.Slot);
    if (index < 0) {
        // The mark makes the next put-in with this place do nothing, as there is no message to
        // bring back.
        MarkSkipped(&place);
        return;
    }
    MarkSongModified(song);
    place.Slot = index;
    place.On = counter->Msgs.Extract(index);
    // A counter left without messages is removed at once; PutLoneMsg creates a new one when the
    // tick is needed again.
    if (counter->Msgs.Count() == 0)
        list.DeleteItem(list.LowerBound(event.Tick));
}

void PutLoneMsg(TTapeSong &song, TMidiCounterColl &list, const TCtrlMsg &event, TUndoPlace &place)
{
    if (SkipOnce(&place))
        return;
    MarkSongModified(song);
    TMidiCounter *counter = LoneCounterAt(list, event.Tick);
    if (!counter) {
        auto created = std::make_unique<TMidiCounter>(event.Tick);
        counter = created.get();
        list.Insert(list.LowerBound(event.Tick), std::move(created));
    }
    // A held message returns with its flags and attributes. Without one, a message is built from
    // the payload's bytes, with flags 0 and no attributes.
    std::unique_ptr<TMidiMsg> msg =
        place.On ? std::move(place.On) : std::make_unique<TMidiMsg>(event.Status, event.Data1, event.Data2, 0, nullptr);
    const int at = place.Slot < 0 || place.Slot > counter->Msgs.Count() ? counter->Msgs.Count() : place.Slot;
    counter->Msgs.Insert(at, std::move(msg));
    place.Slot = at;
}

}   // namespace notelistmsgs

void ApplyNoteListMsgPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    auto *event = dynamic_cast<TCtrlMsg *>(record.Items.Item(index));
    if (!event || !part.Notes)
        return;
    TUndoPlace &place = record.PlaceOf(index);
    // Putting in is right when exactly one of the two holds: the payload was inserted and this is
    // a redo, or it was deleted and this is an undo. In the other two cases the message is taken
    // out.
    const bool put = (event->Kind == TCtrlMsg::ckInserted) != undo;
    if (put)
        notelistmsgs::PutLoneMsg(song, *part.Notes, *event, place);
    else
        notelistmsgs::TakeLoneMsg(song, *part.Notes, *event, place);
}

std::unique_ptr<TUndoNotenObject> DeleteNoteListMsg(TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                                                    uint8_t status, uint8_t data1, uint8_t data2)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0 || !part.Notes)
        return nullptr;
    const TCtrlMsg event(status, data1, data2, 255, 255, tick, TCtrlMsg::ckDeleted);
    // The search runs before the record is made, so a null result means that neither song nor
    // record was touched.
    if (notelistmsgs::LoneMsgIndex(notelistmsgs::LoneCounterAt(*part.Notes, tick), event, -1) < 0)
        return nullptr;
    auto record = NewPartRecord(notelistmsgs::DeleteText, ukNotes, NoteListMsgSubKind, track, partIndex);
    record->Items.Add(std::make_unique<TCtrlMsg>(event));
    ApplyNoteListMsgPayload(song, part, *record, 0, false);
    return record;
}

std::unique_ptr<TUndoNotenObject> ChangeNoteListMsg(TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                                                    uint8_t status, uint8_t data1, uint8_t data2, int32_t newTick,
                                                    uint8_t newData1, uint8_t newData2)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0 || !part.Notes)
        return nullptr;
    // Ticks count from the part's start and the last one allowed lies just before its end. For a
    // part from 1920 to 3840 that is 1919, so 2000 becomes 1919; a part of length 0 allows just
    // tick 0.
    newTick = std::clamp(newTick, 0, std::max(part.PartEnd - part.PartStart - 1, 0));
    // The comparison follows the clamp, so a move that the part's end reduces to the old tick
    // counts as no change.
    if (newTick == tick && newData1 == data1 && newData2 == data2)
        return nullptr;
    const TCtrlMsg old(status, data1, data2, 255, 255, tick, TCtrlMsg::ckDeleted);
    if (notelistmsgs::LoneMsgIndex(notelistmsgs::LoneCounterAt(*part.Notes, tick), old, -1) < 0)
        return nullptr;
    auto record = NewPartRecord(notelistmsgs::MoveText, ukNotes, NoteListMsgSubKind, track, partIndex);
    record->Items.Add(std::make_unique<TCtrlMsg>(old));
    record->Items.Add(std::make_unique<TCtrlMsg>(status, newData1, newData2, data1, data2, newTick,
                                                 TCtrlMsg::ckInserted));
    ApplyNoteListMsgPayload(song, part, *record, 0, false);
    // The message taken out goes in again with its flags and attributes.
    TUndoPlace &taken = record->PlaceOf(0);
    // The second place gets a copy because undo needs the original, with its old bytes, in the
    // first. PutLoneMsg finds the copy there and uses it instead of building a bare message.
    if (taken.On) {
        auto moved = TMidiMsg::CreateCopy(*taken.On);
        moved->Data1 = newData1;
        moved->Data2 = newData2;
        record->PlaceOf(1).On = std::move(moved);
    }
    ApplyNoteListMsgPayload(song, part, *record, 1, false);
    return record;
}
