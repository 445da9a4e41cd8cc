#pragma once
// The records of the tape view's edits are those of the edit operations and
// run through the one table of kinds (editing/undoapply.h): the SubKinds the
// tape view's records use, the controller lookup of its volume bake, and
// undo and redo of a whole record as the song window runs them.
#include "editing/undorecords.h"
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>

class TMidiMsg;
class TPart;
class TTapeSong;

// SubKinds of the global records (Kind 1).
enum TGlobalSubKind : uint8_t {
    gsTempoInsert = 5,    // the entries were inserted (each keeps a tempo it replaced)
    gsTempoRemove = 6,    // the entries were removed
    gsTempoChange = 7,    // each entry takes the recorded value, which keeps the replaced one
    gsChordInsert = 11,   // chord texts were inserted (12 removed, 13 changed)
    gsKaraokeInsert = 17, // karaoke texts were inserted (18 removed, 19 changed)
    gsMetaInsert = 21,    // the song's meta event was inserted
    gsMetaDelete = 22,    // the song's meta event was deleted
    gsMetaChange = 23,    // the meta event as it was and its new state, swapped at every application
    gsMasterDelta = 32,   // the song's master volume change and the recorded value swap
};

// SubKinds of the track records (Kind 2).
enum TTrackSubKind : uint8_t {
    tsHeader = 4,   // the header's settings and the recorded ones swap
    tsImport = 6,   // the track and the recorded track swap (TUndoTrackSwapObject)
};

// SubKinds of the part records (Kind 3).
enum TPartSubKind : uint8_t {
    psNewPart = 1,   // the part was added to its track
    psResize = 8,    // the part was lengthened by bars
};


// The controller message of the status and data bytes at the part-relative tick.
TMidiMsg *FindCtrlMessage(TPart &part, int32_t tick, uint8_t status, uint8_t data1, uint8_t data2);

// Runs the record and everything in it through the table of kinds; false
// (and nothing done) when the table does not run some record in it.
bool ApplyTapeUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
// True when the table of kinds runs every record in it.
bool RunsTapeUndo(const TUndoBasisObject &record);
