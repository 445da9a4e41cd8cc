#pragma once
// The staff a song's karaoke lyrics are printed under: the melody they are
// sung to, found by how well its note onsets meet the syllables.
#include <cstdint>
#include <vector>

class TTapeSong;
class TPrintTrackList;
class TTrackHeader;

// The song ticks of the track's note-ons (a counter's first note-on), sorted.
std::vector<int32_t> TrackOnsetTicks(const TTrackHeader &track);

// Moves the karaoke line of the print tracks (the staff whose Lyrics flag is
// on) to the staff whose onsets meet the syllables best: most syllables on
// an onset within a sixteenth, with the fewest onsets left without one.
// Neither a drum staff takes it nor a staff whose parts hold words of their
// own; without a staff that meets at least half the syllables the line stays
// where it is, unless that is a drum staff. Nothing changes where no staff
// shows the line or the song has no syllables. Where the line is shown,
// every other staff whose parts hold words of their own (the other voices
// of a choir) prints them as its verses.
void PlaceLyricsUnderMelody(const TTapeSong &song, TPrintTrackList &tracks);
