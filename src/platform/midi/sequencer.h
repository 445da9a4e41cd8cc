#pragma once
// The engine's thread: it plays a play snapshot on the engine's clock, with
// loops, the metronome and time code, records from the input queues, and
// routes input to thru, step input and the activity notifications.
//
// The program talks to it through commands (each takes effect at the clock's
// time of its call) and the snapshot they carry; it answers through the
// notification and step-key rings, the snapshot's activity ring and a few
// values it publishes (position, tempo). Nothing the program calls waits for
// the thread, except that a clock that does not run lets its mover wait until
// the thread has dealt with the new time; and the thread never waits for a
// lock a thread of lower priority may hold without lending it its priority.
//
// Every note the thread starts it also ends: Stop, the song's end, loop jumps
// and locates end the notes it knows sounding, then send sustain off and All
// Notes Off on each channel it used; a snapshot that no longer holds the
// note-off of a sounding note ends that note at once.
#include "platform/midi/enginenotify.h"
#include "platform/midi/enginesettings.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiinput.h"
#include "platform/midi/pimutex.h"
#include "platform/midishared/playsnapshot.h"
#include "platform/midishared/recordedtake.h"
#include "platform/midi/soundingnotes.h"
#include "platform/midi/timecode.h"
#include "platform/midishared/wakesignal.h"

#include <atomic>
#include <bitset>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

enum class TTimeCodeMode : uint8_t { Off, Send, Receive };

class TSequencer {
public:
    // Sends one message on a port; false when the port is not open.
    using TSender = std::function<bool(int32_t port, std::span<const uint8_t> message)>;
    // The input settings as the program set them last.
    using TSettingsReader = std::function<TInputSettings()>;

    // inputs: the engine's input queues, which may grow while the thread runs.
    TSequencer(TMidiClock &clock, TSender send, TSettingsReader settings, const TMidiInputQueues &inputs);
    ~TSequencer();
    TSequencer(const TSequencer &) = delete;
    TSequencer &operator=(const TSequencer &) = delete;

    // ---- Commands (the program's thread) ----
    // Stops what plays (silently) and waits at the snapshot's start tick.
    // With record, the next start records.
    void PreparePlay(TPlaySnapshotPtr snapshot, bool record);
    // Starts from the prepared or located tick; nothing without a snapshot.
    void StartPlay();
    // Stops; ecStopped follows (and ecTakeFinished first when it recorded).
    void Stop();
    // Moves to the tick; the snapshot (when given) replaces the one playing.
    // While stopped, Position reports the tick at once.
    void Locate(int32_t tick, TPlaySnapshotPtr snapshot);
    void SetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick);
    // The song changed: the snapshot replaces the one playing from the
    // current tick on; nothing already played is played again.
    void Update(TPlaySnapshotPtr snapshot);
    void SetTempo(int32_t bpm);
    void SetMetronome(bool on);
    // Ends the recording and forgets what it recorded; playback goes on.
    void RecordOff();
    void SetTimeCode(TTimeCodeMode mode);
    // Any thread: the input settings changed, or input arrived.
    void SettingsChanged();
    void InputArrived();

    // ---- Published values (any thread) ----
    int32_t Position() const;
    int32_t Tempo() const { return PublishedTempo.load(std::memory_order_relaxed); }
    bool Playing() const;
    bool MetronomeIsOn() const { return MetronomeWanted.load(); }
    TTimeCodeMode TimeCodeState() const { return TimeCodeWanted.load(); }
    // When the thread has something to do next by the clock (as of its last
    // turn); none when it waits for commands or input only. A driver of a
    // clock that does not run moves it from due time to due time.
    std::optional<TMidiClock::TTimePoint> NextDue() const;

    // The take of the last recording, from ecTakeFinished until Discard.
    TRecordedTake FinishedTake() const;
    void DiscardTake();

    TNotificationRing &Notifications() { return NotifyRing; }
    TStepKeyRing &StepKeys() { return StepRing; }

