// Operations of the message collections that pair note-ons with note-offs.
// A note is a note-on and the next message of its key whose EffectiveStatus
// is 0x80; some searches compare the stored status instead, as noted.
#include "song/events/collections.h"

#include "foundation/tickresolution.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"

#include <bitset>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int32_t TickMax = std::numeric_limits<int32_t>::max();
constexpr int32_t TickMin = std::numeric_limits<int32_t>::min();

// Neighbouring ticks for searches, held at the ends of the range.
int32_t Next(int32_t t) { return t < TickMax ? t + 1 : t; }
int32_t Prev(int32_t t) { return t > TickMin ? t - 1 : t; }

// These four read TickerResolution at the time of the call rather than holding a copy, so the
// operations below follow the resolution in force when they run.
int32_t Quarter() { return TickerResolution.Quarter; }
int32_t Note128th() { return TickerResolution.Note128th; }
int32_t SixtyFourth() { return TickerResolution.SixtyFourth; }
int32_t ThirtySecond() { return TickerResolution.ThirtySecond; }

// The bytes of a message, kept before the message itself is freed.
struct MsgBytes {
    explicit MsgBytes(const TMidiMsg &m) : status(m.Status), data1(m.Data1), data2(m.Data2) {}
    uint8_t status, data1, data2;
};

// Round half to even of a quotient.
int64_t RoundDiv(double numerator, double denominator) { return int64_t(std::nearbyint(numerator / denominator)); }

// Callers work out ticks in 64 bits and come through here to narrow them, so a sum outside the
// 32-bit range throws ERangeError instead of wrapping round to a tick at the other end of the
// song.
int32_t ToTick(int64_t value)
{
    if (value < TickMin || value > TickMax)
        throw ERangeError(TickOverflowText(std::to_string(value)));
    return int32_t(value);
}

}   // namespace

// ---- Note searches ----

int TMidiCounterColl::FindNoteOnAndOff(int key, int velocity, int32_t tick, const TMidiMsg *&onMsg,
                                       const TMidiMsg *&offMsg, int32_t &offTick) const
{
    onMsg = offMsg = nullptr;
    offTick = NoTick;
    // LowerBound and UpperBound enclose the counters standing at the tick itself. A note-on there
    // that finds no note-off does not end the search, and the loop goes on with the next counter,
    // if there is one.
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        int index = 0;
        const TMidiMsg *on = nullptr, *off = nullptr;
        int32_t at = 0;
        if (Item(i)->Msgs.FindMsg(0x90, key, velocity, on, index) == 1 && FindNext(0x80, key, -1, tick, off, at) == 1) {
            // The outputs are filled once both halves are found, so a failed search leaves both
            // messages null and offTick at NoTick.
            onMsg = on;
            offMsg = off;
            offTick = at;
            return 1;
        }
    }
    return -1;
}

// Judges by the last message of the key at or before the tick. A note-on means the note is still
// sounding, and a note-off standing exactly on the tick means the note that ends there. With a
// note from 100 to 200, tick 150 finds the note-on at 100, tick 200 finds the note-off and goes
// back for its note-on, and tick 250 yields -1.
int TMidiCounterColl::FindNoteAtTick(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg,
                                     int32_t &onTick, int32_t &offTick) const
{
    onMsg = offMsg = nullptr;
    onTick = offTick = NoTick;
    const TMidiMsg *last = nullptr;
    int32_t lastTick = 0;
    // Status 0 matches messages of whatever kind; their EffectiveStatus is examined afterwards.
    if (FindPrevMsg(0, key, tick, last, lastTick) != 1)
        return -1;
    if (last->EffectiveStatus() == 0x90) {
        // The next event of the key must end the note. A note-on and a note-off
        // sharing that tick (a repeated note) count as its end in either order.
        const TMidiMsg *after = nullptr;
        int32_t afterTick = 0;
        if (FindNextMsg(0, key, Next(tick), after, afterTick) != 1)
            return -1;
        if (after->EffectiveStatus() != 0x80) {
            int32_t offTick = 0;
            if (FindNextMsg(0x80, key, afterTick, after, offTick) != 1 || offTick != afterTick)
                return -1;
        }
        onMsg = last;
        onTick = lastTick;
        offMsg = after;
        offTick = afterTick;
        return 1;
    }
    // A note-off before the tick means that the key was already silent, so there is no note to
    // report.
    if (lastTick != tick)
        return -1;
    offMsg = last;
    offTick = lastTick;
    // offMsg and offTick are filled before this search. The return value, not a non-null offMsg,
    // tells whether a whole note was found.
    return FindPrevMsg(0x90, key, Prev(tick), onMsg, onTick);
}

int TMidiCounterColl::FindNoteStartingAt(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg,
                                         int32_t &onTick, int32_t &offTick) const
{
    offMsg = nullptr;
    offTick = NoTick;
    // The backward search accepts the tick itself but may also stop at an earlier note-on, so its
    // tick must be compared; an earlier one is wiped from the outputs again.
    if (FindPrevMsg(0x90, key, tick, onMsg, onTick) != 1 || onTick != tick) {
        onMsg = nullptr;
        onTick = NoTick;
        return -1;
    }
    // Starting one tick later passes over a note-off on the start tick, which ends the previous
    // note of the key. When no note-off follows, the result is -1 although onMsg is set.
    return FindNextMsg(0x80, key, Next(tick), offMsg, offTick);
}

int TMidiCounterColl::FindNextNote(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg,
                                   int32_t &onTick, int32_t &offTick) const
{
    offMsg = nullptr;
    offTick = NoTick;
    // The note must start strictly after the given tick, so a caller can walk the notes of a key
    // by passing the last onTick back in.
    if (FindNextMsg(0x90, key, Next(tick), onMsg, onTick) != 1)
        return -1;
    return FindNextMsg(0x80, key, Next(onTick), offMsg, offTick);
}

int TMidiCounterColl::CountNoteOnsOfKey(int32_t from, int32_t to, int key) const
{
    int n = 0;
    int32_t t = from;
    const TMidiMsg *m = nullptr;
    int32_t at = 0;
    // Counts in the half-open range (from, to]: with note-ons at 0, 240 and 480, from 0 and to 480
    // give 2. The test against TickMax keeps t + 1 from overflowing. Since the search resumes one
    // tick after each hit, several note-ons of the key on one tick count once.
    while (t < TickMax && FindNextMsg(0x90, key, t + 1, m, at) == 1 && at <= to) {
        ++n;
        t = at;
    }
    return n;
}

