// The lines of a staff stay apart at every zoom: where they would run
// together, the staff shows fewer of them, its outer lines always.
#include "paintfixture.h"

#include "platform/canvas/zoomedcanvas.h"
#include "support/fixedmetrics.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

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

// The runs of rows that are not white in one pixel column, each as its
// height and its darkest grey.
struct TInkRun {
    int Height = 0;
    int Darkest = 255;
};

std::vector<TInkRun> InkRunsInColumn(const QImage &image, int x, int top, int bottom)
{
    std::vector<TInkRun> runs;
    bool inRun = false;
    for (int y = top; y <= bottom; ++y) {
        const int grey = qGray(image.pixel(x, y));
        if (grey >= 250) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.emplace_back();
        inRun = true;
        ++runs.back().Height;
        runs.back().Darkest = std::min(runs.back().Darkest, grey);
    }
    return runs;
}

}   // namespace

// On a zoomed surface (the page on screen at a zoom step, the screen's pixel
// ratio) a staff's lines are whole dark pixel rows with white between them:
// never grey bands of lines run into each other, never lines too faint to see.
TEST(StaffLines, TheLinesOfAStaffStayApartOnAZoomedScreen)
{
    RegisterTestFonts();
    TPaintOptions options;
    options.BarsPerLine = 1;
    auto score = BuildPaintedScore("time 4/4\ntrack 2: C5 w\n", 96, options);
    for (const double scale : {1.0, 0.62, 0.45, 0.3, 0.21, 0.13, 0.09, 0.055}) {
        SCOPED_TRACE(scale);
        QImage image = ImageAtDpi(1400, 500, 96);
        {
            TZoomedBitmapCanvas canvas(&image, QTransform::fromScale(scale, scale));
            score->Paint(canvas);
            canvas.EndPaint();
        }
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty());
        // The column of the staff alone: the fewest inked rows in the
        // middle of the staff's width.
        int column = -1, fewest = INT_MAX;
        for (int x = ink.left() + ink.width() / 10; x < ink.right() - ink.width() / 10; ++x) {
            int inked = 0;
            for (const TInkRun &run : InkRunsInColumn(image, x, ink.top(), ink.bottom()))
                inked += run.Height;
            if (inked > 0 && inked < fewest) {
                fewest = inked;
                column = x;
            }
        }
        ASSERT_GE(column, 0);
        const std::vector<TInkRun> runs = InkRunsInColumn(image, column, ink.top(), ink.bottom());
        EXPECT_GE(runs.size(), 2u);
        EXPECT_LE(runs.size(), 5u);
        for (const TInkRun &run : runs) {
            EXPECT_LE(run.Height, std::max(2, int(std::ceil(scale * 2)) + 1));
            EXPECT_LT(run.Darkest, 100);
        }
    }
}
