/*
 * Plays a snapshot of timed events on one worker thread and takes MIDI input in between, all in
 * order of time. Calls from the program become time-stamped commands in a ring; the thread first
 * plays up to a command's time and then applies it. Ticks and times are converted through an
 * anchor, a tick with its time and the nanoseconds per tick, which is set again at each change of
 * tempo or place. The playing state belongs to the thread alone, and other threads read published
 * atomics. Snapshots no longer used travel back through a second ring, to be freed by the
 * program's side.
 */
#include "platform/midi/sequencer.h"
#include "platform/midi/midimessage.h"
#include "platform/midishared/threadpriority.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

using TTimePoint = TMidiClock::TTimePoint;

// Stands for nothing due, and being the maximum it loses every std::min against a real time.
constexpr TTimePoint Never = TTimePoint::max();
constexpr int32_t MaxPorts = 256;
// A song without an end, as recording plays it.
constexpr int64_t Endless = std::numeric_limits<int64_t>::max() / 4;
// Received time code that stops this long ends playback.
constexpr auto TimeCodeDropOut = 150ms;
// While notifications wait for room in their ring the thread looks again this often.
constexpr auto KeptRetry = 10ms;
// The thread wakes this much before a due time and spins the rest: waking
// from a wait is late by tens to hundreds of microseconds, spinning is not.
constexpr auto SpinAhead = 300us;

enum : uint8_t { ccBankMsb = 0, ccDataEntry = 6, ccBankLsb = 32, ccDataEntryLsb = 38, ccSustain = 64,
                 ccAllNotesOff = 123 };

bool IsNoteOn(uint8_t status, uint8_t velocity)
{
    // In MIDI a note-on with velocity 0 is a note-off, so 90 3C 00 gives false.
    return (status & 0xF0) == 0x90 && velocity > 0;
}

bool IsNote(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

// Controllers that are not chased: data entry and the parameter numbers
// (meaningless out of their order), and the channel-mode messages.
bool IsChased(int controller)
{
    // The bank controllers 0 and 32 are left out because Chase sends them itself, ahead of the
    // program change.
    return controller != ccBankMsb && controller != ccBankLsb && controller != ccDataEntry &&
           controller != ccDataEntryLsb && (controller < 96 || controller > 101);
}

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division cuts toward zero, so a negative quotient with a remainder needs one less: -1 /
    // 4 is 0, and FloorDiv gives -1.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    // CeilDiv(5, 4) is -FloorDiv(-5, 4), that is -(-2) = 2.
    return -FloorDiv(-a, b);
}


} // namespace

TSequencer::TSequencer(TMidiClock &clock, TSender send, TSettingsReader settings,
                       const TMidiInputQueues &inputs)
    : Clock(clock), SendOut(std::move(send)), ReadSettings(std::move(settings)), Inputs(inputs),
      Sounding(MaxPorts), UsedChannels(MaxPorts), ChaseStates(65)
{
    // Set before the thread starts; from then on only the thread changes the anchor.
    AnchorTime = Clock.Now();
    Working.Notes.reserve(4096);
    Working.Controllers.reserve(4096);
    Worker = std::thread([this] { Run(); });
    RaiseToRealTimePriority(Worker, 20);
    // A clock that does not run moves only when told to. CatchUp then holds each move until the
    // thread has done what became due, so the thread must already exist here.
    if (!Clock.Runs())
        ClockWatch = Clock.Watch([this] { CatchUp(); });
}

TSequencer::~TSequencer()
{
    // Unwatched first, so that no later move of the clock calls into an object being taken down.
    if (!Clock.Runs())
        Clock.Unwatch(ClockWatch);
    // Set before the wake, so the woken thread finds it and leaves its loop.
    Stopping.store(true);
    WakeSignal.Release();
    Worker.join();
}

// ---- The program's side ----

void TSequencer::WakeThread()
{
    // The count goes up before the signal. The thread compares it with the value it read at the
    // start of its round, and so notices a wake that came while it was working.
    WakeCount.fetch_add(1);
    WakeSignal.Release();
}

void TSequencer::Post(TKind kind, TPlaySnapshotPtr snapshot, int32_t value)
{
    std::vector<TPlaySnapshotPtr> retired;
    {
        // The lock makes the callers one producer for CommandRing and one consumer for
        // RetiredRing. The command's time is read under it as well, so times in the ring follow
        // the order of the commands.
        std::lock_guard guard(PostLock);
        TCommand command{kind, Clock.Now(), std::move(snapshot), value};
        // A full ring makes the caller wait until the thread has taken a command. Each try offers
        // the same object, so this relies on a failed Push leaving it whole.
        while (!CommandRing.Push(std::move(command)))
            std::this_thread::yield();
        TPlaySnapshotPtr old;
        while (RetiredRing.Pop(old))
            retired.push_back(std::move(old));
    }
    WakeThread();
    // Snapshots the thread let go of are freed here, not on the thread.
}

void TSequencer::PreparePlay(TPlaySnapshotPtr snapshot, bool record)
{
    Post(TKind::Prepare, std::move(snapshot), record ? 1 : 0);
}

void TSequencer::StartPlay()
{
    Post(TKind::Start);
}

void TSequencer::Stop()
{
    Post(TKind::Stop);
}

void TSequencer::Locate(int32_t tick, TPlaySnapshotPtr snapshot)
{
    // Lets Position answer with the new place before the thread has taken the command. Stored
    // before Post, because the thread clears the value when it applies the command and could
    // otherwise clear it too early.
    LocatePending.store(std::clamp<int64_t>(tick, 0, PlayNoTick), std::memory_order_release);
    Post(TKind::Locate, std::move(snapshot), tick);
}

void TSequencer::SetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick)
{
    Post(TKind::LoopStart, std::move(snapshot), tick);
}

void TSequencer::Update(TPlaySnapshotPtr snapshot)
{
    if (snapshot)
        Post(TKind::Update, std::move(snapshot));
}

void TSequencer::SetTempo(int32_t bpm)
{
    if (bpm < 1)
        return;
    // Until the engine has taken every tempo set from this side, its own
    // publishing must not bring back an older tempo.
    TempoSetsPending.fetch_add(1, std::memory_order_acq_rel);
    PublishedTempo.store(bpm, std::memory_order_relaxed);
    Post(TKind::Tempo, nullptr, bpm);
}

void TSequencer::SetMetronome(bool on)
{
    // The thread reads this flag directly when it decides on a click; the command only makes it
    // look for the next beat again.
    MetronomeWanted.store(on);
    Post(TKind::Metronome, nullptr, on ? 1 : 0);
}

