#pragma once
// Benchmarks of a first run: each iteration starts the benchmark program
// again as a fresh process, which runs the body once and reports the time
// the body measured. What a body measures there is what a user meets on the
// first read after starting the program, before any memory is reused.
#include <functional>
#include <string>

// Registers `name` (manual time, `iterations` fresh processes). The body runs
// in the child and returns the seconds it measured; `items` counts what one
// run handles (for items_per_second). `prepare` runs in the parent before the
// first child (for example to write a file the body reads).
void RegisterFreshProcessBenchmark(const std::string &name, std::function<double()> body, int64_t items,
                                   std::function<void()> prepare = {}, int iterations = 5);