bool TMidiCounterColl::IsRangeFreeForKey(const TNoteMsg &note) const
{
    // The note sounds in [start, end): a note of its key ending at its start
    // or starting at its end leaves the range free.
    const int64_t end = int64_t(note.StartTick) + note.Length;
    // For a note at 480 with length 240 the walk covers the counters from 480 up to, but not
    // including, 720. A note-on at 720 is therefore not met, while a note-off at 600 makes the
    // range occupied.
    for (int i = LowerBound(note.StartTick); i < Count() && Item(i)->Tick < end; ++i) {
        const TMidiCounter *counter = Item(i);
        const TMidiList &msgs = counter->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg *msg = msgs.Msg(j);
            if (msg->Data1 != note.Key)
                continue;
            if (counter->Tick == note.StartTick && msg->EffectiveStatus() == 0x80)
                continue;
            return false;
        }
    }
    return true;
}

// Lists the notes that start strictly before the tick and end strictly after it. Depending on
// which half of the collection the tick falls in, one loop runs out to the nearer end to find the
// candidates and a second runs the other way to complete them. In the records Length holds the
// tick of the note-off, not a duration: a note from 480 to 960 has Length 960. The order of the
// list differs between the two directions.
void TMidiCounterColl::NotesSoundingAt(int32_t tick, std::vector<std::unique_ptr<TNoteMsg>> &list) const
{
    list.clear();
    const TMidiCounter *found = nullptr;
    int index = 0;
    // With no counter at or after the tick nothing can end after it, so the list stays empty.
    if (FindTick(tick, found, index) == tsrPastEnd)
        return;
    // Keys may be any byte in damaged files; one bit per byte value.
    std::bitset<256> on, off;
    // A key can have more than one record, for instance when two note-offs follow each other
    // without a note-on between them. The matching half is then written into each of them.
    auto recordsOf = [&list](uint8_t key, auto apply) {
        for (auto &r : list)
            if (r->Key == key)
                apply(*r);
    };

    // index is the first counter at or after the tick. In the second half of the collection the
    // way forward to the end is the shorter one, so the full scan goes that way.
    if (index > Count() / 2) {
        // Forward first: note-offs after the tick without a note-on after it.
        for (int i = index; i < Count(); ++i) {
            const TMidiCounter *c = Item(i);
            for (int j = 0; j < c->Msgs.Count(); ++j) {
                const TMidiMsg *m = c->Msgs.Msg(j);
                if (m->EffectiveStatus() != 0x80) {
                    on.set(m->Data1);
                } else if (i == index && c->Tick == tick) {
                    continue;   // ends exactly at the tick
                } else if (on.test(m->Data1)) {
                    on.reset(m->Data1);   // starts and ends after the tick
                } else {
                    off.set(m->Data1);
                    // The record begins with what the note-off knows, the key and the end tick. If
                    // the walk back finds no note-on, start tick and velocity remain 0.
                    list.push_back(std::make_unique<TNoteMsg>(m->Data1, 0, 0, 0, c->Tick, 0, nullptr, -1));
                }
            }
        }
        // Then back to the note-ons before the tick that open them.
        for (int i = index - 1; i >= 0 && off.any(); --i) {
            const TMidiCounter *c = Item(i);
            for (int j = 0; j < c->Msgs.Count(); ++j) {
                const TMidiMsg *m = c->Msgs.Msg(j);
                if (m->EffectiveStatus() != 0x90 || !off.test(m->Data1))
                    continue;
                off.reset(m->Data1);
                recordsOf(m->Data1, [&](TNoteMsg &r) {
                    r.StartTick = c->Tick;
                    r.Velocity = m->Data2;
                    r.Flags = m->Flags;
                    // The record gets its own copy of the attributes, so it outlives changes to
                    // the collection.
                    r.Attributes = m->Attributes ? TAttributeList::CreateCopy(*m->Attributes) : nullptr;
                });
            }
        }
        return;
    }

    // Backward first: note-ons before the tick without a note-off before it.
    for (int i = index; i >= 0; --i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if (m->EffectiveStatus() == 0x90) {
                if (i == index)
                    continue;   // starts at or after the tick
                if (off.test(m->Data1)) {
                    off.reset(m->Data1);   // ended before the tick
                } else {
                    on.set(m->Data1);
                    // Length stays 0 until the forward walk meets the note-off, and keeps that
                    // value when there is none.
                    list.push_back(std::make_unique<TNoteMsg>(m->Data1, m->Data2, 0, c->Tick, 0, m->Flags,
                                                              m->Attributes.get(), -1));
                }
            } else if (i != index || c->Tick == tick) {
                off.set(m->Data1);
            }
        }
    }
    // Then forward to the note-offs that close them.
    for (int i = index; i < Count() && on.any(); ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if (m->EffectiveStatus() != 0x80 || !on.test(m->Data1))
                continue;
            on.reset(m->Data1);
            recordsOf(m->Data1, [&](TNoteMsg &r) { r.Length = c->Tick; });
        }
    }
}

// ---- Copies of ranges ----

namespace {

// Copies the notes that overlap the range, clipped to it and moved so that from becomes tick 0.
// With from 480 and to 960, a note from 400 to 1000 is copied as 0 to 479, and one ending exactly
// at 960 ends at 480. A null key table lets every key through; otherwise a zero entry drops the
// key.
void CopyNotes(const TMidiCounterColl &source, int32_t from, int32_t to, const TByteTable *keys,
               TMidiCounterColl &destination)
{
    int last = source.LowerBound(to);
    // The walk begins at the first counter and not at from, because a note struck long before the
    // range may still sound into it.
    for (int i = 0; i < last; ++i) {
        const TMidiCounter *c = source.Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *on = c->Msgs.Msg(j);
            if (on->EffectiveStatus() != 0x90 || (keys && (*keys)[on->Data1] == 0))
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // The result is not tested. A missing note-off shows in off being null and in the
            // far-away tick, and is handled by the clipping below.
            source.FindNext(0x80, on->Data1, -1, c->Tick, off, offTick);
            if (offTick <= from)
                continue;
            // A note without a note-off sounds to the end of the range.
            int32_t start = std::max(c->Tick, from);
            int32_t end = offTick > to ? to - 1 : offTick;
            destination.AddMsg(AddTicks(start, -int64_t(from)), 0x90, on->Data1, on->Data2, on->Flags,
                               on->Attributes.get());
            destination.AddMsg(AddTicks(end, -int64_t(from)), 0x80, on->Data1, off ? off->Data2 : 0,
                               off ? off->Flags : 0, off ? off->Attributes.get() : nullptr);
        }
    }
}

}   // namespace

void TMidiCounterColl::CopyNotesInRange(int32_t from, int32_t to, TMidiCounterColl &destination) const
{
    // Adding to the collection while CopyNotes walks it would change the counters under the loop,
    // so a copy onto itself is gathered in a temporary collection first and then appended.
    if (&destination == this) {
        TMidiCounterColl copies;
        CopyNotes(*this, from, to, nullptr, copies);
        destination.AppendCopies(copies);
        return;
    }
    CopyNotes(*this, from, to, nullptr, destination);
}