void TSequencer::RecordOff()
{
    Post(TKind::RecordOff);
}

void TSequencer::SetTimeCode(TTimeCodeMode mode)
{
    // The thread reads the wanted mode directly; the command resets what the former mode left
    // behind.
    TimeCodeWanted.store(mode);
    Post(TKind::TimeCode, nullptr, int32_t(mode));
}

void TSequencer::SettingsChanged()
{
    // The thread compares this version with the one it has cached and reads the settings again at
    // their next use.
    SettingsVersion.fetch_add(1);
    InputArrived();
}

void TSequencer::InputArrived()
{
    WakeThread();
}

void TSequencer::CatchUp()
{
    // The target is the count made by this very call. If the count was 7 the target is 8, and a
    // round that began at 7 does not satisfy it, since it may have read the clock before the move.
    const uint64_t target = WakeCount.fetch_add(1) + 1;
    WakeSignal.Release();
    std::unique_lock guard(IdleLock);
    Idle.wait(guard, [&] { return Stopping.load() || IdleAt.load() >= target; });
}

bool TSequencer::Playing() const
{
    return PublishedPlaying.load();
}

int32_t TSequencer::Position() const
{
    for (;;) {
        // An odd count means Publish is halfway through. The values are used only if the count is
        // even and still the same after reading, so they all stem from one Publish.
        const uint32_t before = PublishSeq.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        const bool playing = PublishedPlaying.load(std::memory_order_relaxed);
        const double anchorTick = PublishedAnchorTick.load(std::memory_order_relaxed);
        const int64_t anchorNs = PublishedAnchorNs.load(std::memory_order_relaxed);
        const double nsPerTick = PublishedNsPerTick.load(std::memory_order_relaxed);
        const int64_t low = PublishedFloor.load(std::memory_order_relaxed);
        const int64_t high = PublishedCeil.load(std::memory_order_relaxed);
        const int32_t position = PublishedPosition.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (PublishSeq.load(std::memory_order_relaxed) != before)
            continue;
        // While stopped, a locate the thread has not yet taken overrides the published position.
        if (!playing) {
            const int64_t pending = LocatePending.load(std::memory_order_acquire);
            return pending >= 0 ? int32_t(pending) : position;
        }
        const int64_t now = Clock.Now().time_since_epoch().count();
        // The position runs on between publishings. With the anchor at tick 480, 120 beats a
        // minute and 96 ticks per quarter, a tick lasts about 5.21 ms, so 100 ms later the tick is
        // 499.2 and the result 499.
        const double tick = anchorTick + double(now - anchorNs) / nsPerTick;
        // The bounds keep the computed position from running past the loop or song end before the
        // thread gets there. std::clamp needs its upper bound not below the lower, hence the max.
        return int32_t(std::clamp<int64_t>(int64_t(std::floor(tick)), low, std::max(low, high)));
    }
}

std::optional<TTimePoint> TSequencer::NextDue() const
{
    const int64_t due = PublishedNextDue.load();
    // INT64_MAX is what the thread stores when it has nothing to wake for.
    if (due == INT64_MAX)
        return std::nullopt;
    return TTimePoint(TTimePoint::duration(due));
}

TRecordedTake TSequencer::FinishedTake() const
{
    std::lock_guard guard(TakeLock);
    return Finished;
}

void TSequencer::DiscardTake()
{
    // Declared before the guard and so destroyed after it: the take's memory is freed once the
    // lock is released.
    TRecordedTake old;
    std::lock_guard guard(TakeLock);
    std::swap(old, Finished);
}

// ---- The thread ----

void TSequencer::Run()
{
    // Each round takes the commands in order, plays up to the present, publishes the next due time
    // and then sleeps until that time or a wake.
    while (!Stopping.load()) {
        // Drained before the count and the rings are read, so a wake that comes later is not lost:
        // it leaves the signal set or the count changed.
        WakeSignal.Drain();
        const uint64_t seen = WakeCount.load();
        // What does not fit in the ring stays in RetiredHere for the next round.
        while (!RetiredHere.empty() && RetiredRing.Push(std::move(RetiredHere.back())))
            RetiredHere.pop_back();

        const TTimePoint now = Clock.Now();
        TCommand command;
        while (CommandRing.Pop(command)) {
            // Everything due before the command goes out first, so a late wake of the thread does
            // not change the order. A command stamped after now was read brings playing only up to
            // now.
            AdvanceTo(std::min(command.Time, now));
            Apply(command);
            // Apply copies the pointer where it needs it; the command's own reference is handed
            // back and not dropped on this thread.
            Retire(std::move(command.Snapshot));
        }
        AdvanceTo(now);
        const bool kept = NotifyRing.Flush();
        std::optional<TTimePoint> next = NextWake();
        // Notifications still waiting bring the wake forward to at most 10 ms from now.
        if (kept && (!next || *next > now + KeptRetry))
            next = now + KeptRetry;
        PublishedNextDue.store(next ? next->time_since_epoch().count() : INT64_MAX);

        // Stored only after the round's work, because CatchUp takes this number as proof that the
        // work is done.
        IdleAt.store(seen);
        if (!Clock.Runs()) {
            // Taking the lock keeps the notification from falling between a waiter's test and its
            // sleep.
            std::lock_guard guard(IdleLock);
            Idle.notify_all();
        }
        // A stop whose wake the drain above took must not be waited for.
        if (WakeCount.load() != seen || Stopping.load())
            continue;
        if (next && Clock.Runs()) {
            // When the wait ends without a wake, the thread spins until the due time. A changed
            // WakeCount ends the spin, so a new command is not held up.
            if (!WakeSignal.WaitUntil(*next - SpinAhead))
                while (Clock.Now() < *next && WakeCount.load(std::memory_order_relaxed) == seen)
                    SpinPause();
        } else {
            WakeSignal.Wait();
        }
    }
    // Releases a CatchUp still waiting when the thread ends.
    std::lock_guard guard(IdleLock);
    Idle.notify_all();
}

void TSequencer::Retire(TPlaySnapshotPtr snapshot)
{
    // Goes by way of RetiredHere and RetiredRing to a later Post, which frees it.
    if (snapshot)
        RetiredHere.push_back(std::move(snapshot));
}

const TInputSettings &TSequencer::Settings()
{
    // The version is read before the settings, so a change made during the read shows as a new
    // version at the next call.
    const uint32_t version = SettingsVersion.load();
    if (version != CachedVersion) {
        CachedSettings = ReadSettings();
        CachedVersion = version;
    }
    return CachedSettings;
}

