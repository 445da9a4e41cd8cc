#pragma once
// What the style-section editor shows of a channel table and the changes it
// makes: note texts, the row texts of its list, the mute bits, the values
// its rule controls show and the conversion between the Ctab and the Ctb2
// layout. Each entry is read and converted by its own layout, whatever the
// list's layout marker says.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCASM_CtabList;
class TCtab_Data;

// Note n as the editor shows it: 60 gives "C3=60", 12 "-C1=12", 0 "-C2=0".
std::string CasmNoteText(int note);

// One text of a list row at its x position; right-aligned ones end there.
struct TCasmRowText {
    int X = 0;
    bool Right = false;
    std::string Text;
    bool operator==(const TCasmRowText &) const = default;
};
std::vector<TCasmRowText> CasmRowTexts(const TCtab_Data &entry);

// The autostart bit of the first chord-mute byte.
inline constexpr uint8_t AutostartBit = 0x04;

// Note mute: pitch classes C to B (0 to 11). Chord mute: chord types 0 to 33.
bool NoteSounds(const TCtab_Data &entry, int pitchClass);
bool ChordSounds(const TCtab_Data &entry, int chordType);
// The ticked notes as both note-mute bytes, each built from cleared bits.
void SetNoteMute(TCtab_Data &entry, const std::array<bool, 12> &ticked);
// The ticked chord types into the chord-mute bytes; the first byte keeps its
// bits 2 to 7.
void SetChordMute(TCtab_Data &entry, const std::array<bool, 34> &ticked);

// The value a rule control shows for a stored byte: outside the control's
// list it shows 0 (a bass-on NTT above 138 shows 128). The stored byte stays.
struct TShownRange {
    int NTR = 0;
    int NTT = 0;   // the list index, without the bass-on bit
    bool BassOn = false;
    bool Guitar = false;   // Ctb2 with NTR 2: the NTT list is the guitar one
    int RTR = 0;
    int HighestKey = 0;
};
TShownRange ShownCtabRange(const TCtab_Data &entry);
TShownRange ShownCtb2Range(const TCtab_Data &entry, int range);

// The entry in the Ctab layout, from its low range (a Ctab entry stays as it is).
void ConvertToCtab(TCtab_Data &entry);
// The entry in the Ctb2 layout, its three ranges from its Ctab block (a Ctb2
// entry stays as it is).
void ConvertToCtb2(TCtab_Data &entry);
// Every entry into the layout the list's marker does not name (a marker of
// 0 goes to Ctb2, any other to Ctab); the marker follows.
void ConvertStyleSections(TCASM_CtabList &list);

// Every field of the entry, both layouts' blocks included.
std::unique_ptr<TCtab_Data> WholeCopy(const TCtab_Data &entry);
