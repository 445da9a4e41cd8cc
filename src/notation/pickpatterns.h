#pragma once
// Guitar pick styles (GuitarPicks.ini): named groups of pick patterns, each a
// sequence of picks with a note value, a velocity and letter flags.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// PickFlags bits of the pattern letters.
enum : uint16_t {
    pfP = 2,
    pfI = 4,
    pfM = 8,
    pfA = 16,
    pfH = 32,
    pfL = 64,
    pfD = 128,
    pfU = 256,
    pfDD = 512,    // "D" after "D"
    pfUD = 1024,   // "D" after "U"
    pfDG = 2048,   // "G" after "D"
    pfUG = 4096,   // "G" after "U"
    pfDH = 8192,   // "H" after "D"
    pfUH = 16384,  // "H" after "U"
};

class TPick : public TWoxObject {
public:
    uint16_t PickFlags = 0;
    uint8_t NoteValue = 0;   // code 0..10
    uint8_t Velocity = 100;
};

// Length of a note value code in 1/48 of a whole note; 0 outside 0..10.
int32_t PickNoteLength(uint8_t noteValue);

class TPatternObject : public TWoxObject {
public:
    explicit TPatternObject(std::string name) : Name(std::move(name)) {}
    void Parse(std::string_view text);
    TPick *Pick(int index) const { return Picks.SharedItemAs<TPick>(index); }

    std::string Name;
    TWoxList Picks;
    int32_t TotalLength = 0;   // 1/48 of a whole note
    bool LeadingPlus = false;
};

class TGitiStyle : public TWoxObject {
public:
    explicit TGitiStyle(std::string name) : Name(std::move(name)) {}
    // A name="pattern" line.
    void AddPatternLine(const std::string &line);
    TPatternObject *Pattern(int index) const { return Patterns.SharedItemAs<TPatternObject>(index); }

    std::string Name;
    TWoxList Patterns;
};

class TGitiStyleList : public TWoxList {
public:
    TGitiStyle *Style(int index) const { return SharedItemAs<TGitiStyle>(index); }
};

extern std::unique_ptr<TGitiStyleList> PickStyleList;
constexpr const char *GuitarPicksFileName = "GuitarPicks.ini";

// Replaces the list by the styles of the file; a missing file gives an empty list.
void LoadGuitarPicksIni(const std::string &path, std::unique_ptr<TGitiStyleList> &list);
