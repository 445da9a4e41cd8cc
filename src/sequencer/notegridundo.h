#pragma once
// The undo steps of the note grids' and the controller lane's edits, made by
// the edit operations: the old notes of a part deleted and the new ones
// inserted as one step, and the lane's controller records. The note editor's
// forms record the windows' edits through them; undo puts the song back
// exactly.
#include "sequencer/notegridowner.h"

#include <memory>

class TInstrLib;
class TTapeSong;
class TUndoBasisObject;

// Undo text of a replacement of a part's notes.
constexpr int32_t ReplacePartNotesText = 13310;

// Each operation changes the part of the song's track that the part names
// (a window reads it from the same song, held const) and returns its step;
// null, with nothing changed, when the part is not a part of the track.

// The old notes deleted, then the new ones inserted. Null when both lists are empty.
std::unique_ptr<TUndoBasisObject> ReplacePartNotes(TTapeSong &song, int track, const TPart &part,
                                                   const TNoteList &newNotes, const TNoteList &oldNotes);

// The notes of the list changed in place (velocities, note-off velocities,
// lengths), each found by its start and key. Null when nothing changes.
std::unique_ptr<TUndoBasisObject> ChangePartNotes(TTapeSong &song, int track, const TPart &part, const TNoteList &notes);

// The lane's records as the controller roll's edit: type 1 inserts (a
// stroke's range is cleared first), 2 deletes a range, 3 changes values,
// 4 moves. Null when nothing applies.
std::unique_ptr<TUndoBasisObject> EditPartCtrls(TTapeSong &song, int track, const TPart &part, int type,
                                                const TCtrlList &events, const TInstrLib *library = nullptr);

// The same as one step of a song a window holds const: the edit's step
// committed (the change published); false when nothing changed.
bool CommitPartNotes(const TTapeSong &song, int track, const TPart &part, const TNoteList &newNotes,
                     const TNoteList &oldNotes);
bool CommitChangedNotes(const TTapeSong &song, int track, const TPart &part, const TNoteList &notes);
bool CommitPartCtrls(const TTapeSong &song, int track, const TPart &part, int type, const TCtrlList &events,
                     const TInstrLib *library);
