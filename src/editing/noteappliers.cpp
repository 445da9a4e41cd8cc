/*
 * Carries out insertions, deletions and value changes of notes and channel messages in a part, for
 * an edit as well as for its undo and redo. The Apply functions hand each payload of a record to a
 * single-entry routine; the Into functions first append a payload to a record, then run such a
 * routine on it. A counter holds the messages of one tick, so a note is two messages in one or two
 * counters. TUndoPlace ties the directions together: a take-out moves messages and slots into it
 * and the next put-in moves them back, so the two must alternate.
 */
#include "editing/noteappliers.h"

#include "document/song.h"
#include "editing/notelistmsgs.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <utility>

namespace noteappliers {

// The counter of a tick, or null.
TMidiCounter *CounterAt(TMidiCounterColl &list, int32_t tick)
{
    // LowerBound gives the position where the tick stands or would be inserted, so the tick must
    // be compared too. With counters at 0 and 480, tick 240 leads to index 1, whose tick is 480,
    // and the result is null.
    const int i = list.LowerBound(tick);
    return i < list.Count() && list.Item(i)->Tick == tick ? list.Item(i) : nullptr;
}

// Takes message index of the counter of the list at the tick out; an
// emptied counter goes, or stays listed in emptied.
std::unique_ptr<TMidiMsg> TakeMsg(TMidiCounterColl &list, TMidiCounter &counter, int index,
                                  TEmptiedCounters *emptied = nullptr)
{
    // Extract hands over ownership: if the caller drops the pointer, the message goes, and its
    // attributes with it.
    std::unique_ptr<TMidiMsg> msg = counter.Msgs.Extract(index);
    if (counter.Msgs.Count() == 0) {
        // A counter listed in emptied remains in the list without messages, so pointers to it
        // still hold until DropEmptiedCounters runs.
        if (emptied)
            emptied->At.push_back({&list, counter.Tick, &counter});
        else
            list.DeleteItem(list.LowerBound(counter.Tick));
    }
    return msg;
}

std::unique_ptr<TMidiMsg> TakeMsg(TMidiCounterColl &list, int32_t tick, int index)
{
    // The caller must already have found the message at this tick; without a counter there,
    // LowerBound would lead to a later one.
    return TakeMsg(list, *list.Item(list.LowerBound(tick)), index);
}

// Puts the message at the slot among the messages of the tick (after them
// for -1); the index where it stands.
int PutMsg(TMidiCounterColl &list, int32_t tick, std::unique_ptr<TMidiMsg> msg, int slot)
{
    TMidiCounter *counter = CounterAt(list, tick);
    if (!counter) {
        auto created = std::make_unique<TMidiCounter>(tick);
        counter = created.get();
        list.Insert(list.LowerBound(tick), std::move(created));
    }
    TMidiList &msgs = counter->Msgs;
    // A remembered slot may lie beyond the messages now at the tick, which then means the end:
    // slot 5 with two messages present gives 2, while slot 1 puts the message between them.
    const int at = slot < 0 || slot > msgs.Count() ? msgs.Count() : slot;
    msgs.Insert(at, std::move(msg));
    return at;
}

TMidiMsg &MsgAt(TMidiCounterColl &list, int32_t tick, int index)
{
    return *CounterAt(list, tick)->Msgs.Msg(index);
}

// The index of the first message of the counter that the test accepts,
// skip aside; -1 when none or without a counter.
template <class Test>
int FirstMsgIndex(const TMidiCounter *counter, Test &&test, int skip = -1)
{
    if (!counter)
        return -1;
    for (int j = 0; j < counter->Msgs.Count(); ++j)
        if (j != skip && test(*counter->Msgs.Msg(j)))
            return j;
    return -1;
}

// The index of the first message at the tick that the test accepts; -1 when none.
template <class Test>
int FindMsgIndex(TMidiCounterColl &list, int32_t tick, Test &&test, int skip = -1)
{
    return FirstMsgIndex(CounterAt(list, tick), test, skip);
}

// The message at the slot when it stands there and the test accepts it (the
// place knows where the entry stands), else the first the test accepts.
template <class Test>
int LocateMsg(const TMidiCounter *counter, int slot, Test &&test)
{
    // The test is applied at the slot as well, because the messages of the tick may have changed
    // since the slot was noted; a slot of -1 goes straight to the search.
    if (counter && slot >= 0 && slot < counter->Msgs.Count() && test(*counter->Msgs.Msg(slot)))
        return slot;
    return FirstMsgIndex(counter, test);
}

template <class Test>
int LocateMsg(TMidiCounterColl &list, int32_t tick, int slot, Test &&test)
{
    return LocateMsg(CounterAt(list, tick), slot, test);
}

// The note-on of the key in the counter: at the slot, else of the velocity
// and flags, else of the velocity, else any.
int FindNoteOn(const TMidiCounter *counter, uint8_t key, int velocity, int flags, int slot)
{
    const auto on = [key](const TMidiMsg &m) { return m.EffectiveStatus() == 0x90 && m.Data1 == key; };
    // The strictest match comes first because one key can start several times at a tick, and
    // taking the wrong note-on would lose the flags and attributes of another note. SwapNoteRecord
    // passes -1 for velocity, flags and slot and so ends at the last step, the first note-on of
    // the key.
    const int exact = LocateMsg(counter, slot, [&](const TMidiMsg &m) {
        return on(m) && m.Data2 == velocity && m.Flags == flags;
    });
    if (exact >= 0)
        return exact;
    const int same = FirstMsgIndex(counter, [&](const TMidiMsg &m) { return on(m) && m.Data2 == velocity; });
    return same >= 0 ? same : FirstMsgIndex(counter, on);
}

int FindNoteOn(TMidiCounterColl &notes, int32_t tick, uint8_t key, int velocity, int flags, int slot)
{
    return FindNoteOn(CounterAt(notes, tick), key, velocity, flags, slot);
}

// The note-off of the key in the counter: at the slot, else of the off velocity, else any.
int FindNoteOff(const TMidiCounter *counter, uint8_t key, int offVelocity, int slot)
{
    const auto off = [key](const TMidiMsg &m) { return m.EffectiveStatus() == 0x80 && m.Data1 == key; };
    const int atSlot = LocateMsg(counter, slot, off);
    // LocateMsg also returns a first match from elsewhere in the counter, so only a result equal
    // to the slot counts as a hit. The test for 0 keeps a slot of -1 with nothing found from
    // passing as one. Any other result is kept as the last resort, after the search by off
    // velocity.
    if (atSlot == slot && atSlot >= 0)
        return atSlot;
    const int same = FirstMsgIndex(counter, [&](const TMidiMsg &m) { return off(m) && m.Data2 == offVelocity; });
    return same >= 0 ? same : atSlot;
}

int FindNoteOff(TMidiCounterColl &notes, int32_t tick, uint8_t key, int offVelocity, int slot)
{
    return FindNoteOff(CounterAt(notes, tick), key, offVelocity, slot);
}

// The tick of the first note-off of the key after the start, NoTick when none.
int32_t PairedOffTick(TMidiCounterColl &notes, int32_t start, uint8_t key)
{
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = NoTick;
    notes.FindNoteStartingAt(start, key, on, off, onTick, offTick);
    return off ? offTick : NoTick;
}

// The same message (status, both data bytes), at the slot first, else one
// of the status and controller.
int FindCtrlIndex(TMidiCounterColl &ctrls, const TCtrlMsg &event, int controller, int slot)
{
    const int exact = LocateMsg(ctrls, event.Tick, slot, [&](const TMidiMsg &m) {
        return m.Status == event.Status && m.Data1 == event.Data1 && m.Data2 == event.Data2;
    });
    if (exact >= 0)
        return exact;
    // The value may differ from the payload's by now. With controller 7 at 100 wanted and only 7
    // at 90 present, this takes the latter; a negative controller accepts whatever data 1 the
    // status has.
    return FindMsgIndex(ctrls, event.Tick, [&](const TMidiMsg &m) {
        return m.Status == event.Status && (controller < 0 || m.Data1 == controller);
    });
}

TPart *PartOf(TTapeSong &song, const TUndoNotenObject &record)
{
    return RecordPart(song, record.Track, record.PartIndex);
}

// The record's SubKind decides what its items are and how they are applied. Undo swaps insertion
// (1) and deletion (2), while a change (3) and a bow (19) are exchanges, where the same call runs
// both ways and undo is not consulted.
void ApplyNotePayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    TWoxObject *item = record.Items.Item(index);
    if (record.SubKind == NoteListMsgSubKind) {
        ApplyNoteListMsgPayload(song, part, record, index, undo);
        return;
    }
    if (record.SubKind == 19) {
        if (auto *bow = dynamic_cast<TUndoBogenAttribut *>(item))
            SwapNoteBowRecord(song, part, *bow);
        return;
    }
    // These two change nothing in the part here; they just set the modified flag.
    if (record.SubKind == 17 || record.SubKind == 18) {
        MarkSongModified(song);
        return;
    }
    auto *note = dynamic_cast<TNoteMsg *>(item);
    if (!note)
        return;
    // The place belongs to the item's index in the record, so items and places must keep the same
    // order for as long as the record lives.
    TUndoPlace &place = record.PlaceOf(index);
    switch (record.SubKind) {
    case 1:
        undo ? DeleteNoteRecord(song, part, *note, &place) : InsertNoteRecord(song, part, *note, &place);
        break;
    case 2:
        undo ? InsertNoteRecord(song, part, *note, &place) : DeleteNoteRecord(song, part, *note, &place);
        break;
    case 3:
        SwapNoteRecord(song, part, *note, &place);
        break;
    default:
        break;
    }
}

