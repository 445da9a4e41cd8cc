#include "editing/noteoperations.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/noteitem.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace noteoperations {

using TRecordPtr = std::unique_ptr<TUndoNotenObject>;

TRecordPtr NoteRecord(int32_t textId, uint8_t subKind, int32_t track, int32_t partIndex)
{
    return NewPartRecord(textId, ukNotes, subKind, track, partIndex);
}

// The note of the key starting at the part-relative tick with its own
// note-off, and those two messages; false when there is none. The note
// takes no attributes: they stay with the note-on.
bool FindNote(const TPart &part, int32_t tick, uint8_t key, TNoteMsg &note, const TMidiMsg *&on, const TMidiMsg *&off)
{
    int32_t onTick = 0, offTick = 0;
    if (part.Notes->FindNoteStartingAt(tick, key, on, off, onTick, offTick) != 1 || !on || !off)
        return false;
    note.Key = key;
    note.Velocity = on->Data2;
    note.OffVelocity = off->Data2;
    note.StartTick = tick;
    note.Length = offTick - tick;
    note.Flags = on->Flags;
    return true;
}

bool FindNote(const TPart &part, int32_t tick, uint8_t key, TNoteMsg &note)
{
    const TMidiMsg *on = nullptr, *off = nullptr;
    if (!FindNote(part, tick, key, note, on, off))
        return false;
    note.Attributes = on->Attributes ? TAttributeList::CreateCopy(*on->Attributes) : nullptr;
    return true;
}

// The notes of the part whose note-on lies in [from, to), joined with their note-offs.
TNoteList NotesStartingIn(const TPart &part, int32_t from, int32_t to)
{
    TNoteList notes;
    const TMidiCounterColl &list = *part.Notes;
    for (int i = list.LowerBound(from); i < list.Count() && list.Counter(i)->Tick < to; ++i) {
        const TMidiCounter &counter = *list.Counter(i);
        std::set<uint8_t> seen;
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &on = *counter.Msgs.Msg(j);
            if (on.EffectiveStatus() != 0x90 || !seen.insert(on.Data1).second)
                continue;
            auto note = std::make_unique<TNoteMsg>(0, 0, 0, 0, 0, 0, nullptr, 0);
            if (FindNote(part, counter.Tick, on.Data1, *note))
                notes.push_back(std::move(note));
        }
    }
    return notes;
}

// The record of a sub-kind for the part, made on first use and added to the
// compound where it is made, so that records follow in the order of the changes.
class TRecordOnce {
public:
    TRecordOnce(TUndoBasisObject &compound, int32_t textId, uint8_t subKind, int32_t track, int32_t partIndex)
        : compound_(compound), textId_(textId), subKind_(subKind), track_(track), partIndex_(partIndex)
    {
    }
    TUndoNotenObject &Get()
    {
        if (!record_) {
            auto made = NoteRecord(textId_, subKind_, track_, partIndex_);
            made->ReservePlaces(payloads_);
            record_ = made.get();
            compound_.Items.Add(std::move(made));
        }
        return *record_;
    }
    // The next change goes into a new record (after one of another kind).
    void Close() { record_ = nullptr; }
    // The payloads a record made will likely hold.
    void ExpectPayloads(size_t payloads) { payloads_ = int(std::min<size_t>(payloads, INT_MAX)); }

private:
    TUndoBasisObject &compound_;
    int32_t textId_;
    uint8_t subKind_;
    int32_t track_;
    int32_t partIndex_;
    TUndoNotenObject *record_ = nullptr;
    int payloads_ = 0;
};

// No message of the note's key in its range and no note of the key sounding
// into it: a note put there overlaps none of its key. A note of the key
// ending on the start tick does not sound into it.
bool KeyFreeFor(const TMidiCounterColl &notes, const TNoteMsg &note)
{
    if (!notes.IsRangeFreeForKey(note))
        return false;
    const TMidiMsg *last = nullptr;
    int32_t tick = 0;
    return notes.FindPrevMsg(0, note.Key, note.StartTick, last, tick) != 1 || last->EffectiveStatus() != 0x90 ||
           tick == note.StartTick;
}

// The shortest lengths the operations work with, from the song's resolution.
int32_t SixtyFourth(const TTapeSong &song)
{
    return std::max<int32_t>(1, song.ppQTickerRes / 16);
}

int32_t Note128th(const TTapeSong &song)
{
    return std::max<int32_t>(1, song.ppQTickerRes / 32);
}

}   // namespace noteoperations

using namespace noteoperations;

namespace {

// Each note the part holds changed to its values, the record keeping what
// take gives for it.
template <class List, class Take>
void ChangeNotes(TUndoBasisObject &record, List &notes, TTapeSong &song, TPart &part, int32_t partIndex,
                 int32_t track, Take take)
{
    TRecordOnce changes(record, 13314, 3, track, partIndex);
    changes.ExpectPayloads(notes.size());
    for (auto &note : notes) {
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        if (part.Notes->FindNoteStartingAt(note->StartTick, note->Key, on, off, onTick, offTick) == 1 && on && off)
            ChangeNoteInto(song, changes.Get(), part, take(note), offTick - onTick);
    }
}

}   // namespace

void DoChangeNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track)
{
    ChangeNotes(record, notes, song, part, partIndex, track,
                [](const std::unique_ptr<TNoteMsg> &note) { return TNoteMsg::CreateCopy(*note); });
}

void DoChangeNotes(TUndoBasisObject &record, TNoteList &&notes, TTapeSong &song, TPart &part, int32_t partIndex,
                   int32_t track)
{
    ChangeNotes(record, notes, song, part, partIndex, track,
                [](std::unique_ptr<TNoteMsg> &note) { return std::move(note); });
}

void DoInsertNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track)
{
    TPart *target = &part;
    TRecordOnce inserts(record, 13312, 1, track, partIndex);
    for (const auto &note : notes) {
        const int64_t end = int64_t(target->PartStart) + note->StartTick + note->Length;
        if (end > target->PartEnd) {
            if (TPart *joined = DoJoinWithNextPart(record, song, track, *target)) {
                target = joined;
                inserts.Close();
            }
        }
        if (KeyFreeFor(*target->Notes, *note))
            InsertNoteInto(song, inserts.Get(), *target, *note);
    }
}

void DoDeleteNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track)
{
    TRecordOnce deletes(record, 13313, 2, track, partIndex);
    for (const auto &note : notes) {
        bool bows = false;
        for (int32_t attrPart = song.ArrangeList.Count() - 1; attrPart >= 0; --attrPart) {
            const size_t before = size_t(record.Items.Count());
            RemoveNoteBows(record, song, attrPart, note->Key, note->StartTick, partIndex, track);
            bows |= size_t(record.Items.Count()) != before;
        }
        if (bows)
            deletes.Close();
        TNoteMsg stored(0, 0, 0, 0, 0, 0, nullptr, 0);
        if (FindNote(part, note->StartTick, note->Key, stored))
            DeleteNoteInto(song, deletes.Get(), part, stored);
    }
}

void DoNoteListEditInto(TTapeSong &song, TUndoBasisObject &record, int type, TNoteList &notes, TPart *part,
                        int32_t track)
{
    const int index = part ? PartIndexIn(song, track, part) : -1;
    if (index >= 0 && !notes.empty()) {
        switch (type) {
        case 1: DoInsertNotes(record, notes, song, *part, index, track); break;
        case 2: DoDeleteNotes(record, notes, song, *part, index, track); break;
        case 3: DoChangeNotes(record, notes, song, *part, index, track); break;
        default: break;
        }
    }
    notes.clear();
}

std::unique_ptr<TUndoBasisObject> DoNoteListEdit(TTapeSong &song, int type, TNoteList &notes, TPart *part,
                                                 int32_t track)
{
    if (!part || notes.empty() || PartIndexIn(song, track, part) < 0) {
        notes.clear();
        return nullptr;
    }
    auto record = NewCompound(13310);
    record->Song = &song;
    DoNoteListEditInto(song, *record, type, notes, part, track);
    return record;
}

std::unique_ptr<TUndoNotenObject> DoDeleteNoteAt(TTapeSong &song, int32_t track, uint8_t key, int32_t tick,
                                                 int32_t partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    if (!part)
        return nullptr;
    const int64_t d = int64_t(tick) - part->PartStart;
    TNoteMsg note(0, 0, 0, 0, 0, 0, nullptr, 0);
    if (!(d >= 0 && d <= INT32_MAX && FindNote(*part, int32_t(d), key, note)) &&
        !(d >= 1 && d - 1 <= INT32_MAX && FindNote(*part, int32_t(d - 1), key, note)))
        return nullptr;
    auto record = NoteRecord(13313, 2, track, partIndex);
    DeleteNoteInto(song, *record, *part, note);
    return record;
}

std::unique_ptr<TUndoNotenObject> DeleteNotesInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick)
{
    const int32_t from = AddTicks(fromTick, -int64_t(part.PartStart));
    const TNoteList notes = NotesStartingIn(part, from, AddTicks(from, length));
    const int partIndex = PartIndexIn(song, track, &part);
    if (notes.empty() || partIndex < 0)
        return nullptr;
    auto container = NoteRecord(13313, 0, track, partIndex);
    auto deletes = NoteRecord(13313, 2, track, partIndex);
    for (const auto &note : notes)
        DeleteNoteInto(song, *deletes, part, *note);
    container->Items.Add(std::move(deletes));
    return container;
}

void SplitNotesAt(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    TNoteList across;
    for (const auto &note : NotesStartingIn(part, 0, tick))
        if (int64_t(note->StartTick) + 2 <= tick && int64_t(note->StartTick) + note->Length >= int64_t(tick) + 1)
            across.push_back(TNoteMsg::CreateCopy(*note));
    if (across.empty())
        return;
    auto container = NoteRecord(13315, 0, track, partIndex);
    auto deletes = NoteRecord(13313, 2, track, partIndex);
    auto pieces = NoteRecord(13312, 1, track, partIndex);
    for (const auto &note : across)
        DeleteNoteInto(song, *deletes, part, *note);
    for (const auto &note : across) {
        TNoteMsg first(note->Key, note->Velocity, note->OffVelocity, note->StartTick,
                       tick - note->StartTick - 1, note->Flags, note->Attributes.get(), 0);
        TNoteMsg second(note->Key, note->Velocity, note->OffVelocity, tick, note->StartTick + note->Length - tick,
                        note->Flags, nullptr, 0);
        InsertNoteInto(song, *pieces, part, first);
        InsertNoteInto(song, *pieces, part, second);
    }
    container->Items.Add(std::move(deletes));
    container->Items.Add(std::move(pieces));
    record.Items.Add(std::move(container));
}

void PasteNotesToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    auto container = NoteRecord(13213, 0, track, partIndex);
    auto inserts = NoteRecord(13213, 1, track, partIndex);
    const TMidiCounterColl &notes = *clip.Notes;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &on = *counter.Msgs.Msg(j);
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (on.EffectiveStatus() != 0x90 || notes.FindNextMsg(0x80, on.Data1, counter.Tick + 1, off, offTick) != 1)
                continue;
            const int64_t start = int64_t(tick) + counter.Tick - part.PartStart;
            if (start < 0 || start > INT32_MAX)
                continue;
            TNoteMsg note(on.Data1, on.Data2, off->Data2, int32_t(start), offTick - counter.Tick, on.Flags,
                          on.Attributes.get(), 0);
            if (KeyFreeFor(*part.Notes, note))
                InsertNoteInto(song, *inserts, part, note);
        }
    }
    if (inserts->Items.Count() == 0)
        return;
    container->Items.Add(std::move(inserts));
    record.Items.Add(std::move(container));
}

