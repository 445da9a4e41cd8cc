#pragma once
// The band generator: a song's band song (the chord sheet with section,
// repeat and coda marks) laid out with the current style as intro,
// sections, repeat and last passes and coda on one track per style
// instrument, every part filled by the part generator. Everything is built
// aside and checked first; the song then changes in one undo step, or, when
// the marks do not form a structure, not at all. GUI thread only; no
// engine calls, no dialogs: callers show caption BandFaultCaption with text
// BandFaultTextBase + the fault code.
#include "styles/partgenerator.h"

#include <cstdint>
#include <memory>

class TInstrLib;
class TSongEdit;
class TStyleObject;
class TTapeSong;

// Arrangement modes: one first pass, one repeat pass, first and last pass,
// first, repeat and last pass (the repeat pass is the loop range).
enum TBandMode : uint8_t { bandA = 0, bandB = 1, bandAB = 2, bandABA = 3 };

inline constexpr int32_t BandFaultCaption = 12150;
inline constexpr int32_t BandFaultTextBase = 12430;
// Undo caption of a generation.
inline constexpr int32_t BandGenerateText = 5411;

// The faults of the band marks; the text of each is BandFaultTextBase + code.
enum TBandFault : int {
    bfNone = 0,
    bfNoEnd = 1,                    // the band bars run out without an end mark
    bfTooManySections = 2,          // a tenth section start
    bfSecondAlCoda = 3,             // a second al coda mark before the coda
    bfSecondCoda = 4,               // a second coda mark
    bfSectionInRepeat = 5,          // a section start or a coda mark inside a repeat
    bfRepeatMismatch = 6,           // a first ending outside a repeat, a repeat end without a begin
    bfNestedRepeat = 7,             // a repeat begin inside a repeat
    bfEndInRepeat = 8,              // an end mark inside a repeat
    bfEndBeforeSection = 10,        // an end mark before the first section
    bfAlCodaAfterCoda = 11,         // a second al coda mark after the coda
    bfSectionAfterCoda = 12,        // a section start after the coda
    bfEndingWithEnd = 13,           // a first ending and an end mark together
    bfSecondFirstEnding = 14,       // a second first ending in one repeat
    bfAlCodaWithoutCoda = 15,       // an al coda mark without a coda
    bfCodaBeforeSection = 17,       // a coda mark before any section after the intro
    bfAlCodaAfterEnding = 18,       // an al coda mark after a first ending inside a repeat
    bfStyleTimeCode = 19,           // a style whose bars are not 2/4, 3/4 or 4/4
};

// The bar length of a style's time code in sixteenths: 16 x numerator /
// denominator (8 for 2/4, 12 for 3/4, 6 for 3/8 ...).
int32_t StyleBarSixteenths(uint8_t timeCode);

struct TBandGeneration {
    int Fault = bfNone;
    // The applied edit of a generation; committing it makes the one undo
    // step, dropping it puts the song back. Null with a fault.
    std::unique_ptr<TSongEdit> Edit;
    TBandGeneration();
    TBandGeneration(TBandGeneration &&) noexcept;
    TBandGeneration &operator=(TBandGeneration &&) noexcept;
    ~TBandGeneration();
};

// Builds the accompaniment of the song's band song with the style in the
// mode. The library (optional) resolves the style instruments' references;
// one not found moves to the current output device, then to a piano (a
// drum set for drums), in the track only.
TBandGeneration BuildBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                          const TInstrLib *library = nullptr);
// BuildBand and the commit: the fault code, 0 when the song now holds the
// generation as one undo step.
int GenerateBand(TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                 const TInstrLib *library = nullptr);
