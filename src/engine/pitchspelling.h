#pragma once
// Pitch spelling: the key-accidental table of a staff (what the key
// signature and the accidentals written so far in the bar put in force at
// each staff position), the spelling of a pitch in a key, and the spelling
// of a chord's notes with the accidentals they print.
//
// Staff positions are diatonic steps, octave x 7 + step (C4 = 28), 70
// positions (10 octaves). Key numbers: 0 C, 1 C#, 2 Db, 3 D, 4 Eb, 5 E, 6 F,
// 7 F#, 8 Gb, 9 G, 10 Ab, 11 A, 12 Bb, 13 and 14 B, 15 Cb.
#include <array>
#include <cstdint>
#include <span>

class THarmonicaLayout;
class TNoteItem;

// Per staff position: 0 nothing in force, 1 sharp, 2 flat, 3 natural (only
// while a bar is built, in the working table).
using TKeyAccidentals = std::array<uint8_t, 70>;
inline constexpr int32_t HighestPosition = 69;

inline constexpr uint8_t acNone = 0, acSharp = 1, acFlat = 2, acNatural = 3;

// The key signature's accidentals in every octave; keys above 15 give none.
void FillKeyAccidentals(TKeyAccidentals &table, int32_t key);
// Db, Eb, F, Gb, Ab, Bb and Cb.
bool IsFlatKey(int32_t key);

// A pitch as written: staff position, the accidental of its spelling (0, 1
// sharp, 2 flat) and the table it was spelt with (1 sharp, 2 flat).
struct TSpelledPitch {
    int32_t Position = 0;
    uint8_t Accidental = acNone;
    uint8_t SpellingClass = 1;
    bool operator==(const TSpelledPitch &) const = default;
};

// The spelling of a written key (0..127) in the staff key; enharmonic
// swaps the spelling for its other name (a note attribute's Sign).
// Positions above 69 count as 69; a spelling that would fall below the
// lowest octave is written with the plain name instead.
TSpelledPitch SpellPitch(int32_t key, int32_t staffKey, bool enharmonic);

// The key of music whose pitch classes sound for these weights (C = 0),
// by the best match with the major and minor key profiles: a major key, or
// the relative major of a minor one, as a key number (flats for Db, Ab, Eb
// and Bb; F sharp, B); -1 without weights.
int32_t EstimateKey(const std::array<double, 12> &weights);

// The accidental a note prints against the state in force at its position
// (table of states and alterations); forced shows it even when in force.
uint8_t AccidentalAgainst(uint8_t state, uint8_t accidental, bool forced);

// What SpellChord needs of the staff and the bar.
struct TSpellingContext {
    uint8_t StaffType = 0;
    bool NoSign = false;
    int32_t AbsTrans = 0;        // semitones from sounding to written
    int32_t StaffKey = 0;        // the key of the bar on the staff
    int32_t SpellingKey = -1;    // the key notes are spelt in, when not the staff key
    bool FirstBarOfLine = false;
    int32_t Part = 0;            // arrangement number of the note attributes
    // Harmonica staves (type 12): the staff's accordion layout and its
    // alternate-score flag.
    const THarmonicaLayout *Layout = nullptr;
    bool AlternateScore = false;
};

// Staff types whose keys are mapped already and that never print an accidental.
bool StaffTypeKeepsKeys(uint8_t staffType);   // drum 8, tablature 11, harmonica 12

// Spells the notes of one chord (items in chord order, higher keys first):
// sets each item's Step and Accidental and updates the working table so that
// an accidental holds for the rest of the bar. flags receives each note's
// spelling class where the note records it. On harmonica staves the notes
// take their buttons, push/pull of the chord's first note, neighbour and
// marking codes and row markers instead.
void SpellChord(std::span<TNoteItem *const> chord, std::span<uint8_t> flags, TKeyAccidentals &working,
                const TSpellingContext &context);
