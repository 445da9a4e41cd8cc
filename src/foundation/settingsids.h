#pragma once
// The catalogue of settings ids of the program's settings store: each id with
// its type and its one default. Where several readers of an id once had
// different defaults, the entry's note says which one was chosen.
#include <array>
#include <cstdint>
#include <string>

class TConfigFile;
class TConfigWindow;

enum SettingId : int32_t {
    // Page setup, in units of 1/600 inch.
    sidLeftBorder = 1600,
    sidRightBorder = 1601,
    sidTopBorder = 1602,
    sidBottomBorder = 1603,
    sidPortrait = 1604,
    sidHeader = 1605,        // header height of the first page
    sidNextHeader = 1606,    // header height of the following pages
    sidFooter = 1607,
    sidSystemDist = 1608,    // distance between systems
    sidPageNumber = 1609,    // pages are numbered

    // MIDI time code.
    sidMtcFrameType = 7017,      // 0 24, 1 25, 2 30 non-drop, 3 30 drop-frame frames per second
    sidMtcOutPort = 7018,        // name of the time-code output port
    sidMtcInPort = 7019,         // name of the time-code input port
    // Metronome (the device default is the current output device name).
    sidMetronomeDevice = 7030,
    sidMetronomeFamily = 7031,
    sidMetronomeInstrument = 7032,
    sidMetronomeChannel = 7033,
    sidMetronomeFirstVelocity = 7034,
    sidMetronomeNextVelocity = 7035,
    sidMetronomeCountIn = 7036,
    // MIDI thru instrument (the device default is the current output device name).
    sidThruDevice = 7040,
    sidThruFamily = 7041,
    sidThruInstrument = 7042,
    sidThruChannel = 7043,       // 0..15, 16 none
    sidThruVolume = 7044,
    sidThruActive = 7045,
};

// The item kinds of the settings store that settings use.
enum class SettingType : uint8_t { Window = 1, String = 2, Integer = 3, Boolean = 4, Real = 5, BoolArray = 8 };

struct SettingDef {
    SettingId id;
    SettingType type;
    int32_t integer = 0;                    // Integer, Boolean (0/1)
    double real = 0;                        // Real
    const char *text = "";                  // String
    std::array<int32_t, 5> window{};        // Window: left, top, width, height, maximised
    const char *note = "";                  // the choice made where defaults differed
};

// The entry of an id; nullptr for an id not in the catalogue.
const SettingDef *FindSetting(int32_t id);
// The entry of a catalogued id; throws std::logic_error on a missing id or a wrong type.
const SettingDef &SettingOf(SettingId id, SettingType type);

// Reads a setting from a store with the catalogue's default (stored when missing).
int32_t GetIntegerSetting(TConfigFile &store, SettingId id);
bool GetBooleanSetting(TConfigFile &store, SettingId id);
double GetRealSetting(TConfigFile &store, SettingId id);
std::string GetStringSetting(TConfigFile &store, SettingId id);
TConfigWindow *GetWindowSetting(TConfigFile &store, SettingId id);
