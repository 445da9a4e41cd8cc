#pragma once
// Undoable operations on parts and tracks as wholes: parts renamed, deleted
// in a range and moved to another bar or track, and tracks deleted. Records
// find parts by track and PartStart, never by pointer, so a part freed or
// replaced by a later record is never written through.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TTapeSong;
class TUndoBasisObject;

// The parts (track, PartStart) get the name: one compound (text 13291)
// holding a container with one name record (Kind 3 SubKind 6) per part,
// which swaps the names at every application. Null when no part is found.
std::unique_ptr<TUndoBasisObject> DoRenameParts(TTapeSong &song,
                                                const std::vector<std::pair<int32_t, int32_t>> &parts,
                                                const std::string &name);
// Every part of the track with start <= PartStart and PartEnd < end is taken
// out into one SubKind 2 record (text 13281) added to the compound; false
// when none qualifies (nothing added).
bool DoDeletePartsInRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t start, int32_t end);
// The part of the track starting at partStart moves to the bar (from 1) of
// the target track, keeping its length (its events keep their offsets):
// a deletion and a creation record (SubKinds 2 and 1), an unused target
// track set up first (its header recorded). Null when the part, the tracks
// or the bar are not there or the target bars are not free.
std::unique_ptr<TUndoBasisObject> DoMovePartToBar(TTapeSong &song, int32_t track, int32_t partStart,
                                                  int32_t targetTrack, int32_t bar);
// The track's parts go into a SubKind 2 record, then the whole track header
// (settings, instrument, mixer values, colour, voices) is kept in a Kind 2
// SubKind 1 record and the track is reset to an unused one. Into the
// compound (the tape view's text 13270); false for a track outside 1 to 64.
bool DoDeleteTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track);
