#pragma once
// The listeners of one kind of change report (a song's edits, the settings
// store's commits): each hears the reports published while it is
// subscribed. No listener relies on hearing before or after another: each
// rebuilds what it shows from the report and the song alone. What reads the
// listeners themselves (the commands a window asks of its views) hears the
// report after all of them. GUI thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// The listeners of a hub, shared with the subscriptions that may outlive it.
struct TChangeListeners {
    struct TEntry {
        int Id;
        std::shared_ptr<void> Listener;   // the hub's listener function
    };
    std::vector<TEntry> Entries;
    int NextId = 1;

    bool Holds(int id) const;
    void Remove(int id);
};

// A listener's place in a hub; leaving scope (or Reset) removes it. Safe to
// outlive the hub.
class TChangeSubscription {
public:
    TChangeSubscription() = default;
    TChangeSubscription(std::weak_ptr<TChangeListeners> hub, int id) : hub_(std::move(hub)), id_(id) {}
    TChangeSubscription(TChangeSubscription &&other) noexcept;
    TChangeSubscription &operator=(TChangeSubscription &&other) noexcept;
    TChangeSubscription(const TChangeSubscription &) = delete;
    TChangeSubscription &operator=(const TChangeSubscription &) = delete;
    ~TChangeSubscription();
    void Reset();
    bool Active() const;

private:
    std::weak_ptr<TChangeListeners> hub_;
    int id_ = 0;
};

template <class TChange>
class TChangeHub {
public:
    using TListener = std::function<void(const TChange &)>;
    TChangeHub() : state_(std::make_shared<TChangeListeners>()), after_(std::make_shared<TChangeListeners>()) {}
    TChangeHub(const TChangeHub &) = delete;
    TChangeHub &operator=(const TChangeHub &) = delete;

    // Listening changes nothing a report says: a holder of a const song (a
    // window) subscribes as well as its owner.
    [[nodiscard]] TChangeSubscription Subscribe(TListener listener) const { return Add(state_, std::move(listener)); }
    // Hears each report once every listener of Subscribe heard it.
    [[nodiscard]] TChangeSubscription SubscribeAfterAll(TListener listener) const
    {
        return Add(after_, std::move(listener));
    }
    // Every listener subscribed when the call starts and still subscribed
    // when its turn comes hears the change once. A listener may subscribe or
    // leave while it hears it (a view rebuilt, a window closed).
    void Publish(const TChange &change)
    {
        for (const auto &state : {state_, after_}) {
            auto entries = state->Entries;
            if (shuffle_)
                std::shuffle(entries.begin(), entries.end(), *shuffle_);
            for (const auto &entry : entries)
                if (state->Holds(entry.Id))
                    (*static_cast<const TListener *>(entry.Listener.get()))(change);
        }
    }
    int ListenerCount() const { return int(state_->Entries.size()); }
    // From now on the listeners hear each report in an order of their own,
    // drawn from the seed (0: the order they subscribed in), which shows
    // that none of them depends on its place.
    void ShuffleListeners(uint32_t seed)
    {
        shuffle_ = seed ? std::make_unique<std::mt19937>(seed) : nullptr;
    }

private:
    static TChangeSubscription Add(const std::shared_ptr<TChangeListeners> &state, TListener listener)
    {
        const int id = state->NextId++;
        state->Entries.push_back({id, std::make_shared<TListener>(std::move(listener))});
        return TChangeSubscription(state, id);
    }

    std::shared_ptr<TChangeListeners> state_;
    std::shared_ptr<TChangeListeners> after_;
    std::unique_ptr<std::mt19937> shuffle_;
};
