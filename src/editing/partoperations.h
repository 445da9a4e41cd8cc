#pragma once
// Undoable operations on parts as objects, their primitives and the applier
// of part records (Kind 3). A record finds its parts again by track and
// PartStart, never by list index or pointer. This file holds what the note
// and global operations need: creating a part (setting up an unused track
// first), making sure a bar lies in a part, lengthening, joining and
// splitting, transposing; the other part operations join it later.
//
// Bars are counted from 0 as a part's StartTaktNr; ticks are song ticks.
// GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPart;
class TPartKeyInfos;
class TTapeSong;
class TUndoBasisObject;
class TUndoPartObject;

TApplied ApplyPartUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);
// The bits a part record gives its views.
uint32_t PartRecordBits(const TUndoBasisObject &record);

// ---- Primitives: each sets the song's modified flag ----
void AddPartToTrack(TTapeSong &song, int32_t track, std::unique_ptr<TPart> part);
// The part taken out of the track without freeing it; null when it is not there.
std::unique_ptr<TPart> RemovePartFromTrack(TTapeSong &song, int32_t track, const TPart &part);
// The part of the track starting at the tick; null when none.
TPart *PartStartingAt(TTapeSong &song, int32_t track, int32_t partStart);
// Bar count plus bars (negative shortens); PartEnd the tick before the bar after it.
void MovePartBy(TTapeSong &song, TPart &part, int32_t bars);
void ShrinkPartBy(TTapeSong &song, TPart &part, int32_t bars);
// The tick before the bar that follows the part's bars.
int32_t PartEndOfBars(TTapeSong &song, const TPart &part);

// Keys of a part's notes: one per note message, two per bow (its end keys),
// in the order of the notes. Setting exchanges them with the part's, so
// that the same call undoes itself; nothing changes when the counts differ.
std::vector<int32_t> PartNoteKeys(const TPart &part);
bool SwapPartNoteKeys(TTapeSong &song, TPart &part, std::vector<int32_t> &keys);
// Transposes the part's notes and keeps the keys they had in the entry.
void TransposePartNotes(TTapeSong &song, TPart &part, int32_t semitones, TPartKeyInfos &entry);

// ---- Operations: their records go into the compound given ----
// Creates the part (set up first when the track is unused: its header
// recorded, "Track n", a free channel, volume 100, the default instrument),
// adds it selected and records its creation (SubKind 1).
TPart *DoNewPart(TUndoBasisObject &compound, TTapeSong &song, int32_t startTick, const std::string &name,
                 int32_t barCount, int32_t startBar, int32_t track, int32_t endTick);
// The part holding the start of the bar. Otherwise a part before it grows up
// to the next part's first bar (or endBar) and is returned when it grew, or a
// part "New" is made from startBar up to there; the compound is created for
// that (texts 13287 and 13280). Null when nothing holds the bar.
TPart *DoEnsurePartAtBar(std::unique_ptr<TUndoBasisObject> &compound, TTapeSong &song, int32_t track,
                         int32_t endBar, int32_t startBar, int32_t bar);
// Lengthens (bars > 0, not into the next part of the track) or shortens
// the part (to one bar at least); SubKind 8. Nothing for 0 bars.
void DoMovePart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t bars, TPart &part);
// For callers that change a part themselves. Before its bar count and end
// change: a SubKind 8 record that restores both (the bars gained are taken
// at the first undo). After the part was added to the track: SubKind 1.
void RecordPartBarsBefore(TUndoBasisObject &compound, int32_t track, const TPart &part);
void RecordCreatedPart(TUndoBasisObject &compound, int32_t track, const TPart &part);
// Joins the part with the next one of the track (SubKind 11): the two parts
// are kept whole in the record; the joined part is returned (null when the
// part has no next part starting right after it).
TPart *DoJoinWithNextPart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part);
// Splits the part at the bar line nearest the tick (SubKind 12), the new
// part named; the part that now starts at the split, or null.
TPart *DoSplitPartAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                   const std::string &name);
