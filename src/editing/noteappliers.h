#pragma once
// Undo and redo of the notes and the other channel messages of a part
// (Kinds 4, 5 and 6), and the single-entry routines with which the appliers
// and the edit operations change a part. A part is addressed by its track
// (1 to 64) and its index in the track's part list; payload ticks count
// from the part's start.
//
// Every routine sets the song's modified flag and changes the part
// completely or not at all (tick arithmetic is checked before anything
// moves). Given a place (TUndoPlace of the record), a routine that takes an
// event out keeps it there with its position among the events of its tick,
// and the routine that puts it back restores exactly that: the same message
// bytes, flags and attributes at the same position. Without a place a new
// event goes after the events of its tick.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TCtrlMsg;
class TMidiCounter;
class TMidiCounterColl;
class TMidiMsg;
class TNoteMsg;
class TPart;
class TTapeSong;
class TUndoBogenAttribut;
class TUndoNotenObject;
class TUndoShiftObject;
struct TUndoPlace;

TApplied ApplyNotesUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyCtrlUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
TApplied ApplyEmptyUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);

void MarkSongModified(TTapeSong &song);
// The part of a track (1 to 64) at an index of its part list; null outside.
TPart *RecordPart(TTapeSong &song, int32_t track, int32_t partIndex);

// ---- Notes ----
// Puts the note in: the note-on (0x90) at its start and the note-off at
// start + length, or the two messages the place holds.
void InsertNoteRecord(TTapeSong &song, TPart &part, const TNoteMsg &note, TUndoPlace *place = nullptr);
// As InsertNoteRecord with a place, the note-on taking the note's attributes
// rather than a copy: the place holds the note-on, and with it the
// attributes, once the note is taken out again.
void InsertNoteRecordTaking(TTapeSong &song, TPart &part, TNoteMsg &note, TUndoPlace &place);
// Counters that notes taken out emptied, left in their lists for notes put
// back at the same ticks: an edit that takes many notes out and puts them
// back (a move by a key) spares the lists their erases and inserts, then
// drops what stayed empty (DropEmptiedCounters).
struct TEmptiedCounters;
void DropEmptiedCounters(TEmptiedCounters &emptied);
struct TEmptiedCounters {
    struct TKept {
        TMidiCounterColl *List;
        int32_t Tick;
        TMidiCounter *Counter;
    };
    std::vector<TKept> At;
    // Those still empty go when the edit ends early.
    ~TEmptiedCounters() { DropEmptiedCounters(*this); }
};
// Takes out the note-on of the key at the start (of the note's velocity
// first) and the note-off of the key at start + length; without one there,
// the first note-off of the key after the start. With emptied, a counter
// the note empties stays, listed there.
void DeleteNoteRecord(TTapeSong &song, TPart &part, const TNoteMsg &note, TUndoPlace *place = nullptr,
                      TEmptiedCounters *emptied = nullptr);
// Exchanges velocity, off velocity, length, flags and attributes between the
// note of the key starting at the note's start and the payload, so that the
// payload then holds the values replaced. A length change moves the note-off.
void SwapNoteRecord(TTapeSong &song, TPart &part, TNoteMsg &note, TUndoPlace *place = nullptr);
// Exchanges the first bow of the payload's part and kind on the note of its
// key starting at its tick with the payload's copy.
void SwapNoteBowRecord(TTapeSong &song, TPart &part, TUndoBogenAttribut &bow);

// ---- Controllers and other channel messages ----
// The data 1 a message is matched by: the controller (0xB0) or key (0xA0); -1 any.
int ControllerOf(const TCtrlMsg &event);
// Puts the message in unless the same message (status and both data bytes)
// is at the tick; the message stored, or null. Undo's re-insertion: two
// values of one controller at a tick both come back (edits go through
// CtrlEditInto, which keeps one per status and data 1).
TMidiMsg *InsertCtrlRecord(TTapeSong &song, TPart &part, const TCtrlMsg &event, int controller,
                           TUndoPlace *place = nullptr);
// Takes out one message at the tick: the same message when it is there,
// else the first of the status with data 1 = controller (any for -1).
void DeleteCtrlRecord(TTapeSong &song, TPart &part, const TCtrlMsg &event, int controller,
                      TUndoPlace *place = nullptr);
// A changed message: the payload's data bytes are the values to put in,
// its previous data bytes those in the song (255 when not known yet, then
// the first message of the status and controller at the tick is taken). The
// message takes the payload's values; the payload keeps the values replaced
// as its data and the values put in as its previous data, so the same call
// reverses it. False when no message is found. The place keeps where the
// message stands, for the next application.
bool SwapCtrlValue(TTapeSong &song, TPart &part, TCtrlMsg &event, TUndoPlace *place = nullptr);

// ---- Kind 15 ----
// Moves the key of the record's note (and of its note-off and bows) by the
// offset when the new key lies in 1 to 127; the record's key follows.
void ShiftNoteKey(TTapeSong &song, TUndoShiftObject &record, int32_t offset);

// ---- Recording while changing, as the edit operations do ----
// Each adds a copy of the payload to the record (a Kind 4 or Kind 5 record
// addressing the part) and applies it with the record's place.
void InsertNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &note);
void DeleteNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &note);
// The same with the record's own note handed over instead of a copy made.
// The note-on put in takes the note's attributes (InsertNoteRecordTaking).
void InsertNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> note);
void DeleteNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> note,
                    TEmptiedCounters *emptied = nullptr);
// newValues: the note (start and key) with the values it is to take.
void ChangeNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TNoteMsg &newValues);
// songLength: where the note's note-off stands now, from its start, when the
// caller found it (-1: looked for).
void ChangeNoteInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, std::unique_ptr<TNoteMsg> newValues,
                    int32_t songLength = -1);
// A message of the status with the data 1 (the controller of a control
// change) stands at the part-relative tick.
bool HoldsCtrlAt(const TPart &part, int32_t tick, uint8_t status, uint8_t data1);
// The payload's kind byte says what happens: 1 insert, 2 delete, 3 change
// (for a change its data bytes are the new values; previous values 255).
// An insert where a message of its status and data 1 stands records and
// changes nothing, whatever its data 2.
void CtrlEditInto(TTapeSong &song, TUndoNotenObject &record, TPart &part, const TCtrlMsg &event);
