#pragma once
// The activity ring through which the playing engine reports which tracks
// sound: a bounded single-producer / single-consumer ring of 32 slots. The
// engine's thread is the only producer (Put), the GUI thread the only
// consumer (TakeNext, Drain). A full ring drops what is put, so a reader
// never meets a slot that is being written and a drain always ends.
//
// The song owns its ring (TActivityList); the play snapshot shares the ring's
// state (Shared), so the engine can go on writing into it after the song is
// gone without touching freed memory.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

struct TActivity {
    uint16_t Track = 0;   // 1..64 as the GUI reads it
    int32_t Value = 0;    // written by the engine, not read by the program
};

class TActivityRing {
public:
    static constexpr int SlotCount = 32;

    TActivityRing() { Clear(); }
    TActivityRing(const TActivityRing &) = delete;
    TActivityRing &operator=(const TActivityRing &) = delete;

    // Both positions to 1, every slot empty. Only while no producer runs
    // (before playback or recording starts).
    void Clear();
    // Producer: false when the ring is full (the entry is dropped) or the
    // entry is empty (track and value 0).
    bool Put(uint16_t track, int32_t value);
    // Consumer: false when no filled slot waits at ReadPos; otherwise the
    // slot's values, and ReadPos moves on (after 32 it becomes 1).
    bool TakeNext(TActivity &slot);

    uint16_t ReadPos() const { return uint16_t(read_.load(std::memory_order_relaxed) + 1); }
    uint16_t WritePos() const { return uint16_t(write_.load(std::memory_order_relaxed) + 1); }

private:
    // One slot always stays free, so equal positions mean empty.
    std::array<TActivity, SlotCount> slots_{};
    std::atomic<uint32_t> read_{0};    // 0-based; written by the consumer
    std::atomic<uint32_t> write_{0};   // 0-based; written by the producer
};

class TActivityList {
public:
    static constexpr int SlotCount = TActivityRing::SlotCount;

    TActivityList() : ring_(std::make_shared<TActivityRing>()) {}
    TActivityList(const TActivityList &) = delete;
    TActivityList &operator=(const TActivityList &) = delete;

    void Clear() { ring_->Clear(); }
    bool Put(uint16_t track, int32_t value) { return ring_->Put(track, value); }
    bool TakeNext(TActivity &slot) { return ring_->TakeNext(slot); }
    // Consumer: takes at most SlotCount slots, handing each to take.
    template <class Take> int Drain(Take take)
    {
        int taken = 0;
        TActivity slot;
        while (taken < SlotCount && TakeNext(slot)) {
            take(slot);
            ++taken;
        }
        return taken;
    }
    uint16_t ReadPos() const { return ring_->ReadPos(); }
    uint16_t WritePos() const { return ring_->WritePos(); }

    // The ring's state for the one producer (the engine, through the snapshot).
    std::shared_ptr<TActivityRing> Shared() const { return ring_; }

private:
    std::shared_ptr<TActivityRing> ring_;
};