// One note record with the part of the outer record.
void ApplyNoteRecord(TTapeSong &song, TPart *part, TUndoNotenObject &record, bool undo)
{
    if (!part)
        return;
    // The direction is handed in with each call, so the callback must pass on dir and not undo.
    ApplyAllOrNothing(record.Items.Count(), undo,
                      [&](int index, bool dir) { ApplyNotePayload(song, *part, record, index, dir); });
}

void ApplyCtrlPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo)
{
    auto *event = dynamic_cast<TCtrlMsg *>(record.Items.Item(index));
    if (!event)
        return;
    TUndoPlace &place = record.PlaceOf(index);
    const int controller = ControllerOf(*event);
    // The payload's kind states what the edit did, and undo does the opposite. Insertion returns a
    // pointer and deletion nothing, so the cast to void gives both arms of the conditional one
    // type.
    switch (event->Kind) {
    case TCtrlMsg::ckInserted:
        undo ? DeleteCtrlRecord(song, part, *event, controller, &place)
             : void(InsertCtrlRecord(song, part, *event, controller, &place));
        break;
    case TCtrlMsg::ckDeleted:
        undo ? void(InsertCtrlRecord(song, part, *event, controller, &place))
             : DeleteCtrlRecord(song, part, *event, controller, &place);
        break;
    case TCtrlMsg::ckChanged:
        // An exchange reverses itself, so the direction plays no part: the payload holds the
        // values to put in, whichever way the record is being applied.
        SwapCtrlValue(song, part, *event, &place);
        break;
    default:
        break;
    }
    // The fallback in FindCtrlIndex may have taken out a message with other data bytes. If the
    // payload said 7 with 100 and the message was 7 with 90, the payload becomes 7 with 90 and
    // matches what the next put-in restores. After a put-in the place is empty and the payload
    // stays as it is.
    if (place.On) {   // the message taken out is the one to find again
        event->Data1 = place.On->Data1;
        event->Data2 = place.On->Data2;
    }
}

}   // namespace noteappliers

