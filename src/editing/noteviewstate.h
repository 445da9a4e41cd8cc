#pragma once
// What the note editor keeps with a part of a song it holds const, other
// than through an edit: the first bar its grid showed, which the part
// remembers for its next opening. No change of the music: nothing is
// recorded, published or marked modified.
#include <cstdint>

class TPart;
class TTapeSong;

// The first bar the note grid showed of the part.
void KeepPartViewBar(const TTapeSong &song, const TPart &part, int32_t bar);
