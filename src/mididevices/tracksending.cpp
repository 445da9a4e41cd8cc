/*
 * Sends one track's volume, controllers, notes and instrument through the MIDI engine, and on
 * request writes a changed value into the track's events. Device and controller numbers come from
 * the library, looked up anew on each call. Volumes stay unscaled in the track; VolumeToSend is
 * applied only on the way out. PlayNoteOnDevice and NotesOff work with the global InstrLib and
 * SetThruInstrument with the global ThruInstrument, and send nothing while it is null.
 */
#include "mididevices/tracksending.h"

#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "song/document/track.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"
#include "song/partkinds.h"

#include <algorithm>

namespace {

uint8_t ChannelStatus(const TTrackHeader &track, uint8_t status)
{
    // Added as int so that a sum beyond a byte is noticed before it is narrowed: 0xB0 with channel
    // 5 gives 0xB5, while 0xF0 with 16 gives 256 and throws.
    const int value = int(status) + track.MidiChannel;
    if (value > 255)
        throw ERangeError(ErrorText(14276, "Status außerhalb eines Bytes: %1", std::to_string(value)));
    return uint8_t(value);
}

const TController *VolumeController(const TOutDevice *device)
{
    // Null for a missing device as well, so callers that test the controller need not test the
    // device.
    return device ? device->FindControllerByName("Volume") : nullptr;
}

// The family the track's instrument resolves to, when melodic or drums.
bool ResolvesToInstrument(const TTrackHeader &track, const TInstrLib &library, TInstrResolution &record)
{
    const TInstrResolveCode code = library.ResolveInstrDef(*track.InstrDef, record);
    return code == irMelodic || code == irDrums;
}

} // namespace

// The value becomes the current volume in every case. With write, it also replaces the value of
// the volume event FindLastCtrl finds for the tick; if no event was changed, it goes into the
// header instead. The result is true only when an event was changed.
bool SetVolume(TTrackHeader &track, const TInstrLib &library, int32_t tick, bool write, uint8_t value)
{
    track.CurVolume = value;
    bool changed = false;
    const TOutDevice *device = track.Device(library);
    if (const TController *volume = VolumeController(device)) {
        if (write) {
            int32_t at = 0;
            TPart *part = nullptr;
            if (TMidiMsg *msg = track.FindLastCtrl(0xB0, volume->CtrlNr, at, part, tick)) {
                msg->Data2 = value;
                changed = true;
            }
        }
        MidiSendDeviceController(*device, track.MidiChannel, *volume, track.VolumeToSend(value));
    }
    if (!changed)
        track.HdrVolume = value;
    return changed;
}

void SendVolume(const TTrackHeader &track, const TInstrLib &library)
{
    const TOutDevice *device = track.Device(library);
    if (const TController *volume = VolumeController(device))
        MidiSendDeviceController(*device, track.MidiChannel, *volume, track.VolumeToSend(track.CurVolume));
}

// Writing and sending are separate: with a device the value is sent even when no event was found
// to change, and the result tells only about the event. The value goes out as given, without the
// track's volume percentages.
bool SendController(TTrackHeader &track, const TInstrLib &library, int32_t tick, uint8_t controller,
                    uint8_t value, bool write)
{
    const TOutDevice *device = track.Device(library);
    if (!device)
        return false;
    bool changed = false;
    if (write) {
        int32_t at = 0;
        TPart *part = nullptr;
        if (TMidiMsg *msg = track.FindLastCtrl(0xB0, controller, at, part, tick)) {
            msg->Data2 = value;
            changed = true;
        }
    }
    MidiSendShort(device->DevPort, ChannelStatus(track, 0xB0), controller, value);
    return changed;
}

