#pragma once
// What edits send while they change a song: a channel message on a track's
// output device and the tempo the player runs at. The program session sends
// them through the MIDI engine; editing code given no sender sends nothing.
#include <cstdint>

class TInstrLib;
class TTrackHeader;

class TEditSender {
public:
    virtual ~TEditSender() = default;
    // The message on the port of the track's device in the library, on the
    // track's channel (status without the channel); nothing without a device.
    virtual void SendOnTrack(TTrackHeader &track, const TInstrLib &library, uint8_t status, uint8_t data1,
                             uint8_t data2) = 0;
    // Beats a minute.
    virtual void SetTempo(int32_t bpm) = 0;
};
