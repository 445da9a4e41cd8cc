/*
 * Turns instrument, controller and sysex definitions into MIDI messages on a device's port. Patch
 * choice runs in two stages: one function builds the bank and program messages as a list, another
 * sends that list, and both the thru setup and the direct instrument call go through them.
 * Controller values pass through one sender that picks the message sequence from the controller's
 * type. Silencing combines the engine's own notes off with an extra step chosen by the device's
 * stop option. Nothing is kept here between calls; port and options come from the device.
 */
#include "mididevices/deviceops.h"

#include "foundation/midibytes.h"
#include "platform/midi/midiapi.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"

#include <algorithm>

// ---- sending ----

namespace {

constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ProgramChange = 0xC0;
constexpr uint8_t NoteOff = 0x80;
constexpr uint8_t SystemReset = 0xFF;
enum : uint8_t {
    ccDataEntryMsb = 6, ccDataEntryLsb = 38, ccNrpnLsb = 98, ccNrpnMsb = 99, ccRpnLsb = 100, ccRpnMsb = 101,
    ccAllSoundOff = 120, ccBankSelectMsb = 0, ccBankSelectLsb = 32, ccResetControllers = 121, ccVolume = 7,
};

// The channel is merged into the status byte unchecked, so callers must have ruled out anything
// above 15. Number and value are masked, not clamped: 130 would go out as 2.
void SendControl(const TOutDevice &device, uint8_t channel, uint8_t number, uint8_t value)
{
    MidiSendShort(device.DevPort, uint8_t(ControlChange | channel), uint8_t(number & 0x7F), uint8_t(value & 0x7F));
}

bool Is14BitRange(uint8_t range)
{
    // Ranges whose values need two data bytes. The sender clamps these to 0..16383, so a value for
    // the plus-minus range has to arrive already shifted to start at 0; a negative one becomes 0.
    return range == TController::cr16384 || range == TController::crMsbLsb || range == TController::crPlusMinus8192;
}

// The MSB and LSB controller numbers of a pair; CtrlNr and CtrlNr + 32 when none are set.
std::pair<uint8_t, uint8_t> PairNumbers(const TController &ctrl)
{
    // With no pair set, controller 7, for example, is paired with 39.
    if (ctrl.CtrlRPN == 0)
        return {ctrl.CtrlNr, uint8_t(ctrl.CtrlNr + 32)};
    return {ctrl.MsbController(), ctrl.LsbController()};
}

void AddControl(TPatchMessages &messages, uint8_t channel, uint8_t number, uint8_t value)
{
    messages.push_back({uint8_t(ControlChange | channel), uint8_t(number & 0x7F), uint8_t(value & 0x7F)});
}

void AddBankSelect(TPatchMessages &messages, const TOutDevice &device, uint8_t channel, uint16_t bank)
{
    // A controller the device defines under this name replaces the standard pair 0 and 32.
    const TController *ctrl = device.FindControllerByName("Bank Select");
    if (ctrl && ctrl->CtrlType == TController::ctMsb) {
        AddControl(messages, channel, ctrl->CtrlNr, HighSeven(bank));   // one message: the bank MSB
        return;
    }
    const auto [msb, lsb] = ctrl ? PairNumbers(*ctrl) : std::pair<uint8_t, uint8_t>{ccBankSelectMsb, ccBankSelectLsb};
    AddControl(messages, channel, msb, HighSeven(bank));
    AddControl(messages, channel, lsb, LowSeven(bank));
}

// What the device's stop option sends beyond the engine's own notes off.
void SendStopOption(const TOutDevice &device, uint8_t channel)
{
    // The caller has checked the channel. Note offs go out key by key, 128 messages for the one
    // channel, while the system reset carries no channel and so addresses everything on the port.
    switch (device.StopOption()) {
    case TOutDevice::soNoteOffs:
        for (int key = 0; key < 128; ++key)
            MidiSendShort(device.DevPort, uint8_t(NoteOff | channel), uint8_t(key), 0);
        break;
    case TOutDevice::soSystemReset:
        MidiSendShort(device.DevPort, SystemReset, 0, 0);
        break;
    case TOutDevice::soInitialise:
        SendControl(device, channel, ccAllSoundOff, 0);
        break;
    default:
        break;
    }
}

} // namespace

