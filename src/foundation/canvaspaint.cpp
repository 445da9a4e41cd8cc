/*
 * Draws lines, frames, boxes, selection handles, fonts and rows of music-font signs on a QPainter,
 * on whole pixels. Outlines made of lines go through RasterLine, where a thin line leaves out its
 * end point, so that consecutive sides meet without painting a corner twice; the inverting frame
 * depends on this. Filled areas use PixelRect, which excludes the right column and bottom row,
 * while frames from FrameLines include them. The painter is the shared state: pen, brush and font
 * changes mostly outlive a call, whereas RasterModeGuard puts back composition mode and
 * antialiasing. Music signs use the painter's current font, which must be set first.
 */
#include "foundation/canvaspaint.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/fontsetting.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <array>
#include <cmath>

namespace {

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

// Keeps the composition mode and antialiasing of a painter for the scope.
class RasterModeGuard {
public:
    // The old values are read in the initialisers, before the body turns antialiasing off. The
    // composition mode is only remembered here; the caller sets the new one after creating the
    // guard.
    explicit RasterModeGuard(QPainter &canvas)
        : canvas_(canvas), mode_(canvas.compositionMode()),
          antialiased_(canvas.testRenderHint(QPainter::Antialiasing))
    {
        canvas.setRenderHint(QPainter::Antialiasing, false);
    }
    ~RasterModeGuard()
    {
        canvas_.setCompositionMode(mode_);
        canvas_.setRenderHint(QPainter::Antialiasing, antialiased_);
    }
    // A copy would restore the painter a second time, at the end of its own scope.
    RasterModeGuard(const RasterModeGuard &) = delete;
    RasterModeGuard &operator=(const RasterModeGuard &) = delete;

private:
    QPainter &canvas_;
    QPainter::CompositionMode mode_;
    bool antialiased_;
};

// A line with the painter's pen. Thin lines leave out their end point; an
// axis-parallel thin line is filled pixel by pixel so that it covers exactly
// the pixels from its start towards its end, whichever the direction.
void RasterLine(QPainter &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QPen pen = canvas.pen();
    if (pen.style() == Qt::NoPen)
        return;
    // An antialiased painter takes the slower path even for a width of 1, since pixel filling
    // suits only hard edges.
    const bool thin = pen.widthF() <= 1.0 && !canvas.testRenderHint(QPainter::Antialiasing);
    if (thin && (x1 == x2 || y1 == y2)) {
        if (x1 == x2 && y1 == y2)
            return;
        // Step the end point back by one towards the start.
        const int32_t ex = x2 - (x2 > x1) + (x2 < x1);
        const int32_t ey = y2 - (y2 > y1) + (y2 < y1);
        // A QRect made from two points includes both. From x 2 to 6 the end steps back to 5 and
        // columns 2 to 5 are filled; from 6 to 2 it steps to 3 and columns 3 to 6 are filled. The
        // fill obeys the composition mode, so it can invert as well.
        canvas.fillRect(QRect(QPoint(std::min(x1, ex), std::min(y1, ey)), QPoint(std::max(x1, ex), std::max(y1, ey))),
                        pen.color());
        return;
    }
    QPen shaped(pen);
    // The flat cap keeps the end point out of a slanted thin line, in step with the filled case
    // above; wide lines get rounded ends.
    shaped.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
    shaped.setJoinStyle(Qt::RoundJoin);
    canvas.setPen(shaped);
    canvas.drawLine(x1, y1, x2, y2);
    canvas.setPen(pen);
}

// Widths below 1 are raised to 1. The pen stays on the painter, so the public functions that call
// this leave their colour and width behind.
void SetPen(QPainter &canvas, uint32_t colour, int32_t width)
{
    canvas.setPen(QPen(ColorFromWin(colour), std::max(width, 1), Qt::SolidLine));
}

// The sides run head to tail, each leaving its end corner to the next, so with a thin pen a corner
// is painted once. Changing the direction of one side would leave a corner open or paint it twice,
// which cancels out when inverting. The frame covers width + 1 columns: with x = 0 and width = 10
// these are 0 to 10.
void FrameLines(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RasterLine(canvas, x, y, x + width, y);
    RasterLine(canvas, x + width, y, x + width, y + height);
    RasterLine(canvas, x + width, y + height, x, y + height);
    RasterLine(canvas, x, y + height, x, y);
}

// The pixels a rectangle (left, top, right, bottom) of the window framework
// covers: right column and bottom row excluded.
QRect PixelRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Edges may come in either order. Left 2 and right 6 cover columns 2 to 5, and equal edges
    // give an empty rectangle.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

int DeviceDpi(const QPainter &canvas)
{
    const QPaintDevice *device = canvas.device();
    return device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
}

QFontMetrics MetricsOf(const QPainter &canvas)
{
    // Metrics taken for the device agree with the resolution the text is painted at; without a
    // device the font's own metrics have to do.
    return canvas.device() ? QFontMetrics(canvas.font(), canvas.device()) : QFontMetrics(canvas.font());
}

// Text with the top of its cell at y.
void TextAtTop(QPainter &canvas, int32_t x, int32_t y, const QString &text)
{
    // Qt places text by its baseline, so the ascent is added to get there from the top of the
    // cell.
    canvas.drawText(QPoint(x, y + MetricsOf(canvas).ascent()), text);
}

// Starts from the current font, so attributes not named here are kept. The size is at least 1,
// because Qt rejects point sizes of zero or less. Text takes its colour from the pen, whose width
// and style stay as they were.
void SetFont(QPainter &canvas, std::string_view face, int32_t points, uint32_t colour, uint8_t style)
{
    QFont font = canvas.font();
    font.setFamily(ToQString(face));
    font.setPointSize(std::max(points, 1));
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    canvas.setFont(font);
    QPen pen = canvas.pen();
    pen.setColor(ColorFromWin(colour));
    canvas.setPen(pen);
}

QImage GridTile(QRgb background, bool dotted)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(background);
    // Only the last column is grey, so the repeated tile shows a vertical line every 8 pixels. The
    // dotted form marks rows 0, 2, 4 and 6.
    for (int y = 0; y < 8; ++y)
        if (!dotted || y % 2 == 0)
            tile.setPixel(7, y, qRgb(0x80, 0x80, 0x80));
    return tile;
}