void TSequencer::Apply(TCommand &command)
{
    // Commands act at the time they were posted, not when the thread got to them, so a start is
    // anchored at the moment of the call.
    const TTimePoint time = command.Time;
    switch (command.Kind) {
    case TKind::Prepare:
        Prepare(command.Snapshot, command.Value != 0);
        break;
    case TKind::Start:
        Start(time);
        break;
    case TKind::Stop:
        StopPlaying(ecStopped, time);
        break;
    case TKind::Locate:
        if (command.Snapshot) {
            Retire(std::move(Snap));
            Snap = command.Snapshot;
            // Loop rounds already used stay used unless the new snapshot has another loop.
            TakeRange(Snap->Range, false);
        }
        if (Mode == TMode::Playing) {
            JumpTo(command.Value, time);
        } else {
            // While not playing, a locate only moves the point where the next start begins.
            PendingStart = command.Value;
            if (Snap)
                TakeTempoAt(PendingStart);
            Publish();
        }
        // Taken: the published position speaks again, unless a later locate waits.
        {
            // Clamped just as in Locate, or the exchange would not match: a locate to -5 is stored
            // there as 0.
            int64_t taken = std::clamp<int64_t>(command.Value, 0, PlayNoTick);
            LocatePending.compare_exchange_strong(taken, -1, std::memory_order_acq_rel);
        }
        break;
    case TKind::LoopStart:
        if (command.Snapshot)
            Replace(command.Snapshot, time);
        LoopStart = command.Value;
        // Setting the loop start begins the count of rounds anew, or turns looping off when the
        // loop's end is not after it.
        LoopsLeft = LoopCount > 0 && LoopEnd > LoopStart ? LoopCount : 0;
        Publish();
        break;
    case TKind::Update:
        Replace(command.Snapshot, time);
        break;
    case TKind::Tempo:
        // While playing, the change is anchored at the tick reached, so the position does not leap
        // and only later ticks get the new length. Done is the lower bound, as ticks already
        // played must not come again.
        if (Mode == TMode::Playing)
            Reanchor(std::max(TickAt(time), double(Done)), time, command.Value);
        else {
            CurrentTempo = command.Value;
            // A tempo in microseconds would take precedence in Reanchor, so it is cleared.
            CurrentMicros = 0;
        }
        // Lowered before Publish, which leaves the published tempo alone while a set is pending.
        TempoSetsPending.fetch_sub(1, std::memory_order_acq_rel);
        Publish();
        break;
    case TKind::Metronome:
        // With the metronome off NextClick may have fallen behind, so it is sought again after the
        // last tick played.
        if (command.Value && Mode == TMode::Playing)
            NextClick = FirstBeatAtOrAfter(Done + 1);
        break;
    case TKind::RecordOff:
        // Without RecordArmed the coming stop delivers no take; playing itself goes on.
        Recording = RecordArmed = false;
        Working = TRecordedTake{};
        break;
    case TKind::TimeCode:
        TimeCodeSending = false;
        TimeCodeDriven = false;
        Decoder.Reset();
        if (TTimeCodeMode(command.Value) == TTimeCodeMode::Send && Mode == TMode::Playing)
            RestartTimeCode(time, std::max(TickAt(time), double(Done)));
        break;
    }
}

void TSequencer::AdvanceTo(TTimePoint limit)
{
    // All due times are worked out afresh after each step, because one step may change the others:
    // a jump or a tempo change moves every later boundary.
    for (;;) {
        TTimePoint boundaryDue = Never;
        int64_t boundary = 0;
        if (Mode == TMode::Playing) {
            boundary = NextBoundary();
            boundaryDue = TimeOf(boundary);
        }
        TMidiInputQueue *input = EarliestInput();
        const TTimePoint inputDue = input ? input->Front()->Time : Never;
        const TTimePoint quarterDue = Mode == TMode::Playing && TimeCodeSending ? NextQuarter : Never;
        // Only playing started or followed by received time code can end because that code
        // stopped.
        const TTimePoint dropOut =
            Mode == TMode::Playing && TimeCodeDriven ? LastQuarterIn + TimeCodeDropOut : Never;
        const TTimePoint next = std::min({boundaryDue, inputDue, quarterDue, dropOut});
        if (next == Never || next > limit)
            return;
        // At equal times input goes first, so a quarter frame arriving exactly at the drop-out
        // time still keeps playback going.
        if (next == inputDue) {
            ProcessInput(*input->Front());
            // Popped only after processing, since the event is read in place in the queue.
            input->PopFront();
        } else if (next == boundaryDue) {
            ProcessBoundary(boundary, boundaryDue);
        } else if (next == quarterDue) {
            SendQuarterFrame();
        } else {
            StopPlaying(ecTimeCodeStopped, dropOut);
        }
    }
}

std::optional<TTimePoint> TSequencer::NextWake()
{
    TTimePoint next = Never;
    // Looks at the same sources as AdvanceTo, so the thread wakes for whatever that would handle
    // next.
    if (Mode == TMode::Playing) {
        next = TimeOf(NextBoundary());
        if (TimeCodeSending)
            next = std::min(next, NextQuarter);
        if (TimeCodeDriven)
            next = std::min(next, LastQuarterIn + TimeCodeDropOut);
    }
    if (TMidiInputQueue *input = EarliestInput())
        next = std::min(next, input->Front()->Time);
    if (next == Never)
        return std::nullopt;
    return next;
}

TMidiInputQueue *TSequencer::EarliestInput()
{
    TMidiInputQueue *earliest = nullptr;
    // Read once: a queue added meanwhile is seen at the next call.
    const size_t count = Inputs.Count();
    for (size_t i = 0; i < count; ++i) {
        TMidiInputQueue *input = Inputs.At(i);
        const TMidiInputEvent *front = input->Front();
        // The strict comparison gives equal times to the queue that was added first.
        if (front && (!earliest || front->Time < earliest->Front()->Time))
            earliest = input;
    }
    return earliest;
}

// ---- Transport ----

void TSequencer::TakeRange(const TPlayRange &range, bool resetLoops)
{
    EndTick = range.EndTick >= PlayNoTick - 1 ? Endless : range.EndTick;
    // A snapshot with the same loop keeps the rounds left, so an edit during the last round does
    // not make the loop start over.
    const bool changed = LoopStart != range.LoopStart || LoopEnd != range.LoopEnd || LoopCount != range.LoopCount;
    LoopStart = range.LoopStart;
    LoopEnd = range.LoopEnd;
    LoopCount = range.LoopCount;
    // A loop whose end is not after its start would never move on.
    if (LoopCount <= 0 || LoopEnd <= LoopStart)
        LoopsLeft = 0;
    else if (resetLoops || changed)
        LoopsLeft = LoopCount;
}

