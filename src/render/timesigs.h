#pragma once
// Time-signature numbers and symbols in the main music font, and framed
// texts (bar numbers, labels at a bar).
#include "render/scorelines.h"

#include <cstdint>
#include <string_view>

class TWOX_Canvas;

// Time-signature symbol codes: common time and cut time.
enum : uint8_t { tsCommonTime = 65, tsCutTime = 66 };

// One number 1..12 of a time signature, or one of the symbols 65 and 66; y
// lies 105 x z above the digits' baseline. Other codes draw nothing.
void DrawTimeSignatureNumber(TWOX_Canvas &surface, int32_t x, int32_t y, uint8_t code, double z, uint32_t colour,
                             bool smallStaff);

// A whole number in the time-signature digits, centred on x, its baseline
// at y (the bar count over a multi-bar rest).
void DrawCentredMusicNumber(TWOX_Canvas &surface, int32_t x, int32_t y, int32_t number, double z, uint32_t colour,
                            bool smallStaff);

// A text on the baseline y, aligned 0 left, 2 right, any other value
// centred. The style's value 8 requests a frame (its pen from the score's
// ledger-line width) and is not passed to the font.
void DrawFramedText(TWOX_Canvas &surface, int32_t x, int32_t y, std::string_view text, std::string_view face,
                    int32_t size, uint8_t style, uint32_t colour, double z, uint8_t alignment,
                    const TScoreLineWidths &widths);
