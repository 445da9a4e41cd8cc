#pragma once
// What the devices of the instrument library send through the MIDI engine:
// patch selection and controllers as a device definition prescribes them,
// ending a channel's notes by the device's stop option, system exclusive
// definitions, and the thru instrument.
#include <array>
#include <cstdint>
#include <vector>

class TController;
class TInstrFamily;
class TInstrLib;
class TInstrument;
class TOutDevice;
class TSysex;
class TThruInstr;
struct TInstrResolution;

// The messages that select the record's instrument on the channel: bank
// select by the device's "Bank Select" controller when the device sends bank
// selects, then the program change when it sends program changes (a drum
// family: its own program and bank). Empty when nothing is selected.
using TPatchMessages = std::vector<std::array<uint8_t, 3>>;
TPatchMessages PatchSelectMessages(const TInstrResolution &record, uint8_t channel);
// Selects the record's instrument on the channel of its device's port: bank
// select by the device's "Bank Select" controller when the device sends bank
// selects, then the program change when it sends program changes. A drum
// family selects its own program and bank (those of its first entry).
void MidiSelectPatch(const TInstrResolution &record, uint8_t channel);
// Sends the value as the controller's definition prescribes: one control
// change (type 1), an MSB/LSB pair (type 2), an RPN (3) or NRPN (4)
// parameter with data entry, or the controller without value (6).
void MidiSendDeviceController(const TOutDevice &device, uint8_t channel, const TController &ctrl, int32_t value);
// Ends every note on the channel of the device's port by its stop option.
void MidiChannelNotesOff(const TOutDevice &device, uint8_t channel);
// After a stop: on every channel of the library's devices used since the last
// reset, the notes known sounding end, then sustain off, All Notes Off and
// what the device's stop option adds.
void MidiResetDevices(const TInstrLib &library);
// Sets a channel up for the device: all controllers reset, then the volume
// by the device's "Volume" controller (controller 7 without one).
void MidiInitChannel(const TOutDevice &device, uint8_t channel, uint8_t volume);
// Thru goes to the thru instrument's device, channel and instrument as they
// are now; the instrument is selected on that channel.
void MidiSetThruInstrument(const TInstrLib &library, const TThruInstr &thru);

// Selects the family's instrument (a drum family's own program when
// instrument is nullptr) on the channel of the device's port.
void SendInstrument(TOutDevice &device, TInstrFamily *family, TInstrument *instrument, uint8_t channel);
void SilenceChannel(const TOutDevice &device, uint8_t channel);
// Sends the definition's message; nothing for a definition with a placeholder.
void SendSysex(const TOutDevice &device, const TSysex &definition);
// The device's definitions with the flag bit, in order.
void SendFlaggedSysex(const TOutDevice &device, int bit);
// The same for every device of the library that takes part.
void SendFlaggedSysex(const TInstrLib &library, int bit);
