#pragma once
// A shell test whose session plays on the engine's memory port under a
// manual clock, so that what the program sends is read back in order.
#include "shellfixture.h"

#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <chrono>
#include <cstdint>
#include <vector>

class MemoryPortShellTest : public ShellTest {
protected:
    // The session and main window on the memory port, the library's output
    // device sending there.
    void StartOnClock()
    {
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.MemoryPort = true;
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_);
        session_->Library()->CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, -1));
    }
    // Every message the memory port has taken, due ones delivered first.
    std::vector<std::vector<uint8_t>> Sent()
    {
        clock_.Advance(std::chrono::milliseconds(0));
        std::vector<std::vector<uint8_t>> sent;
        for (const TMidiLogEntry &entry : MidiEngine()->MemoryPort()->Entries())
            sent.push_back(entry.Bytes);
        return sent;
    }
    TManualMidiClock clock_;
};