using namespace noteappliers;

void MarkSongModified(TTapeSong &song)
{
    song.Modified = true;
}

TPart *RecordPart(TTapeSong &song, int32_t track, int32_t partIndex)
{
    return song.GetPart(track, partIndex);
}

TApplied ApplyNotesUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &notes = static_cast<TUndoNotenObject &>(record);
    TPart *part = PartOf(song, notes);
    // SubKind 0 marks a group whose items are note records themselves. They are applied to the
    // part addressed by the outer record; the address in a nested record is not read. Items of
    // another type are passed over.
    if (notes.SubKind != 0) {
        ApplyNoteRecord(song, part, notes, undo);
    } else {
        ApplyAllOrNothing(notes.Items.Count(), undo, [&](int index, bool dir) {
            if (auto *nested = dynamic_cast<TUndoNotenObject *>(notes.Items.Item(index)))
                ApplyNoteRecord(song, part, *nested, dir);
        });
    }
    return {};
}

TApplied ApplyCtrlUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &ctrls = static_cast<TUndoNotenObject &>(record);
    ApplyPartPayloads(song, ctrls, undo,
                      [&](TPart &part, int index, bool dir) { ApplyCtrlPayload(song, part, ctrls, index, dir); });
    return {};
}

TApplied ApplyEmptyUndo(TTapeSong &, TUndoBasisObject &, bool)
{
    return {};
}

