#include "engine/partnotes.h"

#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <memory>

namespace {

// A note whose note-off comes more events after its note-on is kept apart.
constexpr int32_t LongNoteEvents = 512;

// The first element of the sorted list not below the value (the count when
// none). The search has no branch to mispredict and fetches the elements of
// both possible next probes ahead, so that the misses of a long list overlap.
size_t FirstNotBelow(const std::vector<int32_t> &list, int32_t value)
{
    if (list.empty())
        return 0;
    const int32_t *base = list.data();
    size_t n = list.size();
    while (n > 1) {
        const size_t half = n / 2;
        __builtin_prefetch(base + half / 2);
        __builtin_prefetch(base + half + half / 2);
        size_t below = base[half] < value;
        asm("" : "+r"(below));   // keeps the compiler from turning the step into a branch
        base += half * below;
        n -= half;
    }
    return size_t(base - list.data()) + (*base < value ? 1 : 0);
}

// FirstNotBelow for the searches of a walk through the list: the places
// just after the one found last are tried first. The last place is atomic,
// as threads laying out staves together may ask one index; it is a guess,
// checked before use.
size_t FirstNotBelowFrom(const std::vector<int32_t> &list, int32_t value, std::atomic<int32_t> &last)
{
    const size_t count = list.size();
    const size_t from = std::min(size_t(last.load(std::memory_order_relaxed)), count);
    size_t found = count + 1;
    if (from == 0 || list[from - 1] < value)
        for (size_t i = from; i <= std::min(from + 3, count); ++i)
            if (i == count || list[i] >= value) {
                found = i;
                break;
            }
    if (found > count)
        found = FirstNotBelow(list, value);
    last.store(int32_t(found), std::memory_order_relaxed);
    return found;
}

} // namespace

void NotesSoundingIn(const TMidiCounterColl &notes, int32_t tick, std::vector<TCarriedVoice::TNote> &out)
{
    out.clear();
    std::vector<std::unique_ptr<TNoteMsg>> sounding;
    notes.NotesSoundingAt(tick, sounding);
    for (const auto &n : sounding)
        out.push_back({n->StartTick, n->Length, n->Key});
}

TMidiMsg *NoteStartingIn(TMidiCounterColl &notes, int32_t tick, uint8_t key, int32_t &offTick)
{
    const int i = notes.LowerBound(tick);
    if (i >= notes.Count() || notes.Counter(i)->Tick != tick)
        return nullptr;
    TMidiCounter &counter = *notes.Counter(i);
    for (int m = 0; m < counter.Msgs.Count(); ++m) {
        TMidiMsg &msg = *counter.Msgs.Msg(m);
        if (msg.Data1 != key || msg.EffectiveStatus() != 0x90)
            continue;
        const TMidiMsg *off = nullptr;
        if (notes.FindNextMsg(0x80, key, tick + 1, off, offTick) != 1)
            offTick = tick;
        return &msg;
    }
    return nullptr;
}

TPartNoteIndex::TPartNoteIndex(TMidiCounterColl &notes) : notes_(notes)
{
    for (int c = 0; c < notes.Count(); ++c) {
        counterStart_.push_back(int32_t(events_.size()));
        counterTicks_.push_back(notes.Counter(c)->Tick);
        const size_t first = events_.size();
        if (!ReadCounter(c, events_)) {
            Unindex();
            return;
        }
        for (size_t e = first; e < events_.size(); ++e)
            (events_[e].On ? onsByKey_ : offsByKey_)[events_[e].Key].push_back(int32_t(e));
    }
    counterStart_.push_back(int32_t(events_.size()));
    std::vector<TNote> notesOf;
    for (int key = 0; key < 128; ++key)
        PairKey(uint8_t(key), 0, int32_t(events_.size()), notesOf);
    // By their note-ons, in time order.
    std::sort(notesOf.begin(), notesOf.end(), [](const TNote &a, const TNote &b) { return a.On < b.On; });
    for (const TNote &note : notesOf)
        (IsLong(note) ? long_ : short_).push_back(note);
    latestOff_.resize(short_.size());
    int32_t latest = -1;
    for (size_t i = 0; i < short_.size(); ++i)
        latestOff_[i] = latest = std::max(latest, short_[i].Off);
}

