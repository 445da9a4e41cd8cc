#include "benchapp.h"
#include "platform/midi/midiengine.h"

#include <QApplication>

#include <algorithm>

void EnsureBenchApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sonavia_bench";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);   // widgets paint too
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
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