namespace noteoperations {

// A copy of the note's attributes without the bow of the kind of the part.
std::unique_ptr<TAttributeList> WithoutBow(const TAttributeList &attributes, int32_t attrPart, uint8_t kind)
{
    auto copy = TAttributeList::CreateCopy(attributes);
    for (int i = copy->Count() - 1; i >= 0; --i)
        if (copy->Attr(i)->Type == kind && copy->Attr(i)->PartNr == attrPart) {
            copy->DeleteItem(i);
            break;
        }
    // A note without attributes holds none, as reading the song makes it.
    if (copy->Count() == 0)
        copy.reset();
    return copy;
}

// The bow of the part's own entry (not the general one) of the kind.
const TBogenAttribut *OwnBow(const TNoteMsg &note, int32_t attrPart, uint8_t kind)
{
    if (!note.Attributes)
        return nullptr;
    for (int i = 0; i < note.Attributes->Count(); ++i) {
        const TMainAttribut *a = note.Attributes->Attr(i);
        if (a->Type == kind && a->PartNr == attrPart)
            return dynamic_cast<const TBogenAttribut *>(a);
    }
    return nullptr;
}

}   // namespace noteoperations

void RemoveNoteBows(TUndoBasisObject &record, TTapeSong &song, int32_t attrPart, uint8_t key, int32_t tick,
                    int32_t partIndex, int32_t track)
{
    TPart *part = song.GetPart(track, partIndex);
    TNoteMsg note(0, 0, 0, 0, 0, 0, nullptr, 0);
    if (!part || !FindNote(*part, tick, key, note) || !note.Attributes)
        return;
    for (uint8_t kind : {uint8_t(akBogen), uint8_t(akTie)}) {
        if (!FindNote(*part, tick, key, note))
            return;
        const TBogenAttribut *bow = OwnBow(note, attrPart, kind);
        if (!bow)
            continue;
        const int64_t partnerTick = kind == akBogen ? int64_t(tick) + bow->TickDelta : int64_t(tick) - bow->TickDelta;
        TNoteMsg partner(0, 0, 0, 0, 0, 0, nullptr, 0);
        if (partnerTick < 0 || partnerTick > INT32_MAX || bow->EndAbsKey < 0 || bow->EndAbsKey > 255 ||
            !FindNote(*part, int32_t(partnerTick), uint8_t(bow->EndAbsKey), partner) || !partner.Attributes)
            continue;
        const uint8_t otherKind = kind == akBogen ? akTie : akBogen;
        TNoteList changed;
        changed.push_back(TNoteMsg::CreateCopy(note));
        changed.back()->Attributes = WithoutBow(*note.Attributes, attrPart, kind);
        changed.push_back(TNoteMsg::CreateCopy(partner));
        changed.back()->Attributes = WithoutBow(*partner.Attributes, attrPart, otherKind);
        DoChangeNotes(record, changed, song, *part, partIndex, track);
    }
}

namespace noteoperations {

bool IsBow(const TMainAttribut *attribute)
{
    // The kind first: most attributes are not bows.
    return attribute && (attribute->Type == akBogen || attribute->Type == akTie) &&
           dynamic_cast<const TBogenAttribut *>(attribute);
}

// The attributes hold a slur or a tie, the bows a moved note re-aims.
bool CarriesBows(const TAttributeList *attributes)
{
    for (int i = 0; attributes && i < attributes->Count(); ++i)
        if (IsBow(attributes->Attr(i)))
            return true;
    return false;
}

}   // namespace noteoperations

