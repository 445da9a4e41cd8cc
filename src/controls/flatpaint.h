#pragma once
// Painting shared by the flat controls, on the drawing surface: the bitmap
// button face, the dotted focus mark, the control's font and caption fitting.
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

class QFont;
class QFontMetrics;
class TWOX_Canvas;

// The three 26 x 25 cells of the button face picture, one above the other:
// row 0 normal, row 25 lit (green tint), row 50 down.
const QImage &GreenButtonBitmap();

// A button face of the size from the cell whose top row is cellTop: the
// 2-pixel border kept, the edges and the inside stretched. Faces of 5 pixels
// or less in width or height are null images.
QImage BitmapButtonFace(int width, int height, int cellTop);
// The face drawn at (0, 0); small faces leave the canvas unpainted.
void DrawBitmapButtonFace(TWOX_Canvas &canvas, int width, int height, int cellTop);

// Every pixel with an even x on the rows top and bottom, and every pixel with
// an even y on the columns left and right, in the colour ($00BBGGRR).
void DrawDotFrame(TWOX_Canvas &canvas, uint32_t colour, int left, int top, int right, int bottom);

// Puts the control's font (face, size in pixels or to the nearest point,
// bold, italic, underline, strike-out) and the colour on the canvas.
void SetControlFont(TWOX_Canvas &canvas, const QFont &font, uint32_t colour);

// The text when it fits into w; otherwise shortened from its end until it is
// narrower than w (or empty). No ellipsis.
QString FitText(const QFontMetrics &metrics, QString text, int w);
