/*
 * Keeps MIDI messages grouped by tick in ascending order, and reads, writes, searches and edits
 * them. Text lines and recorded event blocks enter through AddMsg or its bulk form, which keep one
 * copy of an equal message per tick; binary reading and copying append whole counters and can
 * leave several at one tick. The searches start from LowerBound or UpperBound, so the tick order
 * must hold before each call. Time edits that can bring counters together end with
 * MergeEqualTicks. Message pointers handed out belong to the collection and last only as long as
 * the message stays in it.
 */
#include "song/events/collections.h"

#include "song/events/attributes.h"
#include "song/events/partattrs.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// The header declares these instantiations extern, so other units that include it emit no code of
// their own and link against the two made here.
template class TCounterSeq<TMidiCounter>;
template class TTickList<TMidiCounter>;

namespace {

// The stored byte is promoted to int before the comparison, so 0xFF compares as 255 and cannot be
// mistaken for the wildcard -1.
bool Matches(int wanted, uint8_t value) { return wanted == -1 || wanted == value; }

// Moves the messages of one list to the end of another, in their order.
void MoveAllMsgs(TMidiList &from, TMidiList &to)
{
    // Extract(0) shortens the source each time, which ends the loop and keeps the order. Ownership
    // moves without a copy, and nothing is compared, so equal messages from both lists remain.
    while (from.Count() > 0)
        to.Add(from.Extract(0));
}

}   // namespace

// ---- Construction, copies and streams ----

void TMidiCounterColl::ReadFrom(ValueReader &reader)
{
    ReadHeader(reader);
    // Only a fresh collection reserves; reading into a filled one adds to what is there.
    if (items_.empty())
        items_.reserve(size_t(StoredCount));
    // A tick without messages holds nothing and has no line in the text
    // form: it is left out, so that both forms read the same list. Ticks in
    // order, as written, are appended without a search.
    for (int32_t i = 0; i < StoredCount; ++i) {
        std::unique_ptr<TMidiCounter> counter = TMidiCounter::CreateFromReader(reader);
        if (counter->Msgs.Count() == 0)
            continue;
        // With <=, a counter at the same tick as the last one is appended behind it as a separate
        // entry. Reading does not merge counters; MergeEqualTicks does that.
        if (items_.empty() || items_.back()->Tick <= counter->Tick)
            items_.push_back(std::move(counter));
        else
            AddInOrder(std::move(counter));
    }
}

std::unique_ptr<TMidiCounterColl> TMidiCounterColl::CreateCopy(const TMidiCounterColl &source)
{
    auto copy = std::make_unique<TMidiCounterColl>();
    copy->AppendCopies(source);
    return copy;
}

std::unique_ptr<TNoteCounterColl> TNoteCounterColl::CreateCopy(const TMidiCounterColl &source)
{
    // Any message collection is accepted and no status is checked, so the caller must pass one
    // that holds notes only.
    auto copy = std::make_unique<TNoteCounterColl>();
    copy->AppendCopies(source);
    return copy;
}

std::unique_ptr<TCtrlCounterColl> TCtrlCounterColl::CreateCopy(const TMidiCounterColl &source)
{
    auto copy = std::make_unique<TCtrlCounterColl>();
    copy->AppendCopies(source);
    return copy;
}

std::unique_ptr<TMidiCounterColl> TMidiCounterColl::CreateFromEventBlock(std::span<const uint8_t> block,
                                                                         uint16_t count,
                                                                         const TStatusFilter *filter)
{
    auto coll = std::make_unique<TMidiCounterColl>();
    coll->AddEventBlock(block, count, filter);
    return coll;
}

