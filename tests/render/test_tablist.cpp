#include "render/tablist.h"

#include <gtest/gtest.h>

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