void TSequencer::Prepare(TPlaySnapshotPtr snapshot, bool record)
{
    // Sounding notes are ended before the mode and snapshot change.
    if (Mode == TMode::Playing)
        Silence();
    Mode = TMode::Idle;
    Retire(std::move(Snap));
    Snap = std::move(snapshot);
    RecordArmed = record;
    Recording = false;
    Working = TRecordedTake{};
    TimeCodeDriven = false;
    // Without a snapshot the engine stays idle, and Start does nothing.
    if (Snap) {
        Mode = TMode::Prepared;
        PendingStart = Snap->Range.StartTick;
        TakeTempoAt(PendingStart);
        TakeRange(Snap->Range, true);
    }
    Publish();
}

void TSequencer::Start(TTimePoint time)
{
    if (!Snap || Mode == TMode::Playing)
        return;
    Mode = TMode::Playing;
    Recording = RecordArmed;
    const int64_t start = PendingStart;
    CountInStart = CountInEnd = start;
    const TMetronomeSound &click = Snap->Metronome;
    // A count-in needs recording, the metronome on and a port for it. With start at 768 and two
    // bars of 384 ticks it runs from tick 0 to 768.
    if (Recording && MetronomeWanted.load() && click.Port >= 0 && click.CountInBars > 0) {
        CountInStart = start - int64_t(click.CountInBars) * SnapshotTimeSigAt(*Snap, start).BarTicks;
        CountInEnd = start;
    }
    // Programs and controllers in force at the start are sent before any note.
    Chase(start);
    Cursor = FirstEventAtOrAfter(*Snap, start);
    // Done is the last tick handled; one less than the first tick leaves that tick itself still to
    // be played.
    Done = CountInStart - 1;
    // Finds the first tempo after the start, as one at the start is already in force.
    NextTempo = size_t(std::upper_bound(Snap->Tempos.begin(), Snap->Tempos.end(), start,
                                        [](int64_t t, const TTempoPoint &p) { return t < p.Tick; }) -
                       Snap->Tempos.begin());
    // The current tempo is used rather than the map's, so a tempo set by hand while stopped holds
    // until the next tempo point.
    Reanchor(double(CountInStart), time, CurrentTempo, CurrentMicros);
    NextClick = FirstBeatAtOrAfter(CountInStart);
    ClickOffTick = -1;
    TimeCodeSending = false;
    // With a count-in, time code waits for its end, where ProcessBoundary starts it.
    if (TimeCodeWanted.load() == TTimeCodeMode::Send && !CountingIn(CountInStart))
        RestartTimeCode(time, double(start));
    Publish();
}

void TSequencer::StopPlaying(TEngineCode code, TTimePoint time)
{
    if (Mode == TMode::Idle)
        return;
    if (Mode == TMode::Playing) {
        // The next start continues from here. Stopping within a count-in goes back to the place
        // where the song was to begin.
        PendingStart = std::max<int64_t>(code == ecSongEnd ? Done : StopTick(time), CountInEnd);
        Silence();
    }
    if (RecordArmed) {
        // The take is in place before its notification goes out, so whoever reacts to it finds the
        // take.
        FinishTake();
        NotifyRing.Post({ecTakeFinished, 0, 0});
    }
    Mode = TMode::Idle;
    Recording = RecordArmed = false;
    TimeCodeSending = TimeCodeDriven = false;
    CountInStart = CountInEnd = PendingStart;
    Publish();
    NotifyRing.Post({uint16_t(code), 0, 0});
}

void TSequencer::JumpTo(int64_t tick, TTimePoint time)
{
    // Notes are ended before the cursor moves, as their note-offs may lie in the part skipped.
    Silence();
    // An empty range: there is no count-in after a jump.
    CountInStart = CountInEnd = tick;
    Cursor = FirstEventAtOrAfter(*Snap, tick);
    Done = tick - 1;
    NextTempo = size_t(std::upper_bound(Snap->Tempos.begin(), Snap->Tempos.end(), tick,
                                        [](int64_t t, const TTempoPoint &p) { return t < p.Tick; }) -
                       Snap->Tempos.begin());
    // The map's tempo at the new place applies, so a tempo set by hand ends with a jump.
    Reanchor(double(tick), time, SnapshotTempoAt(*Snap, tick), SnapshotMicrosAt(*Snap, tick));
    Chase(tick);
    NextClick = FirstBeatAtOrAfter(tick);
    if (TimeCodeSending)
        RestartTimeCode(time, double(tick));
    Publish();
    NotifyRing.Post({ecVolumesChanged, 0, 0});
}

void TSequencer::Replace(TPlaySnapshotPtr snapshot, TTimePoint time)
{
    if (!snapshot)
        return;
    // The old snapshot is kept until its tempo has been compared with the new one.
    TPlaySnapshotPtr old = std::move(Snap);
    Snap = std::move(snapshot);
    TakeRange(Snap->Range, false);
    if (Mode == TMode::Playing) {
        // Events of the new snapshot before the current tick are past: they
        // were not there when their time came.
        const int64_t now = int64_t(std::ceil(TickAt(time) - 1e-9));
        // Done + 1 keeps a tick from being played twice, and CountInEnd holds the song back until
        // the count-in is over. The 1e-9 taken off before rounding up absorbs rounding errors:
        // 480.0000000001 stays 480 and does not skip that tick's events.
        Cursor = FirstEventAtOrAfter(*Snap, std::max({Done + 1, CountInEnd, now}));
        // Needs the new Cursor, as it looks for note-offs from there on.
        EndNotesWithoutNoteOff();
        NextTempo = size_t(std::upper_bound(Snap->Tempos.begin(), Snap->Tempos.end(), Done,
                                            [](int64_t t, const TTempoPoint &p) { return t < p.Tick; }) -
                           Snap->Tempos.begin());
        // A tempo edited at the current tick takes over; a tempo the program
        // set by hand stays while the map is unchanged there.
        const int32_t tempo = SnapshotTempoAt(*Snap, Done);
        const uint32_t micros = SnapshotMicrosAt(*Snap, Done);
        if (!old || tempo != SnapshotTempoAt(*old, Done) || micros != SnapshotMicrosAt(*old, Done))
            Reanchor(std::max(TickAt(time), double(Done)), time, tempo, micros);
        NextClick = FirstBeatAtOrAfter(std::max(Done + 1, CountInStart));
    } else if (Mode == TMode::Prepared || Mode == TMode::Idle) {
        TakeTempoAt(PendingStart);
    }
    Retire(std::move(old));
    Publish();
}

