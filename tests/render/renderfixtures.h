#pragma once
// Shared helpers of the render tests: the program's fonts registered once,
// images of a given resolution and ink probes.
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
