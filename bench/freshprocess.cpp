/*
 * Runs a benchmark body in a new process and reports the time it measured as the parent's own.
 * Both processes pass through RegisterFreshProcessBenchmark, and an environment variable decides
 * the role: the parent registers a benchmark that calls RunChild, the child registers only the
 * body it was started for. The seconds come back through a temporary file whose path is also in
 * the environment.
 */
#include "freshprocess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *RunVariable = "SONAVIA_FRESH_RUN";
constexpr const char *OutVariable = "SONAVIA_FRESH_OUT";

std::string ChildName(const std::string &name) { return "FreshChild_" + name; }

// Starts this program again with only the child of `name` run; the seconds
// it writes to the result file, or a negative value when it failed.
double RunChild(const std::string &name)
{
    // mkstemp replaces the X's and creates the file; only the name is needed, as the child opens
    // it itself.
    char outPath[] = "/tmp/sonavia_fresh_XXXXXX";
    const int fd = mkstemp(outPath);
    if (fd < 0)
        return -1;
    close(fd);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(RunVariable) + "=" + name);
    env.push_back(std::string(OutVariable) + "=" + outPath);
    // These pointers lead into the strings of `env`, which must not change until the spawn is
    // done.
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    // The anchors keep out longer names that contain this one. The optional part is the suffix the
    // library adds for a fixed iteration count.
    std::string filter = "--benchmark_filter=^" + ChildName(name) + "(/iterations:1)?$";
    std::string format = "--benchmark_format=json";
    std::vector<char *> argv = {program.data(), filter.data(), format.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's own report is dropped so that it doesn't mix with the parent's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    double seconds = -1;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(outPath);
        // Only a normal exit with status 0 and a readable number count; a file left empty is a
        // failure too.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !(in >> seconds))
            seconds = -1;
    }
    std::remove(outPath);
    return seconds;
}

}   // namespace

void RegisterFreshProcessBenchmark(const std::string &name, std::function<double()> body, int64_t items,
                                   std::function<void()> prepare, int iterations)
{
    const char *run = std::getenv(RunVariable);
    if (run) {
        // In the child all other names stay unregistered.
        if (name != run)
            return;
        benchmark::RegisterBenchmark(ChildName(name).c_str(), [body](benchmark::State &state) {
            for (auto _ : state) {
                const double seconds = body();
                if (const char *out = std::getenv(OutVariable)) {
                    std::ofstream file(out);
                    file << seconds << '\n';
                }
            }
        })->Iterations(1);
        return;
    }
    // Shared by the copies of the lambda, so `prepare` runs once even if the benchmark function is
    // called several times. It runs outside the timed loop.
    auto prepared = std::make_shared<bool>(false);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
        if (prepare && !*prepared) {
            prepare();
            *prepared = true;
        }
        for (auto _ : state) {
            const double seconds = RunChild(name);
            if (seconds < 0) {
                state.SkipWithError("the fresh process failed");
                return;
            }
            // The child's measurement is reported, without the cost of starting the process.
            state.SetIterationTime(seconds);
        }
        state.SetItemsProcessed(state.iterations() * items);
    })->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
}
