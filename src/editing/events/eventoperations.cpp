/*
 * Applies edits of controllers, system exclusive messages and meta events to the song and returns
 * or appends the undo records describing them. The part's index in its track is looked up first,
 * and a part not found there ends the operation; DoSetCtrlValue takes the index from its caller,
 * and the song's own system exclusive list uses -1. Payloads then go one by one to CtrlEditInto,
 * SysexEditInto or MetaEditInto, which add them to the record and apply them at once, so the song
 * is already changed when the caller gets the result.
 */
#include "editing/events/eventoperations.h"

#include "document/song.h"
#include "editing/editsender.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <utility>

namespace eventoperations {

// The channel in the low four bits is ignored, so 0xB3 passes like 0xB0. Notes (0x80, 0x90) and
// system messages (0xF0) fail.
bool IsChannelStatus(uint8_t status)
{
    const uint8_t high = status & 0xF0;
    return high >= 0xA0 && high <= 0xE0;
}

// The message with the status and both data bytes at the tick (255: any).
const TMidiMsg *FindCtrl(const TPart &part, int32_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    // The search takes -1 as any. An open data 1 opens data 2 as well, so a request of 255 and 64
    // matches on the status alone and the 64 is ignored.
    const TMidiMsg *msg = nullptr;
    part.Ctrls->FindMsgAtTick(tick, status, data1 == 255 ? -1 : data1, data1 == 255 || data2 == 255 ? -1 : data2, msg);
    return msg;
}

void SendOnTrack(TTapeSong &song, int32_t track, const TInstrLib *library, TEditSender *sender, uint8_t status,
                 uint8_t data1, uint8_t data2)
{
    // A missing track, library or sender only means that nothing sounds, so callers pass their
    // optional pointers on untested.
    TTrackHeader *header = song.Track(track);
    if (header && library && sender)
        sender->SendOnTrack(*header, *library, status, data1, data2);
}

// The requests of a controller-roll edit: their range cleared.
void ClearRequestRange(TTapeSong &song, TUndoBasisObject &compound, const std::vector<TCtrlMsg> &events, TPart &part,
                       int32_t track)
{
    // The first request gives the status and controller, and the first and last ticks bound the
    // range, so the requests have to come in tick order. A null result, as when the range holds
    // nothing, adds no record.
    if (auto cleared = DeleteCtrlRange(song, events, true, part, track))
        compound.Items.Add(std::move(cleared));
}

}   // namespace eventoperations

using namespace eventoperations;

