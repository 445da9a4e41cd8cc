#include "foundation/settingschange.h"

struct TSettingsSubscription::TState {
    struct TEntry {
        int Id;
        std::shared_ptr<TSettingsChangeHub::TListener> Listener;
    };
    std::vector<TEntry> Entries;
    int NextId = 1;

    bool Holds(int id) const
    {
        return std::any_of(Entries.begin(), Entries.end(), [id](const TEntry &entry) { return entry.Id == id; });
    }
};

TSettingsSubscription::TSettingsSubscription(TSettingsSubscription &&other) noexcept
    : hub_(std::move(other.hub_)), id_(other.id_)
{
    other.hub_.reset();
    other.id_ = 0;
}

TSettingsSubscription &TSettingsSubscription::operator=(TSettingsSubscription &&other) noexcept
{
    if (this != &other) {
        Reset();
        hub_ = std::move(other.hub_);
        id_ = other.id_;
        other.hub_.reset();
        other.id_ = 0;
    }
    return *this;
}

TSettingsSubscription::~TSettingsSubscription()
{
    Reset();
}

void TSettingsSubscription::Reset()
{
    if (auto state = hub_.lock()) {
        const int id = id_;
        std::erase_if(state->Entries, [id](const auto &entry) { return entry.Id == id; });
    }
    hub_.reset();
    id_ = 0;
}

TSettingsChangeHub::TSettingsChangeHub() : state_(std::make_shared<TSettingsSubscription::TState>()) {}

TSettingsChangeHub::~TSettingsChangeHub() = default;

TSettingsSubscription TSettingsChangeHub::Subscribe(TListener listener)
{
    const int id = state_->NextId++;
    state_->Entries.push_back({id, std::make_shared<TListener>(std::move(listener))});
    return TSettingsSubscription(state_, id);
}

void TSettingsChangeHub::Publish(const TSettingsChange &change) const
{
    if (change.Ids.empty())
        return;
    // A listener may subscribe or leave while it hears the change: walk a
    // copy, skip those gone since.
    const auto state = state_;
    const auto entries = state->Entries;
    for (const auto &entry : entries)
        if (state->Holds(entry.Id))
            (*entry.Listener)(change);
}

int TSettingsChangeHub::ListenerCount() const
{
    return int(state_->Entries.size());
}

TSettingsChangeHub &SettingsChanges()
{
    static TSettingsChangeHub hub;
    return hub;
}
