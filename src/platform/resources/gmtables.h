#pragma once
// The public General MIDI lists behind the numbered strings and the default
// device: program names by family, the drum map and common controllers.
#include <array>
#include <cstdint>
#include <span>

struct GMFamily {
    const char *name;
    int count;   // instruments of GMPrograms that belong to it, in order
};

struct GMDrumSound {
    uint8_t key;
    const char *name;
};

enum class GMControllerRange : uint8_t { None = 0, Values128 = 1, Values16384 = 2, MsbLsb = 3, OnOff = 4, PlusMinus64 = 5 };

struct GMController {
    uint8_t number;
    const char *name;
    GMControllerRange range;
};

struct GMSysexDefinition {
    const char *name;
    const char *data;   // two-digit hex bytes separated by single blanks
};

// Program names, program 0 first.
std::span<const char *const> GMPrograms();
std::span<const GMFamily> GMFamilies();
std::span<const GMDrumSound> GMDrumSounds();
std::span<const GMController> GMControllers();
const GMSysexDefinition &GMResetSysex();
