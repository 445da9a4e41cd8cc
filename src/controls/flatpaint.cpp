#include "controls/flatpaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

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

// Copies (unscaled when the sizes agree) the source rectangle into the target;
// rectangles are left, top, right, bottom with right and bottom excluded.
void Blit(QPainter &p, const QImage &src, int sl, int st, int sr, int sb, int tl, int tt, int tr, int tb)
{
    if (tr <= tl || tb <= tt)
        return;
    p.drawImage(QRect(tl, tt, tr - tl, tb - tt), src, QRect(sl, st, sr - sl, sb - st));
}

}  // namespace

const QImage &GreenButtonBitmap()
{
    static const QImage image = BuildGreenButton();
    return image;
}

void DrawBitmapButtonFace(QImage &bitmap, int cellTop)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w <= 5 || h <= 5)
        return;
    const QImage &src = GreenButtonBitmap();
    const int a = cellTop;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Corners.
    Blit(p, src, 0, a, 2, a + 2, 0, 0, 2, 2);
    Blit(p, src, 24, a, 26, a + 2, w - 2, 0, w, 2);
    Blit(p, src, 0, a + 23, 2, a + 25, 0, h - 2, 2, h);
    Blit(p, src, 24, a + 23, 26, a + 25, w - 2, h - 2, w, h);
    // Side, top and bottom edges.
    Blit(p, src, 0, a + 2, 2, a + 3, 0, 2, 2, h - 2);
    Blit(p, src, 24, a + 2, 26, a + 3, w - 2, 2, w, h - 2);
    Blit(p, src, 2, a, 3, a + 2, 2, 0, w - 2, 2);
    Blit(p, src, 2, a + 23, 3, a + 25, 2, h - 2, w - 2, h);
    // Inside.
    Blit(p, src, 2, a + 2, 4, a + 4, 2, 2, w - 2, h - 2);
}

void DrawLineTo(QPainter &canvas, int x0, int y0, int x1, int y1)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        canvas.drawPoint(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DrawDotFrame(QPainter &canvas, const QColor &colour, int left, int top, int right, int bottom)
{
    canvas.save();
    canvas.setPen(QPen(colour, 1));
    for (int x = left; x <= right; ++x)
        if (x % 2 == 0) {
            canvas.drawPoint(x, top);
            canvas.drawPoint(x, bottom);
        }
    for (int y = top; y <= bottom; ++y)
        if (y % 2 == 0) {
            canvas.drawPoint(left, y);
            canvas.drawPoint(right, y);
        }
    canvas.restore();
}

QString FitText(const QFontMetrics &metrics, QString text, int w)
{
    if (metrics.horizontalAdvance(text) <= w)
        return text;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) >= w)
        text.chop(1);
    return text;
}
