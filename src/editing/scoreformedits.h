#pragma once
// Edits the score windows make: steps an operation already built, taken
// into the window's transaction, and the arrangement fields the score view
// form changes (name). GUI thread only.
#include "editing/songedit.h"

#include <cstdint>
#include <memory>
#include <string>

class TTapeSong;
class TUndoBasisObject;

// A step an operation made (already applied) committed as one edit; false
// (nothing pushed) when it holds nothing.
bool CommitStep(TTapeSong &song, std::unique_ptr<TUndoBasisObject> record);
// The items of an operation's compound moved into the edit's, the edit
// taking its text; nothing for a null record.
void TakeCompound(TSongEdit &edit, std::unique_ptr<TUndoBasisObject> record);

class TCounter;
// A symbol or staff text of the arrangement's score (track -1: the global
// list, else the staff's) added, changed or removed by the action code of
// the score entry appliers, recorded into the compound as one score record
// with the text; false (nothing recorded) when the entry was refused.
bool DoScoreEntryEdit(TTapeSong &song, TUndoBasisObject &into, int32_t textId, int32_t arrangement, int32_t track,
                      uint8_t actionCode, const TCounter &entry);
