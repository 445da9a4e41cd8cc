// Ports that come and go while the program runs: the engine lists them again,
// appends the new ones, keeps every number and name for the run, and the
// library finds its devices' ports again by name.
#include "enginetestutil.h"
#include "mididevices/librarysetup.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "support/alsapeer/midipeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

TMidiEngineOptions RescanOptions(TMidiPeer &peer)
{
    TMidiEngineOptions options;
    options.MemoryPort = true;
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    peer.Configure(options);
    return options;
}

std::vector<std::string> OutNames(const TMidiEngine &engine)
{
    std::vector<std::string> names;
    for (int32_t port = 0; port < engine.OutPortCount(); ++port) {
        TMidiPortCaps caps;
        EXPECT_TRUE(engine.OutPortCaps(port, caps));
        names.push_back(caps.Name + (caps.Present ? "" : " (absent)"));
    }
    return names;
}

std::vector<std::string> InNames(const TMidiEngine &engine)
{
    std::vector<std::string> names;
    for (int32_t port = 0; port < engine.InPortCount(); ++port) {
        TMidiPortCaps caps;
        EXPECT_TRUE(engine.InPortCaps(port, caps));
        names.push_back(caps.Name + (caps.Present ? "" : " (absent)"));
    }
    return names;
}

// Ports that take what is sent and deliver nothing.
class TQuietOutPort : public TMidiOutPort {
public:
    bool Open() override { return true; }
    void Close() override {}
    void Send(std::span<const uint8_t>) override {}
};
class TQuietInPort : public TMidiInPort {
public:
    bool Open(TMidiInReceiver &) override { return true; }
    void Close() override {}
};

// A lister offering the first count of many numbered ports.
TPortLister NumberedPorts(const std::atomic<int> &count)
{
    return [&count](bool outputs) {
        std::vector<TOfferedPort> offered;
        for (int i = 0; i < count; ++i) {
            TOfferedPort port;
            port.Caps.Name = "Port " + std::to_string(i);
            port.Address = std::to_string(i);
            if (outputs)
                port.MakeOut = [] { return std::make_unique<TQuietOutPort>(); };
            else
                port.MakeIn = [](const TMidiClock &) { return std::make_unique<TQuietInPort>(); };
            offered.push_back(std::move(port));
        }
        return offered;
    };
}

} // namespace

TEST(PortRescan, APortThatCameLaterIsAppendedAndEveryNumberStays)
{
    TMemoryPeer peer;
    TMidiEngine engine(RescanOptions(peer));
    const std::vector<std::string> before{TSynthMidiPort::PortName, TMemoryMidiPort::PortName};
    EXPECT_EQ(OutNames(engine), before);
    EXPECT_FALSE(engine.RescanPorts());   // nothing came

    peer.Start();
    EXPECT_TRUE(engine.RescanPorts());
    EXPECT_EQ(OutNames(engine),
              (std::vector<std::string>{TSynthMidiPort::PortName, TMemoryMidiPort::PortName, peer.OutName()}));
    EXPECT_EQ(InNames(engine), (std::vector<std::string>{TMemoryMidiInPort::PortName, peer.InName()}));
    EXPECT_EQ(engine.MemoryPortNumber(), 1);
    EXPECT_EQ(engine.MemoryInPortNumber(), 0);
    TMidiPortCaps caps;
    ASSERT_TRUE(engine.OutPortCaps(2, caps));
    EXPECT_EQ(caps.Kind, TMidiPortKind::Hardware);   // its picture: a socket
    EXPECT_FALSE(engine.RescanPorts());

    // The new port plays at once when opened.
    TMidiPortSet out{};
    MidiPortSetInclude(out, 2);
    ASSERT_TRUE(engine.OpenPorts(out, {}, -1));
    engine.SendShort(2, 0x90, 60, 100);
    EXPECT_EQ(peer.Heard(1, 1s), (TPeerMessages{{0x90, 60, 100}}));
}

