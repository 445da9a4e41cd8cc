#pragma once
// Single messages of a part's note list that belong to no note: a note-on
// that no note-off ends, a note-off that ends no note. A Kind 4 record of
// SubKind NoteListMsgSubKind holds them as TCtrlMsg payloads (kind 1
// inserted, 2 deleted) with part-relative ticks. The message taken out stays
// in the payload's place, so that undo puts back the same bytes, flags and
// attributes where they stood. GUI thread only.
#include <cstdint>
#include <memory>

class TPart;
class TTapeSong;
class TUndoNotenObject;

inline constexpr uint8_t NoteListMsgSubKind = 20;

// Takes the message (status and both data bytes) at the part-relative tick
// out of the part's note list; null when it is not there.
std::unique_ptr<TUndoNotenObject> DeleteNoteListMsg(TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                                                    uint8_t status, uint8_t data1, uint8_t data2);
// The message at the tick moved to newTick (kept within the part) with new
// data bytes: flags and attributes go with it. Null when it is not there or
// nothing would change.
std::unique_ptr<TUndoNotenObject> ChangeNoteListMsg(TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                                                    uint8_t status, uint8_t data1, uint8_t data2, int32_t newTick,
                                                    uint8_t newData1, uint8_t newData2);
// Runs payload index of such a record forwards (undo false) or backwards.
void ApplyNoteListMsgPayload(TTapeSong &song, TPart &part, TUndoNotenObject &record, int index, bool undo);
