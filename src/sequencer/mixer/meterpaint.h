#pragma once
// The painters of level meters and volume faders that the track column of
// the arrangement and the mixer share. Coordinates are pixels on the canvas,
// colours $00BBGGRR; the edges take the palette's shadow and highlight.
// Levels and values run from 0 to 127.
#include <cstdint>

class TWOX_Canvas;
struct TControlColors;

// The black box of a meter, (x, y) to (x + width, y + height), with a sunken
// edge: shadow along its left and top, highlight inside its right and bottom.
void DrawMeterFrame(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t height, int32_t width,
                    const TControlColors &colours);

// The horizontal meter's segment of a level: round(level x 10 / 127).
int32_t MeterSegment(int32_t level);
// The segments from the drawn level's up to the new level's, both included,
// as one-pixel lines every two pixels from x + 3, y + 3 to y + 16: aqua, yellow
// from segment 7, red from 9, grey $C0C0C0 when not active. Nothing when the
// drawn segment is not below the new one (a drawn level of 0 has no segment
// lit yet) or the new level is 0. The drawn level becomes the new level.
void DrawMeterLevel(TWOX_Canvas &canvas, int32_t x, int32_t y, bool active, int32_t newLevel, int32_t &drawnLevel);
// The segments above the new level's, up to the drawn level's, blacked out;
// the drawn level becomes the new level.
void DecayMeterLevel(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t newLevel, int32_t &drawnLevel);

// The vertical meter's segment of a level: round(level x 17 / 127).
int32_t VertMeterSegment(int32_t level);
// The vertical meter of 18 segments, 8 x 2 pixels every 3 pixels upwards
// from (x, y + 51): the unlit ones in the shadow colour, those up to the
// level's segment lit (aqua, yellow from segment 14, red from 16; grey when
// not active). A level whose segment is 0 lights nothing.
void DrawVertMeter(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t level, bool active,
                   const TControlColors &colours);

// A fader of the size at (x, y) in the colour, its thumb at the value.
// Vertical: the thumb travels height - 12 pixels. Horizontal with the value
// box: a black box 24 wide at the left shows the value, the scale starts at
// x 25 and the thumb travels width - 37 pixels (width - 17 without the box).
void DrawFader(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value,
               bool valueBox, bool vertical, uint32_t colour, const TControlColors &colours);
// The horizontal fader with its value box: a track's volume.
void DrawVolumeStrip(TWOX_Canvas &canvas, int32_t x, int32_t y, uint32_t colour, int32_t value, int32_t height,
                     int32_t width, const TControlColors &colours);
// The value a press at a column of a volume strip (left at stripX, width)
// sets: the thumb's centre follows the pointer, limited to 0..127.
int32_t VolumeStripValueAt(int32_t stripX, int32_t width, int32_t x);
