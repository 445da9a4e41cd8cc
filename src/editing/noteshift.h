#pragma once
// The key of one note moved by semitones (Kind 15, TUndoShiftObject): the
// note is found by its track, the start of its part and its start tick and
// key; the record's key follows the note, so undo shifts it back by the
// record's semitones. GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>

class TTapeSong;
class TUndoBasisObject;

// Kind 15: the shift made again (redo) or taken back (undo); nothing when
// the note is not found.
TApplied ApplyShiftUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);

// The note of the part (track, partStart) at the part-relative tick with
// the key, its note-off and its slur and tie end keys moved by the
// semitones (text 13314). Refused with ERangeError (nothing changed) when
// there is no such note, a key would leave 1 to 127, or a note of the new
// key starts at the tick; null for 0 semitones.
std::unique_ptr<TUndoBasisObject> DoShiftNoteKey(TTapeSong &song, int32_t track, int32_t partStart, int32_t tick,
                                                 uint8_t key, int32_t semitones);