namespace {

// Puts the note in; without held messages, attributes go with the new note-on.
void PutNoteRecord(TTapeSong &song, TPart &part, const TNoteMsg &note, TUndoPlace *place,
                   std::unique_ptr<TAttributeList> *attributes)
{
    // A deletion that found no note has marked the place as skipped. Its reversal must then do
    // nothing, or a note would appear that was not taken out.
    if (SkipOnce(place))
        return;
    TMidiCounterColl &notes = *part.Notes;
    const bool held = place && place->On;
    // The end is computed before anything moves, so a failing addition leaves the part untouched.
    // Held messages use the distance at which the note-off really stood, which can differ from the
    // payload's length: start 480 with a SongLength of 220 ends at 700 even if the payload says
    // 240.
    const int32_t end = AddTicks(note.StartTick, held && place->SongLength >= 0 ? place->SongLength : note.Length);
    MarkSongModified(song);
    std::unique_ptr<TMidiMsg> on, off;
    if (held) {
        on = std::move(place->On);
        off = std::move(place->Off);
    } else {
        // Without an attributes pointer the constructor is given the note's own attributes and the
        // const note keeps them; otherwise they are moved over on the next step.
        on = std::make_unique<TMidiMsg>(0x90, note.Key, note.Velocity, note.Flags,
                                        attributes ? nullptr : note.Attributes.get());
        if (attributes)
            on->Attributes = std::move(*attributes);
        off = std::make_unique<TMidiMsg>(0x80, note.Key, note.OffVelocity, 0, nullptr);
    }
    // The reverse of taking out: the note-off first, then the note-on, so
    // that each slot is the one the next take-out finds.
    const int offSlot = off ? PutMsg(notes, end, std::move(off), held ? place->OffSlot : -1) : -1;
    // With length 0 both messages share a counter. In an empty one the note-off gets slot 0 and
    // the note-on slot 1; DeleteNoteRecord removes the note-on at 1 first and then finds the
    // note-off still at 0.
    const int onSlot = PutMsg(notes, note.StartTick, std::move(on), held ? place->Slot : -1);
    if (place) {
        place->Slot = onSlot;
        place->OffSlot = offSlot;
        // A length of -1 records that the note has no note-off, so a later take-out falls back on
        // the payload's length.
        place->SongLength = offSlot >= 0 ? end - note.StartTick : -1;
    }
}

}   // namespace

void InsertNoteRecord(TTapeSong &song, TPart &part, const TNoteMsg &note, TUndoPlace *place)
{
    PutNoteRecord(song, part, note, place, nullptr);
}

// The payload's attributes are empty afterwards, unless the place held messages: those bring their
// own attributes and the payload's are left alone.
void InsertNoteRecordTaking(TTapeSong &song, TPart &part, TNoteMsg &note, TUndoPlace &place)
{
    PutNoteRecord(song, part, note, &place, &note.Attributes);
}

// While counters are listed, take-outs from the same lists must pass the same emptied object. One
// without it could erase a listed counter, and the pointer read here would no longer be valid.
void DropEmptiedCounters(TEmptiedCounters &emptied)
{
    // Only those still empty go (most took notes back). A counter emptied
    // twice is listed twice: each goes once.
    auto &kept = emptied.At;
    std::erase_if(kept, [](const auto &k) { return k.Counter->Msgs.Count() > 0; });
    // Sorting by address brings repeated entries next to each other, which std::unique needs; the
    // order has no other meaning.
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.Counter < b.Counter; });
    kept.erase(std::unique(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.Counter == b.Counter; }),
               kept.end());
    // Each counter is looked up by tick at its turn, because every erase shifts the positions
    // behind it.
    for (const auto &[list, tick, counter] : kept)
        list->DeleteItem(list->LowerBound(tick));
    // The destructor of TEmptiedCounters calls this function again, and the cleared list makes
    // that call do nothing.
    kept.clear();
}