void FixMovedNoteBows(TUndoBasisObject &record, TTapeSong &song, const TMovedNote &moved,
                      const std::vector<TMovedNote> &movedNotes)
{
    TPart *part = song.GetPart(moved.Track, moved.PartIndex);
    if (!part)
        return;
    const int32_t tick = moved.Tick - part->PartStart;
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (part->Notes->FindNoteStartingAt(tick, moved.Key, on, off, onTick, offTick) != 1 || !on || !on->Attributes)
        return;
    auto bows = NoteRecord(13303, 19, moved.Track, moved.PartIndex);
    std::vector<std::unique_ptr<TUndoBogenAttribut>> changes;
    const TAttributeList &attributes = *on->Attributes;
    for (int i = 0; i < attributes.Count(); ++i) {
        if (!IsBow(attributes.Attr(i)))
            continue;
        const auto *bow = static_cast<const TBogenAttribut *>(attributes.Attr(i));
        const bool forward = bow->Type == akBogen;
        const int64_t oldPartner = forward ? int64_t(moved.OldTick) + bow->TickDelta
                                           : int64_t(moved.OldTick) - bow->TickDelta;
        int64_t partnerTick = oldPartner;
        int32_t partnerKey = bow->EndAbsKey;
        for (const TMovedNote &other : movedNotes)
            if (other.OldTrack == moved.OldTrack && other.OldTick == oldPartner && other.OldKey == bow->EndAbsKey) {
                partnerTick = other.Tick;
                partnerKey = other.Key;
                break;
            }
        auto changed = std::make_unique<TUndoBogenAttribut>(moved.Key, tick, tick, *bow);
        changed->Bow->EndRelKey = changed->Bow->EndAbsKey = partnerKey;
        const int64_t delta = forward ? partnerTick - moved.Tick : int64_t(moved.Tick) - partnerTick;
        changed->Bow->TickDelta = int32_t(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
        changes.push_back(std::move(changed));
    }
    for (auto &change : changes) {
        bows->Items.Add(std::move(change));
        SwapNoteBowRecord(song, *part, *bows->Items.ItemAs<TUndoBogenAttribut>(bows->Items.Count() - 1));
    }
    if (bows->Items.Count() > 0)
        record.Items.Add(std::move(bows));
}

// ---- Moving marked notes ----

namespace noteoperations {

// One marked note on its way.
struct TMove {
    TMarkedNotenObj *Item = nullptr;
    int32_t Track = 0;
    int Staff = -1;   // the track's first staff
    int32_t PartIndex = -1;
    TPart *Part = nullptr;
    TNoteMsg Note{0, 0, 0, 0, 0, 0, nullptr, 0};   // as it stands (part-relative), its attributes with On
    const TMidiMsg *On = nullptr;
    const TMidiMsg *Off = nullptr;
    int32_t OldTick = 0;   // song tick
    // The target.
    int32_t NewTrack = 0;
    int32_t NewTick = 0;   // song tick
    int32_t NewLength = 0;
    uint8_t NewKey = 0;
    std::unique_ptr<TAttributeList> NewAttributes;
    bool Goes = false;
    // Where the note goes in: the part, and whether it carries a slur or a tie.
    bool In = false;
    TPart *NewPart = nullptr;
    int32_t NewPartIndex = -1;
    bool Bowed = false;
};

uint8_t ClampKey(int64_t key)
{
    return uint8_t(std::clamp<int64_t>(key, 1, 127));
}

// The accidental of the note for the part after an accidental step.
int32_t SteppedAccidental(int32_t value, int32_t step)
{
    if (step == 9)
        return 13;
    if (step == -9)
        return 9;
    if (step > 0 && (value < 4 || value == 9))
        return value + step;
    return value - step > 0 ? value + step : value;
}

TNotenAttribut *NoteAttribute(std::unique_ptr<TAttributeList> &attributes, int32_t attrPart)
{
    return attributes ? attributes->GetNotenAttribut(attrPart) : nullptr;
}

// The key (and tablature row and direction) after the key step on an
// accordion staff.
void StepOnLayout(const THarmonicaLayout &layout, int tabMode, int32_t keyStep, int32_t attrPart, TMove &move)
{
    TNotenAttribut *attribute = NoteAttribute(move.NewAttributes, attrPart);
    int pitch = move.NewKey;
    int row = attribute ? attribute->Tab : 0;
    bool push = attribute ? attribute->ChgPress : false;
    const int rows = std::max(1, layout.nDiskantRow);
    auto store = [&](bool rowToo, bool pushToo) {
        if (!move.NewAttributes)
            move.NewAttributes = std::make_unique<TAttributeList>();
        if (rowToo)
            move.NewAttributes->SetTab(attrPart, row, true);
        if (pushToo)
            move.NewAttributes->SetChgPress(attrPart, push);
    };
    switch (tabMode) {
    case 1:
    case 2:
        layout.ShiftButton(keyStep, pitch, push, row);
        if (attribute || move.NewAttributes)
            store(true, true);
        break;
    case 3: {
        const int target = keyStep < 1 ? (row >= 2 ? row - 2 : row) : (row <= 1 ? row + 2 : (row == 2 && rows >= 5 ? 4 : row));
        const int limited = std::clamp(target, 0, rows - 1);
        layout.MoveToRow(pitch, row, push, limited);
        if (limited != row) {
            row = limited;
            store(true, false);
        }
        break;
    }
    case 4:
        layout.SwitchDirection(pitch, row, keyStep == 1, push);
        store(false, true);
        break;
    case 5:
        layout.SwitchDirection(pitch, row, keyStep == 1, push);
        layout.FindDirection(pitch, row, push, push);
        store(true, true);
        break;
    case 6: {
        const int target = std::clamp(keyStep < 1 ? 0 : std::min(row + 1, 3), 0, rows - 1);
        layout.MoveToRow(pitch, row, push, target);
        if (target != row) {
            row = target;
            store(true, false);
        }
        break;
    }
    default:
        break;
    }
    move.NewKey = ClampKey(pitch);
}

// The marked note found in its part with what it takes along; false when its
// part, its staff or the note itself is missing.
bool Prepare(TTapeSong &song, const TScoreData::TStaffOfTrack &staffOf, int32_t attrPart, bool moveFlag,
             TMarkedNotenObj &item, TMove &move)
{
    move.Item = &item;
    move.Track = item.Track();
    move.PartIndex = item.PartIndex();
    move.Part = song.GetPart(move.Track, move.PartIndex);
    move.Staff = staffOf(move.Track);
    if (!move.Part || move.Staff < 0)
        return false;
    move.OldTick = item.NoteItem() ? item.NoteItem()->SourceTick : item.Tick();
    const int64_t tick = int64_t(move.OldTick) - move.Part->PartStart;
    if (tick < 0 || tick > INT32_MAX || !FindNote(*move.Part, int32_t(tick), item.Key, move.Note, move.On, move.Off))
        return false;
    if (move.On->Attributes) {
        move.NewAttributes = TAttributeList::CreateCopy(*move.On->Attributes);
        if (!moveFlag) {
            // A copy keeps no attributes of the arrangement; the others keep their numbers.
            for (int i = move.NewAttributes->Count() - 1; i >= 0; --i)
                if (move.NewAttributes->Attr(i)->PartNr == attrPart)
                    move.NewAttributes->DeleteItem(i);
            if (move.NewAttributes->Count() == 0)
                move.NewAttributes.reset();
        }
    }
    (void)song;
    return true;
}

// Where the note goes: staff, tick (kept inside its part, the offset adapted
// for the notes after it) and key.
void Target(TTapeSong &song, TScoreData &score, int32_t attrPart, int32_t &tickOffset, int32_t keyStep,
            int32_t staffOffset, int32_t accidentalStep, int tabMode, TMove &move)
{
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    int staff = move.Staff;
    if (staff + int64_t(staffOffset) >= 0 && staff + int64_t(staffOffset) < staves.Count())
        staff += staffOffset;
    const TPrintTrackObject &printTrack = *staves.Track(staff);
    move.NewTrack = printTrack.TrackNr;
    move.NewLength = move.Note.Length;
    int64_t tick = int64_t(move.OldTick) + tickOffset;
    const TPart &part = *move.Part;
    if (tick < part.PartStart) {
        const int64_t cut = part.PartStart - tick;
        tick = part.PartStart;
        move.NewLength = int32_t(std::max<int64_t>(move.NewLength - cut, 0));
        if (move.NewLength < Note128th(song))
            move.NewLength = std::max(1, song.ppQTickerRes / 8);
    } else if (tick + move.NewLength > int64_t(part.PartEnd) + 1) {
        // A note ending on the part's last bar line stays inside it.
        tick -= tickOffset;
        tickOffset = 0;
    }
    move.NewTick = int32_t(std::clamp<int64_t>(tick, 0, INT32_MAX));
    move.NewKey = move.Note.Key;
    const bool accordion = printTrack.KeyType == 12 && printTrack.HarmonicaLayout;
    if (accordion && tabMode >= 1 && tabMode <= 6) {
        StepOnLayout(*printTrack.HarmonicaLayout, tabMode, keyStep, attrPart, move);
        return;
    }
    move.NewKey = ClampKey(int64_t(move.Note.Key) + keyStep);
    if (printTrack.KeyType == 1 && accidentalStep != 0) {
        const TNotenAttribut *attribute = NoteAttribute(move.NewAttributes, attrPart);
        const int32_t value = attribute ? attribute->Vor : 0;
        const int32_t stepped = SteppedAccidental(value, accidentalStep);
        if (stepped != value) {
            if (!move.NewAttributes)
                move.NewAttributes = std::make_unique<TAttributeList>();
            move.NewAttributes->SetVor(attrPart, stepped);
        }
    }
}

// The messages of the keys a step's targets ask for in the parts they fall
// in, over the ticks they cover (with each key's last message before them),
// those of the moving notes aside: built once per part, so that each target
// is a lookup.
class TTargetIndex {
public:
    // With leave, the messages of the moves' notes make room.
    TTargetIndex(TTapeSong &song, const std::vector<TMove *> &moves, bool leave)
    {
        for (const auto &one : moves) {
            if (leave)
                for (const TMidiMsg *msg : {one->On, one->Off})
                    if (msg)
                        leaving_[one->Part].push_back(msg);
            const int64_t from = one->NewTick, to = int64_t(one->NewTick) + one->NewLength;
            const TTrackHeader *track = song.Track(one->NewTrack);
            for (int p = 0; track && p < track->Parts->Count(); ++p) {
                const TPart &part = *track->Parts->Part(p);
                if (part.PartEnd < from || part.PartStart > to)
                    continue;
                auto [at, made] = parts_.try_emplace(&part);
                TPartKeys &keys = at->second;
                const int32_t first = FirstTick(part, from);
                const int32_t last = int32_t(std::min<int64_t>(to - part.PartStart, INT32_MAX));
                keys.From = made ? first : std::min(keys.From, first);
                keys.To = made ? last : std::max(keys.To, last);
                keys.Wanted.set(one->NewKey);
            }
        }
        for (auto &[part, msgs] : leaving_)
            std::sort(msgs.begin(), msgs.end());
        trackKeys_.reserve(moves.size());
        for (const auto &one : moves)
            trackKeys_.push_back(TrackKey(*one));
        std::sort(trackKeys_.begin(), trackKeys_.end());
        trackKeys_.erase(std::unique(trackKeys_.begin(), trackKeys_.end()), trackKeys_.end());
        latest_.assign(trackKeys_.size(), None);
        spans_.reserve(moves.size());
    }

    // The range of the target is free for its key in the target's track: no
    // message of the key there but those of moving notes, and no other target.
    bool Free(TTapeSong &song, const TMove &move)
    {
        const int64_t from = move.NewTick, to = int64_t(move.NewTick) + move.NewLength;
        // Accepted targets of one track and key never overlap: the last one
        // starting at or before the range's end is the only one to meet it.
        uint32_t span = latest_[KeyIndex(move)];
        while (span != None && spans_[span].From > to)
            span = spans_[span].Next;
        if (span != None && spans_[span].To >= from)
            return false;
        const TTrackHeader *track = song.Track(move.NewTrack);
        for (int p = 0; track && p < track->Parts->Count(); ++p) {
            const TPart &part = *track->Parts->Part(p);
            if (part.PartEnd < from || part.PartStart > to)
                continue;
            const TPartKeys &keys = KeysOf(part);
            const auto keyBegin = keys.Entries.begin() + keys.Starts[move.NewKey];
            const auto keyEnd = keys.Entries.begin() + keys.Starts[move.NewKey + 1];
            const auto at = std::lower_bound(keyBegin, keyEnd, FirstTick(part, from),
                                             [](const TKeyEntry &e, int32_t tick) { return e.Tick < tick; });
            // The last message of the key before the range: not a note-on.
            if (at != keyBegin && std::prev(at)->Msg->EffectiveStatus() == 0x90)
                return false;
            // None of the key inside it.
            if (at != keyEnd && at->Tick + int64_t(part.PartStart) <= to)
                return false;
        }
        return true;
    }

    void Accept(const TMove &move)
    {
        // Mostly after the last one of the track and key: each key's chain
        // runs from the latest start back, the new one linked in where it starts.
        const int64_t from = move.NewTick;
        uint32_t *link = &latest_[KeyIndex(move)];
        while (*link != None && spans_[*link].From > from)
            link = &spans_[*link].Next;
        if (*link != None && spans_[*link].From == from)
            return;
        spans_.push_back({from, from + move.NewLength, *link});
        *link = uint32_t(spans_.size() - 1);
    }

private:
    struct TKeyEntry {
        int32_t Tick;   // in the part
        const TMidiMsg *Msg;
    };
    struct TPartKeys {
        int32_t From = 0, To = 0;   // the ticks the targets cover, in the part
        std::bitset<256> Wanted;    // the targets' keys
        bool Built = false;
        // The entries of key k lie from Starts[k] to Starts[k + 1] in tick
        // order: its last message before From, then those from From to To.
        std::vector<TKeyEntry> Entries;
        std::array<int, 257> Starts{};
    };

    static int32_t FirstTick(const TPart &part, int64_t from)
    {
        return int32_t(std::min<int64_t>(std::max<int64_t>(from - part.PartStart, 0), INT32_MAX));
    }

    const TPartKeys &KeysOf(const TPart &part)
    {
        TPartKeys &keys = parts_.at(&part);
        if (keys.Built)
            return keys;
        keys.Built = true;
        static const std::vector<const TMidiMsg *> noneLeaving;
        const auto found = leaving_.find(&part);
        const std::vector<const TMidiMsg *> &leaving = found != leaving_.end() ? found->second : noneLeaving;
        const auto counts = [&leaving, &keys](const TMidiMsg *msg) {
            return keys.Wanted.test(msg->Data1) &&
                   (leaving.empty() || !std::binary_search(leaving.begin(), leaving.end(), msg));
        };
        std::array<int, 257> &starts = keys.Starts;
        const auto take = [this, &starts](int32_t tick, const TMidiMsg *msg) {
            scratch_.push_back({msg->Data1, {tick, msg}});
            ++starts[size_t(msg->Data1) + 1];
        };
        scratch_.clear();
        const TMidiCounterColl &notes = *part.Notes;
        const int begin = notes.LowerBound(keys.From);
        // Each key's last message before the range, walking back until every key is found.
        std::bitset<256> missing = keys.Wanted;
        for (int i = begin - 1; i >= 0 && missing.any(); --i) {
            const TMidiCounter &counter = *notes.Counter(i);
            for (int j = counter.Msgs.Count() - 1; j >= 0; --j) {
                const TMidiMsg *msg = counter.Msgs.Msg(j);
                if (missing.test(msg->Data1) && counts(msg)) {
                    missing.reset(msg->Data1);
                    take(counter.Tick, msg);
                }
            }
        }
        for (int i = begin; i < notes.Count() && notes.Counter(i)->Tick <= keys.To; ++i) {
            const TMidiCounter &counter = *notes.Counter(i);
            for (int j = 0; j < counter.Msgs.Count(); ++j)
                if (counts(counter.Msgs.Msg(j)))
                    take(counter.Tick, counter.Msgs.Msg(j));
        }
        // Into each key's place, keeping the order.
        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];
        keys.Entries.resize(scratch_.size());
        std::array<int, 256> next{};
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (const auto &[key, entry] : scratch_)
            keys.Entries[size_t(next[key]++)] = entry;
        return keys;
    }

    std::map<const TPart *, std::vector<const TMidiMsg *>> leaving_;   // sorted, by their part
    std::map<const TPart *, TPartKeys> parts_;
    std::vector<std::pair<uint8_t, TKeyEntry>> scratch_;   // a part's entries with their key
    static uint64_t TrackKey(const TMove &move) { return uint64_t(uint32_t(move.NewTrack)) << 32 | move.NewKey; }
    size_t KeyIndex(const TMove &move) const
    {
        return size_t(std::lower_bound(trackKeys_.begin(), trackKeys_.end(), TrackKey(move)) - trackKeys_.begin());
    }
    // The accepted targets: for each track and key of a move (trackKeys_,
    // sorted), the latest start's span, each span linking to the one before.
    static constexpr uint32_t None = UINT32_MAX;
    struct TSpan {
        int64_t From, To;
        uint32_t Next;
    };
    std::vector<uint64_t> trackKeys_;
    std::vector<uint32_t> latest_;
    std::vector<TSpan> spans_;
};

// How many moves ahead their marked items are fetched, and the fetch: a
// hint to the processor that changes nothing.
constexpr size_t ItemsAhead = 4;
void FetchAhead(const void *object, size_t bytes)
{
    const char *at = static_cast<const char *>(object);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(at + offset, 1);
}

}   // namespace noteoperations

