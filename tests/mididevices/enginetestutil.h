#pragma once
// Shared set-up of the engine binding tests: the library tests' clean state
// plus a stopped engine and the engine's own port table, an engine whose
// memory port records what is sent, and port capabilities.
#include "mididevices/porttable.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "song/instrtestutil.h"

#include <string>
#include <vector>

class EngineStateGuard {
public:
    EngineStateGuard() { Reset(); }
    ~EngineStateGuard() { Reset(); }
    static void Reset()
    {
        UseFixedMidiPorts(std::nullopt);
        StopMidiEngine();
    }

private:
    InstrStateGuard instrState;
};

// An engine without ALSA: port 0 the built-in synthesizer (not opened), port 1
// the memory port, opened.
inline TMemoryMidiPort &StartMemoryEngine()
{
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    StartMidiEngine(options);
    TMidiPortSet out{}, in{};
    MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
    MidiOpenPorts(out, in, -1);
    return *MidiEngine()->MemoryPort();
}

inline std::vector<std::vector<uint8_t>> Sent(const TMemoryMidiPort &port)
{
    std::vector<std::vector<uint8_t>> messages;
    for (const TMidiLogEntry &entry : port.Entries())
        messages.push_back(entry.Bytes);
    return messages;
}

inline TMidiPortCaps PortCaps(const std::string &name, bool synthesizer)
{
    TMidiPortCaps caps;
    caps.Name = name;
    caps.Synthesizer = synthesizer;
    caps.Kind = synthesizer ? TMidiPortKind::Software : TMidiPortKind::Hardware;
    caps.Technology = synthesizer ? MidiTechSwSynth : MidiTechMidiPort;
    return caps;
}