// Types 1 to 6 have solid lines and 7 to 12 the same backgrounds with dotted ones: type 9 is tile
// 8, which takes background 8 % 6 = 2. Other types give null. The tiles are built on the first
// call and live as long as the program, so the pointer stays valid.
const QImage *GridPattern(int32_t type)
{
    static const std::array<QRgb, 6> backgrounds = {
        qRgb(0xFF, 0xFF, 0xFF), qRgb(0xC8, 0xE6, 0xE6), qRgb(0xDC, 0xDC, 0xDC),
        qRgb(0xCC, 0xE8, 0xCC), qRgb(0xB8, 0xB8, 0xB8), qRgb(0xCC, 0xD8, 0xF0),
    };
    static const std::array<QImage, 12> tiles = [] {
        std::array<QImage, 12> result;
        for (size_t i = 0; i < 12; ++i)
            result[i] = GridTile(backgrounds[i % 6], i >= 6);
        return result;
    }();
    return type >= 1 && type <= 12 ? &tiles[size_t(type - 1)] : nullptr;
}

// Inverts only while the caller has set RasterOp_NotDestination; in the normal mode it would paint
// a black box.
void InvertRect(QPainter &canvas, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    canvas.fillRect(PixelRect(left, top, right, bottom), Qt::black);
}

// Vertical offsets of the signs in a row, from left to right, before scaling; negative values lie
// higher.
constexpr std::array<int32_t, 7> SharpOffsets = {0, 30, -10, 20, 50, 10, 40};
constexpr std::array<int32_t, 7> FlatOffsets = {0, -30, 10, -20, 20, -10, 30};
constexpr std::array<int32_t, 7> SharpAltOffsets = {0, -40, -10, -60, -20, -70, -30};

