#pragma once
// MIDI byte helpers: status and channel nibbles, 7-bit halves of 14-bit
// values, controller groups, big-endian numbers, system-exclusive hex texts
// and the matcher that recognises incoming short messages as remote commands.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Channel messages lose their channel; system bytes 0xF0..0xFF stay.
uint8_t StatusOf(uint8_t status);
uint8_t ChannelOf(uint8_t status);   // low four bits
uint8_t LowSeven(int32_t value);     // LSB of a 14-bit value
uint8_t HighSeven(int32_t value);    // bits 7..13 (MSB of a 14-bit value)
// (MSB * 128, kept to 14 bits) | (LSB & 0x7F).
int32_t Combine14(int32_t msb, int32_t lsb);
int32_t Combine14B(int32_t msb, int32_t lsb);
// Classification code of control changes: 0..31 give 32, 32..63 give 0,
// 64..94 give 64, 95 and above are their own group.
uint8_t ControllerGroup(uint8_t controller);

uint32_t ToBigEndian32(uint32_t value);     // byte order reversed
uint32_t FromBigEndian32(uint32_t value);   // byte order reversed
void PutBigEndian32(uint32_t value, uint8_t out[4]);

// 0..15 for a hex digit of either case, -1 for any other character.
int HexDigitValue(char c);

// Reads up to count hex digits of text from pos on, skipping blanks anywhere;
// accumulates value * 16 + digit and stops after count digits or at the end.
// Returns the position behind the last character read. Any other character
// fails: std::nullopt, and value holds that character's offset from pos.
std::optional<size_t> ParseHexDigits(std::string_view text, size_t pos, int count, uint32_t &value);
// ParseHexDigits with count 2; byte is the low 8 bits of the value.
std::optional<size_t> ReadHexByte(std::string_view text, size_t pos, uint8_t &byte);

// A system-exclusive message from hex numbers separated by blanks: F0 put in
// front and F7 appended when missing; reading ends after the first F7, at the
// end of the text, or at a character that is neither a hex digit nor a blank.
std::vector<uint8_t> SysExTextToBytes(std::string_view text);
// "F0 ", the bytes after the first up to the first F7 as "XX ", then "F7".
std::string SysExBytesToText(std::span<const uint8_t> bytes);

// Groups of two hex digits each followed by a blank; a last group without a
// blank behind it is not converted. A group that is no hex number throws
// EConvertError.
std::string HexTextToBytes(std::string_view text);
std::string BytesToHexText(std::string_view bytes);   // "XX " per byte, upper case

// Short-message patterns of the remote commands. A pattern is status (without
// channel, 0 = any), data 1 (0xFF = any), data 2 (0xFF = any), a spare byte.
class TMidiCmdInterpreter {
public:
    explicit TMidiCmdInterpreter(uint8_t n);   // n zero patterns
    // False when index is not below n. A note-on with data 2 = 0 is stored as note-off.
    bool SetEntry(int index, uint8_t status, uint8_t data1, uint8_t data2);
    // packed: status bits 0..7, data 1 bits 8..15, data 2 bits 16..23. The index
    // of the first matching pattern, or n when none matches.
    uint8_t Match(uint32_t packed) const;
    uint8_t Count() const { return static_cast<uint8_t>(patterns_.size()); }
    const std::array<uint8_t, 4> &Entry(int index) const { return patterns_.at(index); }
private:
    std::vector<std::array<uint8_t, 4>> patterns_;
};
