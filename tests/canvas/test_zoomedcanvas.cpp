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

// Shrunk to less than a pixel a unit (a page on screen at a small zoom), a
// line one unit wide stays a pixel wide wherever it falls: a chord's stem, a
// bar line or a staff line never vanishes between pixel centres.
TEST(ZoomedBitmapSurface, AOnePixelLineStaysVisibleWhenShrunk)
{
    for (const double scale : {0.8, 0.45, 0.3, 0.17}) {
        SCOPED_TRACE(scale);
        QImage image = ImageAtDpi(120, 120, 96);
        TZoomedBitmapCanvas canvas(&image, QTransform::fromScale(scale, scale));
        canvas.SetPen(1, psSolid, 0);
        // Upright lines (stems) and level ones (staff lines) a unit apart from
        // each other's pixel grid positions.
        for (int i = 0; i < 12; ++i) {
            canvas.MoveTo(20 + 23 * i, 10);
            canvas.LineTo(20 + 23 * i, 200);
            canvas.MoveTo(10, 300 + 23 * i);
            canvas.LineTo(200, 300 + 23 * i);
        }
        canvas.EndPaint();
        for (int i = 0; i < 12; ++i) {
            const int x = int((20 + 23 * i) * scale), y = int((300 + 23 * i) * scale);
            if (x + 1 >= image.width() || y + 1 >= image.height())
                continue;
            const int middleY = int(100 * scale), middleX = int(100 * scale);
            EXPECT_TRUE(image.pixel(x, middleY) == Black || image.pixel(x + 1, middleY) == Black) << "upright " << i;
            EXPECT_TRUE(image.pixel(middleX, y) == Black || image.pixel(middleX, y + 1) == Black) << "level " << i;
        }
    }
}