void TMidiCounterColl::AddEventBlock(std::span<const uint8_t> block, uint16_t count, const TStatusFilter *filter)
{
    // The smaller of the two counts wins: a count of 10 with a block of 50 bytes gives 6 records,
    // and the last 2 bytes are ignored.
    size_t records = std::min<size_t>(count, block.size() / 8);
    std::vector<TTimedMsg> msgs;
    msgs.reserve(records);
    for (size_t r = 0; r < records; ++r) {
        const uint8_t *p = block.data() + r * 8;
        uint8_t status = p[0];
        if (filter) {
            // This test must come before the subtraction below, which is unsigned: a status under
            // 0x80 would wrap to a huge bit number and index far outside the 16 filter bytes.
            if (status < 0x80)
                continue;
            // Status 0x93 gives bit 19, which is bit 3 of filter byte 2.
            unsigned bit = status - 128u;
            if (((*filter)[bit / 8] & (1u << (bit % 8))) == 0)
                continue;
        }
        // The tick is stored low byte first: 80 07 00 00 in hex is 1920. The bytes are joined as
        // unsigned because shifting a set top bit into a signed int is a trap for negative ticks;
        // the cast then restores the sign.
        int32_t tick = int32_t(uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24);
        msgs.push_back({tick, status, p[1], p[2], 0});
    }
    // Records need not be in tick order; those that step back are placed by a search.
    AddMsgsInTickOrder(msgs);
}

void TMidiCounterColl::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    WriteEntries(writer);
}

void TMidiCounterColl::ReadMsgs(const std::vector<std::string> &lines, int &index, std::string_view endTag)
{
    ReadListLines(lines, index, endTag, [&](const std::string &line) {
        // A message is either one line starting with <Msg= and closed by />, or a block from <Msg>
        // to </Msg>. Lines with neither mark are passed over.
        bool single = line.find("<Msg=") != std::string::npos;
        if (single || line.find("<Msg>") != std::string::npos) {
            // Message and tick are made anew for each element, so a value absent from one cannot
            // carry over from the element before.
            TMidiMsg msg(0x90, 60, 0, 0, nullptr);
            int32_t tick = 0;
            msg.ReadText(lines, index, single ? "/>" : "</Msg>", single, tick);
            // Going through AddMsg puts lines that are out of tick order in their place and merges
            // those of one tick into one counter.
            AddMsg(tick, msg.Status, msg.Data1, msg.Data2, msg.Flags, msg.Attributes.get());
        }
    });
}

void TMidiCounterColl::WriteMsgs(std::vector<std::string> &lines, const std::string &indent) const
{
    // The messages of a tick are written in the order reading builds (AddUnique: higher
    // order keys first, equal keys as they stand, repeats once), so a song reads back as
    // written whatever order its edits left in memory.
    const std::string inner = indent + " ";
    // Holds borrowed pointers only; it lives outside the loop so that its storage is reused from
    // tick to tick.
    std::vector<const TMidiMsg *> order;
    for (const TMidiCounter *c : *this) {
        order.clear();
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // Flags and attributes do not count here: of two messages with the same three bytes,
            // the first is written and the second is left out, even if their attributes differ.
            const bool repeat = std::any_of(order.begin(), order.end(), [m](const TMidiMsg *o) {
                return o->Status == m->Status && o->Data1 == m->Data1 && o->Data2 == m->Data2;
            });
            if (!repeat)
                order.push_back(m);
        }
        // Stable by key, highest first; a tick holds few messages, so insertion sort
        // saves the buffer a stable sort takes for each one.
        const auto higherKey = [](const TMidiMsg *a, const TMidiMsg *b) {
            // The comparison must stay strict. With >= the insertion sort would swap messages of
            // equal key and lose their order, and std::stable_sort would be given an invalid
            // ordering.
            return TickOrderKey(a->Status, a->Data1) > TickOrderKey(b->Status, b->Data1);
        };
        if (order.size() > 64) {
            std::stable_sort(order.begin(), order.end(), higherKey);
        } else {
            for (size_t k = 1; k < order.size(); ++k)
                for (size_t j = k; j > 0 && higherKey(order[j], order[j - 1]); --j)
                    std::swap(order[j], order[j - 1]);
        }
        for (const TMidiMsg *m : order)
            m->WriteText(lines, inner, c->Tick);
    }
}

void TMidiCounterColl::AppendCopies(const TMidiCounterColl &source)
{
    AddCopiesOf(source);
}

void AppendMidiCounterCopies(TMidiCounterColl &destination, const TMidiCounterColl &source)
{
    destination.AppendCopies(source);
}

// ---- Positions ----

TTickSearchResult TMidiCounterColl::MsgsAt(int32_t tick, const TMidiList *&msgs) const
{
    const TMidiCounter *c = nullptr;
    int index = 0;
    // A non-null list is not proof of an exact hit; only the result tsrAtTick says that the
    // counter lies at the requested tick.
    TTickSearchResult r = FindTick(tick, c, index);
    msgs = c ? &c->Msgs : nullptr;
    return r;
}

