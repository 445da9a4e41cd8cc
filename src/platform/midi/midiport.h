#pragma once
// MIDI ports as the engine sees them: what a port is called and what kind it
// is, the port and status sets the callers hand over, and the two port
// interfaces the engine drives.
#include "platform/midishared/midiclock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Whether a port leads to hardware or to software, as the port's driver says.
enum class TMidiPortKind : uint8_t { Hardware, Software };

// Port technology codes of the platform's port capabilities.
constexpr uint16_t MidiTechMidiPort = 1;   // a port leading to external equipment
constexpr uint16_t MidiTechSynth = 2;      // a synthesizer in hardware
constexpr uint16_t MidiTechSwSynth = 7;    // a synthesizer in software

// The capabilities of one port: its name (code-page text, stable between runs,
// unique among the ports of its direction), kind and technology. A port that
// has left the system keeps its number and name for the run, not present.
struct TMidiPortCaps {
    std::string Name;
    TMidiPortKind Kind = TMidiPortKind::Software;
    bool Synthesizer = false;
    uint16_t Technology = MidiTechMidiPort;
    bool Present = true;
};

// 256 ports, bit n = bit (n mod 8) of byte n div 8.
using TMidiPortSet = std::array<uint8_t, 32>;
void MidiPortSetInclude(TMidiPortSet &set, int32_t port);   // port taken mod 256
bool MidiPortSetHas(const TMidiPortSet &set, int32_t port);

// 128 status bytes from 128 on, bit n = status 128 + n, laid out as above.
using TMidiStatusSet = std::array<uint8_t, 16>;
bool MidiStatusSetHas(const TMidiStatusSet &set, uint8_t status);
TMidiStatusSet AllChannelStatuses();   // bits 0-111: every channel message

// A port the engine sends to. Send gets one complete message (a short message
// or one system exclusive message from F0 to F7); the engine serialises the
// calls on one port and calls Send only between a successful Open and Close.
class TMidiOutPort {
public:
    virtual ~TMidiOutPort() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Send(std::span<const uint8_t> message) = 0;
};

// Where an input port delivers what arrives: one call per complete message
// (a short message, or a system exclusive message from F0 to F7) with the
// time it arrived, always from the same thread while the port is open.
class TMidiInReceiver {
public:
    virtual ~TMidiInReceiver() = default;
    virtual void Received(TMidiClock::TTimePoint time, std::span<const uint8_t> message) = 0;
};

// A port the engine listens on; between Open and Close it delivers to the receiver.
class TMidiInPort {
public:
    virtual ~TMidiInPort() = default;
    virtual bool Open(TMidiInReceiver &receiver) = 0;
    virtual void Close() = 0;
};

// A port another program offers, as a port lister finds it: known by its
// name across listings; Address says where it is now (another address under
// the same name is a new connection to make). Make builds the port object of
// the direction listed.
struct TOfferedPort {
    TMidiPortCaps Caps;
    std::string Address;
    std::function<std::unique_ptr<TMidiOutPort>()> MakeOut;
    std::function<std::unique_ptr<TMidiInPort>(const TMidiClock &)> MakeIn;
};
// The ports offered now that can be written to (outputs) or read from.
using TPortLister = std::function<std::vector<TOfferedPort>(bool outputs)>;
