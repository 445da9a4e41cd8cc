#pragma once
// What several benchmarks share.
#include <vector>

// The application object the benchmarks that measure or paint text need:
// the offscreen platform serves, no screen is needed.
void EnsureBenchApplication();
// The value below which the share p (0..1) of the values lies; 0 for none.
double Percentile(std::vector<double> values, double p);
