#pragma once
// The undo step of a note grid's edit: the old notes of a part taken out and
// the new ones put in, as one record of the song's store. The song window's
// note-editor form records the grids' edits through it; undo puts the song
// back exactly (the places of the messages taken out are kept).
#include "sequencer/notegridowner.h"

#include <memory>

class TTapeSong;
class TUndoBasisObject;

// Undo text of a replacement of a part's notes.
constexpr int32_t ReplacePartNotesText = 13310;

// Applies the edit to the part of the track and returns its record: a
// compound holding a notes record whose first item deletes the old notes
// and whose second inserts the new ones. Null when both lists are empty or the part is
// not a part of the track (nothing changes then).
std::unique_ptr<TUndoBasisObject> ReplacePartNotes(TTapeSong &song, int track, TPart &part, const TNoteList &newNotes,
                                                   const TNoteList &oldNotes);

// Applies the controller edit records (Kind 1 insert, 2 delete, 3 change) to
// the part of the track and returns the step; null when nothing applies.
std::unique_ptr<TUndoBasisObject> EditPartCtrls(TTapeSong &song, int track, TPart &part, const TCtrlList &events);
