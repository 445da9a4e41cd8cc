/*
 * Keeps a list of callbacks and calls each with every published change. Subscribing adds an entry
 * and returns a handle that knows the list only weakly, by entry id; resetting, overwriting or
 * destroying the handle removes the entry. A handle may therefore outlive the hub.
 */
#include "document/songchange.h"

#include <algorithm>

struct TSongChangeSubscription::TState {
    struct TEntry {
        int Id;
        // Shared, so the copy Publish walks keeps a callback alive even when it removes its own
        // entry while running.
        std::shared_ptr<TSongChangeHub::TListener> Listener;
    };
    std::vector<TEntry> Entries;
    // Ids start at 1, so the 0 of an emptied handle matches no entry.
    int NextId = 1;

    void Remove(int id)
    {
        std::erase_if(Entries, [id](const TEntry &entry) { return entry.Id == id; });
    }
};

TSongChangeSubscription::TSongChangeSubscription(TSongChangeSubscription &&other) noexcept
    : hub_(std::move(other.hub_)), id_(other.id_)
{
    other.hub_.reset();
    other.id_ = 0;
}

TSongChangeSubscription &TSongChangeSubscription::operator=(TSongChangeSubscription &&other) noexcept
{
    if (this != &other) {
        // Leaves the old hub first; otherwise its entry would stay with no handle able to remove
        // it.
        Reset();
        hub_ = std::move(other.hub_);
        id_ = other.id_;
        other.hub_.reset();
        other.id_ = 0;
    }
    return *this;
}

TSongChangeSubscription::~TSongChangeSubscription()
{
    Reset();
}

void TSongChangeSubscription::Reset()
{
    if (auto state = hub_.lock())
        state->Remove(id_);
    hub_.reset();
    id_ = 0;
}

bool TSongChangeSubscription::Active() const
{
    auto state = hub_.lock();
    return state && std::any_of(state->Entries.begin(), state->Entries.end(),
                                [this](const auto &entry) { return entry.Id == id_; });
}

TSongChangeHub::TSongChangeHub() : state_(std::make_shared<TSongChangeSubscription::TState>()) {}

TSongChangeHub::~TSongChangeHub() = default;

TSongChangeSubscription TSongChangeHub::Subscribe(TListener listener)
{
    const int id = state_->NextId++;
    state_->Entries.push_back({id, std::make_shared<TListener>(std::move(listener))});
    return TSongChangeSubscription(state_, id);
}

void TSongChangeHub::Publish(const TSongChange &change) const
{
    // A listener may subscribe or leave while it hears the change (a view
    // rebuilt, a window closed): walk a copy, skip those gone since.
    const auto state = state_;
    // A listener added during the walk is missing from this copy and first hears the next change.
    const auto entries = state->Entries;
    for (const auto &entry : entries) {
        const bool still = std::any_of(state->Entries.begin(), state->Entries.end(),
                                       [&](const auto &e) { return e.Id == entry.Id; });
        if (still)
            (*entry.Listener)(change);
    }
}

int TSongChangeHub::ListenerCount() const
{
    return int(state_->Entries.size());
}
