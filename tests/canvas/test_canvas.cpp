/*
 * Draws small pictures through the canvas surfaces and checks both the state a canvas reports
 * (pen, font, position, alignment) and the pixels it leaves behind. A typical test makes an image
 * of a given resolution, draws through a canvas that lives in an inner block, and reads the image
 * once the block has closed, so that no painter is still open on it. Tests that depend on glyph
 * shapes or widths register the test fonts first, since the expected values come from those faces.
 * PDF and SVG output is checked by turning it back into pixels, with the external program pdftoppm
 * or with QSvgRenderer. Tolerances of a pixel or two appear where rasterising may round either
 * way; the remaining pixel checks are exact.
 */
#include "canvas/pixels.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/musicfaces.h"
#include "platform/canvas/surfaces.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {


// Exact comparison with opaque black: a grey edge pixel from antialiasing counts as not black, so
// the line tests also notice a line that has become soft.
bool IsBlack(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == Black;
}

}  // namespace

TEST(DrawingSurface, SetFontConvertsNinetySixDpiSizesToTheDevice)
{
    // The size goes in as if for 96 dpi and is stored as points x 96 / dpi, rounded: 30 x 96 / 120
    // = 24, and 30 x 96 / 600 = 4.8, which becomes 5.
    const struct {
        int dpi;
        int32_t points;
    } cases[] = {{96, 30}, {120, 24}, {600, 5}};
    for (const auto &c : cases) {
        QImage image = ImageAtDpi(40, 40, c.dpi);
        TBitmap_Canvas canvas(&image);
        EXPECT_EQ(canvas.PixelsPerInch(), c.dpi);
        canvas.SetFont("Arial", 30, clRed, fsBold | fsItalic);
        EXPECT_EQ(canvas.GetFontSize(), c.points) << c.dpi;
        EXPECT_EQ(canvas.GetFontColor(), clRed);
        EXPECT_EQ(canvas.GetFontStyle(), fsBold | fsItalic);
        // Setting the font by this second way must convert the size just as SetFont does, so the
        // same expected points apply.
        canvas.SetFontDefaultCharset("Arial", 30, clRed, 0);
        EXPECT_EQ(canvas.GetFontSize(), c.points) << c.dpi;
    }
}

TEST(DrawingSurface, PointSizesGiveTheGlyphHeightOfTheDeviceResolution)
{
    ASSERT_TRUE(RegisterTestFonts());
    // "Arial" is drawn in Liberation Sans, whose capital H is 1409/2048 em
    // high; an em of p points is p x dpi / 72 pixels.
    EXPECT_EQ(QFontInfo(MakeCanvasFont("Arial")).family(), "Liberation Sans");
    // SetFontSize takes real points, with no conversion from 96 dpi, so the glyph grows with the
    // resolution. At 96 dpi the em is 26.7 pixels and the H about 18 high; at 600 dpi the em is
    // 166.7 and the H about 115, which still fits above the baseline at y 250.
    for (int dpi : {96, 120, 600}) {
        QImage image = ImageAtDpi(300, 300, dpi);
        {
            TBitmap_Canvas canvas(&image);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taBaseline);
            canvas.SetFontName("Arial");
            canvas.SetFontSize(20);
            canvas.TextOut(10, 250, "H");
        }
        const double em = 20.0 * dpi / 72;
        EXPECT_NEAR(InkBox(image).height(), 1409.0 / 2048 * em, 1.0) << dpi;
    }
}

TEST(DrawingSurface, SetFontSettingScalesWithoutResolutionConversion)
{
    const struct {
        int32_t size;
        double scale;
        int32_t points;
    } cases[] = {{43, 0.16, 7}, {13, 0.5, 6}, {15, 0.5, 8}};   // 6.88; halves go to the even neighbour
    for (const auto &c : cases) {
        // The device has 600 dpi on purpose: if the size were also converted from 96 dpi, 6.88
        // would shrink to about 1 point instead of rounding to 7.
        QImage image = ImageAtDpi(10, 10, 600);
        TBitmap_Canvas canvas(&image);
        TFontSetting setting;
        setting.Name = "Vanto6";
        setting.Size = c.size;
        setting.Scale = c.scale;
        setting.Color = clBlue;
        setting.Style = fsUnderline | fsStrikeOut;
        canvas.SetFontSetting(setting);
        EXPECT_EQ(canvas.GetFontSize(), c.points) << c.scale;
        EXPECT_EQ(canvas.FontName(), "Vanto6");
        EXPECT_EQ(canvas.GetFontColor(), clBlue);
        EXPECT_EQ(canvas.GetFontStyle(), fsUnderline | fsStrikeOut);
    }
}

