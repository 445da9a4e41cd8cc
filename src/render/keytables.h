#pragma once
// Fixed tables of keys, time signatures, transpositions and beat groupings,
// shared by the score engine and the dialogs. Texts are code-page strings.
#include <cstdint>
#include <string>
#include <vector>

// Key numbers 0..18: C, C#, Db, D, Eb, E, F, F#, Gb, G, Ab, A, Bb, H, B, Cb,
// D#, G#, A#.
constexpr int32_t KeyCount = 19;
// Time signatures 0..24: 2/2, 3/2, 4/2, 1/4 .. 11/4, 2/8 .. 12/8.
constexpr int32_t TimeSignatureCount = 25;
constexpr int32_t TransposeLineCount = 49;

struct TTimeSignature {
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    bool operator==(const TTimeSignature &) const = default;
};

// Sets name to the two-character name of a key 0..18 ("C ", "C#", ...);
// other numbers leave it unchanged. The second value is not used.
void GetKeyName(int32_t key, int32_t unused, std::string &name);
// The name of a key 0..18 as the user writes chord roots: B major (keys 13
// and 14) is "H" where the note is called H (setting 1727), else "B"; the
// other keys as GetKeyName gives them, without the padding blank. Empty for
// other numbers.
std::string KeyNameOf(int32_t key, bool noteH);
// A MIDI pitch 0..127 as a reader names it: the note and its octave, middle
// C (60) "C4"; B natural "H" where the note is called H. Empty outside 0..127.
std::string PitchNameOf(int32_t pitch, bool noteH);

// Width of the key signature in layout units. Values of 16 and more count
// 16 less (16..31 give the widths of keys 0..15, 32..34 those of 16..18);
// values ending outside 0..18 give 0.
int32_t KeySignatureWidth(uint8_t key);

// The index of a time signature: denominator 2 gives numerator - 2, 8 gives
// numerator + 12, others numerator + 2; results outside 0..24 give 5 (3/4).
int32_t TimeSignatureIndex(int32_t numerator, int32_t denominator);
// The time signature of an index 0..24; other indexes give 4/4.
TTimeSignature TimeSignatureOfIndex(int32_t index);

// The 49 lines of the transposition choice; line i stands for 24 - i
// semitones and names the key of the instruments it is for. Where B natural is
// called H (noteH) the lines are the language's, with B natural named "H";
// otherwise every key has its international name (B, Bb, Eb).
void FillTransposeList(std::vector<std::string> &lines, bool noteH);

// The grouping text of a choice for a meter of the numerator (5, 6, 7, 9, 10,
// 11); other numerators and choices beyond the meter's list give "".
void GetBarGroupingText(int32_t numerator, int32_t choice, std::string &text);
// Replaces the lines with the groupings offered for the time-signature index
// (5/4, 6/4, 7/4, 9/4, 10/4, 11/4 and their eighth forms); false, and no
// lines, for any other index.
bool FillBarGroupingList(std::vector<std::string> &lines, int32_t timeSignatureIndex);

// Vertical offset, in tenths of a staff step, of a staff shown shifted by n
// semitones: negative for a shift upwards, positive for 0 and downwards.
int32_t SemitoneShiftOffset(int32_t n);
