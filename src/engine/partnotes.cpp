#include "engine/partnotes.h"

#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <bitset>
#include <memory>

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
        TMidiCounter &counter = *notes.Counter(c);
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            TMidiMsg &msg = *counter.Msgs.Msg(m);
            const uint8_t status = msg.EffectiveStatus();
            if (status != 0x90 && status != 0x80) {
                indexed_ = false;
                events_.clear();
                return;
            }
            const int32_t event = int32_t(events_.size());
            events_.push_back(TEvent{c, m, msg.Data1, status == 0x90, &msg});
            auto &byKey = byKey_[msg.Data1];
            if (byKey.empty())
                keys_.push_back(msg.Data1);
            byKey.push_back(event);
            (status == 0x90 ? onsByKey_ : offsByKey_)[msg.Data1].push_back(event);
        }
    }
    for (uint8_t key : keys_) {
        const std::vector<int32_t> &list = byKey_[key];
        for (size_t p = 0; p < list.size(); ++p) {
            const TEvent &e = events_[size_t(list[p])];
            if (e.On) {
                // Searching back, counters go down and messages up: the event
                // met before a note-on is the one before it in its counter,
                // else the last one of the next counter holding the key.
                int32_t met = -1;
                if (p > 0 && events_[size_t(list[p - 1])].Counter == e.Counter) {
                    met = list[p - 1];
                } else {
                    size_t next = p + 1;
                    while (next < list.size() && events_[size_t(list[next])].Counter == e.Counter)
                        ++next;
                    size_t last = next;
                    while (last + 1 < list.size() &&
                           events_[size_t(list[last + 1])].Counter == events_[size_t(list[next])].Counter)
                        ++last;
                    if (next < list.size())
                        met = list[last];
                }
                if (met >= 0 && events_[size_t(met)].On)
                    onAfterOn_.push_back(TOdd{events_[size_t(met)].Counter, list[p]});
            } else if (p > 0 && !events_[size_t(list[p - 1])].On) {
                // Searching forward, the event met before a note-off is the
                // one before it in time.
                offAfterOff_.push_back(TOdd{events_[size_t(list[p - 1])].Counter, list[p]});
            }
        }
    }
    auto byBefore = [](const TOdd &a, const TOdd &b) { return a.Before < b.Before; };
    std::stable_sort(onAfterOn_.begin(), onAfterOn_.end(), byBefore);
    std::stable_sort(offAfterOff_.begin(), offAfterOff_.end(), byBefore);
}

int32_t TPartNoteIndex::TickOf(int32_t counter) const { return notes_.Counter(counter)->Tick; }

size_t TPartNoteIndex::FirstAtOrAfter(const std::vector<int32_t> &events, int32_t counter) const
{
    return size_t(std::partition_point(events.begin(), events.end(),
                                       [&](int32_t e) { return events_[size_t(e)].Counter < counter; }) -
                  events.begin());
}

void TPartNoteIndex::NotesSoundingAt(int32_t tick, std::vector<TCarriedVoice::TNote> &out) const
{
    if (!indexed_) {
        NotesSoundingIn(notes_, tick, out);
        return;
    }
    out.clear();
    const int32_t index = notes_.LowerBound(tick);
    if (index >= notes_.Count())
        return;
    const bool exact = TickOf(index) == tick;
    // The part's search runs from the tick towards the nearer end first.
    if (index > notes_.Count() / 2)
        SoundingForward(index, exact, out);
    else
        SoundingBackward(index, exact, out);
}

