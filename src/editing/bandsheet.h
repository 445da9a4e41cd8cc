#pragma once
// What the band sheet changes in a song it holds const, other than through
// an edit: the band score it lays out, which is the band song's chord sheet
// and derived from it whole (made where the song has none, built again where
// the bars it stands on moved), and the view of its one staff (the chord
// display's transposition and the distances the sheet widens for the ink of
// the notes). None of it is a change of the music: nothing is recorded,
// published or marked modified. The band song itself changes only through
// the edits of editing/bandbars.h. GUI thread only.
#include <cstdint>

class TTapeSong;

// The band score made where the song has none (the band song made from the
// chord list where it came from no band-song file) and built from the band
// song; true when one was made.
bool EnsureBandScore(const TTapeSong &song);
// The band score built again from the band song on the song's bars.
void RebuildBandScore(const TTapeSong &song);

// How the sheet shows the band score's staff.
struct TBandSheetView {
    int Transpose = 0;          // the chord display's semitones
    int32_t ChordRise = 0;      // the chord names and the first line raised over the highest notes (score units)
    int32_t LineGrowth = 0;     // the lines moved apart for the deepest notes (score units)
};
// Every band bar shown, the staff's transposition and its shown distances:
// its stored ones widened by the view's.
void ShowBandSheet(const TTapeSong &song, const TBandSheetView &view);
