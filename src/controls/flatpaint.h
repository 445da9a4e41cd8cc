#pragma once
// Painting shared by the flat controls: the bitmap button face, pixel lines
// that leave out their end point, the dotted focus mark and caption fitting.
#include <QColor>
#include <QImage>
#include <QString>

class QFontMetrics;
class QPainter;

// The three 26 x 25 cells of the button face picture, one above the other:
// row 0 normal, row 25 lit (green tint), row 50 down.
const QImage &GreenButtonBitmap();

// Fills the whole bitmap with the face cell whose top row is cellTop, the
// 2-pixel border kept and the inside stretched. Bitmaps of 5 pixels or less
// in width or height are left unchanged.
void DrawBitmapButtonFace(QImage &bitmap, int cellTop);

// A one-pixel line from (x0, y0) towards (x1, y1); the end point is not drawn.
void DrawLineTo(QPainter &canvas, int x0, int y0, int x1, int y1);

// Every pixel with an even x on the rows top and bottom, and every pixel with
// an even y on the columns left and right.
void DrawDotFrame(QPainter &canvas, const QColor &colour, int left, int top, int right, int bottom);

// The text when it fits into w; otherwise shortened from its end until it is
// narrower than w (or empty). No ellipsis.
QString FitText(const QFontMetrics &metrics, QString text, int w);
