#pragma once
// Symbols and free texts of score arrangements in undo records (Kind 11
// SubKind 4, also nested Kind 8 records of that SubKind): the appliers and
// the routine with which operations record and apply one entry. Which list a
// record addresses follows from its fields: track -1 the arrangement's
// symbols; else part index -1 the symbols or free texts of the staff at the
// track field; else the symbols of the part (track 1 to 64, part index).
// Action codes: 6 inserted, 7 deleted, 8 changed (symbols), 13 inserted, 14
// deleted, 15 changed, 16 shifted by the record's offset (staff texts).
// Operations return a compound (Kind 0) holding a Kind 11 SubKind 0
// container of their SubKind 4 records, or add such containers to the
// compound they are given; every change is recorded and applied through the
// record, with the place of each entry, so undo restores the lists exactly.
// GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>

class TBarInfoAttribut;
class TCounter;
class TGraficCharCounter;
class TMarkedList;
class TStrCounter;
class TTapeClip;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;

// The action codes a score entry record keeps.
enum TScoreEntryAction : uint8_t {
    eaInsertSymbol = 6,
    eaDeleteSymbol = 7,
    eaChangeSymbol = 8,
    eaInsertText = 13,
    eaDeleteText = 14,
    eaChangeText = 15,
    eaShiftText = 16,
};

// The Kind 11 SubKind 4 applier: symbols by ApplyScoreSymbolRecord, staff
// texts by ApplyStaffTextRecord; 16 for other action codes.
TApplied ApplyScoreEntryRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyScoreSymbolRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyStaffTextRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
// A SubKind 4 record holds symbols that decide how lines are filled:
// repeats, line and page breaks, bar settings, bar-width marks.
bool EntriesFillLines(const TUndoBasisObject &record);

// A copy of the symbol or text goes into the record and the record's action
// is applied to it, with the record's place of it; false (nothing recorded)
// when the list the record addresses does not exist.
bool ScoreEntryEditInto(TTapeSong &song, TUndoNotenObject &record, const TCounter &entry);

// ---- Single edits (null when the list is not there or the action is
// another; compound text 13240) ----
// The arrangement's symbols: 6 inserts, 7 deletes the symbol; 8 gives the
// stored symbol at its tick with its glyph and position the symbol's
// length and second value and the bar settings (when given, else the
// symbol's own).
std::unique_ptr<TUndoBasisObject> DoSymbolEventEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                    const TBarInfoAttribut *barSettings,
                                                    const TGraficCharCounter &symbol);
// The symbols of the staff at the index: 6 inserts, 7 deletes.
std::unique_ptr<TUndoBasisObject> DoStaffSymbolEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                    const TGraficCharCounter &symbol, int32_t staffIndex);
// The symbols of the part (track 1 to 64, part index) as a score shows
// them: 6 inserts, 7 deletes.
std::unique_ptr<TUndoBasisObject> DoPartSymbolEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                   const TGraficCharCounter &symbol, int32_t partIndex,
                                                   int32_t track);
// The free texts of the staff: 13 inserts, 14 deletes the entry; 15 gives
// the stored entry equal to entry every field of changed.
std::unique_ptr<TUndoBasisObject> DoFreeTrackText(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                  const TStrCounter &entry, int32_t staffIndex,
                                                  const TStrCounter *changed = nullptr);

// ---- Ranges, pastes and moves (into the given compound) ----
// Every staff symbol and free staff text in [from, from + length) of every
// arrangement deleted.
void DeleteStaffContentInRange(TUndoBasisObject &record, TTapeSong &song, int32_t from, int32_t length);
// The arrangement's symbols in [from, end) deleted (text 13256).
void DeleteArrangementSymbolsInRange(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t end,
                                     int32_t from);
// After the staff symbol at the index (a one-bar repeat sign), the repeat
// signs (111) that follow it bar by bar, from the bar after next on, are
// deleted.
void RemoveFollowingRepeatSigns(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t staffIndex,
                                int32_t index);
// The clip's symbols and free texts of one copied staff (its print-track
// clip at clipStaff; -1: the one at staffIndex) into the staff at staffIndex,
// count times from start every length ticks (text 13243).
void PasteStaffContent(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t count,
                       int32_t length, int32_t start, int32_t staffIndex, const TTapeClip &clip,
                       int32_t clipStaff = -1);
// The clip's score symbols into the arrangement's symbols likewise.
void PasteArrangementSymbols(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t count,
                             int32_t length, int32_t start, const TTapeClip &clip);
// The marked staff texts (kinds 9 and 10) moved by dt ticks and dy
// (with gridMode, dy snaps the first text's position onto the grid and
// serves the following ones); with keep copies are placed and the marked
// texts stay. A text that would go before tick 0 stays. The marked items
// follow (text 13245).
void MoveMarkedStaffTexts(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t grid, int32_t dy,
                          int32_t dt, bool keep, bool gridMode, TMarkedList &marked);
// The marked staff symbols (kind 8) likewise; in grid mode dt moves the x
// offset on the grid and the tick stays (text 13254).
void MoveMarkedStaffSymbols(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t grid,
                            int32_t dy, int32_t dt, bool keep, bool gridMode, TMarkedList &marked);
