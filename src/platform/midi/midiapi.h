#pragma once
// The program-wide MIDI engine and the operations the program calls on it.
// Without a started engine the operations do nothing, the port counts are 0
// and the tempo is the default.
#include "platform/midi/midiengine.h"

// Creates the program-wide engine (at program start); a running one is
// replaced.
void StartMidiEngine(const TMidiEngineOptions &options = DefaultMidiEngineOptions());
// Closes its ports and frees it (at program exit).
void StopMidiEngine();
// The program-wide engine, nullptr when none runs.
TMidiEngine *MidiEngine();

// The port enumeration: output and input port counts and capabilities.
int32_t MidiOutGetNumDevs();
bool MidiOutGetDevCaps(int32_t port, TMidiPortCaps &caps);
int32_t MidiInGetNumDevs();
bool MidiInGetDevCaps(int32_t port, TMidiPortCaps &caps);

bool MidiOpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort);
void MidiClosePorts();
void MidiSendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2);
void MidiSendSysex(int32_t port, std::span<const uint8_t> bytes);
void MidiPlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t secondByte,
                  uint16_t durationMs);
void MidiChannelNotesOff(int32_t port, uint8_t channel);
void MidiSetThruTarget(const TMidiThruTarget &target);
void MidiSetThruActive(bool active);
void MidiSetThruFilter(const TMidiStatusSet &set);
void MidiSetRecordFilter(const TMidiStatusSet &set);
void MtcSetup(uint8_t syncMode, int32_t inPort, int32_t outPort, uint32_t value);
void SeqSetTempo(int32_t bpm);
int32_t SeqGetTempo();
