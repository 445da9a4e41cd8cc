#pragma once
// Texts that carry their own font ("@F" code) and the small text routines the
// painters share. A coded text is the display text, "@F", four code bytes
// each stored as value + 1 (alignment 0 left / 1 centred / 2 right, a
// reserved byte, the style bits 2 bold, 4 italic, 8 underline, 16 frame, the
// size) and then the face name.
#include <cstdint>
#include <string>
#include <string_view>

class TWOX_Canvas;

// The box of a text relative to its anchor point.
struct TTextBox {
    int32_t Left = 0;     // left offset
    int32_t Top = 0;      // top offset
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TTextBox &) const = default;
};

// The coded text. An "@" in the display text would end it early when the
// text is read back, so it is left out. Alignment, reserved byte and size must
// lie in 0..254 (a code byte holds value + 1); other values throw ERangeError.
std::string BuildCodedFontText(std::string_view display, int32_t alignment, int32_t reserved, bool bold, bool italic,
                               bool underline, bool frame, int32_t size, std::string_view face);

// Sets the canvas font to the coded face, style and size (size x 5 x zoom,
// truncated, in 96-dpi points) and measures the display text: the box's top
// lies 0.8 of the text height above the anchor, its left by the alignment.
// Dynamics in "Vanto6" (texts starting with f, m, p, s or z) get a third of
// the height. A text without a code is measured whole in the current font,
// left-aligned.
TTextBox MeasureCodedText(TWOX_Canvas &canvas, std::string_view coded, double zoom);

// The box of the text in the canvas's current font, centred on the anchor
// horizontally, its top at the anchor.
TTextBox CenteredTextRect(TWOX_Canvas &canvas, std::string_view text);

// True when the text is not empty and holds the fragment.
bool TextContains(std::string_view text, std::string_view fragment);
// True when the text is exactly one tab, line feed or carriage return.
bool IsSingleBreakChar(std::string_view text);
