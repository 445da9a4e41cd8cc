/*
 * At scale 4, a 16x16 picture is drawn on 64x64 pixels and then reduced.
 */
#include "platform/canvas/supersampled.h"

#include "platform/canvas/surfaces.h"

QImage SupersampledPicture(QSize size, int scale, const std::function<void(TWOX_Canvas &)> &draw)
{
    QImage large(size * scale, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    large.setDotsPerMeterX(3780);   // 96 dpi
    large.setDotsPerMeterY(3780);
    {
        // The block ends the surface, and its painter with it, before large is read.
        TBitmap_Canvas canvas(&large);
        draw(canvas);
    }
    return large.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
