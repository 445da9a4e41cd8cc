/*
 * Checks a tick-ordered list of tempo entries that tells the tempo in force at a tick, turns ticks
 * into milliseconds and song positions, rescales its ticks and passes through a text form. The
 * time conversions take the resolution from the global TickerResolution, so it has to be set
 * before they are called. In an empty map DefaultTempo supplies the answer, and -1 means that no
 * tempo is known.
 */
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "song/maps/tempomap.h"

#include <gtest/gtest.h>

namespace {

// Sets the program-wide resolution for one test and puts 96 back after it.
class TempoMapTest : public ::testing::Test {
protected:
    void SetUp() override { TickerResolution.SetPPQ(96); }
    // This also runs after a failed assertion ends a test early, so a resolution of 480 or 12
    // cannot leak into the next one.
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

}   // namespace

TEST_F(TempoMapTest, TempoAtFallsBackToTheDefaultTempo)
{
    TGlobalCtrlColl map;
    EXPECT_EQ(map.TempoAt(0), -1);
    // There is no entry at or before tick 500 to change, so the call answers false and stores 100
    // as the default. That default then holds at tick 0 too, although the call named 500.
    EXPECT_FALSE(map.SetTempoAt(500, 100));
    EXPECT_EQ(map.DefaultTempo, 100);
    EXPECT_EQ(map.TempoAt(0), 100);
}

TEST_F(TempoMapTest, TempoAtReadsTheLastEntryAtOrBeforeTheTick)
{
    TGlobalCtrlColl map;
    map.AddTempo(0, 120);
    map.AddTempo(1536, 90);
    EXPECT_EQ(map.TempoAt(1535), 120);
    EXPECT_EQ(map.TempoAt(1536), 90);
    // The entry in force at tick 2000 is the one at 1536, and that entry is changed. The new tempo
    // therefore holds from 1536 on, and the entry at 0 keeps 120.
    EXPECT_TRUE(map.SetTempoAt(2000, 80));
    EXPECT_EQ(map.TempoAt(1536), 80);
    EXPECT_EQ(map.TempoAt(0), 120);

    map.AddTempo(0, 140);   // an entry already there keeps its tempo
    EXPECT_EQ(map.TempoAt(0), 120);
    map.DeleteTempoAt(0);
    EXPECT_EQ(map.TempoAt(0), -1);

    int32_t tempo = 0, tick = 0;
    EXPECT_EQ(map.FindNextTempo(1, tempo, tick), 1);
    EXPECT_EQ(tempo, 80);
    EXPECT_EQ(tick, 1536);
    // A miss overwrites both outputs, so the values of the previous hit do not linger.
    EXPECT_EQ(map.FindNextTempo(1537, tempo, tick), -1);
    EXPECT_EQ(tempo, 0);
    EXPECT_EQ(tick, NoTick);
    const TMidiMsg *msg = nullptr;
    EXPECT_EQ(map.FindTempoEntry(1536, 80, msg), 1);
    EXPECT_EQ(map.FindTempoEntry(1536, 81, msg), -1);
    EXPECT_EQ(msg, nullptr);
}

TEST_F(TempoMapTest, TempoOutsideTheFlagWordIsRefused)
{
    TGlobalCtrlColl map;
    // 0 and 65536 lie just outside the range, and 65535 is the highest tempo accepted. The refusal
    // comes before anything is stored, hence the count of 0 afterwards.
    EXPECT_THROW(map.AddTempo(0, 0), ERangeError);
    EXPECT_THROW(map.AddTempo(0, 65536), ERangeError);
    EXPECT_THROW(map.SetTempoAt(0, -3), ERangeError);
    EXPECT_EQ(map.Count(), 0);
    map.AddTempo(0, 65535);
    EXPECT_EQ(map.TempoAt(0), 65535);
}

TEST_F(TempoMapTest, TickToMsAcrossTempoChanges)
{
    // A tick lasts 60000 / (tempo * q) ms. In the second case 96 ticks at 120 take 500 ms and 96
    // more at 60 take 1000 ms, together 1500.
    struct Case {
        int32_t q;
        std::vector<std::pair<int32_t, int32_t>> entries;   // tick, tempo
        int32_t startTempo;
        int32_t tick;
        int64_t ms;
    } cases[] = {
        {96, {}, 120, 96, 500},
        {96, {{96, 60}}, 120, 192, 1500},
        {96, {{96, 60}}, 120, 96, 500},               // an entry at the tick itself does not count yet
        {96, {{0, 60}, {96, 120}}, 120, 192, 1500},    // an entry at 0 replaces the start tempo
        {96, {{96, 60}, {192, 240}}, 120, 288, 1750},
        {480, {{480, 60}}, 120, 960, 1500},
        {96, {}, 120, 0, 0},
        // Each segment is rounded on its own, halves to even: 625/7 ms per
        // tick at tempo 7: 1 tick is 89.29 -> 89, then 2 ticks at tempo 5000
        // are 0.25 -> 0.
        {96, {{1, 5000}}, 7, 3, 89},
        // 625/1000 ms per tick; 4 ticks are 2.5 -> 2, 12 ticks 7.5 -> 8.
        {96, {}, 1000, 4, 2},
        {96, {}, 1000, 12, 8},
        // Without a start tempo the map plays at 120.
        {96, {}, -1, 96, 500},
    };
    for (const Case &c : cases) {
        TickerResolution.SetPPQ(c.q);
        TGlobalCtrlColl map;
        for (auto [tick, tempo] : c.entries)
            map.AddTempo(tick, tempo);
        EXPECT_EQ(map.TickToMs(c.startTempo, c.tick), c.ms) << "q " << c.q << " tick " << c.tick;
    }
}

TEST_F(TempoMapTest, TickToMsSkipsAnEntryOfTempoZero)
{
    TGlobalCtrlColl map;
    // AddMsg stores the zero that AddTempo refuses. Used as a tempo it would be a divisor of zero;
    // skipped, it leaves all 192 ticks at 120, which is 1000 ms.
    map.AddMsg(96, TGlobalCtrlColl::TempoStatus, 0, 0, 0, nullptr);   // as a damaged file may hold
    EXPECT_EQ(map.TickToMs(120, 192), 1000);
}

TEST_F(TempoMapTest, TickToSongPositionCountsSixteenths)
{
    uint8_t low = 0, high = 0;
    // At 96 ticks per quarter a sixteenth has 24 ticks, so this is position 200. It is split into
    // 7-bit halves: 200 = 1 * 128 + 72.
    TGlobalCtrlColl::TickToSongPosition(24 * 200, low, high);
    EXPECT_EQ(low, 72);
    EXPECT_EQ(high, 1);
    TickerResolution.SetPPQ(480);
    // The 119 extra ticks are one short of the next sixteenth and are dropped.
    TGlobalCtrlColl::TickToSongPosition(120 * 200 + 119, low, high);
    EXPECT_EQ(low, 72);
    EXPECT_EQ(high, 1);
    TickerResolution.SetPPQ(12);   // no whole clock per tick: still defined
    TGlobalCtrlColl::TickToSongPosition(60, low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 0);
}

TEST_F(TempoMapTest, ScaleTicksRoundsAndMerges)
{
    TGlobalCtrlColl map;
    map.AddTempo(0, 120);
    map.AddTempo(3, 100);
    map.AddTempo(1536, 90);
    // Tick 3 moves to 15 and 1536 to 7680. Asking at 14 as well as 15 pins the entry to its exact
    // tick.
    map.ScaleTicks(5.0);
    EXPECT_EQ(map.TempoAt(14), 120);
    EXPECT_EQ(map.TempoAt(15), 100);
    EXPECT_EQ(map.TempoAt(7680), 90);
    map.ScaleTicks(0.1);   // 0 and 1.5 -> 0 and 2; 768
    EXPECT_EQ(map.Count(), 3);
    EXPECT_EQ(map.TempoAt(768), 90);
}

TEST_F(TempoMapTest, TextFormKeepsTemposAboveAByte)
{
    TGlobalCtrlColl map;
    map.AddTempo(0, 120);
    map.AddTempo(384, 300);
    std::vector<std::string> lines{" <GlobalCtrlColl>"};
    map.WriteMsgs(lines, "  ");
    lines.push_back(" </GlobalCtrlColl>");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "   <Msg=0,16,0,0,120/>");
    // 300 has to stand as one number; cut to a byte it would read 44.
    EXPECT_EQ(lines[2], "   <Msg=384,16,0,0,300/>");

    TGlobalCtrlColl back;
    int index = 0;
    back.ReadMsgs(lines, index, "</GlobalCtrlColl>");
    // Reading starts on the opening tag and stops on the closing one, so a caller can go on from
    // there.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(back.TempoAt(383), 120);
    EXPECT_EQ(back.TempoAt(384), 300);
    EXPECT_EQ(back.DefaultTempo, -1);

    auto copy = TGlobalCtrlColl::CreateCopy(back);
    EXPECT_EQ(copy->TempoAt(400), 300);
}