TEST(DrawingSurface, AFontHeightInPixelsKeepsItsPixelsOnEveryDevice)
{
    ASSERT_TRUE(RegisterTestFonts());
    for (int dpi : {96, 192}) {
        QImage image = ImageAtDpi(200, 100, dpi);
        TBitmap_Canvas canvas(&image);
        canvas.SetFontName("Arial");
        canvas.SetFontHeight(22);
        EXPECT_EQ(canvas.FontHeight(), 22);
        // The point size reported for a pixel height is pixels x 72 / dpi: 22 x 72 / 96 = 16.5,
        // rounded to the even 16, and 22 x 72 / 192 = 8.25, which gives 8.
        EXPECT_EQ(canvas.GetFontSize(), dpi == 96 ? 16 : 8);
        QFont font("Liberation Sans");
        font.setPixelSize(22);
        // The width is compared with a font made directly from 22 pixels. A canvas that went
        // through the rounded 16 or 8 points would measure a different width.
        EXPECT_EQ(canvas.TextWidth("Tempo"), QFontMetrics(font, &image).horizontalAdvance("Tempo")) << dpi;
        canvas.SetFontSize(10);
        // Height in pixels and size in points exclude each other: setting a point size drops the
        // pixel height, which then reads 0.
        EXPECT_EQ(canvas.FontHeight(), 0);
    }
}

TEST(DrawingSurface, ThinLinesCoverOnePixelAndLeaveOutTheirEnd)
{
    // Widths of zero and below count as one pixel here, and the pen keeps that 1 afterwards.
    for (int32_t width : {0, -3, 1}) {
        QImage image = ImageAtDpi(30, 30, 96);
        {
            TBitmap_Canvas canvas(&image);
            canvas.DrawLineWidth(5, 10, 20, 10, clBlack, width);
            canvas.DrawLineWidth(25, 20, 25, 5, clBlack, width);
            EXPECT_EQ(canvas.PenWidth(), 1);
            // The pen position is the end point given, although the pixel there is not painted. A
            // following line can therefore start at that point without a gap or a pixel drawn
            // twice.
            EXPECT_EQ(canvas.PenPos(), (TPoint{25, 5}));
        }
        for (int x = 5; x < 20; ++x)
            EXPECT_TRUE(IsBlack(image, x, 10)) << width << " x " << x;
        EXPECT_FALSE(IsBlack(image, 20, 10)) << width;
        EXPECT_FALSE(IsBlack(image, 4, 10)) << width;
        EXPECT_FALSE(IsBlack(image, 12, 9)) << width;
        EXPECT_FALSE(IsBlack(image, 12, 11)) << width;
        // Upwards: from the start towards the end, the end left out.
        EXPECT_TRUE(IsBlack(image, 25, 20));
        EXPECT_TRUE(IsBlack(image, 25, 6));
        EXPECT_FALSE(IsBlack(image, 25, 5));
        EXPECT_FALSE(IsBlack(image, 24, 12));
        EXPECT_FALSE(IsBlack(image, 26, 12));
    }
    QImage image = ImageAtDpi(30, 30, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.DrawLineWidth(2, 2, 12, 12, clBlack, 0);
    }
    // From (2, 2) to (12, 12) the diagonal covers 2 to 11 in both directions, 10 pixels each way,
    // because the end is left out here too.
    EXPECT_EQ(InkBox(image), QRect(2, 2, 10, 10));
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(IsBlack(image, i, i)) << i;
}

TEST(DrawingSurface, WideLinesCoverTheirWidth)
{
    QImage image = ImageAtDpi(30, 30, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.DrawLineWidth(5, 15, 25, 15, clBlack, 3);
    }
    const QRect ink = InkBox(image);
    EXPECT_NEAR(ink.height(), 3, 1);
    EXPECT_TRUE(IsBlack(image, 15, 15));
}

