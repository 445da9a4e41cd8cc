// The bar model of a line: beat and group tables, lookups and the mapping
// between ticks and x.
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/spacingtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int32_t Qn = 96;
const TTickerResolution SpacingTicks96(Qn);

// The numerator sits in the low byte and the denominator in the high byte, the packed form that
// AddBar takes.
uint16_t Sig(int n, int d) { return uint16_t(n | (d << 8)); }

// Ticks count from the start of the song, while x counts from the start of the bar's content,
// after the lead.
struct TEntrySpec {
    int32_t tick, x, length;
};

// A 4/4 bar from tick 384 with Lead 40 at line x 0 and the given entries.
class BarFixture : public ::testing::Test {
protected:
    // Sets entry positions directly, without the width computation, so the mapping tests depend on
    // chosen numbers alone. Calls within a test add further bars to the same line, all starting at
    // tick 384, and tests go on using references to the earlier ones.
    TBarInfoObject &Bar(std::vector<TEntrySpec> entries, int32_t content = 200, int32_t length = 4 * Qn)
    {
        TBarInfoObject *b = bars.AddBar(2, 2, 3, 1, false, Sig(4, 4), false, false, 384, 40, -9, false, 0, 0);
        // Set after AddBar, which works out the length from the signature; the tests need lengths
        // such as 0 or 1 that no signature here gives.
        b->ContentWidth = content;
        b->Length = length;
        for (const TEntrySpec &spec : entries) {
            auto e = std::make_unique<TSpaceObject>();
            e->Tick = spec.tick;
            e->X = spec.x;
            e->Length = spec.length;
            b->Entries.Add(std::move(e));
        }
        return *b;
    }

    TBarInfoColl bars;
};

// Covers the 4/4 bar from 384 to 768: after the last entry at x 140 there are 60 units and 96
// ticks left to the bar end at 200.
const std::vector<TEntrySpec> ThreeEntries = {{384, 0, 96}, {480, 60, 192}, {672, 140, 96}};

}  // namespace

// Beats and groups are lengths in ticks. The third number is the subdivision type, which chooses
// between splits of one signature: 5/4 groups as 2 + 3 with type 1 and as 3 + 2 with type 2.
TEST(BeatTables, ListedSignaturesFollowTheirRows)
{
    const int32_t h = 2 * Qn, dh = 3 * Qn, w = 4 * Qn, q = Qn, dq = Qn + Qn / 2, e = Qn / 2;
    const struct {
        int n, d, t;
        std::vector<int32_t> beats, groups;
        int groupCount;
    } cases[] = {
        {2, 2, 0, {q, q, q, q}, {h, h}, 0},
        {3, 2, 0, {q, q, q, q, q, q}, {h, h, h}, 0},
        {4, 2, 0, std::vector<int32_t>(8, q), {h, h, h, h}, 1},
        {1, 4, 3, {q}, {w}, 0},
        {3, 4, 0, {q, q, q}, {dh}, 0},
        {4, 4, 0, {q, q, q, q}, {h, h}, 1},
        {5, 4, 1, std::vector<int32_t>(5, q), {h, dh}, 1},
        {5, 4, 2, std::vector<int32_t>(5, q), {dh, h}, 1},
        {6, 4, 1, std::vector<int32_t>(6, q), {h, h, h}, 2},
        {7, 4, 3, std::vector<int32_t>(7, q), {h, h, h, q}, 3},
        {7, 4, 9, std::vector<int32_t>(7, q), {dh, dh, q}, 2},
        {9, 4, 2, std::vector<int32_t>(9, q), {w, dh, h}, 2},
        {11, 4, 0, std::vector<int32_t>(11, q), {dh, dh, dh, h}, 3},
        {2, 8, 0, {q}, {q}, 0},
        {8, 8, 0, {q, q, q, q}, {h, h}, 1},
        {3, 8, 0, {dq}, {dq}, 0},
        {12, 8, 0, {dq, dq, dq, dq}, {dh, dh}, 1},
        {5, 8, 1, {q, dq}, {q, dq}, 1},
        {5, 8, 0, {dq, q}, {dq, q}, 1},
        {6, 8, 0, {dq, dq}, {dq, dq}, 1},
        {6, 8, 2, {q, q, q}, {q, q, q}, 2},
        {7, 8, 2, {e, dq, dq}, {e, dq, dq}, 2},
        {7, 8, 0, {dq, dq, e}, {dq, dq, e}, 2},
        {11, 8, 0, {dq, dq, dq, q}, {dq, dq, dq, q}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d) + " type " + std::to_string(c.t));
        const TBeatTables t = BeatTablesFor(c.n, c.d, c.t, SpacingTicks96);
        // BeatCount is the index of the last beat, one less than the number of beats, hence the +
        // 1.
        EXPECT_EQ(std::vector<int32_t>(t.Beats.begin(), t.Beats.begin() + t.BeatCount + 1), c.beats);
        // The groups are read up to the unused zeros and not by GroupCount, since the two need not
        // agree in listed rows: 2/2 has two halves with a count of 0.
        std::vector<int32_t> groups(t.Groups.begin(), t.Groups.end());
        groups.erase(std::remove(groups.begin(), groups.end(), 0), groups.end());
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(t.GroupCount, c.groupCount);
    }
}

