#pragma once
// Triplet marks: an italic "3" between the first and last stem of a group,
// with a bracket whose ends hook toward the notes. The lines take the stem
// width of the score's line widths.
#include "render/scorelines.h"
#include "render/stems.h"

#include <cstdint>
#include <string_view>

class TWOX_Canvas;

// A beamed group, stems first..last of the record (StemX, StemDirection,
// StemMark 2 or 6, StemStartY, StemEndY, LastStem, FlatBeam are read): the
// bracket follows the stem ends, above the group for up stems (below with
// swapDirection); staff type 8 always gets a horizontal bracket.
void PaintBeamedTriplet(TWOX_Canvas &surface, int32_t staffTop, int32_t staffBottom, const TStemGroupRec &group,
                        int32_t firstStem, int32_t lastStem, bool swapDirection, uint8_t staffType, double zoom,
                        std::string_view face, uint32_t colour, const TScoreLineWidths &widths);

// A group of separate notes (StemX of the record is read), at a fixed
// distance from the staff reference y: above it for the stem directions 1
// and 3, else below lineCount lines 25 units apart. Without bracket only the
// "3" is drawn.
void PaintTripletBracket(TWOX_Canvas &surface, int32_t y, const TStemGroupRec &group, int32_t firstStem,
                         int32_t lastStem, uint8_t direction, int32_t lineCount, double zoom, bool withBracket,
                         std::string_view face, uint32_t colour, const TScoreLineWidths &widths);
