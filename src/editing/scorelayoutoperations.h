#pragma once
// Undoable changes of a score arrangement's layout: margins and staff
// distances, line adjustments and break marks, bars per line, the bars shown,
// the global-symbol display of a staff and voices below a staff's split key;
// with the appliers of score layout records (Kind 11 SubKinds 1, 2, 3 and 5)
// and of print-section records (Kind 14).
// Every change is a swap of the value the record holds with the score's, so
// that one call serves undo and redo. GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLineInfoObject;
class TScoreData;
class TTapeSong;
class TUndoBasisObject;

// The score data of an arrangement (-1 the working score) without making the
// song's default arrangement; null when there is none.
TScoreData *ArrangementScore(TTapeSong &song, int32_t arrangement);
const TScoreData *ArrangementScore(const TTapeSong &song, int32_t arrangement);

TApplied ApplyMarginUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);        // SubKind 1
TApplied ApplyLineLayoutUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);    // SubKind 2
TApplied ApplyLineBarCountUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);  // SubKind 3
TApplied ApplyShowHideBarsUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);  // SubKind 5
TApplied ApplyLineInfosUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);     // SubKind 14
TApplied ApplyPrintSectionUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);  // Kind 14

void SwapValues(int32_t &a, int32_t &b);
// The offset that puts the position on the delta's grid; 0 for a delta of 0.
int32_t SnapDelta(int32_t position, int32_t delta);

// The item codes of the margin and line-layout records.
enum TLayoutItem : uint8_t {
    liTopMargin = 1,
    liBottomMargin = 2,
    liLeftMargin = 3,
    liRightMargin = 4,
    liFirstHead = 5,
    liNextHead = 6,
    liFoot = 7,
    liSystemDistance = 8,
    liStaffFirst = 9,        // the staff's distances: yFirst, ySec, yNext, yChord, yText
    liStaffSecond = 10,
    liStaffNext = 11,
    liStaffChord = 12,
    liStaffText = 13,
    liLineLeft = 14,
    liBreakMark = 15,        // the break mark's offset; a mark of its own made where none is
    liLineRight = 16,
    liBreakMarkOffset = 17,  // the offset of a break mark that is there
    liLineBarMore = 18,
    liLineBarFewer = 19,
    liLineBarsFixed = 20,
    liEditorFirst = 21,      // the line editor's distances, as 9 to 13
    liEditorSecond = 22,
    liEditorNext = 23,
    liEditorChord = 24,
    liEditorText = 25,
    liStaffHeight = 26,
};
// Codes 1 to 4 the arrangement's margins, 5 to 8 the print section's head,
// foot and system distances (no staff needed), 9 to 13 the page distances
// of the staff at printTrack (yFirst, ySec, yNext, yChord, yText), 21 to 25
// its line-editor distances, 26 its height (TrackH). Null without the arrangement; without the
// staff a code of a staff changes nothing.
std::unique_ptr<TUndoBasisObject> DoChangeScoreMargin(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                      int32_t value, int32_t printTrack);
// The line's staff offsets (codes 9 to 13 for the staff at index), left (14)
// and right (16) adjustment, and the offset of the break mark at the tick
// index (15 and 17; delta 0 resets it: a mark of its own with no settings
// goes, a bar-settings mark stays).
std::unique_ptr<TUndoBasisObject> DoShiftLineLayout(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                    int32_t delta, int32_t index, int32_t lineIndex);
// The infos appended to the arrangement's line list, in order (the lines
// after the stored ones, as the layout shows them); null when there are none
// or no arrangement.
std::unique_ptr<TUndoBasisObject> DoAddLineInfos(TTapeSong &song, int32_t arrangement,
                                                 std::vector<std::unique_ptr<TLineInfoObject>> infos);
// Code 18 one bar more, 19 one fewer (while the line's bar count is not
// fixed), 20 the fixed bar count.
std::unique_ptr<TUndoBasisObject> DoChangeLineBarCount(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                       int32_t value, int32_t lineIndex);
// Song bars first..last shown in or taken out of the arrangement; the
// compound is made when record is null (texts 13239, 13238).
void DoShowHideBars(TTapeSong &song, std::unique_ptr<TUndoBasisObject> &record, int32_t arrangement, bool show,
                    int32_t firstBar, int32_t lastBar);
// The SubKinds of DoSetPrintSectionState and their states.
enum TStaffSettingKind : uint8_t {
    ssGlobalSymbols = 1,
    ssVolta = 2,
    ssChordSymbols = 3,
};
enum TStaffSettingState : int32_t {
    svOff = 0,
    svGlobalSymbols = 1,          // SubKind 1
    svGlobalSymbolsAndMeta = 2,
    svVolta = 1,                  // SubKind 2
    svChordSymbols = 1,           // SubKind 3: bits
    svGuitarGrips = 2,
};
// SubKind 1: the global-symbol state (0 off, 1 global symbols, 2 also from
// meta events) of the staff at index; SubKind 2: its volta flag (state 0 or
// 1), SubKind 3: its chord symbols (state bit 0) and guitar grips (bit 1);
// null when the staff is so already, and for any other SubKind.
std::unique_ptr<TUndoBasisObject> DoSetPrintSectionState(TTapeSong &song, uint8_t subKind, int32_t arrangement,
                                                         int32_t index, const std::string &text, int32_t state,
                                                         uint8_t further);
// Note-ons of the track below the split key take voice 4 in the
// arrangement; the changes go into the compound.
void AssignVoiceBelowSplit(TTapeSong &song, TUndoBasisObject &compound, int32_t track, int32_t arrangement,
                           uint8_t splitKey);
// Deleting an arrangement: editing/arrangementrecords.h.
