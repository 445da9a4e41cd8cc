#pragma once
// The table of a song's 64 tracks (track n at index n - 1), each owned as a
// unique_ptr would own it; a const table reaches only const tracks.
#include "foundation/deepptr.h"

#include <array>

class TTrackHeader;

using TTrackTable = std::array<TDeepPtr<TTrackHeader>, 64>;
