#pragma once
// The part generator: writes one accompaniment part of one style
// instrument bar by bar. Each bar takes a pattern chosen by the bar's place
// in its part; drum patterns are copied, harmony patterns are fitted to the
// chord that sounds (voicing.h). Pattern ticks count 96 to the quarter and
// scale to the song's resolution. Events are stored relative to the part's
// start and never reach beyond its end. GUI thread only.
#include "notation/chords.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

class TBandSong;
class TBandStructCollection;
class TPart;
class TPattern;
class TStrCounterColl;
class TStyleInstr;
class TStyleObject;
class TTaktArtListe;

// The one random source of a generation run: the program seeds it from the
// clock, tests with a fixed seed.
using TGenRandom = std::mt19937;

// Section kinds of generated parts (the part's GridByte).
enum TPartSectionKind : uint8_t {
    skIntro = 1,
    skFirstPass = 6,
    skRepeatPass = 8,
    skEndingFirst = 23,   // an ending played with first-pass patterns
    skEndingRepeat = 24,  // an ending played with repeat-pass patterns
};

// The generator kind (0 intro, 1 first, 2 repeat, 3 and 4 endings) of a
// part's section kind; any other kind counts as 1.
int GeneratorKindOf(uint8_t sectionKind);

// The voicing state of one harmony instrument through one run, kept per
// section kind (intro, first, repeat, ending) so that a section played again
// goes on where its previous occurrence ended.
struct TGenInfo {
    uint8_t Closed = 1;
    std::array<uint8_t, 4> SavedClosed = {1, 1, 1, 1};
    int32_t Reference = 0;
    std::array<int32_t, 4> SavedReference = {0, 0, 0, 0};
    int32_t LowKey = 40;
    int32_t HighKey = 60;
    uint8_t SectionKind = skIntro;
};

// The key range of the instrument by its generator type and transposition.
TGenInfo CreateGenInfo(const TStyleInstr &instrument);

// A chord of a slot as the generator reads it: the parsed chord, the beats
// it lasts in its slot, whether it continues the previous one (a slot
// without a new chord, or a text that does not parse) and its scale code.
struct TGenChord {
    TChordSymbolRec Chord;
    int32_t SlotBeats = 0;
    bool Continues = false;
    uint8_t ScaleCode = 0;
    // The "x" of a slot that asks for silence.
    bool IsSilence() const { return Chord.Text == "x"; }
    bool HasBass() const { return !Chord.BassName.empty(); }
};

// The text parsed into a slot chord with the scale code; an empty text, an
// "x" and a text that does not parse continue.
TGenChord ParseSlotChord(const std::string &text, uint8_t scaleCode);

// What the generator reads of the song: its time map and resolution, the
// chord list and band structure of the run (built aside from the song's),
// and the band song whose slots enable instruments.
struct TGenSource {
    const TTaktArtListe &Bars;
    const TStrCounterColl &Chords;
    const TBandStructCollection &Structure;
    const TBandSong *Band = nullptr;
    int32_t TicksPerQuarter = 96;
    TGenRandom &Random;
};

// A pattern tick at the song's resolution: t x ppq / 96, rounded.
int32_t ScalePatternTick(int32_t tick, int32_t ticksPerQuarter);

// The interval of an unmarked seventh, ninth, eleventh or thirteenth in the
// scale of the code; 0 for other degrees.
int32_t ScaleDegreeInterval(int32_t degree, int32_t scaleCode);
// A pattern key written in C moved to the chord's degree of its pitch
// class, still relative to C (callers add the root).
int32_t MapPatternKeyToChord(int32_t key, const TGenChord &chord);

// The bar rule of a bar index within its part: 4 for bars 1, 5, 9 ...,
// 2 for bars 2, 6 ..., 1 for 3, 7 ..., 3 for 4, 8 ...
int32_t BarRule(int32_t barIndex);

// One candidate index by the priorities: r in [0, total), the first running
// sum above r; when every priority is 0, each alike. -1 for no candidates.
int PickWeighted(const std::vector<const TPattern *> &candidates, TGenRandom &random);

// The drum pattern for a bar; nullptr only for an instrument without any.
const TPattern *ChooseDrumPattern(const TStyleInstr &instrument, int32_t place, int32_t selector, int32_t barIndex,
                                  TGenRandom &random);
// The harmony pattern for a slot chord; nullptr when every fallback fails.
const TPattern *ChooseHarmonyPattern(const TStyleInstr &instrument, uint8_t timeCode, int32_t place,
                                     int32_t section, int32_t barIndex, const TGenChord &chord, TGenRandom &random);

// Writes a drum instrument's part over its song bars in [fromBar, toBar)
// (0-based); nothing for another generator type. With muteByBand a band bar
// whose first slot holds a chord that does not enable the instrument stays
// empty.
void GenerateDrumPart(TGenSource &source, const TStyleObject &style, TPart &part, int32_t fromBar, int32_t toBar,
                      bool muteByBand, int instrumentIndex, int generatorKind);
// Writes a harmony instrument's part; nothing for a drum instrument.
void GenerateHarmonyPart(TGenSource &source, const TStyleObject &style, TPart &part, TGenInfo &info,
                         int32_t fromBar, int32_t toBar, int instrumentIndex, int generatorKind);
