#pragma once
// The tape view's score panel (panel 15): the song's score as one line under
// its ruler with the staff column beside it, scrolled to the bar a click in
// the arrangement names. The tape view reaches it only as a tape panel.

// Registers the panel's factory unless one is registered already.
void RegisterTapeScorePanel();
