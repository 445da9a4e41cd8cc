#pragma once
// What one committed edit, undo or redo changed in a song, and the list of
// those who hear it. A song publishes one change per step; views, the play
// snapshot and the undo captions rebuild from it, so no window calls another
// window's refresh. GUI thread only.
#include "foundation/changehub.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTapeSong;

enum class TSongChangeCause : uint8_t { Edit, Undo, Redo };

// The bars of one part whose notes changed.
struct TChangedPartBars {
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
};

struct TSongChange {
    TTapeSong *Song = nullptr;
    TSongChangeCause Cause = TSongChangeCause::Edit;
    // The refresh bits of the step's records (editing/undokinds.h).
    uint32_t Bits = 0;
    // The score's bars to rebuild: 0 none, 1 all, 2 FromBar to ToBar.
    int32_t RangeResult = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
    // Where the step changed only notes of parts: the bars of each part.
    std::vector<TChangedPartBars> Parts;
    // The tracks the step's records name (ascending); empty when it names none.
    std::vector<int32_t> Tracks;
    // The arrangement an undo or redo reports, -1 none.
    int32_t Arrangement = -1;
};

// A listener's place in a song's hub; the hub of a song's change reports.
using TSongChangeSubscription = TChangeSubscription;
using TSongChangeHub = TChangeHub<TSongChange>;