void DoMoveMarkedNotes(TTapeSong &song, TUndoBasisObject &record, int32_t attrPart, TScoreData &score, bool move,
                       TMarkedList &marked, int32_t tickOffset, int32_t keyStep, int32_t staffOffset,
                       int32_t accidentalStep, int tabMode)
{
    if (!score.PrintSection || !score.PrintSection->PrintTrackList)
        return;
    // The moves side by side in one block, not a heap object each.
    size_t notes = 0;
    for (int i = 0; i < marked.Count(); ++i)
        notes += marked.Marked(i)->Kind == mkNote;
    const auto block = std::make_unique<TMove[]>(notes);
    std::vector<TMove *> moves;
    moves.reserve(notes);
    const TScoreData::TStaffOfTrack staffOf(score);
    for (int i = 0; i < marked.Count(); ++i) {
        if (marked.Marked(i)->Kind != mkNote)
            continue;
        TMove &one = block[moves.size()];
        if (Prepare(song, staffOf, attrPart, move, static_cast<TMarkedNotenObj &>(*marked.Marked(i)), one)) {
            moves.push_back(&one);
        } else {
            std::destroy_at(&one);
            std::construct_at(&one);
        }
    }
    int32_t offset = tickOffset;
    for (auto &one : moves)
        Target(song, score, attrPart, offset, keyStep, staffOffset, accidentalStep, tabMode, *one);

    // Every target is checked before anything changes.
    TTargetIndex targets(song, moves, move);
    bool anyGoes = false;
    for (auto &one : moves) {
        const bool same = one->NewTrack == one->Track && one->NewTick == one->OldTick && one->NewKey == one->Note.Key &&
                          one->NewLength == one->Note.Length;
        one->Goes = !(move && same) && targets.Free(song, *one);
        if (one->Goes) {
            targets.Accept(*one);
            anyGoes = true;
        }
    }
    if (!anyGoes)
        return;

    // The sources go, grouped by part (no part changes meanwhile). Counters
    // they empty stay until the notes are in: most take their notes back.
    TEmptiedCounters emptied;
    if (move) {
        emptied.At.reserve(2 * moves.size());   // a note-on's and a note-off's counter each
        std::map<std::pair<int32_t, int32_t>, int> counts;
        for (const TMove *one : moves)
            counts[{one->Track, one->PartIndex}] += one->Goes;
        std::map<std::pair<int32_t, int32_t>, TUndoNotenObject *> deletes;
        for (auto &one : moves) {
            if (!one->Goes)
                continue;
            TUndoNotenObject *&target = deletes[{one->Track, one->PartIndex}];
            if (!target) {
                auto made = NoteRecord(13313, 2, one->Track, one->PartIndex);
                made->ReservePlaces(counts[{one->Track, one->PartIndex}]);
                target = made.get();
                record.Items.Add(std::move(made));
            }
            // The record takes the note; what the insert below reads of it are plain fields. The
            // note-on taken out, kept in the record's place, holds the attributes.
            auto gone = std::make_unique<TNoteMsg>(one->Note.Key, one->Note.Velocity, one->Note.OffVelocity,
                                                   one->Note.StartTick, one->Note.Length, one->Note.Flags, nullptr, 0);
            DeleteNoteInto(song, *target, *one->Part, std::move(gone), &emptied);
        }
    }

    // Parts for targets outside every part, before any note goes in.
    const int32_t firstBar = score.FieldList ? score.FieldList->FirstSongBar() : 0;
    const int32_t endBar = score.FieldList ? score.FieldList->EndSongBar() : song.BarCount();
    for (auto &one : moves) {
        if (!one->Goes)
            continue;
        TPart *part = nullptr;
        int index = -1;
        if (song.Track(one->NewTrack)->PartAtTick(one->NewTick, part, index))
            continue;
        DropEmptiedCounters(emptied);   // parts change only with whole lists
        std::unique_ptr<TUndoBasisObject> created;
        const int32_t bar = song.TaktArtList.BarAtTick(one->NewTick) - 1;
        DoEnsurePartAtBar(created, song, one->NewTrack, std::max(endBar, bar + 1), std::min(firstBar, bar), bar);
        if (created)
            while (created->Items.Count() > 0)
                record.Items.Add(created->Items.Extract(0));
    }

    // The notes go in, grouped by part.
    std::map<std::pair<int32_t, int32_t>, int> counts;
    for (TMove *one : moves)
        if (one->Goes && song.Track(one->NewTrack)->PartAtTick(one->NewTick, one->NewPart, one->NewPartIndex))
            ++counts[{one->NewTrack, one->NewPartIndex}];
    std::map<std::pair<int32_t, int32_t>, TUndoNotenObject *> inserts;
    bool anyBowed = false;
    for (size_t m = 0; m < moves.size(); ++m) {
        // The marked items the loop ends with are read from memory a few
        // notes ahead, while the notes before them go in.
        if (m + ItemsAhead < moves.size())
            FetchAhead(moves[m + ItemsAhead]->Item, sizeof(TMarkedNotenObj));
        const auto &one = moves[m];
        if (!one->Goes || !one->NewPart)
            continue;
        TPart *part = one->NewPart;
        const int index = one->NewPartIndex;
        TUndoNotenObject *&target = inserts[{one->NewTrack, index}];
        if (!target) {
            auto made = NoteRecord(13312, 1, one->NewTrack, index);
            made->ReservePlaces(counts[{one->NewTrack, index}]);
            target = made.get();
            record.Items.Add(std::move(made));
        }
        auto note = std::make_unique<TNoteMsg>(one->NewKey, one->Note.Velocity, one->Note.OffVelocity,
                                               one->NewTick - part->PartStart, one->NewLength, one->Note.Flags,
                                               nullptr, 0);
        one->In = true;
        one->Bowed = CarriesBows(one->NewAttributes.get());
        anyBowed |= one->Bowed;
        note->Attributes = std::move(one->NewAttributes);
        InsertNoteInto(song, *target, *part, std::move(note));
        TMarkedNotenObj &item = *one->Item;
        item.Hit.Track = one->NewTrack;
        item.Hit.PartIndex = index;
        item.Hit.Tick = one->NewTick;
        item.Hit.NoteItem = nullptr;
        item.Hit.TieItems.clear();
        item.Key = one->NewKey;
        item.SourceTick = one->NewTick;
        item.Length = one->NewLength;
        item.Event = nullptr;
        item.LinkedNotes.clear();
    }
    DropEmptiedCounters(emptied);
    if (!move || !anyBowed)
        return;
    // The bows follow their notes: every moved note is listed for their partners.
    std::vector<TMovedNote> moved;
    std::vector<bool> bowed;
    for (const auto &one : moves)
        if (one->In) {
            moved.push_back({one->Track, one->OldTick, one->Note.Key, one->NewTrack, one->NewPartIndex, one->NewTick,
                             one->NewKey});
            bowed.push_back(one->Bowed);
        }
    for (size_t i = 0; i < moved.size(); ++i)
        if (bowed[i])
            FixMovedNoteBows(record, song, moved[i], moved);
}

