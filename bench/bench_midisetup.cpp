// The output device list opened on a full library (31 output devices beside
// the MIDI-in device) and 32 ports, drawn once: the time from the menu item to
// the first picture of the list; once on a fixed port table, once on the
// engine with the ports listed again as the list opens (one port coming or
// going each time).
#include "dialogs/devices/devicelistdlg.h"
#include "mididevices/librarysetup.h"
#include "mididevices/porttable.h"
#include "platform/midi/midiapi.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "shell/main/midisetupmenu.h"

#include <QImage>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

// Each pass constructs, shows, paints and destroys the dialog; the library and the port table are
// built once, outside the timing.
void BM_DeviceListOpenedOnAFullLibrary(benchmark::State &state)
{
    TMidiPortTable table;
    for (int port = 0; port < 32; ++port)
        table.Out.push_back({"Port " + std::to_string(port), port % 2 ? TMidiPortKind::Hardware : TMidiPortKind::Software,
                             port == 0, MidiTechMidiPort});
    // The fixed table applies beyond this function, so it is withdrawn at the end, before another
    // benchmark lists the ports of the engine.
    UseFixedMidiPorts(table);
    TInstrLib library("bench.lbr", 0);
    // The count before adding supplies both name and port: at a count of 5 the device becomes
    // Device 5 on Port 5.
    while (library.DeviceCount() < MaxLibraryDevices) {
        auto device = std::make_unique<TOutDevice>("Device " + std::to_string(library.DeviceCount()), 1,
                                                   dtGeneralMidi, false);
        device->AddGMFamilies();
        device->DevPort = library.DeviceCount() % 32;
        device->DevSzPName = "Port " + std::to_string(device->DevPort);
        // The move empties device, so its families and port are set before this line.
        std::unique_ptr<TDevice> added = std::move(device);
        library.AddDevice(added);
    }
    for (auto _ : state) {
        TMIDIOutChangeDlg dialog(library, midisetup::OutPortRows());
        dialog.show();
        QImage picture(dialog.size(), QImage::Format_ARGB32_Premultiplied);
        // Rendering into an image paints at once, without waiting for the event loop.
        dialog.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    UseFixedMidiPorts(std::nullopt);
}
BENCHMARK(BM_DeviceListOpenedOnAFullLibrary)->Unit(benchmark::kMillisecond);

// An output that always opens and drops what it is sent, so no real port is needed.
class TBenchOutPort : public TMidiOutPort {
public:
    bool Open() override { return true; }
    void Close() override {}
    void Send(std::span<const uint8_t>) override {}
};

// Works on the global engine and library, which are set up before the loop and taken down after
// it.
void BM_DeviceListOpenedWithRescan(benchmark::State &state)
{
    // 31 ports of other programs beside the synthesizer; the last one comes and goes.
    bool lastThere = true;
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.SynthAudio = false;
    options.SoundFontPath.clear();
    // The function holds lastThere by reference and is called again on later scans, so the
    // variable must outlive the engine's use of it. Asked for inputs, it returns an empty list.
    options.Ports = [&lastThere](bool outputs) {
        std::vector<TOfferedPort> offered;
        for (int port = 1; port < 32 && outputs; ++port) {
            // Port 31 is the one that comes and goes: 31 ports are offered with it, 30 without.
            if (port == 31 && !lastThere)
                break;
            TOfferedPort offer;
            offer.Caps = {"Port " + std::to_string(port), port % 2 ? TMidiPortKind::Hardware : TMidiPortKind::Software,
                          false, MidiTechMidiPort};
            offer.Address = std::to_string(port);
            offer.MakeOut = [] { return std::make_unique<TBenchOutPort>(); };
            offered.push_back(std::move(offer));
        }
        return offered;
    };
    StartMidiEngine(options);
    InstrLib = std::make_unique<TInstrLib>("bench.lbr", 0);
    while (InstrLib->DeviceCount() < MaxLibraryDevices) {
        auto device = std::make_unique<TOutDevice>("Device " + std::to_string(InstrLib->DeviceCount()), 1,
                                                   dtGeneralMidi, false);
        device->AddGMFamilies();
        device->DevPort = InstrLib->DeviceCount() % 32;
        // The offered ports start at Port 1, so a device on port 0 gets no port name.
        device->DevSzPName = device->DevPort ? "Port " + std::to_string(device->DevPort) : "";
        std::unique_ptr<TDevice> added = std::move(device);
        InstrLib->AddDevice(added);
    }
    // Runs once all devices are in the library, and outside the timing.
    InstrLib->ResolvePorts(EnginePorts());
    for (auto _ : state) {
        // Flipped before the rescan, so each scan finds a changed list: the first pass loses port
        // 31, the second gets it back. The rescan is part of the measured time.
        lastThere = !lastThere;
        RescanMidiPorts();
        TMIDIOutChangeDlg dialog(*InstrLib, midisetup::OutPortRows());
        dialog.show();
        QImage picture(dialog.size(), QImage::Format_ARGB32_Premultiplied);
        dialog.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    // The library is released first, then the engine, while lastThere still exists.
    InstrLib.reset();
    StopMidiEngine();
}
BENCHMARK(BM_DeviceListOpenedWithRescan)->Unit(benchmark::kMillisecond);

} // namespace
