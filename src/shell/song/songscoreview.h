#pragma once
// The score view of the song window (kind 3): the score view form.

class TScoreForm;
class TSongView;

// Registers the factory of the score view unless one is registered already.
void RegisterScoreSongView();
// The score view form of a song window's view; null for another view.
TScoreForm *ScoreFormOf(TSongView *view);
