/*
 * Plays a style on a thread of its own, steered by time-stamped commands. Each GUI call puts a
 * command into the ring and wakes the thread; Run then plays up to the command's time, applies it,
 * plays on to the present, publishes the display values and sleeps until the next event is due.
 * Sound leaves through TSoundOutput, while notices return to the window as posted Qt events. Once
 * the thread has started, the sequencer is touched by it alone until the destructor has joined it.
 * When the clock does not run by itself, CatchUp makes whoever moves it wait for the thread.
 */
#include "styles/model/styleplayer.h"

#include "platform/midishared/midiclock.h"
#include "platform/midishared/threadpriority.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "styles/model/stylesound.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The thread wakes this much before a due time and spins the rest, as the
// engine's sequencer does.
constexpr auto StyleSpinAhead = std::chrono::microseconds(300);

void StyleSpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    // Eases the busy wait for the processor; on other processors the function is empty and the
    // loop simply spins.
    __builtin_ia32_pause();
#endif
}

} // namespace

// ---- Events ----

TStylePlayerEvent::TStylePlayerEvent(TKind kind, std::string line)
    : QEvent(EventType()), Kind(kind), Message(kind == EndReached ? EndMessage : 0),
      Param(kind == EndReached ? EndParam : 0), Line(std::move(line))
{
}