void DeleteNoteRecord(TTapeSong &song, TPart &part, const TNoteMsg &note, TUndoPlace *place,
                      TEmptiedCounters *emptied)
{
    if (SkipOnce(place))
        return;
    MarkSongModified(song);
    TMidiCounterColl &notes = *part.Notes;
    TMidiCounter *onCounter = CounterAt(notes, note.StartTick);
    const int on = FindNoteOn(onCounter, note.Key, note.Velocity, note.Flags, place ? place->Slot : -1);
    if (on < 0) {
        MarkSkipped(place);
        return;
    }
    // The place's distance goes before the payload's length, since it tells where the note-off was
    // put last.
    const int32_t length = place && place->SongLength >= 0 ? place->SongLength : note.Length;
    int32_t offTick = AddTicks(note.StartTick, length);
    const auto isOff = [&](const TMidiMsg &m) { return m.EffectiveStatus() == 0x80 && m.Data1 == note.Key; };
    TMidiCounter *offCounter = offTick == note.StartTick ? onCounter : CounterAt(notes, offTick);
    // The note-off is not always at the expected end. A note at 480 with length 240 is looked for
    // at 720; if its first note-off stands at 700, the search yields 700 and the place later
    // records 220.
    if (FirstMsgIndex(offCounter, isOff, offTick == note.StartTick ? on : -1) < 0) {
        offTick = PairedOffTick(notes, note.StartTick, note.Key);   // after the start
        offCounter = offTick == NoTick ? nullptr : CounterAt(notes, offTick);
    }
    // Taking the note-on out leaves the note-off's counter: at the start it
    // still holds the note-off.
    auto onMsg = TakeMsg(notes, *onCounter, on, emptied);
    // OffSlot counts positions at the expected tick and would point to an unrelated message at
    // another one, so it is used just when the note-off stands at that distance. The index is
    // determined after the note-on has left, because in a shared counter that removal moves later
    // messages down by one.
    const int off = offTick == NoTick ? -1
                                      : FindNoteOff(offCounter, note.Key, note.OffVelocity,
                                                    place && offTick - note.StartTick == length ? place->OffSlot : -1);
    std::unique_ptr<TMidiMsg> offMsg = off >= 0 ? TakeMsg(notes, *offCounter, off, emptied) : nullptr;
    // Without a place nobody keeps the two messages, and they are destroyed on return.
    if (!place)
        return;
    place->Slot = on;
    place->On = std::move(onMsg);
    place->OffSlot = off;
    place->Off = std::move(offMsg);
    place->SongLength = off >= 0 ? offTick - note.StartTick : -1;
}

void SwapNoteRecord(TTapeSong &song, TPart &part, TNoteMsg &note, TUndoPlace *place)
{
    MarkSongModified(song);
    TMidiCounterColl &notes = *part.Notes;
    TMidiCounter *onCounter = CounterAt(notes, note.StartTick);
    const int onIndex = FindNoteOn(onCounter, note.Key, -1, -1, -1);
    if (onIndex < 0)
        return;
    // A changed note's place: SongLength and OffSlot where its note-off
    // stands, Slot where it stood before the length changed.
    const bool known = place && place->SongLength >= 0;
    const int32_t offTick = known ? AddTicks(note.StartTick, place->SongLength)
                                  : PairedOffTick(notes, note.StartTick, note.Key);
    TMidiCounter *offCounter = offTick == NoTick ? nullptr : CounterAt(notes, offTick);
    const int offIndex = offTick == NoTick ? -1 : FindNoteOff(offCounter, note.Key, -1, known ? place->OffSlot : -1);
    // The new end is computed before the first exchange, so that a failing addition cannot leave
    // the note half changed.
    const int32_t newEnd = offIndex >= 0 ? AddTicks(note.StartTick, note.Length) : 0;

    TMidiMsg &on = *onCounter->Msgs.Msg(onIndex);
    std::swap(on.Data2, note.Velocity);
    std::swap(on.Flags, note.Flags);
    std::swap(on.Attributes, note.Attributes);
    // A note without a note-off exchanges velocity, flags and attributes; its length and the
    // payload's stay as they are.
    if (offIndex < 0)
        return;
    std::swap(offCounter->Msgs.Msg(offIndex)->Data2, note.OffVelocity);
    int standing = offIndex;
    // Example: a note at 0 goes from 240 to 480, its note-off from slot 1 to a new counter. The
    // place then has Slot 1, OffSlot 0 and SongLength 480, and the payload's length becomes 240.
    // The next call finds the note-off at 480, slot 0, and returns it to 240 at slot 1.
    if (newEnd != offTick) {
        auto off = TakeMsg(notes, offTick, offIndex);
        standing = PutMsg(notes, newEnd, std::move(off), place ? place->Slot : -1);
        if (place)
            place->Slot = offIndex;
    }
    if (place) {
        place->OffSlot = standing;
        // This must run while the payload still has the new length; the assignment that follows
        // replaces it with the old one.
        place->SongLength = note.Length;
    }
    // The old length is measured from where the note-off actually stood, so the reverse call
    // brings it back to exactly that tick.
    note.Length = offTick - note.StartTick;
}

