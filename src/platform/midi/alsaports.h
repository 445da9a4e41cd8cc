#pragma once
// The ALSA sequencer's ports: finding them with their names and kinds, and
// sending to and listening on them through RtMidi.
#include "platform/midi/midiport.h"
#include <memory>
#include <string>
#include <vector>

class RtMidiOut;
class RtMidiIn;

// Where a port lies in the sequencer: its client and port numbers, which may
// change between runs, and its capabilities with the stable name.
struct TAlsaPortInfo {
    int Client = 0;
    int Port = 0;
    TMidiPortCaps Caps;
};

// Whether this system has an ALSA sequencer to talk to.
bool AlsaSequencerAvailable();

// The sequencer's ports that can be written to (outputs) or read from
// (inputs), in client and port order, without the system client and without
// this process's own ports. Each is named "client name:port name"; a name that
// an earlier port already has gets " (2)", " (3)" ... appended. Empty without
// a sequencer.
std::vector<TAlsaPortInfo> EnumerateAlsaPorts(bool outputs);

// The same ports as the engine offers them (the address is "client:port").
std::vector<TOfferedPort> AlsaOfferedPorts(bool outputs);

// Classifies an ALSA port type word (SND_SEQ_PORT_TYPE_* bits).
void ClassifyAlsaPortType(unsigned int type, TMidiPortCaps &caps);

class TAlsaMidiOutPort : public TMidiOutPort {
public:
    explicit TAlsaMidiOutPort(TAlsaPortInfo info);
    ~TAlsaMidiOutPort() override;

    bool Open() override;
    void Close() override;
    void Send(std::span<const uint8_t> message) override;

private:
    TAlsaPortInfo Info;
    std::unique_ptr<RtMidiOut> Midi;
};

// Each message is stamped with the clock's time when RtMidi hands it over.
class TAlsaMidiInPort : public TMidiInPort {
public:
    TAlsaMidiInPort(TAlsaPortInfo info, const TMidiClock &clock);
    ~TAlsaMidiInPort() override;

    bool Open(TMidiInReceiver &receiver) override;
    void Close() override;

private:
    TAlsaPortInfo Info;
    const TMidiClock &Clock;
    TMidiInReceiver *Receiver = nullptr;
    std::unique_ptr<RtMidiIn> Midi;
};
