// The lines of a staff stay apart at every zoom: where they would run
// together, the staff shows fewer of them, its outer lines always.
#include "paintfixture.h"

#include "platform/canvas/zoomedcanvas.h"
#include "support/fixedmetrics.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

TEST(StaffLines, TheLinesOfAStaffStayApartAtEveryZoom)
{
    const struct {
        double Zoom;
        size_t Lines;   // shown on the staff
    } cases[] = {{1.0, 5}, {0.2, 5}, {0.1, 5}, {0.06, 3}, {0.03, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zoom);
        TPaintOptions options;
        options.Zoom = c.Zoom;
        options.BarsPerLine = 1;
        auto score = BuildPaintedScore("time 4/4\ntrack 2: C5 w\n", 96, options);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        // The staff lines: the horizontal lines the bar's width long.
        std::map<int, std::set<int>> rows;   // length -> the rows drawn at it
        const std::string text = canvas.Text();
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
            if (std::sscanf(text.c_str() + at, "LineTo %d,%d -> %d,%d pen=%d", &x1, &y1, &x2, &y2, &width) == 5 &&
                y1 == y2 && x2 > x1)
                rows[x2 - x1].insert(y1);
        }
        ASSERT_FALSE(rows.empty());
        const std::set<int> &staff = rows.rbegin()->second;
        EXPECT_EQ(staff.size(), c.Lines);
        for (auto it = staff.begin(); std::next(it) != staff.end(); ++it)
            EXPECT_GE(*std::next(it) - *it, 2) << "rows " << *it << " and " << *std::next(it);
    }
}

namespace {

// A recording of a surface shrunk by a scale, unit row 0 falling at a pixel
// row origin, as the page on screen at a zoom step.
class TShrunkRecording : public TFixedMetricsRecording {
public:
    TShrunkRecording(double scale, double origin) : scale_(scale), origin_(origin) {}
    double PixelsPerUnit() const override { return scale_; }
    double PixelRowOrigin() const override { return origin_; }

private:
    double scale_, origin_;
};

struct TShrunkCase {
    double Scale;
    double Origin;   // the pixel row unit row 0 falls on
    bool Lines;      // five lines; else a light band
    int Grey;        // a line's grey: the share of its row its width covers
};

// Zoom steps of the page on screen at pixel ratios 1 and 2 for a staff of
// 20-unit spaces and 2-unit lines: lines two pixels apart and more stand on
// rows of their own, in the grey of the share of the row a line covers (0.3
// at least), closer ones show as a band.
const TShrunkCase ShrunkCases[] = {
    {0.5, 0, true, 0},       {0.24, 0.5, true, 133},   {0.16, 0.3, true, 173},   {0.12, 0.75, true, 179},
    {0.1, 0.5, true, 179},   {0.1, 0, true, 179},      {0.09, 0.2, false, 0},    {0.064, 0.5, false, 0},
    {0.04, 0, false, 0},     {0.025, 0.9, false, 0},
};

// The runs of rows that are not white in one pixel column, each as its
// height and its darkest and lightest grey.
struct TInkRun {
    int Top = 0;
    int Height = 0;
    int Darkest = 255;
    int Lightest = 0;
};

std::vector<TInkRun> InkRunsInColumn(const QImage &image, int x)
{
    std::vector<TInkRun> runs;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        const int grey = qGray(image.pixel(x, y));
        if (grey >= 250) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.push_back({y, 0, 255, 0});
        inRun = true;
        ++runs.back().Height;
        runs.back().Darkest = std::min(runs.back().Darkest, grey);
        runs.back().Lightest = std::max(runs.back().Lightest, grey);
    }
    return runs;
}

}  // namespace

