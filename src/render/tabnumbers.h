#pragma once
// Tablature: the fret number of one note with its dots, grace fret and
// ornament signs, and the rhythm stem of a chord below or above the staff.
// String k (from 0, top line first) lies at y + (25 k + 12) x zoom.
#include "render/scorelines.h"

#include <cstdint>
#include <string_view>

class TWOX_Canvas;
class TNoteItem;

// The horizontal extent of a fret number in device pixels from x: the string
// line is interrupted from x - Left to x + Right.
struct TTabExtent {
    int32_t Left = 0;
    int32_t Right = 0;
    bool operator==(const TTabExtent &) const = default;
};

// Draws the fret (-1 for a note shown as a symbol) of the note item on the
// string of the tablature staff whose top is y; graceFret is the fret of a
// grace note or negative; valueCode the note-value class. The head shape
// and ornament come from the item (GetHeader, GetVor); face, size, colour
// and style are the tablature number font.
// Returns the pixels the fret takes left and right of x, as TabFretExtent.
TTabExtent PaintTabFret(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t fret, int32_t string, int32_t graceFret,
                        uint8_t valueCode, double zoom, const TNoteItem &note, std::string_view face, int32_t size,
                        uint32_t colour, uint8_t style);
// The pixels a fret drawn at x takes left and right of it (where the string
// line breaks); accidentalWidth is the spacing table's accidental width.
TTabExtent TabFretExtent(int32_t fret, int32_t graceFret, double zoom, const TNoteItem &note,
                         int32_t accidentalWidth);

// Draws the rhythm stem of a chord: below the staff for the direction codes
// 1, 9, 10 and 11, above it otherwise, from the chord's extreme string
// toward the outside; flagged when the chord is not beamed. Stems take the
// stem width of the score's line widths.
void PaintTabStem(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t direction, int32_t extremeString,
                  int32_t lineCount, uint8_t valueCode, bool flagged, double zoom, uint32_t colour,
                  const TScoreLineWidths &widths);