// The count is limited to the seven table entries, and a negative one draws nothing. Positions are
// scaled before rounding, so errors do not add up: with scale 0.5 the third sharp stands 2 * 26 *
// 0.5 = 26 to the right and 5 higher.
void DrawAccidentalRow(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, uint8_t glyph,
                       const std::array<int32_t, 7> &offsets)
{
    const QString text(MusicFontChar(glyph));
    const int32_t n = std::clamp(count, 0, 7);
    for (int32_t i = 0; i < n; ++i)
        TextAtTop(canvas, x + RoundHalfEven(i * 26 * scale), y + RoundHalfEven(offsets[size_t(i)] * scale), text);
}

} // namespace

// ---- Lines and frames ---------------------------------------------------------

void LineWithColor(QPainter &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    SetPen(canvas, colour, 1);
    RasterLine(canvas, x1, y1, x2, y2);
}

void LineWithWidth(QPainter &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                   int32_t width)
{
    SetPen(canvas, colour, width);
    RasterLine(canvas, x1, y1, x2, y2);
}

void FrameRectColor(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    // Only the colour changes. Width and style come from the pen already set, so a painter without
    // a pen draws no frame.
    QPen pen = canvas.pen();
    pen.setColor(ColorFromWin(colour));
    canvas.setPen(pen);
    FrameLines(canvas, x, y, width, height);
}

void FrameRectXor(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    SetPen(canvas, colour, 1);
    // Inverting the same frame again brings the old pixels back, which is how it can be removed.
    // That needs hard edges, hence the guard, and the thin pen set just before it.
    RasterModeGuard guard(canvas);
    canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
    FrameLines(canvas, x, y, width, height);
}

void DrawCrossedFrame(QPainter &canvas, uint32_t colour, int32_t x, int32_t y, int32_t size)
{
    FrameRectColor(canvas, x, y, size, size, colour);
    // The diagonals stay clear of the frame. With size 10 and a thin pen they cover columns 2 to 8
    // relative to x, while the frame lies on 0 and 10.
    RasterLine(canvas, x + 2, y + 2, x + size - 1, y + size - 1);
    RasterLine(canvas, x + size - 2, y + 2, x + 1, y + size - 1);
}

void FillFramedBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                   uint32_t penColour, int32_t penWidth)
{
    const QColor fill = ColorFromWin(brushColour);
    SetPen(canvas, penColour, penWidth);
    canvas.setBrush(QBrush(fill, Qt::SolidPattern));
    // The outline lies inside width by height here, unlike the frames of FrameLines, which reach
    // one pixel further.
    const QRect box = PixelRect(x, y, x + width, y + height);
    if (!box.isEmpty()) {
        if (penWidth <= 1) {
            // Fill and outline side by side, so that no pixel is painted twice.
            const QColor edge = canvas.pen().color();
            canvas.fillRect(box.adjusted(1, 1, -1, -1), fill);
            canvas.fillRect(QRect(box.left(), box.top(), box.width(), 1), edge);
            // In a box one pixel high the bottom row is the top row and has been painted already;
            // the width test below does the same for the right column.
            if (box.height() > 1)
                canvas.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), edge);
            canvas.fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), edge);
            if (box.width() > 1)
                canvas.fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), edge);
        } else {
            QPen pen = canvas.pen();
            pen.setJoinStyle(Qt::MiterJoin);
            canvas.setPen(pen);
            // drawRect strokes one pixel beyond the rectangle's size, so a column and a row are
            // taken off first. The brush set above fills the inside.
            canvas.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    // Leaves the painter without a filling brush, also when the box was empty; the brush it came
    // with is not restored.
    canvas.setBrush(QBrush(fill, Qt::NoBrush));
}

void DrawTextBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                 uint32_t penColour, std::string_view text)
{
    // Must be read before FillFramedBox, which replaces the pen with the outline's.
    const QColor textColour = canvas.pen().color();
    FillFramedBox(canvas, x, y, width, height, brushColour, penColour, 1);
    const QString qText = ToQString(text);
    const int32_t textWidth = MetricsOf(canvas).horizontalAdvance(qText);
    const QPen pen = canvas.pen();
    canvas.setPen(QPen(textColour));
    // Text wider than the box is not clipped but sticks out about equally on both sides.
    TextAtTop(canvas, x + width / 2 - textWidth / 2, y + 1, qText);
    canvas.setPen(pen);
}

// ---- Boxes with edges -----------------------------------------------------------

void Draw3DBox(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light,
               uint32_t dark, uint32_t fill, bool sunken)
{
    if (sunken)
        std::swap(light, dark);
    canvas.fillRect(PixelRect(x, y, x + width, y + height), ColorFromWin(fill));
    // The light sides run from the bottom left over the top left, and the dark ones start at the
    // top right. Since a line omits its end, the bottom left corner stays light and the top right
    // one is dark.
    LineWithColor(canvas, x, y + height, x, y, light);
    LineWithColor(canvas, x, y, x + width, y, light);
    LineWithColor(canvas, x + width, y, x + width, y + height, dark);
    LineWithColor(canvas, x + width, y + height, x, y + height, dark);
}

void DrawButtonFace(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t fill,
                    int32_t type)
{
    canvas.fillRect(PixelRect(x, y, x + width, y + height), ColorFromWin(fill));
    const int32_t r = x + width;
    const int32_t b = y + height;
    // Drawn clockwise from the top left, so each corner takes the colour of the side that starts
    // there.
    auto edges = [&](uint32_t top, uint32_t right, uint32_t bottom, uint32_t left) {
        LineWithColor(canvas, x, y, r, y, top);
        LineWithColor(canvas, r, y, r, b, right);
        LineWithColor(canvas, r, b, x, b, bottom);
        LineWithColor(canvas, x, b, x, y, left);
    };
    switch (type) {
    case 1: edges(clSilver, clWhite, clWhite, clGray); break;
    case 3: edges(clWhite, clWhite, clWhite, clWhite); break;
    case 4: edges(clBlack, clBlack, clBlack, clBlack); break;
    // Two rings with opposite shading: the outer one is light at the top and left, the inner one
    // at the right and bottom, which looks like a raised rim around a sunken face.
    case 5:
        LineWithColor(canvas, x, b - 1, x, y, clWhite);
        LineWithColor(canvas, x, y, r, y, clWhite);
        LineWithColor(canvas, r, y, r, b, clGray);
        LineWithColor(canvas, r, b, x, b, clGray);
        LineWithColor(canvas, x + 1, b - 2, x + 1, y + 1, clGray);
        LineWithColor(canvas, x + 1, y + 1, r - 2, y + 1, clGray);
        LineWithColor(canvas, r - 1, y + 1, r - 1, b - 1, clWhite);
        LineWithColor(canvas, r - 1, b - 1, x + 1, b - 1, clWhite);
        break;
    // Other types, 2 among them, get the plain fill without edges.
    default: break;
    }
}

void FillGridPattern(QPainter &dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type)
{
    // The tile repeats from the painter's brush origin, not from the rectangle's corner, so
    // neighbouring areas filled with one type line up.
    if (const QImage *tile = GridPattern(type))
        dc.fillRect(PixelRect(left, top, right, bottom), QBrush(*tile));
}

// ---- Selection handles ------------------------------------------------------------

