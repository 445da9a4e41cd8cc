#pragma once
// The key of a song found from its notes, for a MIDI file that names none:
// the pitch classes weighed as the song analyser weighs them, the seven
// heaviest taken for a major scale (or a harmonic minor one: the signature
// of its relative major), else the five heaviest for a major pentatonic
// scale, in the key of the major scale around it that holds the most weight. The song's opening (or, where it names none, the first stretch of
// eight bars that does) gives the first key; a new key is written where
// the music clearly moves to it, in two overlapping stretches of eight bars,
// and the opening key again where one stretch names it and the next no other.
// A scale is taken only where its pitch classes hold three quarters of the
// weight: music that fits no scale (atonal, chromatic) keeps C.
//
// Key numbers as in the key-signature map: 0 C, 2 Db, 3 D, 4 Eb, 5 E, 6 F,
// 8 Gb, 9 G, 10 Ab, 11 A, 12 Bb, 13 B.
#include <array>
#include <cstdint>
#include <vector>

class TTapeSong;

// A note in song ticks.
struct TKeyNote {
    int32_t On = 0, Off = 0;
    uint8_t Key = 0;
};

// The weights of the pitch classes (C = 0) of the notes sounding in
// [start, end): a note within the range counts 1; one sounding on past the
// end 2 when more than a quarter of it lies within; one from before the
// start 2 when more of it lies within than before, or more than an eighth;
// one sounding through the whole range 2.
std::array<int32_t, 12> WeighKeyNotes(const std::vector<TKeyNote> &notes, int32_t start, int32_t end,
                                      int32_t quarter);

// The key the weights name; -1 for none.
int32_t RecogniseKey(const std::array<int32_t, 12> &weights);

struct TKeyAtBar {
    int32_t Bar = 1;
    uint8_t Key = 0;
};

// The keys of the notes (drums left out by the caller, in any order), bar by
// bar of the song's time map: the first at bar 1, then each change. Empty
// without notes. Takes time in proportion to the notes and the bars.
std::vector<TKeyAtBar> FindKeys(const TTapeSong &song, const std::vector<TKeyNote> &notes);

// The notes of the song's tracks but those on the drum channel, part by part
// (not in the order of time).
std::vector<TKeyNote> PitchedNotesOf(const TTapeSong &song);