void TMidiCounterColl::CopyNotesInRangeByKey(int32_t from, int32_t to, const TByteTable &keys,
                                             TMidiCounterColl &destination) const
{
    // The same detour as in CopyNotesInRange, for the same reason.
    if (&destination == this) {
        TMidiCounterColl copies;
        CopyNotes(*this, from, to, &keys, copies);
        destination.AppendCopies(copies);
        return;
    }
    CopyNotes(*this, from, to, &keys, destination);
}

// ---- Editing ----

namespace {

// Re-adds a message at another tick (own bytes, flags and attributes) and
// frees it at its old tick.
void MoveMsg(TMidiCounterColl &coll, const TMidiMsg &m, int32_t fromTick, int32_t toTick)
{
    // The order matters: adding reads the flags and attributes of m, and deleting then frees m,
    // after which the caller's pointer must not be used. The two ticks must differ, since the
    // deletion goes by tick and bytes and would match the message just added.
    MsgBytes b(m);
    coll.AddMsg(toTick, b.status, b.data1, b.data2, m.Flags, m.Attributes.get());
    coll.DeleteMsgsAt(fromTick, b.status, b.data1, b.data2);
}

void DeleteMsg(TMidiCounterColl &coll, const TMidiMsg &m, int32_t tick)
{
    // The bytes are taken first because m itself is among the messages being freed.
    MsgBytes b(m);
    coll.DeleteMsgsAt(tick, b.status, b.data1, b.data2);
}

}   // namespace

// Writes a note into the collection and clears its key around it. The last message of the key up
// to one tick after the start decides what happens: an identical note is removed, a note-on at the
// same start is kept and gets a new end, a note still sounding is shortened or replaced, and a
// note-off too close to the start is moved ahead of it. Afterwards the inside of the new note is
// emptied and its note-off is added.
void TMidiCounterColl::PlaceNote(int32_t start, int32_t end, uint8_t onStatus, uint8_t key, uint8_t onVelocity,
                                 uint8_t offVelocity, uint16_t onFlags, uint16_t offFlags, TMidiMsg *&onMsg,
                                 TMidiMsg *&offMsg, bool replaceOverlapped, const TAttributeList *onAttributes,
                                 const TAttributeList *offAttributes)
{
    onMsg = offMsg = nullptr;
    TMidiMsg *last = nullptr;
    int32_t lastTick = 0;
    // Looking one tick past the start brings a note-off at start + 1 into view, so that it can be
    // moved to start - 1 below.
    bool hasLast = FindPrevMsg(0, key, Next(start), last, lastTick) == 1;
    uint8_t lastStatus = hasLast ? last->EffectiveStatus() : 0;

    if (hasLast && lastStatus == 0x90 && lastTick == start) {
        // The same note placed again removes it.
        TMidiMsg *off = nullptr;
        int32_t offTick = 0;
        // When the end differs, the existing note-on stays with its velocity, flags and
        // attributes, and just the length changes: 480 to 720 placed again as 480 to 960 becomes
        // 480 to 960. When the end is equal the method returns with onMsg and offMsg null, which
        // tells the caller that the note is gone.
        if (FindNextMsg(0x80, key, Next(start), off, offTick) == 1 && offTick == end) {
            DeleteMsg(*this, *last, start);
            DeleteMsg(*this, *off, offTick);
            return;
        }
    } else if (hasLast && lastStatus == 0x90) {
        // A note of the key sounds into the new one: shorten it or replace it.
        uint16_t remembered = last->Flags;
        int32_t q32 = Note128th();
        // A note is shortened only if more than a Note128th of it would be left. Supposing that is
        // 15 ticks, a note struck at 400 is cut at 479 by a new one at 480, while one struck at
        // 470 is deleted.
        if (!replaceOverlapped && int64_t(start) - lastTick > q32) {
            TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (FindNextMsg(0x80, key, Next(lastTick), off, offTick) == 1)
                MoveMsg(*this, *off, offTick, AddTicks(start, -1));
        } else {
            // Just the note-on goes here. Its note-off is removed below, either by the clearing
            // loop or by the check for an orphan behind the new note.
            DeleteMsg(*this, *last, lastTick);
        }
        // The new note takes over the flags of the note it cut or replaced; onFlags has no effect
        // on this path. They were saved beforehand because the old note-on may be freed by now.
        AddMsg(start, onStatus, key, onVelocity, remembered, onAttributes);
    } else {
        if (hasLast && lastStatus == 0x80 && (lastTick == start || lastTick == Next(start)))
            MoveMsg(*this, *last, lastTick, AddTicks(start, -1));
        AddMsg(start, onStatus, key, onVelocity, onFlags, onAttributes);
    }

    // Messages of the key inside the new note go; so does a note-off that
    // ended a note starting inside it.
    for (int i = UpperBound(start); i < Count() && Item(i)->Tick <= end;) {
        TMidiList &msgs = Item(i)->Msgs;
        // Walking down keeps the remaining indexes valid while messages are removed.
        for (int j = msgs.Count() - 1; j >= 0; --j)
            if (msgs.Msg(j)->Data1 == key && msgs.Msg(j)->Status != 0xF0)
                msgs.DeleteItem(j);
        // A counter left empty is deleted, and i stays put because the next counter moves into its
        // place.
        if (msgs.Count() == 0)
            DeleteItem(i);
        else
            ++i;
    }
    TMidiMsg *next = nullptr;
    int32_t nextTick = 0;
    // Suppose an old note ran from 600 to 1200 and the new one runs from 480 to 960. The loop
    // removed the note-on at 600, and the note-off at 1200 is now the next message of the key
    // without a note to end, so it goes too.
    if (FindNextMsg(0, key, Next(start), next, nextTick) == 1 && next->EffectiveStatus() == 0x80)
        DeleteMsg(*this, *next, nextTick);
    AddMsg(end, 0x80, key, offVelocity, offFlags, offAttributes);

    int32_t at = 0;
    // The pointers are looked up at the very end, since the steps above may free or re-create
    // messages of the key.
    FindPrevMsg(onStatus, key, Next(start), onMsg, at);
    FindNextMsg(0x80, key, Prev(end), offMsg, at);
}