// On the page shrunk on screen a staff's lines are filled on whole pixel rows
// with a clear row between them, never five lines run into one dark bar:
// where they would stand closer, the staff is one light band of their ink
// over its height, as a small picture of the page shows it.
TEST(StaffLines, OnAShrunkPictureTheLinesStandOnRowsOfTheirOwnOrShowAsALightBand)
{
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("time 4/4\ntrack 2: C5 w\n", 96, options);
    for (const TShrunkCase &c : ShrunkCases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.Scale << " origin " << c.Origin);
        TShrunkRecording canvas(c.Scale, c.Origin);
        score->Paint(canvas);
        // The staff's boxes: the widest filled boxes, by their pixel rows.
        struct TBox {
            double Top, Bottom;
            unsigned Colour;
        };
        std::map<int, std::vector<TBox>> boxes;   // width -> boxes
        const std::string text = canvas.Text();
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            unsigned colour = 0;
            if (std::sscanf(text.c_str() + at, "FillRect %d,%d %d,%d brush=solid,$%x", &x1, &y1, &x2, &y2, &colour) ==
                5) {
                boxes[x2 - x1].push_back({y1 * c.Scale + c.Origin, y2 * c.Scale + c.Origin, colour});
                // Masked over what was painted before, never covering it.
                EXPECT_NE(text.substr(at, end - at).find("rop=maskpen"), std::string::npos)
                    << text.substr(at, end - at);
            }
        }
        ASSERT_FALSE(boxes.empty()) << text.substr(0, 2000);
        const std::vector<TBox> &staff = boxes.rbegin()->second;
        ASSERT_EQ(staff.size(), c.Lines ? 5u : 1u);
        for (const TBox &box : staff) {
            // Edges on pixel row boundaries, within half a unit.
            EXPECT_NEAR(box.Top, std::round(box.Top), c.Scale / 2 + 1e-9);
            EXPECT_NEAR(box.Bottom, std::round(box.Bottom), c.Scale / 2 + 1e-9);
            const int rows = int(std::lround(box.Bottom) - std::lround(box.Top));
            if (c.Lines) {
                EXPECT_EQ(rows, 1);
                EXPECT_EQ(int(box.Colour & 0xFF), c.Grey) << "a line in the share of ink it gives its row";
            } else {
                EXPECT_NEAR(rows, 80 * c.Scale + 1, 1.5) << "the band over the staff's height";
                EXPECT_GE(box.Colour & 0xFF, 0x70u) << "a light band";
                EXPECT_LE(box.Colour & 0xFF, 0xC0u) << "a band that shows";
            }
        }
        for (size_t i = 1; i < staff.size(); ++i)
            EXPECT_GE(std::lround(staff[i].Top) - std::lround(staff[i - 1].Bottom), 1) << "a clear row between lines";
    }
}

// The same on pictures, as the screen shows them: in a column through the
// staff five one-row lines with white between them, or one light band; ink
// painted there before (the bar before's repeat dots, a dotted bar line)
// stays as dark as it was.
TEST(StaffLines, OnAShrunkPictureTheLinesStayApart)
{
    RegisterTestFonts();
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("time 4/4\ntrack 2: C5 w\n", 96, options);
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    for (const TShrunkCase &c : ShrunkCases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.Scale << " origin " << c.Origin);
        QImage image = ImageAtDpi(400, 200, 96);
        {
            QTransform transform;
            transform.translate(0, c.Origin);
            transform.scale(c.Scale, c.Scale);
            TZoomedBitmapCanvas canvas(&image, transform);
            score->Paint(canvas);
            canvas.EndPaint();
        }
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty());
        {
            // Dark ink in the staff's rows before the staff is painted.
            QImage under = ImageAtDpi(400, 200, 96);
            const int x = ink.left() + ink.width() / 2;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                under.setPixel(x, y, qRgb(0x40, 0x40, 0x40));
            QTransform transform;
            transform.translate(0, c.Origin);
            transform.scale(c.Scale, c.Scale);
            TZoomedBitmapCanvas canvas(&under, transform);
            score->Paint(canvas);
            canvas.EndPaint();
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                EXPECT_LE(qGray(under.pixel(x, y)), 0x40) << "the earlier ink at row " << y;
        }
        image.copy(ink.adjusted(-2, -2, 2, 2))
            .save(QDir(folder).filePath(QString("shrunk_staff_%1_%2.png").arg(c.Scale).arg(c.Origin)));
        // The column of the staff alone: the fewest inked rows in the middle
        // of the staff's width.
        int column = -1, fewest = INT_MAX;
        for (int x = ink.left() + ink.width() / 2; x < ink.right() - ink.width() / 10; ++x) {
            int inked = 0;
            for (const TInkRun &run : InkRunsInColumn(image, x))
                inked += run.Height;
            if (inked > 0 && inked < fewest) {
                fewest = inked;
                column = x;
            }
        }
        ASSERT_GE(column, 0);
        const std::vector<TInkRun> runs = InkRunsInColumn(image, column);
        if (c.Lines) {
            ASSERT_EQ(runs.size(), 5u);
            for (const TInkRun &run : runs) {
                EXPECT_EQ(run.Height, 1) << "at row " << run.Top;
                EXPECT_NEAR(run.Darkest, c.Grey, 2) << "at row " << run.Top;
            }
        } else {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_NEAR(runs[0].Height, 80 * c.Scale + 1, 1.5);
            EXPECT_GE(runs[0].Darkest, 110);
            EXPECT_LE(runs[0].Lightest, 200);
        }
    }
}
