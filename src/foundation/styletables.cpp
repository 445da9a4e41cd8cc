/*
 * Fixed name tables looked up by position, so the order of the strings is their meaning and a new
 * name in the middle would shift those after it. The sizes are repeated in the header and must
 * agree; a list shorter than its size compiles, but leaves null pointers at the end.
 */
#include "foundation/styletables.h"

const std::array<const char *, 16> CasmSectionNames = {
    "Main A", "Intro A", "Fill In AA", "Ending A", "Main B",  "Intro B",    "Fill In BB", "Ending B",
    "Main C", "Intro C", "Fill In CC", "Ending C", "Main D",  "Fill In BA", "Fill In DD", "",
};

// Byte 19 gives "7"; 34 and above lie past the end.
const std::array<const char *, 34> CasmChordTypeNames = {
    "Maj",      "Maj6",     "Maj7",      "M7#11",    "Madd9",     "M7(9)",     "M6(9)",
    "aug",      "min",      "m6",        "m7",       "m7b5",      "m(9)",      "m7(9)",
    "m7(11)",   "mM7",      "mM7(9)",    "dim",      "dim7",      "7",         "7sus",
    "7b5",      "7(9)",     "7(#11)",    "7(13)",    "7(b9)",     "7(b13)",    "7(#9)",
    "M7aug",    "7aug",     "1+8",       "1+5",      "sus4",      "1+2+5",
};

const std::array<const char *, 12> CasmNoteNames = {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
};

const std::array<const char *, 6> CtabNTTNames = {
    "Bypass", "Melody", "Chord", "Bass", "Mel_min", "Harm_min",
};

// Not interchangeable with the Ctab list: index 3 is "Bass" there and "Mel-min" here.
const std::array<const char *, 11> Ctb2NTTNames = {
    "Bypass",  "Melody",   "Chord",   "Mel-min", "Mel-min5", "Harm_min",
    "Harm_min5", "Nat_min", "Nat_min5", "Dorian", "Dor_min5",
};

const std::array<const char *, 3> GuitarNTTNames = {
    "All-Purpose", "Stroke", "Arpeggio",
};

const std::array<const char *, 6> RTRNames = {
    "Stop", "PitchShift", "PShiftToRoot", "Retrigger", "RetrToRoot", "NoteGen",
};