void TMidiCounterColl::InsertNote(int32_t tick, uint8_t key, int32_t length, uint8_t velocity, int32_t voice,
                                  int32_t chgPress, int32_t tab, TMidiCounter *&onCounter, int &onIndex, bool &added,
                                  TMidiCounter *&offCounter, int &offIndex)
{
    offCounter = nullptr;
    offIndex = -1;
    onIndex = -1;
    TMidiMsg *m = nullptr;
    int32_t at = 0;
    // If the next message of the key after the tick is a note-off, the tick lies inside a sounding
    // note and nothing is inserted.
    added = !(FindNext(-1, key, -1, Next(tick), m, at) == 1 && m->EffectiveStatus() == 0x80);
    int32_t offTick = AddTicks(tick, length);
    // onCounter is handed back even when the note is refused; onIndex and offIndex are then -1 and
    // offCounter is null.
    onCounter = CounterAtTick(tick, true);
    if (!added)
        return;
    auto on = std::make_unique<TMidiMsg>(0x90, key, velocity, 0, nullptr);
    // Voice, change pressure and tab are written only when they are not 0, so a plain note gets no
    // attribute from these calls.
    if (voice != 0)
        on->SetVoice(0, voice, false);
    if (chgPress != 0)
        on->SetChgPress(0, true);
    if (tab != 0)
        on->SetTab(0, tab);
    // Appending puts the message last in the counter, which is why its index is simply Count() -
    // 1. Unlike AddUnique this does not look for an equal message.
    onCounter->Msgs.Append(std::move(on));
    onIndex = onCounter->Msgs.Count() - 1;
    offCounter = CounterAtTick(offTick, true);
    offCounter->Msgs.Append(std::make_unique<TMidiMsg>(0x80, key, 0, 0, nullptr));
    offIndex = offCounter->Msgs.Count() - 1;
}

void TMidiCounterColl::DeleteNoteAt(int32_t tick, uint8_t key)
{
    TMidiMsg *on = nullptr;
    int32_t onTick = 0;
    if (FindPrevMsg(0x90, key, tick, on, onTick) != 1)
        return;
    if (on->EffectiveStatus() == 0x90) {
        TMidiMsg *off = nullptr;
        int32_t offTick = 0;
        bool hasOff = FindNextMsg(0x80, key, onTick, off, offTick) == 1;
        // The bytes of the note-off are copied before the note-on is deleted. Without a note-off
        // the bytes of the note-on merely fill the variable and are not used.
        MsgBytes offBytes = hasOff ? MsgBytes(*off) : MsgBytes(*on);
        DeleteMsg(*this, *on, onTick);
        if (hasOff)
            DeleteMsgsAt(offTick, offBytes.status, offBytes.data1, offBytes.data2);
        return;
    }
    TMidiMsg *m = nullptr;
    int32_t at = 0;
    if (FindNextMsg(0, key, tick, m, at) == 1 && m->EffectiveStatus() == 0x80)
        DeleteMsg(*this, *m, at);
}

namespace {

// The pointers are borrowed from the collection and hold only as long as the messages are not
// freed.
struct NoteRef {
    const TMidiMsg *on = nullptr;
    const TMidiMsg *off = nullptr;
    int32_t onTick = NoTick;
    int32_t offTick = NoTick;
};

// A note without a note-off is recorded with length 0 and release velocity 0. The attributes come
// in separately because the caller may substitute others for those of the note-on.
std::unique_ptr<TNoteMsg> OldNoteRecord(const NoteRef &n, const TAttributeList *attributes)
{
    return std::make_unique<TNoteMsg>(n.on->Data1, n.on->Data2, n.off ? n.off->Data2 : 0, n.onTick,
                                      n.off ? n.offTick - n.onTick : 0, n.on->Flags, attributes, -1);
}

std::unique_ptr<TNoteMsg> MergedRecord(uint8_t key, uint8_t velocity, uint8_t offVelocity, int32_t from, int32_t to,
                                       const TAttributeList *attributes)
{
    return std::make_unique<TNoteMsg>(key, velocity, offVelocity, from, to - from, 0, attributes, -1);
}

// The notes of the key whose note-on lies in (from, to], in order.
std::vector<NoteRef> NotesStartingIn(const TMidiCounterColl &coll, int32_t from, int32_t to, uint8_t key)
{
    std::vector<NoteRef> notes;
    int32_t t = from;
    NoteRef n;
    // As in CountNoteOnsOfKey, the guard protects t + 1 from overflow and the search goes on one
    // tick after the last hit.
    while (t < TickMax && coll.FindNextMsg(0x90, key, t + 1, n.on, n.onTick) == 1 && n.onTick <= to) {
        if (coll.FindNextMsg(0x80, key, Next(n.onTick), n.off, n.offTick) != 1) {
            // n is reused from round to round, so a failed search must reset the note-off here.
            // Setting offTick to onTick gives the note length 0.
            n.off = nullptr;
            n.offTick = n.onTick;
        }
        notes.push_back(n);
        t = n.onTick;
    }
    return notes;
}

const TAttributeList *AttributesOr(const TMidiMsg *msg, const TAttributeList *fallback)
{
    return msg && msg->Attributes ? msg->Attributes.get() : fallback;
}

}   // namespace

// Works out what merging a key over from to to would do without changing the collection: oldNotes
// receives the notes that disappear, merged those that take their place. The case depends on
// whether a note is found at from (a), at to (b), at both or at neither. When b is a note of its
// own, to is moved out to its end, and the caller sees the new value.
void TMidiCounterColl::CollectNoteMerge(int32_t &from, int32_t &to, uint8_t key, uint8_t velocity,
                                        uint8_t offVelocity, std::vector<std::unique_ptr<TNoteMsg>> &oldNotes,
                                        std::vector<std::unique_ptr<TNoteMsg>> &merged,
                                        const TAttributeList *attributes) const
{
    NoteRef a, b;
    bool hasA = FindNoteAtTick(from, key, a.on, a.off, a.onTick, a.offTick) == 1;
    bool hasB = FindNoteAtTick(to, key, b.on, b.off, b.onTick, b.offTick) == 1;
    auto addOld = [&](const NoteRef &n, const TAttributeList *attrs) { oldNotes.push_back(OldNoteRecord(n, attrs)); };
    auto addBetween = [&](int32_t lo, int32_t hi, const NoteRef *except) {
        for (const NoteRef &n : NotesStartingIn(*this, lo, hi, key))
            if (!except || n.onTick != except->onTick)
                addOld(n, n.on->Attributes.get());
    };

    if (!hasA && !hasB) {
        std::vector<NoteRef> inside = NotesStartingIn(*this, from, to, key);
        for (const NoteRef &n : inside)
            addOld(n, n.on->Attributes.get());
        // An empty range yields a new note from the arguments. Otherwise the first note inside
        // lends its velocities and attributes to the whole range.
        if (inside.empty()) {
            merged.push_back(MergedRecord(key, velocity, offVelocity, from, to, attributes));
        } else {
            const NoteRef &first = inside.front();
            merged.push_back(MergedRecord(key, first.on->Data2, first.off ? first.off->Data2 : 0, from, to,
                                          first.on->Attributes.get()));
        }
        return;
    }
    if (!hasA) {
        const TAttributeList *chosen = AttributesOr(b.on, attributes);
        addOld(b, chosen);
        // The range is stretched to the end of b: with from 0, to 480 and b from 400 to 600, the
        // merged note runs from 0 to 600. b is already recorded, so it is passed as the exception
        // and not listed twice.
        to = b.offTick;
        addBetween(from, to, &b);
        merged.push_back(MergedRecord(key, b.on->Data2, offVelocity, from, to, chosen));
        return;
    }
    const TAttributeList *chosen = AttributesOr(a.on, attributes);
    if (!hasB) {
        addOld(a, a.on->Attributes.get());
        addBetween(Next(from), to, nullptr);
        // The merged note begins where a began, which may be before from, and ends at to.
        merged.push_back(MergedRecord(key, a.on->Data2, offVelocity, a.onTick, to, chosen));
        return;
    }
    if (a.onTick != b.onTick) {
        addOld(a, a.on->Attributes.get());
        addOld(b, b.on->Attributes.get());
        // With a from 0 to 300, b from 400 to 800, from 200 and to 500, both are recorded as old
        // and one note from 0 to 800 replaces them, with the release velocity of b.
        to = b.offTick;
        addBetween(Next(from), Prev(to), &b);
        // The merged note keeps the head of the first note.
        merged.push_back(MergedRecord(key, a.on->Data2, b.off ? b.off->Data2 : 0, std::min(from, a.onTick), to,
                                      chosen));
        return;
    }
    addOld(a, a.on->Attributes.get());
    uint8_t aOffVelocity = a.off ? a.off->Data2 : 0;
    // Both ends fall into the same note. If it starts at from, it is written anew with the given
    // velocities. Otherwise it is split: with a Note128th of 15 ticks, a note from 0 to 960, from
    // 480 and to 720 give the notes 0 to 465 and 480 to 720.
    if (a.onTick == from) {
        merged.push_back(MergedRecord(key, velocity, offVelocity, from, to, chosen));
    } else {
        merged.push_back(MergedRecord(key, a.on->Data2, aOffVelocity, a.onTick,
                                      ToTick(int64_t(from) - Note128th()), chosen));
        merged.push_back(MergedRecord(key, a.on->Data2, aOffVelocity, from, to, chosen));
    }
}

