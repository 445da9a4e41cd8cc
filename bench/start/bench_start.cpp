// The program's start: from RunProgram to a main window that is shown, has
// painted and waits for the user, in a fresh home folder (the first start,
// which builds and saves the instrument library) and in a used one.
//   build/bench/start/sonavia_start_bench
#include "shell/application.h"
#include "shell/main/mainwindow.h"
#include "shell/main/runprogram.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void PointHomeAt(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One start; the seconds until the window is ready. The window closes then.
double StartOnce()
{
    static char name[] = "sonavia";
    char *argv[] = {name, nullptr};
    const auto begin = std::chrono::steady_clock::now();
    double seconds = 0;
    TRunHooks hooks;
    hooks.WindowShown = [&](TVanto &window) {
        window.OnReady = [&] {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        };
    };
    RunProgram(1, argv, hooks);
    return seconds;
}

void StartInAFreshHome(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        PointHomeAt(home.path());
        state.SetIterationTime(StartOnce());
    }
}
BENCHMARK(StartInAFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StartInAUsedHome(benchmark::State &state)
{
    QTemporaryDir home;
    PointHomeAt(home.path());
    StartOnce();   // the first start leaves library and settings behind
    for (auto _ : state)
        state.SetIterationTime(StartOnce());
}
BENCHMARK(StartInAUsedHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TSonaviaApplication app(argc, argv);
    TVanto::OfferFirstStartPage = false;   // the starts measured are the program's own
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
