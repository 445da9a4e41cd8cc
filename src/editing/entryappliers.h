#pragma once
// Undo and redo of the texts (lyrics), symbols, meta events and system
// exclusive messages of a part and of the song's own system exclusive
// messages (Kinds 7, 8, 9 and 12), the single-entry routines that change
// them, and the routines for the free texts of a staff that the score
// operations use. Payload ticks count from the part's start.
//
// As with notes (editing/noteappliers.h) each routine sets the modified
// flag and, given the record's place, keeps what it takes out and where it
// stood among the entries of its tick, so that putting it back restores the
// list exactly. Entries are found again by their content.
#include "editing/undokinds.h"

#include <cstdint>

class TChangeStrCounter;
class TGraficCharCounter;
class TGraficCollection;
class TMetaStrCounter;
class TMetaStrCounterColl;
class TPart;
class TStrCounter;
class TStrCounterColl;
class TTapeSong;
class TUndoNotenObject;
class TUndoSysexMsg;
struct TUndoPlace;

TApplied ApplyTextUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplySymbolUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyMetaUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplySysexUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);

// ---- Texts of a list (the lyrics of a part, the free texts of a staff) ----
// The whole entry goes in, after the entries of its tick.
void InsertTextRecord(TTapeSong &song, TStrCounterColl &texts, const TStrCounter &entry,
                      TUndoPlace *place = nullptr);
// Takes out the entry with the tick, text, x offset, position and suffix code.
void DeleteTextRecord(TTapeSong &song, TStrCounterColl &texts, const TStrCounter &entry,
                      TUndoPlace *place = nullptr);
// The entry equal to the change's Other takes every field of its Entry; the
// two then change roles. False when the entry is not found. (The changes
// and swaps below keep in the place where the entry stands, so that the next
// application finds the same one among equal entries.)
bool ChangeTextRecord(TTapeSong &song, TStrCounterColl &texts, TChangeStrCounter &change,
                      TUndoPlace *place = nullptr);

// ---- Symbols ----
void InsertSymbolRecord(TTapeSong &song, TGraficCollection &symbols, const TGraficCharCounter &symbol,
                        TUndoPlace *place = nullptr);
// Takes out the symbol equal to the payload, else the first at its tick with
// its glyph code and vertical position.
void DeleteSymbolRecord(TTapeSong &song, TGraficCollection &symbols, const TGraficCharCounter &symbol,
                        TUndoPlace *place = nullptr);
// Exchanges length and second value, and the bar settings, with the symbol
// at the payload's tick with its glyph code and vertical position.
bool SwapSymbolRecord(TTapeSong &song, TGraficCollection &symbols, TGraficCharCounter &symbol,
                      TUndoPlace *place = nullptr);

// ---- Free texts of a staff: the print track at the staff index of the
// arrangement's score (nothing outside its print tracks) ----
TStrCounterColl *StaffTexts(TTapeSong &song, int32_t arrangement, int32_t staffIndex);
void InsertStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, const TStrCounter &entry,
                     TUndoPlace *place = nullptr);
void DeleteStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, const TStrCounter &entry,
                     TUndoPlace *place = nullptr);
// Moves the text found by the entry by the offset, not before tick 0, and
// returns the ticks it really moved; the entry takes the new tick, so the
// opposite shift by the returned ticks puts it back.
int32_t ShiftStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, int32_t offset,
                       TStrCounter &entry);
// ChangeTextRecord on the staff's texts: the text found by all its fields.
bool SwapStaffText(TTapeSong &song, int32_t arrangement, int32_t staffIndex, TChangeStrCounter &change,
                   TUndoPlace *place = nullptr);

// ---- Meta events of a list (a part's, the song's own) ----
void InsertMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &entry,
                      TUndoPlace *place = nullptr);
void DeleteMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &entry,
                      TUndoPlace *place = nullptr);
// The entry equal to current takes restore's data and meta type.
bool ChangeMetaRecord(TTapeSong &song, TMetaStrCounterColl &metas, const TMetaStrCounter &current,
                      const TMetaStrCounter &restore, TUndoPlace *place = nullptr);
// The same on a part's meta events.
void InsertMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &entry, TUndoPlace *place = nullptr);
void DeleteMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &entry, TUndoPlace *place = nullptr);
bool ChangeMetaRecord(TTapeSong &song, TPart &part, const TMetaStrCounter &current, const TMetaStrCounter &restore,
                      TUndoPlace *place = nullptr);

// ---- System exclusive messages (part null: the song's own list) ----
// A copy of the payload's message goes in; a new one before the messages of its tick.
void InsertSysexRecord(TTapeSong &song, TPart *part, const TUndoSysexMsg &payload, TUndoPlace *place = nullptr);
// Takes out the first message at the payload's tick with the payload's bytes.
void DeleteSysexRecord(TTapeSong &song, TPart *part, const TUndoSysexMsg &payload, TUndoPlace *place = nullptr);
// The list entry at the payload's index and the payload's entry change
// places; an entry of another tick goes where its tick puts it, and the
// payload's index follows it, so the list stays in tick order and the same
// call reverses the swap.
bool SwapSysexRecord(TTapeSong &song, TPart *part, TUndoSysexMsg &payload, TUndoPlace *place = nullptr);

// ---- Recording while changing, as the edit operations do: a copy of the
// payload added to the record and applied with its place ----
// The record's SubKind says what happens: 1 insert, 2 delete; for texts 3
// changes entry (as in the song) into other.
void TextEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TStrCounter &entry,
                  const TStrCounter *other = nullptr);
void SymbolEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TGraficCharCounter &symbol);
// SubKind 3: a pair, current (as in the song) then the new values.
void MetaEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TMetaStrCounter &entry,
                  const TMetaStrCounter *changed = nullptr);
// part null: the song's own list (the record's track -1).
void SysexEditInto(TTapeSong &song, TUndoNotenObject &record, TPart *part, const TUndoSysexMsg &payload);
