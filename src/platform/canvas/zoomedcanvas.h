#pragma once
// Surfaces drawn on in the units of what they picture: the painter maps them
// to the target's pixels through a transform (a zoom, the screen's pixel
// ratio, the shift to the part of a page a bitmap holds, a page's units to a
// printer's or a picture file's).
#include "platform/canvas/surfaces.h"

#include <QTransform>

#include <cmath>

// The painter with the transform set, when it has another one.
QPainter *TransformedPainter(QPainter *painter, const QTransform &transform);

// Any of the surfaces over its target, drawn on through the transform.
template <class TSurface, class TTarget>
class TTransformedCanvas : public TSurface {
public:
    TTransformedCanvas(TTarget *target, const QTransform &transform) : TSurface(target), transform_(transform) {}
    const QTransform &Transform() const { return transform_; }

protected:
    QPainter *Painter() override { return TransformedPainter(TSurface::Painter(), transform_); }

private:
    QTransform transform_;
};

class TZoomedBitmapCanvas : public TTransformedCanvas<TBitmap_Canvas, QImage> {
public:
    using TTransformedCanvas::TTransformedCanvas;
    // Its pixels are the picture's: what shrinks to less than one is drawn
    // a pixel wide.
    double PixelsPerUnit() const override { return std::abs(Transform().m22()); }
    double PixelRowOrigin() const override { return Transform().dy(); }
};