std::unique_ptr<TUndoBasisObject> DoCtrlEdit(TTapeSong &song, uint8_t editor, int type,
                                             const std::vector<TCtrlMsg> &events, bool send, TPart *part,
                                             int32_t track, const TInstrLib *library, TEditSender *sender)
{
    const int partIndex = PartIndexIn(song, track, part);
    if (partIndex < 0)
        return nullptr;
    const int32_t textId = type == 2 ? 13341 : type == 3 ? 13342 : type == 4 ? 13343 : 13340;
    auto compound = std::make_unique<TUndoBasisObject>(textId, ukCompound, 0);
    // Drawing over a stretch replaces it: inserts of controller 7 at ticks 0, 120 and 240 first
    // clear that controller from 0 to 240. The clearing has to come before the inserts, or it
    // would take them out again. For a delete the clearing is the whole job.
    if (editor == ControllerRollEditor && events.size() > 1 && (type == 1 || type == 2)) {
        ClearRequestRange(song, *compound, events, *part, track);
        if (type == 2)
            return compound;
    }
    auto record = NewPartRecord(13340, ukCtrl, 1, track, partIndex);
    int32_t movedFrom = -1;
    // Requests are applied in order, and each lookup sees the list as the requests before it left
    // it.
    for (const TCtrlMsg &request : events) {
        const bool changed = request.Kind == TCtrlMsg::ckChanged;
        // A changed request is looked up by its previous values, since the message in the song
        // still holds those.
        const TMidiMsg *found = FindCtrl(*part, request.Tick, request.Status, changed ? request.PrevData1 : request.Data1,
                                         changed ? request.PrevData2 : request.Data2);
        if (found && request.Kind == TCtrlMsg::ckDeleted) {
            // A move needs its delete before its insert: the old tick is kept here for relinking
            // the marks, and in the other order movedFrom would still be -1.
            if (type == 4)
                movedFrom = request.Tick;
            // The payload takes the bytes of the message found, because the request may hold 255
            // for any and undo needs the real values.
            CtrlEditInto(song, *record, *part,
                         TCtrlMsg(found->Status, found->Data1, found->Data2, 255, 255, request.Tick, TCtrlMsg::ckDeleted));
        } else if (found) {
            if (found->Data1 == request.Data1 && found->Data2 == request.Data2)
                continue;   // nothing to change
            // Copied before the edit, because found points into the list that the edit changes and
            // the status is needed again for sending.
            const uint8_t status = found->Status;
            CtrlEditInto(song, *record, *part,
                         TCtrlMsg(status, request.Data1, request.Data2, found->Data1, found->Data2, request.Tick,
                                  TCtrlMsg::ckChanged));
            if (!send)
                SendOnTrack(song, track, library, sender, status, request.Data1, request.Data2);
        } else if (request.Kind == TCtrlMsg::ckInserted) {
            CtrlEditInto(song, *record, *part,
                         TCtrlMsg(request.Status, request.Data1, request.Data2, 255, 255, request.Tick,
                                  TCtrlMsg::ckInserted));
            // The marks need the message as it now stands in the list, so it is looked up after
            // the insert. With a delete at 480 and an insert at 960, the marks from tick 480 are
            // linked to the message at 960.
            const TMidiMsg *stored = nullptr;
            if (type == 4 && movedFrom >= 0 &&
                part->Ctrls->FindMsgAtTick(request.Tick, request.Status, request.Data1, request.Data2, stored) == 1)
                song.MarkedList.RelinkMarkedMidiEvents(movedFrom, stored);
        }
    }
    // When nothing changed, the compound comes back empty rather than null, so a caller has to
    // look at its Items to tell.
    if (record->Items.Count() > 0)
        compound->Items.Add(std::move(record));
    return compound;
}

// Status and controller come from the first request alone; the other requests between first and
// last have no influence. Without byController the status is enough for a match.
std::unique_ptr<TUndoNotenObject> DeleteCtrlRange(TTapeSong &song, const std::vector<TCtrlMsg> &events,
                                                  bool byController, TPart &part, int32_t track)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (events.empty() || partIndex < 0 || !IsChannelStatus(events.front().Status))
        return nullptr;
    const TCtrlMsg &first = events.front();
    const TCtrlMsg &last = events.back();
    const int controller = byController ? first.Data1 : -1;
    auto record = NewPartRecord(13341, ukCtrl, 2, track, partIndex);
    const TMidiMsg *msg = nullptr;
    int32_t tick = 0;
    // Each pass searches again from the first tick and reaches the next message because the
    // previous one is gone, so no position is carried across a change of the list.
    while (part.Ctrls->FindNext(first.Status, controller, -1, first.Tick, msg, tick) == 1 && tick <= last.Tick) {
        CtrlEditInto(song, *record, part, TCtrlMsg(msg->Status, msg->Data1, msg->Data2, 255, 255, tick,
                                                   TCtrlMsg::ckDeleted));
        if (!record->PlaceOf(record->Items.Count() - 1).On)
            break;   // not taken out: the search would find it again
    }
    if (record->Items.Count() == 0)
        return nullptr;
    return record;
}

void DoSetCtrlValue(TUndoBasisObject &record, TTapeSong &song, int32_t track, uint8_t newValue, uint8_t value,
                    uint8_t controller, uint8_t status, int32_t tick, int32_t partIndex, TPart &part,
                    const TInstrLib *library, TEditSender *sender)
{
    // The message must hold exactly the given value; otherwise nothing is changed, recorded or
    // sent. The part index goes into the record as given, so it has to be the part's index in that
    // track.
    const TMidiMsg *found = nullptr;
    if (part.Ctrls->FindMsgAtTick(tick, status, controller, value, found) != 1 || newValue == value)
        return;
    auto changes = NewPartRecord(13340, ukCtrl, 1, track, partIndex);
    CtrlEditInto(song, *changes, part, TCtrlMsg(status, controller, newValue, controller, value, tick,
                                                TCtrlMsg::ckChanged));
    // A controller message, whatever the status of the message changed.
    SendOnTrack(song, track, library, sender, 0xB0, controller, newValue);
    record.Items.Add(std::move(changes));
}

