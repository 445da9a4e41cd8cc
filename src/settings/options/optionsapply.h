#pragma once
// OK of the program options: the working copies become the program's in
// place, so whoever holds the store, the hot keys, the note maps or the
// help lines keeps holding the live objects. The hot keys go into the store
// (ids 2000..2117) and the store through the one settings commit; MidiMap.ini
// and helplines.ini are written when their library changed, the standard
// preset of Layout.ini when a setting it holds changed. A failed write is
// named and the rest stays done. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

class TConfigFile;
class THelpLineLibrary;
class THotKeys;
class TNotenMapList;
struct TOptionsWork;

// The program's objects OK takes the copies into, and where their files lie.
struct TOptionsTargets {
    TConfigFile *Store = nullptr;
    THotKeys *Keys = nullptr;
    TNotenMapList *NoteMaps = nullptr;
    THelpLineLibrary *HelpLines = nullptr;
    std::string MidiMapPath;     // MidiMap.ini
    std::string LayoutFolder;    // the folder of Layout.ini
    // The program's: SettingsFile, HotKeys, the loaded libraries and DataFolder.
    static TOptionsTargets Program();
};

struct TOptionsApplied {
    std::vector<int32_t> Changed;        // settings ids, ascending
    std::vector<std::string> Failures;   // one text per file not written (UTF-8)
    bool PresetWritten = false;
};

// The hot keys into the store's ids; the entries without an id are skipped.
void StoreHotKeys(const THotKeys &keys, TConfigFile &store);
// True when the standard layout preset written from either store differs.
bool StandardPresetDiffers(const TConfigFile &before, const TConfigFile &after);

TOptionsApplied ApplyOptionsWork(TOptionsWork &work, const TOptionsTargets &targets);