TEST(BeatTables, UnlistedSignaturesFollowTheSameRule)
{
    const int32_t q = Qn, e = Qn / 2, s = Qn / 4, de = Qn / 2 + Qn / 4, h = 2 * Qn, dh = 3 * Qn;
    const struct {
        int n, d;
        std::vector<int32_t> beats, groups;
    } cases[] = {
        {4, 16, {q}, {q}},
        {3, 16, {de}, {de}},
        {5, 16, {e, de}, {e + de}},
        {6, 16, {de, de}, {2 * de}},
        {3, 32, {3 * Qn / 8}, {3 * Qn / 8}},
        {1, 8, {e}, {e}},
        {1, 16, {s}, {s}},
        {1, 2, {q, q}, {h}},
        {5, 2, std::vector<int32_t>(10, q), {dh, dh, 4 * Qn}},
        {6, 2, std::vector<int32_t>(12, q), {dh, dh, dh, dh}},
        {12, 4, std::vector<int32_t>(12, q), {dh, dh, dh, dh}},
        {1, 1, {q, q, q, q}, {h, h}},
        {4, 1, std::vector<int32_t>(8, h), {4 * Qn, 4 * Qn, 4 * Qn, 4 * Qn}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        const TBeatTables t = BeatTablesFor(c.n, c.d, 0, SpacingTicks96);
        EXPECT_EQ(std::vector<int32_t>(t.Beats.begin(), t.Beats.begin() + t.BeatCount + 1), c.beats);
        // Here GroupCount is the index of the last group. For 5/2 it covers 288 + 288 + 384 ticks,
        // together the ten quarters of the bar.
        EXPECT_EQ(std::vector<int32_t>(t.Groups.begin(), t.Groups.begin() + t.GroupCount + 1), c.groups);
    }
}

// One subdivision type a test, so that the sweep spreads over the shards.
class EverySignature : public ::testing::TestWithParam<int> {};

TEST_P(EverySignature, TheMapAcceptsHasUsableTables)
{
    const int type = GetParam();
    for (int d = 1; d <= 255; ++d)
        for (int n = 1; n <= 255; ++n) {
            const TBeatTables t = BeatTablesFor(n, d, type, SpacingTicks96);
            // The division comes first and drops its remainder, so the expected bar length follows
            // the same whole-tick rule: at 255 a part is one tick long, and no beat may shrink to
            // zero.
            const int32_t barTicks = n * (SpacingTicks96.Whole / d);
            // The highest indexes allowed, for twelve beats and four groups. Long signatures have
            // to widen their beats instead of adding more.
            ASSERT_LE(t.BeatCount, 11) << n << "/" << d;
            ASSERT_LE(t.GroupCount, 3) << n << "/" << d;
            for (int i = 0; i <= t.BeatCount; ++i)
                ASSERT_GE(t.Beats[size_t(i)], 1) << n << "/" << d;
            ASSERT_GE(t.Groups[0], 1) << n << "/" << d;
            // The sum runs over the whole array and not just up to BeatCount, so leftovers in
            // unused slots would fail here as well.
            ASSERT_EQ(std::accumulate(t.Beats.begin(), t.Beats.end(), 0), barTicks) << n << "/" << d;
            // The listed 1/4 row groups a whole.
            const int32_t groupTicks = n == 1 && d == 4 ? 4 * Qn : barTicks;
            ASSERT_EQ(std::accumulate(t.Groups.begin(), t.Groups.end(), 0), groupTicks) << n << "/" << d;
        }
}

// Range leaves out its upper end, so the types are 0 to 6.
INSTANTIATE_TEST_SUITE_P(BeatTables, EverySignature, ::testing::Range(0, 7));

TEST(BeatTables, AZeroPartReadsAsFourLikeTheMap)
{
    const TBeatTables t = BeatTablesFor(0, 0, 0, SpacingTicks96);
    // 4/4 has four beats and two groups, and both counts are last indexes.
    EXPECT_EQ(t.BeatCount, 3);
    EXPECT_EQ(t.GroupCount, 1);
}

TEST_F(BarFixture, SetupTakesMarginsAndTicks)
{
    TBarInfoObject &b = *bars.AddBar(1, 7, 8, 6, true, Sig(3, 4), true, true, 960, 38, -9, false, 0, 25);
    EXPECT_EQ(b.Ordinal, 1);
    EXPECT_EQ(b.BarNumber, 7);
    EXPECT_EQ(b.NextBarNumber, 8);
    EXPECT_EQ(b.PreviousBarNumber, 6);
    EXPECT_EQ(b.Length, 3 * Qn);
    EXPECT_EQ(b.StartTick, 960);
    EXPECT_EQ(b.Lead, 38);
    EXPECT_EQ(b.SavedTrail, -9);
    // The width so far is lead plus trail, 38 - 9; the courtesy width of 25 is kept apart and only
    // sets HasCourtesy.
    EXPECT_EQ(b.TotalWidth, 29);
    EXPECT_EQ(b.CourtesyWidth, 25);
    EXPECT_EQ(b.HasCourtesy, 1);
    EXPECT_EQ(b.ShowTimeSignature, 1);
    EXPECT_EQ(b.ShowKeySignature, 1);
    EXPECT_EQ(b.BeatCount, 2);
}

TEST_F(BarFixture, ProportionalSetupSplitsTheMarginEvenly)
{
    const TLayoutMetrics metrics = LayoutMetricsFor(Qn, ssStandard, nullptr, 0.6, 0.8);
    TBarInfoColl proportional(true, metrics);
    TBarInfoObject &b = *proportional.AddBar(2, 2, 3, 1, false, Sig(4, 4), false, false, 0, 38, -9, false, 0, 0);
    // The content of 480 and the full width of 640 are in the ratio of the factors 0.6 and 0.8.
    // What lies between them is halved into lead and trail, which replace the 38 and -9 passed in.
    EXPECT_EQ(b.ContentWidth, 480);
    EXPECT_EQ(b.Lead, 80);   // (640 - 480) / 2
    EXPECT_EQ(b.Trail, 80);
    // The flag after the trail is set here, and the bar keeps the margins it was given.
    TBarInfoObject &m = *proportional.AddBar(3, 3, 4, 2, false, Sig(4, 4), false, false, 384, 38, -9, true, 0, 0);
    EXPECT_EQ(m.Lead, 38);
    EXPECT_EQ(m.Trail, -9);
}

TEST_F(BarFixture, ProportionalSpacingAtZoomZeroGivesNoWidthAndNoFault)
{
    const TLayoutMetrics metrics = LayoutMetricsFor(Qn, ssStandard, nullptr, 0, 0);
    TBarInfoColl proportional(true, metrics);
    TBarInfoObject &b = *proportional.AddBar(2, 2, 3, 1, false, Sig(4, 4), false, false, 0, 38, -9, false, 0, 0);
    EXPECT_EQ(b.ContentWidth, 0);
    EXPECT_EQ(b.Lead, 0);
    // With both factors at zero the mapping must still return a position instead of dividing by
    // zero.
    EXPECT_EQ(b.TickToX(192, true), 0);
}

TEST_F(BarFixture, TickToXOnAndBetweenEntries)
{
    // The base is X + Lead + LeadExtra = 10 + 30 + 5. Tick 576 lies halfway between the entries at
    // 480 and 672, so x is halfway between 60 and 140, and 45 + 100 = 145. Tick 720 lies halfway
    // from the last entry to the bar end, and 45 + 170 = 215.
    TBarInfoObject &b = Bar(ThreeEntries);
    b.X = 10;
    b.Lead = 30;
    b.LeadExtra = 5;   // base 45
    const struct {
        int32_t tick, x;
    } cases[] = {
        {384, 45},    // on the first entry
        {480, 105},   // on an entry: no interpolation
        {432, 75},    // halfway between the first two
        {576, 145},   // halfway between the last two
        {720, 215},   // after the last, towards the bar end at ContentWidth
    };
    for (const auto &c : cases)
        EXPECT_EQ(b.TickToX(c.tick, false), c.x) << c.tick;
    // With the flag set the entry's own x of 60 plays no part: a quarter counts a fixed 120 units.
    EXPECT_EQ(b.TickToX(384 + 96, true), 45 + 120);
}

TEST_F(BarFixture, TickToXEdges)
{
    {
        // The bar start counts as a point at x 0, so 408, halfway to the entry at 432, gets half
        // of its 20 units.
        TBarInfoObject &b = Bar({{432, 20, 48}});
        EXPECT_EQ(b.TickToX(408, false), 40 + 10) << "before the first entry from the bar start";
    }
    {
        TBarInfoObject &b = Bar({{384, 0, 96}, {480, 0, 96}});
        // Half of the 5 units is 2.5, which comes out as 2.
        EXPECT_EQ(b.TickToX(432, false), 40 + 2) << "equal x: the later counts 5 further";
    }
    {
        // TickToX also writes to the bar: the length of 0 is replaced by a quarter and stays so,
        // as the next check shows.
        TBarInfoObject &b = Bar({}, 100, 0);
        EXPECT_EQ(b.TickToX(384 + 48, false), 40 + 50) << "empty bar of length 0 counts a quarter";
        EXPECT_EQ(b.Length, Qn);
    }
    {
        TBarInfoObject &b = Bar({}, 50, 1);
        // Even the start tick of such a bar lands at the end of its content, at the full width of
        // 50.
        EXPECT_EQ(b.TickToX(384, false), 40 + 50) << "a bar of one tick";
    }
    {
        TBarInfoObject &b = Bar({{384, 0, 500}}, 100);
        // Called for its effect on Length, so the result is dropped. The entry's 500 ticks are
        // more than the 384 of the bar.
        b.TickToX(500, false);
        EXPECT_EQ(b.Length, 500) << "the last entry's longer length raises the bar's";
    }
}

TEST_F(BarFixture, XToTickWithoutGridTakesTheNearerEntry)
{
    // Past the last entry the tick is first interpolated and then rounded to quarters from the bar
    // start. At 160 that is 672 + 32 = 704, or 3.3 quarters, which gives 672; at 170 it is 720, or
    // 3.5 quarters, which gives 768.
    TBarInfoObject &b = Bar(ThreeEntries);
    const struct {
        int32_t rel, tick;
    } cases[] = {
        {0, 384},      // nothing before: the bar start
        {30, 384},     // halfway: the earlier entry
        {31, 480},
        {160, 672},    // past the last: whole quarters from the bar start
        {170, 768},
        {5000, 768},   // clamped to the content width
        {-50, 384},
    };
    for (const auto &c : cases)
        EXPECT_EQ(b.XToTick(40 + c.rel, TBarInfoObject::NoGrid), c.tick) << c.rel;
}

TEST_F(BarFixture, XToTickOnAGrid)
{
    TBarInfoObject &b = Bar(ThreeEntries);
    EXPECT_EQ(b.XToTick(40 + 60, 24), 480) << "exactly on an entry";
    EXPECT_EQ(b.XToTick(40 + 100, 24), 576);
    // Ten of the 60 units to the next entry are 16 of its 96 ticks, which rounds to one grid step
    // of 24.
    EXPECT_EQ(b.XToTick(40 + 10, 24), 408) << "400 on the sixteenth grid from the bar start";
    EXPECT_EQ(b.XToTick(40 + 1, 96), 384);
    EXPECT_EQ(b.XToTick(40 + 10, 0), 400) << "a zero grid counts as one tick";

    TBarInfoObject &late = Bar({{432, 20, 48}, {480, 60, 96}});
    EXPECT_EQ(late.XToTick(40 + 10, 24), 384) << "before the first of two entries: the bar start";
    TBarInfoObject &one = Bar({{480, 100, 96}});
    // With a single entry its position is not used: 50 of 200 units are a quarter of the 384
    // ticks, giving 384 + 96.
    EXPECT_EQ(one.XToTick(40 + 50, 24), 480) << "one entry: across the whole bar";
    TBarInfoObject &empty = Bar({}, 0);
    EXPECT_EQ(empty.XToTick(40 + 50, 24), 384) << "no content width";
    EXPECT_EQ(empty.XToTick(40 + 50, TBarInfoObject::NoGrid), 384);
    TBarInfoObject &tiny = Bar({{384, 0, 1}}, 50, 1);
    EXPECT_EQ(tiny.XToTick(40 + 30, TBarInfoObject::NoGrid), 384) << "a bar of one tick";
}

TEST_F(BarFixture, SnapXToTick)
{
    TBarInfoObject &b = Bar(ThreeEntries);
    int32_t tick = 0;
    // Snapping returns the x of the point it chose and puts the tick in the second argument. Here
    // x 170 stands for tick 720, only 48 past the last entry, so the entry wins.
    EXPECT_EQ(b.SnapXToTick(40 + 170, tick), 40 + 140);
    EXPECT_EQ(tick, 672) << "less than a quarter past the last entry snaps to it";
    EXPECT_EQ(b.SnapXToTick(40 + 20, tick), 40);
    EXPECT_EQ(tick, 384) << "nearer the previous entry";
    EXPECT_EQ(b.SnapXToTick(40 + 45, tick), 40 + 60);
    EXPECT_EQ(tick, 480);

    TBarInfoObject &wide = Bar({{384, 0, 96}, {480, 60, 288}});
    // Here x 190 stands for about tick 747, which rounds to the quarter at 768. The result stops
    // one tick earlier, so that it still belongs to this bar, while x goes to the content end.
    EXPECT_EQ(wide.SnapXToTick(40 + 190, tick), 40 + 200);
    EXPECT_EQ(tick, 767) << "more than a quarter past the last entry: one tick before the quarter grid";

    TBarInfoObject &empty = Bar({});
    EXPECT_EQ(empty.SnapXToTick(40 + 190, tick), 40);
    EXPECT_EQ(tick, 384);
}

TEST_F(BarFixture, BeatAndGroupLookups)
{
    // The beats start at 0, 96, 192 and 288, and the bar ends at 336. These lookups take ticks
    // from the bar start, not song ticks.
    TBarInfoObject &b = *bars.AddBar(2, 2, 3, 1, false, Sig(7, 8), false, false, 0, 38, -9, false, 3, 0);
    // 7/8 type 3: quarter, quarter, quarter, eighth.
    EXPECT_EQ(b.BeatIndexAt(0), 0);
    EXPECT_EQ(b.BeatIndexAt(95), 0);
    EXPECT_EQ(b.BeatIndexAt(96), 1);
    EXPECT_EQ(b.BeatIndexAt(300), 3);
    EXPECT_EQ(b.BeatIndexAt(336), 4) << "at the bar length: after the last beat";
    EXPECT_EQ(b.BeatIndexAt(5000), 4);
    EXPECT_EQ(b.BeatOffset(2), 192);
    EXPECT_EQ(b.BeatOffset(4), 336) << "past the count: the bar length";
    EXPECT_EQ(b.GroupIndexAt(290), 3);
    EXPECT_EQ(b.GroupOffset(3), 288);
}

TEST_F(BarFixture, LineLookups)
{
    // An empty line answers with bar 1 for both ends.
    EXPECT_EQ(bars.FirstBarNumber(), 1);
    EXPECT_EQ(bars.LastBarNumber(), 1);
    TBarInfoObject &a = *bars.AddBar(1, 5, 6, 4, false, Sig(4, 4), false, false, 0, 38, -9, false, 0, 0);
    EXPECT_EQ(bars.BarPositionInLine(&a), 1) << "the only bar counts as last";
    TBarInfoObject &b = *bars.AddBar(2, 6, 7, 5, false, Sig(4, 4), false, false, 384, 38, -9, false, 0, 0);
    TBarInfoObject &c = *bars.AddBar(3, 7, 8, 6, false, Sig(4, 4), false, false, 768, 38, -9, false, 0, 0);
    TBarInfoObject other;
    // The answers are 0 for the first bar, 2 for one in between, 1 for the last and 3 for a bar
    // that is not in the line.
    EXPECT_EQ(bars.BarPositionInLine(&a), 0);
    EXPECT_EQ(bars.BarPositionInLine(&b), 2);
    EXPECT_EQ(bars.BarPositionInLine(&c), 1);
    EXPECT_EQ(bars.BarPositionInLine(&other), 3);
    EXPECT_EQ(bars.FirstBarNumber(), 5);
    EXPECT_EQ(bars.LastBarNumber(), 7);
    EXPECT_EQ(bars.FindBarAtTick(383), &a);
    // A bar's ticks run from its start up to, but not including, the start of the next.
    EXPECT_EQ(bars.FindBarAtTick(384), &b);
    EXPECT_EQ(bars.FindBarAtTick(1152), nullptr);
    bars.PlaceBars(0);   // each 50 + 29 wide: X 1, 81, 161
    EXPECT_EQ(bars.FindBarAtX(-20), &a);
    // The second bar starts at X 81, yet that x still counts to the first. Positions left of the
    // line also give the first bar, and those past its end give none.
    EXPECT_EQ(bars.FindBarAtX(81), &a);
    EXPECT_EQ(bars.FindBarAtX(82), &b);
    EXPECT_EQ(bars.FindBarAtX(500), nullptr);
    // A tick beyond the last bar gives 0, which a caller cannot tell from a real position 0.
    EXPECT_EQ(bars.TickToX(2000), 0);
}