// ---- Time ----

void TSequencer::Reanchor(double tick, TTimePoint time, int32_t tempo, uint32_t micros)
{
    AnchorTick = tick;
    AnchorTime = time;
    // A tempo of 0 or less would give no usable tick length, so 120 stands in.
    CurrentTempo = tempo > 0 ? tempo : 120;
    CurrentMicros = micros;
    const double quarter = Snap && Snap->TicksPerQuarter > 0 ? Snap->TicksPerQuarter : 96;
    // Microseconds per quarter win over beats per minute, being finer. With 480 ticks per quarter,
    // 500000 microseconds give 500000 * 1000 / 480, about 1041667 ns, the same as 60e9 / (480 *
    // 120).
    NsPerTick = micros > 0 ? micros * 1000.0 / quarter : 60e9 / (quarter * CurrentTempo);
}

void TSequencer::TakeTempoAt(int64_t tick)
{
    // Needs a snapshot; the callers see to that.
    CurrentTempo = SnapshotTempoAt(*Snap, tick);
    CurrentMicros = SnapshotMicrosAt(*Snap, tick);
}

TTimePoint TSequencer::TimeOf(int64_t tick) const
{
    // Computed from the anchor each time, so rounding errors do not add up from tick to tick.
    const double ns = (double(tick) - AnchorTick) * NsPerTick;
    // Such a distance, over 31 years, could overflow the time. The result is just below Never, so
    // it still counts as something due.
    if (ns > 1e18)
        return Never - std::chrono::hours(1);
    return AnchorTime + std::chrono::nanoseconds(std::llround(ns));
}

double TSequencer::TickAt(TTimePoint time) const
{
    // The inverse of TimeOf, with fractions; a time before the anchor gives a tick before
    // AnchorTick.
    return AnchorTick + double((time - AnchorTime).count()) / NsPerTick;
}

int64_t TSequencer::StopTick(TTimePoint time) const
{
    const int64_t tick = int64_t(std::floor(TickAt(time)));
    // Stays before the next boundary, whose events have not been played: with Done at 480 and the
    // next event at 576 the result is 480 to 575.
    return std::clamp<int64_t>(tick, std::max<int64_t>(Done, 0), std::max<int64_t>(Done, NextBoundary() - 1));
}

void TSequencer::Publish()
{
    // Makes the count odd, and the last line makes it even again; Position tries again in between.
    PublishSeq.fetch_add(1, std::memory_order_acq_rel);
    const bool playing = Mode == TMode::Playing;
    PublishedPlaying.store(playing, std::memory_order_relaxed);
    PublishedAnchorTick.store(AnchorTick, std::memory_order_relaxed);
    PublishedAnchorNs.store(AnchorTime.time_since_epoch().count(), std::memory_order_relaxed);
    PublishedNsPerTick.store(NsPerTick, std::memory_order_relaxed);
    // During a count-in the lower bound is its end, so the position shown rests at the song's
    // start.
    PublishedFloor.store(std::max<int64_t>(Done, CountInEnd), std::memory_order_relaxed);
    // While rounds are left the position may run to the loop's end, otherwise to the song's end.
    const int64_t ceil = LoopsLeft > 0 && LoopEnd >= Done ? LoopEnd : EndTick;
    PublishedCeil.store(ceil, std::memory_order_relaxed);
    PublishedPosition.store(int32_t(std::clamp<int64_t>(playing ? Done : PendingStart, 0, PlayNoTick)),
                            std::memory_order_relaxed);
    if (TempoSetsPending.load(std::memory_order_acquire) == 0)
        PublishedTempo.store(CurrentTempo, std::memory_order_relaxed);
    PublishSeq.fetch_add(1, std::memory_order_release);
}

// ---- Playing ----

int64_t TSequencer::NextBoundary() const
{
    // Finds the nearest tick with something to do, so that the thread can sleep across the empty
    // ticks between.
    int64_t next = EndTick;
    // The jump belongs to the tick after LoopEnd, so LoopEnd itself is still played.
    if (LoopsLeft > 0 && LoopEnd + 1 > Done)
        next = std::min(next, LoopEnd + 1);
    if (Cursor < Snap->Events.size())
        next = std::min<int64_t>(next, Snap->Events[Cursor].Tick);
    if (NextTempo < Snap->Tempos.size())
        next = std::min<int64_t>(next, Snap->Tempos[NextTempo].Tick);
    if (ClickWanted(NextClick) && NextClick > Done)
        next = std::min(next, NextClick);
    if (ClickOffTick > Done)
        next = std::min(next, ClickOffTick);
    // The end of the count-in is a boundary even without an event there, because time code may
    // have to start on it.
    if (CountInEnd > Done && CountInEnd > CountInStart)
        next = std::min(next, CountInEnd);
    // Always past Done, so each step moves forward even when an item lies behind.
    return std::max(next, Done + 1);
}

void TSequencer::ProcessBoundary(int64_t tick, TTimePoint due)
{
    // Set first, as the steps below work from the last tick reached.
    Done = tick;
    // Checked before the events, so those just after the loop are not played on a jump. A loop
    // from 0 to 383 with two rounds left jumps back at 384 twice and so plays three times in all.
    if (LoopsLeft > 0 && tick == LoopEnd + 1) {
        --LoopsLeft;
        JumpTo(LoopStart, due);
        return;
    }
    // Anchored at this tick's due time, worked out with the old tempo, so that time runs on
    // without a gap.
    while (NextTempo < Snap->Tempos.size() && Snap->Tempos[NextTempo].Tick <= tick) {
        Reanchor(double(tick), due, Snap->Tempos[NextTempo].Tempo, Snap->Tempos[NextTempo].Micros);
        NotifyRing.Post({ecTempoChanged, 0, CurrentTempo});
        ++NextTempo;
    }
    while (Cursor < Snap->Events.size() && Snap->Events[Cursor].Tick <= tick)
        PlayEvent(Snap->Events[Cursor++]);
    // The old click ends before the new one begins; the other way round it would cut off a new
    // click on the same key.
    if (ClickOffTick == tick)
        ClickOff();
    if (NextClick == tick) {
        if (ClickWanted(tick))
            Click(tick);
        // Moves on even when no click is wanted, or NextClick would stay at this tick.
        NextClick = FirstBeatAtOrAfter(tick + 1);
    }
    if (tick == CountInEnd && TimeCodeWanted.load() == TTimeCodeMode::Send && !TimeCodeSending)
        RestartTimeCode(due, double(tick));
    Publish();
    // With rounds left and the loop's end not yet passed, the song's end does not stop playing;
    // the jump back comes first.
    if (tick >= EndTick && !(LoopsLeft > 0 && LoopEnd >= tick))
        StopPlaying(ecSongEnd, due);
}

