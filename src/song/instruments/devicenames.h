#pragma once
// What the device editor needs of a device beyond its own operations: the
// key entries that complete a drum set, the General MIDI drum sounds, the
// names each kind of entry must keep unique, and the General MIDI names a
// General MIDI or GS device protects from renaming and deleting.
#include <cstdint>
#include <functional>
#include <string>

class TInstrFamily;
class TInstrItem;
class TOutDevice;

// A drum set with entries gets one entry per key 0..127: every key no entry
// has becomes "Key n" at list position n (or the end); the one for key 0
// takes the program and bank of the set's first entry. An empty set stays empty.
void FillDrumKeys(TInstrFamily &drumSet);

// The module strings by id ("name=value"); the symbol library's by default.
using TModuleStrings = std::function<std::string(int32_t id)>;
// The 48 General MIDI drum sounds appended with their keys. Every key is
// read first: one that is not a number up to 255 throws ERangeError and
// nothing is added.
void AddGMDrumSounds(TInstrFamily &drumSet, const TModuleStrings &strings = {});

// name, or name with "-1", "-2" ... appended, free among (ignoring case):
// the instruments of all melodic families of the device,
std::string UniqueInstrumentName(const TOutDevice &device, const std::string &name, const TInstrItem *own);
// the entries of the drum set,
std::string UniqueDrumSoundName(const TInstrFamily &drumSet, const std::string &name, const TInstrItem *own);
// the entries of the controller family,
std::string UniqueControllerName(const TInstrFamily &controllers, const std::string &name, const TInstrItem *own);
// the entries of all system exclusive families of the device.
std::string UniqueSysexName(const TOutDevice &device, const std::string &name, const TInstrItem *own);
// the families of the device, of any type.
std::string UniqueFamilyName(const TOutDevice &device, const std::string &name, const TInstrFamily *own);

// Names protected on a device of type 1 or 2: a melodic family named as a
// General MIDI family, the drum set "GM Drumset" (exactly), and, by the
// family they are in, General MIDI instruments, the drum sounds of "GM
// Drumset", General MIDI controllers and the General MIDI reset definition.
bool ProtectedFamily(const TOutDevice &device, const TInstrFamily &family);
bool ProtectedEntry(const TOutDevice &device, const TInstrFamily &family, const TInstrItem &entry);
