#pragma once
// The edits of the tape view and its arrangement that change the song, each
// recorded into the caller's compound undo record before or as it changes
// the song, through the edit operations and their records: the master volume
// change (Kind 1 SubKind 32), a controller value (Kind 5 SubKind 1), a track
// header (Kind 2 SubKind 4) and a whole track replaced by a track file (Kind
// 2 SubKind 6), the song's meta events and tempo entries (Kind 1), and the
// part and track set up for a recording (Kinds 3 and 2). The table of kinds
// runs them back and forth.
#include "editing/listedit.h"
#include "editing/trackoperations.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMetaStrCounter;
class TPart;
class TTapeSong;
class TTrackHeader;
class TUndoBasisObject;

// One item of a tempo list edit: the tick, the target tick of a move, the
// value and the value it replaced.
struct TTempoItem {
    int32_t Tick = 0;
    int32_t TargetTick = 0;
    int32_t Value = 0;
    int32_t Previous = 0;
};

// Records the song's MasterDelta and sets the new value.
void RecordMasterDeltaUndo(TTapeSong &song, TUndoBasisObject &compound, int32_t newValue);
// The controller message of the status and number with the old value at the
// part-relative tick takes the new value, recorded. False when not found.
bool ChangeCtrlValueWithUndo(TUndoBasisObject &compound, TTapeSong &song, int track, uint8_t newValue,
                             uint8_t oldValue, uint8_t controller, uint8_t status, int32_t tick, int partIndex);
// A copy of the track header's settings (text 13271): RecordTrackHeader of
// editing/trackoperations.h.
// The track replaced by the track of the file: read aside first, then
// swapped; the record holds the replaced track. A file that is no track file
// or a damaged one throws, naming the file, and the song stays as it was.
std::unique_ptr<TUndoBasisObject> ImportTrackWithUndo(TTapeSong &song, int track, const std::string &fileName);

// The song's own meta events: op 1 inserts the entry after those of its
// tick, 2 deletes the old one, 3 gives the old one the entry's text, 4 moves
// it (deleted, then inserted at its new tick). The record; none when the old
// entry is not in the song.
std::unique_ptr<TUndoBasisObject> DoMetaEdit(TTapeSong &song, uint8_t op, std::unique_ptr<TMetaStrCounter> entry,
                                             const TMetaStrCounter *old);
// Tempo entries: mode 1 replaces the entries from the first item's tick to
// the last's by the items, 2 removes them, 3 gives each item's tick the
// item's tempo (the item keeps the one replaced), 4 moves the entries of the
// items to their target ticks (all removed, then all inserted). The record;
// none for another mode or when nothing changed.
std::unique_ptr<TUndoBasisObject> TempoListEdit(TTapeSong &song, int mode, std::vector<TTempoItem> &items,
                                               const std::function<void(int32_t)> &setTempo = {});

// Recorded before a recording sets up an unused track, lengthens a part or
// after it created one.
void RecordTrackForSetUp(TUndoBasisObject &compound, TTapeSong &song, int track);
void RecordPartResize(TUndoBasisObject &compound, int track, const TPart &part);
void RecordNewPart(TUndoBasisObject &compound, int track, const TPart &part);
