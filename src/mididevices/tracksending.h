#pragma once
// What a track sends to its output device through the MIDI engine: volume
// and controllers, short messages, note auditions, the instrument, notes
// off and the MIDI-thru instrument. The values come from the track
// (song/document/track.h); these functions add the sending.
#include <cstdint>

class TCtrlMsg;
class TInstrLib;
class TTrackHeader;

// CurVolume = value; with write, the last volume event at or before the tick
// takes the value. The device's "Volume" controller is sent with the value
// changed by the track's percentages. False (and HdrVolume = value) when no
// event was changed.
bool SetVolume(TTrackHeader &track, const TInstrLib &library, int32_t tick, bool write, uint8_t value);
// The track's CurVolume on its device's "Volume" controller, as SetVolume
// sends it; nothing without a device or controller.
void SendVolume(const TTrackHeader &track, const TInstrLib &library);
// False and nothing sent without the track's device.
bool SendController(TTrackHeader &track, const TInstrLib &library, int32_t tick, uint8_t controller,
                    uint8_t value, bool write);
// The undo of a controller edit; the message changed is sent.
bool ApplyCtrlEdit(TTrackHeader &track, int partIndex, const TInstrLib &library, const TCtrlMsg *record,
                   uint8_t &data2, uint8_t &data1, uint8_t status, int32_t tick);
void SendShortMsg(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t status, uint8_t data1,
                  uint8_t data2);
void PlayNote(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t key, uint8_t velocity,
              uint8_t secondByte, uint16_t durationMs);
// On the port of the track's device in the program-wide library.
void PlayNoteOnDevice(const TTrackHeader &track, uint8_t key, uint8_t velocity, int32_t durationMs);
void SelectInstrument(const TTrackHeader &track, const TInstrLib &library, bool skip);
void NotesOff(const TTrackHeader &track);
void NotesOffAndHide(TTrackHeader &track);
void SetThruInstrument(const TTrackHeader &track, const TInstrLib &library, int32_t tick);
