/*
 * Runs the registered benchmarks and supplies what they share: songs imported from the orchestral
 * file, an engine on a memory port, a percentile and the program's fonts. The application object
 * is built in main, and EnsureBenchApplication aborts when it is missing. Clean-up handed to
 * ReleaseBeforeExit runs after the last benchmark, while that object still exists.
 */
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/heapkeeping.h"
#include "platform/midi/midiengine.h"
#include "song/document/undostore.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

void EnsureBenchApplication()
{
    if (!QCoreApplication::instance()) {
        std::fputs("sonavia_bench: no application object (main creates it)\n", stderr);
        std::abort();
    }
}

namespace {
std::vector<std::function<void()>> &Releases()
{
    // Created on first use, so a release can be registered whatever the order in which static
    // objects are set up.
    static std::vector<std::function<void()>> releases;
    return releases;
}
}  // namespace

void ReleaseBeforeExit(std::function<void()> release)
{
    Releases().push_back(std::move(release));
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Takes the nearest rank without interpolation: for ten values and p = 0.95, 0.95 * 9 + 0.5 =
    // 9.05 gives index 9, the largest.
    return values[std::min(values.size() - 1, static_cast<size_t>(p * double(values.size() - 1) + 0.5))];
}

std::unique_ptr<TMidiEngine> MemoryPortEngine()
{
    TMidiEngineOptions options;
    options.UseAlsa = false;
    options.MemoryPort = true;
    options.SynthAudio = false;
    auto engine = std::make_unique<TMidiEngine>(options);
    TMidiPortSet ports{};
    MidiPortSetInclude(ports, engine->MemoryPortNumber());
    engine->OpenPorts(ports, {}, -1);
    return engine;
}

std::unique_ptr<TTapeSong> ImportOrchestralSong(int32_t undoDepth)
{
    // The global settings are set aside while the song is built and read, so the undo depth given
    // here applies without touching the caller's settings.
    auto saved = std::move(SettingsFile);
    SettingsFile = std::make_unique<TConfigFile>("/nonexistent/bench-undo.cfd", SettingsFileVersion);
    SettingsFile->SetInteger(UndoDepthSettingId, undoDepth);
    const std::string path = std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid";
    auto song = std::make_unique<TTapeSong>(path);
    TSmfImport reader(*song, TSmfImportOptions(), nullptr);
    const bool ok = reader.ImportFile(path).Ok();
    // Put back before the result is tested, so a failed import also leaves the caller's settings
    // in place.
    SettingsFile = std::move(saved);
    if (!ok)
        throw std::runtime_error("cannot import " + path);
    song->MakeResolutionCurrent();
    return song;
}

int main(int argc, char **argv)
{
    KeepFreedHeap(ProgramKeptHeap);   // as the program's main does
    // Must be set before the QApplication, which picks its platform when constructed; a platform
    // already chosen is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);   // widgets paint too
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Newest first, so a fixture goes before those registered earlier.
    for (auto &releases = Releases(); !releases.empty(); releases.pop_back())
        releases.back()();
    return 0;
}

std::unique_ptr<TTapeSong> ImportTiledOrchestralSong(int copies)
{
    // Keeps the tiled bytes for each number of copies; the song itself is imported anew on every
    // call.
    static std::map<int, std::vector<uint8_t>> tiled;
    auto it = tiled.find(copies);
    if (it == tiled.end()) {
        const std::string path = std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid";
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.empty())
            throw std::runtime_error("the orchestral file cannot be read: " + path);
        it = tiled.emplace(copies, benchtiling::Tiled(data, copies)).first;
    }
    auto song = std::make_unique<TTapeSong>("orchestral");
    TSmfImport reader(*song, TSmfImportOptions{}, nullptr);
    if (!reader.ImportMemory(it->second).Ok())
        throw std::runtime_error("the orchestral file cannot be imported");
    return song;
}

bool RegisterBenchFonts()
{
    EnsureBenchApplication();
    // Registers once; later calls return the first result.
    static const bool fonts = RegisterProgramFonts(std::string(SONAVIA_BENCH_DATA_DIR) + "/") > 0;
    return fonts;
}

