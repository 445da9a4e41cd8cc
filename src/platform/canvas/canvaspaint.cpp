// The shared painting routines of the surface: coloured lines and frames,
// inverted drag frames and selection handles, filled and bevelled boxes, grid
// patterns, text fitted into a width, key-signature rows and picture-strip
// cells. They use only the surface's operations, so every surface draws (or
// records) them alike.
#include "platform/canvas/canvas.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/graficlib.h"
#include "platform/canvas/pagepicture.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The grey right-hand column rules a vertical line every eight pixels once the tile is repeated;
// dotted greys the even rows only.
QImage GridTile(QRgb background, bool dotted)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(background);
    for (int y = 0; y < 8; ++y)
        if (!dotted || y % 2 == 0)
            tile.setPixel(7, y, qRgb(0x80, 0x80, 0x80));
    return tile;
}

const QImage *GridPattern(int32_t type)
{
    static const std::array<QRgb, 6> backgrounds = {
        qRgb(0xFF, 0xFF, 0xFF), qRgb(0xC8, 0xE6, 0xE6), qRgb(0xDC, 0xDC, 0xDC),
        qRgb(0xCC, 0xE8, 0xCC), qRgb(0xB8, 0xB8, 0xB8), qRgb(0xCC, 0xD8, 0xF0),
    };
    // Built once, on the first call, and kept, so the pointers handed out stay valid. Types 1 to 6
    // have unbroken lines, 7 to 12 dotted ones over the same backgrounds: type 8 is tile 7, dotted
    // on background 1.
    static const std::array<QImage, 12> tiles = [] {
        std::array<QImage, 12> result;
        for (size_t i = 0; i < 12; ++i)
            result[i] = GridTile(backgrounds[i % 6], i >= 6);
        return result;
    }();
    return type >= 1 && type <= 12 ? &tiles[size_t(type - 1)] : nullptr;
}

constexpr std::array<int32_t, 7> SharpOffsets = {0, 30, -10, 20, 50, 10, 40};
constexpr std::array<int32_t, 7> FlatOffsets = {0, -30, 10, -20, 20, -10, 30};
constexpr std::array<int32_t, 7> SharpAltOffsets = {0, -40, -10, -60, -20, -70, -30};

}  // namespace

// ---- Lines and frames ---------------------------------------------------------

void TWOX_Canvas::FrameLines(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The lines run head to tail, so an end pixel left out by one line is covered by the next, and
    // under r2Not no corner is inverted twice. The right and bottom lines lie at x + width and y +
    // height, not one pixel before.
    MoveTo(x, y);
    LineTo(x + width, y);
    LineTo(x + width, y + height);
    LineTo(x, y + height);
    LineTo(x, y);
}

void TWOX_Canvas::DrawRectFrame(int32_t x, int32_t y, int32_t penWidth, int32_t width, int32_t height,
                                uint32_t colour)
{
    SetPen(penWidth, psSolid, colour);
    FrameLines(x, y, width, height);
}

void TWOX_Canvas::FrameRectColor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    SetPenColor(colour);
    FrameLines(x, y, width, height);
}

void TWOX_Canvas::FrameRectXor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    SetPenWidth(1);
    SetPenColor(colour);
    // Inverts what lies beneath, so the same call again takes the frame away. The mode is still
    // r2Not on return, and later drawing inverts too until the caller sets another.
    SetROP2(r2Not);
    FrameLines(x, y, width, height);
}

void TWOX_Canvas::DrawCrossedFrame(uint32_t colour, int32_t x, int32_t y, int32_t size)
{
    FrameRectColor(x, y, size, size, colour);
    // With line ends left out, size 10 at (0, 0) gives strokes from (2, 2) to (8, 8) and from (8,
    // 2) to (2, 8), evenly inside the frame lines at 0 and 10.
    MoveTo(x + 2, y + 2);
    LineTo(x + size - 1, y + size - 1);
    MoveTo(x + size - 2, y + 2);
    LineTo(x + 1, y + size - 1);
}

void TWOX_Canvas::FillFramedBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                                uint32_t penColour, int32_t penWidth)
{
    SetPen(penWidth, psSolid, penColour);
    SetBrush(bsSolid, brushColour);
    Rectangle(x, y, x + width, y + height);
    // The brush is left clear, so a caller that wants a fill next must set it again; DrawTextBox
    // writes its text in this state.
    SetBrushStyle(bsClear);
}