TEST(DrawingSurface, EachSurfaceReportsItsKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image = ImageAtDpi(20, 20, 96);
    QImage screen = ImageAtDpi(20, 20, 96);
    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF file lets the printer surface be made without a printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    QPdfWriter pdf(dir.filePath("export.pdf"));
    QSvgGenerator svg;
    svg.setFileName(dir.filePath("export.svg"));

    TPrinter_Canvas printerCanvas(&printer);
    TVcl_Canvas controlCanvas(&screen);
    TBitmap_Canvas bitmapCanvas(&image);
    TPDF_Canvas pdfCanvas(&pdf);
    TMeta_Canvas metaCanvas(&svg);
    // The order matters: the place in this array is the kind number expected from the surface, 0
    // for the printer up to 4 for the metafile. A new surface belongs at the index of its kind,
    // and the loop's bound has to grow with it.
    TWOX_Canvas *const surfaces[] = {&printerCanvas, &controlCanvas, &bitmapCanvas, &pdfCanvas, &metaCanvas};
    for (uint8_t kind = 0; kind < 5; ++kind) {
        EXPECT_EQ(surfaces[kind]->CanvasKind(), kind);
        EXPECT_EQ(surfaces[kind]->LayoutMarkers(), nullptr);
    }
}

TEST(DrawingSurface, GroupsHaveNoEffect)
{
    QImage image = ImageAtDpi(20, 20, 96);
    {
        TBitmap_Canvas canvas(&image);
        // A pen width other than 1 is set first, so that a group which reset the drawing state
        // would show up as well as one that painted something.
        canvas.SetPen(3, psSolid, clRed);
        canvas.BeginGroup(3, 0, 0, 20, 20);
        canvas.EndGroup();
        EXPECT_EQ(canvas.PenWidth(), 3);
    }
    EXPECT_TRUE(InkBox(image).isEmpty());
    EXPECT_STREQ(GroupKindNames[6], "Fooder");
}

TEST(DrawingSurface, ControlSurfaceOpensItsOwnPainterOnItsDevice)
{
    TVcl_Canvas nowhere(nullptr);
    nowhere.DrawLine(0, 5, 10, 5, clBlack);   // no device: nothing happens

    QImage image = ImageAtDpi(20, 20, 120);
    {
        TVcl_Canvas canvas(&image);
        EXPECT_EQ(canvas.PixelsPerInch(), 120);
        canvas.DrawLine(0, 5, 10, 5, clBlack);
        canvas.EndPaint();
        EXPECT_EQ(InkBox(image), QRect(0, 5, 10, 1));
        canvas.DrawLine(2, 2, 2, 12, clBlack);   // a new painter after EndPaint
    }
    // The box joins both lines: the row y 5 covers x 0 to 9 and the column x 2 covers y 2 to 11,
    // which together span 10 by 10 pixels from (0, 2).
    EXPECT_EQ(InkBox(image), QRect(0, 2, 10, 10));
}

TEST(DrawingSurface, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    QImage image = ImageAtDpi(30, 30, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetPen(1, psSolid, clBlack);
        canvas.SetBrush(bsSolid, clRed);
        canvas.Rectangle(5, 5, 15, 12);
    }
    // Right and bottom edges are exclusive: 5 to 15 and 5 to 12 give 10 by 7 pixels, with (14, 11)
    // as the last one of the outline.
    EXPECT_EQ(InkBox(image), QRect(5, 5, 10, 7));
    EXPECT_EQ(image.pixel(5, 5), Black);
    EXPECT_EQ(image.pixel(14, 11), Black);
    EXPECT_EQ(image.pixel(10, 8), qRgb(255, 0, 0));
}

TEST(DrawingSurface, InvertingFrameDrawnTwiceRestoresThePicture)
{
    QImage image = ImageAtDpi(30, 30, 96);
    image.fill(qRgb(10, 200, 30));
    const QImage before = image;
    {
        TBitmap_Canvas canvas(&image);
        // SetROP2 returns the mode that was in force before, here the default copy mode. The brush
        // is cleared next so that only the outline inverts and the inside stays as it was.
        EXPECT_EQ(canvas.SetROP2(r2Not), r2CopyPen);
        canvas.SetBrushStyle(bsClear);
        canvas.Rectangle(4, 4, 20, 20);
        // The image is read while the canvas is still alive, so the painter has to be closed
        // first. The inverting mode outlasts this: the second Rectangle opens a new painter and
        // must invert again to bring the picture back.
        canvas.EndPaint();
        // Every outline pixel inverted exactly once, corners included.
        EXPECT_EQ(image.pixel(4, 4), qRgb(245, 55, 225));
        EXPECT_EQ(image.pixel(19, 19), qRgb(245, 55, 225));
        EXPECT_EQ(image.pixel(10, 10), before.pixel(10, 10));
        canvas.Rectangle(4, 4, 20, 20);
        EXPECT_EQ(canvas.SetROP2(r2CopyPen), r2Not);
        // An unknown mode is refused with 0 and the current mode stays in force.
        EXPECT_EQ(canvas.SetROP2(99), 0);
        EXPECT_EQ(canvas.ROP2(), r2CopyPen);
    }
    EXPECT_EQ(image, before);
}

