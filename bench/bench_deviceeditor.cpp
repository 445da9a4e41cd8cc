// The output device editor on a large device: 16 melodic families of 128
// instruments and 8 drum sets of 128 keys. Opening it up to its first
// picture, a change of page with its picture, and OK (the family order
// stored again), each on its own; a frame is 16 ms.
#include "dialogs/devices/deviceeditordlg.h"
#include "controls/buttons/textbttn.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Measures the device editor dialog with real widgets but without an event loop. LargeDevice makes
// the data, 2048 melodic instruments and 1024 drum sounds, and Picture forces the painting that
// would otherwise wait for a paint event. Opening and page changes end in a picture, while the OK
// benchmark times the click handler without one. The device must outlive the dialog that edits it,
// so it is created first in each benchmark.
std::unique_ptr<TOutDevice> LargeDevice()
{
    auto device = std::make_unique<TOutDevice>("Large", 1, dtMidiOut, false);
    for (int f = 0; f < 16; ++f) {
        TInstrFamily *family = device->AddFamily("Family " + std::to_string(f), f % 16, ftMelodic);
        for (int i = 0; i < 128; ++i)
            family->Items.Add(std::make_unique<TInstrument>("Instrument " + std::to_string(f) + "." + std::to_string(i),
                                                            uint8_t(i), 255, uint16_t(f), 0));
    }
    for (int d = 0; d < 8; ++d) {
        TInstrFamily *kit = device->AddFamily("Kit " + std::to_string(d), d, ftDrums);
        for (int key = 0; key < 128; ++key)
            kit->Items.Add(std::make_unique<TInstrument>("Sound " + std::to_string(d) + "." + std::to_string(key), 0,
                                                         uint8_t(key), 0, 0));
    }
    return device;
}

void Picture(QWidget &widget)
{
    // The image takes the widget's current size, so the dialog is shown before it is pictured.
    // Premultiplied ARGB is a format Qt's raster painter draws into quickly.
    QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
}

const std::vector<midisetup::TPortRow> BenchPorts{{0, "Synth", false}, {1, "Cable:Out 1", true}};

void BM_DeviceEditorOpened(benchmark::State &state)
{
    TInstrLib library("bench.lbr", 0);
    std::unique_ptr<TOutDevice> device = LargeDevice();
    {
        // Fonts and styles are loaded once, before the first measure.
        T_MIDIOutDlg warm(*device, library, BenchPorts);
        warm.show();
        Picture(warm);
    }
    // A new dialog is made in each pass over the same device, so construction, showing and
    // painting all count, and so does taking the dialog down at the end of the pass.
    for (auto _ : state) {
        T_MIDIOutDlg editor(*device, library, BenchPorts);
        editor.show();
        Picture(editor);
    }
}
BENCHMARK(BM_DeviceEditorOpened)->Unit(benchmark::kMillisecond);

void BM_DeviceEditorPageChanged(benchmark::State &state)
{
    TInstrLib library("bench.lbr", 0);
    std::unique_ptr<TOutDevice> device = LargeDevice();
    T_MIDIOutDlg editor(*device, library, BenchPorts);
    editor.show();
    int page = 0;
    for (auto _ : state) {
        // The page asked for always differs from the one of the pass before, so no pass asks for
        // the page already set. The device and dialog are built once, outside the measure.
        page = page == T_MIDIOutDlg::PageDrums ? T_MIDIOutDlg::PageInstruments : T_MIDIOutDlg::PageDrums;
        editor.SetActivePage(page);
        Picture(editor);
    }
}
BENCHMARK(BM_DeviceEditorPageChanged)->Unit(benchmark::kMillisecond);

void BM_DeviceEditorOk(benchmark::State &state)
{
    TInstrLib library("bench.lbr", 0);
    for (auto _ : state) {
        state.PauseTiming();
        // OK stores the order into the device, so each pass gets a fresh device and dialog, made
        // while the clock stands still; otherwise later passes would start from an already stored
        // order.
        std::unique_ptr<TOutDevice> device = LargeDevice();
        T_MIDIOutDlg editor(*device, library, BenchPorts);
        editor.show();
        state.ResumeTiming();
        // The handler is called directly, so no mouse event or its delivery is part of the time.
        editor.OKBtnClick();
        benchmark::DoNotOptimize(device->Families.Count());
    }
}
BENCHMARK(BM_DeviceEditorOk)->Unit(benchmark::kMillisecond);

} // namespace