// Exchanges velocity, flags and attributes between the stored note-on and the record. Calling it
// again with the same record restores the former state, so one record serves both undo and redo.
// If no note of the key starts at the tick, nothing changes.
void TMidiCounterColl::SwapNoteData(TNoteMsg &note)
{
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (FindNoteStartingAt(note.StartTick, note.Key, on, off, onTick, offTick) != 1)
        return;
    std::swap(on->Data2, note.Velocity);
    std::swap(on->Flags, note.Flags);
    std::swap(on->Attributes, note.Attributes);
}

// Like SwapNoteData, but for one bow entry: the first one of the same type and part in the note's
// attributes changes places with the record's, and a second call reverses it.
void TMidiCounterColl::SwapBowAttr(TUndoBogenAttribut &record)
{
    if (!record.Bow)
        return;
    TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (FindNoteStartingAt(record.Tick, record.Key, on, off, onTick, offTick) != 1 || !on->Attributes)
        return;
    TAttributeList &list = *on->Attributes;
    for (int i = 0; i < list.Count(); ++i) {
        auto *bow = dynamic_cast<TBogenAttribut *>(list.Attr(i));
        if (!bow || bow->Type != record.Bow->Type || bow->PartNr != record.Bow->PartNr)
            continue;
        std::unique_ptr<TMainAttribut> stored = record.Bow->CreateCopy(record.Bow->PartNr);
        // Both copies are made before ListPut, because resetting what it returns frees the entry
        // bow points to.
        std::unique_ptr<TMainAttribut> taken = bow->CreateCopy(bow->PartNr);
        list.ListPut(i, std::move(stored)).reset();
        record.Bow.reset(static_cast<TBogenAttribut *>(taken.release()));
        return;
    }
}

void TMidiCounterColl::AssignVoicesBySplit(int32_t part, int splitKey)
{
    for (TMidiCounter *c : *this)
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            TMidiMsg *m = c->Msgs.Msg(j);
            // Keys below splitKey get voice 4 and the others voice 0. With splitKey 60, key 59
            // goes to voice 4 and key 60 to voice 0.
            if (m->EffectiveStatus() == 0x90)
                m->SetVoice(part, m->Data1 < splitKey ? 4 : 0, true);
        }
}

// Tells whether a note message of the key may be added at the tick, making room for it if
// necessary. index names the counter there; one out of range means there is nothing to collide
// with.
bool TMidiCounterColl::AcceptNoteAtCounter(int index, int32_t tick, uint8_t status, uint8_t key)
{
    if (index < 0 || index >= Count())
        return true;
    TMidiList &msgs = Item(index)->Msgs;
    TMidiMsg *found = nullptr;
    // The search runs from the end, so the last message with this key decides.
    for (int j = msgs.Count() - 1; j >= 0 && !found; --j)
        if (msgs.Msg(j)->Data1 == key)
            found = msgs.Msg(j);
    if (!found)
        return true;
    // A second note-off is refused, and where a note-on already stands neither a note-on nor a
    // note-off is accepted.
    if (found->Status == 0x80 && status == 0x80)
        return false;
    if (found->Status == 0x90)
        return false;
    TMidiMsg *previous = nullptr;
    int32_t previousTick = 0;
    if (FindPrevMsg(0, key, Prev(tick), previous, previousTick) != 1)
        return true;
    int32_t foundTick = Item(index)->Tick;
    // The note-off standing there gives way to a new note-on by moving one tick ahead, provided
    // the key's previous message leaves room. At tick 480 with the previous message at 240 it goes
    // to 479. With the previous message at 479 there is no room, so the note-off is deleted and
    // the new message refused.
    if (status == 0x90 && previousTick < int64_t(tick) - 1) {
        MsgBytes b(*found);
        // Adding may create a counter before this one, so index must not be used from here on;
        // foundTick was read beforehand for that reason.
        AddMsg(AddTicks(tick, -1), b.status, b.data1, b.data2, 0, found->Attributes.get());
        DeleteMsgsAt(foundTick, b.status, b.data1, b.data2);
        return true;
    }
    DeleteMsg(*this, *found, foundTick);
    return false;
}