// ---- Quantising ----

namespace noteoperations {

int64_t Snap(int64_t tick, int64_t grid)
{
    if (grid <= 0)
        return tick;
    return int64_t(std::nearbyint(double(tick) / double(grid))) * grid;
}

struct TGrids {
    explicit TGrids(int32_t p)
        : Quarter(p), Eighth(p / 2), EighthTriplet((p / 2) * 2 / 3), Sixteenth(p / 4),
          DottedEighth(p / 2 + (p / 2) / 2), Gap(std::max(1, p / 16)), Shortest(std::max(1, p / 32))
    {
    }
    int64_t Quarter, Eighth, EighthTriplet, Sixteenth, DottedEighth;
    int64_t Gap;        // a 64th: the space before a next note
    int64_t Shortest;   // a 128th
};

// The automatic triplet detection of mode 0: the marker beat and the flag.
struct TTripletState {
    int64_t Marker = NoTick;
    bool Triplets = false;
};

int64_t StartOf(const TMidiCounterColl &copy, int64_t tick, const TGrids &g, const TQuantizeOptions &o,
                TTripletState &state)
{
    switch (o.Mode) {
    case 0:
        break;
    case 1:
        return Snap(tick, g.Sixteenth);
    case 2:
        return Snap(tick, g.EighthTriplet);
    default:
        return Snap(tick, g.Quarter);
    }
    if (!o.Automatic)
        return Snap(tick, g.Eighth);
    const int64_t beat = (tick / g.Quarter) * g.Quarter;
    const int64_t triplet = Snap(tick, g.EighthTriplet);
    if (beat >= state.Marker || triplet == state.Marker)
        return state.Triplets && triplet >= beat ? triplet : Snap(tick, g.Eighth);
    state.Triplets = false;
    if (triplet == beat + 2 * g.EighthTriplet) {
        state.Marker = beat;
        bool first = false, second = false;
        const TMidiMsg *msg = nullptr;
        int32_t at = 0;
        for (int64_t from = tick - 1; from >= 0 && copy.FindPrevMsg(0x90, -1, int32_t(from), msg, at) == 1;
             from = int64_t(at) - 1) {
            const int64_t snapped = Snap(at, g.EighthTriplet);
            if (snapped < beat)
                break;
            second |= snapped == beat + g.EighthTriplet;
            first |= snapped == beat;
        }
        state.Triplets = first && second;
    }
    return state.Triplets ? triplet : Snap(tick, g.Eighth);
}

int64_t EndOf(TTapeSong &song, const TPart &part, const TMidiCounterColl &placed, int64_t start, int64_t length,
              uint8_t key, const TGrids &g, const TQuantizeOptions &o)
{
    const TTaktArtFeld *field = song.TaktArtList.FieldAtTick(int32_t(std::clamp<int64_t>(part.PartStart + start, 0, INT32_MAX)));
    const int64_t beatLength = 4 * g.Quarter / std::max<int64_t>(1, field ? field->Denominator : 4);
    const TMidiMsg *next = nullptr;
    int32_t nextTick = 0;
    const bool hasNext = placed.FindNextMsg(0x90, -1, int32_t(start + 1), next, nextTick) == 1;
    const int64_t n = nextTick;
    int64_t end = start + length;
    const auto upToNext = [&] { return start + std::max<int64_t>(g.Shortest, n - start - g.Gap); };
    if (o.QuantiseLengths) {
        const int64_t grid = o.EighthLengths ? g.Eighth : g.Quarter;
        int64_t x = Snap(end, grid);
        if (x <= start)
            x += grid;
        end = x - g.Gap;
        if (hasNext) {
            if (n < end && (next->Data1 == key || o.CutOverlaps))
                end = upToNext();
            else if (o.EighthLengths && n < start + beatLength)
                end = upToNext();
            else if (!o.EighthLengths && start % beatLength == 0 && n % beatLength != 0 && end + g.Eighth + g.Gap == n)
                end += g.Eighth;
        }
    } else if (hasNext && n < end && next->Data1 == key) {
        end = n - g.Gap;
    }
    return end;
}

}   // namespace noteoperations