void TSequencer::PlayEvent(const TPlayEvent &event)
{
    if (event.Port < 0 || event.Port >= MaxPorts)
        return;
    switch (event.Kind) {
    case TPlayEventKind::Meta:
        return;
    case TPlayEventKind::Sysex:
        Send(event.Port, event.Bytes);
        return;
    case TPlayEventKind::Channel:
        break;
    }
    // A message that could not be sent is not reported as played either.
    if (!SendShort(event.Port, event.Status, event.Data1, event.Data2))
        return;
    const uint8_t kind = event.Status & 0xF0;
    if (IsNoteOn(event.Status, event.Data2)) {
        if (Snap->Activity)
            Snap->Activity->Put(event.TrackNr, event.Data2);
    } else if (kind == 0xB0 && event.TrackNr > 0) {
        // The controller number is in the upper half and its value in the lower: controller 7 at
        // 100 gives 7 * 65536 + 100 = 458852.
        NotifyRing.Post({ecControllerPlayed, event.TrackNr, int32_t(event.Data2) | int32_t(event.Data1) << 16});
    }
}

void TSequencer::Chase(int64_t tick)
{
    // Brings the devices to the state they would have if the song had played up to tick. Later
    // values overwrite earlier ones for each track, and only the last ones are sent; -1 marks what
    // never occurred.
    for (TChaseState &state : ChaseStates) {
        state.Program = -1;
        state.Controllers.fill(-1);
        state.PitchBend = -1;
    }
    auto follow = [this](uint8_t trackNr, uint8_t status, uint8_t data1, uint8_t data2) {
        // ChaseStates has 65 entries, for track numbers 0 to 64.
        if (trackNr > 64)
            return;
        TChaseState &state = ChaseStates[trackNr];
        switch (status & 0xF0) {
        case 0xB0:
            if (data1 < state.Controllers.size())
                state.Controllers[data1] = data2;
            break;
        case 0xC0:
            state.Program = data1;
            break;
        case 0xE0:
            // Two 7-bit halves, low one first: data 0 and 64 give 8192, the centre.
            state.PitchBend = data1 | data2 << 7;
            break;
        default:
            break;
        }
    };
    // The setup messages go in first, so events in the song override them.
    for (const TPlayTrack &track : Snap->Tracks)
        for (const auto &message : track.Setup)
            follow(track.TrackNr, message[0], message[1], message[2]);
    // Events at tick itself are left out, as playing will send them.
    const size_t end = FirstEventAtOrAfter(*Snap, tick);
    for (size_t i = 0; i < end; ++i) {
        const TPlayEvent &event = Snap->Events[i];
        if (event.Kind == TPlayEventKind::Channel)
            follow(event.TrackNr, event.Status, event.Data1, event.Data2);
    }
    for (const TPlayTrack &track : Snap->Tracks) {
        if (track.Port < 0 || track.TrackNr > 64 || track.Channel > 15)
            continue;
        const TChaseState &state = ChaseStates[track.TrackNr];
        const uint8_t control = uint8_t(0xB0 | track.Channel);
        // Bank select takes effect with the next program change, so it has to be sent before the
        // program.
        for (uint8_t bank : {ccBankMsb, ccBankLsb})
            if (state.Controllers[bank] >= 0)
                SendShort(track.Port, control, bank, uint8_t(state.Controllers[bank]));
        if (state.Program >= 0)
            SendShort(track.Port, uint8_t(0xC0 | track.Channel), uint8_t(state.Program), 0);
        for (int controller = 0; controller < int(state.Controllers.size()); ++controller)
            if (state.Controllers[controller] >= 0 && IsChased(controller))
                SendShort(track.Port, control, uint8_t(controller), uint8_t(state.Controllers[controller]));
        if (state.PitchBend >= 0)
            SendShort(track.Port, uint8_t(0xE0 | track.Channel), uint8_t(state.PitchBend & 0x7F),
                      uint8_t(state.PitchBend >> 7));
    }
}

void TSequencer::Silence()
{
    ClickOff();
    for (int32_t port = 0; port < MaxPorts; ++port) {
        TSoundingNotes &notes = Sounding[port];
        for (uint8_t channel = 0; channel < 16; ++channel) {
            // A copy, because each note-off sent changes the set being walked through.
            const std::bitset<128> keys = notes.Channel(channel);
            if (keys.none())
                continue;
            for (uint8_t key = 0; key < 128; ++key)
                if (keys.test(key))
                    SendShort(port, uint8_t(0x80 | channel), key, 0);
            notes.ClearChannel(channel);
        }
    }
    // A second pass releases the sustain pedal and ends what the devices still hold on each
    // channel used.
    for (int32_t port = 0; port < MaxPorts; ++port) {
        const std::bitset<16> used = UsedChannels[port];
        for (uint8_t channel = 0; channel < 16; ++channel) {
            if (!used.test(channel))
                continue;
            SendShort(port, uint8_t(0xB0 | channel), ccSustain, 0);
            SendShort(port, uint8_t(0xB0 | channel), ccAllNotesOff, 0);
        }
        // Reset after sending, since these very messages mark the channel as used again.
        UsedChannels[port].reset();
    }
}

void TSequencer::EndNotesWithoutNoteOff()
{
    // Each sounding key is settled by its next note message from the cursor on:
    // a note-off keeps it sounding, a note-on or nothing ends it now.
    struct TOpen {
        int32_t Port;
        uint8_t Channel;
        uint8_t Key;
    };
    // The keys are gathered first, as the note-offs sent below change Sounding.
    std::vector<TOpen> open;
    for (int32_t port = 0; port < MaxPorts; ++port)
        for (uint8_t channel = 0; channel < 16; ++channel) {
            const std::bitset<128> &keys = Sounding[port].Channel(channel);
            if (keys.none())
                continue;
            for (uint8_t key = 0; key < 128; ++key)
                if (keys.test(key))
                    open.push_back({port, channel, key});
        }
    if (open.empty())
        return;
    std::vector<bool> settled(open.size(), false);
    size_t left = open.size();
    // Starts at Cursor, since earlier events will not be played, and ends as soon as every key is
    // settled.
    for (size_t i = Cursor; i < Snap->Events.size() && left > 0; ++i) {
        const TPlayEvent &event = Snap->Events[i];
        if (event.Kind != TPlayEventKind::Channel || !IsNote(event.Status))
            continue;
        for (size_t n = 0; n < open.size(); ++n) {
            if (settled[n] || open[n].Port != event.Port || open[n].Channel != (event.Status & 0x0F) ||
                open[n].Key != event.Data1)
                continue;
            settled[n] = true;
            --left;
            // A note-on as the next message means the sounding note has lost its note-off: it is
            // ended now and not left to sound into the new note.
            if (IsNoteOn(event.Status, event.Data2))
                SendShort(open[n].Port, uint8_t(0x80 | open[n].Channel), open[n].Key, 0);
        }
    }
    for (size_t n = 0; n < open.size(); ++n)
        if (!settled[n])
            SendShort(open[n].Port, uint8_t(0x80 | open[n].Channel), open[n].Key, 0);
}

