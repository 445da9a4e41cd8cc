#pragma once
// The application object the benchmarks that measure or paint text need:
// the offscreen platform serves, no screen is needed.
void EnsureBenchApplication();
