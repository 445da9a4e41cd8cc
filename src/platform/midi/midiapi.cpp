#include "platform/midi/midiapi.h"

namespace {
std::unique_ptr<TMidiEngine> ProgramEngine;
}

void StartMidiEngine(const TMidiEngineOptions &options)
{
    ProgramEngine.reset();
    ProgramEngine = std::make_unique<TMidiEngine>(options);
}

void StopMidiEngine()
{
    ProgramEngine.reset();
}

TMidiEngine *MidiEngine()
{
    return ProgramEngine.get();
}

int32_t MidiOutGetNumDevs()
{
    return ProgramEngine ? ProgramEngine->OutPortCount() : 0;
}

bool MidiOutGetDevCaps(int32_t port, TMidiPortCaps &caps)
{
    return ProgramEngine && ProgramEngine->OutPortCaps(port, caps);
}

int32_t MidiInGetNumDevs()
{
    return ProgramEngine ? ProgramEngine->InPortCount() : 0;
}

bool MidiInGetDevCaps(int32_t port, TMidiPortCaps &caps)
{
    return ProgramEngine && ProgramEngine->InPortCaps(port, caps);
}

bool MidiOpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort)
{
    return ProgramEngine && ProgramEngine->OpenPorts(outPorts, inPorts, inPort);
}

void MidiClosePorts()
{
    if (ProgramEngine)
        ProgramEngine->ClosePorts();
}

void MidiSendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (ProgramEngine)
        ProgramEngine->SendShort(port, status, data1, data2);
}

void MidiSendSysex(int32_t port, std::span<const uint8_t> bytes)
{
    if (ProgramEngine)
        ProgramEngine->SendSysex(port, bytes);
}

void MidiPlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t secondByte,
                  uint16_t durationMs)
{
    if (ProgramEngine)
        ProgramEngine->PlayNote(port, channel, key, velocity, secondByte, durationMs);
}

void MidiChannelNotesOff(int32_t port, uint8_t channel)
{
    if (ProgramEngine)
        ProgramEngine->ChannelNotesOff(port, channel);
}

void MidiSetThruTarget(const TMidiThruTarget &target)
{
    if (ProgramEngine)
        ProgramEngine->SetThruTarget(target);
}

void MidiSetThruActive(bool active)
{
    if (ProgramEngine)
        ProgramEngine->SetThruActive(active);
}

void MidiSetThruFilter(const TMidiStatusSet &set)
{
    if (ProgramEngine)
        ProgramEngine->SetThruFilter(set);
}

void MidiSetRecordFilter(const TMidiStatusSet &set)
{
    if (ProgramEngine)
        ProgramEngine->SetRecordFilter(set);
}

void MtcSetup(uint8_t syncMode, int32_t inPort, int32_t outPort, uint32_t value)
{
    if (ProgramEngine)
        ProgramEngine->SetMtcSetup({syncMode, inPort, outPort, value});
}

void SeqSetTempo(int32_t bpm)
{
    if (ProgramEngine)
        ProgramEngine->SetTempo(bpm);
}

int32_t SeqGetTempo()
{
    return ProgramEngine ? ProgramEngine->Tempo() : TMidiEngine::DefaultTempo;
}
