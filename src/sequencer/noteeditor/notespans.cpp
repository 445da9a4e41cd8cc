/*
 * Pairs the note-ons and note-offs of a part's counters into spans with a start and an end, and
 * answers which note lies at a tick or key. Build fills the sorted array first and then derives
 * two helpers from it: the running maximum of ends and the index list per key. Both hold positions
 * in the array, so all three are cleared and rebuilt together. The lookups are binary searches
 * that rely on this order, and the cache calls Build once per part until it is cleared.
 */
#include "sequencer/noteeditor/notespans.h"

#include "song/document/part.h"
#include "song/events/collections.h"

#include <algorithm>

void TNoteSpans::Clear()
{
    spans_.clear();
    maxEnd_.clear();
    for (auto &list : byKey_)
        list.clear();
}

void TNoteSpans::Build(const TMidiCounterColl &notes)
{
    Clear();
    // Per key the spans still waiting for their note-off.
    std::array<std::vector<int32_t>, 128> open;
    for (const TMidiCounter *counter : notes) {
        const int32_t tick = counter->Tick;
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            if (m->Data1 > 127)
                continue;
            const uint8_t status = m->EffectiveStatus();
            if (status == 0x80) {
                // Waiting notes that start at or after this tick move to the front and stay open;
                // the rest are closed. With note-ons at 0 and 96 and a note-off at 96, the first
                // note gets End 96 and the second keeps waiting. Several open notes of one key all
                // close on the same note-off.
                auto &waiting = open[m->Data1];
                // A note-off at a note-on's own tick ends the notes before it only.
                auto keep = std::stable_partition(waiting.begin(), waiting.end(),
                                                  [&](int32_t i) { return spans_[size_t(i)].Start >= tick; });
                for (auto it = keep; it != waiting.end(); ++it) {
                    spans_[size_t(*it)].End = tick;
                    spans_[size_t(*it)].OffVelocity = m->Data2;
                }
                waiting.erase(keep, waiting.end());
            } else if (status == 0x90) {
                open[m->Data1].push_back(int32_t(spans_.size()));
                spans_.push_back({tick, -1, m->Data1, m->Data2, 0, m->Flags});
            }
        }
    }
    // The lists in open hold indexes into spans_, so removing and sorting must wait until all
    // pairing is done.
    std::erase_if(spans_, [](const TNoteSpan &s) { return s.End < 0; });
    // Counters come in tick order; within a tick the keys are put in order.
    std::stable_sort(spans_.begin(), spans_.end(),
                     [](const TNoteSpan &a, const TNoteSpan &b) { return a.Start < b.Start || (a.Start == b.Start && a.Key < b.Key); });
    maxEnd_.resize(spans_.size());
    int32_t latest = INT32_MIN;
    for (size_t i = 0; i < spans_.size(); ++i) {
        // Ends alone are not ordered, but their running maximum is: ends 400, 100, 200 give 400,
        // 400, 400. That is what lets FirstEndingAtOrAfter use a binary search.
        latest = std::max(latest, spans_[i].End);
        maxEnd_[i] = latest;
        byKey_[spans_[i].Key].push_back(int32_t(i));
    }
}

int TNoteSpans::FirstEndingAtOrAfter(int32_t tick) const
{
    return int(std::partition_point(maxEnd_.begin(), maxEnd_.end(), [tick](int32_t end) { return end < tick; }) -
               maxEnd_.begin());
}

std::span<const int32_t> TNoteSpans::NotesOfKey(int key) const
{
    if (key < 0 || key > 127)
        return {};
    return byKey_[size_t(key)];
}

int TNoteSpans::FirstOfKeyFrom(int key, int32_t tick) const
{
    const std::span<const int32_t> list = NotesOfKey(key);
    return int(std::partition_point(list.begin(), list.end(), [&](int32_t i) { return spans_[size_t(i)].Start < tick; }) -
               list.begin());
}

int TNoteSpans::NoteAt(int32_t tick, int key) const
{
    const std::span<const int32_t> list = NotesOfKey(key);
    // The last note starting at or before the tick, else the one before it ending at the tick.
    int position = int(std::partition_point(list.begin(), list.end(),
                                            [&](int32_t i) { return spans_[size_t(i)].Start <= tick; }) -
                       list.begin());
    for (int p = position - 1; p >= 0 && p >= position - 2; --p) {
        const TNoteSpan &s = spans_[size_t(list[size_t(p)])];
        if (s.Start <= tick && tick <= s.End)
            return list[size_t(p)];
    }
    return -1;
}

int TNoteSpans::NoteStartingAt(int32_t tick, int key) const
{
    const std::span<const int32_t> list = NotesOfKey(key);
    const int position = FirstOfKeyFrom(key, tick);
    if (position < int(list.size()) && spans_[size_t(list[size_t(position)])].Start == tick)
        return list[size_t(position)];
    return -1;
}

const TNoteSpans &TNoteSpanCache::Of(const TPart &part)
{
    // A part without notes is entered too, with empty spans, and is not looked at again until
    // Clear.
    auto [it, inserted] = cache_.try_emplace(&part);
    if (inserted && part.Notes)
        it->second.Build(*part.Notes);
    return it->second;
}
