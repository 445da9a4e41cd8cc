#pragma once
// The process-wide MIDI set-up objects, kept in the settings store: the
// metronome's click sound, where MIDI thru goes and the time-code ports.
#include "song/instruments/instrdef.h"
#include "song/instruments/portlist.h"

#include <cstdint>
#include <memory>
#include <string>

class TMetronome {
public:
    // Create: the fields from SettingsFile (missing ids stored with their
    // defaults); with a library, a reference that is no drum-kit entry is
    // reset to the defaults.
    static std::unique_ptr<TMetronome> Create();
    static std::unique_ptr<TMetronome> CreateDefault();
    // Stores the fields under ids 7030 to 7036.
    void Save() const;

    TInstrDef Instr;
    uint8_t Channel = 9;
    uint8_t FirstBeatVelocity = 127;
    uint8_t NextBeatVelocity = 64;
    uint8_t CountInBars = 2;
};

class TThruInstr {
public:
    // Create: the fields from SettingsFile; with a library, a reference that
    // is neither a melodic instrument nor a drum-kit entry is reset to the
    // defaults.
    static std::unique_ptr<TThruInstr> Create();
    // A copy of the reference, thru off.
    static std::unique_ptr<TThruInstr> CreateFrom(const TInstrDef &def, uint8_t channel, uint8_t volume);
    // Stores the fields under ids 7040 to 7045.
    void Save() const;

    TInstrDef Instr;
    uint8_t Channel = 0;   // 0..15; 16 none
    uint8_t Volume = 0;
    bool Active = true;
};

class TMIDISync {
public:
    // Create: the port names and frame rate from SettingsFile, the ports found by name.
    static std::unique_ptr<TMIDISync> Create(const TPortList &ports);
    // Reads the settings again (the current devices' names as defaults) and
    // finds the ports; ApplyMidiSync (mididevices) then hands it to the engine.
    void Reload(const TPortList &ports);
    // Each port found by its exact name; an empty name takes port 0 and its
    // name; without a match the port number stays.
    void ResolvePorts(const TPortList &ports);

    std::string OutPortName;
    uint16_t OutPort = 0;
    std::string InPortName;
    uint16_t InPort = 0;
    uint8_t SyncMode = 3;   // 0 24, 1 25, 2 30 non-drop, 3 30 drop-frame frames per second
    int32_t SyncValue = 0;
};

extern std::unique_ptr<TMetronome> MetronomeSetup;
extern std::unique_ptr<TThruInstr> ThruInstrument;
extern std::unique_ptr<TMIDISync> MidiSyncSetup;
