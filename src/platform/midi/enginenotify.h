#pragma once
// What the engine tells the program, from its own thread to the GUI thread:
// notifications (a code with a track and a value) and the key events of step
// input and remote keys. Each travels through a single-producer ring; the
// receiver gets one wake-up when a ring turns non-empty and then takes
// entries until none is left. Nothing here blocks the engine: no lock is
// taken, and a wake-up is a write to the ring's own event descriptor, which
// the receiver watches (midiapi.h).
#include "platform/midishared/spscring.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The notification codes the engine posts.
enum TEngineCode : uint16_t {
    ecSongEnd = 101,           // playback reached the end tick
    ecStopped = 102,           // playback or recording stopped by SeqStop
    ecTakeFinished = 110,      // a recording ended; the take waits for RecGetNotes and the others
    ecInputActivity = 111,     // MIDI input arrived; value: a note-on's velocity, else 0
    ecTempoChanged = 130,      // a tempo of the map was played; value: beats per minute
    ecControllerPlayed = 131,  // a control change was played; value: value | controller << 16
    ecVolumesChanged = 135,    // the position jumped (locate, loop); track volumes are those of the new position
    ecTimeCodeStopped = 307,   // received time code stopped; playback stopped with it
};

struct TEngineNotification {
    uint16_t Code = 0;
    uint8_t Track = 0;   // 1..64, 0 for none
    int32_t Value = 0;
};

// The one wake-up of a ring: the producer signals after each push, and the
// ring's event descriptor (an eventfd, readable while wake-ups wait) is
// written only when no wake-up is outstanding; the consumer rearms when it
// finds the ring empty, so no push is left without a wake-up.
class TRingWakeUp {
public:
    TRingWakeUp();
    ~TRingWakeUp();
    TRingWakeUp(const TRingWakeUp &) = delete;
    TRingWakeUp &operator=(const TRingWakeUp &) = delete;

    // Lives as long as the ring; the receiver reads it to clear it.
    int Descriptor() const { return Fd; }
    void Signal();
    void Rearm() { Pending.store(false); }

private:
    int Fd = -1;
    std::atomic<bool> Pending{false};
};

// Notifications. When the ring is full, the newest value of each code, track
// and controller is kept aside (in the order first kept) and goes into the
// ring as soon as there is room: a dense stream neither floods the GUI nor
// holds up the engine, and no kind of notification is lost.
class TNotificationRing {
public:
    explicit TNotificationRing(size_t capacity = 256);

    int WakeDescriptor() const { return WakeUp.Descriptor(); }

    // Producer.
    void Post(const TEngineNotification &notification);
    // Producer: moves kept entries into the ring while there is room; true
    // when some are still kept.
    bool Flush();

    // Consumer: false when nothing waits.
    bool Take(TEngineNotification &notification);

private:
    static bool SameKey(const TEngineNotification &a, const TEngineNotification &b);

    TSpscRing<TEngineNotification> Ring;
    std::vector<TEngineNotification> Kept;   // producer only
    TRingWakeUp WakeUp;
};

// Step-input and remote-key events: packed short messages (status in bits
// 0-7, data 1 in 8-15, data 2 in 16-23). A full ring drops the event.
class TStepKeyRing {
public:
    explicit TStepKeyRing(size_t capacity = 256) : Ring(capacity) {}

    int WakeDescriptor() const { return WakeUp.Descriptor(); }
    bool Post(uint32_t packed);
    bool Take(uint32_t &packed);

private:
    TSpscRing<uint32_t> Ring;
    TRingWakeUp WakeUp;
};
