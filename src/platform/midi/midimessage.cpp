/*
 * Tells the length of raw MIDI messages from their status byte, builds short messages and cuts
 * system exclusive blocks into single messages.
 */
#include "platform/midi/midimessage.h"

int ShortMessageLength(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte: C5 gives 2, while 95 gives 3.
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1:   // time code quarter frame
    case 0xF3:   // song select
        return 2;
    case 0xF2:   // song position
        return 3;
    case 0xF6:
    case 0xF8:
    case 0xF9:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF:
        return 1;
    default:     // F0, F4, F5, F7
        return 0;
    }
}

std::vector<uint8_t> MakeShortMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    const int length = ShortMessageLength(status);
    std::vector<uint8_t> message;
    if (length == 0)
        return message;
    message.push_back(status);
    if (length > 1)
        message.push_back(data1 & 0x7F);
    if (length > 2)
        message.push_back(data2 & 0x7F);
    return message;
}

std::vector<std::span<const uint8_t>> SplitSysexMessages(std::span<const uint8_t> bytes)
{
    std::vector<std::span<const uint8_t>> messages;
    size_t start = 0;
    while (start < bytes.size()) {
        if (bytes[start] != 0xF0)
            return {};
        // The scan stops at the first byte that is not data, so F0 01 F8 F7 is refused as a whole:
        // it stops at F8, not F7.
        size_t end = start + 1;
        while (end < bytes.size() && bytes[end] < 0x80)
            ++end;
        if (end == bytes.size() || bytes[end] != 0xF7)
            return {};
        // The span points into the caller's bytes, which must outlive the result.
        messages.push_back(bytes.subspan(start, end - start + 1));
        start = end + 1;
    }
    return messages;
}