TEST(DrawingSurface, DrawRectFrameLeavesTheBrush)
{
    QImage image = ImageAtDpi(30, 30, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetBrush(bsClear, clYellow);
        canvas.DrawRectFrame(5, 6, 1, 10, 8, clBlack);
        EXPECT_EQ(canvas.BrushStyle(), bsClear);
        EXPECT_EQ(canvas.BrushColor(), clYellow);
        EXPECT_EQ(canvas.PenPos(), (TPoint{5, 6}));
    }
    // The sizes 10 and 8 are distances between the edges, both of which are painted: columns 5 to
    // 15 and rows 6 to 14, so 11 by 9 pixels. This is one more each way than Rectangle would cover
    // with the same edges.
    EXPECT_EQ(InkBox(image), QRect(5, 6, 11, 9));
    EXPECT_EQ(image.pixel(10, 10), White);
}

TEST(DrawingSurface, TextAlignmentPlacesTheTextPoint)
{
    ASSERT_TRUE(RegisterTestFonts());
    const struct {
        uint16_t align;
        int x, y;
    } cases[] = {{taLeft | taTop, 50, 20}, {taLeft | taBaseline, 50, 60}, {taRight | taBaseline, 50, 60},
                 {taCenter | taBottom, 50, 70}};
    for (const auto &c : cases) {
        QImage image = ImageAtDpi(120, 100, 96);
        // Only a starting value, as QFontMetrics has no default constructor; the real metrics are
        // assigned below, once the font of the case has been built.
        QFontMetrics metrics(QFont(), &image);
        {
            TBitmap_Canvas canvas(&image);
            canvas.SetFont("Arial", 20, clBlack, 0);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(c.align);
            canvas.TextOut(c.x, c.y, "HH");
            QFont font("Liberation Sans");
            font.setPointSize(20);
            metrics = QFontMetrics(font, &image);
        }
        const QRect ink = InkBox(image);
        // The bits of taBottom lie within taBaseline and those of taRight within taCenter, so the
        // masked value is compared as a whole; testing single bits would take baseline for bottom.
        // For taCenter with taBottom at (50, 70) the baseline lies at 70 less the descent and the
        // text starts at 50 less half its width.
        const int baseline = (c.align & taBaseline) == taTop      ? c.y + metrics.ascent()
                             : (c.align & taBaseline) == taBottom ? c.y - metrics.descent()
                                                                  : c.y;
        // QRect::bottom is the last row with ink, and letters standing on the baseline end one row
        // above it: 59 for a baseline at 60.
        EXPECT_NEAR(ink.bottom(), baseline - 1, 1) << c.align;
        const int width = metrics.horizontalAdvance("HH");
        const int left = (c.align & taCenter) == taRight ? c.x - width : (c.align & taCenter) == taCenter ? c.x - width / 2 : c.x;
        EXPECT_GE(ink.left(), left) << c.align;
        EXPECT_LE(ink.right(), left + width) << c.align;
    }
}

TEST(DrawingSurface, OpaqueTextFillsItsCellWithTheBrushColour)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = ImageAtDpi(100, 60, 96);
    image.fill(Qt::black);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetBrush(bsSolid, clYellow);   // text background follows the brush
        canvas.SetFont("Arial", 12, clBlack, 0);
        canvas.TextOut(5, 5, "ab");
        EXPECT_EQ(canvas.BkMode(), bkOpaque);
        canvas.SetBkMode(bkTransparent);
        canvas.TextOut(5, 35, "ab");
    }
    // The point lies just inside the corner of the text cell that starts at (5, 5), so it shows
    // the background and not a letter.
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 255, 0));
    // The lower strip is searched for anything that is not black. Black text on black leaves
    // nothing to find, so a yellow cell behind the transparent text would be the only possible
    // ink.
    EXPECT_EQ(InkBox(image.copy(0, 30, 100, 30), Qt::black), QRect());
}

