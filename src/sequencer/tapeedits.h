#pragma once
// The edits of the tape view and its arrangement that change the song, each
// recorded into the caller's compound undo record before or as it changes
// the song, in the song's record classes and kinds: the master volume change
// (Kind 1 SubKind 32), a controller value (Kind 5 SubKind 1), a track header
// (Kind 2 SubKind 4) and a whole track replaced by a track file (Kind 2
// SubKind 6). TapeUndo runs them back and forth.
#include <cstdint>
#include <memory>
#include <string>

class TPart;
class TTapeSong;
class TTrackHeader;
class TUndoBasisObject;

// Records the song's MasterDelta and sets the new value.
void RecordMasterDeltaUndo(TTapeSong &song, TUndoBasisObject &compound, int32_t newValue);
// The controller message of the status and number with the old value at the
// part-relative tick takes the new value, recorded. False when not found.
bool ChangeCtrlValueWithUndo(TUndoBasisObject &compound, TTapeSong &song, int track, uint8_t newValue,
                             uint8_t oldValue, uint8_t controller, uint8_t status, int32_t tick, int partIndex);
// A copy of the track header's settings (text 13271).
void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int track);
// The track replaced by the track of the file: read aside first, then
// swapped; the record holds the replaced track. A file that is no track file
// or a damaged one throws, naming the file, and the song stays as it was.
std::unique_ptr<TUndoBasisObject> ImportTrackWithUndo(TTapeSong &song, int track, const std::string &fileName);
