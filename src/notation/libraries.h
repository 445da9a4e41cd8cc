#pragma once
// The notation libraries of the data folder: note maps, free-text presets,
// valve maps, pick styles, graphic macros, help lines and the tablature
// tunings. The program session loads them at its start and frees them at its
// end; windows reach them through it. A damaged file loads what it can,
// leaves the rest at its defaults and never stops the start.
#include <string>
#include <vector>

class TFreeTextPresetList;
class TGitiStyleList;
class TGraficLibrary;
class THelpLineLibrary;
class TNotenMapList;
class TVentilMapList;

// The loaded libraries; a pointer is null before loading and after freeing.
struct TNotationLibraries {
    TNotenMapList *NoteMaps = nullptr;
    TFreeTextPresetList *FreeTexts = nullptr;
    TVentilMapList *ValveMaps = nullptr;
    TGitiStyleList *PickStyles = nullptr;
    TGraficLibrary *Macros = nullptr;
    THelpLineLibrary *HelpLines = nullptr;
};
TNotationLibraries LoadedNotationLibraries();

// dataFolder ends with "/"; macroFile is the macro library's path from the
// settings (empty: Macros.ini in the data folder). The notices name each
// file that could not be read whole, the line and the reason (UTF-8).
std::vector<std::string> LoadNotationLibraries(const std::string &dataFolder, const std::string &macroFile);
// The same with DataFolder and the setting of the macro file.
std::vector<std::string> LoadNotationLibraries();
// Writes the free-text presets back when they were changed, then frees all.
void FreeNotationLibraries(const std::string &dataFolder);
void FreeNotationLibraries();
