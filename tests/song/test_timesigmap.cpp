/*
 * Checks how a list of time signature fields converts between bars, beats and ticks, and how it is
 * edited, stored and read back. Many tests build a map through MapOf, which adds fields by bar
 * number and lets Normalize work out the ticks, then compare the result with ExpectFields. Fields
 * placed by tick go in through InsertSorted and need Renumber before their bar numbers mean
 * anything. Unless a test changes it, the figures rest on a global resolution of 96 ticks per
 * quarter. The reader tests feed in damaged text and bytes and expect a usable map or an
 * exception.
 */
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/maps/timesigmap.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// At 96 ticks per quarter a 3/4 bar and a 6/8 bar both last 288 ticks, 3 * 96 and 6 * 48. Ticks
// alone cannot tell the two apart, so checks need the style as well.
constexpr uint16_t S44 = MakeFieldStyle(4, 4);
constexpr uint16_t S34 = MakeFieldStyle(3, 4);
constexpr uint16_t S68 = MakeFieldStyle(6, 8);
constexpr uint16_t S54 = MakeFieldStyle(5, 4);

// The resolution is global and outlives a test. SetUp fixes it before a map takes its bar lengths
// from it, and TearDown undoes a change such as the switch to MaxPPQ, even when an assertion ended
// the test early.
class TimeSigMapTest : public ::testing::Test {
protected:
    void SetUp() override { TickerResolution.SetPPQ(96); }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

// A map with a signature from each listed bar on, ticks from the bar numbers.
std::unique_ptr<TTaktArtListe> MapOf(const std::vector<std::pair<int32_t, uint16_t>> &changes)
{
    // The first pair supplies only a style; its bar number is not read. The list must not be
    // empty, because front() needs an element.
    auto map = std::make_unique<TTaktArtListe>(changes.front().second);
    for (size_t i = 1; i < changes.size(); ++i)
        map->AddField(0, changes[i].first, 0, changes[i].second, 0);
    // AddField gets a start tick of 0 above, so the fields have only their bar numbers until
    // Normalize derives the ticks. Equal neighbours are merged here, so the map can hold fewer
    // fields than there are entries in changes.
    map->Normalize();
    return map;
}

// 4/4 bars 1-4 (0..1535), 3/4 bars 5-8 (..2687), 6/8 bars 9-12 (..3839), 5/4 from bar 13.
std::unique_ptr<TTaktArtListe> ChangingMap()
{
    // The boundaries follow from the bar lengths: 4 * 384 = 1536, then 4 * 288 more gives 2688,
    // and another 4 * 288 gives 3840. From there on a bar lasts 480 ticks.
    return MapOf({{1, S44}, {5, S34}, {9, S68}, {13, S54}});
}

// Both ends are inclusive, for ticks as for bars: a field ending at 1535 and bar 4 is followed by
// one beginning at 1536 and bar 5.
struct FieldShape {
    int32_t beginC, endC;
    uint16_t style;
    int32_t firstNum, lastNum;
};

// A wrong count returns from this helper before the loop can index past expected. The calling test
// itself carries on after that.
void ExpectFields(const TTaktArtListe &map, const std::vector<FieldShape> &expected)
{
    ASSERT_EQ(map.Count(), int(expected.size()));
    for (int i = 0; i < map.Count(); ++i) {
        SCOPED_TRACE(i);
        const TTaktArtFeld *f = map.Field(i);
        EXPECT_EQ(f->beginC, expected[size_t(i)].beginC);
        EXPECT_EQ(f->endC, expected[size_t(i)].endC);
        EXPECT_EQ(f->FieldStyle(), expected[size_t(i)].style);
        EXPECT_EQ(f->FirstNum, expected[size_t(i)].firstNum);
        EXPECT_EQ(f->LastNum, expected[size_t(i)].lastNum);
    }
}

// Finds the style by a plain scan, independent of the map's own bar lookup. The last field
// starting at or before the bar wins, which needs rising bar numbers; a bar below 1 gets the first
// field's style. The map must not be empty.
uint16_t StyleAtBar(const TTaktArtListe &map, int32_t bar)
{
    uint16_t style = map.Field(0)->FieldStyle();
    for (int i = 0; i < map.Count(); ++i)
        if (map.Field(i)->FirstNum <= bar)
            style = map.Field(i)->FieldStyle();
    return style;
}

std::unique_ptr<TTaktArtListe> FromBytes(const std::vector<uint8_t> &bytes, const TFileFormat &format = {})
{
    return ReadFromBytes<TTaktArtListe>(bytes, nullptr, format);
}

}  // namespace

