/*
 * Completes drum sets, finds free names and decides which names of a device are protected. The
 * unique-name functions hand FirstFreeName a test that walks the entries or families sharing one
 * name space, leaving out the item being renamed. Protection depends first on the device type,
 * then on the family type, which selects the range of module strings a name is compared with.
 * Those strings have the form "name=value"; the protection tests use the name, while
 * AddGMDrumSounds needs both parts.
 */
#include "song/instruments/devicenames.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"

#include <bitset>
#include <utility>
#include <vector>

namespace {

// Both ends of each range are included: 10201..10248 are the 48 drum sounds. The loops visit every
// id between the ends.
enum : int32_t {
    GMProgramFirst = 10001, GMProgramLast = 10128, GMDrumFirst = 10201, GMDrumLast = 10248,
    GMControllerFirst = 10300, GMControllerLast = 10315, GMSysexId = 10400, GMFamilyFirst = 10500,
    GMFamilyLast = 10515,
};
constexpr const char *GMDrumSetName = "GM Drumset";

std::string StringOf(const TModuleStrings &strings, int32_t id)
{
    return strings ? strings(id) : LoadModuleString(id);
}

// The name part of a module string (before "=").
std::string NameOf(int32_t id)
{
    std::string text = LoadModuleString(id);
    // Without a "=" find returns npos, and substr then keeps the whole text.
    return text.substr(0, text.find('='));
}

bool IsGMName(const std::string &name, int32_t first, int32_t last)
{
    // Loads the strings one by one at each call, so a name that matches none costs the whole
    // range, 128 loads for the programs.
    for (int32_t id = first; id <= last; ++id)
        if (SameTextNoCase(NameOf(id), name))
            return true;
    return false;
}

bool ProtectingDevice(const TOutDevice &device)
{
    return device.DevType == dtGeneralMidi || device.DevType == dtGS;
}

// each receives a visitor and calls it for every entry that shares the name space. own is told
// apart by address, so an entry may keep its present name; with nullptr every entry counts.
template <class Each> std::string FreeAmong(const std::string &name, const TInstrItem *own, Each each)
{
    return FirstFreeName(name, [&](const std::string &candidate) {
        bool taken = false;
        each([&](const TInstrItem &entry) {
            if (&entry != own && SameTextNoCase(entry.ItemName(), candidate))
                taken = true;
        });
        return taken;
    });
}

template <class Visit> void EachEntryOfType(const TOutDevice &device, uint8_t famType, Visit visit)
{
    for (int f = 0; f < device.Families.Count(); ++f) {
        const TInstrFamily &family = *device.Families.Family(f);
        if (family.FamType == famType)
            for (int i = 0; i < family.Count(); ++i)
                visit(*family.Items.Entry(i));
    }
}

} // namespace

void FillDrumKeys(TInstrFamily &drumSet)
{
    const TInstrument *first = drumSet.GetInstrument(0);
    if (!first)
        return;
    // Copied before anything is inserted: the entry for a missing key 0 goes to position 0 and
    // becomes the new first entry. Giving it these values keeps the program and bank at the head
    // of the set.
    const uint8_t program = first->PatchNr;
    const uint16_t bank = first->BankNr;
    std::bitset<256> present;
    for (int i = 0; i < drumSet.Count(); ++i)
        if (const auto *keyed = dynamic_cast<const TInstrObj *>(drumSet.Items.Entry(i)))
            present.set(keyed->KeyNr);
    // Keys go upward, so all lower keys have an entry by the time a key is placed. With 36 and 38
    // present in that order, 0..35 are inserted before them, 36 is then at position 36, and 37
    // goes in at position 37, ahead of 38.
    for (int key = 0; key < 128; ++key) {
        if (present.test(size_t(key)))
            continue;
        auto entry = std::make_unique<TInstrument>("Key " + std::to_string(key), key == 0 ? program : uint8_t(0),
                                                   uint8_t(key), key == 0 ? bank : uint16_t(0), int8_t(0));
        drumSet.Items.Insert(std::min(key, drumSet.Count()), std::move(entry));
    }
}

