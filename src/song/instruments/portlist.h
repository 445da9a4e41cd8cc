#pragma once
// The MIDI ports a library is matched against: the port names in port order
// and which output ports are synthesizers. The model never asks the engine;
// the engine bindings fill the list, tests write their own.
#include <string>
#include <vector>

struct TPortInfo {
    std::string Name;
    bool Synthesizer = false;
};

struct TPortList {
    std::vector<TPortInfo> Out;
    std::vector<TPortInfo> In;
};
