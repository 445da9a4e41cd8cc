#pragma once
// What the song readers share after a record or a text file was read.
#include <cstdint>

class TTapeSong;

// The shortest note of the program-wide resolution from a NotenMin code
// (1 eighth, 2 sixteenth, 3 thirty-second, 7 eighth and 8 sixteenth triplet).
void ApplyMinNoteLength(uint8_t notenMin);
// ppQTickerRes becomes the song's and the program's resolution; the time
// map follows it. A resolution outside what the program holds throws
// ERangeError.
void TakeSongResolution(TTapeSong &song, int32_t ticksPerQuarter);
// The end of the text reader: tempo default, resolution, minimum note length.
void FinishTextSong(TTapeSong &song);

// What the readers of both forms check where they read it: the song's
// tempo, and the ticks of its lists (and the tempos of its tempo map) within
// the song. Throw ERangeError naming the value and its range.
void CheckMasterTempo(int32_t tempo);
void CheckSongListTicks(const TTapeSong &song);
