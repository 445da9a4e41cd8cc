#pragma once
// The application object the benchmarks that measure or paint text need is
// created by main (benchapp.cpp) on the offscreen platform, so that it ends
// before Qt's own globals do.
void EnsureBenchApplication();
