/*
 * Plays the banks out on a thread of its own at the times stamped in them and gives each finished
 * one back. StartPreview fills up to three banks and starts the thread; Run sleeps until a record
 * is due, PlayDue sends what is due, and at a bank's end a Refill event names the bank that
 * RefillPreview can fill again. The Filled flag decides which side may touch a bank. Fills, stops
 * and clock moves reach the thread by raising a wake count and then a wake signal.
 */
#include "styles/model/stylepreviewplayer.h"

#include "platform/midishared/midiclock.h"
#include "platform/midishared/threadpriority.h"
#include "styles/model/stylesound.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The thread wakes this much before a due time and spins the rest.
constexpr auto PreviewSpinAhead = std::chrono::microseconds(300);

void PreviewSpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

uint32_t BankWord32(const std::vector<uint8_t> &bank, size_t pos)
{
    return uint32_t(bank[pos]) | uint32_t(bank[pos + 1]) << 8 | uint32_t(bank[pos + 2]) << 16 |
           uint32_t(bank[pos + 3]) << 24;
}

} // namespace

TPreviewPlayerEvent::TPreviewPlayerEvent(int message, int code, int64_t param)
    : QEvent(EventType()), Message(message), Code(code), Param(param)
{
}

// The type is registered at the first use and then kept; C++ runs the initialiser once even if two
// threads arrive together.
QEvent::Type TPreviewPlayerEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

std::string PreviewErrorLine(const TPreviewPlayerEvent &event)
{
    return "TH_MEMORYERROR: " + std::to_string(event.Time) + ":" + std::to_string(event.Tick) + ":" +
           std::to_string(event.Kind);
}

TStylePreviewPlayer::TStylePreviewPlayer(TStyleSound &sound, QObject *owner)
    : sound_(sound), clock_(sound.Clock()), owner_(owner)
{
    // Room up front, so noting a started note on the player thread needs no allocation until more
    // than 256 sound at once.
    sounding_.reserve(256);
    if (!clock_.Runs())
        clockWatch_ = clock_.Watch([this] { CatchUp(); });
}

TStylePreviewPlayer::~TStylePreviewPlayer()
{
    // The flags go up before the wake so that the thread finds them when it looks. It must be
    // joined here, as destroying a joinable std::thread ends the program.
    quit_.store(true);
    stop_.store(true);
    wakeCount_.fetch_add(1);
    wake_.Release();
    Join();
    if (!clock_.Runs())
        clock_.Unwatch(clockWatch_);
}

void TStylePreviewPlayer::Join()
{
    if (thread_.joinable())
        thread_.join();
}

void TStylePreviewPlayer::MarkFilled(int bank, bool last)
{
    // Last is written before the release store, so a player that sees Filled also sees Last and
    // the bytes.
    banks_[size_t(bank)].Last = last;
    banks_[size_t(bank)].Filled.store(true, std::memory_order_release);
    wakeCount_.fetch_add(1);
    wake_.Release();
}

void TStylePreviewPlayer::ResetBanks()
{
    if (running_.load())
        return;
    for (TPreviewBank &bank : banks_)
        bank.Filled.store(false, std::memory_order_release);
}

bool TStylePreviewPlayer::Start()
{
    if (running_.load())
        return false;
    // A thread that ended by itself is still joinable, and assigning a new one over it would
    // terminate the program.
    Join();
    stop_.store(false);
    restart_.store(false);
    playBank_ = 0;
    readPos_ = 0;
    currentTick_ = 0;
    shift_ = {};
    waitingForBank_ = false;
    maskLow_ = maskHigh_ = 0;
    sounding_.clear();
    start_ = clock_.Now();
    // Set before the thread exists: Run clears it on leaving, and a very short run could otherwise
    // stay marked as running.
    running_.store(true);
    thread_ = std::thread([this] { Run(); });
    RaiseToRealTimePriority(thread_, 18);
    return true;
}

void TStylePreviewPlayer::Stop(bool restart)
{
    if (!running_.load())
        return;
    // Stored before stop_, because the thread reads it as soon as it sees the stop.
    restart_.store(restart);
    stop_.store(true);
    wakeCount_.fetch_add(1);
    wake_.Release();
}

