#pragma once
// The painter of text entries that carry their own font ("@F" code) or a
// graphic macro.
#include <cstdint>

class TWOX_Canvas;
class TStrCounter;

// Paints the entry at its anchor (x, y) in device pixels. An entry with a
// graphic macro draws only the macro. Otherwise the coded font, alignment
// (0 left, 1 centred, 2 and more right, on the baseline) and optional frame
// of the text apply; the size is the coded size x 5 x sizeScale. A marked
// entry draws its text in blue ($FF0000); its frame stays in the colour. A
// text without a complete code draws nothing.
void PaintTextEntry(TWOX_Canvas &surface, const TStrCounter &entry, bool marked, int32_t x, int32_t y, double zoom,
                    double sizeScale, uint32_t colour);
