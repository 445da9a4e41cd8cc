#pragma once
// The notation libraries of the data folder, loaded by the main window while
// it is created and freed at exit: note maps, free-text presets, valve maps,
// pick styles, graphic macros, help lines and the tablature tunings. A
// damaged file loads what it can and never stops the start.
#include <string>

// dataFolder ends with "/"; macroFile is the macro library's path from the
// settings (empty: Macros.ini in the data folder).
void LoadNotationLibraries(const std::string &dataFolder, const std::string &macroFile);
// The same with DataFolder and the setting of the macro file.
void LoadNotationLibraries();
// Writes the free-text presets back when they were changed, then frees all.
void FreeNotationLibraries(const std::string &dataFolder);
void FreeNotationLibraries();