std::unique_ptr<TUndoNotenObject> DeleteCtrlsInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return nullptr;
    // From song ticks to part ticks: with the part starting at 1920, fromTick 2400 and length 960
    // give the range 480 to 1440, its end excluded.
    const int32_t from = AddTicks(fromTick, -int64_t(part.PartStart));
    const int32_t to = AddTicks(from, length);
    std::vector<TCtrlMsg> found;
    const TMidiCounterColl &ctrls = *part.Ctrls;
    // The messages are gathered by value first, because deleting changes the counters and messages
    // these indexes run over.
    for (int i = ctrls.LowerBound(from); i < ctrls.Count() && ctrls.Counter(i)->Tick < to; ++i) {
        const TMidiCounter &counter = *ctrls.Counter(i);
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &msg = *counter.Msgs.Msg(j);
            found.emplace_back(msg.Status, msg.Data1, msg.Data2, 255, 255, counter.Tick, TCtrlMsg::ckDeleted);
        }
    }
    if (found.empty())
        return nullptr;
    auto record = NewPartRecord(13351, ukCtrl, 2, track, partIndex);
    for (const TCtrlMsg &event : found)
        CtrlEditInto(song, *record, part, event);
    return record;
}

void PasteCtrlsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    auto inserts = NewPartRecord(13340, ukCtrl, 1, track, partIndex);
    const TMidiCounterColl &ctrls = *clip.Ctrls;
    for (int i = 0; i < ctrls.Count(); ++i) {
        const TMidiCounter &counter = *ctrls.Counter(i);
        // With tick 3840, a clip event at 240 and a part starting at 1920, the message lands on
        // 2160. The sum is made in 64 bits so that the test below sees the true value; a message
        // that would fall before the part's start is dropped.
        const int64_t at = int64_t(tick) + counter.Tick - part.PartStart;
        if (at < 0 || at > INT32_MAX)
            continue;
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &msg = *counter.Msgs.Msg(j);
            CtrlEditInto(song, *inserts, part,
                         TCtrlMsg(msg.Status, msg.Data1, msg.Data2, 255, 255, int32_t(at), TCtrlMsg::ckInserted));
        }
    }
    if (inserts->Items.Count() > 0)
        record.Items.Add(std::move(inserts));
}

// ---- System exclusive ----

std::unique_ptr<TUndoBasisObject> DoSysexEdit(TTapeSong &song, int type, int32_t index, const TSysexCounter &entry,
                                              TPart *part, int32_t track)
{
    // Without a part, -1 stands for both the part index and the track; only a part that is given
    // but not in the track is refused.
    const int partIndex = part ? PartIndexIn(song, track, part) : -1;
    if ((part && partIndex < 0) || !entry.Msg)
        return nullptr;
    const TSysexCounterColl &list = part ? *part->Sysex : song.SysExColl;
    // Only change and move act on the entry standing at the index, so only they need a valid one.
    const bool indexed = index >= 0 && index < list.Count();
    if ((type == 3 || type == 4) && !indexed)
        return nullptr;
    const int32_t recordTrack = part ? track : -1;
    // One record for each step, holding its own copy of the payload and applied at once, so the
    // steps of a compound happen in the order of the calls.
    const auto edit = [&](TUndoBasisObject &compound, int32_t textId, uint8_t subKind, const TSysexCounter &payload) {
        auto record = NewPartRecord(textId, ukSysex, subKind, recordTrack, partIndex);
        SysexEditInto(song, *record, part, TUndoSysexMsg(index, TSysexCounter::CreateCopy(payload)));
        compound.Items.Add(std::move(record));
    };
    std::unique_ptr<TUndoBasisObject> compound;
    switch (type) {
    case 1:
        compound = NewCompound(13350);
        edit(*compound, 13350, 1, entry);
        break;
    case 2:
        compound = NewCompound(13351);
        edit(*compound, 13351, 2, entry);
        break;
    case 3:
        compound = NewCompound(13352);
        edit(*compound, 13352, 3, entry);
        break;
    case 4: {
        compound = NewCompound(13353);
        // The delete needs the bytes of the entry in the song, not those of the new one. They are
        // copied first because the delete takes that entry out of the list.
        const auto old = TSysexCounter::CreateCopy(*list.Entry(index));
        edit(*compound, 13351, 2, *old);
        edit(*compound, 13230, 1, entry);
        break;
    }
    default:
        break;
    }
    return compound;
}