bool TPartNoteIndex::IsLong(const TNote &note) { return note.Off - note.On > LongNoteEvents; }

void TPartNoteIndex::Unindex()
{
    indexed_ = false;
    events_ = {};
    counterStart_ = {};
    counterTicks_ = {};
    for (auto &list : onsByKey_)
        list = {};
    for (auto &list : offsByKey_)
        list = {};
    short_ = {};
    latestOff_ = {};
    long_ = {};
}

namespace {

// Replaces count elements of the list from at with the fresh ones, moving
// the elements after them only when the counts differ.
template <class T> void ReplaceRange(std::vector<T> &list, size_t at, size_t count, const std::vector<T> &fresh)
{
    const size_t common = std::min(count, fresh.size());
    std::copy(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), list.begin() + std::ptrdiff_t(at));
    if (count > common)
        list.erase(list.begin() + std::ptrdiff_t(at + common), list.begin() + std::ptrdiff_t(at + count));
    else
        list.insert(list.begin() + std::ptrdiff_t(at + common), fresh.begin() + std::ptrdiff_t(common), fresh.end());
}

// Replaces the event numbers from..to (before) of a sorted list with the
// ones inserted and moves the later ones on by shift; true when the list
// changed in the range.
bool SpliceEvents(std::vector<int32_t> &list, int32_t from, int32_t to, const int32_t *inserted, size_t count,
                  int32_t shift)
{
    const auto lo = std::lower_bound(list.begin(), list.end(), from);
    const auto hi = std::lower_bound(lo, list.end(), to);
    const size_t at = size_t(lo - list.begin());
    const bool changed = lo != hi || count > 0;
    if (changed) {
        list.erase(lo, hi);
        list.insert(list.begin() + std::ptrdiff_t(at), inserted, inserted + count);
    }
    if (shift != 0)
        for (size_t i = at + count; i < list.size(); ++i)
            list[i] += shift;
    return changed;
}

} // namespace

void TPartNoteIndex::PairKey(uint8_t key, int32_t from, int32_t to, std::vector<TNote> &out) const
{
    const std::vector<int32_t> &ons = onsByKey_[key];
    const std::vector<int32_t> &offs = offsByKey_[key];
    // A note-on before the last note-off ahead of from keeps its pairing.
    size_t off = size_t(std::lower_bound(offs.begin(), offs.end(), from) - offs.begin());
    size_t on = 0;
    if (off > 0) {
        const int32_t counter = events_[size_t(offs[off - 1])].Counter;
        on = FirstAtOrAfter(ons, counter);
        off = FirstAtOrAfter(offs, counter);
    }
    for (; on < ons.size() && ons[on] < to; ++on) {
        const int32_t next = counterStart_[size_t(events_[size_t(ons[on])].Counter) + 1];
        while (off < offs.size() && offs[off] < next)
            ++off;
        if (off < offs.size())
            out.push_back(TNote{ons[on], offs[off]});
    }
}

