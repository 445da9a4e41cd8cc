#pragma once
// Songs for the engine tests, built from a compact text table:
//
//   time 3/4                      time signature from bar 1 (or "from 5")
//   key G                         key from bar 1 (or "key Bb from 3")
//   track 2: C4 q, E4 e, r e, C4/E4/G4 h
//   track 3 voice=2 from=2: Bb3 q., F#3 e3, k38 s
//   track 10 drum: k36 q, k38 q
//   lyrics 2 verse=1: Hap py birth day - to  syllables on track 2's onsets ("-" skips one)
//   chords: C h, G7 h, - q, F q             chord symbols from bar 1 ("-" none), shown
//                                           on the first track's staff
//
// Lines starting with "#" are comments. Items advance in time one after another from the start of the line's bar
// ("from", bar 1 by default). An item is one pitch or a chord of pitches
// joined by "/" ("r" for a rest) and a duration: w h q e s t x (whole down to
// sixty-fourth), "." dotted, "3" triplet, "%N" N ticks at 96 per quarter,
// "~N" N ticks at the resolution itself (for played, unquantised timing);
// durations add with "+" ("h+e"); "DUR:SOUND" sounds for SOUND but advances
// by DUR. Pitches: C4 = 60, sharps "#", flats "b", "k38" a MIDI key; a
// trailing "!" sets the note's enharmonic sign, "^" its forced accidental. Track
// options: drum, staff=T (staff type), voices (several voices shown), part=B
// (the track's part starts at bar B; its note ticks count from there),
// voice=V (the notes' voice), transpose=N. Every length scales with the
// resolution, so one table gives the same song at 96, 120, 480 or 960 ticks.
#include <cstdint>
#include <memory>
#include <string_view>

class THarmonicaLayout;
class TScoreData;
class TTapeSong;

struct TSongFixture {
    std::unique_ptr<TTapeSong> Song;
    // One print track per track of the table, in track order.
    std::unique_ptr<TScoreData> Score;
};

// The song at ppq ticks per quarter (the program's resolution is ppq while
// the song model builds it, and as before afterwards). Throws
// std::invalid_argument with the line on a line it cannot read.
TSongFixture BuildSongFixture(std::string_view table, int32_t ppq);

// The MIDI key of a pitch text ("C4" 60, "F#3", "Bb2", "k38").
int FixtureKey(std::string_view pitch);
// Gives the score's first print track a drum map: bass drum on F4, snare on
// C5, closed hi-hat on G5 with head 3; every other key unmapped.
void GiveDrumMap(TScoreData &score);
// The same for the print track at the index.
void GiveDrumMapTo(TScoreData &score, int printTrack);
// A push/pull accordion layout of three treble rows in G, C and F.
std::unique_ptr<THarmonicaLayout> GcfHarmonicaLayout();
