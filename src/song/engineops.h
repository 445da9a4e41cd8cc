#pragma once
// The device-level operations on the MIDI engine: patch selection and
// controllers as a device definition prescribes them, ending a channel's
// notes by the device's stop option and the thru instrument; and the port
// table in which the library finds ports by number and name.
#include "platform/midi/midiapi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TController;
class TInstrLib;
class TOutDevice;
class TThruInstr;
struct TInstrResolution;

// The ports the library sees: the engine's, or a fixed table set by tests.
struct TMidiPortTable {
    std::vector<TMidiPortCaps> Out;
    std::vector<TMidiPortCaps> In;
};
void UseFixedMidiPorts(std::optional<TMidiPortTable> table);   // nullopt: the engine's again
int32_t MidiOutPortCount();
bool MidiOutPortCaps(int32_t port, TMidiPortCaps &caps);
int32_t MidiInPortCount();
bool MidiInPortCaps(int32_t port, TMidiPortCaps &caps);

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
// Thru goes to the thru instrument's device, channel and instrument as they
// are now; the instrument is selected on that channel.
void MidiSetThruInstrument(const TInstrLib &library, const TThruInstr &thru);
