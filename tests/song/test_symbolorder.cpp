#include "song/events/graficcollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Symbols added at ticks in any order stand in tick order, those of one tick
// in the order they came, at the list's start, end and between.
TEST(SymbolOrder, ManySymbolsStandInTickOrderThoseOfOneTickAsTheyCame)
{
    TGraficCollection coll;
    std::vector<std::pair<int32_t, int32_t>> expected;   // tick, number
    uint32_t seed = 12345;
    for (int32_t number = 0; number < 600; ++number) {
        seed = seed * 1103515245u + 12345u;
        // Runs in order (as a build adds them) mixed with ticks before them.
        const int32_t tick = number % 3 == 0 ? int32_t(seed >> 16) % 97 * 48 : number * 8;
        coll.AddSymbol(tick, 0, number, 100, 0, 10, 0, 0, nullptr);
        expected.emplace_back(tick, number);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    ASSERT_EQ(coll.Count(), int(expected.size()));
    for (int i = 0; i < coll.Count(); ++i) {
        EXPECT_EQ(coll.Entry(i)->Tick, expected[size_t(i)].first) << i;
        EXPECT_EQ(coll.Entry(i)->Data, expected[size_t(i)].second) << i;
    }
    // A copy inserted goes after the entries of its tick too.
    const TGraficCharCounter *copy = coll.InsertCopy(*coll.Entry(0));
    int at = 0;
    while (coll.Entry(at) != copy)
        ++at;
    EXPECT_EQ(coll.Entry(at - 1)->Tick, copy->Tick);
    EXPECT_GT(coll.Entry(at + 1)->Tick, copy->Tick);
}

} // namespace
