/*
 * Checks the drawing calls of TWOX_Canvas by their exact results: pixels in a bitmap, recorded
 * text positions, and the pen, brush and raster state a call leaves behind. Pixel tests start from
 * a plain or patterned QImage, draw through a TBitmap_Canvas, call EndPaint and only then read the
 * image. When a test needs only the picture, Painted does this on its own copy; when it also
 * checks canvas state, it holds the canvas itself. Text measuring and key signatures use a
 * TRecording_Canvas, whose list of operations is examined instead of pixels. The picture-cell
 * tests add a temporary folder in which strip files are written before they are loaded.
 */
#include "canvas/pixels.h"
#include "foundation/colors.h"
#include "foundation/graficlib.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/renderfixtures.h"

#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// QImage::pixel returns 0xAARRGGBB, so the opaque alpha byte FF belongs to the expected value;
// without it the comparisons would fail.
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

QImage Blank(int width = 60, int height = 60)
{
    return ImageAtDpi(width, height, 96);
}

// Every pixel a different colour, so that an inverted pixel is recognised.
QImage Patterned(int width = 60, int height = 60)
{
    // qRgb keeps the low eight bits of each channel, so wider images wrap: x = 79 gives 316,
    // stored as 60. The pattern only has to be compared with itself at the same position, so the
    // wrap does no harm.
    QImage image = Blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) % 256));
    return image;
}

// Compares the 24 colour bits only, because the alpha byte need not be inverted with them. Pixel
// (10, 12) of the pattern is (40, 48, 22) and must become (215, 207, 233). A value never equals
// its own complement, so an untouched pixel cannot pass.
bool Inverted(const QImage &before, const QImage &after, int x, int y)
{
    return (after.pixel(x, y) & 0xFFFFFF) == (~before.pixel(x, y) & 0xFFFFFF);
}

// The pixels in which two images differ.
std::vector<QPoint> Changed(const QImage &a, const QImage &b)
{
    // Walks the area of the first image, so the second must be at least as large. Alpha counts
    // here, unlike in Inverted, and the points come out row by row.
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                points.emplace_back(x, y);
    return points;
}

// Takes the image by value, so the caller's copy stays as the "before" picture; QImage detaches
// its shared data when it is written to.
template <class Draw> QImage Painted(QImage image, Draw draw)
{
    TBitmap_Canvas canvas(&image);
    draw(canvas);
    // The return value is built before the canvas is destroyed, so painting has to be ended here
    // and not left to the destructor.
    canvas.EndPaint();
    return image;
}

}  // namespace

TEST(CanvasLines, AThinLineCoversItsStartButNotItsEndInEitherDirection)
{
    const QImage image = Painted(Blank(), [](TWOX_Canvas &c) {
        c.DrawLine(2, 5, 10, 5, clRed);
        c.DrawLine(10, 7, 2, 7, clBlue);
        c.DrawLine(20, 2, 20, 9, clRed);
        // Start and end coincide, and since the end is left out nothing at all is drawn.
        c.DrawLine(30, 30, 30, 30, clRed);
        c.DrawLine(50, 40, 40, 45, clBlue);   // steep slopes too: the end is left out
    });
    EXPECT_EQ(image.pixel(2, 5), Red);
    EXPECT_EQ(image.pixel(9, 5), Red);
    EXPECT_EQ(image.pixel(10, 5), White);
    EXPECT_EQ(image.pixel(10, 7), Blue);
    EXPECT_EQ(image.pixel(3, 7), Blue);
    EXPECT_EQ(image.pixel(2, 7), White);
    EXPECT_EQ(image.pixel(20, 2), Red);
    EXPECT_EQ(image.pixel(20, 8), Red);
    EXPECT_EQ(image.pixel(20, 9), White);
    EXPECT_EQ(image.pixel(30, 30), White);
    EXPECT_EQ(image.pixel(5, 6), White);
    EXPECT_EQ(image.pixel(50, 40), Blue);
    EXPECT_EQ(image.pixel(40, 45), White);
}