// Returns an empty list when there is nothing to select: no device or family, a channel above 15,
// an empty drum kit, or a melodic family without an instrument. Drum kits take bank and program
// from the family, melodic sounds from the instrument.
TPatchMessages PatchSelectMessages(const TInstrResolution &record, uint8_t channel)
{
    TPatchMessages messages;
    const TOutDevice *device = record.Device;
    const TInstrFamily *family = record.Family;
    if (!device || !family || channel > 15)
        return messages;
    int32_t bank = 0, program = 0;
    if (family->FamType == ftDrums) {
        if (!family->GetInstrument(0))
            return messages;   // an empty kit has no program
        bank = family->GetDrumBank();
        program = family->GetDrumProgram();
    } else if (family->FamType == ftMelodic && record.Instrument) {
        bank = record.Instrument->BankNr;
        program = record.Instrument->PatchNr;
    } else {
        return messages;
    }
    // Bank before program, because a receiver applies a bank select only at the next program
    // change. Either can be switched off by the device's options.
    if (device->OptionIs(TOutDevice::ofSendBank))
        AddBankSelect(messages, *device, channel, uint16_t(bank));
    if (device->OptionIs(TOutDevice::ofSendProgram))
        messages.push_back({uint8_t(ProgramChange | channel), uint8_t(program & 0x7F), 0});
    return messages;
}

void MidiSelectPatch(const TInstrResolution &record, uint8_t channel)
{
    if (!record.Device)
        return;
    for (const auto &message : PatchSelectMessages(record, channel))
        MidiSendShort(record.Device->DevPort, message[0], message[1], message[2]);
}

void MidiSendDeviceController(const TOutDevice &device, uint8_t channel, const TController &ctrl, int32_t value)
{
    if (channel > 15)
        return;
    const bool wide = Is14BitRange(ctrl.CtrlRange);
    // Out-of-range values are held at the limits: 20000 becomes 16383 in a wide range, 200 becomes
    // 127 in a narrow one.
    const int32_t v = std::clamp(value, 0, wide ? 16383 : 127);
    const uint8_t msb = wide ? HighSeven(v) : uint8_t(v);
    const uint8_t lsb = wide ? LowSeven(v) : 0;
    switch (ctrl.CtrlType) {
    case TController::ctNoValue:
        SendControl(device, channel, ctrl.CtrlNr, 0);
        break;
    case TController::ctMsbLsb: {
        // Both halves are sent even for a narrow range, whose second half is then 0.
        const auto [msbNr, lsbNr] = PairNumbers(ctrl);
        SendControl(device, channel, msbNr, msb);
        SendControl(device, channel, lsbNr, lsb);
        break;
    }
    case 3:   // RPN: parameter number in CtrlRPN, then data entry
    case 4: { // NRPN
        // The parameter number must come before the data entry, since a receiver applies data
        // entry to whichever parameter was selected last.
        const bool rpn = ctrl.CtrlType == 3;
        SendControl(device, channel, rpn ? ccRpnMsb : ccNrpnMsb, ctrl.MsbController());
        SendControl(device, channel, rpn ? ccRpnLsb : ccNrpnLsb, ctrl.LsbController());
        SendControl(device, channel, ccDataEntryMsb, msb);
        if (wide)
            SendControl(device, channel, ccDataEntryLsb, lsb);
        break;
    }
    default:   // one control change
        // A wide value loses its lower seven bits here, as one message holds only the upper ones.
        SendControl(device, channel, ctrl.CtrlNr, msb);
        break;
    }
}

void MidiChannelNotesOff(const TOutDevice &device, uint8_t channel)
{
    if (channel > 15)
        return;
    MidiChannelNotesOff(device.DevPort, channel);   // the engine's own: known notes, then All Notes Off
    SendStopOption(device, channel);
}

