// The program's output of a whole arrangement: bench_render's generated
// 36-track orchestral file (1,200 and 1,900 bars, 72 and about 110 pages) read, laid out on a
// copy of its arrangement and written as the PDF export of arrangements
// writes it, and printed to the file printer (a PDF printer at 600 dpi) with
// the page painter the PDF export uses. The figures: milliseconds per page
// for the whole command (to set beside bench_render's ms/page) and the peak
// resident memory of the process.
#include "benchapp.h"
#include "dialogs/printing/printers.h"
#include "document/midifiles/smfreader.h"
#include "document/song.h"
#include "foundation/globals.h"
#include "scoreeditor/output/pageoutput.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

std::vector<uint8_t> BenchRenderMidiFile(int bars);

namespace {

double PdfExportPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<TTapeSong> PdfExportSong(const QString &input)
{
    auto song = std::make_unique<TTapeSong>(input.toStdString());
    TSmfReader reader(*song, TSmfReadOptions{});
    if (!reader.ReadFile(input.toStdString()).Ok())
        throw std::runtime_error("the MIDI file cannot be read");
    song->MakeResolutionCurrent();
    song->EnsureScoreData();
    return song;
}

// Arguments: 0 the PDF export, 1 printing to the file printer; the length in bars.
void ExportArrangementOutput(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    const bool print = state.range(0) == 1;
    const std::vector<uint8_t> midi = BenchRenderMidiFile(int(state.range(1)));
    QTemporaryDir folder;
    const QString input = folder.filePath("export.mid"), output = folder.filePath("export.pdf");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(midi.data()),
                                                           qint64(midi.size())) != qint64(midi.size()))
            throw std::runtime_error("the MIDI file cannot be written");
    }
    int pages = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<TTapeSong> song = PdfExportSong(input);
        if (print) {
            TPageOutput layout(*song, 0);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setResolution(600);
            printer.setOutputFileName(output);
            pages = layout.PageCount();
            PrintPages(printer, layout, PrintSequence(0, pages - 1, 1, false));
        } else {
            pages = WriteArrangementsPdf(*song, {0}, output.toStdString());
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["pages"] = pages;
    state.counters["ms/page"] = ms / double(state.iterations()) / std::max(pages, 1);
    state.counters["peak MB"] = PdfExportPeakMegabytes();
}

}  // namespace

// 1,200 bars as bench_render's longest run (72 pages), 1,900 bars about 100 pages.
BENCHMARK(ExportArrangementOutput)
    ->Args({0, 1200})
    ->Args({0, 1900})
    ->Args({1, 1900})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
