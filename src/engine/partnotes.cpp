#include "engine/partnotes.h"

#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <memory>

namespace {

// A note whose note-off comes more events after its note-on is kept apart.
constexpr int32_t LongNoteEvents = 512;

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
        TMidiCounter &counter = *notes.Counter(c);
        counterStart_.push_back(int32_t(events_.size()));
        counterTicks_.push_back(counter.Tick);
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
            (status == 0x90 ? onsByKey_ : offsByKey_)[msg.Data1].push_back(event);
        }
    }
    counterStart_.push_back(int32_t(events_.size()));
    // Each note-on with its key's first note-off in a later counter: the
    // note-offs of a key are walked once along its note-ons.
    std::vector<TNote> notesOf;
    for (const auto &ons : onsByKey_) {
        if (ons.empty())
            continue;
        const std::vector<int32_t> &offs = offsByKey_[events_[size_t(ons.front())].Key];
        size_t off = 0;
        for (const int32_t on : ons) {
            const int32_t counter = events_[size_t(on)].Counter;
            while (off < offs.size() && events_[size_t(offs[off])].Counter <= counter)
                ++off;
            if (off < offs.size())
                notesOf.push_back(TNote{on, offs[off]});
        }
    }
    // By their note-ons, in time order.
    std::sort(notesOf.begin(), notesOf.end(), [](const TNote &a, const TNote &b) { return a.On < b.On; });
    for (const TNote &note : notesOf)
        (note.Off - note.On > LongNoteEvents ? long_ : short_).push_back(note);
    latestOff_.resize(short_.size());
    int32_t latest = -1;
    for (size_t i = 0; i < short_.size(); ++i)
        latestOff_[i] = latest = std::max(latest, short_[i].Off);
}

int32_t TPartNoteIndex::TickOf(int32_t counter) const { return counterTicks_[size_t(counter)]; }

bool TPartNoteIndex::Reads(int32_t from, int32_t to) const
{
    if (!indexed_)
        return true;   // the part's own searches read it as it is
    if (notes_.Count() != int(counterTicks_.size()))
        return false;
    const auto first = std::lower_bound(counterTicks_.begin(), counterTicks_.end(), from) - counterTicks_.begin();
    const auto end = std::lower_bound(counterTicks_.begin(), counterTicks_.end(), to) - counterTicks_.begin();
    for (auto c = first; c < end; ++c) {
        const TMidiCounter &counter = *notes_.Counter(int(c));
        const int32_t begin = counterStart_[size_t(c)], next = counterStart_[size_t(c) + 1];
        if (counter.Tick != counterTicks_[size_t(c)] || counter.Msgs.Count() != next - begin)
            return false;
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            const TEvent &e = events_[size_t(begin + m)];
            if (e.Msg != &msg || e.Key != msg.Data1 || e.On != (msg.EffectiveStatus() == 0x90))
                return false;
        }
    }
    return true;
}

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
    const bool forward = index > notes_.Count() / 2;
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
    const int32_t index = notes_.LowerBound(tick);
    if (index >= notes_.Count() || TickOf(index) != tick)
        return nullptr;
    const std::vector<int32_t> &ons = onsByKey_[key];
    const size_t at = FirstAtOrAfter(ons, index);
    if (at >= ons.size() || events_[size_t(ons[at])].Counter != index)
        return nullptr;
    const std::vector<int32_t> &offs = offsByKey_[key];
    const size_t off = FirstAtOrAfter(offs, index + 1);
    offTick = off < offs.size() ? TickOf(events_[size_t(offs[off])].Counter) : tick;
    return events_[size_t(ons[at])].Msg;
}