// A manual clock moved: returns once the thread has dealt with the new time.
void TStylePreviewPlayer::CatchUp()
{
    // Run notes the wake count before it reads the clock, so once idleAt_ reaches this target the
    // thread has worked with a time read after the move.
    const uint64_t target = wakeCount_.fetch_add(1) + 1;
    wake_.Release();
    std::unique_lock guard(idleLock_);
    idle_.wait(guard, [&] { return quit_.load() || !running_.load() || idleAt_.load() >= target; });
}

void TStylePreviewPlayer::Post(TPreviewPlayerEvent *event)
{
    // postEvent takes the event over and deletes it after delivery; without an owner it is deleted
    // here. Either way the caller must not touch it after Post.
    if (owner_)
        QCoreApplication::postEvent(owner_, event);
    else
        delete event;
}

void TStylePreviewPlayer::EndStartedNotes()
{
    for (const auto &[port, status, key] : sounding_)
        sound_.SendShort(port, uint8_t(0x80 | (status & 0x0F)), key, 0);
    sounding_.clear();
}

std::chrono::steady_clock::time_point TStylePreviewPlayer::DueOf(uint32_t time) const
{
    return start_ + std::chrono::milliseconds(time) + shift_;
}

// Plays all that is due by one fixed now. True with dueAt set means wait until then, true with
// dueAt empty means the next bank is not filled yet, and false means that play has ended and the
// thread must leave.
bool TStylePreviewPlayer::PlayDue(std::chrono::steady_clock::time_point now,
                                  std::chrono::steady_clock::time_point &dueAt)
{
    dueAt = {};
    auto ended = [&](int code, int param) {
        if (code)
            Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, code, param));
        EndStartedNotes();
        Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::Stopped, 0));
        return false;
    };
    for (;;) {
        TPreviewBank &bank = banks_[size_t(playBank_)];
        if (!bank.Filled.load(std::memory_order_acquire)) {
            if (!waitingForBank_)
                Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::RecordError,
                                             TPreviewPlayerEvent::BankLate));
            waitingForBank_ = true;
            return true;
        }
        const std::vector<uint8_t> &bytes = bank.Bytes;
        // A bank has to close with a bank end or end record; running off its bytes ends play as an
        // overrun.
        if (readPos_ + PreviewHeadSize > bytes.size())
            return ended(TPreviewPlayerEvent::RecordError, TPreviewPlayerEvent::Overrun);
        const TPreviewRecord head = ReadPreviewHead(bytes, readPos_);
        if (waitingForBank_) {
            // A late bank plays from now: its records keep their spacing.
            waitingForBank_ = false;
            // A record due at 1200 ms but reached at 1350 adds 150 ms to shift_, so one stamped
            // 1300 plays at 1450. The shift stays for the rest of the run.
            if (DueOf(head.Time) < now)
                shift_ += now - DueOf(head.Time);
        }
        // Set before the due test, so a stop for a restart reports the tick of the record still
        // waiting.
        currentTick_ = head.Tick;
        const auto due = DueOf(head.Time);
        if (due > now) {
            dueAt = due;
            return true;
        }
        readPos_ += PreviewHeadSize;
        switch (head.Kind) {
        case prMidi: {
            if (readPos_ + 4 > bytes.size())
                return ended(TPreviewPlayerEvent::RecordError, TPreviewPlayerEvent::Overrun);
            const uint8_t status = bytes[readPos_], data1 = bytes[readPos_ + 1], data2 = bytes[readPos_ + 2],
                          track = bytes[readPos_ + 3];
            readPos_ += 4;
            sound_.SendShort(head.Port, status, data1, data2);
            const uint8_t kind = status & 0xF0;
            if (kind == 0x90 && data2 > 0) {
                sounding_.push_back({head.Port, status, data1});
            } else if (kind == 0x80 || kind == 0x90) {
                // Removes one entry only, so a key started twice on a channel needs two note-offs
                // before EndStartedNotes leaves it alone.
                const auto it = std::find_if(sounding_.begin(), sounding_.end(), [&](const auto &note) {
                    return note[0] == head.Port && (note[1] & 0x0F) == (status & 0x0F) && note[2] == data1;
                });
                if (it != sounding_.end())
                    sounding_.erase(it);
            }
            // Track 1 is bit 0 of the low mask and track 33 bit 0 of the high one. Each position
            // record sends both and clears them.
            if (data2 != 0 && track >= 1 && track <= 64)
                (track <= 32 ? maskLow_ : maskHigh_) |= 1u << ((track - 1) % 32);
            break;
        }
        case prPosition:
            Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::Position, head.Tick));
            Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::MaskMessage, int(maskLow_), maskHigh_));
            maskLow_ = maskHigh_ = 0;
            break;
        case 3:
        case 4: {
            if (readPos_ + 5 > bytes.size())
                return ended(TPreviewPlayerEvent::RecordError, TPreviewPlayerEvent::Overrun);
            const uint32_t length = BankWord32(bytes, readPos_ + 1);
            // Subtracting from the size avoids a sum that could wrap, and the test above keeps the
            // difference from going below zero.
            if (length > bytes.size() - readPos_ - 5)
                return ended(TPreviewPlayerEvent::RecordError, TPreviewPlayerEvent::Overrun);
            readPos_ += 5 + length;
            break;
        }
        case prBankEnd: {
            // Played out: the bank goes back to the producer.
            const int played = playBank_;
            // From this store on the producer may rewrite the bank, so none of its bytes are read
            // afterwards.
            bank.Filled.store(false, std::memory_order_release);
            playBank_ = (playBank_ + 1) % 3;
            readPos_ = 0;
            // Once the end of play is written no bank needs filling again.
            bool endWritten = false;
            for (int ahead : {playBank_, (playBank_ + 1) % 3}) {
                const TPreviewBank &next = banks_[size_t(ahead)];
                endWritten |= next.Filled.load(std::memory_order_acquire) && next.Last;
            }
            if (!endWritten)
                Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::Refill, played));
            break;
        }
        case prEnd: return ended(0, 0);
        default: {
            auto *error = new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::RecordError,
                                                  TPreviewPlayerEvent::UnknownRecord);
            error->Time = head.Time;
            error->Tick = head.Tick;
            error->Kind = head.Kind;
            Post(error);
            return ended(0, 0);
        }
        }
    }
}

