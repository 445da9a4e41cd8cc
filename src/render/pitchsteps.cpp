/*
 * Converts between pitches and staff steps by splitting off the octave and looking up the rest in
 * a table. The two directions are not exact inverses: pitch to step first adds the staff type's
 * shift and reports an accidental, step to pitch knows neither.
 */
#include "render/pitchsteps.h"

#include "foundation/errors.h"

#include <array>
#include <string>

namespace {

constexpr std::array<uint8_t, 7> NaturalSemitones = {0, 2, 4, 5, 7, 9, 11};

// Step within the octave and accidental of each pitch class.
constexpr std::array<TDiatonicStep, 12> PitchClassSteps = {{
    {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0},
}};

}  // namespace

int32_t StaffTypePitchShift(int32_t staffType)
{
    switch (staffType) {
    case 3:
    case 5:
    case 9: return 12;
    case 4: return -12;
    case 13: return 24;
    case 14: return -24;
    default: return 0;
    }
}

uint8_t DiatonicStepToPitch(uint8_t step)
{
    // Step 28 gives octave 5 and pitch 60. Step 141 gives 254, the highest accepted; from step 142
    // the result exceeds 255.
    const int32_t octave = step / 7 + 1;
    const int32_t pitch = octave * 12 + NaturalSemitones[step % 7];
    if (pitch > 255)
        throw ERangeError(ErrorText(14242, "Notenstufe %1 liegt außerhalb des Tonumfangs", std::to_string(step)));
    return uint8_t(pitch);
}

TDiatonicStep PitchToDiatonicStep(uint8_t pitch, int32_t staffType)
{
    const int32_t written = pitch + StaffTypePitchShift(staffType);
    if (written < 0 || written > 255)
        throw ERangeError(ErrorText(14243, "Tonhöhe %1 liegt außerhalb des Notensystems", std::to_string(pitch)));
    // Pitch 61 without a shift gives octave 4 and class 1, so step 28 with a sharp.
    const int32_t octave = written < 12 ? 0 : written / 12 - 1;
    TDiatonicStep result = PitchClassSteps[size_t(written % 12)];
    result.Step = uint8_t(result.Step + octave * 7);
    return result;
}

TStepRange ClefStepRange(int32_t clef, int32_t valueClass)
{
    const bool longValue = valueClass <= 13;
    switch (clef) {
    case 0:
    case 3:
    case 4:
    case 8:
    case 9:
    case 11:
    case 12:
    case 15: return {longValue ? 32 : 30, 37};   // treble family
    case 2:
    case 5:
    case 10: return {18, 25};                      // bass family
    case 6: return {longValue ? 26 : 24, 31};      // alto
    default: return {longValue ? 24 : 22, 29};     // tenor
    }
}