void TMidiCounterColl::QuantizeNote(int32_t &start, int32_t &end, int key, int32_t origin, int32_t grid,
                                    int32_t lengthGrid, bool halfUp, bool endFromStart) const
{
    // Without a grid there is nothing to snap to.
    if (grid <= 0 || lengthGrid <= 0)
        return;
    const int32_t q = Quarter();
    const int32_t q16 = SixtyFourth();
    const int32_t startIn = start, endIn = end;

    double d = double(startIn) - origin;
    double steps = d / grid;
    // nearbyint takes a start halfway between two grid lines to the even one. With halfUp one
    // extra tick tips it upward: for origin 0, grid 240 and start 120, 121 / 240 rounds to 1 and
    // the start becomes 240, whereas without halfUp it becomes 0.
    int64_t n = halfUp && std::fabs(steps - std::trunc(steps)) == 0.5 ? RoundDiv(d + 1, grid)
                                                                       : int64_t(std::nearbyint(steps));
    int32_t snappedStart = ToTick(int64_t(origin) + n * grid);

    const TMidiMsg *m = nullptr;
    int32_t at = 0;
    // The start stays unsnapped if the previous note-off of the key lies at or after the snapped
    // tick, as the note would otherwise reach back to or into the note before. A start at 100 that
    // would snap to 0 remains at 100 when that note-off is at 60.
    bool keepStart = FindPrevMsg(0x80, key, startIn, m, at) == 1 && at >= snappedStart;
    int32_t newStart = keepStart ? startIn : snappedStart;
    start = newStart;

    // Ends are placed a SixtyFourth before the grid line, which leaves a small gap before whatever
    // starts on the line.
    auto gridEnd = [&](int32_t g) { return int64_t(origin) + RoundDiv(double(endIn) - origin, g) * g - q16; };
    int64_t e;
    if (endFromStart) {
        // This counts from the incoming start, not the snapped one. If snapping moved the start to
        // or past this end, the check further down supplies a new end.
        e = int64_t(startIn) + q16;
    } else if (halfUp && (int64_t(newStart) - origin) % q == 0) {
        FindNextMsg(0x90, -1, endIn, m, at);   // NoTick when there is none: far away
        // If no note-on of any key follows the old end closely, the length itself is rounded,
        // measured from the new start. Otherwise the end is rounded on the grid that starts at
        // origin.
        if (int64_t(at) >= int64_t(newStart) + TickerResolution.QuarterTriplet) {
            int64_t length = RoundDiv(double(endIn) - newStart, lengthGrid) * lengthGrid;
            // A length that rounds to nothing is replaced, so that a very short note still gets
            // some duration.
            if (length == 0)
                length = TickerResolution.EighthTriplet;
            e = newStart + (length - q16);
        } else {
            e = gridEnd(grid);
        }
    } else {
        e = gridEnd(halfUp ? grid : lengthGrid);
    }
    // Rounding can put the end on or before the start. With both grids at 240 and a SixtyFourth of
    // 30, a note from 0 to 50 gets the end -30, and this turns it into 240.
    if (newStart >= e)
        e = int64_t(newStart) + lengthGrid;

    // The note must be released before its key is struck again, so a note-on between the old end
    // and the new one pulls the end to a SixtyFourth before that strike.
    if (FindNextMsg(0x90, key, endIn, m, at) == 1 && at <= e)
        end = ToTick(int64_t(at) - q16);
    else
        end = ToTick(e);
}

// Moves a tick to the start or end of a nearby note of the voice. The result says whether a
// suitable note was found, not whether the tick moved: with both edges too far away it is true,
// msg is null and snapped equals tick. noteStart and noteLength are written only when msg is set.
bool TMidiCounterColl::SnapToNoteEdge(int32_t tick, int32_t offset, int32_t part, int32_t voice, const TMidiMsg *&msg,
                                      int32_t &noteStart, int32_t &noteLength, int32_t &snapped) const
{
    struct Candidate {
        const TMidiMsg *msg = nullptr;
        int64_t start = 0, end = 0;
    };
    const int64_t q4 = TickerResolution.Sixteenth;
    snapped = tick;
    msg = nullptr;
    Candidate before, after;
    bool hasBefore = false, hasAfter = false;

    for (int i = 0; i < Count(); ++i) {
        const TMidiCounter *c = Item(i);
        // best starts afresh in each counter, so a later counter's note replaces the candidate of
        // an earlier one, and the shortest wins among notes starting together.
        int64_t best = 999999;
        bool stop = false;
        for (int j = 0; j < c->Msgs.Count() && !stop; ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if (m->EffectiveStatus() != 0x90)
                continue;
            int32_t v = m->GetVoice(part);
            // Notes of voice 9 count for whichever voice is asked.
            if (v != voice && v != 9)
                continue;
            const TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (FindNextMsg(0x80, m->Data1, Next(c->Tick), off, offTick) != 1)
                continue;
            Candidate cand{m, int64_t(c->Tick) + offset, int64_t(offTick) + offset};
            if (!hasBefore) {
                if (cand.start <= tick) {
                    before = cand;
                    hasBefore = true;
                    best = cand.end - cand.start;
                } else {
                    // The first note after the tick is the nearest; none before follows.
                    after = cand;
                    hasAfter = true;
                    stop = true;
                }
            } else if (cand.start < tick) {
                int64_t length = cand.end - cand.start;
                if (length < best) {
                    best = length;
                    before = cand;
                    hasAfter = false;
                }
            } else {
                // The counters are in tick order, so the first note that does not start before the
                // tick ends the whole search.
                after = cand;
                hasAfter = true;
                stop = true;
            }
        }
        if (stop)
            break;
    }

    auto take = [&](const Candidate &n, int64_t at) {
        msg = n.msg;
        noteStart = int32_t(n.start);
        noteLength = int32_t(n.end - n.start);
        snapped = int32_t(at);
    };
    if (!hasBefore && !hasAfter)
        return false;
    // A note sounding at the tick has precedence and snaps at whatever distance. In a note from 0
    // to 480, tick 200 goes to 0; tick 240 is equally far from both edges and goes to 480.
    if (hasBefore && before.end > tick) {
        take(before, tick - before.start < before.end - tick ? before.start : before.end);
        return true;
    }
    if (hasAfter) {
        // In a gap the nearer edge is considered, with a tie going to the following note, and it
        // attracts only within a Sixteenth. Supposing that is 120, with edges at 480 and 960, tick
        // 560 snaps to 480 and tick 700 stays where it is.
        if (hasBefore && tick - before.end < after.start - tick) {
            if (tick - before.end < q4)
                take(before, before.end);
        } else if (after.start - tick < q4) {
            take(after, after.start);
        }
        return true;
    }
    if (tick - before.end < q4)
        take(before, before.end);
    return true;
}

// ---- Whole-collection note operations ----

void TMidiCounterColl::ScaleTicks(int &lost, double factor)
{
    lost = 0;
    // Stretching goes straight to ScaleAllTicks. Shrinking may press the two ends of a note onto
    // one tick, so the notes are then rebuilt pair by pair, and lost counts those that cannot be
    // kept.
    if (factor >= 1) {
        ScaleAllTicks(factor);
        return;
    }
    TMidiCounterColl scaled;
    for (const TMidiCounter *c : *this) {
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // Only pairs of note-on and note-off enter the shrunk collection; messages of other
            // kinds are not carried over.
            if (m->EffectiveStatus() != 0x90)
                continue;
            TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (FindNextMsg(0x80, m->Data1, Next(c->Tick), off, offTick) != 1) {
                ++lost;
                continue;
            }
            int32_t on = ScaleTick(c->Tick, factor);
            int32_t offScaled = ScaleTick(offTick, factor);
            TMidiMsg *later = nullptr;
            int32_t laterTick = 0;
            if (FindNextMsg(0x90, m->Data1, Next(c->Tick), later, laterTick) == 1) {
                // If the key is struck again later, a note shrunk to nothing is given one tick,
                // unless the next strike needs that tick. With start and end both at 10 and the
                // next strike at 20, the end becomes 11. With the next strike at 11 it falls back
                // to 10 and the note is counted as lost.
                if (offScaled == on)
                    offScaled = on + 1;
                if (ScaleTick(laterTick, factor) == offScaled)
                    offScaled = offScaled - 1;
            }
            if (on >= offScaled) {
                ++lost;
                continue;
            }
            scaled.AddMsg(on, m->Status, m->Data1, m->Data2, m->Flags, m->Attributes.get());
            scaled.AddMsg(offScaled, off->Status, off->Data1, off->Data2, off->Flags, off->Attributes.get());
        }
    }
    // If no note survives, the collection keeps its former content, while lost still reports the
    // count.
    if (scaled.Empty())
        return;
    items_.swap(scaled.items_);
}