// LastNum 1999 does not limit the conversion: bar 9999 still gives 9998 * 384. Bar 10000 gives 0,
// the same value as bar 1, so a caller cannot tell the two apart by the result. Bar 0 is
// extrapolated one bar backwards.
TEST_F(TimeSigMapTest, NewMapIsOneFourFourField)
{
    TTaktArtListe map;
    ExpectFields(map, {{0, NoTick, S44, 1, 1999}});
    EXPECT_EQ(map.Field(0)->TicksPerBar, 384);
    uint16_t style = 0;
    int32_t start = -1;
    map.BarInfo(1, style, start);
    EXPECT_EQ(style, S44);
    EXPECT_EQ(start, 0);
    map.BarInfo(0, style, start);
    EXPECT_EQ(start, -384);
    EXPECT_EQ(map.BarToTick(3), 768);
    EXPECT_EQ(map.BarToTick(9999), 9998 * 384);
    EXPECT_EQ(map.BarToTick(10000), 0);
}

TEST_F(TimeSigMapTest, BarsAndTicksAcrossSignatureChanges)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    ExpectFields(map, {{0, 1535, S44, 1, 4},
                       {1536, 2687, S34, 5, 8},
                       {2688, 3839, S68, 9, 12},
                       {3840, NoTick, S54, 13, 9999}});
    struct Case {
        int32_t bar, start;
        uint16_t style;
    } cases[] = {
        {-1, -768, S44}, {0, -384, S44}, {1, 0, S44},       {4, 1152, S44},      {5, 1536, S34},
        {6, 1824, S34},  {8, 2400, S34}, {9, 2688, S68},    {10, 2976, S68},     {12, 3552, S68},
        {13, 3840, S54}, {14, 4320, S54}, {100, 3840 + 87 * 480, S54},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar);
        uint16_t style = 0;
        int32_t start = 0;
        map.BarInfo(c.bar, style, start);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(map.BarToTick(c.bar), c.start);
        // Only bars from 1 on are checked in the other direction, because a tick shortly before
        // the start counts as bar 1 and would not lead back to bar 0.
        if (c.bar >= 1) {
            int32_t bar = 0, barStart = 0;
            map.TickToBar(c.start, bar, barStart);   // a tick on a bar line belongs to that bar
            EXPECT_EQ(bar, c.bar);
            EXPECT_EQ(barStart, c.start);
            map.TickToBar(map.BarToTick(c.bar + 1) - 1, bar, barStart);
            EXPECT_EQ(bar, c.bar);
            EXPECT_EQ(barStart, c.start);
        }
    }
    // Less than one bar before the first field still counts as bar 1.
    int32_t bar = 0, barStart = 0;
    map.TickToBar(-1, bar, barStart);
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(barStart, 0);
    EXPECT_EQ(map.BarAtTick(4320), 14);
}

TEST_F(TimeSigMapTest, CursorWalksBarsLikeBarToTick)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    // Sixteen steps from bar 0, 1 or 3 pass all three signature changes. NextBar continues from
    // the style and start of the previous call, so the variables must be handed on unchanged.
    for (int32_t first : {0, 1, 3, 7, 12}) {
        SCOPED_TRACE(first);
        uint16_t style = 0;
        int32_t start = 0, bar = first;
        map.BarInfo(first, style, start);
        for (int step = 0; step < 16; ++step) {
            map.NextBar(bar, style, start);
            EXPECT_EQ(bar, first + step + 1);
            EXPECT_EQ(start, map.BarToTick(bar));
            EXPECT_EQ(style, StyleAtBar(map, bar));
        }
    }
}

TEST_F(TimeSigMapTest, CursorStartsAFieldThatBeginsInsideABar)
{
    // 3/4 from half-way into bar 3: bar 3 is short and bar 4 starts at 960.
    TTaktArtListe map;
    map.InsertSorted(std::make_unique<TTaktArtFeld>(960, 0, S34, 0, 0, 0));
    map.Renumber();
    uint16_t style = 0;
    int32_t bar = 0, start = 0;
    // A full 4/4 bar 3 would run from 768 to 1152. The new field cuts it off at 960, so the first
    // step adds only 192 ticks; the second adds a whole 3/4 bar, 960 + 288 = 1248.
    map.BarInfo(3, style, start);
    EXPECT_EQ(start, 768);
    map.NextBar(bar, style, start);
    EXPECT_EQ(bar, 4);
    EXPECT_EQ(start, 960);
    EXPECT_EQ(style, S34);
    map.NextBar(bar, style, start);
    EXPECT_EQ(start, 1248);
    EXPECT_EQ(map.BarToTick(5), 1248);
}

