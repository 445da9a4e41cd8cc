/*
 * Checks how output and input devices tie a stored port number to a port name in a TPortList.
 * ResolvePort goes from name to number, RefreshPortName from number to name, and KeepPortInRange
 * replaces a number the list does not have. The last test runs the first two through a TInstrLib
 * instead of calling the device.
 */
#include "instrtestutil.h"
#include "song/instruments/devices.h"

#include <gtest/gtest.h>

namespace {

// Output ports "Out 0" .. "Out 39" (port 3 a synthesizer), input ports "In 0" .. "In 9".
TPortList ManyPorts()
{
    // Forty outputs leave some beyond the 32 that output devices consider, so a port that is
    // ignored can be told from one that does not exist.
    TPortList ports;
    for (int i = 0; i < 40; ++i)
        ports.Out.push_back({"Out " + std::to_string(i), i == 3});
    for (int i = 0; i < 10; ++i)
        ports.In.push_back({"In " + std::to_string(i), false});
    return ports;
}

} // namespace

TEST(DevicePorts, OutputPortsAreFoundByExactNameAmongTheFirst32)
{
    const TPortList ports = ManyPorts();
    const std::pair<const char *, int32_t> cases[] = {
        {"Out 5", 5}, {"Out 31", 31}, {"Out 32", 0}, {"out 5", 0}, {"", 0}, {"Gone", 0},
    };
    for (const auto &[name, expected] : cases) {
        TOutDevice device("D", 0, dtGeneralMidi, true);
        // Starting from 17, which no case expects, shows that a name without a match sets the port
        // to 0 and does not leave the old number.
        device.DevPort = 17;
        device.DevSzPName = name;
        device.ResolvePort(ports);
        EXPECT_EQ(device.DevPort, expected) << name;
    }
}

TEST(DevicePorts, InputPortsAreFoundAmongAllPorts)
{
    const TPortList ports = ManyPorts();
    const std::pair<const char *, int32_t> cases[] = {{"In 5", 5}, {"In 6", 6}, {"In 9", 9}, {"In 10", 0}, {"Out 2", 0}};
    for (const auto &[name, expected] : cases) {
        TInDevice device("In");
        device.DevSzPName = name;
        device.ResolvePort(ports);
        EXPECT_EQ(device.DevPort, expected) << name;
    }
}

TEST(DevicePorts, PortNamesAreTakenOnlyFromPortsThatTakePart)
{
    const TPortList ports = ManyPorts();
    struct Case {
        int32_t port;
        const char *expected;
    };
    // Port 32 is in the list but past the limit, so its name is not taken; port 31 is the last one
    // that counts.
    const Case outCases[] = {{0, "Out 0"}, {31, "Out 31"}, {32, "kept"}, {-1, "kept"}};
    for (const Case &c : outCases) {
        TOutDevice device("D", 0, dtGeneralMidi, true);
        device.DevPort = c.port;
        device.DevSzPName = "kept";
        device.RefreshPortName(ports);
        EXPECT_EQ(device.DevSzPName, c.expected) << c.port;
    }
    const Case inCases[] = {{5, "In 5"}, {6, "In 6"}, {9, "In 9"}, {10, "kept"}, {-1, "kept"}};
    for (const Case &c : inCases) {
        TInDevice device("In");
        device.DevPort = c.port;
        device.DevSzPName = "kept";
        device.RefreshPortName(ports);
        EXPECT_EQ(device.DevSzPName, c.expected) << c.port;
    }
}

TEST(DevicePorts, APortThatNoLongerExistsBecomesPort0)
{
    // With two ports the valid numbers are 0 and 1, so 2 and -3 both fall back to 0.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 0}, {-3, 0}, {0, 0}};
    const TPortList twoPorts{{{"A", false}, {"B", true}}, {}};
    for (const auto &[port, expected] : cases) {
        TOutDevice device("D", 0, dtGeneralMidi, true);
        device.DevPort = port;
        device.KeepPortInRange(twoPorts);
        EXPECT_EQ(device.DevPort, expected) << port;
    }
    TOutDevice device("D", 0, dtGeneralMidi, true);
    device.DevPort = 1;
    device.KeepPortInRange(TPortList{});
    EXPECT_EQ(device.DevPort, 0);   // no port at all
}

TEST(DevicePorts, ALibraryWithoutOutputPortsKeepsItsPortsAndNames)
{
    InstrStateGuard guard;
    TInstrLib library("x.lbr", 5);
    std::unique_ptr<TDevice> device = std::make_unique<TOutDevice>("D", 0, dtGeneralMidi, true);
    // Port 9 and the name "Out 2" disagree, so either call would leave a trace if it acted on a
    // list without outputs. Once outputs are present, the name decides and the port becomes 2.
    device->DevPort = 9;
    device->DevSzPName = "Out 2";
    library.AddDevice(device);
    TOutDevice *added = library.FindOutDevice("D");
    TPortList inputsOnly;
    inputsOnly.In.push_back({"In 0", false});
    library.RefreshPortNames(inputsOnly);
    library.ResolvePorts(inputsOnly);
    EXPECT_EQ(added->DevPort, 9);
    EXPECT_EQ(added->DevSzPName, "Out 2");
    library.ResolvePorts(ManyPorts());
    EXPECT_EQ(added->DevPort, 2);
}