void SwapNoteBowRecord(TTapeSong &song, TPart &part, TUndoBogenAttribut &bow)
{
    MarkSongModified(song);
    part.Notes->SwapBowAttr(bow);
}

int ControllerOf(const TCtrlMsg &event)
{
    // The mask removes the channel, so 0xB3 counts as 0xB0. For other statuses, such as pitch bend
    // (0xE0), data 1 is part of the value and unsuitable for matching, hence -1.
    const uint8_t status = event.Status & 0xF0;
    return status == 0xB0 || status == 0xA0 ? event.Data1 : -1;
}

TMidiMsg *InsertCtrlRecord(TTapeSong &song, TPart &part, const TCtrlMsg &event, int controller, TUndoPlace *place)
{
    (void)controller;   // only the same message blocks: two values of one controller at a tick both come back
    if (SkipOnce(place))
        return nullptr;
    TMidiCounterColl &ctrls = *part.Ctrls;
    const bool present = FindMsgIndex(ctrls, event.Tick, [&](const TMidiMsg &m) {
        return m.Status == event.Status && m.Data1 == event.Data1 && m.Data2 == event.Data2;
    }) >= 0;
    // The message was there before this call. Marking the place keeps the reversal from taking out
    // a message that this record did not add.
    if (present) {
        MarkSkipped(place);
        return nullptr;
    }
    MarkSongModified(song);
    const bool held = place && place->On;
    auto msg = held ? std::move(place->On) : std::make_unique<TMidiMsg>(event.Status, event.Data1, event.Data2, 0,
                                                                         nullptr);
    // Bank selects and program changes keep the order in which they must be sent.
    const TMidiCounter *counter = CounterAt(ctrls, event.Tick);
    // SendingIndex serves a new message; one held by the place goes back to its old slot, so that
    // undo restores the earlier order.
    const int ordered = counter ? counter->Msgs.SendingIndex(event.Status, event.Data1) : 0;
    const int slot = PutMsg(ctrls, event.Tick, std::move(msg), held ? place->Slot : ordered);
    if (place)
        place->Slot = slot;
    return &MsgAt(ctrls, event.Tick, slot);
}

void DeleteCtrlRecord(TTapeSong &song, TPart &part, const TCtrlMsg &event, int controller, TUndoPlace *place)
{
    if (SkipOnce(place))
        return;
    TMidiCounterColl &ctrls = *part.Ctrls;
    const int index = FindCtrlIndex(ctrls, event, controller, place ? place->Slot : -1);
    // Nothing was taken out, so the mark makes the next insertion with this place do nothing as
    // well.
    if (index < 0) {
        MarkSkipped(place);
        return;
    }
    MarkSongModified(song);
    auto msg = TakeMsg(ctrls, event.Tick, index);
    if (place) {
        place->Slot = index;
        place->On = std::move(msg);
    }
}

bool SwapCtrlValue(TTapeSong &song, TPart &part, TCtrlMsg &event, TUndoPlace *place)
{
    TMidiCounterColl &ctrls = *part.Ctrls;
    // Data bytes end at 127, so 255 can stand for previous values not known yet. The first
    // application then matches by status and controller, later ones by the exact bytes this
    // function left in the song.
    const bool known = event.PrevData1 != 255;
    const int controller = ControllerOf(event);
    const int index = LocateMsg(ctrls, event.Tick, place ? place->Slot : -1, [&](const TMidiMsg &m) {
        if (m.Status != event.Status)
            return false;
        if (known)
            return m.Data1 == event.PrevData1 && m.Data2 == event.PrevData2;
        return controller < 0 || m.Data1 == controller;
    });
    if (index < 0)
        return false;
    MarkSongModified(song);
    TMidiMsg &msg = MsgAt(ctrls, event.Tick, index);
    // Example: the song has 7 with 100, the payload 7 with 80. Afterwards the song has 80, the
    // payload 100 and its previous value is 80. The next call looks for 80, puts 100 back and
    // leaves 80 in the payload.
    std::swap(msg.Data1, event.Data1);
    std::swap(msg.Data2, event.Data2);
    event.PrevData1 = msg.Data1;
    event.PrevData2 = msg.Data2;
    if (place)
        place->Slot = index;
    return true;
}

