#include "controls/flatpaint.h"

#include "foundation/codepage.h"
#include "platform/canvas/canvas.h"

#include <QFont>
#include <QFontMetrics>

#include <cmath>

namespace {

constexpr int CellW = 26;
constexpr int CellH = 25;

// One face cell: a dark outer ring, a light inner ring, corner pixels
// softened, and a flat inside in the face colour.
void PaintCell(QImage &image, int top, QColor face, QColor outer, QColor inner)
{
    for (int y = 0; y < CellH; ++y)
        for (int x = 0; x < CellW; ++x) {
            const bool edge = x == 0 || y == 0 || x == CellW - 1 || y == CellH - 1;
            const bool ring = x == 1 || y == 1 || x == CellW - 2 || y == CellH - 2;
            QColor c = edge ? outer : ring ? inner : face;
            const bool corner = (x == 0 || x == CellW - 1) && (y == 0 || y == CellH - 1);
            if (corner)
                c = QColor((outer.red() + face.red()) / 2, (outer.green() + face.green()) / 2,
                           (outer.blue() + face.blue()) / 2);
            image.setPixelColor(x, top + y, c);
        }
}

QImage BuildGreenButton()
{
    QImage image(CellW, 3 * CellH, QImage::Format_RGB32);
    PaintCell(image, 0, QColor(0xEC, 0xEB, 0xE8), QColor(0x94, 0x9D, 0xA0), QColor(0xFB, 0xFB, 0xFA));
    PaintCell(image, 25, QColor(0xDA, 0xF0, 0xD2), QColor(0x5E, 0x9A, 0x56), QColor(0xF2, 0xFB, 0xEF));
    PaintCell(image, 50, QColor(0xC8, 0xC8, 0xC4), QColor(0x70, 0x76, 0x78), QColor(0xB4, 0xB4, 0xB0));
    return image;
}

// The source pixel of target pixel t on a face side of size pixels, for a
// cell side of cell pixels: two border pixels at each end are kept, and
// between them a strip of stretch source pixels (from the cell's third
// pixel) is stretched, each target pixel taking the source pixel under its
// centre.
int SourcePixel(int t, int size, int cell, int stretch)
{
    if (t < 2)
        return t;
    if (t >= size - 2)
        return cell - (size - t);
    return 2 + (stretch * (t - 2) * 2 + stretch) / (2 * (size - 4));
}

}  // namespace

const QImage &GreenButtonBitmap()
{
    static const QImage image = BuildGreenButton();
    return image;
}

QImage BitmapButtonFace(int w, int h, int cellTop)
{
    if (w <= 5 || h <= 5)
        return {};
    const QImage &cells = GreenButtonBitmap();
    QImage face(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const bool innerRow = y >= 2 && y < h - 2;
        for (int x = 0; x < w; ++x) {
            const bool innerColumn = x >= 2 && x < w - 2;
            // The edges stretch a strip of one pixel, the inside one of two.
            const int sx = SourcePixel(x, w, CellW, innerRow ? 2 : 1);
            const int sy = SourcePixel(y, h, CellH, innerColumn ? 2 : 1);
            face.setPixel(x, y, cells.pixel(sx, cellTop + sy));
        }
    }
    return face;
}

void DrawBitmapButtonFace(TWOX_Canvas &canvas, int w, int h, int cellTop)
{
    const QImage face = BitmapButtonFace(w, h, cellTop);
    if (!face.isNull())
        canvas.StretchDraw(TRect{0, 0, w, h}, face);
}

void DrawDotFrame(TWOX_Canvas &canvas, uint32_t colour, int left, int top, int right, int bottom)
{
    for (int x = left; x <= right; ++x)
        if (x % 2 == 0) {
            canvas.SetPixel(x, top, colour);
            canvas.SetPixel(x, bottom, colour);
        }
    for (int y = top; y <= bottom; ++y)
        if (y % 2 == 0) {
            canvas.SetPixel(left, y, colour);
            canvas.SetPixel(right, y, colour);
        }
}

void SetControlFont(TWOX_Canvas &canvas, const QFont &font, uint32_t colour)
{
    canvas.SetFontName(FromQString(font.family()));
    if (font.pixelSize() > 0)
        canvas.SetFontHeight(font.pixelSize());
    else
        canvas.SetFontSize(int32_t(std::nearbyint(font.pointSizeF())));
    canvas.SetFontStyle(uint8_t((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                                (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0)));
    canvas.SetFontColor(colour);
}

QString FitText(const QFontMetrics &metrics, QString text, int w)
{
    if (metrics.horizontalAdvance(text) <= w)
        return text;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) >= w)
        text.chop(1);
    return text;
}
