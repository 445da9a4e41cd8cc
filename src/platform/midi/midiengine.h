#pragma once
// The MIDI engine: the output and input ports, sending at once, notes that
// end by themselves, the sequencer that plays, records and routes input
// (sequencer.h), and the thru, filter, time-code and tempo settings the
// program hands over. Sending may be called from any thread; the transport
// commands from one thread at a time (the program's GUI thread).
//
// Output ports are numbered 0..n-1: 0 the built-in General MIDI synthesizer,
// then the ALSA sequencer's output ports, then the memory port when enabled.
// Input ports are the ALSA sequencer's input ports, then the memory input
// port when enabled. The table is taken when the engine starts; RescanPorts
// appends ports that came later and marks those that left absent, so a
// port's number holds for the whole run.
#include "platform/midi/enginesettings.h"
#include "platform/midi/memoryport.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiinput.h"
#include "platform/midi/midiport.h"
#include "platform/midi/pimutex.h"
#include "platform/midi/sequencer.h"
#include "platform/midi/soundingnotes.h"
#include "platform/midi/synthport.h"
#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TNoteOffScheduler;
struct TPendingNoteOff;

struct TMidiEngineOptions {
    bool UseAlsa = true;          // list the ALSA sequencer's ports when there is a sequencer
    bool MemoryPort = false;      // add the memory ports as the last output and input ports
    bool SynthAudio = true;       // play the synthesizer through the audio output
    std::string SoundFontPath = TSynthMidiPort::DefaultSoundFont;   // empty: none loaded
    // The clock of note durations and of the memory port's log; null: the
    // steady clock. It must outlive the engine.
    TMidiClock *Clock = nullptr;
    // Where the other programs' ports are found (at start and on each
    // rescan); null: the ALSA sequencer's when UseAlsa.
    TPortLister Ports;
};

// The options of the program's engine: the memory port when the environment
// variable SONAVIA_MEMORY_PORT is "1".
TMidiEngineOptions DefaultMidiEngineOptions();

// What SeqPrepareRecord answers: 0 ready, else why recording cannot start.
enum TRecordPrepareError : uint16_t {
    rpReady = 0,
    rpNoSnapshot = 1,   // nothing to play along with
    rpNoInput = 2,      // no MIDI input port is open
    rpEmptyRange = 3,   // the record range ends before it starts
};

class TMidiEngine {
public:
    static constexpr int32_t DefaultTempo = 120;
    // Ports of one direction a run can number (a port set's size).
    static constexpr int32_t MaxPorts = 256;

    explicit TMidiEngine(const TMidiEngineOptions &options = {});
    ~TMidiEngine();
    TMidiEngine(const TMidiEngine &) = delete;
    TMidiEngine &operator=(const TMidiEngine &) = delete;

    int32_t OutPortCount() const;
    bool OutPortCaps(int32_t port, TMidiPortCaps &caps) const;   // false for no such port
    int32_t InPortCount() const;
    bool InPortCaps(int32_t port, TMidiPortCaps &caps) const;
    int32_t SynthPortNumber() const { return 0; }
    int32_t MemoryPortNumber() const { return MemoryOutNumber; }   // -1 without a memory port
    int32_t MemoryInPortNumber() const { return MemoryInNumber; }  // -1 without a memory port
    // Lists the other programs' ports again (the program's GUI thread): a
    // port new by name is appended; one that left is closed and stays absent
    // under its number and name; one that came back (or moved) is connected
    // again under its number and reopened when it was open as it left.
    // While this runs, playing and input go on. True when anything changed.
    bool RescanPorts();
    TSynthMidiPort &SynthPort() { return *Synth; }
    TMemoryMidiPort *MemoryPort() { return Memory; }
    TMemoryMidiInPort *MemoryInPort() { return MemoryIn; }
    TMidiClock &EngineClock() { return Clock; }

