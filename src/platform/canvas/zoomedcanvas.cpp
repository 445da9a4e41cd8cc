/*
 * Replaces the painter's transform instead of combining with it; a null painter passes through.
 */
#include "platform/canvas/zoomedcanvas.h"

#include <QPainter>

QPainter *TransformedPainter(QPainter *painter, const QTransform &transform)
{
    if (painter && painter->transform() != transform)
        painter->setTransform(transform);
    return painter;
}