// Back from the counter: a note-on sounds unless the event of its key met
// before it is a note-off; the counter's own note-ons are passed over, and its
// note-offs count only when it stands at the tick. Each note ends at its key's
// first note-off from the counter on.
void TPartNoteIndex::SoundingBackward(int32_t index, bool exact, std::vector<TCarriedVoice::TNote> &out) const
{
    std::vector<int32_t> sounding;
    for (uint8_t key : keys_) {
        const std::vector<int32_t> &list = byKey_[key];
        const size_t at = FirstAtOrAfter(list, index);
        if (at == 0)
            continue;
        // The first event of the last counter before, met when nothing
        // before it in that counter was.
        size_t first = at - 1;
        const int32_t counter = events_[size_t(list[first])].Counter;
        while (first > 0 && events_[size_t(list[first - 1])].Counter == counter)
            --first;
        if (!events_[size_t(list[first])].On)
            continue;
        bool endedAtTick = false;
        for (size_t i = at; exact && i < list.size() && events_[size_t(list[i])].Counter == index; ++i)
            endedAtTick = endedAtTick || !events_[size_t(list[i])].On;
        if (!endedAtTick)
            sounding.push_back(list[first]);
    }
    for (const TOdd &odd : onAfterOn_) {
        if (odd.Before >= index)
            break;
        sounding.push_back(odd.Event);
    }
    std::sort(sounding.begin(), sounding.end(), [this](int32_t a, int32_t b) {
        const TEvent &x = events_[size_t(a)], &y = events_[size_t(b)];
        return x.Counter != y.Counter ? x.Counter > y.Counter : x.Message < y.Message;
    });
    for (int32_t e : sounding) {
        const TEvent &on = events_[size_t(e)];
        const std::vector<int32_t> &offs = offsByKey_[on.Key];
        const size_t end = FirstAtOrAfter(offs, index);
        out.push_back({TickOf(on.Counter), end < offs.size() ? TickOf(events_[size_t(offs[end])].Counter) : 0, on.Key});
    }
}

// Forward from the counter: a note-off sounds back to the tick unless the
// event of its key met before it is a note-on; the counter's note-offs are
// passed over when it stands at the tick. Each note starts at its key's last
// note-on before the counter (the first of that counter's).
void TPartNoteIndex::SoundingForward(int32_t index, bool exact, std::vector<TCarriedVoice::TNote> &out) const
{
    std::vector<int32_t> sounding;
    std::bitset<256> on;
    auto from = std::partition_point(events_.begin(), events_.end(),
                                     [index](const TEvent &e) { return e.Counter < index; });
    for (auto e = from; e != events_.end() && e->Counter == index; ++e) {
        if (e->On)
            on.set(e->Key);
        else if (exact)
            continue;
        else if (on.test(e->Key))
            on.reset(e->Key);
        else
            sounding.push_back(int32_t(e - events_.begin()));
    }
    for (uint8_t key : keys_) {
        const std::vector<int32_t> &list = byKey_[key];
        const size_t after = FirstAtOrAfter(list, index + 1);
        if (after < list.size() && !events_[size_t(list[after])].On && !on.test(key))
            sounding.push_back(list[after]);
    }
    auto odd = std::upper_bound(offAfterOff_.begin(), offAfterOff_.end(), index,
                                [](int32_t counter, const TOdd &o) { return counter < o.Before; });
    for (; odd != offAfterOff_.end(); ++odd)
        sounding.push_back(odd->Event);
    std::sort(sounding.begin(), sounding.end());
    for (int32_t e : sounding) {
        const TEvent &off = events_[size_t(e)];
        const std::vector<int32_t> &ons = onsByKey_[off.Key];
        size_t start = FirstAtOrAfter(ons, index);
        int32_t startTick = 0;
        if (start > 0) {
            const int32_t counter = events_[size_t(ons[start - 1])].Counter;
            startTick = TickOf(counter);
        }
        out.push_back({startTick, TickOf(off.Counter), off.Key});
    }
}

TMidiMsg *TPartNoteIndex::NoteStartingAt(int32_t tick, uint8_t key, int32_t &offTick) const
{
    if (!indexed_)
        return NoteStartingIn(notes_, tick, key, offTick);
    const int32_t index = notes_.LowerBound(tick);
    if (index >= notes_.Count() || TickOf(index) != tick)
        return nullptr;
    const std::vector<int32_t> &ons = onsByKey_[key];
    const size_t at = FirstAtOrAfter(ons, index);
    if (at >= ons.size() || events_[size_t(ons[at])].Counter != index)
        return nullptr;
    const std::vector<int32_t> &offs = offsByKey_[key];
    const size_t off = FirstAtOrAfter(offs, notes_.LowerBound(tick + 1));
    offTick = off < offs.size() ? TickOf(events_[size_t(offs[off])].Counter) : tick;
    return events_[size_t(ons[at])].Msg;
}