void TStylePreviewPlayer::Run()
{
    for (;;) {
        // Drain, count, clock, in this order: a wake that comes later changes the count, and the
        // check before sleeping then sends the loop round again.
        wake_.Drain();
        const uint64_t seen = wakeCount_.load();
        const auto now = clock_.Now();
        if (stop_.load()) {
            EndStartedNotes();
            const bool restart = restart_.load();
            Post(new TPreviewPlayerEvent(TPreviewPlayerEvent::CodeMessage,
                                         restart ? TPreviewPlayerEvent::TempoStop : TPreviewPlayerEvent::Stopped,
                                         restart ? currentTick_ : 0));
            break;
        }
        std::chrono::steady_clock::time_point dueAt{};
        if (!PlayDue(now, dueAt))
            break;
        idleAt_.store(seen);
        if (!clock_.Runs()) {
            // Notifying under the lock keeps the signal from falling between a waiter's test and
            // its sleep.
            std::lock_guard guard(idleLock_);
            idle_.notify_all();
        }
        if (wakeCount_.load() != seen)
            continue;
        // With a manual clock no timeout would be right, so the thread waits for CatchUp to wake
        // it.
        if (dueAt != std::chrono::steady_clock::time_point{} && clock_.Runs()) {
            if (!wake_.WaitUntil(dueAt - PreviewSpinAhead))
                while (clock_.Now() < dueAt && wakeCount_.load(std::memory_order_relaxed) == seen)
                    PreviewSpinPause();
        } else
            wake_.Wait();
    }
    std::lock_guard guard(idleLock_);
    running_.store(false);
    idle_.notify_all();
}

// Needs a prepared preview and a player whose thread has ended. Banks are filled before Start, so
// the first records are ready when the time begins to count.
void StartPreview(TStylePreview &preview, TStylePreviewPlayer &player, uint8_t port)
{
    player.ResetBanks();
    for (int bank = 0; bank < 3; ++bank) {
        if (bank > 0 && (preview.EndWritten || (bank == 2 && preview.LastTick >= preview.PlayStruct.LoopEnd() - 1)))
            break;
        const bool last = preview.FillBank(player.BankBytes(bank), port);
        player.MarkFilled(bank, last);
    }
    player.Start();
}

// Banks must be refilled in the order they played out, since each fill carries on where the one
// before stopped. A request for a bank that is still full, or after the end was written, does
// nothing.
void RefillPreview(TStylePreview &preview, TStylePreviewPlayer &player, int bank, uint8_t port)
{
    if (preview.EndWritten || bank < 0 || bank > 2 || player.Filled(bank))
        return;
    const bool last = preview.FillBank(player.BankBytes(bank), port);
    player.MarkFilled(bank, last);
}
