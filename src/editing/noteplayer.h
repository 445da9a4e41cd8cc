#pragma once
// What the editor windows sound while the user works: a key held and
// released, a note auditioned with its own end, a track's volume and the
// MIDI-thru instrument following the current track. The program session
// installs the player that goes through the MIDI engine; with none
// installed nothing sounds.
#include <cstdint>
#include <vector>

class TInstrFamily;
class TInstrLib;
class TInstrument;
class TOutDevice;
class TThruInstr;
class TTrackHeader;

class TNotePlayer {
public:
    virtual ~TNotePlayer() = default;
    // A channel message on the port, on the track's channel (status without
    // the channel). A note-on of a track at volume 0 first sets its device's
    // volume to 100, so the key is heard.
    virtual void SendOnPort(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t status,
                            uint8_t data1, uint8_t data2) = 0;
    // A note on the port and the track's channel that the engine ends after
    // the duration; the device's volume is set to 100 first.
    virtual void PlayNote(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t key,
                          uint8_t velocity, uint8_t secondByte, uint16_t durationMs) = 0;
    // The value on the "Volume" controller of the track's device; nothing
    // without a device or controller.
    virtual void SendVolume(const TTrackHeader &track, const TInstrLib &library, uint8_t volume) = 0;
    // MIDI thru plays the track's instrument on its channel; no track: thru
    // plays on channel 16.
    virtual void ThruFollows(const TTrackHeader *track, const TInstrLib &library) = 0;

    // What the instrument picker sounds, on a device's port and a channel of
    // no track. The family's instrument (a drum family's own program when
    // instrument is null) selected on the channel.
    virtual void SelectInstrument(TOutDevice &device, TInstrFamily *family, TInstrument *instrument,
                                  uint8_t channel) = 0;
    // A note that the engine ends after the duration.
    virtual void PlayOnChannel(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t secondByte,
                               uint16_t durationMs) = 0;
    virtual void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // A whole system exclusive message, F0 to F7.
    virtual void SendSysex(int32_t port, const std::vector<uint8_t> &bytes) = 0;
    // MIDI thru goes to the thru instrument as it is now.
    virtual void ApplyThru(const TInstrLib &library, const TThruInstr &thru) = 0;
};

// The installed player; null when none is.
TNotePlayer *NotePlayer();

// Installs a player for its lifetime and then restores the one before.
class TNotePlayerScope {
public:
    explicit TNotePlayerScope(TNotePlayer &player);
    ~TNotePlayerScope();
    TNotePlayerScope(const TNotePlayerScope &) = delete;
    TNotePlayerScope &operator=(const TNotePlayerScope &) = delete;

private:
    TNotePlayer *before_;
};
