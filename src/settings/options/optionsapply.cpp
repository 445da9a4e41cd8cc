#include "settings/options/optionsapply.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "layout/layoutpresets.h"
#include "notation/helplines.h"
#include "notation/libraries.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "settings/options/optionspage.h"
#include "settings/settingscommit.h"
#include "song/document/hotkeys.h"
#include "song/document/startglobals.h"

#include <QDir>
#include <QTemporaryDir>

#include <exception>

namespace {

constexpr int32_t CannotSave = 1219;

std::string Failure(const std::string &path, const std::string &why)
{
    std::string text = Translate(CannotSave, "Cannot save file %1: %2");
    for (const auto &[mark, value] : {std::pair<const char *, std::string>{"%1", path}, {"%2", why}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, value);
    }
    return CodePageToUtf8(text);
}

// The standard preset as a store writes it, in a folder of its own.
std::vector<std::string> StandardPresetOf(const TConfigFile &store, const QString &folder)
{
    auto copy = TConfigFile::CreateCopy(store);
    TLayoutPresetFile file(FromQString(folder) + "/", *copy);
    file.RewriteStandardPreset();
    return TextFileExists(file.Path()) ? ReadTextLines(file.Path()) : std::vector<std::string>{};
}

// The list takes copies of the source's maps; the list object stays.
void CopyNoteMapsInto(TNotenMapList &target, const TNotenMapList &source)
{
    auto copy = source.CreateCopy();
    target.ClearItems();
    while (copy->Count() > 0)
        target.Add(copy->Extract(0));
    target.BuildKeyTables();
}

void CopyHelpLinesInto(THelpLineLibrary &target, const THelpLineLibrary &source)
{
    auto copy = THelpLineLibrary::CreateCopy(source);
    target.ClearItems();
    while (copy->Count() > 0)
        target.Add(copy->Extract(0));
}

}  // namespace

TOptionsTargets TOptionsTargets::Program()
{
    const TNotationLibraries libraries = LoadedNotationLibraries();
    TOptionsTargets targets;
    targets.Store = SettingsFile.get();
    targets.Keys = HotKeys.get();
    targets.NoteMaps = libraries.NoteMaps;
    targets.HelpLines = libraries.HelpLines;
    targets.MidiMapPath = DataFolder + MidiMapFileName;
    targets.LayoutFolder = DataFolder;
    return targets;
}

void StoreHotKeys(const THotKeys &keys, TConfigFile &store)
{
    for (int i = 0; i < HotKeyEntryCount; ++i)
        if (const int32_t id = THotKeys::SettingIdOf(i))
            store.SetInteger(id, keys.KeyAt(i));
}

bool StandardPresetDiffers(const TConfigFile &before, const TConfigFile &after)
{
    QTemporaryDir first, second;
    if (!first.isValid() || !second.isValid())
        return true;
    return StandardPresetOf(before, first.path()) != StandardPresetOf(after, second.path());
}

TOptionsApplied ApplyOptionsWork(TOptionsWork &work, const TOptionsTargets &targets)
{
    TOptionsApplied applied;
    if (!targets.Store || !work.Store)
        return applied;
    if (work.Keys) {
        StoreHotKeys(*work.Keys, *work.Store);
        // In place: the windows holding the hot keys keep them.
        if (targets.Keys)
            *targets.Keys = *work.Keys;
    }
    if (work.NoteMapsChanged && work.NoteMaps && targets.NoteMaps) {
        CopyNoteMapsInto(*targets.NoteMaps, *work.NoteMaps);
        try {
            SaveMidiMapIni(targets.MidiMapPath, targets.NoteMaps);
        } catch (const std::exception &error) {
            applied.Failures.push_back(Failure(targets.MidiMapPath, error.what()));
        }
        work.NoteMapsChanged = false;
    }
    if (work.HelpLinesChanged && work.HelpLines && targets.HelpLines) {
        CopyHelpLinesInto(*targets.HelpLines, *work.HelpLines);
        try {
            targets.HelpLines->SaveToFile();
            targets.HelpLines->Modified = false;
        } catch (const std::exception &error) {
            targets.HelpLines->Modified = true;
            applied.Failures.push_back(Failure(targets.HelpLines->FileName, error.what()));
        }
        work.HelpLinesChanged = false;
    }
    const auto before = TConfigFile::CreateCopy(*targets.Store);
    TSettingsCommit commit = CommitSettings(*targets.Store, *work.Store);
    applied.Changed = std::move(commit.Changed);
    if (!commit.WriteError.empty())
        applied.Failures.push_back(Failure(targets.Store->Path(), commit.WriteError));
    if (!applied.Changed.empty())
        ReloadPrintInfoDefaults(*targets.Store);
    const bool presetChanges = !applied.Changed.empty() && StandardPresetDiffers(*before, *targets.Store);
    if (presetChanges) {
        TLayoutPresetFile file(targets.LayoutFolder, *targets.Store);
        try {
            file.RewriteStandardPreset();
            applied.PresetWritten = true;
        } catch (const std::exception &error) {
            applied.Failures.push_back(Failure(file.Path(), error.what()));
        }
    }
    work.KeysChanged = false;
    return applied;
}
