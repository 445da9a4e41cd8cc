#pragma once
// Diatonic steps: seven per octave, step 0 the C of MIDI pitch 12, so C4
// (pitch 60) is step 28. Note heads sit on steps; these convert between
// pitches and steps and give the step range of a staff for a clef.
#include <cstdint>

struct TDiatonicStep {
    uint8_t Step = 0;
    uint8_t Accidental = 0;   // 1: sharp (black keys are sharps of the step below)
    bool operator==(const TDiatonicStep &) const = default;
};

struct TStepRange {
    int32_t Low = 0;    // the bottom line (or the second line, for short values)
    int32_t High = 0;   // the top space
    bool operator==(const TStepRange &) const = default;
};

// Semitones added to a sounding pitch to get the written one on a staff of
// the type: +12 for types 3, 5 and 9, -12 for 4, +24 for 13, -24 for 14, else 0.
int32_t StaffTypePitchShift(int32_t staffType);

// The MIDI pitch of the natural note on the step. A pitch above 255 throws ERangeError.
uint8_t DiatonicStepToPitch(uint8_t step);

// The written step and accidental of a sounding pitch on a staff of the type.
// Pitches below 12 land on the steps of 12..23. A written pitch outside
// 0..255 throws ERangeError.
TDiatonicStep PitchToDiatonicStep(uint8_t pitch, int32_t staffType);

// The low and high step of a five-line staff with the clef, by which rests
// of the note-value class are placed: classes up to 13 (the eighth and longer
// values) get the higher low step, shorter values the lower one.
TStepRange ClefStepRange(int32_t clef, int32_t valueClass);
