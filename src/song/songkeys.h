#pragma once
// Small key readers and writers of the song's text forms.
#include <cstdint>
#include <string>
#include <string_view>

// A ratio "3/8" behind the key at the start of the line; 4 and 4 when the key
// is missing. Values outside a byte read as their low 8 bits.
void KeyRatio(std::string_view line, std::string_view key, uint8_t pair[2]);
// Low byte "/" high byte in decimal ("4/4" for 1028).
std::string RatioText(uint16_t value);
// The integer after the key when it lies in 0..4, else 2.
void KeyTrackType(std::string_view line, std::string_view key, uint8_t &value);
// "1" .. "4" for 1..4, "0" for any other value.
std::string TrackTypeText(int value);
