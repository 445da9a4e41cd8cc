#pragma once
// What one settings commit changed in the program's settings store, and the
// list of those who hear it: the scores re-read their render settings from
// it. GUI thread only.
#include "foundation/changehub.h"

#include <algorithm>
#include <cstdint>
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

// A listener's place in the hub; the hub of the settings store's commits.
using TSettingsSubscription = TChangeSubscription;
using TSettingsChangeHub = TChangeHub<TSettingsChange>;

// The program's one hub of the settings store's changes.
TSettingsChangeHub &SettingsChanges();
