#pragma once
// Shared set-up of the instrument library tests: a clean process-wide state,
// an engine whose memory port records what is sent, and a temporary folder.
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "platform/midi/midiapi.h"
#include "song/engineops.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/metalib.h"
#include "song/instruments/midisetup.h"

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

// Resets the process-wide objects of the library before and after a test.
class InstrStateGuard {
public:
    InstrStateGuard() { Reset(); }
    ~InstrStateGuard() { Reset(); }
    static void Reset()
    {
        InstrLib.reset();
        ThruInstrument.reset();
        MetronomeSetup.reset();
        MidiSyncSetup.reset();
        CurrentOutDeviceName = DefaultOutDeviceName;
        CurrentInDeviceName = DefaultInDeviceName;
        UseFixedMidiPorts(std::nullopt);
        StopMidiEngine();
        NewerLibraryMessage = [](const std::string &, const std::string &) {};
    }
};

// Bytes written by a writer body, and a reader over them; the current layout
// unless a format is given.
inline std::vector<uint8_t> WriteBytes(const std::function<void(ValueWriter &)> &body, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        body(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

template <class Result>
Result ReadBytes(const std::vector<uint8_t> &bytes, const std::function<Result(ValueReader &)> &body,
                 const TFileFormat &format = {})
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    return body(reader);
}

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