void ShiftNoteKey(TTapeSong &song, TUndoShiftObject &record, int32_t offset)
{
    TTrackHeader *track = song.Track(record.Track);
    if (!track)
        return;
    // The part is found by its start tick, not by an index, so parts added or removed before it in
    // the track do not matter.
    const int index = track->Parts->IndexOfPartStart(record.PartStart);
    TPart *part = index >= 0 ? track->Parts->Part(index) : nullptr;
    if (!part)
        return;
    TMidiCounterColl &notes = *part->Notes;
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (notes.FindNoteStartingAt(record.Tick, record.Key, on, off, onTick, offTick) != 1 || !on || !off)
        return;
    MarkSongModified(song);
    // The sum is formed in 32 bits so that it cannot wrap round in a byte before the range test:
    // key 126 with offset 3 gives 129 and nothing moves, while 60 with -12 gives 48.
    const int32_t key = int32_t(record.Key) + offset;
    if (key < 1 || key > 127)
        return;
    on->Data1 = off->Data1 = uint8_t(key);
    // The record follows the note, so that a call with the opposite offset finds it under its new
    // key.
    record.Key = uint8_t(key);
    if (on->Attributes)
        ShiftBowKeys(*on->Attributes, offset, true, true);
}

void InsertNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &note)
{
    // The copy matters because the other overload moves the attributes out of the note it is
    // given; the caller's note keeps its own.
    InsertNoteInto(song, record, part, TNoteMsg::CreateCopy(note));
}

void InsertNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> note)
{
    // The record owns the note before the song changes, and the place of the same index is used
    // from the first application on, so undo finds the slots and messages there.
    record.Items.Add(std::move(note));
    const int index = record.Items.Count() - 1;
    InsertNoteRecordTaking(song, part, *record.Items.ItemAs<TNoteMsg>(index), record.PlaceOf(index));
}

void DeleteNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &note)
{
    DeleteNoteInto(song, record, part, TNoteMsg::CreateCopy(note));
}

void DeleteNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> note,
                    TEmptiedCounters *emptied)
{
    record.Items.Add(std::move(note));
    const int index = record.Items.Count() - 1;
    DeleteNoteRecord(song, part, *record.Items.ItemAs<TNoteMsg>(index), &record.PlaceOf(index), emptied);
}

void ChangeNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &newValues)
{
    ChangeNoteInto(song, record, part, TNoteMsg::CreateCopy(newValues));
}

void ChangeNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> newValues,
                    int32_t songLength)
{
    record.Items.Add(std::move(newValues));
    const int index = record.Items.Count() - 1;
    TUndoPlace &place = record.PlaceOf(index);
    // The distance must be set before the swap, which reads it to find the note-off. With -1 the
    // swap searches for the first note-off of the key after the start.
    place.SongLength = songLength;
    SwapNoteRecord(song, part, *record.Items.ItemAs<TNoteMsg>(index), &place);
}

bool HoldsCtrlAt(const TPart &part, int32_t tick, uint8_t status, uint8_t data1)
{
    const TMidiMsg *msg = nullptr;
    return part.Ctrls->FindMsgAtTick(tick, status, data1, -1, msg) == 1;
}

void CtrlEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TCtrlMsg &event)
{
    // The test comes before the item is added, so a refused insertion leaves no payload behind
    // that undo would have to handle.
    if (event.Kind == TCtrlMsg::ckInserted && HoldsCtrlAt(part, event.Tick, event.Status, event.Data1))
        return;
    record.Items.Add(std::make_unique<TCtrlMsg>(event));
    const int index = record.Items.Count() - 1;
    // The first application takes the same path as a redo, so the place is filled just as undo
    // expects it.
    ApplyCtrlPayload(song, part, record, index, false);
}
