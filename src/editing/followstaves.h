#pragma once
// The working score's staves follow the song's tracks inside the edit that
// changes them: a track taken into use gets a staff, a track fallen out of
// use loses its staff and its main-score flag, and the shown bars reach the
// end of the staves' parts. Every change is recorded into the edit, so undo
// and redo give back staves, flags and bars with the parts. GUI thread only.

class TSongEdit;
class TTapeSong;

// Records into the edit what the working score's staves, the tracks'
// main-score flags and the shown bars need to follow the tracks; nothing
// without a working score or when they follow already.
void FollowTracksWithStaves(TSongEdit &edit);

// The main-score flags of the tracks with parts that the main arrangement
// shows no staff for are cleared, as one edit with its own text; false when
// every flag follows already.
bool FollowMainScoreWithFlags(TTapeSong &song);
