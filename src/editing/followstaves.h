#pragma once
// The working score's staves follow the song's tracks inside the edit that
// changes them: a track taken into use gets a staff, a track fallen out of
// use loses its staff and its main-score flag, and the shown bars reach the
// end of the staves' parts. Every change is recorded into the edit, so undo
// and redo give back staves, flags and bars with the parts. GUI thread only.

#include <cstdint>
#include <vector>

class TSongEdit;
class TTapeSong;

// Records into the edit what the working score's staves, the tracks'
// main-score flags and the shown bars need to follow the tracks; nothing
// without a working score or when they follow already.
void FollowTracksWithStaves(TSongEdit &edit);

// The tracks the main arrangement shows a staff for.
std::vector<int32_t> MainScoreTracks(const TTapeSong &song);

// Records into the edit that the tracks whose staff the edit took out of the
// main arrangement (those of shownBefore it no longer shows) are no longer
// shown in the main score; the other tracks' flags stay as they are.
void FollowMainScoreWithFlags(TSongEdit &edit, const std::vector<int32_t> &shownBefore);
