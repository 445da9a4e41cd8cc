#pragma once
// Tablature tunings: the table of 21 named tuning sets from GuitarTAB.ini in
// the data folder. Entries 0-12 hold the factory sets (or what the file says),
// 13-20 the user's own sets. A tuning record is the string count (1-8)
// followed by the MIDI pitches of strings 1-8, string 1 the highest.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TTabTuning = std::array<uint8_t, 9>;

struct TTabSet {
    std::string Name = "empty";
    TTabTuning Tuning{};   // count 0: the entry is empty
    bool Empty() const { return Tuning[0] == 0; }
};

constexpr int TabSetCount = 21;
constexpr int FirstUserTabSet = 13;
constexpr int NoTabSet = 99;
constexpr const char *TabSetFileName = "GuitarTAB.ini";

extern std::array<TTabSet, TabSetCount> TabSets;

// The index of the first non-empty entry whose count and first count pitches
// equal the record's; NoTabSet when none does.
int FindTabSetByTuning(const TTabTuning &tuning);
// Writes the factory sets when the file is missing, empties the table and
// reads the file. A line that cannot be read is skipped with a warning.
void LoadTabSets(const std::string &path);
// Rewrites the file with the non-empty entries.
void SaveTabSets(const std::string &path);
void ResetTabSets();   // every entry "empty" with count 0, as before loading
// The nine key lines of one set.
void WriteTabSetKeys(const TTabTuning &tuning, std::vector<std::string> &lines);
void WriteDefaultTabSets(const std::string &path);
// "e'" for 64, "A" for 45, ",A" for 33; B natural "h" or "H" where the note
// is called H (noteH), else "b" or "B".
std::string PitchName(int pitch, bool noteH);
