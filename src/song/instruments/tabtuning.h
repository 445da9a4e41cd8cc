#pragma once
// Small value types of a track's display settings: the tablature tuning
// record, the note-type choice and the colours of the family colour numbers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Number of strings (up to 8), then the MIDI note of each string, highest first.
using TabArray = std::array<uint8_t, 9>;

// A guitar in standard tuning (E4 B3 G3 D3 A2 E2), 35 and 31 in the spare slots.
inline constexpr TabArray DefaultTabArray = {6, 64, 59, 55, 50, 45, 40, 35, 31};

// DefaultTabArray when the key is not in the line, else the nine numbers
// behind it. A missing "," leaves 0 in its byte and the rest of the text for
// the last byte; a number above 255 throws ERangeError.
void ReadTabArray(std::string_view line, std::string_view key, TabArray &record);
// All nine bytes, the slots beyond the string count included.
bool SameTabArray(const TabArray &a, const TabArray &b);
// The nine bytes as decimal numbers joined by ",".
std::string TabArrayText(const TabArray &record);

// The number behind the key when it is 0, 1 or 2; 0 otherwise.
void ReadShowNoteType(std::string_view line, std::string_view key, uint8_t &value);
std::string ByteText(uint8_t value);

// The colour ($00BBGGRR) of a family colour number 0..15; white for any other.
uint32_t FamilyColor(int32_t number);
