// The MIDI-in device finds its port by name on every port of the table, also
// past the first few, so a keyboard on a later port keeps it at the next start.
#include "mididevices/porttable.h"
#include "song/instruments/devices.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(InPortNames, EveryInputPortKeepsItsNameAndIsFoundAgain)
{
    TMidiPortTable table;
    for (int port = 0; port < 12; ++port)
        table.In.push_back({"Keys " + std::to_string(port), TMidiPortKind::Hardware, false, MidiTechMidiPort});
    UseFixedMidiPorts(table);
    for (int32_t port : {0, 5, 6, 11}) {
        TInDevice device("Midi In");
        device.DevPort = port;
        device.RefreshPortName(EnginePorts());
        EXPECT_EQ(device.DevSzPName, "Keys " + std::to_string(port));
        // The next start lists the ports in another order.
        TMidiPortTable moved = table;
        std::rotate(moved.In.begin(), moved.In.begin() + 3, moved.In.end());
        UseFixedMidiPorts(moved);
        device.ResolvePort(EnginePorts());
        EXPECT_EQ(device.DevPort, (port + 12 - 3) % 12) << port;
        UseFixedMidiPorts(table);
    }
    UseFixedMidiPorts(std::nullopt);
}
