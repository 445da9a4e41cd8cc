/*
 * Carries the dialog's working copies into the program's live objects and their files.
 * ApplyOptionsWork runs in a fixed order: the hot keys go into the working store first, the note
 * maps and help lines replace the live ones and write their files, then the store is committed,
 * and the layout preset comes last because it is derived from the committed settings.
 * ItemsToCommit filters what the commit sees, and StandardPresetDiffers decides whether the preset
 * needs writing. A write error is turned into text by Failure and the later steps still run.
 */
#include "settings/options/optionsapply.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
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

// Fills %1 with the path and %2 with the reason at their first place in the translated text:
// "a.ini" and "disk full" give "Cannot save file a.ini: disk full". A translation that lacks a
// mark simply loses that value. The conversion to UTF-8 comes last and covers the inserted values
// too, so both are expected in the code page.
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
    // The store is const, so the preset file works on a copy of it.
    auto copy = TConfigFile::CreateCopy(store);
    TLayoutPresetFile file(FromQString(folder) + "/", *copy);
    file.RewriteStandardPreset();
    // No file reads as an empty list, so two stores that both write none compare as equal.
    return TextFileExists(file.Path()) ? ReadTextLines(file.Path()) : std::vector<std::string>{};
}

// The list takes copies of the source's maps; the list object stays.
void CopyNoteMapsInto(TNotenMapList &target, const TNotenMapList &source)
{
    // The maps are taken out of a copy, which leaves the source whole. Extracting index 0 until
    // the copy is empty keeps their order.
    auto copy = source.CreateCopy();
    target.ClearItems();
    while (copy->Count() > 0)
        target.Add(copy->Extract(0));
    // Built once, after the last map is in.
    target.BuildKeyTables();
}

// Works like CopyNoteMapsInto, but there are no key tables to rebuild.
void CopyHelpLinesInto(THelpLineLibrary &target, const THelpLineLibrary &source)
{
    auto copy = THelpLineLibrary::CreateCopy(source);
    target.ClearItems();
    while (copy->Count() > 0)
        target.Add(copy->Extract(0));
}

// True when the item only repeats the catalogue's default of its id.
bool RepeatsDefault(const TConfigBase &item)
{
    const SettingDef *def = FindSetting(item.Id);
    // An unknown id or a differing kind counts as no repeat, so the item is kept. The kind check
    // also makes the casts below valid.
    if (!def || uint8_t(def->type) != item.Kind)
        return false;
    switch (item.Kind) {
    case TConfigString::ItemKind: return static_cast<const TConfigString &>(item).Value == def->text;
    case TConfigInteger::ItemKind: return static_cast<const TConfigInteger &>(item).Value == def->integer;
    // The catalogue holds a boolean default in its integer field, where anything but 0 is true.
    case TConfigBoolean::ItemKind: return static_cast<const TConfigBoolean &>(item).Value == (def->integer != 0);
    case TConfigReal::ItemKind: return static_cast<const TConfigReal &>(item).Value == def->real;
    default: return false;
    }
}

