#pragma once
// Shared helpers of the drawing tests: the program's fonts registered once,
// images of a given resolution, ink probes and picture strips.
#include <QColor>
#include <QImage>
#include <QRect>

// Registers the music fonts of the source tree (or of the staged program
// folder) and the text-face substitutes once; true when the six music faces
// are available.
bool RegisterTestFonts();

// A white RGB32 image whose resolution is dpi dots per inch.
QImage ImageAtDpi(int width, int height, int dpi);

// The bounding box of all pixels that differ from the background colour;
// an empty rectangle when there are none.
QRect InkBox(const QImage &image, QColor background = Qt::white);

// A picture strip of columns x rows cells of the size, each cell filled with
// a colour of its own: red 20 x column, green 20 x row, blue 200.
QImage CellStrip(int columns, int rows, int cellWidth, int cellHeight);
