#pragma once
// Undoable edits of the band song (the chord sheet of the accompaniment):
// the chord of a slot, the section marks of a bar, band bars inserted,
// deleted and pasted, all chords transposed; with the Kind 13 applier.
//
// An operation returns a compound (Kind 0) holding one Kind 13 container
// (SubKind 0) whose items are TUndoBandObject records. Every item keeps the
// other state of what it changed and exchanges it with the song's at each
// application, so undo restores the band song exactly and redo the edited
// one: a chord item the slot's text and style, a mark item both mark bytes,
// an inserted or deleted bar the bar itself (taken out into the item while
// it is not in the song), a transposition the chords of every bar it
// changed. Band bars are addressed by their index in the band song (from 0);
// after a record ran, the band score is built anew. GUI thread only.
#include "editing/listedit.h"
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <string>

class TBandClip;
class TTapeSong;
class TUndoBasisObject;

// Kind 13: the container's items (or the record alone) in the direction's
// order.
TApplied ApplyBandUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
size_t BandRecordBytes(const TUndoBasisObject &record);

// Most band bars a band song holds (bar numbers are 16-bit).
inline constexpr int32_t MaxBandBars = 65535;
// Most repetitions a band-bar paste makes.
inline constexpr int32_t MaxBandPasteRepetitions = 49;

// The operations refuse bad input with ERangeError (a message) before they
// change anything: no band song, a bar or count outside the band song, a
// slot outside 1 to 4, a mark code or type outside its range.

// Slot 1 to 4 of the band bar at the index takes the text (cut to 20
// characters) and the style (text 13361); null when both are as they are.
std::unique_ptr<TUndoBasisObject> DoBandChordEdit(TTapeSong &song, int32_t barIndex, int32_t slot,
                                                  const std::string &text, uint16_t style);
// The type of DoBandBarFlag and DoBandBarFlag2.
enum TBandMarkEdit : int {
    bfSet = 1,
    bfClear = 2,
};
// Marks of the first byte (codes 0 intro, 1 repeat begin, 2 part start,
// 3 first ending, 4 coda) set (type 1) or cleared (type 2): setting intro
// clears part start and the other way round; clearing intro sets part
// start, clearing part start of bar 1 sets intro (texts 13364, 13365).
// Null when the marks stay as they are.
std::unique_ptr<TUndoBasisObject> DoBandBarFlag(TTapeSong &song, int type, int32_t barIndex, int32_t code);
// The second byte: codes 0 fine, 1 repeat end, 2 al coda.
std::unique_ptr<TUndoBasisObject> DoBandBarFlag2(TTapeSong &song, int type, int32_t barIndex, int32_t code);
// Type 1: count empty bars before bar (from 1; the bar after the last
// appends); type 2: bars bar .. bar + count - 1 deleted (texts 13362, 13363).
std::unique_ptr<TUndoBasisObject> DoBandBarsInsertDelete(TTapeSong &song, int type, int32_t bar, int32_t count);
// The clip's bars inserted before bar, repetitions times (1 to 49; text 13360).
std::unique_ptr<TUndoBasisObject> DoPasteBandBars(TTapeSong &song, int32_t bar, int32_t repetitions,
                                                  const TBandClip &clip);
// Every slot whose chord parses is transposed in the key at bar 0; the
// formatted chord becomes its text, the root name its second text (text
// 13366). Null when no slot changes.
std::unique_ptr<TUndoBasisObject> DoTransposeBand(TTapeSong &song, int32_t semitones, bool showH);

// A text dump of the band song's bars (number, marks, the four slots), one
// line a bar: the band song is in neither song form.
std::string BandSongDump(const TTapeSong &song);
