/*
 * Moves one note of a part by semitones, along with its note-off and the end keys of its slurs and
 * ties. The operation checks the whole shift first, then fills a record and runs it through the
 * applier that undo and redo use, so the song is changed in one place. The record's key tells
 * where the note lies now, which is how the applier finds it again.
 */
#include "editing/noteshift.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "song/document/part.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/slurs.h"

namespace noteshift {

struct TShiftedNote {
    TMidiMsg *On = nullptr;
    TMidiMsg *Off = nullptr;
};

// Gives both pointers or neither: a result other than 1 or a missing note-off yields the empty
// pair, so testing On is enough.
TShiftedNote FindShiftedNote(TTapeSong &song, int32_t track, int32_t partStart, int32_t tick, int key)
{
    TShiftedNote note;
    TPart *part = PartStartingAt(song, track, partStart);
    int32_t onTick = 0, offTick = 0;
    if (!part || part->Notes->FindNoteStartingAt(tick, key, note.On, note.Off, onTick, offTick) != 1 || !note.Off)
        return {};
    return note;
}

template <class F>
void ForEachNoteBow(TMidiMsg &msg, F f)
{
    if (!msg.Attributes)
        return;
    for (int i = 0; i < msg.Attributes->Count(); ++i) {
        TMainAttribut *attribute = msg.Attributes->Attr(i);
        if (attribute->Type != akBogen && attribute->Type != akTie)
            continue;
        if (auto *bow = dynamic_cast<TBogenAttribut *>(attribute))
            f(*bow);
    }
}

// The sum comes in as 64 bits, so a huge semitone count cannot wrap round into the range.
bool KeyInRange(int64_t key)
{
    return key >= 1 && key <= 127;
}

// Tests the note and its bow ends before anything is changed.
bool ShiftFits(TShiftedNote &note, int32_t semitones)
{
    bool fits = KeyInRange(int64_t(note.On->Data1) + semitones);
    ForEachNoteBow(*note.On, [&](TBogenAttribut &bow) {
        fits = fits && KeyInRange(int64_t(bow.EndRelKey) + semitones) && KeyInRange(int64_t(bow.EndAbsKey) + semitones);
    });
    return fits;
}

// Needs ShiftFits first: Data1 is narrowed to a byte and would wrap unchecked.
void ShiftNote(TShiftedNote &note, int32_t semitones)
{
    note.On->Data1 = uint8_t(note.On->Data1 + semitones);
    note.Off->Data1 = note.On->Data1;
    ForEachNoteBow(*note.On, [&](TBogenAttribut &bow) {
        bow.EndRelKey += semitones;
        bow.EndAbsKey += semitones;
    });
}

}   // namespace noteshift

using namespace noteshift;

TApplied ApplyShiftUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *shift = dynamic_cast<TUndoShiftObject *>(&record);
    if (!shift || shift->Kind != ukShift)
        return {};
    TShiftedNote note = FindShiftedNote(song, shift->Track, shift->PartStart, shift->Tick, shift->Key);
    const int32_t semitones = undo ? -shift->Semitones : shift->Semitones;
    if (!note.On || !ShiftFits(note, semitones))
        return {};
    ShiftNote(note, semitones);
    // Key 60 moved by 5 is kept as 65; undo then looks for 65, shifts by -5 and stores 60 again.
    shift->Key = note.On->Data1;
    MarkSongModified(song);
    return {};
}

std::unique_ptr<TUndoBasisObject> DoShiftNoteKey(TTapeSong &song, int32_t track, int32_t partStart, int32_t tick,
                                                 uint8_t key, int32_t semitones)
{
    TShiftedNote note = FindShiftedNote(song, track, partStart, tick, key);
    if (!note.On)
        throw ERangeError(ErrorText(17773, "An dieser Stelle liegt keine Note der Tonhöhe %1.", std::to_string(key)));
    // Tested before the search for an occupied place, where a shift by 0 would find the note
    // itself.
    if (semitones == 0)
        return nullptr;
    if (!ShiftFits(note, semitones))
        throw ERangeError(ErrorText(17774, "Die Tonhöhe der Note läge außerhalb von 1 bis 127.", {}));
    if (FindShiftedNote(song, track, partStart, tick, int(key) + semitones).On)
        throw ERangeError(ErrorText(17775, "An derselben Stelle beginnt schon eine Note der neuen Tonhöhe.", {}));
    auto record = std::make_unique<TUndoShiftObject>(13314, 0, track, partStart, tick, key);
    record->Semitones = semitones;
    ApplyShiftUndo(song, *record, false);
    auto compound = NewCompound(13314);
    compound->Items.Add(std::move(record));
    return compound;
}