void AddGMDrumSounds(TInstrFamily &drumSet, const TModuleStrings &strings)
{
    // Collected in full before the drum set is touched, so a bad key throws with the set
    // unchanged.
    std::vector<std::pair<std::string, uint8_t>> sounds;
    for (int32_t id = GMDrumFirst; id <= GMDrumLast; ++id) {
        std::string value = StringOf(strings, id);
        std::string name = SplitAtChar(value, '=');
        // Stays -1 when the text is no number, so a failed conversion ends in the same ERangeError
        // as a key of 256.
        int32_t key = -1;
        try {
            key = TextToInt(CleanNumberText(value));
        } catch (const SonaviaError &) {
        }
        if (key < 0 || key > 255)
            throw ERangeError(ErrorText(14292, "General-MIDI-Schlagzeugklang %1: Taste %2 außerhalb des Bereichs",
                                        CodePageToUtf8(name), CodePageToUtf8(value)));
        sounds.emplace_back(std::move(name), uint8_t(key));
    }
    for (auto &[name, key] : sounds) {
        TInstrItem *added = nullptr;
        // A negative result skips the key and the loop goes on. The cast requires that AddNew
        // creates TInstrument entries in this family.
        if (drumSet.AddNew(name, &added) >= 0)
            static_cast<TInstrument *>(added)->KeyNr = key;
    }
}

std::string UniqueInstrumentName(const TOutDevice &device, const std::string &name, const TInstrItem *own)
{
    // Covers every melodic family of the device, so the same name cannot be given again in another
    // family.
    return FreeAmong(name, own, [&](auto visit) { EachEntryOfType(device, ftMelodic, visit); });
}

std::string UniqueDrumSoundName(const TInstrFamily &drumSet, const std::string &name, const TInstrItem *own)
{
    return FreeAmong(name, own, [&](auto visit) {
        for (int i = 0; i < drumSet.Count(); ++i)
            visit(*drumSet.Items.Entry(i));
    });
}

std::string UniqueControllerName(const TInstrFamily &controllers, const std::string &name, const TInstrItem *own)
{
    return UniqueDrumSoundName(controllers, name, own);
}

std::string UniqueSysexName(const TOutDevice &device, const std::string &name, const TInstrItem *own)
{
    return FreeAmong(name, own, [&](auto visit) { EachEntryOfType(device, ftSysex, visit); });
}

std::string UniqueFamilyName(const TOutDevice &device, const std::string &name, const TInstrFamily *own)
{
    // Families of every type share one name space, so a drum set and a melodic family also count
    // as a clash.
    return FirstFreeName(name, [&](const std::string &candidate) {
        for (int i = 0; i < device.Families.Count(); ++i)
            if (device.Families.Family(i) != own && SameTextNoCase(device.Families.Family(i)->FamName, candidate))
                return true;
        return false;
    });
}

bool ProtectedFamily(const TOutDevice &device, const TInstrFamily &family)
{
    // Other device types protect nothing, and leaving here also saves loading the strings.
    if (!ProtectingDevice(device))
        return false;
    if (family.FamType == ftMelodic)
        return IsGMName(family.FamName, GMFamilyFirst, GMFamilyLast);
    if (family.FamType == ftDrums)
        return family.FamName == GMDrumSetName;
    return false;
}

bool ProtectedEntry(const TOutDevice &device, const TInstrFamily &family, const TInstrItem &entry)
{
    if (!ProtectingDevice(device))
        return false;
    switch (family.FamType) {
    // The family's own name plays no part here: an instrument with a General MIDI name is
    // protected in any melodic family.
    case ftMelodic: return IsGMName(entry.ItemName(), GMProgramFirst, GMProgramLast);
    // Both must match: the same sound name in another drum set is not protected.
    case ftDrums: return family.FamName == GMDrumSetName && IsGMName(entry.ItemName(), GMDrumFirst, GMDrumLast);
    case ftControllers: return IsGMName(entry.ItemName(), GMControllerFirst, GMControllerLast);
    case ftSysex: return IsGMName(entry.ItemName(), GMSysexId, GMSysexId);
    default: return false;
    }
}
