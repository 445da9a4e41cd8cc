#pragma once
// The articulation sign of one stem of a stem group: a note-font glyph below
// or above the chord (at the stem end when the direction is changed), tremolo
// strokes across the stem, or the further stem sign. Drawn after the stem and
// beam painters have written the stem's x and end y into the record.
#include "render/stems.h"

#include <cstdint>

class TWOX_Canvas;

// code: 1..17 glyphs, 18..21 one to four tremolo strokes, 22 and above the
// stem sign; 0 or a stem outside 1..16 draws nothing.
void DrawArticulation(TWOX_Canvas &canvas, int32_t y, TStemGroupRec group, int stem, bool directionChanged,
                      uint8_t code, uint8_t staffKind, uint32_t colour, double zoom, bool small);

// The stem length (layout units) of a chord of the value code that carries
// its own flags and the articulation: tremolo strokes (18..21) on a flagged
// value need room between the head and the flags, so the stem grows beyond
// stemLength as far as they need; any other chord keeps stemLength.
int32_t FlaggedStemLength(uint8_t valueCode, uint8_t articulation, int32_t stemLength);