TEST_F(TimeSigMapTest, BarBeatTickTable)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    // Bars and beats count from 1, the rest from 0, and the beat length follows the denominator.
    // Tick 2975 is 287 ticks into bar 9; with 48 ticks per eighth that makes 5 full beats and 47
    // over, so beat 6.
    struct Case {
        int32_t tick, bar, beat, rest;
        const char *text;
    } cases[] = {
        {0, 1, 1, 0, "01:01:000"},       {500, 2, 2, 20, "02:02:020"},    {1535, 4, 4, 95, "04:04:095"},
        {1536, 5, 1, 0, "05:01:000"},    {1823, 5, 3, 95, "05:03:095"},   {2687, 8, 3, 95, "08:03:095"},
        {2688, 9, 1, 0, "09:01:000"},    {2975, 9, 6, 47, "09:06:047"},   {3000, 10, 1, 24, "10:01:024"},
        {3840, 13, 1, 0, "13:01:000"},   {4319, 13, 5, 95, "13:05:095"},  {4320 + 480 * 9 + 5, 23, 1, 5, "23:01:005"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tick);
        int32_t bar = -1, beat = -1, rest = -1;
        map.TickToBarBeatTick(c.tick, bar, beat, rest);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(beat, c.beat);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(map.PositionText(c.tick), c.text);
        EXPECT_EQ(map.BarBeatTickToTick(c.bar, c.beat, c.rest), c.tick);
    }
}

TEST_F(TimeSigMapTest, EveryPositionConvertsBackToItsTick)
{
    // Bars of 5, 6, 7 and 12 beats keep their late beats.
    auto mapOwner = MapOf({{1, S44}, {3, S54}, {5, MakeFieldStyle(6, 4)}, {7, MakeFieldStyle(7, 4)},
                               {9, MakeFieldStyle(12, 8)}, {11, S34}, {13, MakeFieldStyle(2, 2)}});
    TTaktArtListe &map = *mapOwner;
    // A step of 7 shares no factor with the beat lengths 48, 96 and 192, so the samples fall on
    // changing offsets within a beat. Stopping at bar 16 takes the loop through all seven
    // signatures.
    for (int32_t tick = 0; tick < map.BarToTick(16); tick += 7) {
        int32_t bar = 0, beat = 0, rest = 0;
        map.TickToBarBeatTick(tick, bar, beat, rest);
        ASSERT_EQ(map.BarBeatTickToTick(bar, beat, rest), tick) << bar << ":" << beat << ":" << rest;
    }
}

TEST_F(TimeSigMapTest, BeatsBeyondTheBarAndLongOffsetsAreCorrected)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    TTaktArtListe sixFour(MakeFieldStyle(6, 4));
    TTaktArtListe twelveEight(MakeFieldStyle(12, 8));
    TTaktArtListe twoTwo(MakeFieldStyle(2, 2));
    // In these rows the highest beat accepted is the larger of numerator and denominator: 4 in
    // 3/4, 8 in 6/8, 5 in 5/4, 12 in 12/8. A higher beat falls back to the start of the bar, so
    // 5:5 gives 1536. The offset limit is one beat in 4/4 and 2/2, which is why 97 is dropped in
    // the first and 191 kept in the second.
    struct Case {
        const TTaktArtListe *map;
        int32_t bar, beat, offset, tick;
    } cases[] = {
        {&map, 1, 1, 96, 96},            // an offset of one quarter stays
        {&map, 1, 1, 97, 0},             // a longer one counts as 0
        {&map, 5, 4, 0, 1536 + 288},     // short bars still take beat 4
        {&map, 5, 5, 0, 1536},
        {&map, 9, 8, 0, 2688 + 7 * 48},  // eighth beats up to 8
        {&map, 9, 9, 0, 2688},
        {&map, 13, 5, 0, 3840 + 384},
        {&map, 13, 6, 0, 3840},
        {&map, 1, 0, 0, -96},            // beats below 1 are taken as they are
        {&sixFour, 1, 6, 0, 480},
        {&sixFour, 1, 7, 0, 0},
        {&twelveEight, 1, 12, 0, 11 * 48},
        {&twelveEight, 1, 13, 0, 0},
        {&twoTwo, 1, 2, 191, 192 + 191},   // half-note beats keep offsets up to a half
        {&twoTwo, 1, 1, 193, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bar << ":" << c.beat << ":" << c.offset);
        EXPECT_EQ(c.map->BarBeatTickToTick(c.bar, c.beat, c.offset), c.tick);
    }
}