void TWOX_Canvas::DrawTextBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                              uint32_t penColour, std::string_view text)
{
    FillFramedBox(x, y, width, height, brushColour, penColour, 1);
    const uint16_t align = SetTextAlign(taLeft | taTop);
    // A text 31 wide in a box 100 wide starts at 50 - 15 = 35; a text wider than the box sticks
    // out on both sides.
    TextOut(x + width / 2 - TextWidth(text) / 2, y + 1, text);
    SetTextAlign(align);
}

// ---- Boxes with edges -----------------------------------------------------------

void TWOX_Canvas::Draw3DBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light, uint32_t dark,
                            uint32_t fill, bool sunken)
{
    // Swapping the edge colours puts the dark one at left and top, which makes the box look
    // pressed in.
    if (sunken)
        std::swap(light, dark);
    SetBrush(bsSolid, fill);
    FillRect(TRect{x, y, x + width, y + height});
    DrawLine(x, y + height, x, y, light);
    DrawLine(x, y, x + width, y, light);
    DrawLine(x + width, y, x + width, y + height, dark);
    DrawLine(x + width, y + height, x, y + height, dark);
}

void TWOX_Canvas::DrawButtonFace(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t fill, int32_t type)
{
    SetBrush(bsSolid, fill);
    FillRect(TRect{x, y, x + width, y + height});
    const int32_t r = x + width;
    const int32_t b = y + height;
    auto edges = [&](uint32_t top, uint32_t right, uint32_t bottom, uint32_t left) {
        DrawLine(x, y, r, y, top);
        DrawLine(r, y, r, b, right);
        DrawLine(r, b, x, b, bottom);
        DrawLine(x, b, x, y, left);
    };
    switch (type) {
    case 1: edges(clSilver, clWhite, clWhite, clGray); break;
    case 3: edges(clWhite, clWhite, clWhite, clWhite); break;
    case 4: edges(clBlack, clBlack, clBlack, clBlack); break;
    // Two nested edges: white outside and grey inside at left and top, the reverse at right and
    // bottom, which reads as a raised ridge.
    case 5:
        DrawLine(x, b - 1, x, y, clWhite);
        DrawLine(x, y, r, y, clWhite);
        DrawLine(r, y, r, b, clGray);
        DrawLine(r, b, x, b, clGray);
        DrawLine(x + 1, b - 2, x + 1, y + 1, clGray);
        DrawLine(x + 1, y + 1, r - 2, y + 1, clGray);
        DrawLine(r - 1, y + 1, r - 1, b - 1, clWhite);
        DrawLine(r - 1, b - 1, x + 1, b - 1, clWhite);
        break;
    default: break;
    }
}

void TWOX_Canvas::FillGridPattern(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type)
{
    // A type outside 1 to 12 has no tile and leaves the area as it is.
    if (const QImage *tile = GridPattern(type))
        FillPattern(TRect{left, top, right, bottom}, *tile);
}

// ---- Selection handles ------------------------------------------------------------

void TWOX_Canvas::DrawSelectionHandles(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    // A solid brush under r2Not inverts whole squares, so drawing the same handles again removes
    // them. As in FrameRectXor, the mode is left for the caller to change.
    SetBrushStyle(bsSolid);
    SetPen(1, psSolid, clBlack);
    SetROP2(r2Not);
    const int32_t c = x + width / 2;
    const int32_t m = y + height / 2;
    const int32_t r = x + width;
    const int32_t b = y + height;
    auto leftMiddle = [&] { Rectangle(x - 6, m - 3, x, m + 3); };
    auto rightMiddle = [&] { Rectangle(r, m - 3, r + 6, m + 3); };
    auto topMiddle = [&] { Rectangle(c - 3, y - 6, c + 3, y); };
    auto bottomMiddle = [&] { Rectangle(c - 3, b, c + 3, b + 6); };
    // Bits 2 and 4 ask for the corners, with middles added where the side is at least 13 long. The
    // return skips the tests below, since a handle drawn twice would invert back to nothing.
    if (flags & (2 | 4)) {
        Rectangle(x - 6, y - 6, x, y);
        Rectangle(x - 6, b, x, b + 6);
        Rectangle(r, y - 6, r + 6, y);
        Rectangle(r, b, r + 6, b + 6);
        if (height > 12) {
            leftMiddle();
            rightMiddle();
        }
        if (width >= 13) {
            topMiddle();
            bottomMiddle();
        }
        return;
    }
    // Each handle is tested once against all the bits that ask for it, so overlapping flags still
    // draw it once: 8 means all four middles, 32 left and right, 16 top and bottom, and 64, 128,
    // 256 and 512 one each.
    if (flags & (8 | 32 | 64))
        leftMiddle();
    if (flags & (8 | 32 | 128))
        rightMiddle();
    if (flags & (8 | 16 | 256))
        topMiddle();
    if (flags & (8 | 16 | 512))
        bottomMiddle();
}

