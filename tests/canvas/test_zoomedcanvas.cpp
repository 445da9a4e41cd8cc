// The zoomed bitmap surface: drawn on in the units of what it pictures, it
// fills the bitmap's pixels through its transform.
#include "canvas/pixels.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/zoomedcanvas.h"
#include "support/renderfixtures.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

TEST(ZoomedBitmapSurface, DrawsThroughItsTransformWhateverTheStateChanges)
{
    QImage image = ImageAtDpi(100, 100, 96);
    // Twice the size, shifted 10 pixels left and 20 up: the bitmap holds the
    // part of the picture from (5, 10) on.
    TZoomedBitmapCanvas canvas(&image, QTransform(2, 0, 0, 2, -10, -20));
    canvas.SetPen(1, psSolid, 0);
    canvas.SetBrush(bsSolid, 0);
    canvas.Rectangle(10, 20, 20, 30);
    canvas.SetBrush(bsSolid, 0);   // a state change between operations keeps the transform
    canvas.Rectangle(40, 40, 45, 45);
    canvas.EndPaint();
    EXPECT_EQ(InkBox(image.copy(0, 0, 60, 60)), QRect(10, 20, 20, 20));
    EXPECT_EQ(image.pixel(15, 25), Black);
    EXPECT_EQ(image.pixel(75, 65), Black);
    EXPECT_EQ(image.pixel(9, 19), White);
    EXPECT_EQ(image.pixel(45, 45), White);
}