    // Opens the output ports of both sets and the input port (-1: none) in
    // addition to those open already. False when a port named could not be
    // opened or does not exist; the others are open all the same, and
    // OpenFailures names those that failed.
    bool OpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort);
    std::vector<std::string> OpenFailures() const;
    // Opens the input port and listens on it (the others stay as they are).
    bool SelectInput(int32_t inPort);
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
    // On each channel of the port used since the last reset: every note known
    // sounding ends, then sustain off and All Notes Off. Returns those channels.
    std::bitset<16> ResetChannels(int32_t port);

    void SetThruTarget(const TMidiThruTarget &target);
    TMidiThruTarget ThruTarget() const;
    void SetThruActive(bool active);
    bool ThruActive() const;
    void SetThruFilter(const TMidiStatusSet &set);
    TMidiStatusSet ThruFilter() const;
    void SetRecordFilter(const TMidiStatusSet &set);
    TMidiStatusSet RecordFilter() const;
    void SetBaseFilter(const TMidiStatusSet &set);
    TMidiStatusSet BaseFilter() const;
    void SetStepMode(uint8_t mode);
    uint8_t StepMode() const;
    void SetMtcSetup(const TMtcSetup &setup);
    TMtcSetup MtcSettings() const;
    void SetTickResolution(int32_t ticksPerQuarter);
    int32_t TickResolution() const;
    // Beats per minute; values below 1 are ignored.
    void SetTempo(int32_t bpm);
    int32_t Tempo() const;

    // ---- The sequencer (sequencer.h); the program's GUI thread ----
    void PreparePlay(TPlaySnapshotPtr snapshot);
    TRecordPrepareError PrepareRecord(TPlaySnapshotPtr snapshot);
    void StartPlay() { Seq->StartPlay(); }
    void Stop() { Seq->Stop(); }
    void Locate(int32_t tick, TPlaySnapshotPtr snapshot);
    void SetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick);
    void UpdateSnapshot(TPlaySnapshotPtr snapshot);
    int32_t Position() const { return Seq->Position(); }
    std::optional<TMidiClock::TTimePoint> NextDue() const { return Seq->NextDue(); }
    bool Playing() const { return Seq->Playing(); }
    void SetMetronome(bool on) { Seq->SetMetronome(on); }
    bool MetronomeIsOn() const { return Seq->MetronomeIsOn(); }
    void RecordOff() { Seq->RecordOff(); }
    TRecordedTake FinishedTake() const { return Seq->FinishedTake(); }
    void DiscardTake() { Seq->DiscardTake(); }
    void SetTimeCode(TTimeCodeMode mode) { Seq->SetTimeCode(mode); }
    TTimeCodeMode TimeCodeState() const { return Seq->TimeCodeState(); }
    // The entry of the snapshot's karaoke (display chord) list at the
    // position while playing; -1 when none or not playing.
    int32_t CurrentKaraokeIndex() const;
    int32_t CurrentDisplayChordIndex() const;
    TNotificationRing &Notifications() { return Seq->Notifications(); }
    TStepKeyRing &StepKeys() { return Seq->StepKeys(); }

private:
    // A slot, once published, lives as long as the engine; what can change
    // in it (device, presence, open state) changes under its lock.
    struct TOutSlot {
        std::unique_ptr<TMidiOutPort> Device;
        TMidiPortCaps Caps;
        std::optional<std::string> Address;   // of an offered port; none: the engine's own
        mutable TPiMutex Lock;   // the sequencer's thread sends too
        bool Open = false;
        bool Reopen = false;     // absent: it opens when it comes back (open as it left, or asked for)
        TSoundingNotes Notes;
        std::bitset<16> Used;
    };
    struct TInSlot {
        std::unique_ptr<TMidiInPort> Device;
        TMidiPortCaps Caps;      // under InLock
        std::optional<std::string> Address;
        bool Open = false;
        bool Reopen = false;
        std::unique_ptr<TMidiInputQueue> Queue;
    };

    TOutSlot *OutSlot(int32_t port) const;
    TInSlot *InSlot(int32_t port) const;
    void AddOutPort(std::unique_ptr<TMidiOutPort> device, TMidiPortCaps caps, std::optional<std::string> address);
    bool RescanOutPorts(const std::vector<TOfferedPort> &offered);
    bool RescanInPorts(const std::vector<TOfferedPort> &offered);
    static void SendLocked(TOutSlot &slot, std::span<const uint8_t> message);
    bool SendOn(int32_t port, std::span<const uint8_t> message);
    void SendNoteOff(const TPendingNoteOff &noteOff);
    static void EndSoundingNotes(TOutSlot &slot, uint8_t channel);
    bool OpenInput(int32_t inPort);
    void AddInPort(std::unique_ptr<TMidiInPort> device, TMidiPortCaps caps, std::optional<std::string> address);
    int32_t CurrentTextIndex(const std::vector<int32_t> &ticks) const;
    // The input settings are read and written under SettingsLock; the
    // sequencer hears of each change.
    template <class T> T GetSetting(const T &field) const {
        std::lock_guard guard(SettingsLock);
        return field;
    }
    template <class T> void PutSetting(T &field, const T &value) {
        {
            std::lock_guard guard(SettingsLock);
            field = value;
        }
        if (Seq)
            Seq->SettingsChanged();
    }
    void Remember(const TPlaySnapshotPtr &snapshot);

    TMidiClock &Clock;
    TPortLister Lister;
    // Slots are published by storing them below the count (release) and
    // read below the count taken (acquire); they are never removed.
    std::array<std::unique_ptr<TOutSlot>, MaxPorts> OutPorts;
    std::atomic<int32_t> OutCount{0};
    std::array<std::unique_ptr<TInSlot>, MaxPorts> InPorts;
    std::atomic<int32_t> InCount{0};
    TMidiInputQueues InQueues;
    mutable std::mutex InLock;
    TSynthMidiPort *Synth = nullptr;
    TMemoryMidiPort *Memory = nullptr;
    TMemoryMidiInPort *MemoryIn = nullptr;
    int32_t MemoryOutNumber = -1;
    int32_t MemoryInNumber = -1;
    mutable std::mutex FailureLock;
    std::vector<std::string> Failures;

    mutable TPiMutex SettingsLock;
    TInputSettings Input;
    std::atomic<int32_t> TicksPerQuarter{96};

    // The snapshot the program handed over last (GUI thread).
    TPlaySnapshotPtr Handed;

    std::unique_ptr<TNoteOffScheduler> Scheduler;
    std::unique_ptr<TSequencer> Seq;
};
