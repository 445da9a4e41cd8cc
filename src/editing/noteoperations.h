#pragma once
// Undoable operations on the notes of parts: moving and copying marked score
// notes, inserting, deleting and changing lists of notes, deleting the note
// at a position, deleting and splitting the notes of a tick range, pasting a
// clip's notes, removing and re-aiming bows, and quantising a recorded take.
// Each changes the song through the note routines (editing/noteappliers.h)
// and records what it did as Kind 4 records, in the order it did it, in a
// compound record the caller owns and pushes.
//
// Notes are TNoteMsg with ticks relative to their part's start; a part is
// addressed by track (1 to 64) and part index. Tick lengths derive from the
// song's own resolution (ppQTickerRes). GUI thread only.
#include "editing/listedit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMarkedList;
class TMidiCounterColl;
class TNoteMsg;
class TPart;
class TPartClip;
class TScoreData;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;

using TNoteList = std::vector<std::unique_ptr<TNoteMsg>>;

// New values of the notes of the list that exist in the part (same start and
// key): velocity, off velocity, length, flags and attributes (SubKind 3,
// text 13314). Nothing is recorded when none matches.
void DoChangeNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track);
// The same with the notes handed over to the record instead of copied.
void DoChangeNotes(TUndoBasisObject &record, TNoteList &&notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track);
// Inserts the notes whose range is free for their key (SubKind 1, text
// 13312); a note reaching past the part's end joins the part with a next
// part that starts right after it first.
void DoInsertNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track);
// Removes the notes' bows in every arrangement, then the notes (SubKind 2,
// text 13313).
void DoDeleteNotes(TUndoBasisObject &record, const TNoteList &notes, TTapeSong &song, TPart &part,
                   int32_t partIndex, int32_t track);
// Type 1 insert, 2 delete, 3 change, into a new compound (text 13310, its
// Song set); null when the part is not in the track or the list is empty.
// The list is emptied.
std::unique_ptr<TUndoBasisObject> DoNoteListEdit(TTapeSong &song, int type, TNoteList &notes, TPart *part,
                                                 int32_t track);
void DoNoteListEditInto(TTapeSong &song, TUndoBasisObject &record, int type, TNoteList &notes, TPart *part,
                        int32_t track);

// The note of the key starting at the song tick, or one tick before it, with
// its own note-off (SubKind 2, text 13313); null when there is none.
std::unique_ptr<TUndoNotenObject> DoDeleteNoteAt(TTapeSong &song, int32_t track, uint8_t key, int32_t tick,
                                                 int32_t partIndex);
// The notes starting in [fromTick, fromTick + length) (song ticks): a
// container (SubKind 0) with their deletion; null when none.
std::unique_ptr<TUndoNotenObject> DeleteNotesInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick);
// Notes sounding across the part-relative tick become a piece up to the
// tick before it and one from it on; a note that would leave a piece
// shorter than a tick stays whole (container SubKind 0, text 13315).
void SplitNotesAt(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, TPart &part);
// The clip's notes at the song tick (text 13213); a note whose range is not
// free for its key is left out.
void PasteNotesToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part);
// Removes the bow (slur start or end) of the arrangement's attribute part
// between the note (part-relative tick, key) and its partner, on both notes.
void RemoveNoteBows(TUndoBasisObject &record, TTapeSong &song, int32_t attrPart, uint8_t key, int32_t tick,
                    int32_t partIndex, int32_t track);

// A note moved by DoMoveMarkedNotes: where it stood and where it went (song ticks).
struct TMovedNote {
    int32_t OldTrack = 0;
    int32_t OldTick = 0;
    uint8_t OldKey = 0;
    int32_t Track = 0;
    int32_t PartIndex = -1;
    int32_t Tick = 0;
    uint8_t Key = 0;
};
// Re-aims the bows of the moved note at their partners (SubKind 19, text 13303).
void FixMovedNoteBows(TUndoBasisObject &record, TTapeSong &song, const TMovedNote &moved,
                      const std::vector<TMovedNote> &movedNotes);

// How DoMoveMarkedNotes steps a note on an accordion staff (mode 2 steps as 1).
enum TTabMove : int {
    tmKeys = 0,             // by keys, as on any staff
    tmButtons = 1,          // to the button the key steps reach
    tmRowPair = 3,          // two rows in (step below 1) or out
    tmDirection = 4,        // the bellows direction: push for step 1, else pull
    tmDirectionAnyRow = 5,  // the bellows direction likewise, then a row that plays it
    tmRow = 6,              // to the first row (step below 1) or one row out
};
// Moves (move set) or copies the marked notes by ticks, key steps, staves
// and accidental steps, on accordion staves by the tablature mode (1 to 6).
// Every target is checked before a note goes: a note whose target has no
// staff or no free range for its key stays where it is. Parts are created
// or lengthened where a target lies outside every part. The marked items
// follow their notes.
void DoMoveMarkedNotes(TTapeSong &song, TUndoBasisObject &record, int32_t attrPart, TScoreData &score, bool move,
                       TMarkedList &marked, int32_t tickOffset, int32_t keyStep, int32_t staffOffset,
                       int32_t accidentalStep, int tabMode);

// The recording settings with which a take is quantised.
struct TQuantizeOptions {
    int Mode = 0;   // 0 eighths, 1 sixteenths, 2 eighth triplets, 3 and other quarters
    bool Automatic = false;        // mode 0: triplets where a beat holds all three
    bool QuantiseLengths = false;
    bool EighthLengths = false;    // lengths by eighths, else quarters
    bool Staccato = false;
    bool CutOverlaps = false;
};
// Quantises the note collection of a recorded take in place (records
// nothing); ticks relative to the part.
void QuantizeNotes(TTapeSong &song, const TPart &part, TMidiCounterColl &notes, const TQuantizeOptions &options);

// A copy of the notes without the marked ones (part-relative start and key).
std::unique_ptr<TMidiCounterColl> CopyNotesWithoutMarked(const TMidiCounterColl &notes, const TNoteList &marked);
