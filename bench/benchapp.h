#pragma once
// What several benchmarks share.
#include <memory>
#include <vector>

class TMidiEngine;

// The application object the benchmarks that measure or paint text or
// widgets need is created by main (benchapp.cpp) on the offscreen platform, so
// that it ends before Qt's own globals do; this checks that it is there.
void EnsureBenchApplication();
// The value below which the share p (0..1) of the values lies; 0 for none.
double Percentile(std::vector<double> values, double p);
// An engine on the steady clock with only its own ports, the memory port open.
std::unique_ptr<TMidiEngine> MemoryPortEngine();
