#pragma once
// Pictures drawn through the drawing surface at a multiple of their size and
// reduced smoothly, which gives the integer coordinates of the surface the
// soft edges of a small drawn picture.
#include <QImage>
#include <QSize>

#include <functional>

class TWOX_Canvas;

// A picture of the size on a transparent background: draw paints it at scale
// times the size on a 96-dpi bitmap surface, which is then reduced.
QImage SupersampledPicture(QSize size, int scale, const std::function<void(TWOX_Canvas &)> &draw);
