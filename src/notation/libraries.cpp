#include "notation/libraries.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/freetext.h"
#include "notation/helplines.h"
#include "notation/macro.h"
#include "notation/midimapini.h"
#include "notation/pickpatterns.h"
#include "notation/tabtunings.h"
#include "notation/valvemaps.h"

void LoadNotationLibraries(const std::string &dataFolder, const std::string &macroFile)
{
    LoadMidiMapIni(dataFolder + MidiMapFileName, NoteMapLibrary);
    LoadFreeTextPresets(dataFolder + FreeTrackTextFileName, FreeTextPresetList);
    LoadVentilIni(dataFolder + VentilFileName, ValveMapList);
    LoadGuitarPicksIni(dataFolder + GuitarPicksFileName, PickStyleList);
    LoadGraficLibrary(macroFile.empty() ? dataFolder + MacroFileName : macroFile, GraficLibrary);
    LoadHelpLineLibrary(dataFolder + HelpLineFileName, HelpLineLibrary);
    // Read now rather than with the tuning dialog, so that the songs read
    // before it is opened find their tuning sets.
    LoadTabSets(dataFolder + TabSetFileName);
}

void LoadNotationLibraries()
{
    const std::string macroFile = SettingsFile ? GetStringSetting(*SettingsFile, sidMacroLibraryFile) : std::string();
    LoadNotationLibraries(DataFolder, macroFile);
}

void FreeNotationLibraries(const std::string &dataFolder)
{
    SaveFreeTextPresets(dataFolder + FreeTrackTextFileName, FreeTextPresetList.get(), FreeTextPresetsModified);
    NoteMapLibrary.reset();
    FreeTextPresetList.reset();
    ValveMapList.reset();
    PickStyleList.reset();
    GraficLibrary.reset();
    HelpLineLibrary.reset();
}

void FreeNotationLibraries()
{
    FreeNotationLibraries(DataFolder);
}
