#pragma once
// The program-wide MIDI engine and the operations the program calls on it.
// Without a started engine the operations do nothing, the port counts are 0,
// the position is 0 and the tempo is the default.
//
// The operations that take the song's play block and track table take the
// play snapshot instead (built from the song: BuildPlaySnapshot in mididevices);
// the engine never reads the song itself.
#include "platform/midi/midiengine.h"

#include <QEvent>

#include <string>
#include <vector>

class QObject;
struct TTickerResolution;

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
// Lists the system's ports again (TMidiEngine::RescanPorts); true when any came or went.
bool MidiRescanPorts();

// ---- Ports and sending ----
bool MidiOpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort);
// The names of the ports the last MidiOpenPorts could not open (empty when all opened).
std::vector<std::string> MidiPortFailures();
void MidiClosePorts();
void MidiSelectInput(int32_t inPort);
void MidiSetTickResolution(const TTickerResolution &resolution);
void MidiSendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2);
// message: status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23.
void MidiSendPacked(uint8_t port, uint32_t message);
void MidiSendSysex(int32_t port, std::span<const uint8_t> bytes);
void MidiPlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t secondByte,
                  uint16_t durationMs);
void MidiChannelNotesOff(int32_t port, uint8_t channel);

// ---- Thru, filters, step input ----
void MidiSetThruTarget(const TMidiThruTarget &target);
void MidiSetThruActive(bool active);
void MidiSetThruFilter(const TMidiStatusSet &set);
void MidiSetRecordFilter(const TMidiStatusSet &set);
void MidiSetBaseFilter(const TMidiStatusSet &set);
// 0 off; otherwise note messages arriving go to the step-key receiver.
void MidiSetStepMode(uint8_t mode);

// ---- Notifications ----
// The window gets one TMidiNotifyEvent with the message number, on its own
// thread, when notifications (MidiSetNotifyWindow) or step keys
// (MidiSetStepNotifyWindow) start waiting; its handler then takes them until
// none is left (the next event comes only after that). nullptr, another
// window or the window's end stops the delivery.
class TMidiNotifyEvent : public QEvent {
public:
    explicit TMidiNotifyEvent(int message) : QEvent(EventType(message)), Message(message) {}
    static QEvent::Type EventType(int message) { return QEvent::Type(QEvent::User + message); }
    const int Message;
};
void MidiSetNotifyWindow(QObject *window, int message);
void MidiSetStepNotifyWindow(QObject *window, int message);
bool MidiTakeNotification(TEngineNotification &notification);
// The packed key event (status bits 0-7, key 8-15, velocity 16-23).
bool MidiTakeStepKey(uint32_t &packed);

// ---- Playing and recording ----
void SeqPreparePlay(TPlaySnapshotPtr snapshot);
void SeqStartPlay();
// 0 ready (TRecordPrepareError otherwise).
uint16_t SeqPrepareRecord(TPlaySnapshotPtr snapshot);
void SeqStartRecord();
void SeqStop();
// The song changed while playing: the engine goes on with the new snapshot.
void SeqUpdateSnapshot(TPlaySnapshotPtr snapshot);
void SeqLocate(int32_t tick, TPlaySnapshotPtr snapshot);
void SeqSetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick);
int32_t SeqGetPosition();
void SeqSetTempo(int32_t bpm);
int32_t SeqGetTempo();
// The index of the entry of the snapshot's karaoke list (display chord list)
// playing now; -1 when none or not playing.
int32_t SeqCurrentKaraokeText();
int32_t SeqCurrentTextEntry();
void MetronomeOn();
void MetronomeOff();
// The take of the finished recording (ticks from the record start).
std::vector<TRecordedEvent> RecGetNotes();
std::vector<TRecordedEvent> RecGetControllers();
std::vector<TRecordedSysex> RecGetSysex();
void RecDiscard();
void SeqRecordOff();

// ---- Time code ----
void MtcSetup(uint8_t syncMode, int32_t inPort, int32_t outPort, uint32_t value);
void MtcStartSend();
void MtcStartReceive();
void MtcStop();
bool MtcIsActive();
