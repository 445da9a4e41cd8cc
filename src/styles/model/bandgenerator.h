#pragma once
// The band generator: a song's band song (the chord sheet with section,
// repeat and coda marks) laid out with the current style as intro,
// sections, repeat and last passes and coda on one track per style
// instrument, every part filled by the part generator. Everything is built
// aside from the song and checked first: the result holds the new tracks,
// chord list and band state, which the caller puts into the song in one
// undo step, or, when the marks do not form a structure, the fault. GUI
// thread only; no engine calls, no dialogs: callers show caption
// BandFaultCaption with text BandFaultTextBase + the fault code.
#include "styles/model/partgenerator.h"

#include "song/document/banddata.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TInstrDef;
class TInstrLib;
class TStrCounter;
class TStyleObject;
class TTapeSong;
class TTrackHeader;

// Track 1 is the song's record track, which the song files keep for
// recording: style instrument i fills track FirstAccompanimentTrack + i.
inline constexpr int FirstAccompanimentTrack = 2;

// Arrangement modes: one first pass, one repeat pass, first and last pass,
// first, repeat and last pass (the repeat pass is the loop range).
enum TBandMode : uint8_t { bandA = 0, bandB = 1, bandAB = 2, bandABA = 3 };

inline constexpr int32_t BandFaultCaption = 12150;
inline constexpr int32_t BandFaultTextBase = 12430;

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

// A drum track: its track type and its staff (the drum staff).
inline constexpr uint8_t DrumTrackType = 1;
inline constexpr uint8_t DrumKeyType = 8;

// The instrument a track takes for the wanted one: that one where the
// library (optional) has it, else the same on the current output device,
// else that device's piano or, for drums, its drum set.
std::unique_ptr<TInstrDef> AccompanimentInstrument(const TInstrDef &wanted, bool drums, const TInstrLib *library);
// The drum set of the current output device, as a drum track takes it.
std::unique_ptr<TInstrDef> DrumSetInstrument(const TInstrLib *library);

// The bar length of a style's time code in sixteenths: 16 x numerator /
// denominator (8 for 2/4, 12 for 3/4, 6 for 3/8 ...).
int32_t StyleBarSixteenths(uint8_t timeCode);

// A track the generation fills: its number and its whole new header.
struct TGeneratedTrack {
    int TrackNr = 0;
    std::unique_ptr<TTrackHeader> Header;
};

// What a generation gives: the fault, or the tracks, the chord list of the
// laid-out song and the band state beside it (the band structure, the
// section numbers and first marks of the band bars, the loop range of the
// play block and the beat style).
struct TBandResult {
    int Fault = bfNone;
    std::vector<TGeneratedTrack> Tracks;
    std::vector<std::unique_ptr<TStrCounter>> Chords;
    TBandStructCollection Structure;
    std::vector<uint8_t> SectionNumbers;   // per band bar (its Reserved byte)
    std::vector<uint8_t> StartMarks;       // per band bar
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    int32_t LoopCount = 0;
    uint8_t BeatStyle = 0;
    // The band song's meter for the song's time signature (0 4/4, 1 3/4),
    // as a band song file beside the song must say.
    uint8_t BandMeter = 0;
    TBandResult();
    TBandResult(TBandResult &&) noexcept;
    TBandResult &operator=(TBandResult &&) noexcept;
    ~TBandResult();
};

// The tracks style instrument i fills: FirstAccompanimentTrack + i, for as
// many instruments as the song has tracks from there.
int AccompanimentTrackCount(const TStyleObject &style);

// A track's parts and what they hold as a number: two tracks of the same
// parts and events give the same number (the track's name, sound and
// settings left out). 0 for a track without parts.
uint64_t TrackPartsFingerprint(const TTrackHeader &track);

// What a generation with the style does to the song's tracks besides
// writing the instruments' tracks, judged by the fingerprints of the tracks
// generations wrote (TrackPartsFingerprint):
// - UserTracks: the instruments' tracks holding events that no generation
//   wrote; the generation removes them;
// - HiddenInstruments: active instruments (index, track) that get no track
//   because it is hidden, where the track is not named after the instrument
//   (the user's muting of an accompaniment track is meant);
// - StaleTracks: tracks after the instruments' tracks that hold a
//   generation's parts, which the generation empties;
// - OverOwnTracks: an instrument's track holds a generation's parts (the
//   song was generated before).
struct TBandTrackPlan {
    std::vector<int> UserTracks;
    std::vector<std::pair<int, int>> HiddenInstruments;
    std::vector<int> StaleTracks;
    bool OverOwnTracks = false;
};
TBandTrackPlan PlanBandTracks(const TTapeSong &song, const TStyleObject &style, const std::set<uint64_t> &generated);

// Lays out and generates the accompaniment of the song's band song with the
// style in the mode; the song is not changed. Where the band bars after the
// last chord hold nothing but the end mark, the song ends with that chord's
// bar, as if the end mark stood there. The library (optional)
// resolves the style instruments' references; one not found moves to the
// current output device, then to a piano (a drum set for drums), in the
// track only.
// The tracks of emptyTracks become unused, empty tracks in the result too.
TBandResult GenerateBandResult(const TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                               const TInstrLib *library = nullptr, const std::vector<int> &emptyTracks = {});
