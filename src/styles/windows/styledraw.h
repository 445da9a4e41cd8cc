#pragma once
// One row of a style's instrument list, as the style instruments dialog and
// the style maker show it, painted through the drawing surface.
#include <cstdint>
#include <string>
#include <string_view>

class TStyleObject;
class TWOX_Canvas;
struct TControlColors;
struct TRect;

// The column sets: 0 the style instruments dialog (with the device column),
// 2 the style maker.
enum : int { StyleRowColumnsDialog = 0, StyleRowColumnsMaker = 2 };

// Paints row index of the style's instruments into rect: volume, channel,
// name, sound (and device in set 0) and the on/off lamp. A list row takes the
// palette's base and text colours; nothing for a null style or a row outside
// the list.
void DrawStyleInstrumentRow(TWOX_Canvas &canvas, const TControlColors &colours, const TStyleObject *style,
                            int columnSet, int index, bool selected, const TRect &rect);

// The text shortened from its end until it fits the width (one character
// stays), then "." when anything was cut.
std::string FitTextToWidth(std::string_view text, int32_t width, TWOX_Canvas &canvas);
