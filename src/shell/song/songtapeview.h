#pragma once
// The views of the song window: the tape view (kind 2) and the score view
// (kind 3).

// Registers the factories of both views unless they are registered already.
void RegisterShellSongViews();
