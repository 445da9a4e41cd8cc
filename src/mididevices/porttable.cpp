/*
 * Answers questions about MIDI ports from one of two sources: the fixed table while FixedPorts
 * holds one, otherwise the engine. Counts and capabilities make the same choice, so EnginePorts
 * gets a list that fits together.
 */
#include "mididevices/porttable.h"

#include "platform/midi/midiapi.h"

namespace {

std::optional<TMidiPortTable> FixedPorts;

bool CapsFrom(const std::vector<TMidiPortCaps> &ports, int32_t port, TMidiPortCaps &caps)
{
    // Valid numbers run from 0 to the table's size less one; for others caps stays as it was.
    if (port < 0 || size_t(port) >= ports.size())
        return false;
    caps = ports[size_t(port)];
    return true;
}

// A port whose capabilities cannot be read keeps its place with an empty name.
std::vector<TPortInfo> PortInfos(int32_t count, bool (*capsOf)(int32_t, TMidiPortCaps &))
{
    std::vector<TPortInfo> ports;
    for (int32_t port = 0; port < count; ++port) {
        TMidiPortCaps caps;
        // One entry is added in either case, because an entry's index is its port number.
        if (capsOf(port, caps))
            ports.push_back({caps.Name, caps.Synthesizer});
        else
            ports.push_back({});
    }
    return ports;
}

} // namespace

void UseFixedMidiPorts(std::optional<TMidiPortTable> table)
{
    FixedPorts = std::move(table);
}

int32_t MidiOutPortCount()
{
    return FixedPorts ? int32_t(FixedPorts->Out.size()) : MidiOutGetNumDevs();
}

bool MidiOutPortCaps(int32_t port, TMidiPortCaps &caps)
{
    return FixedPorts ? CapsFrom(FixedPorts->Out, port, caps) : MidiOutGetDevCaps(port, caps);
}

int32_t MidiInPortCount()
{
    return FixedPorts ? int32_t(FixedPorts->In.size()) : MidiInGetNumDevs();
}

bool MidiInPortCaps(int32_t port, TMidiPortCaps &caps)
{
    return FixedPorts ? CapsFrom(FixedPorts->In, port, caps) : MidiInGetDevCaps(port, caps);
}

bool RescanEnginePorts()
{
    // With a fixed table the engine is not even asked, and the answer is false.
    return !FixedPorts && MidiRescanPorts();
}

TPortList EnginePorts()
{
    return {PortInfos(MidiOutPortCount(), MidiOutPortCaps), PortInfos(MidiInPortCount(), MidiInPortCaps)};
}
