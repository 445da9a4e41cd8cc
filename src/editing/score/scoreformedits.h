#pragma once
// Edits the score windows make: a symbol or staff text of an arrangement's
// score. GUI thread only.
#include <cstdint>

class TCounter;
class TScoreData;
class TTapeSong;
class TUndoBasisObject;

// A song without arrangements gets its default one where a score view or
// its print first needs it: unrecorded and unpublished, as the view that
// asks lays it out. True when one was built.
bool EnsureShownScore(const TTapeSong &song);
// The zoom and scroll a page view keeps with the song's score: view state,
// unrecorded and unpublished.
void KeepScoreView(const TScoreData &score, int32_t zoom, int32_t scrollX, int32_t scrollY, double baseZoom);
// The memory of the undo records the song's store dropped let go; the
// song itself does not change.
void FreeDroppedUndo(const TTapeSong &song);

// A symbol or staff text of the arrangement's score (track -1: the global
// list, else the staff's) added, changed or removed by the action code of
// the score entry appliers, recorded into the compound as one score record
// with the text; false (nothing recorded) when the entry was refused.
bool DoScoreEntryEdit(TTapeSong &song, TUndoBasisObject &into, int32_t textId, int32_t arrangement, int32_t track,
                      uint8_t actionCode, const TCounter &entry);
