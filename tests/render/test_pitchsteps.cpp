/*
 * Checks the conversion between pitches and diatonic steps, seven to the octave, and the step
 * range given for a clef. Step 0 is pitch 12 and step 28 is pitch 60. Results that do not fit a
 * byte throw ERangeError instead of wrapping around.
 */
#include "foundation/errors.h"
#include "render/pitchsteps.h"

#include <gtest/gtest.h>

TEST(DiatonicSteps, StepsGiveTheNaturalPitch)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 12}, {28, 60}, {30, 64}, {34, 71}, {35, 72}, {38, 77}, {6, 23}};
    for (const auto &[step, pitch] : cases)
        EXPECT_EQ(DiatonicStepToPitch(step), pitch) << int(step);
    // 141 is 20 octaves and one step: 12 * 21 + 2 = 254. The next step would be 256, too large for
    // a byte.
    EXPECT_EQ(DiatonicStepToPitch(141), 254);
    EXPECT_THROW(DiatonicStepToPitch(142), ERangeError);
}

TEST(DiatonicSteps, PitchesGiveTheWrittenStepOnTheStaffType)
{
    // The expected pair is the step and whether it is raised: 61 is step 28 with a sharp. The
    // staff type first shifts the pitch by octaves: type 4 one down, type 13 two up. Pitches below
    // 12 get the steps of the octave above, so 5 gives 3.
    const struct {
        uint8_t pitch;
        int32_t staffType;
        TDiatonicStep expected;
    } cases[] = {
        {60, 0, {28, 0}},  {61, 0, {28, 1}},  {60, 4, {21, 0}},  {5, 0, {3, 0}},   {61, 3, {35, 1}},
        {64, 0, {30, 0}},  {66, 0, {31, 1}},  {71, 0, {34, 0}},  {70, 0, {33, 1}}, {60, 5, {35, 0}},
        {60, 9, {35, 0}},  {60, 13, {42, 0}}, {60, 14, {14, 0}}, {11, 0, {6, 0}},  {12, 0, {0, 0}},
        {127, 0, {67, 0}}, {24, 4, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PitchToDiatonicStep(c.pitch, c.staffType), c.expected)
            << int(c.pitch) << " on type " << c.staffType;
}

TEST(DiatonicSteps, WrittenPitchesOutsideTheByteRangeThrow)
{
    // The shift is 24 semitones: 10 - 24 is negative and 240 + 24 is 264, while 231 + 24 is
    // exactly 255.
    EXPECT_THROW(PitchToDiatonicStep(10, 14), ERangeError);
    EXPECT_THROW(PitchToDiatonicStep(240, 13), ERangeError);
    EXPECT_NO_THROW(PitchToDiatonicStep(231, 13));
}

TEST(DiatonicSteps, ClefStepRangeByClefFamilyAndValue)
{
    // From value class 14 on, the lower end drops by two steps for clefs 0, 6 and 7; the rows for
    // 2, 5 and 10 expect 18 to 25 on both sides of that limit.
    const struct {
        int32_t clef, valueClass;
        TStepRange expected;
    } cases[] = {
        {0, 8, {32, 37}},  {0, 13, {32, 37}}, {0, 14, {30, 37}},  {15, 19, {30, 37}}, {9, 1, {32, 37}},
        {2, 8, {18, 25}},  {5, 24, {18, 25}}, {10, 13, {18, 25}}, {6, 13, {26, 31}},  {6, 14, {24, 31}},
        {7, 8, {24, 29}},  {7, 22, {22, 29}}, {1, 0, {24, 29}},   {14, 13, {24, 29}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClefStepRange(c.clef, c.valueClass), c.expected) << c.clef << " / " << c.valueClass;
}
