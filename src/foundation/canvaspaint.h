#pragma once
// Drawing functions shared by editors, rolls, lists and the score painter, on
// a QPainter over a QImage, QPixmap or QWidget. Coordinates are pixels of the
// device; colours are $00BBGGRR values or system colour codes (colors.h).
//
// Lines of pen width 1 follow the raster rule: a line from A to B covers A but
// not B, so a frame drawn as four lines covers every pixel once. Pen and brush
// are left as the functions set them; the composition mode and the
// antialiasing hint are given back.
//
// QPainter draws text with its pen, so the font functions put the font colour
// into the pen colour; text drawn afterwards takes the pen's colour.
// Text positions are the top-left corner of the text cell.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QPainter;
struct TFontSetting;

// ---- Lines and frames ---------------------------------------------------------

// Pen colour, pen width 1, a line from (x1, y1) to (x2, y2).
void LineWithColor(QPainter &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// As LineWithColor with the pen width (0 or less draws with 1).
void LineWithWidth(QPainter &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                   int32_t width);
// Pen colour (width unchanged); lines (x, y) → (x + width, y) → (x + width,
// y + height) → (x, y + height) → (x, y).
void FrameRectColor(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
// The frame of FrameRectColor with pen width 1 in the colour, inverting the
// pixels it covers; drawing it twice restores the picture.
void FrameRectXor(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
// The square frame of FrameRectColor, then its two diagonals inset by two pixels.
void DrawCrossedFrame(QPainter &canvas, uint32_t colour, int32_t x, int32_t y, int32_t size);
// Solid pen and brush, the rectangle (x, y)-(x + width, y + height) filled and
// framed; afterwards the brush is left clear.
void FillFramedBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                   uint32_t penColour, int32_t penWidth);
// FillFramedBox with pen width 1, then the text centred horizontally with its
// top at y + 1, in the pen colour the painter had when called.
void DrawTextBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                 uint32_t penColour, std::string_view text);

// ---- Boxes with edges -----------------------------------------------------------

// Filled box; left and top edge light, right and bottom edge dark (exchanged
// when sunken).
void Draw3DBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light,
               uint32_t dark, uint32_t fill, bool sunken);
// Filled box with edges by type: 1 raised (silver, white, white, grey),
// 3 white, 4 black, 5 etched; any other type only fills.
void DrawButtonFace(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t fill,
                    int32_t type);
// Fills the rectangle with an 8 x 8 pattern aligned to the device origin:
// 1 to 6 grid lines on white, teal, silver, green, grey, blue; 7 to 12 the
// same with dotted lines. Any other type paints nothing. The brush stays.
void FillGridPattern(QPainter &dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type);

// ---- Selection handles ------------------------------------------------------------

// Inverted 6 x 6 handles around the rectangle: flags 2 or 4 give the corners
// (and the side middles when the rectangle is large enough); otherwise the
// middles of the sides by the bits 8, 16, 32, 64, 128, 256, 512. Leaves a black
// pen of width 1 and a solid brush. Drawing the same handles twice restores
// the picture.
void DrawSelectionHandles(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);

// ---- Text and fonts -----------------------------------------------------------------

// The text when it fits into width; otherwise the shortest start of it that
// is wider than width, followed by the suffix.
std::string FitTextToWidth(QPainter &canvas, std::string_view text, std::string_view suffix, int32_t width);
// Colour, face, size round(96 / the device's pixels per inch x size) points
// (the same apparent size at any resolution) and style bits (fontsetting.h).
void SetCanvasFont(QPainter &canvas, std::string_view face, int32_t size, uint32_t colour, uint8_t style);
// The same; the character set it names elsewhere has no counterpart here.
void SetCanvasFontDefault(QPainter &canvas, std::string_view face, int32_t size, uint32_t colour, uint8_t style);
// Colour, face, size round(Size x Scale) points, style bits.
void ApplyFontSetting(QPainter &canvas, const TFontSetting &setting);

// ---- Music-font text ------------------------------------------------------------------

// The character of a music-font byte code: the music faces hold the glyph
// of code b at U+F000 + b.
inline QChar MusicFontChar(uint8_t code)
{
    return QChar(char16_t(0xF000 + code));
}
QString MusicFontText(std::string_view codes);

// Key-signature rows in the music font the caller has put on the canvas: the
// i-th of count (0..7) accidentals at x + round(26 i scale) and y + round(offset
// of i x scale). Sharps (71) or naturals (72) at offsets 0, 30, -10, 20, 50,
// 10, 40; flats (70) or naturals at 0, -30, 10, -20, 20, -10, 30; the rising
// sharp row at 0, -40, -10, -60, -20, -70, -30.
void DrawSharpRow(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
void DrawFlatRow(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
void DrawSharpRowAlt(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