int32_t TMidiCounterColl::FirstTick() const { return Empty() ? NoTick : First()->Tick; }

int32_t TMidiCounterColl::LastTick() const { return Empty() ? 0 : Last()->Tick; }

int TMidiCounterColl::FindFirstWithMsgs(int32_t &tick, int &index) const
{
    // The tick is both the start and the result. After a miss it holds NoTick, so a caller that
    // needs the start again must keep its own copy.
    for (int i = LowerBound(tick); i < Count(); ++i) {
        const TMidiCounter *c = Item(i);
        if (c->Msgs.Count() > 0) {
            tick = c->Tick;
            index = i;
            return 1;
        }
    }
    tick = NoTick;
    index = -1;
    return -1;
}

// ---- Adding and removing ----

TMidiCounter *TMidiCounterColl::CounterAtTick(int32_t tick, bool create)
{
    // LowerBound gives the first counter at or after the tick. If that is not an exact hit, the
    // same index is where a new counter keeps the order.
    int i = LowerBound(tick);
    if (i < Count() && Item(i)->Tick == tick)
        return Item(i);
    if (!create)
        return nullptr;
    // The new counter holds no message yet. The caller has to fill it, or it remains as an empty
    // entry until RemoveEmptyCounters or a merge takes it out.
    auto c = std::make_unique<TMidiCounter>(tick);
    TMidiCounter *raw = c.get();
    Insert(i, std::move(c));
    return raw;
}

TMidiCounter *TMidiCounterColl::AddMsg(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags,
                                       const TAttributeList *attributes)
{
    int i = LowerBound(tick);
    if (i < Count() && Item(i)->Tick == tick) {
        TMidiCounter *c = Item(i);
        c->Msgs.AddUnique(status, data1, data2, flags, attributes);
        return c;
    }
    auto c = TMidiCounter::CreateWithMsg(tick, status, data1, data2, flags, attributes);
    // The bare pointer is taken before the move, since c is null afterwards. It stays valid while
    // the collection grows, because the counter itself does not move, only its owning pointer.
    TMidiCounter *raw = c.get();
    Insert(i, std::move(c));
    return raw;
}

void TMidiCounterColl::AddMsgsInTickOrder(std::span<const TTimedMsg> msgs)
{
    // Tracks the counter with the highest tick, against which each message is compared instead of
    // searching.
    TMidiCounter *last = Empty() ? nullptr : Last();
    for (const TTimedMsg &m : msgs) {
        if (last && m.Tick == last->Tick) {
            last->Msgs.AddUnique(m.Status, m.Data1, m.Data2, m.Flags, nullptr);
        } else if (!last || m.Tick > last->Tick) {
            auto c = TMidiCounter::CreateWithMsg(m.Tick, m.Status, m.Data1, m.Data2, m.Flags, nullptr);
            last = c.get();
            Add(std::move(c));
        } else {
            // A message before the last tick is inserted ahead of the last counter, so last
            // remains right. For ticks 0, 480, 480, 240 the first two append, the third joins
            // counter 480 and the fourth comes here.
            AddMsg(m.Tick, m.Status, m.Data1, m.Data2, m.Flags, nullptr);
        }
    }
}

void TMidiCounterColl::MergeCounter(std::unique_ptr<TMidiCounter> counter)
{
    int i = LowerBound(counter->Tick);
    // On a free tick the whole counter is taken over. It is moved from at that point, so the
    // function must return before the loop below reads it.
    if (i >= Count() || Item(i)->Tick != counter->Tick) {
        Insert(i, std::move(counter));
        return;
    }
    TMidiList &existing = Item(i)->Msgs;
    while (counter->Msgs.Count() > 0) {
        std::unique_ptr<TMidiMsg> m = counter->Msgs.Extract(0);
        const TMidiMsg &msg = *m;
        bool equal = false;
        // The list searched grows as messages move over, so repeats within the incoming counter
        // are dropped too. A message that has an equal is freed with m at the end of the pass.
        for (int j = 0; j < existing.Count() && !equal; ++j)
            equal = TMidiMsg::SameEvent(*existing.Msg(j), msg);
        if (!equal)
            existing.Add(std::move(m));
    }
}

