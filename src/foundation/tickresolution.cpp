/*
 * Derives a full table of note lengths from the ticks per quarter. The constructor and SetPPQ
 * share one range check before Build refills the table, so a refused value leaves the old table
 * intact. Lengths are whole ticks, rounded down. The tempo conversions use only MsFactor.
 */
#include "foundation/tickresolution.h"

#include "foundation/errors.h"

#include <string>

TTickerResolution TickerResolution;

namespace {

// One and a half times the length: 96 gives 144, and an odd 3 gives 4.
uint16_t Dotted(uint16_t plain) { return static_cast<uint16_t>(plain + (plain >> 1)); }
uint16_t Triplet(uint16_t plain) { return static_cast<uint16_t>(plain * 2 / 3); }

}   // namespace

TTickerResolution::TTickerResolution(int32_t q)
{
    SetPPQ(q);
}

void TTickerResolution::SetPPQ(int32_t q)
{
    // The limit keeps the longest entry in 16 bits: 6 * 10922 = 65532.
    if (q < 1 || q > MaxPPQ)
        throw ERangeError(ErrorText(14225, "Auflösung %1 liegt außerhalb von 1..%2 Ticks pro Viertel", std::to_string(q),
                                     std::to_string(MaxPPQ)));
    Build(static_cast<uint16_t>(q));
}

void TTickerResolution::Build(uint16_t q)
{
    Whole = static_cast<uint16_t>(4 * q);
    DottedWhole = Dotted(Whole);
    WholeTriplet = Triplet(Whole);
    Half = static_cast<uint16_t>(2 * q);
    DottedHalf = Dotted(Half);
    HalfTriplet = Triplet(Half);
    Quarter = q;
    DottedQuarter = Dotted(Quarter);
    QuarterTriplet = Triplet(Quarter);
    Eighth = q / 2;
    DottedEighth = Dotted(Eighth);
    EighthTriplet = Triplet(Eighth);
    Sixteenth = q / 4;
    DottedSixteenth = Dotted(Sixteenth);
    SixteenthTriplet = Triplet(Sixteenth);
    ThirtySecond = q / 8;
    DottedThirtySecond = Dotted(ThirtySecond);
    ThirtySecondTriplet = Triplet(ThirtySecond);
    SixtyFourth = q / 16;
    DottedSixtyFourth = Dotted(SixtyFourth);
    SixtyFourthTriplet = Triplet(SixtyFourth);
    // Below 32 ticks per quarter this is 0, and so are its dotted and triplet forms.
    Note128th = q / 32;
    Dotted128th = Dotted(Note128th);
    Triplet128th = Triplet(Note128th);

    FiveInWhole = static_cast<uint16_t>(4 * q / 5);
    SevenInWhole = static_cast<uint16_t>(4 * q / 7);
    NineInWhole = static_cast<uint16_t>(4 * q / 9);
    TenInWhole = static_cast<uint16_t>(4 * q / 10);
    ElevenInWhole = static_cast<uint16_t>(4 * q / 11);
    FixedSmallLength = 6;
    Quarter2 = Quarter;
    Whole2 = Whole;
    Q24 = q / 24;
    Q24x6 = static_cast<uint16_t>(Q24 * 6);
    Q32 = (q / 32) & 0x7FF;
    MinNoteLength = Sixteenth;
    PPQ = q;
    MsFactor = 60000.0 / q;
    // Needs 32 bits: 10922 * 40 is 436880.
    Quarters40 = uint32_t(Quarter) * 40;
    Q6 = q / 6;
}

double TTickerResolution::MsPerTick(double tempo) const
{
    // At 96 ticks MsFactor is 625, so tempo 120 gives about 5.2 ms per tick.
    return MsFactor / tempo;
}

double TTickerResolution::TicksPerMs(double tempo) const
{
    return tempo / MsFactor;
}
