/*
 * Turns the editors' requests to sound, select or route something into calls of the MIDI
 * functions. Requests that carry a track and the library leave the device to be found from them;
 * the others name a device, port or channel outright. Nothing is stored in the player itself, but
 * following no track changes the thru instrument in place.
 */
#include "shell/main/enginenoteplayer.h"

#include "mididevices/deviceops.h"
#include "mididevices/tracksending.h"
#include "platform/midi/midiapi.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/midisetup.h"

void TEngineNotePlayer::SendOnPort(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t status,
                                   uint8_t data1, uint8_t data2)
{
    SendShortMsg(track, library, port, status, data1, data2);
}

// The leading :: reaches the free function; without it the name would find this method again and
// recurse without end.
void TEngineNotePlayer::PlayNote(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t key,
                                 uint8_t velocity, uint8_t secondByte, uint16_t durationMs)
{
    ::PlayNote(track, library, port, key, velocity, secondByte, durationMs);
}

void TEngineNotePlayer::SendVolume(const TTrackHeader &track, const TInstrLib &library, uint8_t volume)
{
    // The track may have no device: the lookup then gives a null controller and nothing is sent,
    // so device is dereferenced only when it exists.
    const TOutDevice *device = track.Device(library);
    if (const TController *ctrl = device ? device->FindControllerByName("Volume") : nullptr)
        MidiSendDeviceController(*device, track.MidiChannel, *ctrl, volume);
}

void TEngineNotePlayer::ThruFollows(const TTrackHeader *track, const TInstrLib &library)
{
    if (!ThruInstrument)
        return;
    if (track) {
        SetThruInstrument(*track, library, 0);
    } else {
        // With no track to follow, the existing thru instrument keeps its other values and only
        // its channel becomes 16; it must be set before the instrument is handed on.
        ThruInstrument->Channel = 16;
        MidiSetThruInstrument(library, *ThruInstrument);
    }
}

void TEngineNotePlayer::SelectInstrument(TOutDevice &device, TInstrFamily *family, TInstrument *instrument,
                                         uint8_t channel)
{
    SendInstrument(device, family, instrument, channel);
}

void TEngineNotePlayer::PlayOnChannel(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity,
                                      uint8_t secondByte, uint16_t durationMs)
{
    MidiPlayNote(port, channel, key, velocity, secondByte, durationMs);
}

void TEngineNotePlayer::SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiSendShort(port, status, data1, data2);
}

void TEngineNotePlayer::SendSysex(int32_t port, const std::vector<uint8_t> &bytes)
{
    MidiSendSysex(port, bytes);
}

void TEngineNotePlayer::ApplyThru(const TInstrLib &library, const TThruInstr &thru)
{
    MidiSetThruInstrument(library, thru);
}