TEST_F(TimeSigMapTest, SnapTickRoundsHalvesToTheEvenCount)
{
    TTaktArtListe plain;
    auto changingOwner = ChangingMap();
    TTaktArtListe &changing = *changingOwner;
    TTaktArtListe partial;   // 3/4 from half-way into bar 3
    partial.InsertSorted(std::make_unique<TTaktArtFeld>(960, 0, S34, 0, 0, 0));
    partial.Renumber();
    // SnapTick divides the distance from the field's start by the beat or bar length and rounds
    // it. Tick 48 is 0.5 beats and goes to 0, while 144 is 1.5 and goes to 2 beats, tick 192. In
    // bar mode 576 is 1.5 bars and becomes 768, and the bar returned is the one starting there, 3.
    struct Case {
        const TTaktArtListe *map;
        int32_t tick;
        bool beatMode;
        int32_t bar, snapped;
    } cases[] = {
        {&plain, 48, true, 1, 0},       {&plain, 144, true, 1, 192},    {&plain, 150, true, 1, 192},
        {&plain, 192, false, 1, 0},     {&plain, 576, false, 3, 768},   {&plain, 577, false, 3, 768},
        {&changing, 1536 + 144, true, 5, 1728},   // 3/4: one and a half beats from the field start
        {&changing, 1536 + 431, false, 6, 1824},
        {&changing, 2688 + 72, true, 9, 2784},    // 6/8 beats are eighths
        {&changing, 2688 + 70, true, 9, 2736},
        {&changing, 2680, false, 9, 2688},
        // Snaps into the next field while counting the old field's bars.
        {&partial, 959, true, 3, 960},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tick);
        int32_t bar = -1, snapped = -1;
        c.map->SnapTick(c.tick, c.beatMode, bar, snapped);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(snapped, c.snapped);
    }
}

TEST_F(TimeSigMapTest, EmptyMapLeavesOutputsAlone)
{
    TTaktArtListe map;
    map.ClearItems();
    uint16_t style = 7;
    int32_t a = 11, b = 12, c = 13;
    map.BarInfo(3, style, a);
    map.TickToBar(500, a, b);
    map.SnapTick(500, true, a, b);
    EXPECT_EQ(style, 7);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    // Unlike the three calls above, this one does write its outputs, as zeros. Callers of the
    // others must initialise their variables, since an empty map raises no error.
    map.TickToBarBeatTick(500, a, b, c);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(map.BarToTick(3), 0);
    EXPECT_EQ(map.BarBeatTickToTick(3, 1, 0), 0);
    EXPECT_EQ(map.BarAtTick(500), 1);
    EXPECT_EQ(map.BarLengthTicks(2), 0);
    EXPECT_EQ(map.FieldAtTick(0), nullptr);
}

TEST_F(TimeSigMapTest, ArithmeticThatLeavesThirtyTwoBitsThrows)
{
    TTaktArtListe map;
    TTaktArtListe twoFour(MakeFieldStyle(2, 4));
    uint16_t style = 0;
    int32_t bar = 0, start = 0;
    EXPECT_THROW(map.BarInfo(std::numeric_limits<int32_t>::max(), style, start), ERangeError);
    EXPECT_THROW(map.BarBeatTickToTick(6000000, 1, 0), ERangeError);
    // The largest tick is about 11184810.66 bars of 192, which rounds up past the 32-bit limit. A
    // 4/4 map would not show this: there it is about 5592405.33 bars and rounds down.
    EXPECT_THROW(twoFour.SnapTick(std::numeric_limits<int32_t>::max(), false, bar, start), ERangeError);
    // This bar starts at 2147483136. One more bar reaches 2147483520, only 127 ticks below the
    // limit, so the second NextBar cannot add another 384 and has to throw.
    map.BarInfo(5592405, style, start);
    EXPECT_EQ(start, 5592404 * 384);
    map.NextBar(bar, style, start);
    EXPECT_EQ(start, 5592405 * 384);
    EXPECT_THROW(map.NextBar(bar, style, start), ERangeError);
    auto changingOwner = ChangingMap();
    TTaktArtListe &changing = *changingOwner;
    EXPECT_THROW(changing.ShiftFieldsFrom(1, std::numeric_limits<int32_t>::max(), S34), ERangeError);

    TickerResolution.SetPPQ(TTickerResolution::MaxPPQ);
    TTaktArtListe wide(MakeFieldStyle(255, 1));
    EXPECT_THROW(wide.BarToTick(9999), ERangeError);
    wide.Field(0)->endC = 0;   // a closed end: its bars are counted again
    EXPECT_THROW(wide.RecalcTicks(TTickerResolution::MaxPPQ), ERangeError);
}