// A port that leaves keeps its number and name, absent, and is closed; when it
// comes back (the program restarted: a new address) it opens again if it was
// open as it left or was asked for while absent.
TEST(PortRescan, APortThatLeftStaysAbsentUnderItsNumberAndReopensWhenItComesBack)
{
    enum class Before { Closed, Open, AskedWhileAbsent };
    struct Case {
        const char *name;
        Before before;
        bool openAfter;
    };
    const Case cases[] = {{"closed when it left", Before::Closed, false},
                          {"open when it left", Before::Open, true},
                          {"asked for while absent", Before::AskedWhileAbsent, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryPeer peer;
        peer.Start();
        TMidiEngine engine(RescanOptions(peer));
        const int32_t port = 1;   // the peer's, before the memory port
        ASSERT_EQ(OutNames(engine)[size_t(port)], peer.OutName());
        TMidiPortSet out{};
        MidiPortSetInclude(out, port);
        if (c.before == Before::Open)
            ASSERT_TRUE(engine.OpenPorts(out, {}, -1));

        peer.Stop();
        EXPECT_TRUE(engine.RescanPorts());
        EXPECT_EQ(OutNames(engine)[size_t(port)], peer.OutName() + " (absent)");
        EXPECT_EQ(engine.OutPortCount(), 3);
        EXPECT_FALSE(engine.IsOutPortOpen(port));
        engine.SendShort(port, 0x90, 61, 100);   // goes nowhere
        if (c.before == Before::AskedWhileAbsent) {
            EXPECT_FALSE(engine.OpenPorts(out, {}, -1));
            EXPECT_EQ(engine.OpenFailures(), (std::vector<std::string>{peer.OutName()}));
        }
        EXPECT_FALSE(engine.RescanPorts());

        peer.Start();
        EXPECT_TRUE(engine.RescanPorts());
        EXPECT_EQ(OutNames(engine)[size_t(port)], peer.OutName());
        EXPECT_EQ(engine.OutPortCount(), 3);
        EXPECT_EQ(engine.IsOutPortOpen(port), c.openAfter);
        engine.SendShort(port, 0x90, 62, 100);
        const TPeerMessages heard = peer.Heard(c.openAfter ? 1 : 0, 1s);
        EXPECT_EQ(heard, (c.openAfter ? TPeerMessages{{0x90, 62, 100}} : TPeerMessages{}));
    }
}

TEST(PortRescan, AnInputPortThatCameLaterOrCameBackDeliversToTheSequencer)
{
    TMemoryPeer peer;
    TMidiEngine engine(RescanOptions(peer));
    engine.SetStepMode(1);
    peer.Start();
    ASSERT_TRUE(engine.RescanPorts());
    const int32_t port = 1;
    ASSERT_EQ(InNames(engine)[size_t(port)], peer.InName());
    ASSERT_TRUE(engine.OpenPorts({}, {}, port));
    auto stepKey = [&engine](uint32_t &packed) {
        for (int i = 0; i < 500; ++i) {
            if (engine.StepKeys().Take(packed))
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    const uint8_t first[] = {0x90, 48, 90};
    ASSERT_TRUE(peer.Play(first));
    uint32_t packed = 0;
    ASSERT_TRUE(stepKey(packed));
    EXPECT_EQ(packed, 0x5A3090u);

    peer.Stop();
    ASSERT_TRUE(engine.RescanPorts());
    EXPECT_FALSE(engine.IsInPortOpen(port));
    EXPECT_FALSE(peer.Play(first));   // the old connection is closed
    peer.Start();
    ASSERT_TRUE(engine.RescanPorts());
    EXPECT_TRUE(engine.IsInPortOpen(port));
    const uint8_t second[] = {0x90, 50, 91};
    ASSERT_TRUE(peer.Play(second));
    ASSERT_TRUE(stepKey(packed));
    EXPECT_EQ(packed, 0x5B3290u);
}

// The port table is read by the sequencer's and the note-off thread while a
// rescan adds and drops ports: sending goes on throughout.
TEST(PortRescan, SendingFromAnotherThreadGoesOnWhilePortsComeAndGo)
{
    std::atomic<int> offered{0};
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    options.Ports = NumberedPorts(offered);
    TMidiEngine engine(options);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done) {
            const int32_t count = engine.OutPortCount();
            for (int32_t port = 0; port < count; ++port) {
                engine.SendShort(port, 0x90, 60, 1);
                TMidiPortCaps caps;
                engine.OutPortCaps(port, caps);
            }
        }
    });
    for (int round = 1; round <= 40; ++round) {
        offered = round % 5 == 0 ? round / 2 : round;   // some rounds drop ports
        engine.RescanPorts();
        TMidiPortSet out{};
        for (int32_t port = 1; port < engine.OutPortCount(); ++port)
            MidiPortSetInclude(out, port);
        engine.OpenPorts(out, {}, -1);
    }
    done = true;
    sender.join();
    EXPECT_EQ(engine.OutPortCount(), 40);   // the synthesizer and ports 0-38
    EXPECT_EQ(engine.InPortCount(), 39);
}

TEST(PortRescan, TheTableStopsAtTheNumbersAPortSetHolds)
{
    std::atomic<int> offered{300};
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.SynthAudio = false;
    options.SoundFontPath = "/nonexistent.sf2";
    options.Ports = NumberedPorts(offered);
    TMidiEngine engine(options);
    EXPECT_EQ(engine.OutPortCount(), TMidiEngine::MaxPorts);
    EXPECT_EQ(engine.InPortCount(), TMidiEngine::MaxPorts);
    EXPECT_FALSE(engine.RescanPorts());
}

// The program's rescan: a library device on a port that was not there at
// start finds it by name and plays on it; the time-code port likewise.
TEST(PortRescan, TheLibraryFindsAPortThatCameLaterByName)
{
    EngineStateGuard guard;
    TMemoryPeer peer;
    StartMidiEngine(RescanOptions(peer));
    InstrLib = CreateDefaultInstrLib("/tmp", "Rescan.lbr", 1, EnginePorts());
    TOutDevice *device = InstrLib->CurrentOutDevice();
    ASSERT_NE(device, nullptr);
    device->DevSzPName = peer.OutName();
    InstrLib->ResolvePorts(EnginePorts());
    EXPECT_EQ(device->DevPort, 0);   // not there: the synthesizer, the name kept
    EXPECT_EQ(device->DevSzPName, peer.OutName());

    RescanMidiPorts();   // nothing came: nothing changes
    EXPECT_EQ(device->DevPort, 0);
    peer.Start();
    RescanMidiPorts();
    EXPECT_EQ(device->DevPort, 2);
    EXPECT_TRUE(MidiEngine()->IsOutPortOpen(2));
    MidiSendShort(2, 0xC0, 5, 0);
    EXPECT_EQ(peer.Heard(1, 1s), (TPeerMessages{{0xC0, 5}}));

    // Gone again: the device keeps its port number and name, the port absent.
    peer.Stop();
    RescanMidiPorts();
    EXPECT_EQ(device->DevPort, 2);
    EXPECT_EQ(device->DevSzPName, peer.OutName());
    TMidiPortCaps caps;
    ASSERT_TRUE(MidiOutPortCaps(2, caps));
    EXPECT_FALSE(caps.Present);
}