bool ApplyCtrlEdit(TTrackHeader &track, int partIndex, const TInstrLib &library, const TCtrlMsg *record,
                   uint8_t &data2, uint8_t &data1, uint8_t status, int32_t tick)
{
    const TOutDevice *device = track.Device(library);
    if (!device)
        return false;
    bool result = false;
    // A message comes back only when there is something to send; whether the edit took effect is
    // told by result, which is returned either way.
    if (const TMidiMsg *msg = track.ChangeCtrlForEdit(partIndex, record, data2, data1, status, tick, result))
        MidiSendShort(device->DevPort, ChannelStatus(track, msg->Status), msg->Data1, msg->Data2);
    return result;
}

void SendShortMsg(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t status, uint8_t data1,
                  uint8_t data2)
{
    // At volume 0 the note would not be heard, so volume 100 is sent ahead of it. CurVolume stays
    // 0, so this happens again at the next note on. The status is compared without a channel,
    // which is added below.
    if (status == 0x90 && track.CurVolume == 0) {
        const TOutDevice *device = track.Device(library);
        if (const TController *volume = VolumeController(device))
            MidiSendDeviceController(*device, track.MidiChannel, *volume, 100);
    }
    MidiSendShort(port, ChannelStatus(track, status), data1, data2);
}

void PlayNote(const TTrackHeader &track, const TInstrLib &library, int32_t port, uint8_t key, uint8_t velocity,
              uint8_t secondByte, uint16_t durationMs)
{
    const TOutDevice *device = track.Device(library);
    // Volume 100 goes out whatever the track's own volume is, and is not set back afterwards.
    if (const TController *volume = VolumeController(device))
        MidiSendDeviceController(*device, track.MidiChannel, *volume, 100);
    MidiPlayNote(port, track.MidiChannel, key, velocity, secondByte, durationMs);
}

void PlayNoteOnDevice(const TTrackHeader &track, uint8_t key, uint8_t velocity, int32_t durationMs)
{
    if (!InstrLib)
        return;
    const TOutDevice *device = track.Device(*InstrLib);
    if (!device)
        return;
    // The limit comes before the narrowing: 70000 ms becomes 65535, where a bare cast would give
    // 4464.
    PlayNote(track, *InstrLib, device->DevPort, key, velocity, 0, uint16_t(std::clamp(durationMs, 0, 65535)));
}

void SelectInstrument(const TTrackHeader &track, const TInstrLib &library, bool skip)
{
    if (skip)
        return;
    TInstrResolution record;
    // The record's device may be used only after this test has succeeded.
    if (ResolvesToInstrument(track, library, record))
        SendInstrument(*record.Device, record.Family, record.Instrument, track.MidiChannel);
}

void NotesOff(const TTrackHeader &track)
{
    // A track without parts is left alone, whatever its instrument.
    if (!InstrLib || track.Parts->Count() == 0)
        return;
    TInstrResolution record;
    if (ResolvesToInstrument(track, *InstrLib, record))
        MidiChannelNotesOff(*record.Device, track.MidiChannel);
}

void NotesOffAndHide(TTrackHeader &track)
{
    NotesOff(track);
    // Set even when NotesOff had nothing to send.
    track.Condition = NTC_Hide;
}

void SetThruInstrument(const TTrackHeader &track, const TInstrLib &library, int32_t tick)
{
    if (!ThruInstrument)
        return;
    // A reference, so the changes below stay in the global thru instrument.
    TThruInstr &thru = *ThruInstrument;
    thru.Channel = track.MidiChannel;
    // The header's instrument is the starting point; it stays unless a program change before the
    // tick leads to an instrument the device knows.
    thru.Instr = *track.InstrDef;
    const TOutDevice *device = track.Device(library);
    const TMidiMsg *program = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t programTick = 0;
    if (tick > 0 && device && track.Parts->FindProgramBefore(tick, program, programTick, msb, lsb) == 1) {
        // The family type comes from the track type, and a missing bank message counts as 0.
        const uint8_t famType = track.TrackType == 1 ? ftDrums : ftMelodic;
        if (auto def = device->FindInstrumentByProgram(program->Data1, famType, msb ? msb->Data2 : 0,
                                                       lsb ? lsb->Data2 : 0))
            thru.Instr = *def;
    }
    MidiSetThruInstrument(library, thru);
}