TEST_F(TimeSigMapTest, FieldQueries)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    EXPECT_EQ(map.FieldAtTick(-1), nullptr);
    EXPECT_EQ(map.FieldAtTick(1535), map.Field(0));
    EXPECT_EQ(map.FieldAtTick(1536), map.Field(1));
    EXPECT_EQ(map.FieldAtTick(NoTick), map.Field(3));
    EXPECT_EQ(map.NextFieldAfter(1535), map.Field(1));
    EXPECT_EQ(map.NextFieldAfter(1536), map.Field(2));
    EXPECT_EQ(map.NextFieldAfter(3840), nullptr);
    // Fields are counted by their start, and the upper limit is left out: 0 to 2688 holds the
    // starts 0 and 1536. A field that merely covers the range does not count, so 4000 to 5000
    // gives 0.
    EXPECT_EQ(map.CountFieldsInRange(0, 2688), 2);
    EXPECT_EQ(map.CountFieldsInRange(1, 2689), 2);
    EXPECT_EQ(map.CountFieldsInRange(4000, 5000), 0);
    EXPECT_TRUE(map.SameSignatureInBars(5, 8));
    EXPECT_TRUE(map.SameSignatureInBars(6, 7));    // no field lies wholly inside
    EXPECT_FALSE(map.SameSignatureInBars(1, 12));
    EXPECT_EQ(map.BarLengthTicks(2), 384);
    EXPECT_EQ(map.BarLengthTicks(9), 288);
    EXPECT_EQ(TTaktArtListe(MakeFieldStyle(3, 2)).BarLengthTicks(1), 576);
    EXPECT_EQ(TTaktArtListe(MakeFieldStyle(6, 16)).BarLengthTicks(1), 576);   // counted in quarters

    int32_t aufteilung = -1;
    uint16_t style = 0;
    int32_t start = 0;
    map.Field(2)->Aufteilung = 2;
    map.BarInfoEx(10, style, start, aufteilung);
    EXPECT_EQ(aufteilung, 2);
    EXPECT_EQ(start, 2976);
}

TEST_F(TimeSigMapTest, InsertSortedGoesAfterEqualStarts)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    // InsertSorted accepts a second field at the same tick and leaves bar numbers alone. The order
    // of insertion decides between equals, so the 3/4 field keeps index 1.
    map.InsertSorted(std::make_unique<TTaktArtFeld>(1536, 0, S68, 0, 0, 0));
    map.InsertSorted(std::make_unique<TTaktArtFeld>(NoTick, 0, S54, 0, 0, 0));
    ASSERT_EQ(map.Count(), 6);
    EXPECT_EQ(map.Field(1)->FieldStyle(), S34);
    EXPECT_EQ(map.Field(2)->FieldStyle(), S68);
    EXPECT_EQ(map.Field(5)->beginC, NoTick);
}

TEST_F(TimeSigMapTest, RenumberCountsPartialBarsAsWhole)
{
    // The first field's last bar is the change tick divided by 384, rounded up: 960 is 2.5 bars
    // and gives 3, 1536 is exactly 4, and one tick more makes it 5.
    struct Case {
        int32_t changeTick;
        int32_t lastOfFirst;
    } cases[] = {{960, 3}, {1536, 4}, {1537, 5}, {384, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.changeTick);
        TTaktArtListe map;
        map.InsertSorted(std::make_unique<TTaktArtFeld>(c.changeTick, 0, S34, 0, 0, 0));
        map.Renumber();
        ExpectFields(map, {{0, c.changeTick - 1, S44, 1, c.lastOfFirst},
                           {c.changeTick, NoTick, S34, c.lastOfFirst + 1, 1999}});
    }
}

TEST_F(TimeSigMapTest, NormalizeMergesEqualNeighbours)
{
    TTaktArtListe map;
    map.AddField(0, 5, 0, S44, 0);
    map.AddField(0, 9, 0, S34, 0);
    ASSERT_EQ(map.Count(), 3);
    // The 4/4 field at bar 5 repeats the signature before it and disappears, so the first field
    // runs to bar 8 and the 3/4 field starts at 8 * 384 = 3072. Normalize leaves the last LastNum
    // at 9999, Renumber at 1999, so expected values depend on which ran last.
    map.Normalize();
    ExpectFields(map, {{0, 3071, S44, 1, 8}, {3072, NoTick, S34, 9, 9999}});
}