TEST(DrawingSurface, MusicFacesDrawGlyphCodesAndTextFacesCodePageText)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = ImageAtDpi(100, 100, 96);
    TBitmap_Canvas canvas(&image);
    canvas.SetFont("Vanto6", 43, clBlack, 0);
    QFont music("Vanto6");
    music.setPointSize(43);
    music.setStyleStrategy(QFont::NoFontMerging);
    music.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetrics musicMetrics(music, &image);
    // In a music face the byte is moved to the private use area: 'E' is 0x45 and becomes 0xF045.
    // The second check makes sure that the two glyphs differ in width, without which the first
    // would prove little.
    EXPECT_EQ(canvas.TextWidth("E"), musicMetrics.horizontalAdvance(QChar(0xF045)));
    EXPECT_NE(canvas.TextWidth("E"), musicMetrics.horizontalAdvance(QChar('E')));

    canvas.SetFont("Arial", 20, clBlack, 0);
    QFont text("Arial");
    text.setPointSize(20);
    const QFontMetrics textMetrics(text, &image);
    // In a text face the bytes are read as Windows-1252, where 0xE4 is ä and 0x80 is the euro
    // sign. Read as Latin-1, 0x80 would be a control character.
    EXPECT_EQ(canvas.TextWidth("\xE4\x80"), textMetrics.horizontalAdvance(QString::fromUtf8("ä€")));
    EXPECT_EQ(canvas.TextHeight("x"), textMetrics.height());
}

TEST(DrawingSurface, RotatedTextOfNothingChangesNothing)
{
    QImage image = ImageAtDpi(60, 60, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetTextAlign(taCenter | taTop);
        canvas.TextOutRotated(30, 30, "Arial", "", 20, 90);
        // With an empty string the alignment set before survives, whereas drawing real rotated
        // text leaves baseline and left alignment behind, as the next test expects.
        EXPECT_EQ(canvas.TextAlign(), taCenter | taTop);
    }
    EXPECT_TRUE(InkBox(image).isEmpty());
}

TEST(DrawingSurface, RotatedTextTurnsCounterClockwiseAndLeavesBaselineAlignment)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = ImageAtDpi(100, 100, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetBkMode(bkTransparent);
        canvas.TextOutRotated(50, 90, "Arial", "HHHH", 20, 90);
        EXPECT_EQ(canvas.TextAlign(), taBaseline | taLeft);
    }
    const QRect ink = InkBox(image);
    // Upwards from (50, 90), the letters to the left of the baseline x.
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LE(ink.right(), 50);
    EXPECT_LE(ink.bottom(), 90);
}

TEST(DrawingSurface, FillPathFillsTheClosedBezierOutline)
{
    QImage image = ImageAtDpi(40, 40, 96);
    // A square from straight segments, then points the count leaves out.
    const std::array<TPoint, 15> points = {{{10, 10}, {15, 10}, {25, 10}, {30, 10},   {30, 15},
                                            {30, 25}, {30, 30}, {25, 30}, {15, 30},   {10, 30},
                                            {10, 25}, {10, 15}, {10, 10}, {0, 0},     {39, 39}}};
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetPen(1, psSolid, clBlack);
        canvas.SetBrush(bsSolid, clBlack);
        // A Bezier path takes one start point and three points for each curve, so four sides need
        // 1 + 4 x 3 = 13. The two spare points reach into the corners of the image; if they were
        // used, the shape would no longer keep to the square from 10 to 30.
        canvas.FillPath(points, 13);
        canvas.FillPath(std::span(points).first(3), 40);   // more than there are: nothing past the end
    }
    const QRect ink = InkBox(image);
    EXPECT_NEAR(ink.left(), 10, 1);
    EXPECT_NEAR(ink.right(), 30, 1);
    EXPECT_EQ(image.pixel(20, 20), Black);
    EXPECT_EQ(image.pixel(5, 5), White);
}

TEST(DrawingSurface, ArcRunsCounterClockwiseBetweenTheRays)
{
    QImage image = ImageAtDpi(60, 60, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetPen(2, psSolid, clBlack);
        // The box is centred near (30, 30). The first ray points right to (60, 30), the second up
        // to (30, 0), so counterclockwise gives the upper right quarter. Running the other way
        // would paint the three other quarters and break both limits below, which allow two pixels
        // for the pen.
        canvas.Arc(10, 10, 51, 51, 60, 30, 30, 0);   // from the right to the top
    }
    const QRect ink = InkBox(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 28);
    EXPECT_LE(ink.bottom(), 32);
}