bool TPartNoteIndex::Update(int32_t from, int32_t to)
{
    if (!indexed_)
        return true;   // the part's own searches read it as it is
    const int32_t oldCount = int32_t(counterTicks_.size());
    const int32_t newCount = notes_.Count();
    int32_t first = CounterAtOrAfter(from);
    int32_t oldEnd = CounterAtOrAfter(to);
    int32_t newEnd = oldEnd + newCount - oldCount;
    if (from >= to || newEnd < first)
        return false;
    const auto tickAt = [&](int32_t c) { return notes_.Counter(c)->Tick; };
    if ((first > 0 && tickAt(first - 1) != counterTicks_[size_t(first) - 1]) ||
        (newEnd < newCount && tickAt(newEnd) != counterTicks_[size_t(oldEnd)]) ||
        (first < newEnd && (tickAt(first) < from || tickAt(newEnd - 1) >= to)))
        return false;
    // Only the counters from the first to the last that changed are read
    // again; those after it are compared with the indexed ones from the end.
    first = notes_.WalkForward(first, std::min(oldEnd, newEnd),
                               [&](int32_t c, const TMidiCounter &counter) { return ReadsCounter(c, counter); });
    const int32_t behind = oldEnd - newEnd;   // an indexed counter's number less its number now
    const int32_t unchangedFrom =
        notes_.WalkBackward(std::max(first, first - behind), newEnd, [&](int32_t c, const TMidiCounter &counter) {
            return ReadsCounter(c + behind, counter);
        });
    newEnd = unchangedFrom;
    oldEnd = unchangedFrom + behind;
    if (first == oldEnd && first == newEnd)
        return true;

    // The events of the range as they are now.
    const int32_t e0 = counterStart_[size_t(first)];
    const int32_t oldEventsEnd = counterStart_[size_t(oldEnd)];
    std::vector<TEvent> fresh;
    std::vector<int32_t> freshStarts, freshTicks;
    for (int32_t c = first; c < newEnd; ++c) {
        TMidiCounter &counter = *notes_.Counter(c);
        freshStarts.push_back(e0 + int32_t(fresh.size()));
        freshTicks.push_back(counter.Tick);
        if (!ReadCounter(c, fresh)) {
            Unindex();
            return true;
        }
    }
    const int32_t newEventsEnd = e0 + int32_t(fresh.size());
    const int32_t shift = newEventsEnd - oldEventsEnd;
    const int32_t counterShift = newEnd - oldEnd;

    // The old long notes, before the events are renumbered; the short ones
    // are mended in place.
    std::vector<TNote> oldLong;
    oldLong.swap(long_);

    // The key lists (by key, plus 256 for a note-on) that hold events of the
    // range before or after: only these change, the others only move on.
    const auto listOf = [](const TEvent &e) { return size_t(e.Key) + (e.On ? 256 : 0); };
    std::array<bool, 512> touched{};
    for (int32_t e = e0; e < oldEventsEnd; ++e)
        touched[listOf(events_[size_t(e)])] = true;
    for (const TEvent &e : fresh)
        touched[listOf(e)] = true;

    ReplaceRange(events_, size_t(e0), size_t(oldEventsEnd - e0), fresh);
    if (counterShift != 0)
        for (size_t i = size_t(newEventsEnd); i < events_.size(); ++i)
            events_[i].Counter += counterShift;
    ReplaceRange(counterStart_, size_t(first), size_t(oldEnd - first), freshStarts);
    if (shift != 0)
        for (size_t i = size_t(newEnd); i < counterStart_.size(); ++i)
            counterStart_[i] += shift;
    ReplaceRange(counterTicks_, size_t(first), size_t(oldEnd - first), freshTicks);

    // The range's events by key list, in time order within each.
    std::array<int32_t, 513> listStart{};
    for (const TEvent &e : fresh)
        ++listStart[listOf(e) + 1];
    for (size_t list = 1; list < listStart.size(); ++list)
        listStart[list] += listStart[list - 1];
    std::vector<int32_t> byList(fresh.size());
    std::array<int32_t, 512> nextOf;
    std::copy(listStart.begin(), listStart.end() - 1, nextOf.begin());
    for (size_t i = 0; i < fresh.size(); ++i)
        byList[size_t(nextOf[listOf(fresh[i])]++)] = e0 + int32_t(i);
    std::array<bool, 256> changedKeys{};
    for (size_t list = 0; list < 512; ++list) {
        if (!touched[list] && shift == 0)
            continue;
        auto &events = (list >= 256 ? onsByKey_ : offsByKey_)[list % 256];
        if (SpliceEvents(events, e0, oldEventsEnd, byList.data() + listStart[list],
                         size_t(listStart[list + 1] - listStart[list]), shift))
            changedKeys[list % 256] = true;
    }

    // The notes: those of the changed keys that reach the range paired
    // again, the others kept (renumbered past the range).
    std::vector<TNote> around;   // on before the range and off after its start, as now
    for (uint8_t key = 0;; ++key) {
        if (changedKeys[key])
            PairKey(key, e0, newEventsEnd, around);
        if (key == 255)
            break;
    }
    const auto keep = [&](TNote note, std::vector<TNote> &to) {
        if (note.On >= oldEventsEnd) {
            note.On += shift;
            note.Off += shift;
        } else if (note.On >= e0 || (note.Off >= e0 && changedKeys[events_[size_t(note.On)].Key])) {
            return;   // paired again
        } else if (note.Off >= e0) {
            note.Off += shift;
            around.push_back(note);
            return;
        }
        to.push_back(note);
    };
    // Short notes wholly before the window end before the range and stay;
    // those from the range's end on only move with its events.
    const auto windowStart = std::partition_point(short_.begin(), short_.end(),
                                                  [&](const TNote &n) { return n.On < e0 - LongNoteEvents; });
    const auto tailStart = std::partition_point(windowStart, short_.end(),
                                                [&](const TNote &n) { return n.On < oldEventsEnd; });
    const size_t window = size_t(windowStart - short_.begin());
    const size_t oldMiddle = size_t(tailStart - windowStart);
    std::vector<TNote> middle;
    middle.reserve(oldMiddle + around.size());
    for (auto at = windowStart; at != tailStart; ++at)
        keep(*at, middle);
    for (const TNote &note : oldLong)
        keep(note, long_);
    for (const TNote &note : around)
        (IsLong(note) ? long_ : middle).push_back(note);
    const auto byOn = [](const TNote &a, const TNote &b) { return a.On < b.On; };
    std::sort(middle.begin(), middle.end(), byOn);
    ReplaceRange(short_, window, oldMiddle, middle);
    if (shift != 0)
        for (size_t i = window + middle.size(); i < short_.size(); ++i) {
            short_[i].On += shift;
            short_[i].Off += shift;
        }
    std::sort(long_.begin(), long_.end(), byOn);
    latestOff_.resize(short_.size());
    int32_t latest = window > 0 ? latestOff_[window - 1] : -1;
    for (size_t i = window; i < short_.size(); ++i)
        latestOff_[i] = latest = std::max(latest, short_[i].Off);
    return true;
}

