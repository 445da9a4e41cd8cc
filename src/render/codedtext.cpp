/*
 * Packs a text and its font into one string, and measures such strings on a canvas. Building and
 * measuring meet in the four code bytes, whose order both sides must keep. Measuring a coded text
 * leaves its font selected on the canvas, while the other measuring paths use the font they find.
 */
#include "render/codedtext.h"

#include "foundation/errors.h"
#include "platform/canvas/canvas.h"
#include "song/events/inlinecodes.h"

#include <cmath>

namespace {

// The byte of one value of a text's font code; whatId and whatGerman name the value.
char CodeByte(int32_t value, int32_t whatId, const char *whatGerman)
{
    // 254 is the limit because 254 + 1 = 255 still fits a byte; 0 is stored as 1, so no code byte
    // is zero.
    if (value < 0 || value > 254)
        throw ERangeError(ErrorText(14244, "%1 %2 lässt sich nicht im Schriftcode ablegen",
                                    ErrorText(whatId, whatGerman, {}), std::to_string(value)));
    return char(uint8_t(value + 1));
}

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

bool StartsWithDynamicsLetter(std::string_view text)
{
    return !text.empty() && std::string_view("fmpsz").find(text.front()) != std::string_view::npos;
}

TTextBox MeasuredBox(TWOX_Canvas &canvas, std::string_view text, int32_t alignment)
{
    const int32_t h = canvas.TextHeight(text);
    const int32_t w = canvas.TextWidth(text);
    TTextBox box;
    box.Top = -RoundHalfEven(0.8 * h);
    box.Height = h;
    box.Width = w;
    // Whole-number division: a centred width of 7 starts at -3.
    box.Left = alignment == 1 ? -(w / 2) : alignment == 2 ? -w : 0;
    return box;
}

}  // namespace

std::string BuildCodedFontText(std::string_view display, int32_t alignment, int32_t reserved, bool bold, bool italic,
                               bool underline, bool frame, int32_t size, std::string_view face)
{
    // Bold with frame gives 2 + 16 = 18, stored as 19.
    const int32_t style = 2 * bold + 4 * italic + 8 * underline + 16 * frame;
    std::string result;
    result.reserve(display.size() + 6 + face.size());
    for (char c : display)
        if (c != '@')
            result += c;
    result += "@F";
    result += CodeByte(alignment, 14245, "Ausrichtung");
    result += CodeByte(reserved, 14246, "Wert");
    result += CodeByte(style, 14247, "Stil");
    result += CodeByte(size, 14248, "Schriftgröße");
    result += face;
    return result;
}

TTextBox MeasureCodedText(TWOX_Canvas &canvas, std::string_view coded, double zoom)
{
    TFontCode code;
    if (!ParseFontCode(coded, code))
        return MeasuredBox(canvas, coded, 0);
    // The frame bit is not passed on, so a frame adds nothing to the box.
    canvas.SetFontName(code.After);
    canvas.SetFontStyle(uint8_t((code.Bold ? fsBold : 0) | (code.Italic ? fsItalic : 0) |
                                (code.Underline ? fsUnderline : 0)));
    // Size 12 at zoom 1 gives 60, which becomes 48 on a canvas of 120 pixels per inch.
    const int32_t size = int32_t(std::trunc(code.Size * 5 * zoom));
    canvas.SetFontSize(RoundHalfEven(size * 96.0 / canvas.PixelsPerInch()));
    TTextBox box = MeasuredBox(canvas, code.Before, code.FontIndex);
    if (code.After == "Vanto6" && StartsWithDynamicsLetter(code.Before)) {
        // Top is worked out again from the reduced height: 30 becomes 10, with the top at -8. Left
        // and width stay.
        box.Height /= 3;
        box.Top = -RoundHalfEven(box.Height * 0.8);
    }
    return box;
}

TTextBox CenteredTextRect(TWOX_Canvas &canvas, std::string_view text)
{
    const int32_t w = canvas.TextWidth(text);
    return {-(w / 2), 0, w, canvas.TextHeight(text)};
}

// An empty fragment counts as found in a non-empty text.
bool TextContains(std::string_view text, std::string_view fragment)
{
    return !text.empty() && text.find(fragment) != std::string_view::npos;
}

bool IsSingleBreakChar(std::string_view text)
{
    return text.size() == 1 && (text[0] == '\t' || text[0] == '\n' || text[0] == '\r');
}
