#pragma once
// The notes of one part indexed once for the bar builder's walk through a
// score: the notes sounding at a tick and the end of a note starting at a
// tick, answered without scanning the part again for every bar.
//
// A note is a note-on and its key's first note-off at a later tick (as
// NoteStartingAt pairs them); a note-on without one sounds nowhere. A note
// sounds at a tick after its start and before its end. Where every note-on
// has its own note-off, the notes come in the order of the part's own search
// (TMidiCounterColl::NotesSoundingAt); that search also reports a note for
// each extra note-off of a key, which the index does not.
// A part holding other messages than note-ons and note-offs is asked
// through its own searches.
// The index reads the part as it stands when made: after the part changes
// the owner brings it up to date (Update) or makes it anew.
#include "engine/linedrawing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class TMidiCounter;
class TMidiCounterColl;
class TMidiMsg;

class TPartNoteIndex {
public:
    explicit TPartNoteIndex(TMidiCounterColl &notes);

    // The notes sounding at the part tick (start, end and key, ticks from
    // the part start).
    void NotesSoundingAt(int32_t tick, std::vector<TCarriedVoice::TNote> &out) const;
    // The note-on of the key at exactly the tick (nil without one) and the
    // tick of the key's next note-off after it (the tick when there is none).
    TMidiMsg *NoteStartingAt(int32_t tick, uint8_t key, int32_t &offTick) const;

    // False when the part is asked through its own searches.
    bool Indexed() const { return indexed_; }
    // Whether the index still reads the part as it is, where the part may
    // have changed only from tick from to before tick to (part ticks): the
    // same counters, and in the range the same note messages.
    bool Reads(int32_t from, int32_t to) const;
    // Brings the index up to the part where it may have changed only from
    // tick from to before tick to (part ticks), reading again only the
    // counters of the range and pairing again only the keys changed there:
    // the index then answers as one made anew. False, the index unusable,
    // where the counters around the range are not where they were: the
    // owner makes it anew.
    bool Update(int32_t from, int32_t to);

private:
    struct TEvent {
        int32_t Counter = 0;
        int32_t Message = 0;
        uint8_t Key = 0;
        bool On = false;
        TMidiMsg *Msg = nullptr;
    };
    struct TNote {
        int32_t On = 0;    // events
        int32_t Off = 0;
    };

    int32_t TickOf(int32_t counter) const;
    // The first counter at or after the tick (the count after the last).
    int32_t CounterAtOrAfter(int32_t tick) const;
    // Appends the events of counter c; false when it holds other than notes.
    bool ReadCounter(int32_t c, std::vector<TEvent> &out) const;
    // Whether the counter indexed reads as the part's counter now.
    bool ReadsCounter(int32_t indexed, const TMidiCounter &now) const;
    // The note-ons of the key from the first whose note-off may lie at or
    // after event from, up to event to, paired with their note-offs as now.
    void PairKey(uint8_t key, int32_t from, int32_t to, std::vector<TNote> &out) const;
    // Whether the note goes with the notes kept apart.
    static bool IsLong(const TNote &note);
    void Unindex();
    // The index into the list of its first event at or after the counter.
    size_t FirstAtOrAfter(const std::vector<int32_t> &events, int32_t counter) const;

    TMidiCounterColl &notes_;
    bool indexed_ = true;
    std::vector<TEvent> events_;                      // in time order
    std::vector<int32_t> counterStart_;               // the first event of each counter
    std::vector<int32_t> counterTicks_;               // the tick of each counter
    std::array<std::vector<int32_t>, 256> onsByKey_;  // note-ons of each key, in time order
    std::array<std::vector<int32_t>, 256> offsByKey_; // note-offs of each key, in time order
    // The notes by their note-ons; a note spanning many events is kept
    // apart, so that a search back from a tick ends near it.
    std::vector<TNote> short_;
    std::vector<int32_t> latestOff_;   // the latest note-off among short_[0..i]
    std::vector<TNote> long_;
    // Where NoteStartingAt found its counter and each key's events last:
    // its searches start there.
    mutable struct {
        std::atomic<int32_t> Counter{0};
        std::array<std::atomic<int32_t>, 256> On{}, Off{};
    } found_;
};

// The part's own searches, as the index answers them where every note-on has
// its note-off.
void NotesSoundingIn(const TMidiCounterColl &notes, int32_t tick, std::vector<TCarriedVoice::TNote> &out);
TMidiMsg *NoteStartingIn(TMidiCounterColl &notes, int32_t tick, uint8_t key, int32_t &offTick);
