#pragma once
// Wave entries of a wave family: a sound file that a key of the device
// plays. The program keeps the file name and format but never opens or
// streams the file, so an entry holds no file handle and no buffer.
#include "song/instruments/instritem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TWave : public TInstrObj {
public:
    static constexpr int FormatSize = 18;   // tag, channels, rate, bytes per second, align, bits, extra

    TWave(std::string name, uint8_t key);
    // Binary form (read only): tag, name, file name, format, data size, key,
    // four position values, 4 reserved bytes.
    static std::unique_ptr<TWave> CreateFromReader(ValueReader &reader);

    std::string FileName = "???.wav";
    std::array<uint8_t, FormatSize> Format{};
    std::array<int32_t, 4> Positions{0, 0, 65536, 65536};
    int32_t DataSize = 0;
    int32_t BufferSize = 2048;   // 0 for entries read from files
};
