#pragma once
// The views of the song window that exist so far: the tape view (kind 2).
// The score view registers its own factory when it comes.

// Registers the factory of the tape view unless one is registered already.
void RegisterShellSongViews();