void DrawSelectionHandles(QPainter &canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    QBrush brush = canvas.brush();
    brush.setStyle(Qt::SolidPattern);
    canvas.setBrush(brush);
    RasterModeGuard guard(canvas);
    // Handles are inverted, so drawing them again with the same arguments removes them. The guard
    // does not cover the pen and brush set above, which stay on the painter.
    canvas.setCompositionMode(QPainter::RasterOp_NotDestination);

    const int32_t c = x + width / 2;
    const int32_t m = y + height / 2;
    const int32_t r = x + width;
    const int32_t b = y + height;
    auto leftMiddle = [&] { InvertRect(canvas, x - 6, m - 3, x, m + 3); };
    auto rightMiddle = [&] { InvertRect(canvas, r, m - 3, r + 6, m + 3); };
    auto topMiddle = [&] { InvertRect(canvas, c - 3, y - 6, c + 3, y); };
    auto bottomMiddle = [&] { InvertRect(canvas, c - 3, b, c + 3, b + 6); };
    // Bits 2 and 4 ask for the full set and make the other bits irrelevant. Corners are drawn at
    // any size, the middle handles only along sides longer than 12 pixels.
    if (flags & (2 | 4)) {
        InvertRect(canvas, x - 6, y - 6, x, y);
        InvertRect(canvas, x - 6, b, x, b + 6);
        InvertRect(canvas, r, y - 6, r + 6, y);
        InvertRect(canvas, r, b, r + 6, b + 6);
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
    // Bit 8 selects all four middles, 32 left and right, 16 top and bottom, and 64 to 512 one side
    // each. Flags 16 + 64 give top, bottom and left. Testing the bits together draws a handle once
    // even if two of them ask for it; a second inversion would erase it.
    if (flags & (8 | 32 | 64))
        leftMiddle();
    if (flags & (8 | 32 | 128))
        rightMiddle();
    if (flags & (8 | 16 | 256))
        topMiddle();
    if (flags & (8 | 16 | 512))
        bottomMiddle();
}

// ---- Text and fonts -----------------------------------------------------------------

std::string FitTextToWidth(QPainter &canvas, std::string_view text, std::string_view suffix, int32_t width)
{
    const QString qText = ToQString(text);
    const QFontMetrics metrics = MetricsOf(canvas);
    // Text that fits comes back unchanged, without the suffix.
    if (metrics.horizontalAdvance(qText) <= width)
        return std::string(text);
    for (qsizetype n = 1; n <= qText.size(); ++n) {
        const QString part = qText.left(n);
        if (metrics.horizontalAdvance(part) > width)
            return FromQString(part) + std::string(suffix);
    }
    return std::string(text) + std::string(suffix);
}

void SetCanvasFont(QPainter &canvas, std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    // Makes up for the device's resolution, so that a size covers the same number of pixels
    // everywhere: size 12 stays 12 points at 96 dpi and becomes 6 at 192, both 16 pixels high.
    SetFont(canvas, face, RoundHalfEven(96.0 / DeviceDpi(canvas) * size), colour, style);
}

void SetCanvasFontDefault(QPainter &canvas, std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    SetCanvasFont(canvas, face, size, colour, style);
}

void ApplyFontSetting(QPainter &canvas, const TFontSetting &setting)
{
    // The setting's own scale applies here and the resolution is not evened out, so the pixel
    // height grows with the device's dpi.
    SetFont(canvas, setting.Name, RoundHalfEven(setting.Size * setting.Scale), setting.Color, setting.Style);
}

// ---- Music-font text ------------------------------------------------------------------

QString MusicFontText(std::string_view codes)
{
    QString text;
    text.reserve(qsizetype(codes.size()));
    // char may be signed, so the cast keeps codes above 127 from turning negative.
    for (char code : codes)
        text += MusicFontChar(uint8_t(code));
    return text;
}

void DrawSharpRow(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    // The flag chooses only the glyph; positions are the same either way, so a row of glyph 72
    // covers the places of the sharps.
    DrawAccidentalRow(canvas, x, y, count, scale, accidentals ? 71 : 72, SharpOffsets);
}

void DrawFlatRow(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    DrawAccidentalRow(canvas, x, y, count, scale, accidentals ? 70 : 72, FlatOffsets);
}

void DrawSharpRowAlt(QPainter &canvas, int32_t x, int32_t y, int32_t count, double scale, bool accidentals)
{
    // The same glyphs as DrawSharpRow, with the other table of heights.
    DrawAccidentalRow(canvas, x, y, count, scale, accidentals ? 71 : 72, SharpAltOffsets);
}
