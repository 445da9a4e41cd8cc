#pragma once
// The program's keyboard shortcuts: 48 key codes addressed by index 0..47
// (the index is the command code handed to the editors; 48 means none) and
// their translated captions. A key code is a virtual-key code; 0 is no key.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TConfigFile;

constexpr int HotKeyEntryCount = 48;
constexpr int HotKeyCaptionCount = 45;
constexpr int NoHotKey = 48;   // IndexOfKey's answer when no entry holds the key

// The display name of a key code: the named keys, F1..F12, otherwise the one
// character whose code is the low byte of the key code.
std::string KeyName(uint16_t keyCode);

class THotKeys {
public:
    // Key codes from SettingsFile (the defaults when there is no store).
    THotKeys();
    // The 48 key codes of other; the captions are read anew when needed.
    static std::unique_ptr<THotKeys> CreateCopy(const THotKeys &other);

    // Every entry with a settings id reads it with its default (a missing item
    // is stored with the default); the other entries keep 0. A stored value
    // outside 0..65535 throws ERangeError.
    void LoadFromSettings(TConfigFile &store);
    void LoadFromSettings();   // from SettingsFile; defaults when there is none
    // The default key of every entry with a settings id; the others stay.
    void SetDefaults();
    // Reads the 45 caption texts (default ".E.").
    void LoadCaptions();

    // Key code of an entry; 0 for an index outside 0..47.
    uint16_t KeyAt(int index) const;
    // Sets an entry; indexes outside 0..47 are ignored.
    void SetKey(uint16_t keyCode, int index);
    // The first index 0..46 holding the code (47 is not searched); NoHotKey when none.
    int IndexOfKey(uint16_t keyCode) const;
    // Reloads the captions, then gives the entry's caption and its key name.
    void GetEntry(int index, std::string &caption, std::string &keyName);
    // The entries the options page lists: 0..Count()-1.
    static int Count() { return 46; }

    // The settings id of an entry (0: none), its default key and caption text id.
    static int32_t SettingIdOf(int index);
    static uint16_t DefaultKeyOf(int index);
    static int32_t CaptionIdOf(int index);

private:
    std::array<uint16_t, HotKeyEntryCount> keys_{};
    std::array<std::string, HotKeyCaptionCount> captions_;
    bool captionsLoaded_ = false;
};

// The process-wide hot keys; none until CreateHotKeys.
extern std::unique_ptr<THotKeys> HotKeys;
// Creates HotKeys from the settings unless it exists.
void CreateHotKeys();
