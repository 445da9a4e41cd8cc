#pragma once
// Clefs by staff type, the brace of a grand staff, key signatures and bar
// lines. Positions are device pixels at the zoom; y is a staff's top line.
#include <cstdint>

class TWOX_Canvas;

// The clef of the staff type (when drawClef) and one half of the brace (when
// drawBrace: braceHalf 1 the upper half, any other value the lower half) of
// height braceHeight in layout units; braceShift moves the brace left.
// tabHeight is the height value of a tablature staff in layout units.
void PaintClef(TWOX_Canvas &surface, int32_t x, int32_t y, bool drawClef, uint8_t staffType, bool drawBrace,
               int32_t braceHalf, int32_t braceHeight, bool braceShift, int32_t tabHeight, double zoom,
               uint32_t colour, bool smallStaff);

// The key signature of key code 0..15 (chromatic key numbers), or the
// naturals cancelling key code - 16 for codes 16..31.
void PaintKeySignature(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t keyCode, uint8_t staffType, double zoom,
                       uint32_t colour, bool smallStaff);

// Rows of up to seven sharps, flats or (signs false) naturals in the font on
// the surface, the first at (x, y).
void PaintSharpRow(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs);
void PaintSharpRowTenor(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs);
void PaintFlatRow(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t count, double zoom, bool signs);

// A bar line from y1 to y2: below width 2 a one-pixel line at x + 1, else a
// filled bar of the width starting at x.
void DrawBarLine(TWOX_Canvas &surface, int32_t x, int32_t y1, int32_t y2, uint32_t colour, int32_t width);
