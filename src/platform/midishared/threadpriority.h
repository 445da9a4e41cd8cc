#pragma once
// The engine's timing-critical threads ask for real-time scheduling where the
// system allows it, and stay normal threads where it does not.
#include <thread>

void RaiseToRealTimePriority(std::thread &thread, int aboveMinimum);
