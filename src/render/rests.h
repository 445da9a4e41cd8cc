#pragma once
// Rests with their augmentation dots in the main music font: on a five-line
// staff, on a drum staff of one to five lines, and in the rhythm line of a
// tablature. nextX is an offset from x when centred is set, else the x of
// the next entry. g is the zoom (the caller passes 0.7 of it for small notes).
#include "render/scorelines.h"

#include <cstdint>

class TWOX_Canvas;

// displacement non-zero: the rest was moved off its line; whole and half
// rests then get a short ledger line.
void DrawStaffRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t valueCode, int32_t nextX, uint32_t colour,
                   uint8_t placement, uint8_t baseCode, int32_t displacement, double g, bool small, bool centred,
                   const TScoreLineWidths &widths);
void DrawDrumRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t valueCode, int32_t nextX, uint32_t colour,
                  uint8_t placement, int32_t displacement, double g, int32_t lines, bool small, bool centred,
                  const TScoreLineWidths &widths);
// placement: 0 above the tablature, 1 below it, any other value on it.
void DrawTabRest(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t valueCode, int32_t nextX, uint32_t colour,
                 uint8_t placement, double g, bool small, bool centred);
