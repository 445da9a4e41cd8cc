#pragma once
// The one table of undo record kinds. For each Kind 0 to 16 it holds the
// record classes the Kind accepts, how a record of it is run (its applier,
// a container walked like a compound, the song window for Kind 16, or
// nothing), its share of the bar range of a record (GetUndoBarRange), how
// its records count their bytes and what they change in the song.
// Kind 11 runs its records by SubKind through a second table.
// GUI thread only.
#include <cstddef>
#include <cstdint>

class TTapeSong;
class TUndoBasisObject;
class TUndoContainer;

// What an applier reports: for Kinds 11 and 14, an arrangement to show (-1 none).
struct TApplied {
    static constexpr int32_t NotReported = -2;
    int32_t Arrangement = NotReported;
};

// The one signature of the appliers: target song, sub-record, direction
// (true undo, false redo).
using TUndoApplier = TApplied (*)(TTapeSong &song, TUndoBasisObject &record, bool undo);

// The ticks a record touches, gathered for GetUndoBarRange.
struct TBarRangeScan {
    int32_t MinTick;
    int32_t MaxTick = 1;
    int Result = 0;   // 1 once some item asks for everything
    TBarRangeScan();
    // Ticks outside 32 bits count as the nearest 32-bit tick.
    void Widen(int64_t from, int64_t to);
};

enum class TUndoDispatch : uint8_t {
    Skip,        // not run
    Applier,     // run by the Kind's applier (skipped while none is built)
    Container,   // a compound inside a compound: its items are run like the top's
    Window,      // the song window's own (Kind 16, the play position)
};

struct TUndoKindEntry {
    bool (*Accepts)(const TUndoBasisObject &record);   // the record classes of the Kind
    TUndoDispatch Dispatch;
    TUndoApplier Apply;
    void (*BarRange)(TTapeSong &song, const TUndoBasisObject &record, TBarRangeScan &scan);   // null: none
    size_t (*Bytes)(const TUndoBasisObject &record);
    // What its records change in the song (document/songchange.h).
    uint32_t (*What)(const TUndoBasisObject &record);
};

inline constexpr int UndoKindCount = 17;
// The entry of a Kind; a Kind above 16 gets an entry that accepts nothing.
const TUndoKindEntry &UndoKindOf(uint8_t kind);
// True when the table runs the record: its class fits its Kind.
bool UndoKindAccepts(const TUndoBasisObject &record);

// Kind 11: the applier of a nested score record's SubKind; null when none is built.
TUndoApplier ScoreSubKindApplier(uint8_t subKind);

// What a record changes in the song: the aspects of its items (TSongAspect
// bits), containers walked.
uint32_t RecordAspects(const TUndoBasisObject &record);

// The heap bytes a record holds, its sub-records and payloads included.
size_t UndoRecordBytes(const TUndoBasisObject &record);
// The bytes of every record of both lists of a store.
size_t UndoStoreBytes(const TUndoContainer &store);