void TMidiCounterColl::DeleteCounterAt(int32_t tick)
{
    TMidiCounter *c = nullptr;
    int index = 0;
    // FindTick may also report a neighbouring counter, so only an exact hit is deleted; with no
    // counter at the tick nothing happens.
    if (FindTick(tick, c, index) == tsrAtTick)
        DeleteItem(index);
}

namespace {

// Frees the matching messages of one list (walking from the end); 0xF0
// messages stay. Returns whether any was freed.
bool DeleteMatching(TMidiList &msgs, int status, int data1, int data2)
{
    bool any = false;
    // Walking from the end keeps the indexes of the messages still to be visited valid after a
    // deletion.
    for (int j = msgs.Count() - 1; j >= 0; --j) {
        const TMidiMsg *m = msgs.Msg(j);
        if (m->Status != 0xF0 && Matches(status, m->Status) && Matches(data1, m->Data1) &&
            Matches(data2, m->Data2)) {
            msgs.DeleteItem(j);
            any = true;
        }
    }
    return any;
}

}   // namespace

void TMidiCounterColl::DeleteMsgsAt(int32_t tick, int status, int data1, int data2)
{
    TMidiCounter *c = nullptr;
    int index = 0;
    if (FindTick(tick, c, index) != tsrAtTick)
        return;
    // The counter goes only if this call freed something; one that was already empty stays. Only
    // the single counter found is treated, whereas DeleteMsgsAtAll covers all that share the tick.
    if (DeleteMatching(c->Msgs, status, data1, data2) && c->Msgs.Count() == 0)
        DeleteItem(index);
}

void TMidiCounterColl::DeleteMsgsAtAll(int32_t tick, int status, int data1, int data2)
{
    // The counters sharing the tick lie between LowerBound and UpperBound. They are only emptied
    // in the loop, so the indexes hold until the sweep below.
    int first = LowerBound(tick);
    for (int i = UpperBound(tick) - 1; i >= first; --i)
        DeleteMatching(Item(i)->Msgs, status, data1, data2);
    // Sweeps the whole collection, so empty counters at other ticks disappear as well.
    RemoveEmptyCounters();
}

void TMidiCounterColl::RemoveEmptyCounters()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Item(i)->Msgs.Count() == 0)
            DeleteItem(i);
}

void TMidiCounterColl::MergeEqualTicks()
{
    if (Count() < 2)
        return;
    // Most calls find nothing to merge: look once in order before walking by index.
    const TMidiCounter *previous = nullptr;
    bool merges = false;
    for (const TMidiCounter *c : *this) {
        // Comparing neighbours is enough because the counters are in tick order. An empty counter
        // also counts as work, since the walk below removes those too.
        if (c->Msgs.Count() == 0 || (previous && previous->Tick == c->Tick)) {
            merges = true;
            break;
        }
        previous = c;
    }
    if (!merges)
        return;
    for (int i = Count() - 1; i >= 0; --i) {
        TMidiCounter *c = Item(i);
        // After this deletion the next counter moves down to index i, so the pass for i - 1 still
        // compares against its true successor.
        if (c->Msgs.Count() == 0) {
            DeleteItem(i);
            continue;
        }
        // Going backwards collects runs of any length in order. With A, B and C at one tick, B
        // first takes C's messages, then A takes those of B and C, which leaves A, B, C.
        if (i + 1 < Count() && Item(i + 1)->Tick == c->Tick) {
            MoveAllMsgs(Item(i + 1)->Msgs, c->Msgs);
            DeleteItem(i + 1);
        }
    }
}

void TMidiCounterColl::DeleteTime(int32_t tick, int32_t delta)
{
    // The base class only moves the ticks, so counters may share one until the merge that follows.
    TTickList<TMidiCounter>::DeleteTime(tick, delta);
    MergeEqualTicks();
}

// ---- Message searches ----

bool TMidiCounterColl::FindMsgAt(int i, int status, int data1, int data2, const TMidiMsg *&msg, int32_t &tick) const
{
    int index = 0;
    // The tick is written only on a hit, so the callers set NoTick themselves once their loops run
    // out.
    if (Item(i)->Msgs.FindMsg(status, data1, data2, msg, index) != 1)
        return false;
    tick = Item(i)->Tick;
    return true;
}

