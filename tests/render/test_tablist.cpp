#include "foundation/colors.h"
#include "render/tablist.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Item = std::tuple<int32_t, int32_t, int32_t>;   // key, lower, upper

std::vector<Item> ItemsOf(const TTABList &list)
{
    std::vector<Item> items;
    for (int i = 0; i < list.Count(); ++i)
        items.emplace_back(list.TabItem(i)->Key, list.TabItem(i)->Lower, list.TabItem(i)->Upper);
    return items;
}

std::vector<Item> Added(const std::vector<Item> &ranges)
{
    TTABList list;
    for (const auto &[key, lower, upper] : ranges)
        list.AddRange(key, lower, upper);
    return ItemsOf(list);
}

}  // namespace

TEST(TabRangeList, OverlappingRangesOfAKeyMerge)
{
    EXPECT_EQ(Added({{1, 10, 20}, {1, 15, 25}}), (std::vector<Item>{{1, 10, 25}}));
    EXPECT_EQ(Added({{1, 10, 20}, {1, 5, 30}}), (std::vector<Item>{{1, 5, 30}}));
}

TEST(TabRangeList, RangesOfAKeyStayInOrder)
{
    EXPECT_EQ(Added({{1, 30, 40}, {1, 10, 20}}), (std::vector<Item>{{1, 10, 20}, {1, 30, 40}}));
    EXPECT_EQ(Added({{1, 50, 60}, {1, 10, 20}, {1, 30, 40}}),
              (std::vector<Item>{{1, 10, 20}, {1, 30, 40}, {1, 50, 60}}));
}

TEST(TabRangeList, TouchingRangesStayApart)
{
    EXPECT_EQ(Added({{1, 10, 20}, {1, 20, 30}}), (std::vector<Item>{{1, 10, 20}, {1, 20, 30}}));
    // Between two ranges it touches, a range still takes its place in the order.
    EXPECT_EQ(Added({{1, 10, 20}, {1, 30, 40}, {1, 20, 30}}),
              (std::vector<Item>{{1, 10, 20}, {1, 20, 30}, {1, 30, 40}}));
}

TEST(TabRangeList, ARangeOverSeveralRangesMergesThemAll)
{
    EXPECT_EQ(Added({{1, 10, 20}, {1, 30, 40}, {1, 50, 60}, {1, 15, 55}}), (std::vector<Item>{{1, 10, 60}}));
    EXPECT_EQ(Added({{1, 10, 20}, {2, 12, 18}, {1, 30, 40}, {1, 15, 35}}),
              (std::vector<Item>{{1, 10, 40}, {2, 12, 18}}));
}

TEST(TabRangeList, KeysDoNotAffectEachOther)
{
    // A range goes right after the key's last range to its left.
    EXPECT_EQ(Added({{2, 10, 20}, {3, 15, 25}, {3, 5, 8}, {2, 30, 40}}),
              (std::vector<Item>{{2, 10, 20}, {2, 30, 40}, {3, 5, 8}, {3, 15, 25}}));
    EXPECT_EQ(Added({{2, 10, 20}, {3, 12, 18}, {3, 15, 30}}), (std::vector<Item>{{2, 10, 20}, {3, 12, 30}}));
}

TEST(TabRangeList, ClearingEmptiesTheList)
{
    TTABList list;
    list.AddRange(1, 0, 5);
    list.ClearItems();
    EXPECT_EQ(list.Count(), 0);
    list.AddRange(1, 3, 4);
    EXPECT_EQ(ItemsOf(list), (std::vector<Item>{{1, 3, 4}}));
}

TEST(TabRangeList, FretNumbersLeaveGapsInTheirLinesAsTheGoldenRecordingShows)
{
    // Fret numbers on three lines of a tablature staff: the extent of each
    // number (with a pixel of air) is recorded for its line, then each line
    // is drawn with gaps where numbers stand. The surface measures 8 pixels a
    // digit, so that the recording does not follow the fonts.
    TFixedMetricsRecording canvas(8, 12);
    canvas.SetFont("Arial", 9, clBlack, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taCenter | taTop);
    const struct {
        int32_t line, x;
        const char *fret;
    } numbers[] = {
        {1, 40, "3"}, {1, 46, "5"},  {2, 40, "12"}, {3, 100, "7"}, {2, 70, "0"},
        {1, 90, "10"}, {2, 60, "2"}, {3, 20, "9"},  {2, 50, "4"},
    };
    TTABList list;
    for (const auto &n : numbers) {
        const int32_t y = 20 + 10 * n.line;
        const int32_t half = canvas.TextWidth(n.fret) / 2 + 1;
        canvas.TextOut(n.x, y - 6, n.fret);
        list.AddRange(n.line, n.x - half, n.x + half);
    }
    for (const auto &[key, lower, upper] : ItemsOf(list))
        canvas.Note("line " + std::to_string(key) + ": " + std::to_string(lower) + " to " + std::to_string(upper));
    for (int32_t line = 1; line <= 3; ++line) {
        const int32_t y = 20 + 10 * line;
        int32_t x = 10;
        for (int i = 0; i < list.Count(); ++i) {
            const TTabItem &item = *list.TabItem(i);
            if (item.Key != line)
                continue;
            if (item.Lower > x)
                canvas.DrawLine(x, y, item.Lower, y, clBlack);
            x = std::max(x, item.Upper);
        }
        canvas.DrawLine(x, y, 150, y, clBlack);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/tab_ranges.txt"));
}