QEvent::Type TStylePlayerEvent::EventType()
{
    // registerEventType hands out a new number on each call, so the first is kept for all events.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

int32_t StylePlayerPort(const TInstrLib *library)
{
    if (library)
        if (const TOutDevice *device = library->CurrentOutDevice())
            return device->DevPort;
    return 0;
}

// ---- What the thread sends and posts ----

class TStylePlayer::TSoundOutput final : public TStyleOutput {
public:
    TSoundOutput(TStyleSound &sound, int32_t port) : sound_(sound), port_(port) {}
    void Send(uint8_t status, uint8_t data1, uint8_t data2) override { sound_.SendShort(port_, status, data1, data2); }
    void EndNotes() override
    {
        // Only the upper eight channels, 8 to 15, are silenced; notes on 0 to 7 are left alone.
        for (uint8_t channel = 8; channel < 16; ++channel)
            sound_.ChannelNotesOff(port_, channel);
    }

private:
    TStyleSound &sound_;
    int32_t port_;
};

class TStylePlayer::TEventReports final : public TStyleReports {
public:
    explicit TEventReports(QObject *window) : window_(window) {}
    void SectionLine(const std::string &line) override
    {
        auto *event = new TStylePlayerEvent(TStylePlayerEvent::SectionLine, line);
        // Set before posting, because the event then belongs to Qt's queue and may already be
        // handled and deleted.
        event->ShowJump = ShowJumps;
        Post(event);
    }
    void EndReached() override { Post(new TStylePlayerEvent(TStylePlayerEvent::EndReached)); }
    void Post(TStylePlayerEvent *event)
    {
        // Takes over the event: Qt deletes it after delivery, and without a window it is deleted
        // here.
        if (window_)
            QCoreApplication::postEvent(window_, event);
        else
            delete event;
    }
    // No atomic is needed: Apply sets it on the player thread, where the sequencer runs too.
    bool ShowJumps = false;

private:
    QObject *window_;
};

// ---- The GUI's side ----

TStylePlayer::TStylePlayer(std::shared_ptr<const TKeyboardStyle> file, TStyleSound &sound, int32_t port,
                           TStyleVoiceSink &voices, QObject *window)
    : clock_(sound.Clock()), output_(std::make_unique<TSoundOutput>(sound, port)),
      reports_(std::make_unique<TEventReports>(window))
{
    // The output and the reports must exist by now, as the sequencer is given references to them.
    sequencer_ = std::make_unique<TStyleSequencer>(std::move(file), voices, *output_, *reports_);
    // Must come before the thread starts: it reads the sequencer, and the display values are then
    // right from the beginning.
    Publish();
    thread_ = std::thread([this] { Run(); });
    RaiseToRealTimePriority(thread_, 18);
    if (!clock_.Runs())
        clockWatch_ = clock_.Watch([this] { CatchUp(); });
}

TStylePlayer::~TStylePlayer()
{
    // Unwatched first, so that no clock change calls CatchUp while the thread is ending.
    if (!clock_.Runs())
        clock_.Unwatch(clockWatch_);
    // Set before the wake, so that the woken thread finds it and leaves its loop.
    quit_.store(true);
    wake_.Release();
    thread_.join();
    // The notes of a style still playing end with it.
    if (sequencer_->Playing())
        sequencer_->Stop();
}

bool TStylePlayer::Post(TCommand command)
{
    // Stamped at the call, not when the thread gets to it, so a late wake does not shift the
    // command in time.
    command.Time = clock_.Now();
    // A full ring drops the command and wakes nobody; the caller sees false.
    if (!commands_.Push(std::move(command)))
        return false;
    WakeThread();
    return true;
}

bool TStylePlayer::Play() { return Post({TKind::Play}); }
bool TStylePlayer::Stop() { return Post({TKind::Stop}); }
// The values fill Kind, Time, Value, A and B in that order; Post overwrites the empty Time.
bool TStylePlayer::Section(int command) { return Post({TKind::Section, {}, 0, uint8_t(command), 0}); }
bool TStylePlayer::RequestSection(uint8_t code) { return Post({TKind::Request, {}, 0, code, 0}); }
bool TStylePlayer::Chord(uint8_t root, uint8_t kind) { return Post({TKind::Chord, {}, 0, root, kind}); }
bool TStylePlayer::Tempo(double bpm) { return Post({TKind::Tempo, {}, bpm}); }
bool TStylePlayer::Flags(bool recording, bool showJumps)
{
    return Post({TKind::Flags, {}, 0, uint8_t(recording), uint8_t(showJumps)});
}

void TStylePlayer::WakeThread()
{
    // The count goes up before the release, so the thread can tell a new wake from those its
    // current pass has covered.
    wakeCount_.fetch_add(1);
    wake_.Release();
}

// A manual clock moved: returns once the thread has dealt with the new time.
void TStylePlayer::CatchUp()
{
    // With the count at 7 the target is 8. Run reports the count it read at the start of a pass,
    // so 8 or more means a whole pass has used the new time. Calling this on the player thread
    // would wait for itself forever.
    const uint64_t target = wakeCount_.fetch_add(1) + 1;
    wake_.Release();
    std::unique_lock guard(idleLock_);
    idle_.wait(guard, [&] { return quit_.load() || idleAt_.load() >= target; });
}

// ---- The thread ----

void TStylePlayer::Apply(const TCommand &command)
{
    TStyleSequencer &seq = *sequencer_;
    switch (command.Kind) {
    case TKind::Play:
        if (!seq.Playing())
            seq.Play(command.Time);
        break;
    case TKind::Stop:
        // Stopped is posted only if something was playing; a Stop at rest stays silent.
        if (seq.Playing()) {
            seq.Stop();
            reports_->Post(new TStylePlayerEvent(TStylePlayerEvent::Stopped));
        }
        break;
    case TKind::Section: seq.SectionCommand(command.A, command.Time); break;
    case TKind::Request: seq.RequestSection(command.A); break;
    case TKind::Chord: seq.SetChord(command.A, command.B); break;
    case TKind::Tempo: seq.SetTempo(command.Value, command.Time); break;
    case TKind::Flags:
        seq.SetFlags(command.A != 0, command.B != 0);
        reports_->ShowJumps = command.B != 0;
        break;
    }
}

void TStylePlayer::Publish()
{
    // Each value is stored separately, so a reader may briefly see a new section code beside the
    // old tempo.
    const TStyleSequencer &seq = *sequencer_;
    playing_.store(seq.Playing());
    currentCode_.store(seq.CurrentCode());
    requestCode_.store(seq.RequestCode());
    partKind_.store(seq.PartKind());
    tempo_.store(seq.Tempo());
    barLength_.store(seq.BarLength());
    ticksPlayed_.store(seq.TicksPlayed());
    for (size_t channel = 0; channel < channelMap_.size(); ++channel)
        channelMap_[channel].store(seq.ChannelMap()[channel]);
}

void TStylePlayer::Run()
{
    // When the next event is due; none while nothing is due.
    bool due = false;
    TStyleSequencer::TTimePoint dueAt{};
    while (!quit_.load()) {
        // The order matters: drain, read the count, then the clock and the commands. Whatever
        // arrives later raises the count above seen and brings another pass.
        wake_.Drain();
        const uint64_t seen = wakeCount_.load();
        const auto now = clock_.Now();
        try {
            TCommand command;
            while (commands_.Pop(command)) {
                // A command posted after now was read carries a later time; it is capped so that
                // the sequencer never runs past now.
                const auto at = std::min(command.Time, now);
                // Events due before the command still sound in the old state. For a chord set at
                // 50 ms and handled at 52 ms, the notes up to 50 ms use the old chord and the rest
                // the new one.
                sequencer_->RunUntil(at);
                command.Time = at;
                Apply(command);
            }
            const std::optional<TStyleSequencer::TTimePoint> next = sequencer_->RunUntil(now);
            due = next.has_value();
            dueAt = due ? *next : TStyleSequencer::TTimePoint{};
        } catch (const std::exception &error) {
            // A stream that passed the reader never gets here.
            std::fprintf(stderr, "sonavia: style player: %s\n", error.what());
            // The thread survives the error with nothing due and waits for further commands.
            sequencer_->Stop();
            reports_->Post(new TStylePlayerEvent(TStylePlayerEvent::Stopped));
            due = false;
        }
        Publish();
        // Stored after Publish, so that CatchUp returns only when the display values are up to
        // date.
        idleAt_.store(seen);
        if (!clock_.Runs()) {
            // CatchUp tests its condition under this lock; without it the notification could fall
            // between its test and its wait and be lost.
            std::lock_guard guard(idleLock_);
            idle_.notify_all();
        }
        // Something arrived during the pass, so it is handled before any sleep.
        if (wakeCount_.load() != seen || quit_.load())
            continue;
        if (due && clock_.Runs()) {
            // For an event due at 10.0 ms the sleep ends at 9.7 ms and the loop spins the rest,
            // breaking off when a new wake raises the count.
            if (!wake_.WaitUntil(dueAt - StyleSpinAhead))
                while (clock_.Now() < dueAt && wakeCount_.load(std::memory_order_relaxed) == seen)
                    StyleSpinPause();
        } else {
            // With nothing due, or a clock that must be moved by hand, only a wake can bring more
            // work.
            wake_.Wait();
        }
    }
    // Frees a CatchUp still waiting, whose condition quit_ now fulfils.
    std::lock_guard guard(idleLock_);
    idle_.notify_all();
}
