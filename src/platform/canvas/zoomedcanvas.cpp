#include "platform/canvas/zoomedcanvas.h"

#include <QPainter>

QPainter *TZoomedBitmapCanvas::Painter()
{
    QPainter *painter = TBitmap_Canvas::Painter();
    if (painter && painter->transform() != transform_)
        painter->setTransform(transform_);
    return painter;
}
