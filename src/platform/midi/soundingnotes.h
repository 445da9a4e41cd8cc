#pragma once
// Which keys sound on the channels of one port, as followed from the note
// messages sent to it.
#include <array>
#include <bitset>
#include <cstdint>
#include <span>

class TSoundingNotes {
public:
    // Follows a note-on (velocity above 0) or note-off; other messages change nothing.
    void Follow(std::span<const uint8_t> message)
    {
        if (message.size() < 3)
            return;
        const uint8_t kind = message[0] & 0xF0;
        const uint8_t channel = message[0] & 0x0F;
        if (kind == 0x90 && message[2] > 0)
            Keys[channel].set(message[1] & 0x7F);
        else if (kind == 0x80 || kind == 0x90)
            Keys[channel].reset(message[1] & 0x7F);
    }
    bool Sounds(uint8_t channel, uint8_t key) const { return channel < 16 && key < 128 && Keys[channel].test(key); }
    const std::bitset<128> &Channel(uint8_t channel) const { return Keys[channel & 0x0F]; }
    void ClearChannel(uint8_t channel) { Keys[channel & 0x0F].reset(); }

private:
    std::array<std::bitset<128>, 16> Keys;
};
