#pragma once
// Builds grip libraries from a readable table of chord types and grips.
//
// Table lines (a line starting with # is a comment):
//   instrument <name> <frame with nut> <frame without nut> [nobass]
//   tuning <MIDI pitch of each string, leftmost string first>
//   type <id> <name suffix> <family> <index> <intervals, "?" = may be left out>
//   grip <type id> <root name> <frets, leftmost string first, x = not played> [move]
//   slash <type id> <base type id> <bass interval> <name suffix> <family> <index>
// A grip is used at its own root; a "move" grip is also moved to every other
// root. Slash types take their own grips, then put a bass under the base
// type's grips of the root
// (on a "nobass" instrument they take the base grips as they are).
#include "notation/griplibrary.h"

#include <map>
#include <string>
#include <vector>

struct TChordType {
    std::string Id;
    std::string Suffix;
    int Family = 0;
    int Index = 0;
    std::vector<int> Required;   // pitch classes above the root
    std::vector<int> Optional;
    // Slash types
    std::string Base;
    int BassInterval = -1;
};

struct TGripShape {
    std::string Type;
    int Root = 0;
    std::vector<int> Frets;   // -1 not played
    bool Move = false;
};

struct TGripTable {
    std::string Instrument;
    uint8_t NutFrame = '#';
    uint8_t OpenFrame = '$';
    bool NoBass = false;
    std::vector<int> Tuning;
    std::vector<TChordType> Types;
    std::vector<TGripShape> Shapes;
};

// One playable grip of a chord.
struct TFingering {
    std::vector<int> Frets;
    std::vector<bool> Barred;   // strings under the barre
    int BarreFret = 0;          // 0: no barre
    int BarreFirst = -1, BarreLast = -1;
    bool Moved = false;
};

TGripTable ReadGripTable(const std::string &path);   // throws std::runtime_error
// Every grip of the library, cell by cell in picker order; problems of the
// table are collected, one line each.
std::vector<std::unique_ptr<TGitiObject>> BuildGrips(const TGripTable &table, std::vector<std::string> &problems);
void WriteGripLibraryFile(const std::string &path, const std::vector<std::unique_ptr<TGitiObject>> &grips);
std::string RootName(int root);
