#pragma once
// The style player: the style sequencer on a thread of its own. The thread
// owns the sequencer; it sleeps on the sound's clock until an event is due
// or a command arrives. The GUI thread posts its commands through a
// lock-free ring and reads the display values as atomics; the thread posts
// what the GUI must hear as queued events. The GUI never waits on it.
#include "platform/midishared/spscring.h"
#include "platform/midishared/wakesignal.h"
#include "styles/model/stylesequencer.h"
#include "styles/model/stylevoices.h"

#include <QEvent>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;
class TInstrLib;
class TMidiClock;
class TStyleSound;

// What the player thread tells its window.
class TStylePlayerEvent : public QEvent {
public:
    enum TKind {
        EndReached,    // an ending has played out (message 99 with 134); its notes ended
        Stopped,       // Stop took effect; the notes ended
        SectionLine,   // a section began while recording: Line
        RecordedNote,  // a note sent while recording: Note and its Line
    };
    static constexpr int EndMessage = 99;
    static constexpr int EndParam = 134;

    TStylePlayerEvent(TKind kind, std::string line = {});
    static QEvent::Type EventType();

    const TKind Kind;
    const int Message;   // EndMessage for EndReached, else 0
    const int Param;     // EndParam for EndReached, else 0
    const std::string Line;
    bool ShowJump = false;   // SectionLine: the jump list shows it too
    TStyleRecordedEvent Note;
};

// The port of the current output device, the built-in synthesizer without one.
int32_t StylePlayerPort(const TInstrLib *library);

class TStylePlayer {
public:
    // Plays the style through the sound on port; the sound, the voice
    // engine and the window (may be null) must outlive the player.
    TStylePlayer(std::shared_ptr<const TKeyboardStyle> file, TStyleSound &sound, int32_t port,
                 TStyleVoiceSink &voices, QObject *window);
    ~TStylePlayer();
    TStylePlayer(const TStylePlayer &) = delete;
    TStylePlayer &operator=(const TStylePlayer &) = delete;

    // ---- The GUI thread; false when the command ring is full ----
    bool Play();
    bool Stop();
    bool Section(int command);
    bool RequestSection(uint8_t code);
    bool Chord(uint8_t root, uint8_t kind);
    bool Tempo(double bpm);
    bool Flags(bool recording, bool showJumps);

    // ---- Display values, from any thread ----
    bool Playing() const { return playing_.load(); }
    uint8_t CurrentCode() const { return currentCode_.load(); }
    uint8_t RequestCode() const { return requestCode_.load(); }
    uint8_t PartKind() const { return partKind_.load(); }
    double CurrentTempo() const { return tempo_.load(); }
    int32_t BarLength() const { return barLength_.load(); }
    uint32_t TicksPlayed() const { return ticksPlayed_.load(); }
    // The voice a source channel plays on, 255 none.
    uint8_t ChannelVoice(int channel) const { return channelMap_[size_t(channel & 15)].load(); }

private:
    enum class TKind : uint8_t { Play, Stop, Section, Request, Chord, Tempo, Flags };
    struct TCommand {
        TKind Kind = TKind::Play;
        TStyleSequencer::TTimePoint Time{};
        double Value = 0;
        uint8_t A = 0;
        uint8_t B = 0;
    };
    class TSoundOutput;
    class TEventReports;

    bool Post(TCommand command);
    void WakeThread();
    void CatchUp();
    void Run();
    void Apply(const TCommand &command);
    void Publish();

    TMidiClock &clock_;
    std::unique_ptr<TSoundOutput> output_;
    std::unique_ptr<TEventReports> reports_;
    std::unique_ptr<TStyleSequencer> sequencer_;   // the thread's alone

    TSpscRing<TCommand> commands_{1024};
    TWakeSignal wake_;
    std::atomic<uint64_t> wakeCount_{0};
    std::atomic<uint64_t> idleAt_{0};
    std::atomic<bool> quit_{false};
    std::mutex idleLock_;
    std::condition_variable idle_;
    int clockWatch_ = 0;

    std::atomic<bool> playing_{false};
    std::atomic<uint8_t> currentCode_{0};
    std::atomic<uint8_t> requestCode_{0};
    std::atomic<uint8_t> partKind_{0};
    std::atomic<double> tempo_{120};
    std::atomic<int32_t> barLength_{0};
    std::atomic<uint32_t> ticksPlayed_{0};
    std::array<std::atomic<uint8_t>, 16> channelMap_{};

    std::thread thread_;
};
