#pragma once
// What one committed edit, undo or redo changed in a song, and the list of
// those who hear it. A song publishes one change per step; views, the play
// snapshot and the undo captions rebuild from it, so no window calls another
// window's refresh. GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTapeSong;

enum class TSongChangeCause : uint8_t { Edit, Undo, Redo };

// The bars of one part whose notes changed.
struct TChangedPartBars {
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
};

struct TSongChange {
    TTapeSong *Song = nullptr;
    TSongChangeCause Cause = TSongChangeCause::Edit;
    // The refresh bits of the step's records (editing/undokinds.h).
    uint32_t Bits = 0;
    // The score's bars to rebuild: 0 none, 1 all, 2 FromBar to ToBar.
    int32_t RangeResult = 0;
    int32_t FromBar = 0;
    int32_t ToBar = 0;
    // Where the step changed only notes of parts: the bars of each part.
    std::vector<TChangedPartBars> Parts;
    // The tracks the step's records name (ascending); empty when it names none.
    std::vector<int32_t> Tracks;
    // The arrangement an undo or redo reports, -1 none.
    int32_t Arrangement = -1;
};

class TSongChangeHub;

// A listener's place in a hub; leaving scope (or Reset) removes it. Safe to
// outlive the hub.
class TSongChangeSubscription {
public:
    TSongChangeSubscription() = default;
    TSongChangeSubscription(TSongChangeSubscription &&other) noexcept;
    TSongChangeSubscription &operator=(TSongChangeSubscription &&other) noexcept;
    TSongChangeSubscription(const TSongChangeSubscription &) = delete;
    TSongChangeSubscription &operator=(const TSongChangeSubscription &) = delete;
    ~TSongChangeSubscription();
    void Reset();
    bool Active() const;

private:
    friend class TSongChangeHub;
    struct TState;
    TSongChangeSubscription(std::weak_ptr<TState> hub, int id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<TState> hub_;
    int id_ = 0;
};

class TSongChangeHub {
public:
    using TListener = std::function<void(const TSongChange &)>;
    TSongChangeHub();
    ~TSongChangeHub();
    TSongChangeHub(const TSongChangeHub &) = delete;
    TSongChangeHub &operator=(const TSongChangeHub &) = delete;

    // Listeners hear changes in the order they subscribed.
    [[nodiscard]] TSongChangeSubscription Subscribe(TListener listener);
    // Every listener subscribed when the call starts and still subscribed
    // when its turn comes hears the change once.
    void Publish(const TSongChange &change) const;
    int ListenerCount() const;

private:
    std::shared_ptr<TSongChangeSubscription::TState> state_;
};
