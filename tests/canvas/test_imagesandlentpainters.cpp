// Pictures drawn at their own size, and the surfaces over a painter Qt lends:
// a view's to its item delegate, a control's to the widget style.
#include "foundation/colors.h"
#include "platform/canvas/canvasdelegate.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/renderfixtures.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every pixel of the picture a colour of its own.
QImage Numbered(int width, int height)
{
    // In the 20 x 12 picture used here red reaches 19 * 9 = 171 and green 11 * 9 = 99, so nothing
    // wraps and a shift by one pixel shows as a wrong colour. Blue stays at 200, so no pixel is
    // white and each one counts as ink.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 9, y * 9, 200));
    return picture;
}

QRect BoxOf(const TRect &r)
{
    // The right and bottom of a TRect lie just outside it, so the plain difference is the size:
    // 0,10 to 60,20 is 60 wide and 10 high.
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

TEST(DrawingSurface, DrawImageSetsThePictureOrItsPartPixelForPixel)
{
    const QImage picture = Numbered(20, 12);
    QImage doubled = picture;
    doubled.setDevicePixelRatio(2);
    // The part 15,-3 to 40,5 is cut to 15,0 to 20,5, and its first remaining pixel lands at x, y
    // itself, not three rows lower for the rows cut off. In the last case the position 3,4 is in
    // units, which at ratio 2 is pixel 6,8, while the picture of the same ratio still lands pixel
    // for pixel.
    const struct {
        const char *name;
        double targetRatio;
        int x, y;
        QImage picture;
        TRect part;
        QRect from;   // the picture's pixels that land
        QPoint at;    // where they land on the target, in pixels
        const char *line;
    } cases[] = {
        {"whole", 1, 5, 6, picture, {0, 0, 20, 12}, {0, 0, 20, 12}, {5, 6}, "DrawImage 5,6 image=20x12#"},
        {"part", 1, 5, 6, picture, {4, 2, 10, 9}, {4, 2, 6, 7}, {5, 6}, "part=4,2 10,9"},
        {"part beyond the picture", 1, 0, 0, picture, {15, -3, 40, 5}, {15, 0, 5, 5}, {0, 0}, "part=15,0 20,5"},
        {"at the target's ratio", 2, 3, 4, doubled, {0, 0, 20, 12}, {0, 0, 20, 12}, {6, 8}, "ratio=2"},
    };
    for (const auto &c : cases) {
        QImage target = ImageAtDpi(60, 40, 96);
        target.setDevicePixelRatio(c.targetRatio);
        {
            // The canvas lives only in this block, so it is finished with the image before the
            // image is changed and read below.
            TBitmap_Canvas canvas(&target);
            EXPECT_EQ(canvas.DevicePixelRatio(), c.targetRatio) << c.name;
            canvas.DrawImagePart(c.x, c.y, c.picture, c.part);
        }
        // The checks below count in pixels, so the ratio is taken off again.
        target.setDevicePixelRatio(1);
        EXPECT_EQ(InkBox(target), QRect(c.at, c.from.size())) << c.name;
        EXPECT_EQ(target.copy(QRect(c.at, c.from.size())), picture.copy(c.from)) << c.name;

        TRecording_Canvas recording;
        EXPECT_EQ(recording.DevicePixelRatio(), 1);
        // The recording has ratio 1 itself, so for the doubled picture its smaller box can come
        // only from the picture's own ratio.
        recording.DrawImagePart(c.x, c.y, c.picture, c.part);
        ASSERT_EQ(recording.Operations().size(), 1u) << c.name;
        EXPECT_NE(recording.Operations()[0].Line.find(c.line), std::string::npos)
            << c.name << ": " << recording.Operations()[0].Line;
        // The box in units: the pixels landed divided by the ratio.
        const QRect landed(c.at / c.targetRatio, c.from.size() / c.targetRatio);
        // For the doubled picture, pixel 6,8 and 20 x 12 pixels are halved to a box at 3,4 of 10 x
        // 6 units.
        EXPECT_EQ(BoxOf(recording.InkBox()), landed) << c.name;
    }

    // An empty part, or one wholly beside the picture, draws nothing.
    for (const TRect part : {TRect{5, 5, 5, 9}, TRect{30, 0, 40, 5}}) {
        // The first part has no width and the second begins at column 30, right of the picture's
        // 20 columns. The recording must hold no operation at all, not one with an empty box.
        QImage target = ImageAtDpi(30, 30, 96);
        {
            TBitmap_Canvas canvas(&target);
            canvas.DrawImagePart(0, 0, picture, part);
        }
        EXPECT_TRUE(InkBox(target).isEmpty());
        TRecording_Canvas recording;
        recording.DrawImagePart(0, 0, picture, part);
        EXPECT_TRUE(recording.Operations().empty());
    }
}

TEST(DrawingSurface, ALentPainterIsDrawnOnAndLeftAsItCame)
{
    QImage target = ImageAtDpi(40, 40, 96);
    target.setDevicePixelRatio(2);
    QPainter painter(&target);
    // These settings differ from those made on the canvas below, so one that leaks back shows:
    // green against red, 17 points against 30, plain drawing against XOR.
    painter.translate(5, 5);
    painter.setPen(QColor(Qt::green));
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 17));
    {
        // The end of this block matters: the checks after it look at what the painter has once the
        // canvas is gone.
        TLent_Canvas canvas(&painter);
        EXPECT_EQ(canvas.CanvasKind(), ckVcl);
        EXPECT_EQ(canvas.DevicePixelRatio(), 2);
        canvas.SetPen(1, psSolid, clRed);
        canvas.SetBrush(bsSolid, clBlue);
        canvas.SetROP2(r2XorPen);
        canvas.SetFont("Arial", 30, clBlack, fsBold);
        canvas.Rectangle(0, 0, 10, 10);   // in the painter's coordinates: pixels 10 to 29
    }
    EXPECT_TRUE(painter.isActive());
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.font().pointSize(), 17);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    // The painter's transform holds only the shift; the scaling by the ratio 2 is not part of it.
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(5, 5));
    // The painter is ended first, because the image under it is changed and read next.
    painter.end();
    target.setDevicePixelRatio(1);
    // The shift moves the rectangle to 5 to 15 units, which at ratio 2 is pixel 10 up to but not
    // including 30.
    EXPECT_EQ(InkBox(target), QRect(10, 10, 20, 20));

    // No painter, or one not begun: nothing to draw on, and nothing breaks.
    QPainter idle;
    for (QPainter *lent : {static_cast<QPainter *>(nullptr), &idle}) {
        TLent_Canvas canvas(lent);
        canvas.SetBrush(bsSolid, clBlue);
        canvas.FillRect(TRect{0, 0, 5, 5});
    }
}

