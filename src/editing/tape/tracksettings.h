#pragma once
// The track settings and the master volume that the tape view's panels and
// the song window set: each operation changes the song and returns its
// step, which the caller commits as one edit (editing/songedit.h); null
// when nothing changed. The track records keep the settings before
// (Kind 2 SubKind 4), the master volume its change (Kind 1 SubKind 32).
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

class TInstrLib;
class TTapeSong;
class TTrackHeader;
class TUndoBasisObject;

// The track's MIDI channel (0 to 15), from the track column or the mixer.
std::unique_ptr<TUndoBasisObject> SetTrackChannel(TTapeSong &song, int track, int channel);

// What the track dialog sets, taken from settings: the name, the
// instrument's names, the key type, the header volume, the channel and the
// kind; the track counts as used. A track taken into use also shows in the
// main score, plays the volume in force at the song's start, has chords and
// lyrics off and waits for its staff. A chosen instrument that resolves in
// the library sends its program and bank from the first part.
std::unique_ptr<TUndoBasisObject> SetTrackProperties(TTapeSong &song, int track, const TTrackHeader &settings,
                                                     bool newTrack, const TInstrLib *library);

// The track's own volume set in the track column; the step keeps the
// volume the track played when the drag began.
std::unique_ptr<TUndoBasisObject> SetTrackHeaderVolume(TTapeSong &song, int track, uint8_t volume,
                                                       uint8_t volumeBefore);

// The instrument chosen for a track: device and family names, the family's
// type (2 drum family) and, for an instrument of a melodic family, its name,
// program and bank (-1 none).
struct TInstrumentChoice {
    std::string Device;
    std::string Family;
    std::string Instrument;
    uint8_t FamilyType = 1;
    int Program = -1;
    int Bank = -1;
};

// The track takes the instrument: its program and bank go into the first
// part, a drum family makes it a drum track and a melodic instrument a
// melodic one with the family's colour; the channel follows the device.
std::unique_ptr<TUndoBasisObject> SetTrackInstrument(TTapeSong &song, int track, const TInstrumentChoice &choice,
                                                     const TInstrLib *library);

// The song's master volume change in percent (the sequencer's knob).
std::unique_ptr<TUndoBasisObject> SetMasterVolume(TTapeSong &song, int32_t percent);

// The master volume change baked into the song: every used track's header
// volume and volume events changed by the percentage, the change back to 0.
std::unique_ptr<TUndoBasisObject> BakeMasterVolume(TTapeSong &song, const TInstrLib *library);
