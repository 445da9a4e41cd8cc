#pragma once
// The chord-sheet score of a song's band song (bars of chords with intro,
// part, repeat, ending, coda and fine marks) and the band song made from
// the song's chord texts.
#include <cstdint>

class TTapeSong;
class TScoreData;
class TBandBar;
struct TSongScoreDefaults;

// The symbols of the band bar's marks and the texts of its chords (one a
// quarter, up to the numerator's beats); a mark before the bar goes one tick
// earlier unless the bar starts at 0, a mark at its end on its last tick.
void AddBandBarToScore(TScoreData &score, const TBandBar &bar, int32_t startTick, int32_t barLength, int numerator);

// Fills the band song's bars (created when missing; emptied first with
// clear) with the chords of the song's chord list on the beats, up to two
// bars past the song's last bar.
void BandSongFromChordList(TTapeSong &song, bool clear);
// BandScore's symbols and chord texts anew from the band song at the bars
// of the song's time signatures; nothing without a band score or band song.
void BuildBandScore(TTapeSong &song);
// BandScore anew: a one-staff chord sheet of the band song in a uniform
// 3/4 or 4/4 meter (the band song is made from the chord list unless it
// came from a band-song file).
void CreateBandScore(TTapeSong &song, const TSongScoreDefaults &defaults);