// ---- Metronome ----

bool TSequencer::ClickWanted(int64_t tick) const
{
    if (!Snap || Snap->Metronome.Port < 0)
        return false;
    // The count-in clicks even if the metronome is switched off during it.
    return CountingIn(tick) || MetronomeWanted.load();
}

int64_t TSequencer::FirstBeatAtOrAfter(int64_t tick) const
{
    if (!Snap)
        return Endless;
    if (CountingIn(tick)) {
        // Count-in bars have the time signature of the place where the song begins and are counted
        // from CountInStart.
        const TTimeSigPoint sig = SnapshotTimeSigAt(*Snap, CountInEnd);
        const int64_t bar = std::max(1, sig.BarTicks), beat = std::max(1, sig.BeatTicks);
        const int64_t barStart = CountInStart + FloorDiv(tick - CountInStart, bar) * bar;
        const int64_t next = std::min(barStart + CeilDiv(tick - barStart, beat) * beat, barStart + bar);
        // A beat at or after the end of the count-in belongs to the song, whose own bars decide
        // below.
        if (next < CountInEnd)
            return next;
        tick = CountInEnd;
    }
    const TTimeSigPoint sig = SnapshotTimeSigAt(*Snap, tick);
    const int64_t bar = std::max(1, sig.BarTicks), beat = std::max(1, sig.BeatTicks);
    const int64_t barStart = sig.Tick + FloorDiv(tick - sig.Tick, bar) * bar;
    // The next bar line caps the beat where beats do not fill the bar evenly: with bars of 336
    // ticks and beats of 96, tick 290 gives 336 and not 384.
    int64_t next = std::min(barStart + CeilDiv(tick - barStart, beat) * beat, barStart + bar);
    auto following = std::upper_bound(Snap->TimeSigs.begin(), Snap->TimeSigs.end(), tick,
                                      [](int64_t t, const TTimeSigPoint &p) { return t < p.Tick; });
    // A new time signature begins a bar of its own, even in the middle of the old one.
    if (following != Snap->TimeSigs.end() && following->Tick < next)
        next = following->Tick;
    return next;
}

bool TSequencer::IsBarStart(int64_t tick) const
{
    if (CountingIn(tick)) {
        const int64_t bar = std::max(1, SnapshotTimeSigAt(*Snap, CountInEnd).BarTicks);
        // Counted from CountInStart, as in FirstBeatAtOrAfter, so the accent falls on the first
        // beat of each count-in bar.
        return (tick - CountInStart) % bar == 0;
    }
    const TTimeSigPoint sig = SnapshotTimeSigAt(*Snap, tick);
    const int64_t offset = tick - sig.Tick;
    return offset % std::max(1, sig.BarTicks) == 0;
}

void TSequencer::Click(int64_t tick)
{
    const TMetronomeSound &sound = Snap->Metronome;
    if (ClickOffTick > Done)
        ClickOff();
    const uint8_t velocity = IsBarStart(tick) ? sound.FirstBeatVelocity : sound.NextBeatVelocity;
    // Remembered for the note-off, because the snapshot and its sound may be replaced while the
    // click sounds.
    ClickPort = sound.Port;
    ClickChannel = sound.Channel & 0x0F;
    ClickKey = sound.Key & 0x7F;
    // Sent as not played, so the click enters neither Sounding nor UsedChannels, where it would
    // pass for a note of the song.
    if (!SendShort(ClickPort, uint8_t(0x90 | ClickChannel), ClickKey, velocity, false))
        return;
    const int32_t beat = SnapshotTimeSigAt(*Snap, tick).BeatTicks;
    // A click lasts a quarter of a beat, at least one tick: 24 ticks for a beat of 96.
    ClickOffTick = tick + std::max(1, beat / 4);
}

void TSequencer::ClickOff()
{
    if (ClickOffTick >= 0)
        SendShort(ClickPort, uint8_t(0x80 | ClickChannel), ClickKey, 0, false);
    ClickOffTick = -1;
}

// ---- Time code ----

void TSequencer::RestartTimeCode(TTimePoint time, double tick)
{
    const TMtcSetup &setup = Settings().Mtc;
    const double ms = SnapshotTickToMs(*Snap, tick);
    QuarterFrame = MsToFrames(ms, setup.SyncMode);
    QuarterCount = 0;
    // The first quarter frame is due at once, right after the full frame that tells the receiver
    // the place.
    QuarterStart = NextQuarter = time;
    // Four quarter frames to a frame: at 25 frames per second one every 10 ms.
    QuarterNs = 1e9 / (TimeCodeFrameRate(setup.SyncMode) * 4);
    TimeCodeSending = true;
    Send(setup.OutPort, FullFrameMessage(FramesToTimeCode(QuarterFrame, setup.SyncMode), setup.SyncMode));
}

void TSequencer::SendQuarterFrame()
{
    const TMtcSetup &setup = Settings().Mtc;
    // A time code is sent in eight pieces. QuarterFrame stays the same through all eight, so they
    // fit together.
    const int piece = int(QuarterCount % 8);
    const TTimeCode code = FramesToTimeCode(QuarterFrame, setup.SyncMode);
    SendShort(setup.OutPort, 0xF1, QuarterFrameData(code, piece, setup.SyncMode), 0);
    ++QuarterCount;
    // Eight quarter frames last two frames, so the next set tells a time two frames on.
    if (piece == 7)
        QuarterFrame += 2;
    // Counted from QuarterStart, not from the last one sent, so rounding does not build up into
    // drift.
    NextQuarter = QuarterStart + std::chrono::nanoseconds(std::llround(double(QuarterCount) * QuarterNs));
}

