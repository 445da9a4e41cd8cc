/*
 * Ties command indexes to a settings id, a default key and a caption through one constant table.
 * Loading takes the key from the settings store with the table's key as default, and lookup then
 * runs both ways, from index to key and from key to index. Captions are translated only on
 * request. CreateHotKeys builds the shared object from SettingsFile as it is at that moment, so
 * the store has to be open first for the stored keys to count.
 */
#include "song/document/hotkeys.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

namespace {

// Settings ids 2000..2117 are not in the catalogue yet: each entry carries its
// id and its default key here.
struct HotKeyDef {
    int32_t settingId;   // 0: none
    uint16_t key;
    int32_t captionId;
};

constexpr int32_t NoCaptionId = 9932;

// The position is the command index, so a row inserted or moved renumbers the commands after it.
// Rows with id 0 hold a position open and have no stored key.
constexpr std::array<HotKeyDef, HotKeyEntryCount> Entries = {{
    {2000, 32, 9900},  {2001, 87, 9901},  {2107, 82, 9933},  {2103, 112, 9902},
    {2104, 113, 9903}, {2105, 114, 9904}, {2106, 115, 9905}, {2005, 45, 9908},
    {2101, 83, 9909},  {2114, 65, 9942},  {2006, 46, 9910},  {2100, 81, 9906},
    {2102, 66, 9907},  {2117, 77, 9943},  {2007, 49, 9911},  {2008, 0, 9912},
    {2009, 50, 9913},  {2010, 0, 9914},   {2011, 52, 9915},  {2012, 0, 9916},
    {2013, 56, 9917},  {2014, 0, 9918},   {2015, 54, 9919},  {2016, 51, 9920},
    {2115, 90, 9939},  {2116, 85, 9938},  {2018, 68, 9922},  {2019, 84, 9923},
    {2020, 38, 9924},  {2021, 40, 9925},  {2022, 39, 9926},  {2023, 37, 9927},
    {0, 0, NoCaptionId}, {2033, 67, 9948}, {0, 0, NoCaptionId}, {0, 0, NoCaptionId},
    {2024, 120, 9928}, {2025, 121, 9929}, {2026, 122, 9930}, {2027, 123, 9931},
    {2108, 80, 9934},  {2109, 77, 9935},  {2110, 119, 9936}, {2111, 118, 9937},
    {2112, 33, 9940},  {2113, 34, 9941},  {0, 0, NoCaptionId}, {0, 0, NoCaptionId},
}};

// Caption slots: text ids 9900..9943, then 9948.
int CaptionSlot(int32_t textId) { return textId == 9948 ? 44 : textId - 9900; }
// Inverse of CaptionSlot: 9900 is slot 0, 9943 is slot 43 and 9948 closes up to slot 44.
int32_t CaptionTextId(int slot) { return slot == 44 ? 9948 : 9900 + slot; }

bool ValidIndex(int index) { return index >= 0 && index < HotKeyEntryCount; }

}   // namespace

std::unique_ptr<THotKeys> HotKeys;

std::string KeyName(uint16_t keyCode)
{
    switch (keyCode) {
    case 0: return "None";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Insert";
    case 46: return "Delete";
    default: break;
    }
    if (keyCode >= 112 && keyCode <= 123)
        return "F" + std::to_string(keyCode - 111);
    // Letters and digits have virtual-key codes equal to their ASCII codes, so 82 gives R.
    return std::string(1, char(keyCode & 0xFF));
}

THotKeys::THotKeys() { LoadFromSettings(); }

std::unique_ptr<THotKeys> THotKeys::CreateCopy(const THotKeys &other)
{
    auto copy = std::unique_ptr<THotKeys>(new THotKeys(other));
    copy->captionsLoaded_ = false;
    return copy;
}

void THotKeys::LoadFromSettings(TConfigFile &store)
{
    // Filled apart from keys_ so that a throw halfway leaves the current keys untouched.
    std::array<uint16_t, HotKeyEntryCount> keys{};
    for (int i = 0; i < HotKeyEntryCount; ++i) {
        const HotKeyDef &def = Entries[size_t(i)];
        if (def.settingId == 0)
            continue;
        const int32_t value = store.GetInteger(def.settingId, def.key);
        // Tested before narrowing: 65536 would become 0, which means no key.
        if (value < 0 || value > 0xFFFF)
            throw ERangeError(ErrorText(14291, "Tastenkürzel %1: Tastencode %2 außerhalb des Bereichs",
                                        std::to_string(def.settingId), std::to_string(value)));
        keys[size_t(i)] = uint16_t(value);
    }
    keys_ = keys;
}

void THotKeys::LoadFromSettings()
{
    if (SettingsFile) {
        LoadFromSettings(*SettingsFile);
    } else {
        // SetDefaults skips entries without a settings id, so they need their 0 from here.
        keys_.fill(0);
        SetDefaults();
    }
}

void THotKeys::SetDefaults()
{
    for (int i = 0; i < HotKeyEntryCount; ++i)
        if (Entries[size_t(i)].settingId != 0)
            keys_[size_t(i)] = Entries[size_t(i)].key;
}

void THotKeys::LoadCaptions()
{
    for (int slot = 0; slot < HotKeyCaptionCount; ++slot)
        captions_[size_t(slot)] = TranslateE(CaptionTextId(slot));
    captionsLoaded_ = true;
}

uint16_t THotKeys::KeyAt(int index) const { return ValidIndex(index) ? keys_[size_t(index)] : 0; }

void THotKeys::SetKey(uint16_t keyCode, int index)
{
    if (ValidIndex(index))
        keys_[size_t(index)] = keyCode;
}

int THotKeys::IndexOfKey(uint16_t keyCode) const
{
    // The lowest index wins when a key is held twice: the defaults give 77 to entries 13 and 41,
    // and the answer is 13.
    for (int i = 0; i < HotKeyEntryCount - 1; ++i)
        if (keys_[size_t(i)] == keyCode)
            return i;
    return NoHotKey;
}

void THotKeys::GetEntry(int index, std::string &caption, std::string &keyName)
{
    LoadCaptions();
    // Entry 33 has caption 9948 and so reads slot 44. A bad index gives an empty caption and the
    // key name None.
    caption = ValidIndex(index) ? captions_[size_t(CaptionSlot(Entries[size_t(index)].captionId))] : std::string();
    keyName = KeyName(KeyAt(index));
}

int32_t THotKeys::SettingIdOf(int index) { return ValidIndex(index) ? Entries[size_t(index)].settingId : 0; }
uint16_t THotKeys::DefaultKeyOf(int index) { return ValidIndex(index) ? Entries[size_t(index)].key : 0; }
int32_t THotKeys::CaptionIdOf(int index) { return ValidIndex(index) ? Entries[size_t(index)].captionId : 0; }

void CreateHotKeys()
{
    // A second call keeps the object and the keys set in it.
    if (!HotKeys)
        HotKeys = std::make_unique<THotKeys>();
}
