/*
 * Passes the style players' messages on to a MIDI engine unchanged, and prepares a channel by
 * selecting its patch, resetting its controllers and then setting volume and pan.
 * ProgramStyleSound wraps the program's engine in a new object on each call.
 */
#include "shell/song/enginestylesound.h"

#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"

namespace {

constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ResetControllers = 121;
constexpr uint8_t VolumeController = 7;
constexpr uint8_t PanController = 10;

// The controller number the device gives the named controller, when it is
// one of a single value; the General MIDI number otherwise.
uint8_t DeviceControllerNumber(const TOutDevice *device, const char *name, uint8_t general)
{
    const TController *ctrl = device ? device->FindControllerByName(name) : nullptr;
    // A number of 128 or more would not fit a MIDI data byte, so it falls back to the general one
    // like a missing controller.
    return ctrl && ctrl->CtrlType == TController::ctMsb && ctrl->CtrlNr < 128 ? uint8_t(ctrl->CtrlNr) : general;
}

} // namespace

TMidiClock &TEngineStyleSound::Clock() { return engine_.EngineClock(); }

void TEngineStyleSound::SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    engine_.SendShort(port, status, data1, data2);
}

void TEngineStyleSound::ChannelNotesOff(int32_t port, uint8_t channel) { engine_.ChannelNotesOff(port, channel); }

void TEngineStyleSound::SetUpChannel(int32_t port, uint8_t channel, const TInstrDef &instrument,
                                     const TInstrLib *library, uint8_t volume, uint8_t pan)
{
    // The channel is merged into the low four bits of the status byte, 0xB0 with channel 3 giving
    // 0xB3; a larger one would alter the message type.
    if (channel > 15)
        return;
    TInstrResolution resolution;
    if (library && library->ResolveInstrDef(instrument, resolution) < irNoDevice)
        for (const auto &message : PatchSelectMessages(resolution, channel))
            engine_.SendShort(port, message[0], message[1], message[2]);
    const uint8_t control = uint8_t(ControlChange | channel);
    // The reset goes first so that a device which also resets volume or pan cannot undo the values
    // sent next.
    engine_.SendShort(port, control, ResetControllers, 0);
    engine_.SendShort(port, control, DeviceControllerNumber(resolution.Device, "Volume", VolumeController),
                      uint8_t(volume & 0x7F));
    engine_.SendShort(port, control, DeviceControllerNumber(resolution.Device, "PanPot", PanController),
                      uint8_t(pan & 0x7F));
}

std::shared_ptr<TStyleSound> ProgramStyleSound()
{
    TMidiEngine *engine = MidiEngine();
    return engine ? std::make_shared<TEngineStyleSound>(*engine) : nullptr;
}
