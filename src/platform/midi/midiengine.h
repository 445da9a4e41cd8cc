#pragma once
// The MIDI engine: the output and input ports, sending at once, notes that
// end by themselves, and the thru, filter, time-code and tempo settings the
// program hands over. Every operation may be called from any thread; the
// engine's own scheduler thread sends only from the engine's own queues.
//
// Output ports are numbered 0..n-1: 0 the built-in General MIDI synthesizer,
// then the ALSA sequencer's output ports, then the memory port when enabled.
// Input ports are the ALSA sequencer's input ports. The table is taken when
// the engine starts.
#include "platform/midi/memoryport.h"
#include "platform/midi/midiclock.h"
#include "platform/midi/midiport.h"
#include "platform/midi/soundingnotes.h"
#include "platform/midi/synthport.h"
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class TNoteOffScheduler;
struct TPendingNoteOff;

struct TMidiEngineOptions {
    bool UseAlsa = true;          // list the ALSA sequencer's ports when there is a sequencer
    bool MemoryPort = false;      // add the memory port as the last output port
    bool SynthAudio = true;       // play the synthesizer through the audio output
    std::string SoundFontPath = TSynthMidiPort::DefaultSoundFont;
    // The clock of note durations and of the memory port's log; null: the
    // steady clock. It must outlive the engine.
    TMidiClock *Clock = nullptr;
};

// The options of the program's engine: the memory port when the environment
// variable SONAVIA_MEMORY_PORT is "1".
TMidiEngineOptions DefaultMidiEngineOptions();

// Where MIDI thru goes: a port, a channel (16 or above: none) and the
// instrument to select there (-1: not set).
struct TMidiThruTarget {
    int32_t Port = -1;
    uint8_t Channel = 16;
    int32_t Program = -1;
    int32_t BankMsb = -1;
    int32_t BankLsb = -1;

    bool operator==(const TMidiThruTarget &) const = default;
};

// Time-code set-up: frame rate (0 24, 1 25, 2 30 non-drop, 3 30 drop-frame
// frames per second), input and output port, and a further value.
struct TMtcSetup {
    uint8_t SyncMode = 3;
    int32_t InPort = 0;
    int32_t OutPort = 0;
    uint32_t Value = 0;

    bool operator==(const TMtcSetup &) const = default;
};

class TMidiEngine {
public:
    static constexpr int32_t DefaultTempo = 120;

    explicit TMidiEngine(const TMidiEngineOptions &options = {});
    ~TMidiEngine();
    TMidiEngine(const TMidiEngine &) = delete;
    TMidiEngine &operator=(const TMidiEngine &) = delete;

    int32_t OutPortCount() const;
    bool OutPortCaps(int32_t port, TMidiPortCaps &caps) const;   // false for no such port
    int32_t InPortCount() const;
    bool InPortCaps(int32_t port, TMidiPortCaps &caps) const;
    int32_t SynthPortNumber() const { return 0; }
    int32_t MemoryPortNumber() const;   // -1 without a memory port
    TSynthMidiPort &SynthPort() { return *Synth; }
    TMemoryMidiPort *MemoryPort() { return Memory; }

    // Opens the output ports of both sets and the input port (-1: none) in
    // addition to those open already. False when a port named could not be
    // opened or does not exist; the others are open all the same.
    bool OpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort);
    // Ends every note still sounding on the open output ports and closes all ports.
    void ClosePorts();
    bool IsOutPortOpen(int32_t port) const;
    bool IsInPortOpen(int32_t port) const;

    // Sending to a port that is not open, or does not exist, does nothing.
    void SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2);
    // bytes: one or more complete system exclusive messages, copied before the
    // call returns; a block that is anything else is not sent.
    void SendSysex(int32_t port, std::span<const uint8_t> bytes);
    // Note-on at once; the note-off (0x80, key, releaseVelocity) follows after
    // durationMs from the scheduler thread. Channels above 15 play nothing.
    void PlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t releaseVelocity,
                  uint16_t durationMs);
    // Ends every note the engine knows sounding on the channel (note-offs,
    // pending note-offs dropped), then sends All Notes Off (controller 123).
    void ChannelNotesOff(int32_t port, uint8_t channel);
    // Whether the engine knows the key sounding on the channel of the port.
    bool NoteSounds(int32_t port, uint8_t channel, uint8_t key) const;

    void SetThruTarget(const TMidiThruTarget &target);
    TMidiThruTarget ThruTarget() const;
    void SetThruActive(bool active);
    bool ThruActive() const;
    void SetThruFilter(const TMidiStatusSet &set);
    TMidiStatusSet ThruFilter() const;
    void SetRecordFilter(const TMidiStatusSet &set);
    TMidiStatusSet RecordFilter() const;
    void SetMtcSetup(const TMtcSetup &setup);
    TMtcSetup MtcSettings() const;
    // Beats per minute; values below 1 are ignored.
    void SetTempo(int32_t bpm);
    int32_t Tempo() const;

private:
    struct TOutSlot {
        std::unique_ptr<TMidiOutPort> Device;
        TMidiPortCaps Caps;
        mutable std::mutex Lock;
        bool Open = false;
        TSoundingNotes Notes;
    };
    struct TInSlot {
        std::unique_ptr<TMidiInPort> Device;
        TMidiPortCaps Caps;
        bool Open = false;
    };

    TOutSlot *OutSlot(int32_t port) const;
    static void SendLocked(TOutSlot &slot, std::span<const uint8_t> message);
    bool SendOn(int32_t port, std::span<const uint8_t> message);
    void SendNoteOff(const TPendingNoteOff &noteOff);
    static void EndSoundingNotes(TOutSlot &slot, uint8_t channel);
    // The settings below are read and written under SettingsLock.
    template <class T> T GetSetting(const T &field) const {
        std::lock_guard guard(SettingsLock);
        return field;
    }
    template <class T> void PutSetting(T &field, const T &value) {
        std::lock_guard guard(SettingsLock);
        field = value;
    }

    std::vector<std::unique_ptr<TOutSlot>> OutPorts;
    std::vector<TInSlot> InPorts;
    mutable std::mutex InLock;
    TSynthMidiPort *Synth = nullptr;
    TMemoryMidiPort *Memory = nullptr;

    mutable std::mutex SettingsLock;
    TMidiThruTarget Thru;
    bool ThruOn = false;
    TMidiStatusSet ThruSet;
    TMidiStatusSet RecordSet;
    TMtcSetup Mtc;
    std::atomic<int32_t> CurrentTempo{DefaultTempo};

    TMidiClock &Clock;

    std::unique_ptr<TNoteOffScheduler> Scheduler;
};