int32_t TPartNoteIndex::CounterAtOrAfter(int32_t tick) const
{
    return int32_t(FirstNotBelow(counterTicks_, tick));
}

int32_t TPartNoteIndex::TickOf(int32_t counter) const { return counterTicks_[size_t(counter)]; }

bool TPartNoteIndex::Reads(int32_t from, int32_t to) const
{
    if (!indexed_)
        return true;   // the part's own searches read it as it is
    if (notes_.Count() != int(counterTicks_.size()))
        return false;
    const int32_t first = CounterAtOrAfter(from), end = CounterAtOrAfter(to);
    return notes_.WalkForward(first, end, [&](int32_t c, const TMidiCounter &counter) {
        return ReadsCounter(c, counter);
    }) == end;
}

bool TPartNoteIndex::ReadCounter(int32_t c, std::vector<TEvent> &out) const
{
    TMidiCounter &counter = *notes_.Counter(c);
    for (int m = 0; m < counter.Msgs.Count(); ++m) {
        TMidiMsg &msg = *counter.Msgs.Msg(m);
        const uint8_t status = msg.EffectiveStatus();
        if (status != 0x90 && status != 0x80)
            return false;
        out.push_back(TEvent{c, m, msg.Data1, status == 0x90, &msg});
    }
    return true;
}

