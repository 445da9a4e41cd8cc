/*
 * Holds the program's one engine and forwards free functions to it, each checking first that an
 * engine exists. Wake-ups take a path of their own: a watcher, living as a child of the receiving
 * window, listens on a ring's descriptor and sends the window an event, whose handler fetches the
 * entries with MidiTakeNotification or MidiTakeStepKey. The engine must be started before a window
 * is set, and stopping it removes the watchers, so windows have to be set again after a restart.
 */
#include "platform/midi/midiapi.h"
#include "foundation/tickresolution.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

// Read and replaced without a lock, so starting and stopping must not overlap with calls from
// other threads.
std::unique_ptr<TMidiEngine> ProgramEngine;

// Watches a ring's event descriptor on the window's thread and hands the
// window its event when wake-ups wait. A child of the window: it goes with it.
class TWakeWatcher : public QObject {
public:
    TWakeWatcher(int descriptor, int message, QObject *window)
        : QObject(window), Descriptor(descriptor), Message(message),
          Notifier(descriptor, QSocketNotifier::Read, this)
    {
        QObject::connect(&Notifier, &QSocketNotifier::activated, this, [this] { Deliver(); });
    }

private:
    void Deliver()
    {
        // Reading sets the eventfd's counter back to zero. Without it the descriptor would stay
        // readable and the notifier would fire again and again.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(Descriptor, &count, sizeof count);
        TMidiNotifyEvent event(Message);
        // Delivered synchronously, which is why the event may lie on the stack. The handler may
        // end the window and this child with it, so nothing here may use the object afterwards.
        QCoreApplication::sendEvent(parent(), &event);
    }

    int Descriptor;
    int Message;
    // A member that also has this object as its parent: members are destroyed before the QObject
    // base, so it has left the list of children by the time the base deletes them.
    QSocketNotifier Notifier;
};

// These turn null by themselves when a window deletes its watcher, so deleting through them later
// does nothing.
QPointer<TWakeWatcher> NotifyWatcher, StepWatcher;

// Replaces the watcher of one ring. It must run on the window's thread, since a QObject's parent
// has to live in the same thread.
void Watch(QPointer<TWakeWatcher> &watcher, int descriptor, QObject *window, int message)
{
    // The old watcher goes first, so that two never read the same descriptor; with a null window
    // none follows.
    delete watcher.data();
    watcher = window ? new TWakeWatcher(descriptor, message, window) : nullptr;
}

void EndWatching()
{
    delete NotifyWatcher.data();
    delete StepWatcher.data();
}

} // namespace

void StartMidiEngine(const TMidiEngineOptions &options)
{
    // The old engine goes before the new one is built, so the two never exist side by side, as
    // they would if the pointer were just assigned.
    StopMidiEngine();
    ProgramEngine = std::make_unique<TMidiEngine>(options);
}

void StopMidiEngine()
{
    // The descriptors belong to the engine's rings and are closed with them, so the notifiers have
    // to go first.
    EndWatching();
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

bool MidiRescanPorts()
{
    return ProgramEngine && ProgramEngine->RescanPorts();
}

bool MidiOpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort)
{
    return ProgramEngine && ProgramEngine->OpenPorts(outPorts, inPorts, inPort);
}

std::vector<std::string> MidiPortFailures()
{
    return ProgramEngine ? ProgramEngine->OpenFailures() : std::vector<std::string>{};
}

void MidiClosePorts()
{
    if (ProgramEngine)
        ProgramEngine->ClosePorts();
}

void MidiSelectInput(int32_t inPort)
{
    if (ProgramEngine)
        ProgramEngine->SelectInput(inPort);
}

void MidiSetTickResolution(const TTickerResolution &resolution)
{
    // Only the PPQ of the resolution reaches the engine.
    if (ProgramEngine)
        ProgramEngine->SetTickResolution(resolution.PPQ);
}

void MidiSendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (ProgramEngine)
        ProgramEngine->SendShort(port, status, data1, data2);
}

void MidiSendPacked(uint8_t port, uint32_t message)
{
    // The casts keep the low eight bits of each shift: 0x643C90 gives status 0x90, data 1 0x3C
    // (60) and data 2 0x64 (100). Bits 24 to 31 are ignored.
    MidiSendShort(port, uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16));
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

void MidiSetBaseFilter(const TMidiStatusSet &set)
{
    if (ProgramEngine)
        ProgramEngine->SetBaseFilter(set);
}

void MidiSetStepMode(uint8_t mode)
{
    if (ProgramEngine)
        ProgramEngine->SetStepMode(mode);
}

void MidiSetNotifyWindow(QObject *window, int message)
{
    if (ProgramEngine)
        Watch(NotifyWatcher, ProgramEngine->Notifications().WakeDescriptor(), window, message);
}

