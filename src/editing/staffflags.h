#pragma once
// The display flags of a staff that the score editors' gestures switch on in
// the gesture's own undo step: voices, verses, endings, chord symbols with
// their line's offset, karaoke texts and the hidden sign. Recorded in the
// print-section record (Kind 11 SubKind 4 of the table of kinds); undo puts
// the flags back exactly.
#include <cstdint>
#include <memory>

class TPrintTrackObject;
class TTapeSong;
class TUndoBasisObject;
class TUndoPrintSectionObject;

struct TStaffFlags {
    uint8_t Voices = 0;
    bool Strophen = false, Volten = false, Chords = false, Lyrics = false, NoSign = false;
    int32_t ChordOffset = 0;   // the chord line's offset (yChord)
    bool operator==(const TStaffFlags &) const = default;
};

TStaffFlags StaffFlagsOf(const TPrintTrackObject &staff);
// The staff at the index of the arrangement (-1 the working score) given the
// flags, as a record already applied; null when the staff is so already or
// does not exist.
std::unique_ptr<TUndoBasisObject> DoSetStaffFlags(TTapeSong &song, int32_t arrangement, int32_t index,
                                                  const TStaffFlags &flags);
// The record's flags and the staff's exchanged (the applier of SubKind 4).
void SwapStaffFlags(TPrintTrackObject &staff, TUndoPrintSectionObject &record);