void TSequencer::ReceiveTimeCode(double ms, TTimePoint time)
{
    if (!Snap)
        return;
    const double tick = std::max(0.0, SnapshotMsToTick(*Snap, ms));
    if (Mode != TMode::Playing) {
        PendingStart = int64_t(std::floor(tick));
        Start(time);
        // Start anchors at a whole tick; this sets the exact fraction the time code gave.
        Reanchor(tick, time, CurrentTempo, CurrentMicros);
        TimeCodeDriven = true;
        Publish();
        return;
    }
    // The length of one frame in ticks: at 25 frames per second and about 5.21 ms per tick, 40 ms
    // make 7.68 ticks.
    const double frameTicks = (1000.0 / TimeCodeFrameRate(Settings().Mtc.SyncMode)) * 1e6 / NsPerTick;
    // More than two frames apart counts as a jump of the sender. A smaller difference is only
    // followed, without ending the notes.
    if (std::abs(TickAt(time) - tick) > 2 * frameTicks) {
        JumpTo(int64_t(std::floor(tick)), time);
    }
    // Follow the sender: the position runs from the received time on.
    Reanchor(std::max(tick, double(Done)), time, CurrentTempo, CurrentMicros);
    TimeCodeDriven = true;
    Publish();
}

// ---- Input ----

void TSequencer::ProcessInput(const TMidiInputEvent &event)
{
    const std::span<const uint8_t> bytes = event.Bytes();
    const TInputSettings &settings = Settings();
    // There is a first byte, since the input queue takes no empty message.
    const uint8_t status = bytes[0];
    if (TimeCodeWanted.load() == TTimeCodeMode::Receive) {
        if (status == 0xF1 && bytes.size() == 2) {
            // Each quarter frame puts off the drop-out, not just one that completes a set.
            LastQuarterIn = event.Time;
            TTimeCode code;
            uint8_t mode = 0;
            if (Decoder.Add(bytes[1], code, mode)) {
                // Piece 7 arrives a quarter frame before the set's second frame ends.
                const double ms = FramesToMs(TimeCodeToFrames(code, mode), mode) + 1750.0 / TimeCodeFrameRate(mode);
                // At 25 frames per second the 1750.0 / 25 added above is 70 ms, the seven quarter
                // frames passed since piece 0.
                ReceiveTimeCode(ms, event.Time);
                NotifyRing.Post({ecInputActivity, 0, 0});
            }
            return;
        }
        TTimeCode code;
        uint8_t mode = 0;
        // A full frame moves the position but does not start playing.
        if (ParseFullFrame(bytes, code, mode)) {
            const double ms = FramesToMs(TimeCodeToFrames(code, mode), mode);
            if (Snap) {
                const int64_t tick = int64_t(std::floor(std::max(0.0, SnapshotMsToTick(*Snap, ms))));
                if (Mode == TMode::Playing) {
                    JumpTo(tick, event.Time);
                } else {
                    PendingStart = tick;
                    Publish();
                }
            }
            return;
        }
    }
    // What BaseSet leaves out gets no further: it is neither passed through nor recorded.
    if (!MidiStatusSetHas(settings.BaseSet, status))
        return;
    const bool channelMessage = status >= 0x80 && status < 0xF0;
    if (channelMessage) {
        const int32_t level = bytes.size() > 2 && IsNoteOn(status, bytes[2]) ? bytes[2] : 0;
        NotifyRing.Post({ecInputActivity, 0, level});
        const TMidiThruTarget &thru = settings.Thru;
        // The message moves to the thru channel: 93 with channel 0 goes out as 90. It is sent as
        // not played, so Silence does not cut off keys the player is still holding.
        if (settings.ThruOn && thru.Port >= 0 && thru.Channel < 16 && MidiStatusSetHas(settings.ThruSet, status))
            SendShort(thru.Port, uint8_t((status & 0xF0) | thru.Channel), bytes.size() > 1 ? bytes[1] : 0,
                      bytes.size() > 2 ? bytes[2] : 0, false);
        // Status lowest, then key, then velocity: 90 3C 64 becomes 0x643C90. Both data bytes
        // exist, as a note message of any other length never enters the queue.
        if (settings.StepMode != 0 && IsNote(status))
            StepRing.Post(uint32_t(status) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16);
    }
    if (Recording && Mode == TMode::Playing && MidiStatusSetHas(settings.RecordSet, status))
        Record(event);
}

void TSequencer::Record(const TMidiInputEvent &event)
{
    // Taken from the time of arrival, not of processing, and rounded to the nearest tick: 100.6
    // becomes 101.
    const int64_t tick = std::llround(TickAt(event.Time));
    // Both ends of the range are recorded; what is played during the count-in is not.
    if (tick < Snap->Range.RecordStart || tick > Snap->Range.RecordEnd || CountingIn(tick))
        return;
    // Offsets count from RecordStart, so a note at the very start has offset 0.
    const int32_t offset = int32_t(tick - Snap->Range.RecordStart);
    const std::span<const uint8_t> bytes = event.Bytes();
    const uint8_t status = bytes[0];
    if (status == 0xF0) {
        Working.Sysex.push_back({offset, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        return;
    }
    if (status < 0x80 || status >= 0xF0)
        return;
    // Messages with a single data byte, such as a program change, are stored with 0 as the second.
    const TRecordedEvent recorded{offset, status, bytes.size() > 1 ? bytes[1] : uint8_t(0),
                                  bytes.size() > 2 ? bytes[2] : uint8_t(0)};
    (IsNote(status) ? Working.Notes : Working.Controllers).push_back(recorded);
}

void TSequencer::FinishTake()
{
    std::lock_guard guard(TakeLock);
    Finished = std::move(Working);
    // A moved-from take has no definite contents, so it is replaced by an empty one.
    Working = TRecordedTake{};
}

// ---- Sending ----

bool TSequencer::Send(int32_t port, std::span<const uint8_t> message, bool played)
{
    if (port < 0 || port >= MaxPorts || message.empty())
        return false;
    // A message the sender refused leaves no trace, so no note-off is later sent for a note that
    // never sounded.
    if (!SendOut(port, message))
        return false;
    const uint8_t status = message[0];
    // Played channel messages are followed so that Silence knows which keys and channels to quiet.
    if (played && status >= 0x80 && status < 0xF0) {
        UsedChannels[port].set(status & 0x0F);
        Sounding[port].Follow(message);
    }
    return true;
}

bool TSequencer::SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2, bool played)
{
    // Cut to 7 bits, so a data byte cannot be taken for a status.
    const uint8_t message[3] = {status, uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F)};
    const int length = ShortMessageLength(status);
    if (length <= 0)
        return false;
    // Only the bytes the status calls for are sent: for C0 the second data byte is left off.
    return Send(port, std::span<const uint8_t>(message, size_t(length)), played);
}
