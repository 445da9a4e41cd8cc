/*
 * Writes one list of the edited device to a text file and reads such a file back into it. The list
 * kind picks the family from the editor state, and that family's entries are turned into lines or
 * replaced from them. An import parses the whole file into temporary lists first, then creates a
 * missing family, makes the names unique and moves the entries in, so a failure while reading
 * leaves the device as it was. Both directions share the file chooser and the stored folder.
 */
#include "dialogs/devices/devicetext.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/devices/deviceeditorpage.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "song/instruments/devices.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

#include <QFileInfo>

std::function<bool(std::string &fileName, bool save)> ChooseDeviceTextFile;

namespace {

constexpr int32_t sidTextFileFolder = 1069;
constexpr int32_t MessageCaption = 12150;
constexpr int32_t UnreadableNamesText = 14686;
constexpr int32_t NotReadText = 14687;
constexpr int32_t NotWrittenText = 14688;

// Fills the first %1 and the first %2 of a message text; with no second argument a %2 is removed.
// "%1: %2" with "a.txt" and "bad line" gives "a.txt: bad line".
std::string WithArgs(std::string text, const std::string &first, const std::string &second = {})
{
    if (const size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, first);
    if (const size_t at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, second);
    return text;
}

// Null means that nothing is there to export; for controllers and system exclusive an import
// answers null by adding a family.
TInstrFamily *ListFamily(const TDeviceEditorState &state, TDeviceTextList list)
{
    switch (list) {
    case TDeviceTextList::Instruments: return state.CurFamily;
    case TDeviceTextList::DrumSounds: return state.CurDrumSet;
    case TDeviceTextList::Controllers: return state.CtrlFamily;
    case TDeviceTextList::Sysex: return state.SysexFamily;
    }
    return nullptr;
}

// Sysex would fall into the Controllers kind here, so callers must branch off system exclusive
// lists before asking.
TEntryTextKind EntryKind(TDeviceTextList list)
{
    return list == TDeviceTextList::Instruments ? TEntryTextKind::Instruments
           : list == TDeviceTextList::DrumSounds ? TEntryTextKind::DrumSounds
                                                 : TEntryTextKind::Controllers;
}

// The callback takes the place of the flag: when it is set, Changed is not touched here.
void MarkStateChanged(TDeviceEditorState &state)
{
    if (state.MarkChanged)
        state.MarkChanged();
    else
        state.Changed = true;
}

// An empty entry or "..." counts as no folder stored, and the data folder is used, as it is
// without a settings file.
std::string StartFolder()
{
    std::string folder = SettingsFile ? SettingsFile->GetString(sidTextFileFolder, DataFolder) : DataFolder;
    return folder.empty() || folder == "..." ? DataFolder : folder;
}

// Keeps the folder without the file name but with a closing slash: "/music/kits/a.txt" is stored
// as "/music/kits/".
void StoreFolder(const std::string &fileName)
{
    if (SettingsFile)
        SettingsFile->SetString(sidTextFileFolder, FromQString(QFileInfo(ToQString(fileName)).absolutePath()) + "/");
}

// False means the user cancelled; callers then return without a message. The hook, when set,
// replaces the dialog and also the folder lookup.
bool ChooseFile(QWidget *parent, std::string &fileName, bool save)
{
    if (ChooseDeviceTextFile)
        return ChooseDeviceTextFile(fileName, save);
    const std::string filter = "TXT-" + TranslateE(8602) + " (*.txt)|*.TXT";
    const std::string title = TranslateE(save ? 12901 : 12900) + (save ? " - *.TXT" : " - TXT");
    int32_t filterIndex = 1;
    return ShowFileDialog(parent, "txt", filter, StartFolder(), title, fileName, filterIndex, !save, save, false,
                          !save);
}

std::string QuotedNames(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// Ignores case, so "Piano" and "PIANO" count as the same name.
bool NameAmong(const std::vector<std::string> &names, const std::string &name)
{
    for (const std::string &taken : names)
        if (SameTextNoCase(taken, name))
            return true;
    return false;
}

// The names an imported entry must not take besides those imported before it:
// instruments of the other melodic families, definitions of every system
// exclusive family; drum sounds and controllers only among themselves.
std::vector<std::string> TakenNames(const TOutDevice &device, const TInstrFamily *target, TDeviceTextList list)
{
    std::vector<std::string> names;
    // Zero stands for the lists whose names need to differ only among themselves; they start with
    // nothing taken.
    const uint8_t famType = list == TDeviceTextList::Instruments ? ftMelodic
                            : list == TDeviceTextList::Sysex     ? ftSysex
                                                                 : 0;
    if (famType == 0)
        return names;
    for (int f = 0; f < device.Families.Count(); ++f) {
        const TInstrFamily *family = device.Families.Family(f);
        // The target's old instruments are about to be replaced, so their names are free again. A
        // system exclusive target is not skipped, because its definitions stay and new ones are
        // appended.
        if (family->FamType != famType || (famType == ftMelodic && family == target))
            continue;
        for (int i = 0; i < family->Count(); ++i)
            names.push_back(family->GetItem(i)->ItemName());
    }
    return names;
}

// Also stores the new family in the state, so that later calls of ListFamily find it. EditDevice
// must not be null.
TInstrFamily *AddOwnFamily(TDeviceEditorState &state, TDeviceTextList list)
{
    TOutDevice &device = *state.EditDevice;
    const bool ctrls = list == TDeviceTextList::Controllers;
    const std::string name = device.MakeUniqueFamilyName(ctrls ? "FamName_Controllers" : "FamName_Sysex");
    TInstrFamily *family = device.AddFamily(name, -1, ctrls ? ftControllers : ftSysex);
    (ctrls ? state.CtrlFamily : state.SysexFamily) = family;
    return family;
}

} // namespace

bool ExportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list)
{
    const TInstrFamily *family = ListFamily(state, list);
    if (!family)
        return false;
    // Checked before the file dialog opens, so the user is not asked for a file that would then
    // not be written.
    const std::vector<std::string> unreadable =
        list == TDeviceTextList::Sysex ? UnreadableSysexNames(*family) : UnreadableEntryNames(*family);
    if (!unreadable.empty()) {
        ShowMessageBox(parent, TranslateE(MessageCaption),
                       WithArgs(TranslateE(UnreadableNamesText), QuotedNames(unreadable)), 0);
        return false;
    }
    // The lines are complete before the file is chosen; after that only the writing itself can
    // fail.
    const std::vector<std::string> lines =
        list == TDeviceTextList::Sysex ? SysexTextLines(*family) : EntryTextLines(*family, EntryKind(list));
    std::string fileName;
    if (!ChooseFile(parent, fileName, true))
        return false;
    StoreFolder(fileName);
    try {
        WriteTextLines(fileName, lines);
    } catch (const SonaviaError &error) {
        // The error text is UTF-8 and is converted to the code page before it goes into the
        // message.
        ShowMessageBox(parent, TranslateE(MessageCaption),
                       WithArgs(TranslateE(NotWrittenText), Utf8ToCodePage(error.what())), MessageKindError);
        return false;
    }
    return true;
}

