#pragma once
// Edits the score windows make: a symbol or staff text of an arrangement's
// score. GUI thread only.
#include <cstdint>

class TCounter;
class TTapeSong;
class TUndoBasisObject;

// A symbol or staff text of the arrangement's score (track -1: the global
// list, else the staff's) added, changed or removed by the action code of
// the score entry appliers, recorded into the compound as one score record
// with the text; false (nothing recorded) when the entry was refused.
bool DoScoreEntryEdit(TTapeSong &song, TUndoBasisObject &into, int32_t textId, int32_t arrangement, int32_t track,
                      uint8_t actionCode, const TCounter &entry);
