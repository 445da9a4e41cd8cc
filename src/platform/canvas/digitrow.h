#pragma once
// A number drawn digit by digit in the surface's current font: a music
// font's digits (the "1" above all) reach beyond their advance, so the
// digits of "12" drawn as one string run into each other.
#include <cstdint>
#include <string>

class TWOX_Canvas;

// The width of the digits drawn gap apart.
int32_t DigitRowWidth(TWOX_Canvas &canvas, const std::string &digits, int32_t gap);
// Draws the digits from x, each gap beyond the advance of the one before.
void DrawDigitRow(TWOX_Canvas &canvas, int32_t x, int32_t y, const std::string &digits, int32_t gap);
