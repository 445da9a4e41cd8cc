#pragma once
// The loop preview's player: one thread that sends the records of the three
// event banks through the style sound at their times, waiting on its
// clock. The GUI refills a bank when the thread asks for it and
// marks it filled; the thread plays only filled banks. A bank not filled in
// time is waited for in silence, reported, and played from when it comes, so
// nothing of it arrives in a burst. All the thread tells its owner goes as
// queued events; the GUI never waits on it.
#include "platform/midishared/wakesignal.h"
#include "styles/model/stylepreview.h"

#include <QEvent>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QObject;
class TMidiClock;
class TStyleSound;

// What the player tells its owner: Message 1025 with Code and Param, or
// 1026 with the sounding tracks' masks.
class TPreviewPlayerEvent : public QEvent {
public:
    static constexpr int CodeMessage = 1025;
    static constexpr int MaskMessage = 1026;
    enum TCode {
        Stopped = 1,      // stop request or end of play; every note it started has ended
        Refill = 2,       // Param: the bank to refill
        RecordError = 5,  // Param 10: unknown record (Time, Tick, Kind); 11: read past the bank; 12: bank late
        Position = 6,     // Param: the tick
        TempoStop = 7,    // stopped for a tempo change; Param: restart at this tick
    };
    static constexpr int UnknownRecord = 10;
    static constexpr int Overrun = 11;
    static constexpr int BankLate = 12;

    TPreviewPlayerEvent(int message, int code, int64_t param);
    static QEvent::Type EventType();

    const int Message;
    const int Code;       // MaskMessage: the low mask
    const int64_t Param;  // MaskMessage: the high mask
    // An unknown record's head, for the error line.
    uint32_t Time = 0;
    int32_t Tick = 0;
    uint8_t Kind = 0;
};

// "TH_MEMORYERROR: time:tick:kind".
std::string PreviewErrorLine(const TPreviewPlayerEvent &event);

class TStylePreviewPlayer {
public:
    // The sound outlives the player.
    TStylePreviewPlayer(TStyleSound &sound, QObject *owner);
    ~TStylePreviewPlayer();
    TStylePreviewPlayer(const TStylePreviewPlayer &) = delete;
    TStylePreviewPlayer &operator=(const TStylePreviewPlayer &) = delete;

    // ---- GUI thread ----
    // A bank to fill while the thread does not play it: empty, or the one a
    // Refill event named.
    std::vector<uint8_t> &BankBytes(int bank) { return banks_[size_t(bank)].Bytes; }
    // The bank's records are complete (last: the end of play is among
    // them): the thread may play it.
    void MarkFilled(int bank, bool last = false);
    // Every bank back to the producer (not while playing).
    void ResetBanks();
    // Plays from bank 0; record times count from now. False while playing.
    bool Start();
    // Ends every note the preview started at once, then Stopped (or
    // TempoStop with the tick when restart is set).
    void Stop(bool restart = false);
    bool Playing() const { return running_.load(); }
    // Record time 0 of the last Start on the sound's clock.
    std::chrono::steady_clock::time_point StartTime() const { return start_; }
    bool Filled(int bank) const { return banks_[size_t(bank)].Filled.load(std::memory_order_acquire); }

private:
    void Run();
    void CatchUp();
    void Post(TPreviewPlayerEvent *event);
    void EndStartedNotes();
    // Plays what is due; false when the preview ended.
    bool PlayDue(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point &dueAt);
    std::chrono::steady_clock::time_point DueOf(uint32_t time) const;
    void Join();

    TStyleSound &sound_;
    TMidiClock &clock_;
    QObject *owner_;
    std::array<TPreviewBank, 3> banks_;

    // The thread's own.
    int playBank_ = 0;
    size_t readPos_ = 0;
    int32_t currentTick_ = 0;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::nanoseconds shift_{0};   // added to every due time after a late bank
    bool waitingForBank_ = false;
    uint32_t maskLow_ = 0, maskHigh_ = 0;
    // Started notes per port slot, channel and key (ports beyond the table are tracked in slot 0).
    std::vector<std::array<uint8_t, 3>> sounding_;

    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> restart_{false};
    std::atomic<bool> quit_{false};
    TWakeSignal wake_;
    std::atomic<uint64_t> wakeCount_{0};
    std::atomic<uint64_t> idleAt_{0};
    std::mutex idleLock_;
    std::condition_variable idle_;
    int clockWatch_ = 0;
    std::thread thread_;
};

// The style maker's Play: the first banks filled (three while the bar
// lasts), then the player started.
void StartPreview(TStylePreview &preview, TStylePreviewPlayer &player, uint8_t port);
// A Refill event answered: the bank filled again unless the end was written.
void RefillPreview(TStylePreview &preview, TStylePreviewPlayer &player, int bank, uint8_t port);
