#pragma once
// What the style players sound through and time by: a clock and a port's
// short messages. The program provides one that goes through the MIDI
// engine; the players themselves reach no sound library. Send and
// ChannelNotesOff are called from the players' threads.
#include <cstdint>

class TMidiClock;

class TStyleSound {
public:
    virtual ~TStyleSound() = default;
    // The clock the players time their messages by.
    virtual TMidiClock &Clock() = 0;
    virtual void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // Ends every note sounding on the channel of the port.
    virtual void ChannelNotesOff(int32_t port, uint8_t channel) = 0;
};
