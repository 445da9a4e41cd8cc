#pragma once
// Constant name tables of the published keyboard-style format: section names
// and the value names of its channel tables.
#include <array>

extern const std::array<const char *, 16> CasmSectionNames;    // index 15: empty (no section)
extern const std::array<const char *, 34> CasmChordTypeNames;  // by chord type byte
extern const std::array<const char *, 12> CasmNoteNames;       // by pitch class
extern const std::array<const char *, 6> CtabNTTNames;         // transposition tables, Ctab layout
extern const std::array<const char *, 11> Ctb2NTTNames;        // transposition tables, Ctb2 layout
extern const std::array<const char *, 3> GuitarNTTNames;       // guitar transposition modes
extern const std::array<const char *, 6> RTRNames;             // retrigger rules
