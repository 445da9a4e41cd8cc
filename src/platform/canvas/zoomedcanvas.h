#pragma once
// A bitmap surface drawn on in the units of what it pictures: the painter
// maps them to the bitmap's pixels through a transform (a zoom, the screen's
// pixel ratio, the shift to the part of a page the bitmap holds).
#include "platform/canvas/surfaces.h"

#include <QTransform>

class TZoomedBitmapCanvas : public TBitmap_Canvas {
public:
    TZoomedBitmapCanvas(QImage *bitmap, const QTransform &transform) : TBitmap_Canvas(bitmap), transform_(transform) {}

protected:
    QPainter *Painter() override;

private:
    QTransform transform_;
};