namespace {

// Rows filled in blue with a black bar 4 pixels in, as the recording shows.
class TBarRows : public TCanvasItemDelegate {
public:
    using TCanvasItemDelegate::TCanvasItemDelegate;
    void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        canvas.SetBrush(bsSolid, clBlue);
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to reach the outer
        // edge that TRect holds.
        canvas.FillRect(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        canvas.SetBrush(bsSolid, clBlack);
        // The bar grows by 6 pixels a row, so a row painted with the wrong index is noticed: 6
        // wide in row 0, 12 in row 1.
        canvas.FillRect(TRect{r.left() + 4, r.top() + 2, r.left() + 4 + 6 * (index.row() + 1), r.top() + 6});
    }
    // The fixed height of 10 puts row n at n * 10, which the test counts on when it picks its
    // pixels.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {60, 10}; }
};

}  // namespace

TEST(DrawingSurface, AnItemDelegateDrawsItsRowsThroughTheSurface)
{
    QListWidget list;
    list.setFrameShape(QFrame::NoFrame);
    list.resize(80, 60);
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    // The view does not take ownership of a delegate, so the list is passed as its parent and
    // deletes it.
    list.setItemDelegate(new TBarRows(&list));
    list.show();
    // Converted to a format without alpha, so that pixel() can be compared with the opaque values
    // of qRgb.
    const QImage shown = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < 2; ++row) {
        const int top = row * 10;
        EXPECT_EQ(shown.pixel(1, top + 1), qRgb(0, 0, 255)) << row;
        EXPECT_EQ(shown.pixel(4, top + 3), qRgb(0, 0, 0)) << row;
        // The first pixel right of the bar: it covers 4 to 9 in row 0, so 10 is blue again, and 4
        // to 15 in row 1, so 16 is.
        EXPECT_EQ(shown.pixel(4 + 6 * (row + 1), top + 3), qRgb(0, 0, 255)) << row;
    }

    TRecording_Canvas recording;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 10, 60, 10);
    // The same painting code runs without a view. Row 1 at top 10 gives a bar from 4,12 to 4 + 6 *
    // 2 = 16 and 10 + 6 = 16. The recorded colours have blue in the high byte, so clBlue reads
    // $FF0000.
    static_cast<TBarRows *>(list.itemDelegate())->PaintItem(recording, option, list.model()->index(1, 0));
    EXPECT_EQ(recording.Text(), "FillRect 0,10 60,20 brush=solid,$FF0000\n"
                                "FillRect 4,12 16,16 brush=solid,$000000\n");
}

TEST(DrawingSurface, TheStylePainterIsTheSurfacesWithItsPen)
{
    QImage target = ImageAtDpi(40, 40, 96);
    {
        TVcl_Canvas canvas(&target);
        canvas.SetPenColor(clRed);
        // The pen colour was set on the surface before anything was drawn, and the painter handed
        // out must already carry it.
        QPainter *painter = canvas.StylePainter();
        ASSERT_NE(painter, nullptr);
        EXPECT_EQ(painter->pen().color(), QColor(Qt::red));
        EXPECT_TRUE(painter->testRenderHint(QPainter::SmoothPixmapTransform));
        QStyleOption option;
        option.rect = QRect(0, 0, 20, 20);
        option.palette = QApplication::palette();
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter);
        // The surface goes on drawing on the same painter.
        canvas.SetBrush(bsSolid, clBlue);
        canvas.FillRect(TRect{30, 30, 35, 35});
    }
    // The arrow's shape is up to the style, so the test asks only for some ink within its box.
    EXPECT_FALSE(InkBox(target.copy(0, 0, 20, 20)).isEmpty());
    EXPECT_EQ(target.pixel(32, 32), qRgb(0, 0, 255));
}