int TMidiCounterColl::FindNext(int status, int data1, int data2, int32_t startTick, const TMidiMsg *&msg,
                               int32_t &tick) const
{
    // A counter exactly at startTick is included. To go on after a hit, pass the found tick plus
    // 1, which also skips further matches at that tick.
    for (int i = LowerBound(startTick); i < Count(); ++i) {
        if (FindMsgAt(i, status, data1, data2, msg, tick))
            return 1;
    }
    msg = nullptr;
    tick = NoTick;
    return -1;
}

int TMidiCounterColl::FindPrev(int status, int data1, int data2, int32_t startTick, const TMidiMsg *&msg,
                               int32_t &tick) const
{
    // UpperBound minus 1 is the last counter at or before startTick. If every counter lies later
    // it is -1 and the loop does not run.
    for (int i = UpperBound(startTick) - 1; i >= 0; --i) {
        if (FindMsgAt(i, status, data1, data2, msg, tick))
            return 1;
    }
    msg = nullptr;
    tick = NoTick;
    return -1;
}

int TMidiCounterColl::FindNextMsg(int statusCode, int key, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const
{
    for (int i = LowerBound(startTick); i < Count(); ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if ((key == -1 || m->Data1 == key) && (statusCode == 0 || m->EffectiveStatus() == statusCode)) {
                msg = m;
                tick = c->Tick;
                return 1;
            }
        }
    }
    msg = nullptr;
    tick = NoTick;
    return -1;
}

int TMidiCounterColl::FindPrevMsg(int status, int key, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const
{
    for (int i = UpperBound(startTick) - 1; i >= 0; --i) {
        const TMidiCounter *c = Item(i);
        // The counters are walked backwards but the messages within one forwards, so among several
        // matches at a tick the first in the list is returned, not the last.
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if ((key == -1 || m->Data1 == key) && (status == 0 || m->Status == status)) {
                msg = m;
                tick = c->Tick;
                return 1;
            }
        }
    }
    msg = nullptr;
    tick = NoTick;
    return -1;
}

int TMidiCounterColl::FindMsgAtTick(int32_t tick, int status, int data1, int data2, const TMidiMsg *&msg) const
{
    msg = nullptr;
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // The status has no wildcard here: it is compared directly, so -1 finds nothing,
            // unlike in FindNext.
            if (m->Status != status)
                continue;
            // When data1 is -1, data2 is ignored altogether: a search for 0xB0, -1, 64 returns the
            // first control change at the tick whatever its value.
            if (data1 == -1 || (m->Data1 == data1 && (data2 == -1 || m->Data2 == data2))) {
                msg = m;
                return 1;
            }
        }
    }
    return -1;
}

int TMidiCounterColl::FindFlaggedNoteOff(int32_t tick, const TMidiMsg *&msg, int32_t &foundTick) const
{
    msg = nullptr;
    // Starting at UpperBound leaves out a note-off at the tick itself.
    for (int i = UpperBound(tick); i < Count(); ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            msg = c->Msgs.Msg(j);
            if (msg->Status == 0x80 && msg->FlagIs(12, true)) {
                foundTick = c->Tick;
                return 1;
            }
        }
    }
    foundTick = NoTick;
    return -1;
}

int TMidiCounterColl::FindLastController(uint8_t controller, int32_t tick, const TMidiMsg *&msg,
                                         int32_t &foundTick) const
{
    return FindPrev(0xB0, controller, -1, tick, msg, foundTick);
}

void TMidiCounterColl::FindProgramAt(int32_t tick, const TMidiMsg *&program, int32_t &programTick,
                                     const TMidiMsg *&bankMsb, int32_t &msbTick, const TMidiMsg *&bankLsb,
                                     int32_t &lsbTick) const
{
    program = bankMsb = bankLsb = nullptr;
    programTick = msbTick = lsbTick = -1;
    bool programSeen = false;   // a program change since the bank messages were last reset
    int last = UpperBound(tick);
    // The scan has to run forwards from the start, because which bank messages count depends on
    // the program changes between them. Statuses are compared whole, so channel nibble 0 is
    // expected.
    for (int i = 0; i < last; ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            bool isProgram = m->Status == 0xC0;
            bool isMsb = m->Status == 0xB0 && m->Data1 == 0;
            bool isLsb = m->Status == 0xB0 && m->Data1 == 32;
            if (!isProgram && !isMsb && !isLsb)
                continue;
            // The first bank or program message after a program change opens a new group. With
            // controller 0 and a program at tick 0 and another program at 960, the second program
            // has no bank message and bankMsb becomes null. The bank ticks are not reset here, so
            // msbTick still reads 0: test the pointers, not the ticks.
            if (programSeen) {
                bankMsb = bankLsb = nullptr;
                programSeen = false;
            }
            if (isProgram) {
                program = m;
                programTick = c->Tick;
                programSeen = true;
            } else if (isMsb) {
                bankMsb = m;
                msbTick = c->Tick;
            } else {
                bankLsb = m;
                lsbTick = c->Tick;
            }
        }
    }
}

