#pragma once
// Free painters that windows outside the control library call from their own
// paint handlers: list items, skinned buttons, rotary knobs and lock buttons.
// Coordinates are pixels on the canvas; colours $00BBGGRR. pictureScale 2
// takes the pictures drawn for a device pixel ratio of 2.
#include <QImage>

#include <cstdint>
#include <string>

class TWOX_Canvas;
struct TControlColors;
struct TRect;

// An owner-drawn list item: the rectangle filled with the canvas's brush, or
// with selectedColour when state has the selected bit (bit 0); the text at
// (left + 10, top).
void DrawListItemText(TWOX_Canvas &canvas, uint32_t state, const TRect &rect, const std::string &text,
                      uint32_t selectedColour);

// A face of nine skin pieces ("SBTTN_4_" strong, else "SBTTN_3_" active, else
// "SBTTN_1_"), nothing for faces of 5 pixels or less; a glyph that fits is
// drawn centred, its bottom-left pixel's colour transparent unless it has
// an alpha channel. A glyph with a device pixel ratio of 2 (drawn at twice
// its size) is shown at half its pixel size, sharp on such a screen.
void DrawSkinButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t width, int32_t height, const QImage &glyph,
                    bool strong, bool active, int pictureScale = 1);

// The table index of the knob's pointer dot for a value: the angle
// round(value x 270 / 127) + 225, taken into 0..359, divided by 6 (at most 60).
int32_t RotaryPointerIndex(int32_t value);

// Knob picture "DREHBTTN" + style (1..3) + "_4" strong, "_3" highlighted or
// "_1"; value -1 draws the picture alone, 255 adds only the marker dot
// (unless noMarker), 0..127 also the pointer dot and the LED number below.
void DrawRotaryButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t style, int32_t value, bool noMarker,
                      bool strong, bool highlighted, uint32_t dotColour, int pictureScale = 1);

// A flat button with a padlock, open or closed, on a face in the palette's colours.
void DrawLockButton(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t width, int32_t height, bool hot, bool open,
                    const TControlColors &colours, int pictureScale = 1);
