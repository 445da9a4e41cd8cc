#pragma once
// The program-wide tick resolution: ticks per quarter note and the table of
// note and tuplet lengths derived from it. The MIDI engine reads the object
// in place by byte offset, so the layout below is fixed.
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct TTickerResolution {
    // Highest resolution whose dotted whole (6q) still fits 16 bits.
    static constexpr int32_t MaxPPQ = 10922;

    explicit TTickerResolution(int32_t q = 96);   // Create
    // Sets q and rebuilds the whole table (the minimum note length returns to
    // the sixteenth). q outside 1..MaxPPQ throws ERangeError.
    void SetPPQ(int32_t q);
    double MsPerTick(double tempo) const;   // (60000 / q) / tempo
    double TicksPerMs(double tempo) const;  // tempo / (60000 / q)

    uint32_t Header = 0;             // object header, no part of the table
    uint16_t DottedWhole;            //  4
    uint16_t Whole;                  //  6
    uint16_t WholeTriplet;           //  8
    uint16_t DottedHalf;             // 10
    uint16_t Half;                   // 12
    uint16_t HalfTriplet;            // 14
    uint16_t DottedQuarter;          // 16
    uint16_t Quarter;                // 18
    uint16_t QuarterTriplet;         // 20
    uint16_t DottedEighth;           // 22
    uint16_t Eighth;                 // 24
    uint16_t EighthTriplet;          // 26
    uint16_t DottedSixteenth;        // 28
    uint16_t Sixteenth;              // 30
    uint16_t SixteenthTriplet;       // 32
    uint16_t DottedThirtySecond;     // 34
    uint16_t ThirtySecond;           // 36
    uint16_t ThirtySecondTriplet;    // 38
    uint16_t DottedSixtyFourth;      // 40
    uint16_t SixtyFourth;            // 42
    uint16_t SixtyFourthTriplet;     // 44
    uint16_t Dotted128th;            // 46
    uint16_t Note128th;              // 48
    uint16_t Triplet128th;           // 50
    uint16_t FiveInWhole;            // 52  4q / 5
    uint16_t SevenInWhole;           // 54  4q / 7
    uint16_t NineInWhole;            // 56  4q / 9
    uint16_t TenInWhole;             // 58  4q / 10
    uint16_t ElevenInWhole;          // 60  4q / 11
    uint16_t FixedSmallLength;       // 62  always 6
    uint16_t Quarter2;               // 64  copy of the quarter
    uint16_t Whole2;                 // 66  copy of the whole
    uint16_t Q24;                    // 68  q / 24
    uint16_t Q24x6;                  // 70  (q / 24) * 6
    uint16_t Q32;                    // 72  q / 32, limited to 11 bits
    uint16_t MinNoteLength;          // 74  the sixteenth at each rebuild
    uint16_t PPQ;                    // 76  q
    uint16_t Reserved = 0;           // 78
    double MsFactor;                 // 80  60000 / q
    uint32_t Quarters40;             // 88  quarter * 40
    uint16_t Q6;                     // 92  q / 6

private:
    void Build(uint16_t q);
};

static_assert(std::is_standard_layout_v<TTickerResolution>);
static_assert(offsetof(TTickerResolution, DottedWhole) == 4);
static_assert(offsetof(TTickerResolution, Whole) == 6);
static_assert(offsetof(TTickerResolution, QuarterTriplet) == 20);
static_assert(offsetof(TTickerResolution, Sixteenth) == 30);
static_assert(offsetof(TTickerResolution, Triplet128th) == 50);
static_assert(offsetof(TTickerResolution, FiveInWhole) == 52);
static_assert(offsetof(TTickerResolution, ElevenInWhole) == 60);
static_assert(offsetof(TTickerResolution, FixedSmallLength) == 62);
static_assert(offsetof(TTickerResolution, Quarter2) == 64);
static_assert(offsetof(TTickerResolution, Q32) == 72);
static_assert(offsetof(TTickerResolution, MinNoteLength) == 74);
static_assert(offsetof(TTickerResolution, PPQ) == 76);
static_assert(offsetof(TTickerResolution, MsFactor) == 80);
static_assert(offsetof(TTickerResolution, Quarters40) == 88);
static_assert(offsetof(TTickerResolution, Q6) == 92);

// The one program-wide instance (96 ticks per quarter at start).
extern TTickerResolution TickerResolution;
