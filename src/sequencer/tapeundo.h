#pragma once
// The records of the tape view's edits, and their undo and redo: a compound
// walked item by item (undo from the last item to the first at every level,
// redo from the first to the last), the master volume change, tempo entries
// inserted, removed and changed, the song's meta events inserted, deleted
// and changed, a track header's settings, a whole track swapped with a track
// file's and parts created and lengthened for a recording; controller
// values (Kind 5) go to the song's own applier. Undo and redo swap values
// between song and record, so one record serves both directions.
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>

class TMidiMsg;
class TPart;
class TTapeSong;
class TTrackHeader;

// SubKinds of the global records (Kind 1).
enum TGlobalSubKind : uint8_t {
    gsTempoInsert = 5,    // the entries were inserted
    gsTempoRemove = 6,    // the entries were removed
    gsTempoChange = 7,    // each entry takes the recorded value, which keeps the replaced one
    gsTempoMove = 8,      // container
    gsTempoRange = 9,     // container
    gsMetaInsert = 21,    // the song's meta event was inserted at Index
    gsMetaDelete = 22,    // the song's meta event was deleted from Index
    gsMetaChange = 23,    // the meta event at Index and the recorded copy swap their data
    gsMasterDelta = 32,   // the song's master volume change and the recorded value swap
};

// SubKinds of the track records (Kind 2).
enum TTrackSubKind : uint8_t {
    tsHeader = 4,   // the header's settings and the recorded ones swap
    tsImport = 6,   // the track and the recorded track swap
};

// SubKinds of the part records (Kind 3).
enum TPartSubKind : uint8_t {
    psNewPart = 1,   // the recorded part was inserted into its track (a copy kept for redo)
    psResize = 8,    // the part's bar count and end swap with the recorded ones
};

// A track replaced as a whole: the track it replaced.
class TUndoTrackSwapObject : public TUndoTrackObject {
public:
    using TUndoTrackObject::TUndoTrackObject;
    ~TUndoTrackSwapObject() override;
    int32_t TrackNr = 0;
    std::unique_ptr<TTrackHeader> Other;
};

// The tempo in force at the entry's tick takes the entry's value, which
// keeps the tempo replaced (the default tempo without an entry).
void SwapTempoValue(TTapeSong &song, TGlobalObj &entry);

// The controller message of the status and data bytes at the part-relative tick.
TMidiMsg *FindCtrlMessage(TPart &part, int32_t tick, uint8_t status, uint8_t data1, uint8_t data2);

// Runs the record and everything in it; false (and nothing done) for a
// record of a kind or class it does not run.
bool ApplyTapeUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
// True when ApplyTapeUndo runs every record in it.
bool RunsTapeUndo(const TUndoBasisObject &record);
