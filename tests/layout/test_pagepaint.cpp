// A page with its paper, help lines and free drawing objects painted through
// the recording surface, into a bitmap and into a PDF page; the painting
// rules of the single objects.
#include "layout/pages.h"
#include "notation/griplibrary.h"
#include "notation/helplines.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace {

const std::string PageData = SONAVIA_TEST_DATA;
constexpr double PageZoom = 0.12;   // an A4 page of 4960 x 7016 units at 595 x 842 pixels

// C major: the low E string silent, C on the A string at the third fret,
// E on the D string at the second, open G, C on the B string at the first, open E.
std::string CMajorGrip()
{
    // Groups of three: string, fret and mark, with the low E as string 1. Open and silent strings
    // are entered at fret 1, and the mark alone tells them from a fingered note.
    const uint8_t entries[] = {1, 1, gmCross, 2, 3, gmDot, 3, 2, gmDot, 4, 1, gmRing, 5, 1, gmDot, 6, 1, gmRing};
    return std::string("#\x01") + std::string(std::begin(entries), std::end(entries));
}

// A help-line layout: page lines across and down, and a staff line the page
// leaves to its systems.
std::unique_ptr<THelpLineLayout> RasterHelpLines()
{
    auto layout = std::make_unique<THelpLineLayout>("Raster");
    // Each row holds LineType, Alignment, Pos and Color. The last one has LineType 1 and must not
    // appear in the page's own output.
    const int32_t lines[][4] = {{0, 1, 600, 0xC0C0C0}, {0, 0, 1200, 0xFFC080}, {1, 0, 300, 0x0000FF}};
    for (const auto &values : lines) {
        auto line = std::make_unique<THelpLine>();
        line->LineType = values[0];
        line->Alignment = values[1];
        line->Pos = values[2];
        line->Color = values[3];
        layout->Add(std::move(line));
    }
    return layout;
}

// An A4 page with margins and five free drawing objects.
std::unique_ptr<TPageObject> DrawnPage(TWOX_Canvas &measure)
{
    auto page = std::make_unique<TPageObject>(0, 7, 354, 826, 0, 3071);
    page->SetGeometry(4960, 7016, 236, 236, 354, 236);
    TFreeDrawList &list = *page->FreeDrawings;
    auto text = std::make_unique<TFreeDrawTextObject>(
        600, 600, 2600, 0, "Sonavia Songbook\\#Free text boxes wrap their words at the width of the box.");
    text->SetFont("Arial", 100, 0x402000, 1);
    text->Font.Adjust = 1;
    // Wrapping measures words with the given canvas, so it needs the final font and must use the
    // same kind of surface the page is painted on. This is why each test passes its own canvas to
    // DrawnPage.
    text->WrapText(measure, false, 1.0);
    list.Add(std::move(text));
    auto box = std::make_unique<TFreeDrawPaintBoxObject>(600, 1500, 1800, 600, "");
    box->SetStyle(0xFFE0C0, 0x4080FF, true, 0x800000, 150);
    list.Add(std::move(box));
    list.Add(std::make_unique<TFreeDrawPictureObject>(2700, 1500, 1800, 1800, PageData + "/picture.jpg"));
    list.Add(std::make_unique<TFreeDrawLineObject>(600, 3500, 3000, 0, ""));
    // The chord name stands before the backslash and the grip data after it.
    auto guitar = std::make_unique<TFreeDrawGuitarObject>(3000, 2900, 0, 0, "C\\" + CMajorGrip());
    guitar->s = 20;
    // The size depends on s, so it has to be recomputed after s is changed.
    guitar->UpdateSize();
    list.Add(std::move(guitar));
    return page;
}

// The order decides what covers what: paper at the bottom, then help lines, then the free
// drawings.
void PaintPage(TWOX_Canvas &canvas, const TPageObject &page, double zoom, const THelpLineLayout &helpLines)
{
    page.PaintPaper(canvas, 0, 0, zoom, true, false);
    page.PaintHelpLines(canvas, 0, 0, 0, zoom, 1.0, &helpLines);
    page.FreeDrawings->Paint(canvas, 0, 0, "", zoom);
}

// Returns the recorded lines that start with the operation's name, in painting order. Searching
// backwards from position 0 can match only at the start, so a name further along in a line is not
// counted.
std::vector<std::string> LinesOf(const TRecording_Canvas &canvas, std::string_view operation)
{
    std::vector<std::string> lines;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind(operation, 0) == 0)
            lines.push_back(op.Line);
    return lines;
}

}  // namespace

