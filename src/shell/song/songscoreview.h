#pragma once
// The score view of the song window (kind 3): the page editor.

// Registers the factory of the score view unless one is registered already.
void RegisterScoreSongView();