TEST(DrawingSurface, CircleAndEllipseShareTheBox)
{
    QImage a = ImageAtDpi(40, 40, 96);
    QImage b = ImageAtDpi(40, 40, 96);
    {
        TBitmap_Canvas ca(&a);
        ca.SetBrush(bsSolid, clBlack);
        ca.Circle(20, 20, 8);
        TBitmap_Canvas cb(&b);
        cb.SetBrush(bsSolid, clBlack);
        // Radius 8 around (20, 20) is the box from 12 to 28, so the two pictures have to match
        // pixel for pixel.
        cb.Ellipse(12, 12, 28, 28);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pixel(20, 20), Black);
}

TEST(DrawingSurface, PdfSurfaceWritesTheCurrentPageOfADocumentThatOpens)
{
    ASSERT_TRUE(RegisterTestFonts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("score.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        TPDF_Canvas canvas(&writer);
        EXPECT_EQ(canvas.PixelsPerInch(), 600);
        canvas.SetFont("Vanto6", 43, clBlack, 0);
        EXPECT_EQ(canvas.GetFontSize(), 7);
        canvas.SetTextAlign(taBaseline);
        canvas.TextOut(600, 600, "=E");
        canvas.DrawLineWidth(600, 700, 3000, 700, clBlack, 4);
        // The page is changed on the writer while the canvas stays in use, so the canvas must go
        // on drawing on whatever page is current.
        writer.newPage();
        canvas.SetFont("Arial", 20, clBlack, fsBold);
        canvas.TextOut(600, 600, "Seite 2");
        canvas.EndPaint();
    }
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", "20", "-png", path, dir.filePath("page")});
    // This also fails when pdftoppm is not installed, as the process then never starts.
    ASSERT_TRUE(pdftoppm.waitForFinished(20000));
    EXPECT_EQ(pdftoppm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    // QDir sorts by name unless told otherwise, so the first entry is page 1, the one with the
    // glyphs and the line.
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pages.size(), 2);
    QImage first(dir.filePath(pages[0]));
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(InkBox(first).isEmpty());
}

TEST(DrawingSurface, MetafileSurfaceWritesAValidSvgWithMusicGlyphsAsOutlines)
{
    ASSERT_TRUE(RegisterTestFonts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page.svg");
    {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setResolution(96);
        generator.setSize(QSize(200, 100));
        generator.setViewBox(QRect(0, 0, 200, 100));
        TMeta_Canvas canvas(&generator);
        EXPECT_EQ(canvas.PixelsPerInch(), 96);
        canvas.SetFont("Vanto6", 43, clBlack, 0);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taBaseline);
        canvas.TextOut(20, 60, "=");
        canvas.Rectangle(100, 10, 150, 50);
    }
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svgText = file.readAll();
    EXPECT_FALSE(svgText.contains("<text"));   // shown alike where the music fonts are missing
    EXPECT_TRUE(svgText.contains("<path"));
    QImage image = ImageAtDpi(200, 100, 96);
    {
        TBitmap_Canvas canvas(&image);
        canvas.StretchDraw(TRect{0, 0, 200, 100}, renderer);
    }
    // The outlined clef stands where and as large as on a bitmap.
    QImage bitmap = ImageAtDpi(200, 100, 96);
    {
        TBitmap_Canvas canvas(&bitmap);
        canvas.SetFont("Vanto6", 43, clBlack, 0);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taBaseline);
        canvas.TextOut(20, 60, "=");
    }
    const QRect clef = InkBox(bitmap);
    // The crop leaves out the rectangle that starts at x 100. It begins at (0, 0), so the
    // coordinates stay comparable with those of the bitmap.
    const QRect outlined = InkBox(image.copy(0, 0, 90, 100));
    ASSERT_FALSE(clef.isEmpty());
    EXPECT_NEAR(outlined.left(), clef.left(), 1);
    EXPECT_NEAR(outlined.top(), clef.top(), 1);
    EXPECT_NEAR(outlined.right(), clef.right(), 1);
    EXPECT_NEAR(outlined.bottom(), clef.bottom(), 1);
}

