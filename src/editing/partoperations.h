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

class TInPartClip;
class TMidiCounterColl;
class TPart;
class TSysexCounterColl;
class TPartKeyInfos;
class TTapeSong;
class TUndoBasisObject;
class TUndoPartObject;

TApplied ApplyPartUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);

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

// ---- Parts moved, shifted and replaced ----
// SubKind 3 entries keep the other place of their part (track, start, end,
// first bar, bar count): every application moves the part there and keeps
// the place it left. SubKind 17 entries hold the parts of a track from a
// start tick on, exchanged as a whole with the track's at every application.

// ShiftPart: StartTaktNr += bars, PartStart and PartEnd += ticks.
void ShiftPart(TTapeSong &song, int32_t track, TPart &part, int32_t bars, int32_t ticks);
// Part-relative: every event list opens ticks at the tick (events at or
// after it move later) or closes [tick, tick + ticks) (events after it move
// earlier); DeletePartTime is the exact inverse of InsertPartTime.
void InsertPartTime(TTapeSong &song, TPart &part, int32_t ticks, int32_t tick);
void DeletePartTime(TTapeSong &song, TPart &part, int32_t ticks, int32_t tick);
// The part covers bars startBar .. startBar + barCount - 1 (from 0).
void SetPartBars(TTapeSong &song, TPart &part, int32_t barCount, int32_t startBar);
// A copy of the part moved by bars into track + trackOffset (its length in
// whole bars); null when the part is not in the track. Records nothing.
TPart *CopyPartToTrack(TTapeSong &song, int32_t track, int32_t trackOffset, const TPart &part, int32_t bars);

// Moves the part by bars to track + trackOffset, keeping its length in
// ticks (its events keep their offsets); SubKind 3 (text 13282). The caller
// checks the place first.
void DoMovePartToPlace(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t trackOffset,
                       int32_t bars, TPart &part);
// Several parts moved at once: one SubKind 3 record; the parts are taken out
// before any goes in, so parts moving into each other's places are found.
struct TPartMove {
    int32_t Track;
    TPart *Part;
};
void DoMovePartsToPlaces(TUndoBasisObject &compound, TTapeSong &song, const std::vector<TPartMove> &parts,
                         int32_t trackOffset, int32_t bars);
// Every part of the track starting after the tick moves by bars and ticks
// (SubKind 4, text 13282); false when none does (nothing added).
bool DoShiftPartsAfter(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks, int32_t bars,
                       int32_t tick);
void ShiftPartsAfterAllTracks(TUndoBasisObject &compound, TTapeSong &song, int32_t tick, int32_t ticks,
                              int32_t bars);
// Every part of the track with PartStart < tick < PartEnd: notes sounding
// across the tick cut, the part split at the bar line there ("New").
void DoSplitPartsAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t tick);
void SplitPartsAtAllTracks(TUndoBasisObject &compound, TTapeSong &song, int32_t tick);
// Every selected part that strictly contains the tick, split there: a new
// compound (text 13286); null when no selected part contains the tick.
std::unique_ptr<TUndoBasisObject> DoSplitSelectedParts(TTapeSong &song, int32_t tick);
// Joins the part at firstIndex with the one at secondIndex, which must be
// its neighbour (secondIndex = firstIndex + 1): the first grows up to the
// second when the bars between are free (SubKind 8), then the join
// (SubKind 11). False for other indexes (nothing done).
bool DoJoinParts(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t secondIndex,
                 int32_t firstIndex);
// A recording merged into the part: the part is replaced (SubKinds 2 and 1)
// by itself with the events added and its notes repaired up to its length
// less a 128th note.
void DoReplacePartContent(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TSysexCounterColl *sysex,
                          const TMidiCounterColl *ctrls, const TMidiCounterColl *notes, TPart &part);
// After a whole-song time-signature change: the single part of every track
// that holds one covers whole bars of the new grid, its events keeping
// their place in time (the part is replaced, SubKinds 2 and 1).
void AlignSinglePartsToBars(TUndoBasisObject &compound, TTapeSong &song);
// The part clip as a new selected part at the bar (from 1) of the track; an
// unused track is set up from the clip first (its header recorded), a track
// in use keeps its own settings. The new part, or null outside tracks 1 to 64 or bars.
TPart *DoNewPartFromClip(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TInPartClip &clip,
                         int32_t bar);

// Edits of a track's parts recorded as a whole: made before the edit, it
// copies the parts that end at or after the tick (and the one before them);
// Finish adds one SubKind 17 record that exchanges them with the parts the
// track holds then. Parts ending before the tick, except the last of them,
// must stay as they are.
class TPartTailSnapshot {
public:
    TPartTailSnapshot(TTapeSong &song, int32_t track, int32_t tick);
    ~TPartTailSnapshot();
    // False when nothing was there before or after (nothing added).
    bool Finish(TUndoBasisObject &compound);

private:
    TTapeSong &song_;
    int32_t track_;
    int index_ = 0;
    std::vector<std::unique_ptr<TPart>> before_;
};
// Replaces a part by an edited copy as one step (SubKinds 2 and 1): the
// part at its start is taken out and kept, the copy goes in.
void DoReplacePart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part,
                   std::unique_ptr<TPart> replacement);