bool TPartNoteIndex::ReadsCounter(int32_t indexed, const TMidiCounter &counter) const
{
    const int32_t begin = counterStart_[size_t(indexed)], next = counterStart_[size_t(indexed) + 1];
    if (counter.Tick != counterTicks_[size_t(indexed)] || counter.Msgs.Count() != next - begin)
        return false;
    for (int m = 0; m < counter.Msgs.Count(); ++m) {
        const TMidiMsg &msg = *counter.Msgs.Msg(m);
        const TEvent &e = events_[size_t(begin + m)];
        if (e.Msg != &msg || e.Key != msg.Data1 || e.On != (msg.EffectiveStatus() == 0x90))
            return false;
    }
    return true;
}

size_t TPartNoteIndex::FirstAtOrAfter(const std::vector<int32_t> &events, int32_t counter) const
{
    // The events are numbered in time order, each counter's after the one before.
    return FirstNotBelow(events, counterStart_[size_t(counter)]);
}

void TPartNoteIndex::NotesSoundingAt(int32_t tick, std::vector<TCarriedVoice::TNote> &out) const
{
    if (!indexed_) {
        NotesSoundingIn(notes_, tick, out);
        return;
    }
    out.clear();
    const int32_t index = CounterAtOrAfter(tick);
    if (index >= int32_t(counterTicks_.size()))
        return;
    // Started before the tick, ended after it: a note-off at the counter
    // ends after the tick only when the counter stands after it.
    const int32_t startsBefore = counterStart_[size_t(index)];
    const int32_t endsAfter = TickOf(index) == tick ? counterStart_[size_t(index) + 1] : startsBefore;
    std::vector<TNote> sounding;
    auto before = std::partition_point(short_.begin(), short_.end(),
                                       [&](const TNote &n) { return n.On < startsBefore; });
    for (size_t i = size_t(before - short_.begin()); i-- > 0 && latestOff_[i] >= endsAfter;)
        if (short_[i].Off >= endsAfter)
            sounding.push_back(short_[i]);
    for (const TNote &note : long_) {
        if (note.On >= startsBefore)
            break;
        if (note.Off >= endsAfter)
            sounding.push_back(note);
    }
    // The part's own search lists them by their note-offs when it starts
    // from the tick forward (past the middle of the part), else by their
    // note-ons from the tick backward (counters down, messages up).
    const bool forward = index > int32_t(counterTicks_.size()) / 2;
    std::sort(sounding.begin(), sounding.end(), [&](const TNote &a, const TNote &b) {
        if (forward && a.Off != b.Off)
            return a.Off < b.Off;
        const TEvent &x = events_[size_t(a.On)], &y = events_[size_t(b.On)];
        return x.Counter != y.Counter ? x.Counter > y.Counter : x.Message < y.Message;
    });
    for (const TNote &note : sounding)
        out.push_back({TickOf(events_[size_t(note.On)].Counter), TickOf(events_[size_t(note.Off)].Counter),
                       events_[size_t(note.On)].Key});
}

TMidiMsg *TPartNoteIndex::NoteStartingAt(int32_t tick, uint8_t key, int32_t &offTick) const
{
    if (!indexed_)
        return NoteStartingIn(notes_, tick, key, offTick);
    const int32_t index = int32_t(FirstNotBelowFrom(counterTicks_, tick, found_.Counter));
    if (index >= int32_t(counterTicks_.size()) || TickOf(index) != tick)
        return nullptr;
    // The events are numbered in time order, each counter's after the one before.
    const std::vector<int32_t> &ons = onsByKey_[key];
    const size_t at = FirstNotBelowFrom(ons, counterStart_[size_t(index)], found_.On[key]);
    if (at >= ons.size() || ons[at] >= counterStart_[size_t(index) + 1])
        return nullptr;
    const std::vector<int32_t> &offs = offsByKey_[key];
    const size_t off = FirstNotBelowFrom(offs, counterStart_[size_t(index) + 1], found_.Off[key]);
    offTick = off < offs.size() ? TickOf(events_[size_t(offs[off])].Counter) : tick;
    return events_[size_t(ons[at])].Msg;
}
