// The smallest job as a whole process: `songtool dump` of a MIDI file of
// 2 KB, from the start of the process to its end, beside the same file
// printed as text by midicsv (a small C program of the Debian package
// midicsv), when it is installed. The two run in turn, one after the other
// in every iteration, so that the ratio holds when the machine's speed
// drifts. The time is songtool's wall time; the counters give its processor
// time, midicsv's wall and processor time, and songtool's times as multiples
// of midicsv's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const std::string TinyMidiFile = std::string(SONAVIA_BENCH_SCORES_DIR) + "/guitar_study.mid";

struct TProcessTimes {
    double Wall = 0;   // seconds
    double Cpu = 0;    // user and system seconds
};

// Runs the program with its output thrown away; false when it cannot be
// started or does not end with status 0.
bool RunProcess(const std::vector<std::string> &args, TProcessTimes &times)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    times.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    times.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SongtoolDumpTinyFile(benchmark::State &state)
{
    const std::vector<std::string> songtool = {SONAVIA_BENCH_SONGTOOL, "dump", TinyMidiFile};
    const std::vector<std::string> midicsv = {"midicsv", TinyMidiFile};
    TProcessTimes probe;
    const bool compare = RunProcess(midicsv, probe);
    double cpu = 0, otherWall = 0, otherCpu = 0, wall = 0;
    for (auto _ : state) {
        TProcessTimes ours, theirs;
        if (!RunProcess(songtool, ours)) {
            state.SkipWithError("songtool dump failed");
            return;
        }
        if (compare && !RunProcess(midicsv, theirs)) {
            state.SkipWithError("midicsv failed");
            return;
        }
        state.SetIterationTime(ours.Wall);
        wall += ours.Wall;
        cpu += ours.Cpu;
        otherWall += theirs.Wall;
        otherCpu += theirs.Cpu;
    }
    const double runs = double(state.iterations());
    state.counters["cpu ms"] = cpu / runs * 1e3;
    if (compare && otherWall > 0) {
        state.counters["midicsv ms"] = otherWall / runs * 1e3;
        state.counters["midicsv cpu ms"] = otherCpu / runs * 1e3;
        state.counters["x midicsv"] = wall / otherWall;
        if (otherCpu > 0)
            state.counters["cpu x midicsv"] = cpu / otherCpu;
    }
}

}  // namespace

BENCHMARK(SongtoolDumpTinyFile)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
