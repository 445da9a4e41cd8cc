#pragma once
// Painting shared by the flat controls, on the drawing surface: the bitmap
// button face, the dotted focus mark, the control's font and caption fitting.
#include "controls/controlstyle.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

class QFont;
class QPalette;
class QFontMetrics;
class TWOX_Canvas;

// The font as the controls write with it: its size in pixels of the screen
// (points x 96 / 72), so that text measures the same on every surface, and
// "MS Sans Serif" becomes the desktop's sans face. Forms take the
// application font, so the size follows the desktop's.
QFont ControlFont(const QFont &font);

// The three 26 x 25 cells of the button face picture, one above the other:
// row 0 normal, row 25 lit, row 50 down, in the palette's colours (the face,
// the highlight for the lit face, the face darkened towards its text for the
// down face); at scale 2 twice as large.
const QImage &ButtonFaceCells(const TControlColors &colours, int scale = 1);
// The face colour in the middle of a cell, on which its caption is written.
uint32_t ButtonFaceColour(const TControlColors &colours, int cellTop);

// A button face of the size from the cell whose top row is cellTop: the
// 2-pixel border kept, the edges and the inside stretched without smoothing.
// At scale 2 the face has twice the size, for a device pixel ratio of 2.
// Faces of 5 pixels or less in width or height are null images.
QImage BitmapButtonFace(int width, int height, int cellTop, const TControlColors &colours, int scale = 1);
// The face drawn at (0, 0) or (x, y); small faces leave the canvas unpainted.
void DrawBitmapButtonFace(TWOX_Canvas &canvas, int width, int height, int cellTop, const TControlColors &colours,
                          int scale = 1);
void DrawBitmapButtonFaceAt(TWOX_Canvas &canvas, int x, int y, int width, int height, int cellTop,
                            const TControlColors &colours, int scale = 1);

// A button face at (x, y): the bitmap face (down, else lit, else normal) when
// both sides exceed 9 pixels, else the small drawn face with its corner pixels
// left out (pressed, else lit, else normal colours); then the caption centred
// without its first "&" and shortened from its end to the face, or for "-" a
// minus bar in the face's text colour.
void DrawFlatButton(TWOX_Canvas &canvas, int x, int y, int width, int height, const std::string &caption, bool lit,
                    bool pressed, bool down, bool enabled, const TControlColors &colours, int scale = 1);

// A line from (x0, y0) to (x1, y1) in the canvas's current pen.
void Line(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Every pixel with an even x on the rows top and bottom, and every pixel with
// an even y on the columns left and right, in the colour ($00BBGGRR). The
// controls mark the focus with DrawFocusMark instead.
void DrawDotFrame(TWOX_Canvas &canvas, uint32_t colour, int left, int top, int right, int bottom);

// Puts the control's font (face, size in pixels or to the nearest point,
// bold, italic, underline, strike-out) and the colour on the canvas.
void SetControlFont(TWOX_Canvas &canvas, const QFont &font, uint32_t colour);

// The text when it fits into w; otherwise shortened from its end until it is
// narrower than w (or empty). No ellipsis.
QString FitText(const QFontMetrics &metrics, QString text, int w);
// The same, measured on the canvas with its font.
std::string FitText(TWOX_Canvas &canvas, std::string text, int w);

// A caption as shown: "&&" stands for "&", and the character after the
// first single "&" is the accelerator, shown underlined.
struct TShownCaption {
    std::string Before, Accelerator, After;
    std::string Whole() const { return Before + Accelerator + After; }
};
TShownCaption ShownCaption(const QString &caption);
// The caption with its top-left corner at (x, y) (with baseline set, its
// baseline at y), background not filled, the accelerator underlined, in the
// canvas's font; the alignment is left at left and top.
void DrawAcceleratedCaption(TWOX_Canvas &canvas, int x, int y, const QString &caption, bool baseline = false);
