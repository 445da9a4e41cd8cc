/*
 * Switches a staff's display flags and chord line offset through an undo record that is its own
 * inverse. DoSetStaffFlags packs the wanted flags into a new record and hands it to
 * SwapStaffFlags, which exchanges them with the staff's. From then on the record holds whatever
 * the staff does not show, so the same exchange serves undo and redo.
 */
#include "editing/staffflags.h"

#include "editing/scorelayoutoperations.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/undostore.h"

namespace {

// The record keeps the flags in State (bits 0-4, the chord offset from bit
// 16) and the voices in Spare.
int32_t StaffFlagBits(const TStaffFlags &f)
{
    // Strophen and Chords with ChordOffset -3 give 0xFFFD0005: the mask cuts the offset to its low
    // 16 bits, 0xFFFD, and 1 and 4 add up to 5.
    return (f.Strophen ? 1 : 0) | (f.Volten ? 2 : 0) | (f.Chords ? 4 : 0) | (f.Lyrics ? 8 : 0) | (f.NoSign ? 16 : 0) |
           int32_t(uint32_t(f.ChordOffset & 0xFFFF) << 16);
}

TStaffFlags StaffFlagsFromRecord(const TUndoPrintSectionObject &record)
{
    TStaffFlags f;
    f.Voices = record.Spare;
    f.Strophen = record.State & 1;
    f.Volten = record.State & 2;
    f.Chords = record.State & 4;
    f.Lyrics = record.State & 8;
    f.NoSign = record.State & 16;
    // The cast to int16_t brings the sign back: 0xFFFD becomes -3 again.
    f.ChordOffset = int16_t(uint32_t(record.State) >> 16);
    return f;
}

void PutStaffFlags(TPrintTrackObject &staff, const TStaffFlags &f)
{
    staff.Voices = f.Voices;
    staff.Strophen = f.Strophen;
    staff.Volten = f.Volten;
    staff.Chords = f.Chords;
    staff.Lyrics = f.Lyrics;
    staff.NoSign = f.NoSign;
    staff.yChord = f.ChordOffset;
}

}  // namespace

TStaffFlags StaffFlagsOf(const TPrintTrackObject &staff)
{
    TStaffFlags f;
    f.Voices = staff.Voices;
    f.Strophen = staff.Strophen;
    f.Volten = staff.Volten;
    f.Chords = staff.Chords;
    f.Lyrics = staff.Lyrics;
    f.NoSign = staff.NoSign;
    f.ChordOffset = staff.yChord;
    return f;
}

void SwapStaffFlags(TPrintTrackObject &staff, TUndoPrintSectionObject &record)
{
    // Read before the staff is overwritten, as the record takes these values afterwards.
    const TStaffFlags old = StaffFlagsOf(staff);
    PutStaffFlags(staff, StaffFlagsFromRecord(record));
    record.State = StaffFlagBits(old);
    record.Spare = old.Voices;
}

std::unique_ptr<TUndoBasisObject> DoSetStaffFlags(TTapeSong &song, int32_t arrangement, int32_t index,
                                                  const TStaffFlags &flags)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    TPrintTrackObject *staff = score && score->PrintSection && score->PrintSection->PrintTrackList
                                   ? score->PrintSection->PrintTrackList->TrackAt(index)
                                   : nullptr;
    // An offset outside 16 bits is refused because packing would change it: 40000 would come back
    // as -25536.
    if (!staff || StaffFlagsOf(*staff) == flags || flags.ChordOffset < -32768 || flags.ChordOffset > 32767)
        return nullptr;
    auto record = std::make_unique<TUndoPrintSectionObject>(13400, ukPrintSection, 4);
    record->Arrangement = arrangement;
    record->SectionIndex = index;
    record->State = StaffFlagBits(flags);
    record->Spare = flags.Voices;
    SwapStaffFlags(*staff, *record);
    return record;
}
