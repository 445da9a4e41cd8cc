#pragma once
// The program's own accompaniment styles: a style (TStyleObject) holds its
// instruments (TStyleInstr), each with one-bar patterns (TPattern) placed by
// section, bar rule and chord rhythm. The binary record forms of the style
// file live here too; the file itself is read and written in stylefiles.h.
// GUI thread only.
#include "song/events/collections.h"
#include "song/instruments/instrdef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ValueReader;
class ValueWriter;

// The five name fragments of chord rhythms 0..4, in the program's language.
// Empty until LoadChordRhythmTexts; the program session holds them.
using TChordRhythmTexts = std::array<std::string, 5>;
void LoadChordRhythmTexts(TChordRhythmTexts &texts);

// The most instruments a style file may hold (a generated song has a track
// for the first 63, bandgenerator.h).
inline constexpr int MaxStyleInstruments = 64;
// Section code of a pattern not yet placed.
inline constexpr uint8_t UnplacedSection = 10;

class TPattern {
public:
    // Empty notes and controllers, Reserved2 0, the name from the codes.
    TPattern(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t reserved1, uint8_t priority,
             const TChordRhythmTexts &rhythms);
    static std::unique_ptr<TPattern> CreateCopy(const TPattern &source);
    // Stores the five codes and rebuilds Name.
    void SetCodes(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t reserved1, uint8_t priority,
                  const TChordRhythmTexts &rhythms);

    static std::unique_ptr<TPattern> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer);

    std::string Name;
    uint8_t Kind = 1;          // 1 drum pattern, 2 harmony pattern
    uint8_t SectionCode = 0;
    uint8_t DetailCode = 0;
    uint8_t Reserved1 = 0;
    uint8_t Priority = 0;
    uint8_t Reserved2 = 0;
    TNoteCounterColl Notes;
    TCtrlCounterColl Controllers;

private:
    TPattern() = default;
};

// The name TPattern::SetCodes gives those codes.
std::string PatternName(uint8_t kind, uint8_t sectionCode, uint8_t detailCode, uint8_t priority,
                        const TChordRhythmTexts &rhythms);

class TStyleInstr {
public:
    // One unplaced pattern of the kind and a new instrument reference.
    TStyleInstr(uint8_t firstPatternKind, std::string name, uint8_t generatorType, std::unique_ptr<TInstrDef> instrument,
                bool active, int32_t transpose, uint8_t volume, uint8_t channel, uint8_t splitMode,
                const TChordRhythmTexts &rhythms);
    // Patterns, settings and instrument reference; the key table stays zero.
    static std::unique_ptr<TStyleInstr> CreateCopy(const TStyleInstr &source);

    // Refuses, naming the field, what would later index beyond its table: a
    // generator type outside 1..4, a channel above 15, a name longer than
    // 254 characters, no pattern at all, a count past the end of the file.
    static std::unique_ptr<TStyleInstr> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer);

    std::string Name;
    uint8_t GeneratorType = 1;   // 1 drum, 2 bass, 3 single note, 4 chord
    std::unique_ptr<TInstrDef> Instrument;
    std::vector<std::unique_ptr<TPattern>> Patterns;
    bool Active = true;
    int32_t Transpose = 0;
    uint8_t Volume = 100;
    uint8_t Channel = 0;         // 0..15; 9 the drum channel
    uint8_t SplitMode = 0;
    std::array<uint8_t, 128> KeyTable{};   // neither stored nor copied

private:
    TStyleInstr() = default;
};

class TStyleObject {
public:
    // The five default instruments, tempo 120, not modified, origin 0.
    TStyleObject(std::string name, uint8_t timeCode, uint8_t beatStyle, const TChordRhythmTexts &rhythms);
    // Everything but Modified and Origin, which start afresh.
    static std::unique_ptr<TStyleObject> CreateCopy(const TStyleObject &source);

    // The style record behind the file header: the reader's version table
    // says which layout (a version-1 file holds three pattern lists in place
    // of instruments). Origin 1, not modified, FileName empty. Every name is
    // taken as the writer stores it: up to its first NUL, and at most 30
    // characters (an instrument's own name 254), so that what is read is
    // written back the same.
    static std::unique_ptr<TStyleObject> CreateFromReader(ValueReader &reader, const TChordRhythmTexts &rhythms);
    void WriteTo(ValueWriter &writer);

    void AddDefaultInstruments(const TChordRhythmTexts &rhythms);
    // The first instrument with Active set; 0 when none is or there is none.
    int FirstActiveInstrument() const;
    // 0 when the index is outside the list.
    int32_t InstrumentTranspose(int index) const;
    // Nothing when the index is outside the list.
    void CopyInstrumentKeyTable(int index, std::array<uint8_t, 128> &buffer) const;

    std::string Name;
    uint8_t TimeCode = 4;
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    uint8_t BeatStyle = 1;   // a TBeatStyle code; 1 eighths
    std::vector<std::unique_ptr<TStyleInstr>> Instruments;
    int32_t Tempo = 120;
    std::string FileName;    // not stored in the file
    bool Modified = false;
    uint8_t Origin = 0;      // 0 created or copied, 1 read, 2 and 3 set by the style maker

private:
    TStyleObject() = default;
};

// The time signature of a time code: 2 2/4, 3 3/4, 5 5/4, 21 3/8, 23 5/8,
// 24 6/8, 25 7/8, 27 9/8, any other 4/4.
void StyleTimeSignature(uint8_t timeCode, uint8_t &numerator, uint8_t &denominator);
