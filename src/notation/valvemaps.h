#pragma once
// Valve maps (Ventil.ini): per instrument a text for every MIDI key, such as
// the valves of a trumpet, the slide position of a trombone, a note name or a
// harmonica hole character.
#include "foundation/woxlist.h"

#include <array>
#include <memory>
#include <string>

class TVentilMap : public TWoxObject {
public:
    explicit TVentilMap(std::string name) : Name(std::move(name)) { Entries.fill("-"); }
    std::string Name;
    std::array<std::string, 128> Entries;   // by MIDI key, "-" until set
};

class TVentilMapList : public TWoxList {
public:
    TVentilMap *Map(int index) const { return SharedItemAs<TVentilMap>(index); }
};

extern std::unique_ptr<TVentilMapList> ValveMapList;
constexpr const char *VentilFileName = "Ventil.ini";

// Replaces the list by the maps of the file, written first with the default
// content when missing. A line that cannot be read is skipped with a warning.
void LoadVentilIni(const std::string &path, std::unique_ptr<TVentilMapList> &list);
void WriteDefaultVentilIni(const std::string &path);