TEST(DrawingSurface, StretchDrawScalesAPictureIntoTheRectangle)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QImage image = ImageAtDpi(40, 40, 96);
    {
        TBitmap_Canvas canvas(&image);
        // TRect holds left, top, right and bottom, not a size: 5 to 25 and 6 to 16 make the target
        // 20 by 10 pixels.
        canvas.StretchDraw(TRect{5, 6, 25, 16}, picture);
    }
    EXPECT_EQ(InkBox(image), QRect(5, 6, 20, 10));
}

TEST(DrawingSurface, PenWidthNonZeroKeepsOtherWidths)
{
    QImage image = ImageAtDpi(4, 4, 96);
    TBitmap_Canvas canvas(&image);
    // Only 0 is replaced, by 1. A negative width is kept as it is, unlike in DrawLineWidth, which
    // turns -3 into 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {3, 3}, {-2, -2}};
    for (const auto &[in, out] : cases) {
        canvas.SetPenWidthNonZero(in);
        EXPECT_EQ(canvas.PenWidth(), out);
    }
}

namespace {

// Two pages of score drawing: staves broken at bar lines, note heads,
// stems, a tie, a red glyph, an opaque text box over a staff and a dashed
// line. Pages start with NewPage when the surface writes in runs.
void DrawTwoScorePages(const QString &path, bool inRuns)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(2, 1), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    TPDF_Canvas canvas(&writer);
    // The mode is chosen before anything is drawn, so that a whole document is written in one way.
    canvas.WriteInRuns(inRuns);
    for (int page = 0; page < 2; ++page) {
        if (page > 0) {
            if (inRuns)
                canvas.NewPage();
            else
                writer.newPage();
        }
        for (int bar = 0; bar < 3; ++bar) {
            // Bars start at 40, 420 and 800. The staff lines of the first cover x 41 to 419 and
            // those of the second begin at 421; the bar line, covering 419 and 420, closes the
            // gap. The last bar ends at 1180, inside the 1200 units that 2 inches have at 600 dpi.
            const int32_t left = 40 + bar * 380;
            for (int line = 0; line < 5; ++line)
                canvas.DrawLine(left + 1, 200 + 16 * line, left + 380, 200 + 16 * line, clBlack);
            // Pen and brush are set afresh for each bar, since the bar before leaves a clear brush
            // and the page before a dashed blue pen.
            canvas.SetPen(1, psSolid, clBlack);
            canvas.SetBrush(bsSolid, clBlack);
            canvas.Rectangle(left + 379, 199, left + 381, 265);
            // One red bar on the second page puts a colour change in the middle of otherwise equal
            // drawing, so a run that carried on across it would show wrong pixels.
            canvas.SetFont("Vanto6", 43, bar == 1 && page == 1 ? clRed : clBlack, 0);
            canvas.SetBrushStyle(bsClear);
            canvas.SetTextAlign(taBaseline);
            canvas.TextOut(left + 60, 232, "=");
            canvas.TextOut(left + 160, 224, "==");
            canvas.DrawLineWidth(left + 80, 232, left + 80, 170, clBlack, 2);
            canvas.DrawLine(left + 100, 300, left + 300, 330, clBlack);
        }
        // Seven points are a start and two curves: out to (260, 280) with control points at y 300
        // and back with control points at y 292, which leaves a thin crescent between them.
        const TPoint tie[] = {{100, 280}, {140, 300}, {220, 300}, {260, 280}, {220, 292}, {140, 292}, {100, 280}};
        canvas.SetBrush(bsSolid, clBlack);
        canvas.FillPath(tie, 7);
        canvas.SetFont("Arial", 10, clBlack, 0);
        // The white text cell has to hide the staff lines beneath it, so it is drawn after them.
        // Output that put the text before the lines would show them through the box.
        canvas.SetBrush(bsSolid, clWhite);
        canvas.SetTextAlign(taTop);
        canvas.TextOut(500, 205, "Solo");
        canvas.SetPen(1, psDash, clBlue);
        canvas.MoveTo(40, 400);
        canvas.LineTo(1000, 400);
    }
    canvas.EndPaint();
}

