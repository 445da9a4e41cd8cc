#pragma once
// The note editors' clipboard: Ctrl+C and Ctrl+X keep the marked notes of a
// part with their distances, Ctrl+V places them again at the cursor, in the
// same part or another, of this song or another at another resolution. One
// clip for the program; what it holds is copies, so a song closed or edited
// after the copy leaves it whole.
#include <cstdint>
#include <memory>
#include <vector>

class TMidiCounterColl;
class TNoteMsg;

using TNoteList = std::vector<std::unique_ptr<TNoteMsg>>;

class TNoteClip {
public:
    TNoteClip();
    ~TNoteClip();
    TNoteClip(const TNoteClip &) = delete;
    TNoteClip &operator=(const TNoteClip &) = delete;

    // Copies of the notes (part-relative records of a song at the resolution),
    // the earliest start becoming 0; an empty list empties the clip.
    void Take(const TNoteList &notes, int32_t ticksPerQuarter);
    void Clear();
    bool Empty() const { return notes_.empty(); }
    int Count() const { return int(notes_.size()); }

    // The notes placed with the earliest at the part-relative tick, at the
    // resolution given. A note starting at or after partLength is left out,
    // one reaching past it ends there; one whose key is taken where it would
    // sound (notes of the part's collection) is left out too.
    TNoteList PlacedAt(int32_t tick, int32_t ticksPerQuarter, int32_t partLength,
                       const TMidiCounterColl &partNotes) const;

private:
    TNoteList notes_;
    int32_t ticksPerQuarter_ = 96;
};

// The one clip of the program.
TNoteClip &NoteClip();