// The items OK hands to the commit: the working store's, except those the
// program's store lacks that only repeat the catalogue's default (a page
// that stores every field creates them; reading them gives what reading
// the missing item gave). Items left out stay as the store has them.
std::unique_ptr<TConfigFile> ItemsToCommit(const TConfigFile &store, const TConfigFile &working)
{
    auto commit = std::make_unique<TConfigFile>(working.Path(), working.Version());
    for (int i = 0; i < working.Count(); ++i) {
        const TConfigBase &item = *working.Item(i);
        // Both conditions are needed. With a default of 5, a 5 the store lacks is left out and a 7
        // goes in; but when the store holds 7 and the user went back to 5, the 5 must go in or the
        // old 7 would stay.
        if (!store.FindItem(item.Id, item.Kind) && RepeatsDefault(item))
            continue;
        switch (item.Kind) {
        case TConfigWindow::ItemKind: {
            const auto &w = static_cast<const TConfigWindow &>(item);
            commit->AddWindow(w.Id, w.Left, w.Top, w.Width, w.Height, w.Maximized);
            break;
        }
        case TConfigString::ItemKind: commit->AddString(item.Id, static_cast<const TConfigString &>(item).Value); break;
        case TConfigInteger::ItemKind: commit->AddInteger(item.Id, static_cast<const TConfigInteger &>(item).Value); break;
        case TConfigBoolean::ItemKind: commit->AddBoolean(item.Id, static_cast<const TConfigBoolean &>(item).Value); break;
        case TConfigReal::ItemKind: commit->AddReal(item.Id, static_cast<const TConfigReal &>(item).Value); break;
        case TConfigBoolArray::ItemKind:
            commit->AddBoolArray(item.Id, static_cast<const TConfigBoolArray &>(item).Value);
            break;
        default: break;   // the recent files and dates are no option
        }
    }
    return commit;
}

}  // namespace

TOptionsTargets TOptionsTargets::Program()
{
    const TNotationLibraries libraries = LoadedNotationLibraries();
    TOptionsTargets targets;
    // These are borrowed pointers: the program keeps ownership, and the objects must outlive the
    // use of the targets. One that is null is skipped by ApplyOptionsWork, except the store,
    // without which nothing is applied.
    targets.Store = SettingsFile.get();
    targets.Keys = HotKeys.get();
    targets.NoteMaps = libraries.NoteMaps;
    targets.HelpLines = libraries.HelpLines;
    targets.MidiMapPath = DataFolder + MidiMapFileName;
    // Handed to the preset file as it is, while StandardPresetOf adds a slash to its folder, so
    // DataFolder has to end in a separator.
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
    // One file: the second rewrite replaces only the standard preset.
    QTemporaryDir folder;
    // Without a folder nothing can be compared; true makes the caller rewrite the preset rather
    // than keep an outdated one.
    if (!folder.isValid())
        return true;
    // Must be read before the second call, which writes over the same file.
    const std::vector<std::string> old = StandardPresetOf(before, folder.path());
    return StandardPresetOf(after, folder.path()) != old;
}

TOptionsApplied ApplyOptionsWork(TOptionsWork &work, const TOptionsTargets &targets)
{
    TOptionsApplied applied;
    // Without a store on both sides nothing is taken over, not even hot keys, maps or help lines.
    if (!targets.Store || !work.Store)
        return applied;
    if (work.Keys) {
        // Must come before the commit below, which takes the keys from the working store.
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
        // Cleared after a failed write too: the live list already has the new maps, and the
        // failure is reported.
        work.NoteMapsChanged = false;
    }
    if (work.HelpLinesChanged && work.HelpLines && targets.HelpLines) {
        CopyHelpLinesInto(*targets.HelpLines, *work.HelpLines);
        try {
            targets.HelpLines->SaveToFile();
            targets.HelpLines->Modified = false;
        } catch (const std::exception &error) {
            // The library still differs from its file, so it stays marked as modified.
            targets.HelpLines->Modified = true;
            applied.Failures.push_back(Failure(targets.HelpLines->FileName, error.what()));
        }
        work.HelpLinesChanged = false;
    }
    // Taken before the commit changes the live store; the preset comparison needs the old values.
    const auto before = TConfigFile::CreateCopy(*targets.Store);
    TSettingsCommit commit = CommitSettings(*targets.Store, *ItemsToCommit(*targets.Store, *work.Store));
    applied.Changed = std::move(commit.Changed);
    if (!commit.WriteError.empty())
        applied.Failures.push_back(Failure(targets.Store->Path(), commit.WriteError));
    if (!applied.Changed.empty())
        ReloadPrintInfoDefaults(*targets.Store);
    // The comparison writes presets into a temporary folder, so it is skipped when the commit
    // changed nothing.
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
