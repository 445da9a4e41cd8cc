#pragma once
// What the style players sound through and time by: a clock and a port's
// short messages. The program provides one that goes through the MIDI
// engine; the players themselves reach no sound library. Send and
// ChannelNotesOff are called from the players' threads.
#include <cstdint>

class TInstrDef;
class TInstrLib;
class TMidiClock;

class TStyleSound {
public:
    virtual ~TStyleSound() = default;
    // The clock the players time their messages by.
    virtual TMidiClock &Clock() = 0;
    virtual void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // Ends every note sounding on the channel of the port.
    virtual void ChannelNotesOff(int32_t port, uint8_t channel) = 0;
    // Sets the channel of the port up for the instrument before a preview
    // plays on it: its bank and program as the library resolves the
    // instrument on its device, every controller reset, then the volume and
    // the pan by the device's controllers. Without a library or a device the
    // channel gets the reset, volume and pan alone.
    virtual void SetUpChannel(int32_t port, uint8_t channel, const TInstrDef &instrument, const TInstrLib *library,
                              uint8_t volume, uint8_t pan) = 0;
};
