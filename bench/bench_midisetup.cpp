// The output device list opened on a full library (31 output devices beside
// the MIDI-in device) and 32 ports, drawn once: the time from the menu item to
// the first picture of the list.
#include "dialogs/devicelistdlg.h"
#include "mididevices/porttable.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "shell/main/midisetupmenu.h"

#include <QImage>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_DeviceListOpenedOnAFullLibrary(benchmark::State &state)
{
    TMidiPortTable table;
    for (int port = 0; port < 32; ++port)
        table.Out.push_back({"Port " + std::to_string(port), port % 2 ? TMidiPortKind::Hardware : TMidiPortKind::Software,
                             port == 0, MidiTechMidiPort});
    UseFixedMidiPorts(table);
    TInstrLib library("bench.lbr", 0);
    while (library.DeviceCount() < MaxLibraryDevices) {
        auto device = std::make_unique<TOutDevice>("Device " + std::to_string(library.DeviceCount()), 1,
                                                   dtGeneralMidi, false);
        device->AddGMFamilies();
        device->DevPort = library.DeviceCount() % 32;
        device->DevSzPName = "Port " + std::to_string(device->DevPort);
        std::unique_ptr<TDevice> added = std::move(device);
        library.AddDevice(added);
    }
    for (auto _ : state) {
        TMIDIOutChangeDlg dialog(library, midisetup::OutPortRows());
        dialog.show();
        QImage picture(dialog.size(), QImage::Format_ARGB32_Premultiplied);
        dialog.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    UseFixedMidiPorts(std::nullopt);
}
BENCHMARK(BM_DeviceListOpenedOnAFullLibrary)->Unit(benchmark::kMillisecond);

} // namespace