void MidiResetDevices(const TInstrLib &library)
{
    TMidiEngine *engine = MidiEngine();
    if (!engine)
        return;
    // Ports already handled. Devices can share a port, so the first one listed for it supplies the
    // stop option and later ones are skipped.
    std::vector<int32_t> done;
    for (const TOutDevice *device : library.SysexDevices()) {
        if (std::find(done.begin(), done.end(), device->DevPort) != done.end())
            continue;
        done.push_back(device->DevPort);
        // Only the channels the engine reports back get the stop option.
        const std::bitset<16> reset = engine->ResetChannels(device->DevPort);
        for (uint8_t channel = 0; channel < 16; ++channel)
            if (reset.test(channel))
                SendStopOption(*device, channel);
    }
}

void MidiInitChannel(const TOutDevice &device, uint8_t channel, uint8_t volume)
{
    if (channel > 15)
        return;
    // The reset goes first so that it cannot disturb the volume set after it.
    SendControl(device, channel, ccResetControllers, 0);
    if (const TController *ctrl = device.FindControllerByName("Volume"))
        MidiSendDeviceController(device, channel, *ctrl, volume);
    else
        SendControl(device, channel, ccVolume, volume);
}

void MidiSetThruInstrument(const TInstrLib &library, const TThruInstr &thru)
{
    TInstrResolution record;
    const TInstrResolveCode code = library.ResolveInstrDef(thru.Instr, record);
    TMidiThruTarget target;
    // The target is handed over at the end even if the instrument does not resolve; it then
    // carries the channel, and the port if a device was found.
    target.Channel = thru.Channel;
    if (record.Device)
        target.Port = record.Device->DevPort;
    if ((code == irMelodic || code == irDrums) && record.Family) {
        const TOutDevice &device = *record.Device;
        const bool drums = code == irDrums;
        // A drum kit is represented by its instrument 0. Without a source both numbers are -1,
        // which fails the tests below and leaves the target's program and bank at their defaults.
        const TInstrument *source = drums ? record.Family->GetInstrument(0) : record.Instrument;
        const int32_t program = source ? source->PatchNr : -1;
        const int32_t bank = source ? source->BankNr : -1;
        if (device.OptionIs(TOutDevice::ofSendProgram) && program >= 0 && program < 128)
            target.Program = program;
        if (device.OptionIs(TOutDevice::ofSendBank) && bank >= 0) {
            target.BankMsb = HighSeven(bank);
            target.BankLsb = LowSeven(bank);
        }
        // Selects the patch on the device at once, besides storing it in the target.
        MidiSelectPatch(record, thru.Channel);
    }
    MidiSetThruTarget(target);
}

// ---- the devices' own sending ----

void SendInstrument(TOutDevice &device, TInstrFamily *family, TInstrument *instrument, uint8_t channel)
{
    // Filled by hand instead of resolved from a library; a null family or instrument is caught
    // when the messages are built.
    TInstrResolution record;
    record.Device = &device;
    record.Family = family;
    record.Instrument = instrument;
    MidiSelectPatch(record, channel);
}

void SilenceChannel(const TOutDevice &device, uint8_t channel)
{
    MidiChannelNotesOff(device, channel);
}

void SendSysex(const TOutDevice &device, const TSysex &definition)
{
    // A definition that yields no bytes sends nothing.
    const std::vector<uint8_t> bytes = definition.GetBytes();
    if (!bytes.empty())
        MidiSendSysex(device.DevPort, bytes);
}

void SendFlaggedSysex(const TOutDevice &device, int bit)
{
    for (const TSysex *sysex : device.FlaggedSysex(bit))
        SendSysex(device, *sysex);
}

void SendFlaggedSysex(const TInstrLib &library, int bit)
{
    // Unlike the reset, this does not skip shared ports: each device sends its own flagged
    // definitions.
    for (const TOutDevice *device : library.SysexDevices())
        SendFlaggedSysex(*device, bit);
}