TEST(PagePainting, APageWithFreeDrawingsMatchesTheGoldenRecording)
{
    const auto helpLines = RasterHelpLines();
    TFixedMetricsRecording canvas(10, 20);
    auto page = DrawnPage(canvas);
    // Drops anything recorded while the page was built and its text measured, so the golden text
    // holds the painting alone.
    canvas.Clear();
    PaintPage(canvas, *page, PageZoom, *helpLines);
    canvas.Note("selection frame of the text box, then of the line (which has none)");
    page->FreeDrawings->Object(0)->DrawSelection(canvas, 0, 0, PageZoom);
    page->FreeDrawings->Object(3)->DrawSelection(canvas, 0, 0, PageZoom);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), PageData + "/page_freedraw.txt"));
}

TEST(PagePainting, APageWithFreeDrawingsMatchesTheGoldenImage)
{
    ASSERT_TRUE(RegisterTestFonts());
    const auto helpLines = RasterHelpLines();
    // 4960 x 0.12 = 595.2 and 7016 x 0.12 = 841.92, so one pixel more than the rounded page size
    // leaves room for the edges.
    QImage image = ImageAtDpi(596, 843, 96);
    {
        TBitmap_Canvas canvas(&image);
        auto page = DrawnPage(canvas);
        PaintPage(canvas, *page, PageZoom, *helpLines);
        canvas.EndPaint();
    }
    EXPECT_TRUE(MatchesGoldenImage(image, PageData + "/page_freedraw.png"));
}

TEST(PagePainting, APageWithFreeDrawingsPrintsIntoAPdfPage)
{
    ASSERT_TRUE(RegisterTestFonts());
    const auto helpLines = RasterHelpLines();
    const QString path = QDir::temp().filePath("sonavia-page-freedraw.pdf");
    {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        TPDF_Canvas canvas(&pdf);
        auto page = DrawnPage(canvas);
        // Page units are 600 to the inch. At 300 dots per inch the 4960 units become 2480 dots,
        // the width of A4.
        PaintPage(canvas, *page, 300.0 / 600.0, *helpLines);
        canvas.EndPaint();
    }
    // The file is opened after the block above, because the PDF is complete only once painting has
    // ended and the writer is gone.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 2000);
}

TEST(FreeDrawPainting, AGradientRunsOneStepShortOfItsSecondColour)
{
    TRecording_Canvas canvas;
    // Four columns from 10 to 14 give steps of 255 / 4: 0, 64, 128 and 191 after rounding, so the
    // last column has $BF and not $FF. An empty range, as from 5 to 5 below, paints nothing.
    DrawHorizontalGradient(canvas, 0x000000, 0x0000FF, 10, 0, 14, 5);
    const std::vector<std::string> expected = {
        "FillRect 10,0 11,5 brush=solid,$000000", "FillRect 11,0 12,5 brush=solid,$000040",
        "FillRect 12,0 13,5 brush=solid,$000080", "FillRect 13,0 14,5 brush=solid,$0000BF"};
    EXPECT_EQ(LinesOf(canvas, "FillRect"), expected);
    canvas.Clear();
    DrawHorizontalGradient(canvas, 0, 0xFF, 5, 0, 5, 5);
    EXPECT_TRUE(canvas.Operations().empty());
}

struct FrameCase {
    int32_t frameLine;
    double zoom;
    int32_t pen;
};

class BoxFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(BoxFrame, PenWidthIsTheTenthsScaledAndNeverZero)
{
    const FrameCase &c = GetParam();
    TRecording_Canvas canvas;
    TFreeDrawPaintBoxObject box(100, 100, 200, 100, "");
    box.FrameLine = c.frameLine;
    box.Paint(canvas, 0, 0, "", c.zoom);
    const std::vector<std::string> lines = LinesOf(canvas, "LineTo");
    ASSERT_EQ(lines.size(), 4u);
    // The comma after the number matters: without it an expected width of 1 would also match a pen
    // of 10.
    EXPECT_NE(lines[0].find("pen=" + std::to_string(c.pen) + ","), std::string::npos) << lines[0];
}

// FrameLine is brought from tenths to whole units before the zoom applies. 5 counts as 0 there, so
// even zoom 3 yields just the minimum of 1. 20 gives 2 x 0.3 = 0.6, rounded to 1, and 150 gives 15
// x 0.5 = 7.5, rounded to 8.
INSTANTIATE_TEST_SUITE_P(Widths, BoxFrame,
                         testing::Values(FrameCase{20, 0.3, 1}, FrameCase{5, 3.0, 1}, FrameCase{100, 1.0, 10},
                                         FrameCase{150, 0.5, 8}));

TEST(FreeDrawPainting, AFramelessBoxDrawsOnlyItsFill)
{
    TRecording_Canvas canvas;
    TFreeDrawPaintBoxObject box(0, 0, 50, 50, "");
    // Zero means no frame at all; the minimum pen width of 1 does not apply to it.
    box.FrameLine = 0;
    box.Paint(canvas, 0, 0, "", 1.0);
    ASSERT_EQ(canvas.Operations().size(), 1u);
    EXPECT_EQ(canvas.Operations()[0].Line.rfind("FillRect 0,0 50,50", 0), 0u);
}

