#pragma once
// Symbols and free texts of score arrangements in undo records (Kind 11
// SubKind 4, also nested Kind 8 records of that SubKind): the appliers and
// the routine with which operations record and apply one entry. Which list a
// record addresses follows from its fields: track -1 the arrangement's
// symbols; else part index -1 the symbols or free texts of the staff at the
// track field; else the symbols of the part (track 1 to 64, part index).
// Action codes: 6 inserted, 7 deleted, 8 changed (symbols), 13 inserted, 14
// deleted, 15 changed, 16 shifted by the record's offset (staff texts).
// The other operations on this material join this file later.
// GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>

class TCounter;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;

// The Kind 11 SubKind 4 applier: symbols by ApplyScoreSymbolRecord, staff
// texts by ApplyStaffTextRecord; 16 for other action codes.
TApplied ApplyScoreEntryRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyScoreSymbolRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyStaffTextRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);

// A copy of the symbol or text goes into the record and the record's action
// is applied to it, with the record's place of it; false (nothing recorded)
// when the list the record addresses does not exist.
bool ScoreEntryEditInto(TTapeSong &song, TUndoNotenObject &record, const TCounter &entry);
