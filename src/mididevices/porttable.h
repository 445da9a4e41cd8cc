#pragma once
// The port table the instrument library is matched against: the engine's
// ports, or a fixed table set by tests.
#include "platform/midi/midiport.h"
#include "song/instruments/portlist.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TMidiPortTable {
    std::vector<TMidiPortCaps> Out;
    std::vector<TMidiPortCaps> In;
};
void UseFixedMidiPorts(std::optional<TMidiPortTable> table);   // nullopt: the engine's again
int32_t MidiOutPortCount();
bool MidiOutPortCaps(int32_t port, TMidiPortCaps &caps);
int32_t MidiInPortCount();
bool MidiInPortCaps(int32_t port, TMidiPortCaps &caps);

// The engine lists the system's ports again (none with a fixed table); true
// when any came or went.
bool RescanEnginePorts();

// The table as the library sees it: names and synthesizer flags in port order.
TPortList EnginePorts();
