#pragma once
// Running an undo record: its sub-records through the table of kinds, undo
// walking every level from the last item to the first and redo from the
// first to the last, all or nothing: when a sub-record or payload throws,
// what was applied is applied again the other way and the error goes on, so
// song and record stay as they were. GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <functional>
#include <vector>

class TEditSender;
class TPart;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;
class TUndoTaktObject;

// GetUndoBarRange: 0 no range, 1 refresh everything, 2 the bars From to To.
struct TUndoBarRange {
    int Result = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
};

struct TUndoOutcome {
    TUndoBarRange Range;
    int32_t Arrangement = -1;
};

// The song window's part of a record: Kind 16 returns to a play position.
using TPositionApplier = std::function<void(TUndoTaktObject &record)>;

// Applies the record to target; the bar range is taken in the window's song.
// A tempo swapped in goes to the sender, when one is given.
TUndoOutcome ApplyUndoRecord(TUndoBasisObject &record, TTapeSong &target, TTapeSong &windowSong, bool undo,
                             const TPositionApplier &position, TEditSender *sender = nullptr);

TUndoBarRange GetUndoBarRange(TTapeSong &song, const TUndoBasisObject &record);

// The song bars a record changed in one part, counted as GetUndoBarRange
// counts them.
struct TUndoPartBars {
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
};

// Where a record changes nothing but notes of parts, the bars of each part
// it changed, one entry a part, by track and part: together they take the
// bars of GetUndoBarRange. Empty where the record changes anything else.
std::vector<TUndoPartBars> GetUndoPartBars(TTapeSong &song, const TUndoBasisObject &record);

// Both in one pass over the record: the bar range, and where it is one
// (Result 2), the bars of each part.
struct TUndoBars {
    TUndoBarRange Range;
    std::vector<TUndoPartBars> Parts;
};
TUndoBars GetUndoBars(TTapeSong &song, const TUndoBasisObject &record);

// Calls apply(index, undo) for count items: indexes count - 1 down to 0 for
// undo, 0 up for redo. When a call throws, the calls made so far are made
// again with the other direction, newest first, and the exception goes on.
template <class Apply>
void ApplyAllOrNothing(int count, bool undo, Apply &&apply)
{
    const auto indexAt = [&](int step) { return undo ? count - 1 - step : step; };
    int done = 0;
    try {
        for (; done < count; ++done)
            apply(indexAt(done), undo);
    } catch (...) {
        for (int step = done - 1; step >= 0; --step)
            apply(indexAt(step), !undo);
        throw;
    }
}

// The payloads of a record addressing a part (track, part index), all or
// nothing in the direction's order; nothing when the part does not exist.
void ApplyPartPayloads(TTapeSong &song, TUndoNotenObject &record, bool undo,
                       const std::function<void(TPart &part, int index, bool undo)> &apply);
