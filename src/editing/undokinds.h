#pragma once
// The one table of undo record kinds. For each Kind 0 to 16 it holds the
// record classes the Kind accepts, how a record of it is run (its applier,
// a container walked like a compound, the song window for Kind 16, or
// nothing), the refresh bits its applier reports, its share of the bar range
// of a record (GetUndoBarRange) and how its records count their bytes.
// Kind 11 runs its records by SubKind through a second table.
// GUI thread only.
#include <cstddef>
#include <cstdint>

class TTapeSong;
class TUndoBasisObject;
class TUndoContainer;

// Refresh bits: what the views of the song window rebuild after a record ran.
enum TRefreshBit : uint32_t {
    rbNothing = 0x1,          // alone: nothing to refresh
    rbRuler = 0x8,            // bar ruler, master volume, note editor
    rbLines = 0x10,           // line view; the score's bars of the range
    rbEventList = 0x20,       // selected parts and the event list
    rbGlobalCtrl = 0x40,      // global-controller form and mixer
    rbTrackRoll = 0x80,       // track roll, the note editor's part
    rbParts = 0x100,          // part selection and view; the score's bars of the range
    rbNotePosition = 0x200,   // note editor to the song position
    rbNotePosition2 = 0x400,
    rbNone800 = 0x800,
    rbMixer = 0x1000,         // mixer values at the play position
    rbPartSelection = 0x2000, // selected parts, part view
    rbBand = 0x4000,          // band editor
    rbLayout9 = 0x10000,      // score re-layout pass 9
    rbLayout12 = 0x20000,     // score re-layout pass 12
    rbLayout3 = 0x40000,      // score re-layout pass 3
    rbScoreMenu = 0x80000,    // the score menu, and the arrangement reported
    rbRelayout = 0x100000,    // the whole score laid out again
};

// The bits of the appliers of notes, of controllers, texts, symbols and
// system exclusive messages, and of meta events.
inline constexpr uint32_t NotesRefresh = rbParts | rbEventList | rbLines | rbRuler;
inline constexpr uint32_t PartDataRefresh = rbPartSelection | rbMixer | NotesRefresh;
inline constexpr uint32_t MetaRefresh = rbEventList;

// What an applier reports: its refresh bits and, for Kinds 11 and 14, an
// arrangement to switch to (-1 none).
struct TApplied {
    static constexpr int32_t NotReported = -2;
    uint32_t Bits = rbNothing;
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
    uint32_t Bits;   // the bits its applier reports when they do not depend on the record; 0 otherwise
    uint32_t (*RecordBits)(const TUndoBasisObject &record);   // the bits of a record when they depend on it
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
