#pragma once
// Grip diagrams: a fretboard frame of the main music font with the marks,
// barres and position numeral of a grip, drawn on any drawing surface.
#include "notation/griplibrary.h"

#include <cstdint>
#include <string_view>

class QPaintDevice;
class TWOX_Canvas;

// Draws the frame glyph standing on (x, y) and the grip's entries, at the
// scale. When chordText carries a grip code of more than three characters,
// its kind, fret byte and entries replace frameKind, fret and grip.
void DrawGuitarGrip(TWOX_Canvas &canvas, int32_t x, int32_t y, std::string_view chordText, uint8_t frameKind,
                    uint8_t fret, const TGripArray &grip, uint32_t colour, double scale);
// The grip code (at least kind and fret byte) drawn in black on a screen
// control's paint device.
void DrawGuitarGripOnCanvas(QPaintDevice *device, int32_t x, int32_t y, std::string_view gripCode, double scale);

// "I" .. "XIII" for 1..13; empty otherwise.
std::string RomanNumeral(int value);