// Takes the messages out and adds them again in tick order, supplying missing note-ons and
// note-offs for the given channel and dropping doubled ones. The two tables keep the state of each
// key, and at most one of them is set for a key at a time, since a note-on clears lastOff and a
// note-off clears openOn.
void TMidiCounterColl::RepairNotes(int channel, int32_t startTick, int32_t endTick)
{
    TMidiCounterColl old;
    items_.swap(old.items_);
    const int32_t q = Quarter();
    const int32_t q32 = Note128th();
    // The notes added here belong to the channel being repaired.
    const uint8_t onStatus = uint8_t(0x90 | (channel & 0x0F));
    const uint8_t offStatus = uint8_t(0x80 | (channel & 0x0F));
    // None lies outside the 32-bit tick range, so tick 0 and negative ticks remain distinguishable
    // from an unset entry.
    constexpr int64_t None = std::numeric_limits<int64_t>::min();
    int64_t openOn[128], lastOff[128];   // per key: tick of the open note-on, of the last note-off
    std::fill(std::begin(openOn), std::end(openOn), None);
    std::fill(std::begin(lastOff), std::end(lastOff), None);

    for (TMidiCounter *c : old) {
        TMidiList &msgs = c->Msgs;
        // Invalid messages are removed before the keys are used as indexes into the tables of 128
        // entries.
        for (int j = msgs.Count() - 1; j >= 0; --j)
            if (!msgs.Msg(j)->IsValid())
                msgs.DeleteItem(j);
        const int32_t t = c->Tick;
        for (int j = 0; j < msgs.Count(); ++j) {
            const TMidiMsg *m = msgs.Msg(j);
            const uint8_t key = m->Data1;
            const TAttributeList *attrs = m->Attributes.get();
            // Messages of other channels pass through with their bytes and attributes but with
            // flags 0.
            if ((m->Status & 0x0F) != channel) {
                AddMsg(t, m->Status, key, m->Data2, 0, attrs);
                continue;
            }
            uint8_t es = m->EffectiveStatus();
            if (es == 0x90) {
                if (openOn[key] != None) {
                    if (t - openOn[key] <= q32)
                        continue;   // a double strike
                    // A key struck again while open is closed in between. With a Quarter of 480
                    // and a Note128th of 15, strikes at 0 and 240 put the note-off at 225, just
                    // before the second strike. Strikes at 0 and 960 are too far apart for that,
                    // and the first note ends at 15.
                    int64_t close = t - openOn[key] <= q ? int64_t(t) - q32 : openOn[key] + q32;
                    AddMsg(ToTick(close), offStatus, key, 0, 0, nullptr);
                }
                AddMsg(t, m->Status, key, m->Data2, 0, attrs);
                openOn[key] = t;
                lastOff[key] = None;
            } else if (es == 0x80) {
                if (lastOff[key] == None) {
                    // Neither table is set for a key not yet met in this pass, so its note must
                    // have begun earlier, and it gets a note-on at startTick.
                    if (openOn[key] == None)
                        AddMsg(startTick, onStatus, key, 64, 0, nullptr);
                } else {
                    if (t - lastOff[key] <= q32)
                        continue;   // a double release
                    // A second release without a strike between them gets a note-on shortly after
                    // the first. With a Note128th of 15, releases at 480 and 960 lead to a note
                    // from 495 to 960 that carries the attributes of the later release.
                    AddMsg(ToTick(lastOff[key] + q32), onStatus, key, 64, 0, attrs);
                }
                AddMsg(t, m->Status, key, m->Data2, 0, attrs);
                lastOff[key] = t;
                openOn[key] = None;
            }
        }
    }
    for (int key = 0; key < 128; ++key) {
        if (openOn[key] == None)
            continue;
        // Keys still open at the end are closed a little under a Quarter after their strike, or at
        // endTick if the full Quarter would pass it. With a Quarter of 480 and endTick 1920, a
        // strike at 1800 would reach 2280 and is closed at 1920.
        int64_t natural = openOn[key] + q;
        int64_t close = natural <= endTick ? natural - TickerResolution.FixedSmallLength : endTick;
        AddMsg(ToTick(close), offStatus, uint8_t(key), 0, 0, nullptr);
    }
}

// Builds the collection anew from the note-offs, looking back for the note-on of each. Note-ons
// without a note-off and messages of other kinds do not reach the result.
void TMidiCounterColl::RebuildNotesFromOffs()
{
    TMidiCounterColl rebuilt;
    for (const TMidiCounter *c : *this) {
        // A note-off at tick 0 or earlier would leave no room for a note, because starts are held
        // at 0 or later.
        if (c->Tick <= 0)
            continue;
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *off = c->Msgs.Msg(j);
            if (off->EffectiveStatus() != 0x80)
                continue;
            // A note-off may be stored as 0x8n or as 0x9n with velocity 0. For 0x93 the difference
            // to 0x80 is 19, and taking off 16 leaves channel 3. In the result both forms are
            // written as 0x8n.
            int n = off->Status - 0x80 - (off->Status >= 0x90 ? 16 : 0);
            TMidiMsg *on = nullptr;
            int32_t onTick = 0;
            if (FindPrevMsg(0x90 + n, off->Data1, c->Tick - 1, on, onTick) == 1)
                rebuilt.AddMsg(std::max(onTick, 0), uint8_t(0x90 + n), on->Data1, on->Data2, on->Flags,
                               on->Attributes.get());
            else
                rebuilt.AddMsg(0, uint8_t(0x90 + n), off->Data1, 80, 0, nullptr);
            rebuilt.AddMsg(c->Tick, uint8_t(0x80 + n), off->Data1, off->Data2, off->Flags, off->Attributes.get());
        }
    }
    items_.swap(rebuilt.items_);
}

