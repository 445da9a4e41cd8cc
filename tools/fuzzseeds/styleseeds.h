#pragma once
// The seeds of the style fuzz targets: fuzz_ownstyle (the program's own style
// files, written by its writer) and fuzz_keyboardstyle (keyboard style files:
// a MIDI file with section markers, with and without a style section).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TPutSeed = std::function<void(const std::string &target, const std::string &name,
                                    const std::vector<uint8_t> &bytes)>;

void StyleSeeds(const TPutSeed &put);