void TMidiCounterColl::ScanChannelSetup(int32_t tick, uint8_t controller, bool &hasProgram, bool &hasController,
                                        bool &hasReset) const
{
    hasProgram = hasController = hasReset = false;
    int last = UpperBound(tick);
    for (int i = 0; i < last; ++i) {
        const TMidiCounter *c = Item(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            if (m->Status == 0xC0)
                hasProgram = true;
            else if (m->Status == 0xB0 && m->Data1 == controller)
                hasController = true;
            // A separate test, not an else branch, because the controller asked for may itself be
            // 121 (reset all controllers); then both flags are set.
            if (m->Status == 0xB0 && m->Data1 == 121)
                hasReset = true;
        }
    }
}

int TMidiCounterColl::FindMsgTicks(const TMidiMsg *msg, int32_t &onTick, int32_t &offTick) const
{
    onTick = offTick = NoTick;
    for (const TMidiCounter *c : *this) {
        if (c->Msgs.IndexOfMsg(msg) >= 0) {
            onTick = c->Tick;
            break;
        }
    }
    // NoTick from the start doubles as the mark that no counter holds the message.
    if (onTick == NoTick)
        return -1;
    const TMidiMsg *off = nullptr;
    // The search includes the note-on's own tick and takes the first stored 0x80 of the key. If
    // there is none the result is also -1, but onTick is then set, which tells this case from a
    // message that was not found.
    return FindNext(0x80, msg->Data1, -1, onTick, off, offTick);
}

bool TMidiCounterColl::HasEventBefore(int32_t tick, int32_t limit) const
{
    const TMidiMsg *m = nullptr;
    int32_t t = 0;
    if (FindNext(-1, -1, -1, tick, m, t) != 1)
        return false;
    // Only the first message found decides. The limit applies to note-ons alone: with tick 0 and
    // limit 480, a note-on at 960 gives false, while a control change at 960 gives true.
    return m->EffectiveStatus() != 0x90 || t < limit;
}

// ---- Ranges and time ----

void CopyCountersInRange(const TMidiCounterColl &source, int32_t from, int32_t to, const TByteTable &statuses,
                         TMidiCounterColl &destination)
{
    source.CopyRangeInto(from, to, destination, [&statuses](const TMidiCounter &c) {
        std::unique_ptr<TMidiCounter> copy;
        for (int j = 0; j < c.Msgs.Count(); ++j) {
            const TMidiMsg *m = c.Msgs.Msg(j);
            if (statuses[m->Status] == 0)
                continue;
            // The copy is made at the first selected message, so a counter with none selected
            // returns null rather than an empty counter.
            if (!copy)
                copy = std::make_unique<TMidiCounter>(c.Tick);
            copy->Msgs.Add(TMidiMsg::CreateCopy(*m));
        }
        return copy;
    });
}

void TMidiCounterColl::RepeatInto(int32_t start, int32_t period, const TMidiCounterColl &source, uint16_t count)
{
    RepeatEntries(start, period, source, count, [this](const TMidiCounter &c, int32_t tick) {
        auto copy = TMidiCounter::CreateCopy(c);
        // The tick must be set before MergeCounter, which looks up the place by it. Merging lets a
        // repetition land on occupied ticks without doubling equal messages.
        copy->Tick = tick;
        MergeCounter(std::move(copy));
    });
}

void TMidiCounterColl::ScaleTicksMerge(double factor)
{
    if (Empty())
        return;
    ScaleAllTicks(factor);
    // Ticks are whole numbers, so shrinking can bring neighbours together: with a factor of 0.25,
    // ticks 0 and 1 can both become 0.
    MergeEqualTicks();
}