// One step is made per pixel along the longer axis, and the other coordinate is rounded to the
// nearest pixel. From (0, 0) to (4, 2) the exact y values are 0, 0.5, 1 and 1.5, and the halves go
// to the larger y, giving 0, 1, 1, 2. From (5, 5) to (0, 3) they are 5, 4.6, 4.2, 3.8 and 3.4,
// giving 5, 5, 4, 4, 3.
TEST(CanvasLines, ThinLinesTakeTheSteppedPixels)
{
    // Each line's pixels, from the start, the end left out.
    const struct {
        int x0, y0, x1, y1;
        std::vector<QPoint> pixels;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {7, 10, 10, 3, {{7, 10}, {7, 9}, {8, 8}, {8, 7}, {9, 6}, {9, 5}, {10, 4}}},
        {5, 5, 0, 3, {{5, 5}, {4, 5}, {3, 4}, {2, 4}, {1, 3}}},
    };
    for (const auto &c : cases) {
        const QImage image = Painted(Blank(20, 20), [&](TWOX_Canvas &canvas) {
            canvas.DrawLine(c.x0, c.y0, c.x1, c.y1, clBlack);
        });
        std::vector<QPoint> inked;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (image.pixel(x, y) == Black)
                    inked.emplace_back(x, y);
        // The table lists pixels in drawing order while the scan above finds them by row and then
        // column, so the expected points are sorted the same way before the vectors are compared.
        std::vector<QPoint> expected = c.pixels;
        std::sort(expected.begin(), expected.end(),
                  [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
        EXPECT_EQ(inked, expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(CanvasLines, WidthZeroDrawsLikeWidthOne)
{
    const auto line = [](int width) {
        return Painted(Blank(), [width](TWOX_Canvas &c) { c.DrawLineWidth(5, 10, 40, 10, clBlack, width); });
    };
    EXPECT_EQ(line(0), line(1));
    EXPECT_EQ(line(-3), line(1));
    // A width of 5 spreads two pixels to each side of y = 10, covering rows 8 to 12.
    const QImage wide = line(5);
    EXPECT_EQ(wide.pixel(20, 8), Black);
    EXPECT_EQ(wide.pixel(20, 12), Black);
    EXPECT_EQ(wide.pixel(20, 15), White);
}

TEST(CanvasLines, LinesFollowTheRasterOperation)
{
    const QImage before = Patterned();
    const QImage after = Painted(before, [](TWOX_Canvas &c) {
        // r2Not depends on the destination alone, so the red passed to DrawLine must not show up.
        // The end pixel stays out in this mode too.
        c.SetROP2(r2Not);
        c.DrawLine(5, 5, 15, 5, clRed);
    });
    EXPECT_TRUE(Inverted(before, after, 5, 5));
    EXPECT_TRUE(Inverted(before, after, 14, 5));
    EXPECT_EQ(after.pixel(15, 5), before.pixel(15, 5));
}

// Drawing the same frame twice must give back the original, which works only if one call touches
// each pixel an odd number of times. A corner drawn by both of its edges would be inverted twice
// and seem untouched.
TEST(CanvasXor, FrameRectXorInvertsEachFramePixelOnceAndTwiceRestores)
{
    const QImage before = Patterned();
    QImage image = before;
    TBitmap_Canvas canvas(&image);
    canvas.FrameRectXor(10, 12, 20, 15, 0xFF0000);
    canvas.EndPaint();
    EXPECT_EQ(canvas.ROP2(), r2Not);   // left set
    EXPECT_EQ(canvas.PenWidth(), 1);
    // Every pixel of the outline from (10, 12) to (30, 27), corners included.
    std::vector<QPoint> outline;
    // Right and bottom edges are inclusive: 10 + 20 = 30 and 12 + 15 = 27. The rows give 2 * 21
    // points and the columns, which skip the corners, 2 * 14, so 70 points without duplicates.
    for (int x = 10; x <= 30; ++x)
        outline.insert(outline.end(), {QPoint(x, 12), QPoint(x, 27)});
    for (int y = 13; y < 27; ++y)
        outline.insert(outline.end(), {QPoint(10, y), QPoint(30, y)});
    const std::vector<QPoint> changed = Changed(before, image);
    // Equal counts, together with every outline point being inverted, prove that no pixel off the
    // outline changed.
    EXPECT_EQ(changed.size(), outline.size());
    for (const QPoint &pt : outline)
        EXPECT_TRUE(Inverted(before, image, pt.x(), pt.y())) << pt.x() << "," << pt.y();

    // The canvas is used again after EndPaint, so a further drawing call has to resume painting on
    // the same image.
    canvas.FrameRectXor(10, 12, 20, 15, 0xFF0000);
    canvas.EndPaint();
    EXPECT_EQ(image, before);
}

TEST(CanvasXor, SelectionHandlesByFlagsAndSize)
{
    const QImage before = Patterned(80, 80);
    const auto handles = [&](int size, uint32_t flags) {
        return Painted(before, [=](TWOX_Canvas &c) { c.DrawSelectionHandles(30, 30, size, size, flags); });
    };
    // Probes at the centre of each handle around a rectangle at (30, 30).
    const auto probe = [&](const QImage &image, int size) {
        // Handles lie outside the rectangle with their centres 3 pixels from its edges. For size
        // 20 the right and bottom probes are at 53 and the middle ones at 40.
        const int r = 30 + size, b = 30 + size, c = 30 + size / 2;
        return std::vector<bool>{
            Inverted(before, image, 27, 27), Inverted(before, image, r + 3, 27),   // top corners
            Inverted(before, image, 27, b + 3), Inverted(before, image, r + 3, b + 3),
            Inverted(before, image, 27, c), Inverted(before, image, r + 3, c),   // left, right middle
            Inverted(before, image, c, 27), Inverted(before, image, c, b + 3),   // top, bottom middle
        };
    };
    using V = std::vector<bool>;
    // With flag 2 the size decides: at 10 only the corners appear, at 20 the middles of the sides
    // as well. Flag 8 gives the middles alone, and 64 | 512 picks the left and bottom ones.
    EXPECT_EQ(probe(handles(10, 2), 10), (V{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(probe(handles(20, 2), 20), (V{true, true, true, true, true, true, true, true}));
    EXPECT_EQ(probe(handles(20, 8), 20), (V{false, false, false, false, true, true, true, true}));
    EXPECT_EQ(probe(handles(20, 64 | 512), 20), (V{false, false, false, false, true, false, false, true}));
    // Each handle is 6 by 6 pixels, so four corners change 144 pixels; overlapping handles or
    // stray pixels would alter the count.
    EXPECT_EQ(Changed(before, handles(10, 2)).size(), 4u * 36u);

    QImage image = before;
    TBitmap_Canvas canvas(&image);
    // The second call erases the first by inverting again. The checks after it pin the pen, brush
    // and raster operation that callers find afterwards.
    canvas.DrawSelectionHandles(30, 30, 20, 20, 4);
    canvas.DrawSelectionHandles(30, 30, 20, 20, 4);
    canvas.EndPaint();
    EXPECT_EQ(canvas.PenColor(), clBlack);
    EXPECT_EQ(canvas.PenWidth(), 1);
    EXPECT_EQ(canvas.BrushStyle(), bsSolid);
    EXPECT_EQ(canvas.ROP2(), r2Not);
    EXPECT_EQ(image, before);
}

TEST(CanvasBoxes, FillFramedBoxFramesInsideTheRectangleAndLeavesTheBrushClear)
{
    QImage image = Blank();
    TBitmap_Canvas canvas(&image);
    // The box covers x 10 to 29 and y 10 to 19, frame included, so the pixels at x = 30 and y = 20
    // must stay white.
    canvas.FillFramedBox(10, 10, 20, 10, clRed, clBlue, 1);
    canvas.EndPaint();
    EXPECT_EQ(canvas.BrushStyle(), bsClear);
    EXPECT_EQ(image.pixel(10, 10), Blue);
    EXPECT_EQ(image.pixel(29, 19), Blue);
    EXPECT_EQ(image.pixel(15, 15), Red);
    EXPECT_EQ(image.pixel(30, 15), White);
    EXPECT_EQ(image.pixel(15, 20), White);
}

TEST(CanvasBoxes, ButtonFaceEdgesByType)
{
    const auto face = [](int type) {
        return Painted(Blank(), [type](TWOX_Canvas &c) { c.DrawButtonFace(10, 10, 20, 20, clRed, type); });
    };
    const QImage fillOnly = face(2);
    EXPECT_EQ(fillOnly.pixel(10, 10), Red);
    EXPECT_EQ(fillOnly.pixel(29, 29), Red);
    EXPECT_EQ(fillOnly.pixel(30, 20), White);
    // An unknown type falls back to the plain fill without edges.
    EXPECT_EQ(face(99), fillOnly);

    const QImage raised = face(1);
    EXPECT_EQ(raised.pixel(15, 10), qRgb(192, 192, 192));   // top silver
    EXPECT_EQ(raised.pixel(30, 15), White);                 // right white
    EXPECT_EQ(raised.pixel(10, 15), qRgb(128, 128, 128));   // left grey
    // Edge lines run at x and x + width, here 10 and 30, so the right and bottom ones lie one
    // pixel beyond the fill, which ends at 29.
    const QImage black = face(4);
    for (const QPoint pt : {QPoint(15, 10), QPoint(30, 15), QPoint(15, 30), QPoint(10, 15)})
        EXPECT_EQ(black.pixel(pt), Black);
    // Type 5 has two lines per side, the inner one a pixel further in, with white and grey
    // exchanged between the left and right sides.
    const QImage etched = face(5);
    EXPECT_EQ(etched.pixel(10, 15), White);                 // outer left
    EXPECT_EQ(etched.pixel(11, 15), qRgb(128, 128, 128));   // inner left
    EXPECT_EQ(etched.pixel(30, 15), qRgb(128, 128, 128));   // outer right
    EXPECT_EQ(etched.pixel(29, 15), White);                 // inner right
}

TEST(CanvasBoxes, Draw3DBoxSwapsItsEdgesWhenSunken)
{
    const auto box = [](bool sunken) {
        return Painted(Blank(), [sunken](TWOX_Canvas &c) { c.Draw3DBox(10, 10, 20, 20, clWhite, clBlack, clRed, sunken); });
    };
    const QImage raised = box(false);
    EXPECT_EQ(raised.pixel(20, 10), White);
    EXPECT_EQ(raised.pixel(30, 20), Black);
    EXPECT_EQ(raised.pixel(20, 20), Red);
    // The first two colours trade places: the light one moves from the top to the bottom, and the
    // dark one takes the top and left.
    const QImage sunken = box(true);
    EXPECT_EQ(sunken.pixel(20, 10), Black);
    EXPECT_EQ(sunken.pixel(10, 20), Black);
    EXPECT_EQ(sunken.pixel(20, 30), White);
}

TEST(CanvasBoxes, GridPatternsTileFromTheDeviceOriginAndKeepTheBrush)
{
    const auto grid = [](int type) {
        return Painted(Blank(), [type](TWOX_Canvas &c) {
            c.SetBrush(bsCross, clLime);
            // The third argument is the right edge and not a width: the fill stops before x = 40,
            // whereas a width would carry it to 43.
            c.FillGridPattern(4, 4, 40, 20, type);
            EXPECT_EQ(c.BrushStyle(), bsCross);
            EXPECT_EQ(c.BrushColor(), clLime);
        });
    };
    const QImage solid = grid(2);
    // Lines fall where x modulo 8 is 7, counted from the image's own origin. Tiling from the
    // rectangle's left edge at 4 would put them at 11 and 19 instead, and neighbouring fills would
    // not line up.
    EXPECT_EQ(solid.pixel(7, 5), solid.pixel(15, 5));      // grid line every 8 pixels
    EXPECT_NE(solid.pixel(7, 5), solid.pixel(8, 5));
    EXPECT_EQ(solid.pixel(7, 6), solid.pixel(7, 5));       // solid line
    EXPECT_EQ(solid.pixel(40, 10), White);                 // right edge excluded
    const QImage dotted = grid(8);
    EXPECT_NE(dotted.pixel(7, 6), dotted.pixel(7, 5));     // dotted line
    // Types without a pattern draw nothing, yet the brush checks in the lambda still run for them.
    EXPECT_EQ(grid(13), Blank());
    EXPECT_EQ(grid(0), Blank());
}

TEST(CanvasText, FitTextToWidthCutsOneCharacterBeyondTheWidth)
{
    ASSERT_TRUE(RegisterTestFonts());
    TRecording_Canvas canvas;
    canvas.SetFont("Arial", 10, clBlack, 0);
    EXPECT_EQ(canvas.FitTextToWidth("short", "...", 1000), "short");
    const std::string text = "a rather long text for a small column";
    const int width = canvas.TextWidth("a rather");
    const std::string fitted = canvas.FitTextToWidth(text, "...", width);
    // Guards the subtraction below: with fewer than three characters the unsigned size would wrap
    // and substr would throw.
    ASSERT_GT(fitted.size(), 3u);
    const std::string kept = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_EQ(text.substr(0, kept.size()), kept);
    // The kept text is the shortest prefix wider than the limit: it exceeds the width, and one
    // character less fits. The suffix is not counted, so the result is wider still.
    EXPECT_GT(canvas.TextWidth(kept), width);
    EXPECT_LE(canvas.TextWidth(kept.substr(0, kept.size() - 1)), width);
    EXPECT_TRUE(canvas.Operations().empty());   // measuring draws nothing
}

TEST(CanvasText, DrawTextBoxWritesInTheFontColourOnItsBox)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = Blank(120, 40);
    TBitmap_Canvas canvas(&image);
    canvas.SetFont("Arial", 14, clBlue, 0);
    // An alignment unlike the centring used by the box shows both that DrawTextBox ignores the
    // caller's setting and that it restores it.
    canvas.SetTextAlign(taRight | taBaseline);
    canvas.DrawTextBox(10, 5, 100, 30, clWhite, clBlack, "WWW");
    canvas.EndPaint();
    EXPECT_EQ(canvas.BrushStyle(), bsClear);
    EXPECT_EQ(canvas.TextAlign(), taRight | taBaseline);   // given back
    EXPECT_EQ(image.pixel(10, 5), Black);
    // Collects the bounding box of the glyph pixels inside the frame. The thresholds drop the
    // white fill, the black frame and faint smoothed edges; the centre must then be near 10 + 100
    // / 2 = 60.
    QRect blue;
    for (int y = 6; y < 34; ++y)
        for (int x = 11; x < 109; ++x)
            if (qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 80)
                blue |= QRect(x, y, 1, 1);
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_NEAR(blue.center().x(), 60, 2);   // centred
    EXPECT_GE(blue.top(), 6);                // below the top at y + 1
}

TEST(CanvasMusic, KeySignatureRowsPlaceEachAccidental)
{
    // The text positions of the row's glyphs.
    const auto row = [](auto draw) {
        TRecording_Canvas canvas;
        canvas.SetFont("Vanto6", 30, clBlack, 0);
        draw(canvas);
        std::vector<std::string> lines;
        // Cuts the font details off each record so that only position and character code are
        // compared.
        for (const TRecordedOperation &operation : canvas.Operations())
            lines.push_back(operation.Line.substr(0, operation.Line.find(" font=")));
        return lines;
    };
    using L = std::vector<std::string>;
    // At scale 1.0 the glyphs advance by 26, and each has its own vertical offset from the start:
    // 0, -30, 10, -20, 20, -10, 30.
    EXPECT_EQ(row([](TWOX_Canvas &c) { c.DrawFlatRow(50, 100, 7, 1.0, true); }),
              (L{"TextOut 50,100 codes=46", "TextOut 76,70 codes=46", "TextOut 102,110 codes=46",
                 "TextOut 128,80 codes=46", "TextOut 154,120 codes=46", "TextOut 180,90 codes=46",
                 "TextOut 206,130 codes=46"}));
    EXPECT_EQ(row([](TWOX_Canvas &c) { c.DrawFlatRow(50, 100, 0, 1.0, true); }), L{});
    // Halves round to even: 6.5 gives 6, 7.5 gives 8, -2.5 gives -2.
    EXPECT_EQ(row([](TWOX_Canvas &c) { c.DrawSharpRow(50, 100, 7, 0.25, true); }),
              (L{"TextOut 50,100 codes=47", "TextOut 56,108 codes=47", "TextOut 63,98 codes=47",
                 "TextOut 70,105 codes=47", "TextOut 76,112 codes=47", "TextOut 82,102 codes=47",
                 "TextOut 89,110 codes=47"}));
    // The alternative row places its second sharp 40 above the first instead of 30 below it.
    EXPECT_EQ(row([](TWOX_Canvas &c) { c.DrawSharpRowAlt(50, 150, 3, 1.0, false); }),
              (L{"TextOut 50,150 codes=48", "TextOut 76,110 codes=48", "TextOut 102,140 codes=48"}));
    // Counts above seven are cut to seven, the number of offsets a row has.
    EXPECT_EQ(row([](TWOX_Canvas &c) { c.DrawSharpRow(50, 100, 9, 1.0, true); }),
              row([](TWOX_Canvas &c) { c.DrawSharpRow(50, 100, 7, 1.0, true); }));
}

// ---- Picture-strip cells ----

class PictureCellTest : public ::testing::Test {
protected:
    // A strip of CellStrip saved in the folder.
    TGraficLib Strip(int columns, int rows, int cellWidth, int cellHeight, const char *name)
    {
        const QString path = folder.path() + "/" + name;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(CellStrip(columns, rows, cellWidth, cellHeight).save(path, "BMP"));
        return TGraficLib(path.toStdString(), cellWidth, cellHeight);
    }
    // GoogleTest builds a new fixture for each test, so every test gets its own folder, which is
    // deleted with the fixture.
    QTemporaryDir folder;
};

TEST_F(PictureCellTest, ACellIsCopiedUnscaled)
{
    const TGraficLib strip = Strip(10, 2, 51, 29, "strip.bmp");
    // The 51 by 29 cell covers x 5 to 55 and y 5 to 33. Both opposite corners are checked, and the
    // pixels just beyond stay white.
    const QImage image = Painted(Blank(120, 80), [&](TWOX_Canvas &c) { c.DrawCell(strip, 5, 5, 3, 1); });
    EXPECT_EQ(image.pixel(5, 5), qRgb(40, 20, 200));
    EXPECT_EQ(image.pixel(55, 33), qRgb(40, 20, 200));
    EXPECT_EQ(image.pixel(56, 33), White);
    EXPECT_EQ(image.pixel(55, 34), White);
}

TEST_F(PictureCellTest, MissingCellsAreGreyBoxesOfTheCellSize)
{
    const TGraficLib strip = Strip(2, 2, 33, 29, "lib.bmp");
    const TGraficLib missing((folder.path() + "/missing.bmp").toStdString(), 50, 29);
    const struct {
        const TGraficLib *strip;
        // Columns count from 1 and rows from 0: in a strip of two by two, column 0, column 3, row
        // -1 and row 2 are all outside. The last case asks for a valid position, but its file was
        // never written.
        int column, row;
    } cases[] = {{&strip, 1, 2}, {&strip, 3, 0}, {&strip, 0, 0}, {&strip, 1, -1}, {&missing, 1, 0}};
    const QRgb grey = ColorFromWin(clGray).rgb();
    for (const auto &c : cases) {
        QImage image = Blank(80, 50);
        TBitmap_Canvas canvas(&image);
        canvas.DrawCell(*c.strip, 10, 10, c.column, c.row);
        canvas.EndPaint();
        EXPECT_EQ(canvas.BrushColor(), clGray);
        // The box takes the size given to the constructor, so it is right even when no picture was
        // loaded. Both libraries use a height of 29.
        EXPECT_EQ(InkBox(image), QRect(10, 10, c.strip->CellWidth, 29)) << c.column << "," << c.row;
        EXPECT_EQ(image.pixel(12, 12), grey);
    }
}