void MidiSetStepNotifyWindow(QObject *window, int message)
{
    if (ProgramEngine)
        Watch(StepWatcher, ProgramEngine->StepKeys().WakeDescriptor(), window, message);
}

bool MidiTakeNotification(TEngineNotification &notification)
{
    // The wake-up is rearmed only when Take finds the ring empty, so a handler that stops before
    // it gets false receives no further event. Without an engine the answer is false too, which
    // ends such a loop.
    return ProgramEngine && ProgramEngine->Notifications().Take(notification);
}

bool MidiTakeStepKey(uint32_t &packed)
{
    return ProgramEngine && ProgramEngine->StepKeys().Take(packed);
}

void SeqPreparePlay(TPlaySnapshotPtr snapshot)
{
    if (ProgramEngine)
        ProgramEngine->PreparePlay(std::move(snapshot));
}

void SeqStartPlay()
{
    if (ProgramEngine)
        ProgramEngine->StartPlay();
}

uint16_t SeqPrepareRecord(TPlaySnapshotPtr snapshot)
{
    // Without an engine the caller gets an error code, not silence, so it does not go on to start
    // a recording.
    if (!ProgramEngine)
        return uint16_t(rpNoInput);
    return ProgramEngine->PrepareRecord(std::move(snapshot));
}

void SeqStartRecord()
{
    // The same start as for playing; what sets recording apart is that SeqPrepareRecord was called
    // before it and not SeqPreparePlay.
    if (ProgramEngine)
        ProgramEngine->StartPlay();
}

void SeqStop()
{
    if (ProgramEngine)
        ProgramEngine->Stop();
}

void SeqUpdateSnapshot(TPlaySnapshotPtr snapshot)
{
    if (ProgramEngine)
        ProgramEngine->UpdateSnapshot(std::move(snapshot));
}

void SeqLocate(int32_t tick, TPlaySnapshotPtr snapshot)
{
    if (ProgramEngine)
        ProgramEngine->Locate(tick, std::move(snapshot));
}

void SeqSetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick)
{
    if (ProgramEngine)
        ProgramEngine->SetLoopStart(std::move(snapshot), tick);
}

int32_t SeqGetPosition()
{
    return ProgramEngine ? ProgramEngine->Position() : 0;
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

int32_t SeqCurrentKaraokeText()
{
    // Without an engine the answer is -1, because 0 is the index of the first entry.
    return ProgramEngine ? ProgramEngine->CurrentKaraokeIndex() : -1;
}

int32_t SeqCurrentTextEntry()
{
    return ProgramEngine ? ProgramEngine->CurrentDisplayChordIndex() : -1;
}

void MetronomeOn()
{
    if (ProgramEngine)
        ProgramEngine->SetMetronome(true);
}

void MetronomeOff()
{
    if (ProgramEngine)
        ProgramEngine->SetMetronome(false);
}

std::vector<TRecordedEvent> RecGetNotes()
{
    // The list returned is the caller's own and stays valid whatever the engine does with the take
    // later.
    return ProgramEngine ? ProgramEngine->FinishedTake().Notes : std::vector<TRecordedEvent>{};
}

std::vector<TRecordedEvent> RecGetControllers()
{
    return ProgramEngine ? ProgramEngine->FinishedTake().Controllers : std::vector<TRecordedEvent>{};
}

std::vector<TRecordedSysex> RecGetSysex()
{
    return ProgramEngine ? ProgramEngine->FinishedTake().Sysex : std::vector<TRecordedSysex>{};
}

void RecDiscard()
{
    if (ProgramEngine)
        ProgramEngine->DiscardTake();
}

void SeqRecordOff()
{
    if (ProgramEngine)
        ProgramEngine->RecordOff();
}

void MtcSetup(uint8_t syncMode, int32_t inPort, int32_t outPort, uint32_t value)
{
    // The values are matched to the fields by position. Both ports have the same type, so the
    // compiler would not notice if they were swapped.
    if (ProgramEngine)
        ProgramEngine->SetMtcSetup({syncMode, inPort, outPort, value});
}

void MtcStartSend()
{
    // Sending, receiving and off are values of one mode, so starting one direction takes the place
    // of the other.
    if (ProgramEngine)
        ProgramEngine->SetTimeCode(TTimeCodeMode::Send);
}

void MtcStartReceive()
{
    if (ProgramEngine)
        ProgramEngine->SetTimeCode(TTimeCodeMode::Receive);
}

void MtcStop()
{
    if (ProgramEngine)
        ProgramEngine->SetTimeCode(TTimeCodeMode::Off);
}

bool MtcIsActive()
{
    // Asks the engine for its present state; sending and receiving both count as active.
    return ProgramEngine && ProgramEngine->TimeCodeState() != TTimeCodeMode::Off;
}