TEST_F(TimeSigMapTest, AddFieldInsertsOrChangesTheFieldAtTheBar)
{
    auto mapOwner = MapOf({{1, S44}, {9, S34}});
    TTaktArtListe &map = *mapOwner;
    // The third argument is added to the bar number, so LastNum becomes 5 + 4 = 9. AddField alone
    // does not close the field: endC is still 0, and LastNum reaches into the field at bar 9.
    TTaktArtFeld *added = map.AddField(1536, 5, 4, S68, 7);
    ASSERT_EQ(map.Count(), 3);
    EXPECT_EQ(map.Field(1), added);
    EXPECT_EQ(added->FirstNum, 5);
    EXPECT_EQ(added->LastNum, 9);
    EXPECT_EQ(added->endC, 0);
    EXPECT_EQ(added->Aufteilung, 7);

    struct Case {
        uint16_t style;
        int32_t ticksPerBar;
    } cases[] = {
        {MakeFieldStyle(3, 8), 144},   // same numerator
        {MakeFieldStyle(5, 8), 240},   // same denominator
        {MakeFieldStyle(2, 2), 384},   // neither: still one field at the bar
    };
    // The order of the rows matters, because each changes what the previous one left: 3/4 to 3/8,
    // then 5/8, then 2/2. TicksPerBar has to follow at once, without Normalize, as in 5 * 48 =
    // 240.
    for (const Case &c : cases) {
        TTaktArtFeld *changed = map.AddField(0, 9, 0, c.style, 0);
        EXPECT_EQ(map.Count(), 3);
        EXPECT_EQ(changed, map.Field(2));
        EXPECT_EQ(changed->FieldStyle(), c.style);
        EXPECT_EQ(changed->TicksPerBar, c.ticksPerBar);
    }
    TTaktArtFeld *appended = map.AddField(0, 20, 0, S54, 0);
    EXPECT_EQ(appended, map.Field(3));
}

TEST_F(TimeSigMapTest, SetSignatureAtTheNearestBar)
{
    TTaktArtListe map;
    map.SetSignatureAt(1000, S34);   // nearest bar line 1152 is bar 4
    ExpectFields(map, {{0, 1151, S44, 1, 3}, {1152, NoTick, S34, 4, 9999}});
    map.SetSignatureAt(1152, MakeFieldStyle(0, 8));   // zero keeps the numerator
    ExpectFields(map, {{0, 1151, S44, 1, 3}, {1152, NoTick, MakeFieldStyle(3, 8), 4, 9999}});
    map.SetSignatureAt(1300, MakeFieldStyle(3, 0));   // same signature: nothing
    EXPECT_EQ(map.Count(), 2);
    // The missing numerator comes from the field in force, so 0/2 on 4/4 gives 4/2 with 4 * 192 =
    // 768 ticks. The empty map below has no such field, and the numerator becomes 4.
    map.SetSignatureAt(0, MakeFieldStyle(0, 2));
    EXPECT_EQ(map.Field(0)->FieldStyle(), MakeFieldStyle(4, 2));
    EXPECT_EQ(map.Field(0)->TicksPerBar, 768);

    TTaktArtListe empty;
    empty.ClearItems();
    empty.SetSignatureAt(0, MakeFieldStyle(0, 8));
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Field(0)->FieldStyle(), MakeFieldStyle(4, 8));
    EXPECT_EQ(empty.Field(0)->LastNum, 96001);
}

TEST_F(TimeSigMapTest, ResetFromDeletesLaterFields)
{
    auto mapOwner = ChangingMap();
    TTaktArtListe &map = *mapOwner;
    // The refused numerator must be noticed before anything is deleted; the count of 4 afterwards
    // shows that the failed call left the map whole.
    EXPECT_THROW(map.ResetFrom(0, 256, 4), ERangeError);
    EXPECT_EQ(map.Count(), 4);
    // The signature passed in matters only when no field remains. Here two are left, so 6/8 is
    // ignored and the last field keeps its end at 2687. Resetting from tick 0 removes them all and
    // creates one open 6/8 field.
    map.ResetFrom(2688, 6, 8);
    ExpectFields(map, {{0, 1535, S44, 1, 4}, {1536, 2687, S34, 5, 8}});
    map.ResetFrom(0, 6, 8);
    ExpectFields(map, {{0, NoTick, S68, 1, 1999}});
}

TEST_F(TimeSigMapTest, InsertingAndDeletingBarsMovesLaterFields)
{
    auto mapOwner = MapOf({{1, S44}, {5, S34}});
    TTaktArtListe &map = *mapOwner;
    // ShiftFieldsFrom moves the start ticks, here 1536 + 768 = 2304. Renumber must follow to bring
    // the bar numbers into line: 2304 / 384 is 6 bars, so 3/4 begins at bar 7.
    map.ShiftFieldsFrom(3, 768, S44);   // two 4/4 bars inserted at bar 3
    map.Renumber();
    ExpectFields(map, {{0, 2303, S44, 1, 6}, {2304, NoTick, S34, 7, 1999}});
    map.PullFieldsBack(3, 768);
    map.Renumber();
    ExpectFields(map, {{0, 1535, S44, 1, 4}, {1536, NoTick, S34, 5, 1999}});

    // The signature decides what happens to a field starting exactly at the insertion bar.
    // Inserted 3/4 time belongs to the 3/4 field and leaves its start alone, while a 4/4 bar goes
    // before it and pushes it on by 384.
    map.ShiftFieldsFrom(5, 288, S34);   // a 3/4 bar at the 3/4 field's start: it stays
    EXPECT_EQ(map.Field(1)->beginC, 1536);
    map.ShiftFieldsFrom(5, 384, S44);
    EXPECT_EQ(map.Field(1)->beginC, 1920);
    map.PullFieldsBack(1, 384);
    EXPECT_EQ(map.Field(0)->beginC, 0);
    EXPECT_EQ(map.Field(1)->beginC, 1536);
}

