// The page strip's one mapping: page origins, the page under a point and
// back, scroll positions to a page and the fit zoom, at small and large
// zooms and two scroll positions.
#include "scoreeditor/page/pagestrip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each of five zooms is tried at two scroll positions. The corners and centre of every visible
// page go through PageAtPoint to a page and a place on it, then back through ToView. A pixel of
// difference is allowed, since places on the page are doubles and view points whole pixels.
TEST(PageStrip, PointsMapToPagesAndBack)
{
    for (double zoom : {0.013, 0.2, 0.33, 1.0, 2.0}) {
        for (int scroll : {0, 1}) {
            TPageStrip strip;
            strip.PageCount = 100;
            strip.Zoom = zoom;
            strip.ViewWidth = 900;
            strip.ViewHeight = 700;
            // Scroll 0 starts at the first page's corner; scroll 1 starts 333 pixels into page
            // index 57 and a third of a page down.
            strip.ScrollX = strip.ScrollXForPage(scroll ? 57 : 0) + scroll * 333;
            strip.ScrollY = strip.ScrollYForTop() + scroll * strip.PagePixelHeight() / 3;
            int first = 0, last = 0;
            strip.VisiblePages(first, last);
            ASSERT_LE(first, last) << zoom;
            for (int page = first; page <= last; ++page) {
                const QRect r = strip.PageRect(page);
                // The page's corners are its own; a pixel left of it is not.
                for (QPoint p : {r.topLeft(), r.bottomRight(), r.center()}) {
                    // At zoom 2.0 a page is 9920 pixels wide, so most of its points lie outside
                    // the view and are left out.
                    if (!QRect(0, 0, 900, 700).contains(p))
                        continue;
                    int index = -1;
                    double x = 0, y = 0;
                    ASSERT_TRUE(strip.PageAtPoint(p, index, x, y)) << zoom << " page " << page;
                    EXPECT_EQ(index, page);
                    const QPoint back = strip.ToView(index, x, y);
                    EXPECT_LE(std::abs(back.x() - p.x()), 1);
                    EXPECT_LE(std::abs(back.y() - p.y()), 1);
                }
                int index = -1;
                double x = 0, y = 0;
                EXPECT_FALSE(strip.PageAtPoint(r.topLeft() - QPoint(1, 0), index, x, y) && index == page);
            }
        }
    }
}

TEST(PageStrip, ScrollToAPagePutsItAtTheLeftBorder)
{
    TPageStrip strip;
    strip.PageCount = 12;
    strip.Zoom = 0.16;
    strip.ViewWidth = 800;
    strip.ViewHeight = 600;
    for (int page : {0, 1, 11}) {
        strip.ScrollX = strip.ScrollXForPage(page);
        strip.ScrollY = strip.ScrollYForTop();
        EXPECT_EQ(strip.PageOrigin(page), QPoint(0, 4)) << page;
    }
    // The pages' widths are summed before rounding: 12 * 793.6 gives 9523, where rounding each
    // page first would give 9528. With the gaps the extent is 9575.
    EXPECT_EQ(strip.Extent().width(), int(std::nearbyint(12 * 4960 * 0.16)) + 4 * 12 + 4);
    strip.Thumbnail = true;
    strip.ScrollX = 0;
    EXPECT_EQ(strip.PageOrigin(0), QPoint(4, 4));
}

TEST(PageStrip, FitZoomStaysPositive)
{
    // The width decides here: 508 less 8 is 500, just the page's width, while the height has
    // plenty to spare.
    EXPECT_NEAR(TPageStrip::FitZoom(508, 10000, 500, 700, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(TPageStrip::FitZoom(508, 10000, 500, 700, 0.5), 0.5, 1e-9);
    // Views no wider than those 8 pixels leave no room for a page, yet the zoom may not become
    // zero or negative.
    for (int w : {0, 3, 8})
        EXPECT_GT(TPageStrip::FitZoom(w, w, 4960, 7016, 1.0), 0) << w;
    EXPECT_EQ(TPageStrip::ClampZoom(0), TPageStrip::MinZoom);
    EXPECT_EQ(TPageStrip::ClampZoom(50), TPageStrip::MaxZoom);
}

}  // namespace