// ---- Text ---------------------------------------------------------------------------

// Characters, not bytes, are taken one by one, so that a double-byte
// character of a code page is never cut.
std::string TWOX_Canvas::FitTextToWidth(std::string_view text, std::string_view suffix, int32_t width)
{
    if (TextWidth(text) <= width)
        return std::string(text);
    const QString characters = ToQString(text);
    // Each prefix is turned back into bytes, the form TextWidth takes. The first one wider than
    // width is returned with the suffix after it.
    for (qsizetype n = 1; n <= characters.size(); ++n) {
        const std::string part = FromQString(characters.left(n));
        if (TextWidth(part) > width)
            return part + std::string(suffix);
    }
    return std::string(text) + std::string(suffix);
}

// ---- Music-font rows --------------------------------------------------------------------

void TWOX_Canvas::DrawAccidentalRow(int32_t x, int32_t y, int32_t count, double scale, uint8_t glyph,
                                    std::span<const int32_t, 7> offsets)
{
    const char code[1] = {char(glyph)};
    // A negative count draws nothing, and one above 7 stops at the last offset.
    const int32_t n = std::clamp(count, 0, 7);
    // Each place is computed from x and y, not from the one before, so rounding does not add up.
    // At scale 0.5 the fourth sharp of DrawSharpRow lands at x + 39 (3 * 26 * 0.5) and y + 10 (20
    // * 0.5).
    for (int32_t i = 0; i < n; ++i)
        TextOut(x + int32_t(std::nearbyint(i * 26 * scale)), y + int32_t(std::nearbyint(offsets[size_t(i)] * scale)),
                std::string_view(code, 1));
}

void TWOX_Canvas::DrawSharpRow(int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    // With accidentals off, code 72 is drawn at the same offsets, so the row keeps its layout.
    DrawAccidentalRow(x, y, count, scale, accidentals ? 71 : 72, SharpOffsets);
}

void TWOX_Canvas::DrawFlatRow(int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    DrawAccidentalRow(x, y, count, scale, accidentals ? 70 : 72, FlatOffsets);
}

void TWOX_Canvas::DrawSharpRowAlt(int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    DrawAccidentalRow(x, y, count, scale, accidentals ? 71 : 72, SharpAltOffsets);
}

// ---- Pictures and pens ----------------------------------------------------------------

void TWOX_Canvas::DrawCell(const TGraficLib &strip, int32_t x, int32_t y, int32_t column, int32_t row)
{
    const QImage cell = strip.Cell(column, row);
    if (!cell.isNull()) {
        StretchDraw(TRect{x, y, x + cell.width(), y + cell.height()}, cell);
        return;
    }
    // Where the strip yields no cell, a grey box of its cell size holds the place.
    SetBrush(bsSolid, clGray);
    FillRect(TRect{x, y, x + strip.CellWidth, y + strip.CellHeight});
}

void TWOX_Canvas::DrawImage(int32_t x, int32_t y, const QImage &picture)
{
    DrawImagePart(x, y, picture, TRect{0, 0, picture.width(), picture.height()});
}

void TWOX_Canvas::StretchDrawPictureFile(const TRect &rect, const std::string &path)
{
    DrawPagePicture(*this, rect, LoadPagePicture(path));
}

void TWOX_Canvas::SetPenWidthNonZero(int32_t width)
{
    // Only zero is replaced; other widths pass through unchanged.
    SetPenWidth(width == 0 ? 1 : width);
}
