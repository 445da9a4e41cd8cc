/*
 * Finds and removes listener entries by id, and gives each subscription handle sole charge of one
 * entry, reached through a weak pointer that doesn't keep the list alive.
 */
#include "foundation/changehub.h"

#include <algorithm>

bool TChangeListeners::Holds(int id) const
{
    return std::any_of(Entries.begin(), Entries.end(), [id](const TEntry &entry) { return entry.Id == id; });
}

void TChangeListeners::Remove(int id)
{
    std::erase_if(Entries, [id](const TEntry &entry) { return entry.Id == id; });
}

TChangeSubscription::TChangeSubscription(TChangeSubscription &&other) noexcept
    : hub_(std::move(other.hub_)), id_(other.id_)
{
    other.hub_.reset();
    other.id_ = 0;
}

TChangeSubscription &TChangeSubscription::operator=(TChangeSubscription &&other) noexcept
{
    if (this != &other) {
        // Leaves the old hub first; overwriting the id would strand that entry with no handle to
        // remove it.
        Reset();
        hub_ = std::move(other.hub_);
        id_ = other.id_;
        other.hub_.reset();
        other.id_ = 0;
    }
    return *this;
}

TChangeSubscription::~TChangeSubscription()
{
    Reset();
}

void TChangeSubscription::Reset()
{
    // The lock fails once the list is gone or after an earlier Reset, so repeated calls do
    // nothing.
    if (auto state = hub_.lock())
        state->Remove(id_);
    hub_.reset();
    id_ = 0;
}

bool TChangeSubscription::Active() const
{
    const auto state = hub_.lock();
    // Ids start at 1, so 0 marks a handle without an entry.
    return state && id_ != 0 && state->Holds(id_);
}
