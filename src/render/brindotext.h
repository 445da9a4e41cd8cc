#pragma once
// The compact token form of the lyric texts of tracks on the Brindo note map:
// a large leading token, then smaller raised tokens.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TWOX_Canvas;

// One token of a Brindo text: an optional mark ('"', '\'' or ':'), a body
// and a one-character suffix (0 for none).
struct TBrindoToken {
    char Mark = 0;
    std::string Body;
    char Suffix = 0;
    bool operator==(const TBrindoToken &) const = default;
};

// The tokens that are drawn: the text up to its first blank, then every
// further text that a blank ends (a remainder after the last blank is not
// drawn).
std::vector<TBrindoToken> SplitBrindoText(std::string_view text);

// Draws the text: x is the right edge of the leading token, y the base line
// of the lyric line (device pixels); face, size, style and colour are the
// verse font, zoom the view zoom. The width of the leading body is measured
// in the font the caller left on the surface.
void PaintBrindoText(TWOX_Canvas &surface, int32_t x, int32_t y, std::string_view face, int32_t size, double zoom,
                     uint32_t colour, uint8_t style, std::string_view text);
