/*
 * Converts between MIDI bytes, 7-bit halves, big-endian numbers and hex texts, and matches packed
 * short messages against a table of patterns. Both ways of reading hex rest on HexDigitValue:
 * SysExTextToBytes goes through ReadHexByte and ParseHexDigits and stops quietly at a bad
 * character, while HexTextToBytes walks in fixed steps and throws. The matcher folds stored
 * patterns and incoming messages in the same way, so that the two can be compared byte for byte.
 */
#include "foundation/midibytes.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"

#include <algorithm>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string &text, uint8_t byte)
{
    text += HexDigits[byte >> 4];
    text += HexDigits[byte & 0x0F];
    text += ' ';
}

}   // namespace

uint8_t StatusOf(uint8_t status)
{
    // 0x93 gives 0x90, but 0xF8 stays whole because the low nibble of a system byte is part of its
    // meaning, not a channel.
    return status < 0xF0 ? static_cast<uint8_t>(status & 0xF0) : status;
}

uint8_t ChannelOf(uint8_t status)
{
    return status & 0x0F;
}

uint8_t LowSeven(int32_t value)
{
    return static_cast<uint8_t>(value & 0x7F);
}

uint8_t HighSeven(int32_t value)
{
    return static_cast<uint8_t>((value >> 7) & 0x7F);
}

int32_t Combine14(int32_t msb, int32_t lsb)
{
    // An msb above 127 wraps instead of reaching past bit 13: 130 and 5 give (16640 & 0x3FFF) | 5
    // = 261.
    return ((msb * 128) & 0x3FFF) | (lsb & 0x7F);
}

int32_t Combine14B(int32_t msb, int32_t lsb)
{
    return Combine14(msb, lsb);
}

uint8_t ControllerGroup(uint8_t controller)
{
    if (controller < 32)
        return 32;
    if (controller < 64)
        return 0;
    if (controller < 95)
        return 64;
    return controller;
}

uint32_t ToBigEndian32(uint32_t value)
{
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

uint32_t FromBigEndian32(uint32_t value)
{
    // Reversing the byte order is its own inverse, so one routine serves both directions.
    return ToBigEndian32(value);
}

void PutBigEndian32(uint32_t value, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

std::optional<size_t> ParseHexDigits(std::string_view text, size_t pos, int count, uint32_t &value)
{
    value = 0;
    const size_t start = pos;
    int digits = 0;
    // Blanks are skipped between digits too, so "9 0" reads as 0x90 with count 2. Running out of
    // text is no failure: the digits found so far count, and none at all give 0.
    while (digits < count && pos < text.size()) {
        const char c = text[pos];
        if (c != ' ') {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                value = static_cast<uint32_t>(pos - start);
                return std::nullopt;
            }
            value = value * 16 + static_cast<uint32_t>(digit);
            ++digits;
        }
        ++pos;
    }
    return pos;
}

std::optional<size_t> ReadHexByte(std::string_view text, size_t pos, uint8_t &byte)
{
    uint32_t value = 0;
    const auto next = ParseHexDigits(text, pos, 2, value);
    // After a failure value holds an offset, not a number, so byte keeps what the caller put
    // there.
    if (next)
        byte = static_cast<uint8_t>(value);
    return next;
}

std::vector<uint8_t> SysExTextToBytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2 + 2);
    size_t pos = 0;
    // ReadHexByte succeeds with 0 when only blanks are left, so they must be skipped before each
    // read or trailing blanks would add a zero byte.
    auto skipBlanks = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    skipBlanks();
    // Blanks after the last number end the text; they are no byte.
    while (pos < text.size()) {
        uint8_t byte = 0;
        const auto next = ReadHexByte(text, pos, byte);
        if (!next)
            break;
        // "43 10" becomes F0 43 10 F7; a text without a readable number ends as F0 F7.
        if (bytes.empty() && byte != 0xF0)
            bytes.push_back(0xF0);
        bytes.push_back(byte);
        if (byte == 0xF7)
            return bytes;
        pos = *next;
        skipBlanks();
    }
    if (bytes.empty())
        bytes.push_back(0xF0);
    if (bytes.back() != 0xF7)
        bytes.push_back(0xF7);
    return bytes;
}

std::string SysExBytesToText(std::span<const uint8_t> bytes)
{
    std::string text = "F0 ";
    // The first byte is taken to be the F0 already written, whatever its value; an empty span
    // gives "F0 F7".
    for (size_t i = 1; i < bytes.size() && bytes[i] != 0xF7; ++i)
        AppendHexByte(text, bytes[i]);
    text += "F7";
    return text;
}

std::string HexTextToBytes(std::string_view text)
{
    std::string bytes;
    // One group per blank still ahead: the last blank bounds the groups.
    const size_t lastBlank = text.rfind(' ');
    // Groups start at every third character, so "90 3C 7F" converts 90 and 3C only, its last blank
    // being at 5. A doubled blank falls into the next group and throws.
    for (size_t at = 0; lastBlank != std::string_view::npos && at <= lastBlank; at += 3) {
        const std::string_view group = text.substr(at, 2);
        int value = 0;
        for (char c : group) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                throw EConvertError(NoIntegerText(CodePageToUtf8(group)));
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string BytesToHexText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes)
        AppendHexByte(text, static_cast<uint8_t>(c));
    return text;
}

TMidiCmdInterpreter::TMidiCmdInterpreter(uint8_t n) : patterns_(n, std::array<uint8_t, 4>{}) {}

bool TMidiCmdInterpreter::SetEntry(int index, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (index < 0 || index >= static_cast<int>(patterns_.size()))
        return false;
    uint8_t s = StatusOf(status);
    // Match folds a note-on with data 2 = 0 likewise, so a pattern set as 90 3C 00 is stored as 80
    // 3C 00 and is found by either form of the message.
    if (s == 0x90 && data2 == 0)
        s = 0x80;
    patterns_[index] = {s, data1, data2, 0};
    return true;
}

uint8_t TMidiCmdInterpreter::Match(uint32_t packed) const
{
    uint8_t s = StatusOf(static_cast<uint8_t>(packed));
    const uint8_t data1 = static_cast<uint8_t>(packed >> 8);
    const uint8_t data2 = static_cast<uint8_t>(packed >> 16);
    if (s == 0x90 && data2 == 0)
        s = 0x80;
    // The lowest index wins, so a narrow pattern has to stand before a wildcard one that also
    // covers it.
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const auto &p = patterns_[i];
        if ((p[0] == s || p[0] == 0) && (p[1] == data1 || p[1] == 0xFF) && (p[2] == data2 || p[2] == 0xFF))
            return static_cast<uint8_t>(i);
    }
    return Count();
}