void TMidiCounterColl::RemoveShortNotes(bool sixtyFourth)
{
    const int64_t limit = sixtyFourth ? SixtyFourth() : ThirtySecond();
    // The walk goes from the last counter to the first, so removals at later ticks leave the
    // indexes still to be visited unchanged.
    for (int i = Count() - 1; i >= 0; --i) {
        TMidiCounter *c = Item(i);
        const int32_t t = c->Tick;
        for (int j = c->Msgs.Count() - 1; j >= 0; --j) {
            const TMidiMsg *on = c->Msgs.Msg(j);
            if (on->EffectiveStatus() != 0x90)
                continue;
            TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            // Notes one tick short of the limit are still kept: with a limit of 30, a length of 29
            // stays and 28 is removed. Notes without a note-off stay as well.
            if (FindNextMsg(0x80, on->Data1, Next(t), off, offTick) != 1 || int64_t(offTick) - t >= limit - 1)
                continue;
            DeleteMsg(*this, *off, offTick);   // in a later counter: this one stays
            // The loop below frees on itself, so its bytes are copied for the comparison; messages
            // equal to it in this counter go with it.
            const MsgBytes b(*on);
            for (int k = c->Msgs.Count() - 1; k >= 0; --k) {
                const TMidiMsg *m = c->Msgs.Msg(k);
                if (m->Status == b.status && m->Data1 == b.data1 && m->Data2 == b.data2)
                    c->Msgs.DeleteItem(k);
            }
            // Several messages may have gone at once, so j is pulled back to the new count, and
            // the loop's own decrement then lands on a valid index.
            j = std::min(j, c->Msgs.Count());
        }
        if (c->Msgs.Count() == 0)
            DeleteItem(i);
    }
}

void TMidiCounterColl::ConvertLegacyNoteFlags()
{
    for (TMidiCounter *c : *this) {
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            TMidiMsg *on = c->Msgs.Msg(j);
            if (on->Status != 0x90)
                continue;
            TMidiMsg *off = nullptr;
            int32_t offTick = 0;
            if (FindNext(0x80, on->Data1, -1, Next(c->Tick), off, offTick) != 1)
                continue;
            // Attributes already present take precedence over the flag bits, and a list that comes
            // out empty is not attached.
            if (!on->Attributes && (on->Flags != 0 || off->Flags != 0)) {
                auto attrs = TAttributeList::CreateFromBits(on->Flags, off->Flags);
                if (attrs && attrs->Count() > 0)
                    on->Attributes = std::move(attrs);
            }
            TMidiMsg *cleared = off;
            TMidiMsg *slurEnd = nullptr;
            int32_t slurTick = 0;
            if (on->FlagIs(14, true) && FindFlaggedNoteOff(c->Tick, slurEnd, slurTick) == 1) {
                // Three bits of the end's flags give the shape and the top bit of the note-on's
                // flags gives the style. End flags of 0x6000, shifted right by 13, give shape 3.
                // Both must be read before the flags are cleared below.
                int shape = (slurEnd->Flags >> 13) & 7;
                uint8_t style = (on->Flags >> 15) & 1;
                on->EnsureAttributes().SetBow(0, slurTick, slurTick - c->Tick, slurEnd->Data1, shape, true, style);
                cleared = slurEnd;
            }
            on->Flags = 0;
            cleared->Flags = 0;
        }
    }
}

// Finds the note on which each slur ends and makes both notes agree: the slur takes the key of the
// end note, and the end note gets a tie entry pointing back to the start. A slur whose end cannot
// be found is removed.
void TMidiCounterColl::RelinkBowEnds()
{
    const int32_t q = Quarter();
    for (TMidiCounter *c : *this) {
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            TMidiMsg *start = c->Msgs.Msg(j);
            if (!start->Attributes)
                continue;
            TAttributeList &list = *start->Attributes;
            // Entries may be deleted on the way, so the list is walked from its end.
            for (int k = list.Count() - 1; k >= 0; --k) {
                auto *bow = dynamic_cast<TBogenAttribut *>(list.Attr(k));
                if (!bow || bow->Type != akBogen)
                    continue;
                const int32_t part = bow->PartNr;
                const int64_t from = int64_t(c->Tick) + bow->TickDelta;
                if (from < TickMin || from > TickMax) {
                    list.DeleteItem(k);
                    continue;
                }
                TMidiMsg *end = nullptr;
                int32_t endTick = 0;
                const int32_t startVoice = start->GetVoice(part);
                // The first pass looks for the recorded end key, the second for a note in the
                // voice of the starting note. Both cover less than a Quarter from the expected
                // tick: a slur at 480 with TickDelta 480 and a Quarter of 480 looks from 960 to
                // 1439.
                for (int pass = 0; pass < 2 && !end; ++pass) {
                    for (int i = LowerBound(int32_t(from)); i < Count() && Item(i)->Tick < from + q && !end; ++i) {
                        TMidiList &msgs = Item(i)->Msgs;
                        for (int m = 0; m < msgs.Count() && !end; ++m) {
                            TMidiMsg *cand = msgs.Msg(m);
                            if (cand->Status != 0x90)
                                continue;
                            if (pass == 0 ? cand->Data1 == bow->EndAbsKey : cand->GetVoice(part) == startVoice) {
                                end = cand;
                                endTick = Item(i)->Tick;
                            }
                        }
                    }
                }
                // As a last resort a later note-on of whatever key and voice serves as the end.
                if (!end)
                    FindNext(0x90, -1, -1, int32_t(from), end, endTick);
                if (!end) {
                    list.DeleteItem(k);
                    continue;
                }
                bow->EndRelKey = bow->EndAbsKey = end->Data1;
                if (end->Attributes) {
                    bool general = false;
                    // An existing tail of the part is just pointed at the starting key, which
                    // avoids a second entry; otherwise SetBow creates one below.
                    if (auto *tail = dynamic_cast<TBogenAttribut *>(end->Attributes->FindOwn(part, akTie, general))) {
                        tail->EndRelKey = tail->EndAbsKey = start->Data1;
                        continue;
                    }
                }
                end->EnsureAttributes().SetBow(part, c->Tick, endTick - c->Tick, start->Data1, 0, false, 0);
            }
        }
    }
}

// Decides whether a note's voice counts as the voice asked for. Asked voices 9 to 11 and 13 to 15
// accept every note.
bool VoiceMatches(int32_t noteVoice, int32_t askedVoice, bool loose)
{
    auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    if (in(askedVoice, 9, 11) || in(askedVoice, 13, 15))
        return true;
    // Notes of voices 9 to 11 belong to voices 0 and 1 and not to 2 and 3, even when loose; for
    // other voices, loose decides.
    if (in(noteVoice, 9, 11)) {
        if (askedVoice == 0 || askedVoice == 1)
            return true;
        if (askedVoice == 2 || askedVoice == 3)
            return false;
        return loose;
    }
    if (in(noteVoice, 13, 15))
        return askedVoice == 4 || askedVoice == 5 || loose;
    // Loose also accepts the voice four higher: asking for voice 0 finds notes of voices 0 and 4,
    // while a strict request finds only those of voice 0 here.
    return noteVoice == askedVoice || (loose && noteVoice == askedVoice + 4);
}