void QuantizeNotes(TTapeSong &song, const TPart &part, TMidiCounterColl &notes, const TQuantizeOptions &options)
{
    const TGrids g(std::max<int32_t>(song.ppQTickerRes, 1));
    const auto copy = TMidiCounterColl::CreateCopy(notes);
    notes.ClearItems();
    TTripletState state;
    for (int i = copy->Count() - 1; i >= 0; --i) {
        const TMidiCounter &counter = *copy->Counter(i);
        for (int j = 0; j < counter.Msgs.Count(); ++j) {
            const TMidiMsg &on = *counter.Msgs.Msg(j);
            if (on.EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (copy->FindNextMsg(0x80, on.Data1, counter.Tick, off, offTick) != 1) {
                // A note-on without its note-off stays where it was.
                notes.AddMsg(counter.Tick, on.Status, on.Data1, on.Data2, on.Flags, on.Attributes.get());
                continue;
            }
            const int64_t length = int64_t(offTick) - counter.Tick;
            const int64_t start = std::max<int64_t>(StartOf(*copy, counter.Tick, g, options, state), 0);
            int64_t end = EndOf(song, part, notes, start, length, on.Data1, g, options);
            // A placed note of the key from a tick before the start on: this
            // one ends before it, or, within a tick of its start, merges into it.
            const TMidiMsg *same = nullptr;
            int32_t sameTick = 0;
            const bool later =
                notes.FindNextMsg(0x90, on.Data1, int32_t(std::max<int64_t>(start - 1, 0)), same, sameTick) == 1;
            if (later && sameTick <= start + 1)
                continue;
            end = std::max(end, start + 1);
            if (later)
                end = std::min<int64_t>(end, int64_t(sameTick) - 1);
            if (start > INT32_MAX || end > INT32_MAX)
                continue;
            notes.AddMsg(int32_t(start), 0x90, on.Data1, on.Data2, on.Flags, on.Attributes.get());
            notes.AddMsg(int32_t(end), 0x80, on.Data1, off->Data2, off->Flags, off->Attributes.get());
            if (options.QuantiseLengths && options.Staccato && length <= g.EighthTriplet &&
                end - start > g.DottedEighth) {
                TMidiMsg *placed = nullptr;
                if (notes.FindMsgAtTick(int32_t(start), on.Status, on.Data1, -1, placed) == 1)
                    placed->SetArtik(0, 3);
            }
        }
    }
}

std::unique_ptr<TMidiCounterColl> CopyNotesWithoutMarked(const TMidiCounterColl &notes, const TNoteList &marked)
{
    auto copy = TMidiCounterColl::CreateCopy(notes);
    copy->RemoveEmptyCounters();
    for (const auto &note : marked) {
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        if (copy->FindNoteStartingAt(note->StartTick, note->Key, on, off, onTick, offTick) != 1 || !on)
            continue;
        const TMidiMsg *onMsg = on, *offMsg = off;
        const auto drop = [&](const TMidiMsg *msg, int32_t tick) {
            TMidiList *msgs = nullptr;
            if (!msg || copy->MsgsAt(tick, msgs) != tsrAtTick)
                return;
            const int index = msgs->IndexOfMsg(msg);
            if (index >= 0)
                msgs->DeleteItem(index);
        };
        drop(offMsg, offTick);
        drop(onMsg, onTick);
        copy->RemoveEmptyCounters();
    }
    return copy;
}
