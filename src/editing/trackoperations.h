#pragma once
// Undoable operations on track headers and the applier of track records
// (Kind 2). This file holds what the part and note operations need: keeping
// a track's settings before they change, setting a track up, and swapping
// kept settings back; the other track operations join it later.
// GUI thread only.
#include "editing/undokinds.h"

#include <cstdint>
#include <memory>
#include <string>

class TInstrDef;
class TTrackHeader;
class TTapeSong;
class TTrackInfos;
class TUndoBasisObject;
class TUndoTrackObject;

TApplied ApplyTrackUndo(TTapeSong &song, TUndoBasisObject &record, bool undo);

// Before a caller changes a track's settings: a SubKind 4 record (text
// 13271) with the track's present settings goes into the compound.
void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int32_t track);
// Sets the modified flag and the track up (TTrackHeader::Setup); without an
// instrument the piano of the current output device.
void SetupTrack(TTapeSong &song, int32_t track, const std::string &name, bool showInMainScore,
                const TInstrDef *instrument, uint8_t channel, uint8_t volume, uint8_t condition, uint8_t trackType);
// Exchanges the track settings the record's entries hold with the tracks'
// (SubKind 4), so that the same call undoes itself.
void SwapTrackSettings(TTapeSong &song, TUndoTrackObject &record);
// SubKind 6: the track the record holds and the song's exchange places
// (TUndoTrackSwapObject; nothing for a record without a track).
void SwapWholeTrack(TTapeSong &song, TUndoTrackObject &record);

class TInstrLib;
class TPart;
struct TInstrResolution;

// An unused track as in a new song: no name, type 2, no instrument (the
// piano), volume 0, condition 1, channel 0, not selected.
void ResetTrack(TTapeSong &song, int32_t track);
// The copied track (settings and parts) into the track, which must be
// unused or without parts: a compound (text 13272) with the target's
// header and each part's creation; null otherwise.
std::unique_ptr<TUndoBasisObject> DoPasteTrack(TTapeSong &song, int32_t track, const TTrackHeader &source);
// The instrument written into the program change (and bank selects) at the
// start of the track's first part, as the device sends its bank: the part is
// replaced as one step. Nothing without parts or without a program change
// within the first whole note.
void DoTrackInstrumentToPart(TUndoBasisObject &compound, TTapeSong &song, int32_t track,
                             const TInstrResolution &instrument);
// Removes the track's lyrics of verse line and above in bars firstBar to
// lastBar (from 0): each part that loses any is replaced (one step).
void RemoveLyricsInBars(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t lastBar,
                        int32_t firstBar, int32_t line);

class TNotenMapList;
// The melody notes of bars firstBar to lastBar (from 0) of the source track
// become verse-1 syllables of the target track through the first note map
// named "Brindo" of the maps: each tick's note keys (the first six, in
// ascending order) give the map's texts, each followed by a blank. The
// target's staff in the score arrangement shows one verse through the map
// in "Arial Black" (its settings kept in a Kind 2 SubKind 7 record); each
// target part that gets syllables is replaced (one step). Nothing without
// the map, the arrangement or the target's staff there.
void DoNotesToLyrics(TUndoBasisObject &compound, TTapeSong &song, int32_t arrangement, int32_t lastBar,
                     int32_t firstBar, int32_t sourceTrack, int32_t targetTrack, const TNotenMapList *maps);
