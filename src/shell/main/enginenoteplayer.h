/*
 * Implements the editors' note player interface as a final class without fields, so one instance
 * can serve any number of songs: each call brings the track, library, device or port it concerns.
 */
#pragma once
// The editors' player through the program-wide MIDI engine; the program
// session installs one for its lifetime. Without a running engine nothing
// is sent.
#include "editing/noteplayer.h"

class TEngineNotePlayer final : public TNotePlayer {
public:
    void SendOnPort(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t status, uint8_t data1,
                    uint8_t data2) override;
    void PlayNote(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t key, uint8_t velocity,
                  uint8_t secondByte, uint16_t durationMs) override;
    void SendVolume(const TTrackHeader &track, const TInstrLib &library, uint8_t volume) override;
    // The track is a pointer because null is a valid request, meaning that no track is followed.
    void ThruFollows(const TTrackHeader *track, const TInstrLib &library) override;
    void SelectInstrument(TOutDevice &device, TInstrFamily *family, TInstrument *instrument,
                          uint8_t channel) override;
    // Unlike PlayNote, this takes a port and channel the caller has already settled.
    void PlayOnChannel(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t secondByte,
                       uint16_t durationMs) override;
    void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) override;
    void SendSysex(int32_t port, const std::vector<uint8_t> &bytes) override;
    // Sets the given thru instrument as it is, without the check for an existing one that
    // ThruFollows makes.
    void ApplyThru(const TInstrLib &library, const TThruInstr &thru) override;
};