// ---- Whole collection ----

namespace {

// Calls f for every message; through a const collection the messages are const.
template <class Coll, class F>
void ForEachMsg(Coll &coll, F f)
{
    for (auto *c : coll)
        for (int j = 0; j < c->Msgs.Count(); ++j)
            f(*c->Msgs.Msg(j));
}

int CountBits(uint32_t set) { return std::popcount(set); }

}   // namespace

int TMidiCounterColl::CountNoteChannels() const
{
    uint32_t channels = 0;
    ForEachMsg(*this, [&](const TMidiMsg &m) {
        // The channel is the distance from the base of the note status: 0x95 gives 5 and 0x83
        // gives 3. Other messages fall outside 0 to 15, such as 0xB0, and are not counted.
        int d = m.EffectiveStatus() >= 0x90 ? int(m.Status) - 0x90 : int(m.Status) - 0x80;
        if (d >= 0 && d <= 15)
            channels |= 1u << d;
    });
    return CountBits(channels);
}

int TMidiCounterColl::CountChannels() const
{
    uint32_t channels = 0;
    ForEachMsg(*this, [&](const TMidiMsg &m) {
        // A channel outside 0 to 15 must be skipped before the shift; repeated channels set the
        // same bit and count once.
        int ch = m.ChannelOf();
        if (ch >= 0 && ch <= 15)
            channels |= 1u << ch;
    });
    return CountBits(channels);
}

bool TMidiCounterColl::HasVelocityCoding() const
{
    bool ok = true, anyOn = false, anyOther = false;
    ForEachMsg(*this, [&](const TMidiMsg &m) {
        if (m.EffectiveStatus() >= 0x90) {
            anyOn = true;
            ok = ok && m.Data2 >= 91 && m.Data2 <= 100;
        } else {
            anyOther = true;
            ok = ok && m.Data2 >= 1 && m.Data2 <= 30;
        }
    });
    // Both kinds must occur, so an empty collection, for which ok is still true, gives false.
    return ok && anyOn && anyOther;
}

void TMidiCounterColl::NormalizeNoteStatus()
{
    // Overwrites the whole status byte: the channel nibble is lost and whatever is not an
    // effective note-on becomes 0x80. It therefore fits only collections that hold nothing but
    // notes.
    ForEachMsg(*this, [](TMidiMsg &m) { m.Status = m.EffectiveStatus() == 0x90 ? 0x90 : 0x80; });
}

void TMidiCounterColl::Transpose(int interval)
{
    ForEachMsg(*this, [&](TMidiMsg &m) {
        // Computed as int so that the sum cannot wrap in a byte. A key that would leave 1 to 127
        // is kept, not clamped: 120 plus 12 gives 132, so it stays 120. Data1 is taken as a key in
        // every message, so this too is for notes only.
        int key = int(m.Data1) + interval;
        if (key >= 1 && key <= 127)
            m.Data1 = uint8_t(key);
        if (m.Attributes)
            ShiftBowKeys(*m.Attributes, interval, true, true);
    });
}

void TMidiCounterColl::CopyPartAttrs(int32_t fromPart, int32_t toPart)
{
    ForEachMsg(*this, [&](TMidiMsg &m) {
        if (m.Attributes)
            m.Attributes->CopyPartAttributes(fromPart, toPart);
    });
}

void TMidiCounterColl::RemovePartAttrs(int32_t part)
{
    // Hands over the owning pointer itself, where the neighbouring methods pass only the list.
    ForEachMsg(*this, [&](TMidiMsg &m) { RemovePartAttributes(m.Attributes, part); });
}

void TMidiCounterColl::RenumberPartAttrs(int32_t fromPart, int32_t toPart)
{
    // Messages without attributes are not filtered out here or in ShiftPartAttrs, so both helpers
    // have to accept a null list.
    ForEachMsg(*this, [&](TMidiMsg &m) { RenumberPartAttributes(m.Attributes.get(), fromPart, toPart); });
}

void TMidiCounterColl::ShiftPartAttrs(int32_t delta)
{
    ForEachMsg(*this, [&](TMidiMsg &m) { ShiftPartAttributes(m.Attributes.get(), delta); });
}
