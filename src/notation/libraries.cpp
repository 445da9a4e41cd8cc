/*
 * Loads the notation libraries from their files into global owners and releases them again.
 * Loading runs file by file through one helper, so a file that fails gets defaults and a notice
 * while the others still load. Skipped lines are gathered in a shared warning list, which is
 * emptied at the start and turned into notices at the end. Freeing first saves the free-text
 * presets and then drops the objects, so pointers from LoadedNotationLibraries must not be used
 * after that.
 */
#include "notation/libraries.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/deffile.h"
#include "notation/freetext.h"
#include "notation/helplines.h"
#include "notation/macro.h"
#include "notation/midimapini.h"
#include "notation/pickpatterns.h"
#include "notation/tabtunings.h"
#include "notation/valvemaps.h"

#include <exception>
#include <functional>

// Hands out plain pointers without ownership. They are null before loading and after freeing, and
// have to be fetched again after a load, which may replace the objects.
TNotationLibraries LoadedNotationLibraries()
{
    return {NoteMapLibrary.get(), FreeTextPresetList.get(), ValveMapList.get(),
            PickStyleList.get(),  GraficLibrary.get(),      HelpLineLibrary.get()};
}

namespace {

// One library read; one that fails as a whole gets its defaults back and a notice.
void LoadOneNotationLibrary(const std::string &path, const std::function<void()> &load,
                            const std::function<void()> &defaults, std::vector<std::string> &notices)
{
    try {
        load();
    } catch (const std::exception &error) {
        // Loading may have stopped halfway, so the defaults replace whatever it left behind.
        defaults();
        notices.push_back(CodePageToUtf8(path) + ": " + error.what());
    }
}

} // namespace

std::vector<std::string> LoadNotationLibraries(const std::string &dataFolder, const std::string &macroFile)
{
    // Otherwise warnings from earlier reads would appear again among the notices of this run.
    ClearDefinitionWarnings();
    std::vector<std::string> notices;
    // The names are appended directly, so dataFolder has to end with a separator. An empty
    // macroFile selects the standard name in that folder.
    const std::string maps = dataFolder + MidiMapFileName, texts = dataFolder + FreeTrackTextFileName,
                      valves = dataFolder + VentilFileName, picks = dataFolder + GuitarPicksFileName,
                      macros = macroFile.empty() ? dataFolder + MacroFileName : macroFile,
                      helpLines = dataFolder + HelpLineFileName, tabs = dataFolder + TabSetFileName;
    LoadOneNotationLibrary(maps, [&] { LoadMidiMapIni(maps, NoteMapLibrary); },
                           [] { NoteMapLibrary = std::make_unique<TNotenMapList>(); }, notices);
    LoadOneNotationLibrary(texts, [&] { LoadFreeTextPresets(texts, FreeTextPresetList); },
                           [] {
                               FreeTextPresetList = std::make_unique<TFreeTextPresetList>();
                               FreeTextPresetList->Add(std::make_unique<TFreeTextObject>("Fine"));
                               // The preset just added is a default and not a change by the user,
                               // so it must not count as one when the presets are saved.
                               FreeTextPresetsModified = false;
                           },
                           notices);
    LoadOneNotationLibrary(valves, [&] { LoadVentilIni(valves, ValveMapList); },
                           [] { ValveMapList = std::make_unique<TVentilMapList>(); }, notices);
    LoadOneNotationLibrary(picks, [&] { LoadGuitarPicksIni(picks, PickStyleList); },
                           [] { PickStyleList = std::make_unique<TGitiStyleList>(); }, notices);
    LoadOneNotationLibrary(macros, [&] { LoadGraficLibrary(macros, GraficLibrary); },
                           [] { GraficLibrary = std::make_unique<TGraficLibrary>(); }, notices);
    LoadOneNotationLibrary(helpLines, [&] { LoadHelpLineLibrary(helpLines, HelpLineLibrary); },
                           [] { HelpLineLibrary = std::make_unique<THelpLineLibrary>(); }, notices);
    // Read now rather than with the tuning dialog, so that the songs read
    // before it is opened find their tuning sets.
    LoadOneNotationLibrary(tabs, [&] { LoadTabSets(tabs); }, [] { ResetTabSets(); }, notices);
    // What the readers skipped, line by line.
    for (const TDefinitionWarning &warning : DefinitionWarnings())
        notices.push_back(DefinitionWarningText(warning));
    return notices;
}

std::vector<std::string> LoadNotationLibraries()
{
    // Without settings the path is empty, which leads to the macro file in the data folder.
    const std::string macroFile = SettingsFile ? GetStringSetting(*SettingsFile, sidMacroLibraryFile) : std::string();
    return LoadNotationLibraries(DataFolder, macroFile);
}

void FreeNotationLibraries(const std::string &dataFolder)
{
    // Has to come before the resets, because it still needs the list.
    SaveFreeTextPresets(dataFolder + FreeTrackTextFileName, FreeTextPresetList.get(), FreeTextPresetsModified);
    // Cleared so that a second call does not pass a set flag together with a null list.
    FreeTextPresetsModified = false;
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
