#pragma once
// Forming and checking the raw messages the engine sends.
#include <cstdint>
#include <span>
#include <vector>

// Byte count of the short message a status starts: 1 to 3; 0 for a byte that
// starts no short message (a data byte, F0 and F7, the undefined F4 and F5).
int ShortMessageLength(uint8_t status);

// The short message for a status with its data bytes cut to 7 bits; empty when
// the status starts no short message.
std::vector<uint8_t> MakeShortMessage(uint8_t status, uint8_t data1, uint8_t data2);

// The system exclusive messages in a block: one or more messages, each from F0
// to F7 with only data bytes between. Empty when the block holds anything else,
// so that a damaged block is never sent in part.
std::vector<std::span<const uint8_t>> SplitSysexMessages(std::span<const uint8_t> bytes);
