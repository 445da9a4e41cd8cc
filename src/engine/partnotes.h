#pragma once
// The notes of one part indexed once for the bar builder's walk through a
// score: the notes sounding at a tick and the end of a note starting at a
// tick, answered without scanning the part again for every bar. The answers
// are exactly those of the part's own searches (TMidiCounterColl::
// NotesSoundingAt, a note-on at the tick and the next note-off of its key),
// in the same order, also where a key starts twice or ends twice or a note
// never ends. A part holding other messages than note-ons and note-offs is
// asked through its own searches.
// The index reads the part as it stands when made: the owner makes it anew
// after the part changes.
#include "engine/linedrawing.h"

#include <array>
#include <cstdint>
#include <vector>

class TMidiCounterColl;
class TMidiMsg;

class TPartNoteIndex {
public:
    explicit TPartNoteIndex(TMidiCounterColl &notes);

    // The notes sounding at the part tick, ticks from the part start: start,
    // end (0 when the search found none) and key.
    void NotesSoundingAt(int32_t tick, std::vector<TCarriedVoice::TNote> &out) const;
    // The note-on of the key at exactly the tick (nil without one) and the
    // tick of the key's next note-off after it (the tick when there is none).
    TMidiMsg *NoteStartingAt(int32_t tick, uint8_t key, int32_t &offTick) const;

    // False when the part is asked through its own searches.
    bool Indexed() const { return indexed_; }

private:
    struct TEvent {
        int32_t Counter = 0;
        int32_t Message = 0;
        uint8_t Key = 0;
        bool On = false;
        TMidiMsg *Msg = nullptr;
    };
    // A pair that answers like the part's search only past a counter: the
    // event, and the counter of the event of its key the search meets just
    // before it.
    struct TOdd {
        int32_t Before = 0;
        int32_t Event = 0;
    };

    int32_t TickOf(int32_t counter) const;
    // The index into byKey_[key] of its first event at or after the counter.
    size_t FirstAtOrAfter(const std::vector<int32_t> &events, int32_t counter) const;
    void SoundingBackward(int32_t index, bool exact, std::vector<TCarriedVoice::TNote> &out) const;
    void SoundingForward(int32_t index, bool exact, std::vector<TCarriedVoice::TNote> &out) const;

    TMidiCounterColl &notes_;
    bool indexed_ = true;
    std::vector<TEvent> events_;                      // in time order
    std::array<std::vector<int32_t>, 256> byKey_;     // events of each key, in time order
    std::array<std::vector<int32_t>, 256> onsByKey_;  // note-ons of each key, in time order
    std::array<std::vector<int32_t>, 256> offsByKey_; // note-offs of each key, in time order
    std::vector<uint8_t> keys_;                       // the keys the part uses
    // Searching back from a counter, a note-on whose key's event met before
    // it is also a note-on: sounding from any counter after that event.
    std::vector<TOdd> onAfterOn_;    // by Before
    // Searching forward, a note-off whose key's event met before it is also
    // a note-off: sounding up to any counter before that event.
    std::vector<TOdd> offAfterOff_;  // by Before
};

// The part's own searches, as the index answers them.
void NotesSoundingIn(const TMidiCounterColl &notes, int32_t tick, std::vector<TCarriedVoice::TNote> &out);
TMidiMsg *NoteStartingIn(TMidiCounterColl &notes, int32_t tick, uint8_t key, int32_t &offTick);