std::unique_ptr<TUndoNotenObject> DeleteSysexInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return nullptr;
    const int32_t from = AddTicks(fromTick, -int64_t(part.PartStart));
    std::vector<const TSysexCounter *> found;
    part.SysexInRange(from, AddTicks(from, length), found);
    if (found.empty())
        return nullptr;
    // The pointers found lead into the part's own list, so the entries are copied before the first
    // delete.
    std::vector<std::unique_ptr<TSysexCounter>> copies;
    for (const TSysexCounter *entry : found)
        copies.push_back(TSysexCounter::CreateCopy(*entry));
    auto record = NewPartRecord(13351, ukSysex, 2, track, partIndex);
    for (auto &copy : copies) {
        // Worked out anew for each copy, since earlier deletes shift the positions, and before the
        // payload is built, because the copy is moved away there.
        const int index = part.Sysex->LowerBound(copy->Tick);
        SysexEditInto(song, *record, &part, TUndoSysexMsg(index, std::move(copy)));
    }
    return record;
}

void PasteSysexToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    auto inserts = NewPartRecord(13350, ukSysex, 1, track, partIndex);
    for (const TSysexCounter *entry : *clip.Sysex) {
        const int64_t at = int64_t(tick) - part.PartStart + entry->Tick;
        if (at < 0 || at > INT32_MAX || !entry->Msg)
            continue;
        // The tick is set on a copy, so the clip keeps its own ticks and can be pasted again
        // elsewhere.
        auto copy = TSysexCounter::CreateCopy(*entry);
        copy->Tick = int32_t(at);
        SysexEditInto(song, *inserts, &part, TUndoSysexMsg(0, std::move(copy)));
    }
    if (inserts->Items.Count() > 0)
        record.Items.Add(std::move(inserts));
}

// ---- Meta events ----

std::unique_ptr<TUndoBasisObject> DoPartMetaEdit(TTapeSong &song, int type, const TMetaStrCounter &entry,
                                                 const TMetaStrCounter *newEntry, TPart &part, int32_t track)
{
    const int partIndex = PartIndexIn(song, track, &part);
    // Change and move need newEntry, and the move dereferences it; insert and delete ignore it.
    if (partIndex < 0 || ((type == 3 || type == 4) && !newEntry))
        return nullptr;
    const auto edit = [&](TUndoBasisObject &compound, int32_t textId, uint8_t subKind, const TMetaStrCounter &payload,
                          const TMetaStrCounter *changed) {
        auto record = NewPartRecord(textId, ukMeta, subKind, track, partIndex);
        MetaEditInto(song, *record, part, payload, changed);
        compound.Items.Add(std::move(record));
    };
    std::unique_ptr<TUndoBasisObject> compound;
    switch (type) {
    case 1:
        compound = NewCompound(13230);
        edit(*compound, 13230, 1, entry, nullptr);
        break;
    case 2:
        compound = NewCompound(13231);
        edit(*compound, 13231, 2, entry, nullptr);
        break;
    case 3:
        compound = NewCompound(13233);
        edit(*compound, 13233, 3, entry, newEntry);
        break;
    // A change replaces only data and meta type, so an event going to another tick needs this
    // delete and insert, two records in one undo step.
    case 4:
        compound = NewCompound(13232);
        edit(*compound, 13231, 2, entry, nullptr);
        edit(*compound, 13230, 1, *newEntry, nullptr);
        break;
    default:
        break;
    }
    // Still null for an unknown type, with the song untouched.
    return compound;
}
