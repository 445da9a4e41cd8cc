#pragma once
// The notes of a part as spans: each note-on paired with the first note-off
// of its key after its tick, kept by start and by key, so that painting, hit
// tests and range marks find the notes of a tick range or a key without
// searching each note-off forward. The spans hold values only; a grid
// rebuilds them whenever it hears that the part's notes changed (an edit,
// an undo or redo). GUI thread only.
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class TMidiCounterColl;
class TPart;

struct TNoteSpan {
    int32_t Start = 0;   // note-on tick (part-relative)
    int32_t End = 0;     // note-off tick
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    uint8_t OffVelocity = 0;
    uint16_t Flags = 0;   // of the note-on
    bool operator==(const TNoteSpan &) const = default;
};

class TNoteSpans {
public:
    // Every note-on of keys 0..127 with a note-off after its tick; a note-off
    // at the tick of a note-on ends the notes before it, not that one.
    void Build(const TMidiCounterColl &notes);
    void Clear();

    int Count() const { return int(spans_.size()); }
    const TNoteSpan &operator[](int index) const { return spans_[size_t(index)]; }
    const std::vector<TNoteSpan> &All() const { return spans_; }

    // Calls f(index) for every note with start <= to and end >= from, in start order.
    template <class F>
    void ForEachOverlapping(int32_t from, int32_t to, F &&f) const
    {
        for (int i = FirstEndingAtOrAfter(from); i < Count() && spans_[size_t(i)].Start <= to; ++i)
            if (spans_[size_t(i)].End >= from)
                f(i);
    }
    // The note of the key covering the tick (start <= tick <= end); where one
    // note ends and the next starts, the one starting there. -1 when none.
    int NoteAt(int32_t tick, int key) const;
    // The note of the key starting at the tick; -1 when none.
    int NoteStartingAt(int32_t tick, int key) const;
    // The notes of the key, indexes in start order.
    std::span<const int32_t> NotesOfKey(int key) const;
    // The position in NotesOfKey of the first note of the key starting at or after the tick.
    int FirstOfKeyFrom(int key, int32_t tick) const;

private:
    // The first index from which a note may end at or after the tick.
    int FirstEndingAtOrAfter(int32_t tick) const;

    std::vector<TNoteSpan> spans_;     // by start, then key
    std::vector<int32_t> maxEnd_;      // the latest end of spans 0..i
    std::array<std::vector<int32_t>, 128> byKey_;
};

// The spans of the parts a window shows, built when first asked for and
// dropped together when notes changed.
class TNoteSpanCache {
public:
    const TNoteSpans &Of(const TPart &part);
    void Clear() { cache_.clear(); }

private:
    std::unordered_map<const TPart *, TNoteSpans> cache_;
};