// Renders a PDF with pdftoppm and returns its pages in order, or an empty list if the program
// fails or takes over 20 seconds; callers have to check the number of pages. Antialiasing is off
// and 600 dpi equals the resolution of the writer, so one drawing unit becomes one pixel.
std::vector<QImage> PdfPagePixels(const QString &path, const QString &stem)
{
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", "600", "-aa", "no", "-aaVector", "no", "-png", path, stem});
    if (!pdftoppm.waitForFinished(20000) || pdftoppm.exitCode() != 0)
        return {};
    const QFileInfo info(stem);
    std::vector<QImage> pages;
    // Files are found by the start of their name, so documents rendered into the same directory
    // need stems of which none begins with another. All pages are brought to one format because
    // QImage compares pictures of different formats as unequal.
    for (const QString &name : QDir(info.path()).entryList({info.fileName() + "*.png"}, QDir::Files, QDir::Name))
        pages.push_back(QImage(info.dir().filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

}  // namespace

TEST(DrawingSurface, PdfWrittenInRunsShowsThePixelsOfThePdfDrawnStepByStep)
{
    ASSERT_TRUE(RegisterTestFonts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DrawTwoScorePages(dir.filePath("steps.pdf"), false);
    DrawTwoScorePages(dir.filePath("runs.pdf"), true);
    // A smaller file shows that writing in runs really took place; equal pixels alone would also
    // result if the mode did nothing.
    EXPECT_LT(QFileInfo(dir.filePath("runs.pdf")).size(), QFileInfo(dir.filePath("steps.pdf")).size());
    const std::vector<QImage> steps = PdfPagePixels(dir.filePath("steps.pdf"), dir.filePath("steps"));
    const std::vector<QImage> runs = PdfPagePixels(dir.filePath("runs.pdf"), dir.filePath("runs"));
    ASSERT_EQ(steps.size(), 2u);
    ASSERT_EQ(runs.size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        EXPECT_FALSE(InkBox(steps[page]).isEmpty());
        // Collects the bounding box of all differing pixels for the failure message. The loops
        // stop at the smaller of the two sizes, so pages that differ only in size fail with an
        // empty box.
        QRect differ;
        for (int y = 0; y < std::min(runs[page].height(), steps[page].height()); ++y)
            for (int x = 0; x < std::min(runs[page].width(), steps[page].width()); ++x)
                if (runs[page].pixel(x, y) != steps[page].pixel(x, y))
                    differ |= QRect(x, y, 1, 1);
        EXPECT_TRUE(runs[page] == steps[page]) << "page " << page + 1 << ": pixels differ in (" << differ.left()
                                               << ", " << differ.top() << ")-(" << differ.right() << ", "
                                               << differ.bottom() << ")";
    }
}

// Widths kept by a surface follow every change of its font: each text
// measures what a fresh surface with the same font measures.
TEST(DrawingSurface, TextWidthsFollowEveryFontChange)
{
    ASSERT_TRUE(RegisterTestFonts());
    // Pixels above 0 selects the font by height, otherwise Size counts. The rows change face,
    // size, height or style from one to the next, and Vanto6 at 20 points comes back after other
    // fonts, so a width left over from an earlier row would be noticed.
    struct Font {
        const char *Face;
        int32_t Size, Pixels;
        uint8_t Style;
    } fonts[] = {
        {"Vanto6", 20, 0, 0},   {"Vanto6", 43, 0, 0},      {"Vanto6", 0, 31, 0}, {"Arial", 20, 0, 0},
        {"Arial", 20, 0, fsBold}, {"Arial", 0, 22, fsItalic}, {"Vanto6", 20, 0, 0}, {"Arial", 12, 0, 0},
    };
    QImage image = ImageAtDpi(200, 100, 96);
    TBitmap_Canvas kept(&image);
    for (const Font &font : fonts) {
        const auto apply = [&font](TWOX_Canvas &canvas) {
            canvas.SetFontName(font.Face);
            if (font.Pixels > 0)
                canvas.SetFontHeight(font.Pixels);
            else
                canvas.SetFontSize(font.Size);
            // The style is set for every row, 0 included; otherwise the kept canvas would carry
            // bold or italic on into the next font while the fresh one would not.
            canvas.SetFontStyle(font.Style);
        };
        apply(kept);
        QImage other = ImageAtDpi(200, 100, 96);
        TBitmap_Canvas fresh(&other);
        apply(fresh);
        // The same texts are measured in every font, so the kept canvas is asked again for strings
        // whose widths it has already worked out under another font.
        for (const char *text : {"E", "Tempo", "qh"})
            EXPECT_EQ(kept.TextWidth(text), fresh.TextWidth(text))
                << font.Face << " " << font.Size << " " << font.Pixels << " " << int(font.Style) << " " << text;
    }
}