TEST_F(TimeSigMapTest, RecalcTicksFollowsANewResolution)
{
    auto mapOwner = MapOf({{1, S44}, {5, S34}});
    TTaktArtListe &map = *mapOwner;
    // The map keeps a resolution of its own: TickerResolution stays at 96 here, while the map's
    // change moves to 4 * 768 = 3072.
    map.RecalcTicks(192);
    // The open end stays open.
    ExpectFields(map, {{0, 3071, S44, 1, 4}, {3072, NoTick, S34, 5, 9999}});
    EXPECT_EQ(map.Field(1)->TicksPerBar, 576);
    EXPECT_EQ(map.TicksPerQuarter(), 192);
    map.Field(1)->endC = 3072 + 4 * 576 - 1;   // a closed end follows the bars
    map.Field(1)->LastNum = 8;
    map.RecalcTicks(96);
    ExpectFields(map, {{0, 1535, S44, 1, 4}, {1536, 1536 + 4 * 288 - 1, S34, 5, 8}});
    EXPECT_THROW(map.RecalcTicks(0), ERangeError);
}

TEST_F(TimeSigMapTest, TextFormRoundTrip)
{
    auto mapOwner = MapOf({{1, S44}, {5, MakeFieldStyle(4, 8)}});
    TTaktArtListe &map = *mapOwner;
    map.Field(1)->Aufteilung = 3;
    map.Field(1)->Pausen = 2;
    std::vector<std::string> lines = {" <TaktArtList>"};
    map.WriteText(lines, "  ");
    lines.push_back(" </TaktArtList>");
    // Default values get no line: the 4/4 field shows no FieldStyle, Aufteilung or Pausen, so the
    // reader must supply them. TicksPerBar is not written either and is worked out again on
    // reading, 4 * 48 = 192.
    const std::vector<std::string> expected = {
        " <TaktArtList>",
        "  <TaktArtField>", "   beginC=0", "   endC=1535", "   FirstNum=1", "   LastNum=4", "  </TaktArtField>",
        "  <TaktArtField>", "   beginC=1536", "   endC=1658880000", "   FieldStyle=4/8", "   Aufteilung=3",
        "   Pausen=2", "   FirstNum=5", "   LastNum=9999", "  </TaktArtField>",
        " </TaktArtList>",
    };
    EXPECT_EQ(lines, expected);

    TTaktArtListe read;
    read.ClearItems();
    int index = 0;
    read.ReadText(lines, index, "</TaktArtList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    ExpectFields(read, {{0, 1535, S44, 1, 4}, {1536, NoTick, MakeFieldStyle(4, 8), 5, 9999}});
    EXPECT_EQ(read.Field(1)->Aufteilung, 3);
    EXPECT_EQ(read.Field(1)->Pausen, 2);
    EXPECT_EQ(read.Field(1)->TicksPerBar, 192);
}

TEST_F(TimeSigMapTest, TextReaderCopesWithDamagedBlocks)
{
    // A missing or zero part of a style is replaced by 4, so 3/0 reads as 3/4 and a lone slash as
    // 4/4, whereas 300, bar 0 and tick -1 are refused. Input that stops inside a block still
    // yields that field. With no block at all the map stays empty; the binary reader would put in
    // a 4/4 field.
    struct Case {
        std::vector<std::string> lines;
        int fields;   // -1: the reading ends with ERangeError
        uint16_t lastStyle;
    } cases[] = {
        {{"<L>", "<TaktArtField>", " FieldStyle=300/4", "</TaktArtField>", "</L>"}, -1, 0},
        {{"<L>", "<TaktArtField>", " FieldStyle=3/0", "</TaktArtField>", "</L>"}, 1, S34},
        {{"<L>", "<TaktArtField>", " FieldStyle=/", "</TaktArtField>", "</L>"}, 1, S44},
        {{"<L>", "<TaktArtField>", " FieldStyle=7", "</TaktArtField>", "</L>"}, 1, MakeFieldStyle(7, 4)},
        // Without its closing tag a block takes the next block's keys: bars
        // 5 to 2 are refused.
        {{"<L>", "<TaktArtField>", " FieldStyle=3/4", "<TaktArtField>", " FirstNum=5", " FieldStyle=6/8",
          "</TaktArtField>", "</L>"},
         -1, 0},
        {{"<L>", "<TaktArtField>", " FirstNum=0", "</TaktArtField>", "</L>"}, -1, 0},
        {{"<L>", "<TaktArtField>", " beginC=-1", "</TaktArtField>", "</L>"}, -1, 0},
        {{"<L>", "<TaktArtField>", " FirstNum=1"}, 1, S44},   // lines end inside the block
        {{"<L>", "<TaktArtField>"}, 1, S44},
        {{"<L>"}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.size() > 2 ? c.lines[2] : "short");
        TTaktArtListe map;
        map.ClearItems();
        int index = 0;
        if (c.fields < 0) {
            EXPECT_THROW(map.ReadText(c.lines, index, "</L>"), ERangeError);
            continue;
        }
        map.ReadText(c.lines, index, "</L>");
        ASSERT_EQ(map.Count(), c.fields);
        if (c.fields > 0) {
            EXPECT_EQ(map.Field(c.fields - 1)->FieldStyle(), c.lastStyle);
        }
    }
}

TEST_F(TimeSigMapTest, BinaryFormLayout)
{
    TTaktArtListe map(S34);
    map.Field(0)->Pausen = 5;
    const std::vector<uint8_t> expected = {1, 0, 1, 0, 8, 0,           // list header
                                           255, 0,                     // record tag
                                           0, 0, 0, 0,                 // beginC
                                           0x00, 0x80, 0xE0, 0x62,     // endC NoTick
                                           3, 4,                       // numerator, denominator
                                           1, 0, 0xCF, 0x07};          // bars 1 and 1999
    EXPECT_EQ(Bytes(map, TFileFormat::Of(2)), expected);
}

TEST_F(TimeSigMapTest, BinaryFormRoundTrip)
{
    for (int16_t format : {2, 5}) {
        SCOPED_TRACE(format);
        auto mapOwner = ChangingMap();
        TTaktArtListe &map = *mapOwner;
        map.Field(1)->Aufteilung = 4;
        map.Field(1)->Pausen = 1;
        auto read = FromBytes(Bytes(map, TFileFormat::Of(format)), TFileFormat::Of(format));
        ExpectFields(*read, {{0, 1535, S44, 1, 4},
                             {1536, 2687, S34, 5, 8},
                             {2688, 3839, S68, 9, 12},
                             {3840, NoTick, S54, 13, 9999}});
        // These two have no place in the binary record and come back as 0, so only the text form
        // preserves them.
        EXPECT_EQ(read->Field(1)->Aufteilung, 0);
        EXPECT_EQ(read->Field(1)->Pausen, 0);
    }
}

TEST_F(TimeSigMapTest, BinaryReaderRepairsWhatTheMapCannotUse)
{
    // No field at all, and a zero denominator.
    auto none = FromBytes({0, 0, 0, 0, 8, 0});
    ExpectFields(*none, {{0, NoTick, S44, 1, 9999}});
    std::vector<uint8_t> bytes = Bytes(TTaktArtListe(S34));
    // Index 17 is the denominator: 6 bytes of header, 2 of tag, 8 for both ticks and 1 for the
    // numerator come before it. A zero there is read as 4.
    bytes[17] = 0;
    auto zero = FromBytes(bytes);
    EXPECT_EQ(zero->Field(0)->FieldStyle(), S34);
    EXPECT_EQ(zero->Field(0)->TicksPerBar, 288);
}

TEST_F(TimeSigMapTest, BinaryReaderRefusesFieldsWhoseBarsGoBack)
{
    // The next field starts at bar 9, so an equal first bar is refused just like a later one.
    for (int32_t firstBar : {1024, 9}) {   // after the next field's first bar, or on it
        SCOPED_TRACE(firstBar);
        auto map = ChangingMap();
        map->Field(1)->FirstNum = firstBar;
        map->Field(1)->LastNum = firstBar;
        EXPECT_THROW(FromBytes(Bytes(*map)), ERangeError);
    }
}

TEST_F(TimeSigMapTest, BinaryReaderSurvivesTruncatedAndGarbageInput)
{
    const std::vector<uint8_t> good = Bytes(*ChangingMap());
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_THROW(FromBytes(cut), EReadError) << n;
    }
    // The fixed seed gives the same 300 inputs on each run. Garbled data may be refused with a
    // SonaviaError or accepted, but an accepted map must have a field for the conversions to work
    // on. An exception of another type escapes the catch and fails the test.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        try {
            auto map = FromBytes(Garbled(good, random));
            ASSERT_GE(map->Count(), 1);
            int32_t bar = 0, beat = 0, rest = 0;
            map->TickToBarBeatTick(int32_t(random() % 100000), bar, beat, rest);
            map->PositionText(int32_t(random() % 100000));
        } catch (const SonaviaError &) {
        }
    }
}