TEST(FreeDrawPainting, CentredLinesShareTheCentreOfTheWidestLine)
{
    // Characters are 10 wide and 20 high. The widest line, abcd, measures 40, so both lines are
    // centred at 100 + 20 = 120; the box width of 1000 plays no part. The second line follows 17
    // below the first, less than the full height of 20.
    TFixedMetricsRecording canvas(10, 20);
    TFreeDrawTextObject text(100, 50, 1000, 0, "ab\\#abcd");
    text.SetFont("Arial", 10, 0, 0);
    text.Font.Adjust = 1;
    text.WrapText(canvas, false, 1.0);
    canvas.Clear();
    text.Paint(canvas, 0, 0, "", 1.0);
    const std::vector<std::string> lines = LinesOf(canvas, "TextOut");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("TextOut 120,50 \"ab\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("TextOut 120,67 \"abcd\"", 0), 0u) << lines[1];
    EXPECT_NE(lines[0].find("align=center"), std::string::npos) << lines[0];
}

TEST(FreeDrawPainting, AGripDiagramAtSizeFifteenTakesANinetyPointChordName)
{
    // With a text height of 30 the name moves up by 10, from 100 to 90. The object keeps its
    // default size here, unlike the one on the drawn page.
    TFixedMetricsRecording canvas(10, 30);
    TFreeDrawGuitarObject guitar(200, 100, 0, 0, "C\\" + CMajorGrip());
    guitar.Paint(canvas, 0, 0, "", 1.0);
    const std::vector<std::string> lines = LinesOf(canvas, "TextOut");
    ASSERT_FALSE(lines.empty());
    // Centred at px + dx (40 x 2) and raised by a third of its height.
    EXPECT_EQ(lines[0].rfind("TextOut 280,90 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"Vanto5a Chords\",90,"), std::string::npos) << lines[0];
    canvas.Clear();
    // Without a name and a grip there is nothing to draw, not even an empty diagram.
    TFreeDrawGuitarObject unnamed(0, 0, 0, 0, "");
    unnamed.Paint(canvas, 0, 0, "", 1.0);
    EXPECT_TRUE(canvas.Operations().empty());
}

TEST(FreeDrawPainting, AMissingPictureDrawsNothingAndAnOldMetafileAFramedPlaceholder)
{
    TRecording_Canvas canvas;
    TFreeDrawPictureObject missing(0, 0, 100, 100, PageData + "/missing.jpg");
    missing.Paint(canvas, 0, 0, "", 1.0);
    EXPECT_TRUE(canvas.Operations().empty());
    // Given a size of 0 x 0, the placeholder takes 240 x 120 pixels at zoom 0.5, which is 480 x
    // 240 units. Its corner 10,10 is scaled to 5,5.
    TFreeDrawPictureObject metafile(10, 10, 0, 0, PageData + "/oldpicture.wmf");
    metafile.Paint(canvas, 0, 0, "", 0.5);
    const std::vector<TRecordedOperation> &ops = canvas.Operations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].Line.rfind("Rectangle 5,5 245,125", 0), 0u) << ops[0].Line;
    // The size 0 x 0 is replaced here too, by 300 x 200 at zoom 1.
    TFreeDrawPictureObject svg(0, 0, 0, 0, PageData + "/picture.svg");
    canvas.Clear();
    svg.Paint(canvas, 0, 0, "", 1.0);
    ASSERT_EQ(canvas.Operations().size(), 1u);
    EXPECT_EQ(canvas.Operations()[0].Line.rfind("StretchDraw 0,0 300,200 svg=", 0), 0u);
}

TEST(FreeDrawPainting, SelectionAndDragFramesAreInvertedOutlines)
{
    TRecording_Canvas canvas;
    TFreeDrawMainObject object(100, 200, 50, 40, "");
    // The corner is the offset plus the scaled position: 10 + 100 x 2 = 210 and 20 + 200 x 2 =
    // 420. The width 50 x 2 = 100 ends the top edge at 310.
    object.DrawSelection(canvas, 10, 20, 2.0);
    object.DrawDragFrame(canvas, 10, 20, 100, 200, 2.0, 1.0, 2.0);
    const std::vector<std::string> lines = LinesOf(canvas, "LineTo");
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string &line : lines)
        EXPECT_NE(line.find("rop="), std::string::npos) << line;
    EXPECT_EQ(lines[0].rfind("LineTo 210,420 -> 310,420", 0), 0u) << lines[0];
    // Each frame has four sides, so the drag frame starts at index 4. Its width is doubled once
    // more by the stretch, 50 x 2 x 2 = 200, and the edge ends at 410.
    EXPECT_EQ(lines[4].rfind("LineTo 210,420 -> 410,420", 0), 0u) << lines[4];
}
