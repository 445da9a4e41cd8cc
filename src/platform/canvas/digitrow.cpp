/*
 * Measures and draws a digit row with the same step, advance plus gap, so a row starts and ends
 * where its measured width says.
 */
#include "platform/canvas/digitrow.h"

#include "platform/canvas/canvas.h"

int32_t DigitRowWidth(TWOX_Canvas &canvas, const std::string &digits, int32_t gap)
{
    // Cancels the gap added after the last digit.
    int32_t width = digits.empty() ? 0 : -gap;
    for (char digit : digits)
        width += canvas.TextWidth(std::string(1, digit)) + gap;
    return width;
}

void DrawDigitRow(TWOX_Canvas &canvas, int32_t x, int32_t y, const std::string &digits, int32_t gap)
{
    for (char digit : digits) {
        canvas.TextOut(x, y, std::string(1, digit));
        x += canvas.TextWidth(std::string(1, digit)) + gap;
    }
}
