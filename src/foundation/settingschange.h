#pragma once
// What one settings commit changed in the program's settings store, and the
// list of those who hear it: the scores re-read their render settings from
// it. GUI thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TSettingsChange {
    // The ids whose items differ after the commit (ascending, each once).
    std::vector<int32_t> Ids;
    bool Has(int32_t id) const { return std::binary_search(Ids.begin(), Ids.end(), id); }
    bool HasAny(int32_t first, int32_t last) const
    {
        const auto it = std::lower_bound(Ids.begin(), Ids.end(), first);
        return it != Ids.end() && *it <= last;
    }
};

class TSettingsChangeHub;

// A listener's place in the hub; leaving scope (or Reset) removes it.
class TSettingsSubscription {
public:
    TSettingsSubscription() = default;
    TSettingsSubscription(TSettingsSubscription &&other) noexcept;
    TSettingsSubscription &operator=(TSettingsSubscription &&other) noexcept;
    TSettingsSubscription(const TSettingsSubscription &) = delete;
    TSettingsSubscription &operator=(const TSettingsSubscription &) = delete;
    ~TSettingsSubscription();
    void Reset();
    bool Active() const { return !hub_.expired() && id_ != 0; }

private:
    friend class TSettingsChangeHub;
    struct TState;
    TSettingsSubscription(std::weak_ptr<TState> hub, int id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<TState> hub_;
    int id_ = 0;
};

class TSettingsChangeHub {
public:
    using TListener = std::function<void(const TSettingsChange &)>;
    TSettingsChangeHub();
    ~TSettingsChangeHub();
    TSettingsChangeHub(const TSettingsChangeHub &) = delete;
    TSettingsChangeHub &operator=(const TSettingsChangeHub &) = delete;

    // Listeners hear changes in the order they subscribed.
    [[nodiscard]] TSettingsSubscription Subscribe(TListener listener);
    // Every listener subscribed when the call starts and still subscribed
    // when its turn comes hears the change once; an empty change reaches no one.
    void Publish(const TSettingsChange &change) const;
    int ListenerCount() const;

private:
    std::shared_ptr<TSettingsSubscription::TState> state_;
};

// The program's one hub of the settings store's changes.
TSettingsChangeHub &SettingsChanges();
