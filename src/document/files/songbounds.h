#pragma once
// The bar a song file may reach: the last bar the editors reach (bar 9999,
// the last one the time map converts to ticks), by the song's own time map.
// Nothing the program makes lies beyond it.
#include <cstdint>
#include <string>

class TTapeSong;

// The first tick past the song's last bar (at most NoTick, one past the
// last tick a song holds).
int32_t SongTickLimit(const TTapeSong &song);
// Refuses a song read from path that holds anything at or past
// SongTickLimit (a part, an event of a part, an entry of the song's lists):
// EReadError naming the file, what lies there and its bar. The song is
// then to be discarded, as after any read error.
void CheckSongWithinLastBar(const TTapeSong &song, const std::string &path);
