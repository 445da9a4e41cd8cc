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