private:
    enum class TKind : uint8_t { Prepare, Start, Stop, Locate, LoopStart, Update, Tempo, Metronome, RecordOff,
                                 TimeCode };
    struct TCommand {
        TKind Kind = TKind::Stop;
        TMidiClock::TTimePoint Time;
        TPlaySnapshotPtr Snapshot;
        int32_t Value = 0;
    };
    enum class TMode : uint8_t { Idle, Prepared, Playing };
    // What a track has in force at a tick: bank, program, controllers, pitch bend.
    struct TChaseState {
        int16_t Program = -1;
        std::array<int16_t, 120> Controllers;
        int32_t PitchBend = -1;
    };

    void Post(TKind kind, TPlaySnapshotPtr snapshot = nullptr, int32_t value = 0);
    void WakeThread();
    void Run();
    void CatchUp();

    // ---- The thread's own (below this line) ----
    void Apply(TCommand &command);
    void AdvanceTo(TMidiClock::TTimePoint limit);
    std::optional<TMidiClock::TTimePoint> NextWake();
    TMidiInputQueue *EarliestInput();

    void Prepare(TPlaySnapshotPtr snapshot, bool record);
    void Start(TMidiClock::TTimePoint time);
    void StopPlaying(TEngineCode code, TMidiClock::TTimePoint time);
    void JumpTo(int64_t tick, TMidiClock::TTimePoint time);
    void Replace(TPlaySnapshotPtr snapshot, TMidiClock::TTimePoint time);
    void TakeRange(const TPlayRange &range, bool resetLoops);
    void Retire(TPlaySnapshotPtr snapshot);

    int64_t NextBoundary() const;
    void ProcessBoundary(int64_t tick, TMidiClock::TTimePoint due);
    void PlayEvent(const TPlayEvent &event);
    void Chase(int64_t tick);
    void Silence();
    void EndNotesWithoutNoteOff();

    // From the tick at the time on at the tempo, or exactly at micros per quarter when not 0.
    // The tempo of the snapshot in force at the tick, taken as the current one.
    void TakeTempoAt(int64_t tick);
    void Reanchor(double tick, TMidiClock::TTimePoint time, int32_t tempo, uint32_t micros = 0);
    TMidiClock::TTimePoint TimeOf(int64_t tick) const;
    double TickAt(TMidiClock::TTimePoint time) const;
    int64_t StopTick(TMidiClock::TTimePoint time) const;
    void Publish();

    bool CountingIn(int64_t tick) const { return tick < CountInEnd && CountInEnd > CountInStart; }
    bool ClickWanted(int64_t tick) const;
    int64_t FirstBeatAtOrAfter(int64_t tick) const;
    bool IsBarStart(int64_t tick) const;
    void Click(int64_t tick);
    void ClickOff();

    void RestartTimeCode(TMidiClock::TTimePoint time, double tick);
    void SendQuarterFrame();
    void ReceiveTimeCode(double ms, TMidiClock::TTimePoint time);

    void ProcessInput(const TMidiInputEvent &event);
    void Record(const TMidiInputEvent &event);
    void FinishTake();
    const TInputSettings &Settings();

    // played: a message of the song, whose notes and channels the thread
    // follows to end them; thru and the click are not.
    bool Send(int32_t port, std::span<const uint8_t> message, bool played = true);
    bool SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2, bool played = true);

    TMidiClock &Clock;
    TSender SendOut;
    TSettingsReader ReadSettings;
    const TMidiInputQueues &Inputs;
    TNotificationRing NotifyRing;
    TStepKeyRing StepRing;

    // Between the program's threads and the engine's.
    TPiMutex PostLock;                          // among the threads that post commands
    TSpscRing<TCommand> CommandRing{1024};
    TSpscRing<TPlaySnapshotPtr> RetiredRing{256};   // freed by the thread that posts next
    std::atomic<uint64_t> WakeCount{0};
    TWakeSignal WakeSignal;
    std::atomic<bool> Stopping{false};
    std::atomic<uint64_t> IdleAt{0};
    std::mutex IdleLock;   // only with a clock that does not run
    std::condition_variable Idle;
    std::atomic<uint32_t> SettingsVersion{1};
    std::atomic<bool> MetronomeWanted{false};
    std::atomic<TTimeCodeMode> TimeCodeWanted{TTimeCodeMode::Off};
    mutable TPiMutex TakeLock;
    TRecordedTake Finished;

    // Published by the engine's thread (a sequence lock over the fields).
    std::atomic<uint32_t> PublishSeq{0};
    std::atomic<bool> PublishedPlaying{false};
    std::atomic<double> PublishedAnchorTick{0};
    std::atomic<int64_t> PublishedAnchorNs{0};
    std::atomic<double> PublishedNsPerTick{1};
    std::atomic<int64_t> PublishedFloor{0};
    std::atomic<int64_t> PublishedCeil{0};
    std::atomic<int32_t> PublishedPosition{0};
    std::atomic<int32_t> PublishedTempo{120};
    std::atomic<int32_t> TempoSetsPending{0};
    std::atomic<int64_t> PublishedNextDue{INT64_MAX};
    // The tick of a locate the engine's thread has not taken yet; -1 none.
    std::atomic<int64_t> LocatePending{-1};

    // The engine's thread only.
    int ClockWatch = 0;
    TInputSettings CachedSettings;
    uint32_t CachedVersion = 0;
    std::vector<TPlaySnapshotPtr> RetiredHere;
    TPlaySnapshotPtr Snap;
    TMode Mode = TMode::Idle;
    bool RecordArmed = false;
    bool Recording = false;
    int64_t PendingStart = 0;
    size_t Cursor = 0;
    int64_t Done = -1;   // the last tick dealt with
    size_t NextTempo = 0;
    int32_t CurrentTempo = 120;
    uint32_t CurrentMicros = 0;   // the exact tempo in microseconds per quarter; 0: CurrentTempo
    double AnchorTick = 0;
    TMidiClock::TTimePoint AnchorTime;
    double NsPerTick = 1;
    int64_t EndTick = 0;
    int64_t LoopStart = 0;
    int64_t LoopEnd = 0;
    int32_t LoopCount = 0;
    int32_t LoopsLeft = 0;
    int64_t CountInStart = 0;
    int64_t CountInEnd = 0;
    int64_t NextClick = 0;
    int64_t ClickOffTick = -1;
    int32_t ClickPort = -1;
    uint8_t ClickChannel = 0;
    uint8_t ClickKey = 0;
    std::vector<TSoundingNotes> Sounding;     // the notes this thread started, by port
    std::vector<std::bitset<16>> UsedChannels;   // by port
    std::vector<TChaseState> ChaseStates;      // by track number
    TRecordedTake Working;
    // Time code.
    bool TimeCodeSending = false;
    bool TimeCodeDriven = false;
    TMidiClock::TTimePoint QuarterStart;
    TMidiClock::TTimePoint NextQuarter;
    int64_t QuarterCount = 0;
    int64_t QuarterFrame = 0;
    double QuarterNs = 0;
    TMidiClock::TTimePoint LastQuarterIn;
    TQuarterFrameDecoder Decoder;

    std::thread Worker;
};
