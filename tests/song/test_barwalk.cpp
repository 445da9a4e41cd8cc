// A walk over a const time map counts the bars as the map's own cursor does,
// and leaves that cursor where it was.
#include "foundation/tickresolution.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint16_t Walk44 = MakeFieldStyle(4, 4);
constexpr uint16_t Walk34 = MakeFieldStyle(3, 4);
constexpr uint16_t Walk68 = MakeFieldStyle(6, 8);
constexpr uint16_t Walk54 = MakeFieldStyle(5, 4);

// The resolution is shared by the whole program, so it is set before each test and left at 96
// afterwards. Tick values such as 960 below count on it.
class BarWalkTest : public ::testing::Test {
protected:
    void SetUp() override { TickerResolution.SetPPQ(96); }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

// The walk and the map's cursor from the bar on, step by step.
void ExpectWalkAsCursor(TTaktArtListe &map, int32_t first, int steps)
{
    SCOPED_TRACE(first);
    // The walk gets a const view, so it has to keep its place in itself and not in the map.
    const TTaktArtListe &shown = map;
    TBarWalk walk(shown);
    uint16_t style = 0, walkStyle = 0;
    int32_t start = -1, walkStart = -1, bar = first, walkBar = first;
    map.BarInfo(first, style, start);
    walk.Start(first, walkStyle, walkStart);
    EXPECT_EQ(walkStyle, style);
    EXPECT_EQ(walkStart, start);
    for (int step = 0; step < steps; ++step) {
        // Each call moves its own bar number on from the step before. Once the two differ, later
        // steps mean nothing, hence the ASSERT on the bar.
        map.NextBar(bar, style, start);
        walk.Next(walkBar, walkStyle, walkStart);
        ASSERT_EQ(walkBar, bar) << step;
        EXPECT_EQ(walkStyle, style) << step;
        EXPECT_EQ(walkStart, start) << step;
    }
}

TEST_F(BarWalkTest, WalksAsTheMapsCursorDoes)
{
    // Signatures changing on bar lines, and a field that begins inside bar 3.
    auto changing = std::make_unique<TTaktArtListe>(Walk44);
    changing->AddField(0, 5, 0, Walk34, 0);
    changing->AddField(0, 9, 0, Walk68, 0);
    changing->AddField(0, 13, 0, Walk54, 0);
    changing->Normalize();
    TTaktArtListe inside;
    // At 96 ticks per quarter a 4/4 bar has 384 ticks, so bar 3 runs from 768 to 1152 and the
    // field at 960 begins halfway through it.
    inside.InsertSorted(std::make_unique<TTaktArtFeld>(960, 0, Walk34, 0, 0, 0));
    inside.Renumber();
    for (int32_t first : {0, 1, 3, 7, 12, 20})
        ExpectWalkAsCursor(*changing, first, 16);
    for (int32_t first : {1, 2, 3, 4})
        ExpectWalkAsCursor(inside, first, 6);
}

TEST_F(BarWalkTest, LeavesTheMapsCursorAlone)
{
    TTaktArtListe map(Walk34);
    uint16_t style = 0;
    int32_t bar = 2, start = 0;
    // Puts the map's cursor on bar 2. The walk then goes to bar 11, and NextBar must still give
    // bar 3.
    map.BarInfo(2, style, start);
    TBarWalk walk(map);
    uint16_t walkStyle = 0;
    // walkBar goes in as 0 and comes out as 11: Next takes the bar from the walk's own place, not
    // from the variable.
    int32_t walkBar = 0, walkStart = 0;
    walk.Start(10, walkStyle, walkStart);
    walk.Next(walkBar, walkStyle, walkStart);
    EXPECT_EQ(walkBar, 11);
    map.NextBar(bar, style, start);
    EXPECT_EQ(bar, 3);
    EXPECT_EQ(start, map.BarToTick(3));
}

TEST_F(BarWalkTest, AnEmptyMapLeavesTheOutputsUnwritten)
{
    TTaktArtListe map;
    map.ClearItems();
    TBarWalk walk(map);
    // 7 and 11 are arbitrary marks that show whether Start wrote anything.
    uint16_t style = 7;
    int32_t start = 11;
    walk.Start(3, style, start);
    EXPECT_EQ(style, 7);
    EXPECT_EQ(start, 11);
}

}  // namespace