bool ImportDeviceText(QWidget *parent, TDeviceEditorState &state, TDeviceTextList list)
{
    TInstrFamily *family = ListFamily(state, list);
    const bool listOfDevice = list == TDeviceTextList::Controllers || list == TDeviceTextList::Sysex;
    // Controllers and system exclusive may go on without a family, as one is added later; an
    // instrument or drum list needs its family to exist already.
    if (!state.EditDevice || (!family && !listOfDevice))
        return false;
    std::string fileName;
    if (!ChooseFile(parent, fileName, false))
        return false;
    StoreFolder(fileName);
    // Temporary owners of what is read: if reading throws, they free it and the device stays
    // unchanged.
    std::vector<std::unique_ptr<TInstrItem>> entries;
    std::vector<std::unique_ptr<TSysex>> definitions;
    try {
        const std::vector<std::string> lines = ReadTextLines(fileName, EntryTextMaxBytes);
        if (list == TDeviceTextList::Sysex)
            definitions = ReadSysexText(lines, fileName);
        else
            entries = ReadEntryText(lines, EntryKind(list), fileName);
    } catch (const SonaviaError &error) {
        ShowMessageBox(parent, TranslateE(MessageCaption),
                       WithArgs(TranslateE(NotReadText), fileName, Utf8ToCodePage(error.what())), MessageKindError);
        return false;
    }

    // Added only after the file has been read without error, so a failed import leaves no empty
    // family behind.
    if (!family)
        family = AddOwnFamily(state, list);
    std::vector<std::string> taken = TakenNames(*state.EditDevice, family, list);
    // Each name given out is added to the taken ones, so duplicates within the file are also kept
    // apart: of "Lead" and "lead", the second gets another name.
    auto unique = [&taken](const std::string &name) {
        std::string result = FirstFreeName(name, [&taken](const std::string &n) { return NameAmong(taken, n); });
        taken.push_back(result);
        return result;
    };
    // Definitions are added behind the existing ones, while the other kinds clear the family
    // first. In both branches the family takes over the objects.
    if (list == TDeviceTextList::Sysex) {
        for (std::unique_ptr<TSysex> &definition : definitions) {
            definition->SysexName = unique(definition->SysexName);
            family->Items.Add(std::move(definition));
        }
    } else {
        // Nothing after this point reports a failure, so the old entries go only once their
        // replacements are ready.
        family->Items.ClearItems();
        for (std::unique_ptr<TInstrItem> &entry : entries) {
            entry->SetItemName(unique(entry->ItemName()));
            family->Items.Add(std::move(entry));
        }
    }
    MarkStateChanged(state);
    return true;
}
