#pragma once
// Undoable operations on the controllers (and other channel messages),
// system exclusive messages and meta events of parts: edits of the
// controller roll, the event list and the mixer, a single system exclusive
// or meta event, range deletes and clip pastes. They record Kind 5, 12 and 9
// records of what they did, and nothing for a request that changed nothing.
// Payload ticks count from the part's start; range ends are exclusive.
// A library and a sender given, changed controllers sound on the track's
// device.
// GUI thread only.
#include "editing/listedit.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCtrlMsg;
class TEditSender;
class TInstrLib;
class TMetaStrCounter;
class TPart;
class TPartClip;
class TSysexCounter;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;

// The calling editor of DoCtrlEdit.
inline constexpr uint8_t ControllerRollEditor = 11;
inline constexpr uint8_t EventListEditor = 5;

// Type 1 insert, 2 delete, 3 change, 4 move; each request says by its kind
// what happens to its message (1 inserted, 2 deleted, 3 changed, with the
// values before as previous data, 255 any). From the controller roll, more
// than one insert or delete first clears the range of the requests. With
// send clear, a changed message is sent on the track. An insert where a
// message of its status and data 1 stands is left out. Null when the part is
// not in the track.
std::unique_ptr<TUndoBasisObject> DoCtrlEdit(TTapeSong &song, uint8_t editor, int type,
                                             const std::vector<TCtrlMsg> &events, bool send, TPart *part,
                                             int32_t track, const TInstrLib *library = nullptr,
                                             TEditSender *sender = nullptr);
// Deletes the channel messages of the first request's status (and, by
// controller, its controller) from its tick to the last request's tick,
// both included; null when none.
std::unique_ptr<TUndoNotenObject> DeleteCtrlRange(TTapeSong &song, const std::vector<TCtrlMsg> &events,
                                                  bool byController, TPart &part, int32_t track);
// The message of the status and controller with the value at the tick takes
// the new value and is sent on the track as that controller.
void DoSetCtrlValue(TUndoBasisObject &record, TTapeSong &song, int32_t track, uint8_t newValue, uint8_t value,
                    uint8_t controller, uint8_t status, int32_t tick, int32_t partIndex, TPart &part,
                    const TInstrLib *library = nullptr, TEditSender *sender = nullptr);
// The part's channel messages in [fromTick, fromTick + length) (song ticks).
std::unique_ptr<TUndoNotenObject> DeleteCtrlsInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick);
// The clip's channel messages at tick (a song tick); one where a message of
// its status and data 1 stands is left out.
void PasteCtrlsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part);

// Type 1 insert, 2 delete, 3 change (the entry takes the place of the one at
// the index), 4 move (the entry at the index goes, the entry comes); part
// null: the song's own list. Null for other types or an index outside the list.
std::unique_ptr<TUndoBasisObject> DoSysexEdit(TTapeSong &song, int type, int32_t index, const TSysexCounter &entry,
                                              TPart *part, int32_t track);
std::unique_ptr<TUndoNotenObject> DeleteSysexInRange(TTapeSong &song, int32_t track, TPart &part, int32_t length,
                                                     int32_t fromTick);
void PasteSysexToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                      TPart &part);

// Type 1 insert, 2 delete, 3 change (entry into newEntry), 4 move.
std::unique_ptr<TUndoBasisObject> DoPartMetaEdit(TTapeSong &song, int type, const TMetaStrCounter &entry,
                                                 const TMetaStrCounter *newEntry, TPart &part, int32_t track);
