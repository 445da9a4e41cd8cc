#include "foundation/errors.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/maps/keysigmap.h"

#include "binarytestutil.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace {

class KeySigMapTest : public ::testing::Test {};

using Entries = std::vector<std::tuple<int32_t, int32_t, int>>;   // bar, tick, key

Entries EntriesOf(const TTonartListe &map)
{
    Entries entries;
    for (int i = 0; i < map.Count(); ++i)
        entries.emplace_back(map.Entry(i)->BarNr, map.Entry(i)->Tick, map.Entry(i)->Tonart);
    return entries;
}

// C from bar 1, G from bar 5 (tick 1536), D from bar 9 (tick 3072).
std::unique_ptr<TTonartListe> ThreeKeys()
{
    auto map = std::make_unique<TTonartListe>();
    map->SetKeyAtBar(5, 1536, 9);
    map->SetKeyAtBar(9, 3072, 3);
    return map;
}

std::unique_ptr<TTonartListe> KeysFromBytes(const std::vector<uint8_t> &bytes, const TFileFormat &format = {})
{
    return ReadFromBytes<TTonartListe>(bytes, nullptr, format);
}

}  // namespace

TEST(KeyNumbers, TransposeKeyTable)
{
    struct Case {
        int32_t key, semitones;
        bool alternative;
        int expected;
    } cases[] = {
        {0, 2, false, 3},    {0, -1, false, 13},  {0, -1, true, 14},  {9, -1, false, 7},   {9, -1, true, 8},
        {15, 1, false, 0},   {16, 0, false, 16},  {16, 0, true, 16},  {16, 3, false, 4},   {1, 5, false, 7},
        {1, 5, true, 8},     {2, 0, true, 2},     {14, 12, false, 13}, {14, 1, false, 0},  {7, 1, true, 9},
        {12, -24, false, 12}, {3, 100, false, 7}, {255, 7, false, 9}, {5, -13, false, 4}, {0, 1, false, 2},
        {0, 1, true, 1},     {0, 6, false, 7},    {0, 6, true, 8},    {0, 11, true, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.semitones << " " << c.alternative);
        EXPECT_EQ(TransposeKey(c.key, c.semitones, c.alternative), c.expected);
    }
    EXPECT_THROW(TransposeKey(256, 1, false), ERangeError);
    EXPECT_THROW(TransposeKey(256, 0, false), ERangeError);
    EXPECT_THROW(TransposeKey(-1, 1, false), ERangeError);
    EXPECT_THROW(TransposeKey(0, -25, false), ERangeError);
}

TEST(KeyNumbers, TransposingThereAndBackKeepsThePitchClass)
{
    // Pitch class of each key number 0..15.
    const int pitch[16] = {0, 1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 11};
    for (int key = 0; key < 16; ++key)
        for (int semitones = -24; semitones <= 24; ++semitones)
            for (bool alternative : {false, true}) {
                const int up = TransposeKey(key, semitones, alternative);
                if (semitones != 0) {
                    ASSERT_LT(up, 15) << key << " " << semitones;   // C flat is never produced
                }
                ASSERT_EQ(pitch[up], ((pitch[key] + semitones) % 12 + 12) % 12) << key << " " << semitones;
                ASSERT_EQ(pitch[TransposeKey(up, -semitones, alternative)], pitch[key]);
            }
}

TEST(KeyNumbers, AccidentalsAndSpelling)
{
    const int accidentals[16] = {0, 7, -5, 2, -3, 4, -1, 6, -6, 1, -4, 3, -2, 5, 5, -7};
    for (int key = 0; key < 16; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(KeyToAccidentals(key), accidentals[key]);
        EXPECT_EQ(KeyUsesSharps(key), accidentals[key] >= 0);
        EXPECT_EQ(AccidentalsToKey(accidentals[key]), key == 14 ? 13 : key);
    }
    EXPECT_EQ(KeyToAccidentals(16), 0);
    EXPECT_TRUE(KeyUsesSharps(16));
    EXPECT_EQ(AccidentalsToKey(-7), 15);
    EXPECT_EQ(AccidentalsToKey(8), 0);
    EXPECT_EQ(AccidentalsToKey(-8), 0);

    struct Case {
        int32_t old;
        int upgraded;
    } upgrades[] = {{0, 0}, {1, 2}, {6, 7}, {12, 13}, {13, 0}, {15, 0}, {255, 0}, {-1, 0}};
    for (const Case &c : upgrades)
        EXPECT_EQ(UpgradeKeyIndex(c.old), c.upgraded) << c.old;
}

TEST_F(KeySigMapTest, KeysByBar)
{
    TTonartListe single;
    EXPECT_EQ(EntriesOf(single), (Entries{{1, 0, 0}}));
    EXPECT_EQ(single.KeyChangeAtBar(50), nullptr);
    single.SetFirstKey(6);
    EXPECT_EQ(single.KeyAtBar(0), 6);
    EXPECT_EQ(single.GetFirstKey(), 6);

    auto owner = ThreeKeys();
    TTonartListe &map = *owner;
    struct Case {
        int32_t bar;
        int key;
        int changeBar;   // 0: no change
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {5, 9, 5}, {8, 9, 5}, {9, 3, 9}, {500, 3, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(map.KeyAtBar(c.bar), c.key);
        const TTonartObj *change = map.KeyChangeAtBar(c.bar);
        EXPECT_EQ(change ? change->BarNr : 0, c.changeBar);
    }
    EXPECT_FALSE(map.IsKeyChangeTick(0));
    EXPECT_TRUE(map.IsKeyChangeTick(1536));
    EXPECT_FALSE(map.IsKeyChangeTick(1537));
    EXPECT_EQ(map.IndexOfTick(TTonartObj(99, 3072, 0)), 2);
    EXPECT_EQ(map.IndexOfTick(TTonartObj(1, 5, 0)), -1);

    TTonartListe empty;
    empty.ClearItems();
    EXPECT_EQ(empty.KeyAtBar(3), 0);
    EXPECT_THROW(empty.GetFirstKey(), ERangeError);
    EXPECT_THROW(empty.SetKeyAtBar(2, 0, 3), ERangeError);
}

TEST_F(KeySigMapTest, SetKeyAtBarKeepsNeighboursDifferent)
{
    struct Step {
        int32_t bar, tick;
        uint8_t key;
        Entries after;
    } steps[] = {
        {5, 1536, 9, {{1, 0, 0}, {5, 1536, 9}}},
        {9, 3072, 9, {{1, 0, 0}, {5, 1536, 9}}},                 // same as the key before it
        {3, 768, 4, {{1, 0, 0}, {3, 768, 4}, {5, 1536, 9}}},
        {3, 999, 9, {{1, 0, 0}, {3, 768, 9}}},                   // takes the key, keeps its tick; bar 5 merged
        {1, 0, 9, {{1, 0, 9}}},                                  // the first entry stays
        {7, 2304, 2, {{1, 0, 9}, {7, 2304, 2}}},
        {7, 2304, 9, {{1, 0, 9}}},
    };
    TTonartListe map;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.bar << " " << int(s.key));
        map.SetKeyAtBar(s.bar, s.tick, s.key);
        EXPECT_EQ(EntriesOf(map), s.after);
    }
}

TEST_F(KeySigMapTest, BarEditsMoveLaterKeys)
{
    auto owner = ThreeKeys();
    TTonartListe &map = *owner;
    map.ShiftKeysFrom(1536, 768, 2);   // at or after the tick
    EXPECT_EQ(EntriesOf(map), (Entries{{1, 0, 0}, {7, 2304, 9}, {11, 3840, 3}}));
    map.PullKeysBack(2304, 768, 2);    // only after the tick
    EXPECT_EQ(EntriesOf(map), (Entries{{1, 0, 0}, {7, 2304, 9}, {9, 3072, 3}}));
    map.ShiftKeysFrom(0, 100, 1);      // the first entry never moves
    EXPECT_EQ(EntriesOf(map), (Entries{{1, 0, 0}, {8, 2404, 9}, {10, 3172, 3}}));
    EXPECT_THROW(map.ShiftKeysFrom(0, 2147483647, 0), ERangeError);
}

TEST_F(KeySigMapTest, RangesCopyTransposeAndScale)
{
    auto owner = ThreeKeys();
    TTonartListe &map = *owner;
    TTonartListe clip;
    map.CopyKeysInRange(1536, 3072, clip);
    EXPECT_EQ(EntriesOf(clip), (Entries{{1, 0, 0}, {5, 0, 9}}));

    map.TransposeRange(2, 0, 3072);
    EXPECT_EQ(EntriesOf(map), (Entries{{1, 0, 3}, {5, 1536, 11}, {9, 3072, 3}}));

    TTonartListe odd;
    odd.SetKeyAtBar(2, 3, 9);
    odd.SetKeyAtBar(3, 5, 3);
    odd.ScaleTicks(0.5);   // 1.5 and 2.5 both go to 2
    EXPECT_EQ(EntriesOf(odd), (Entries{{1, 0, 0}, {2, 2, 9}, {3, 2, 3}}));
    map.ScaleTicks(2.0);
    EXPECT_EQ(std::get<1>(EntriesOf(map)[2]), 6144);
    EXPECT_THROW(map.ScaleTicks(1e7), ERangeError);
}

TEST_F(KeySigMapTest, TextFormRoundTrip)
{
    auto owner = ThreeKeys();
    TTonartListe &map = *owner;
    std::vector<std::string> lines = {" <TuneList>"};
    map.WriteText(lines, "  ");
    lines.push_back(" </TuneList>");
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[6], "  <TonartObj>");
    EXPECT_EQ(lines[7], "   Tick=1536");
    EXPECT_EQ(lines[8], "   BarNr=5");
    EXPECT_EQ(lines[9], "   Tonart=9");
    EXPECT_EQ(lines[10], "  </TonartObj>");

    TTonartListe read;
    int index = 0;
    read.ReadText(lines, index, "</TuneList>");
    EXPECT_EQ(index, 16);
    EXPECT_EQ(EntriesOf(read), EntriesOf(map));
}

TEST_F(KeySigMapTest, TextReaderKeepsMissingKeysOfThePreviousBlock)
{
    const std::vector<std::string> lines = {
        "<TuneList>",
        "<TonartObj>", " Tick=0", " BarNr=1", " Tonart=4", "</TonartObj>",   // sets the first entry's key
        "<TonartObj>", " Tick=1536", " BarNr=5", " Tonart=9", "</TonartObj>",
        "<TonartObj>", " BarNr=9", " Tonart=3", "</TonartObj>",               // no tick: 1536 stays
        "</TuneList>",
    };
    TTonartListe map;
    int index = 0;
    map.ReadText(lines, index, "</TuneList>");
    EXPECT_EQ(EntriesOf(map), (Entries{{1, 0, 4}, {5, 1536, 9}, {9, 1536, 3}}));
}

TEST_F(KeySigMapTest, TextReaderCopesWithDamagedBlocks)
{
    using Lines = std::vector<std::string>;
    TTonartListe map;
    int index = 0;
    EXPECT_THROW(map.ReadText(Lines{"<L>", "<TonartObj>", " Tonart=256", "</TonartObj>", "</L>"}, index, "</L>"),
                 ERangeError);
    for (const Lines &lines : {Lines{"<L>", "<TonartObj>", " BarNr=3", " Tonart=2"},   // lines end in a block
                               Lines{"<L>", "<TonartObj>"}, Lines{"<L>"}, Lines{}}) {
        TTonartListe m;
        int i = 0;
        m.ReadText(lines, i, "</L>");
        EXPECT_GE(m.Count(), 1);
    }
}

TEST_F(KeySigMapTest, BinaryFormLayoutAndOldNumbering)
{
    TTonartListe map;
    map.SetKeyAtBar(5, 1536, 14);
    map.SetKeyAtBar(9, 3072, 1);
    const std::vector<uint8_t> current = {3, 0, 3, 0, 8, 0,                   // list header
                                          7, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,    // tag 263, bar 1, C, tick 0
                                          7, 1, 5, 0, 0, 0, 14, 0, 6, 0, 0,   // bar 5, B, tick 1536
                                          7, 1, 9, 0, 0, 0, 1, 0, 12, 0, 0};  // bar 9, C sharp, tick 3072
    EXPECT_EQ(Bytes(map), current);
    EXPECT_EQ(EntriesOf(*KeysFromBytes(current)), (Entries{{1, 0, 0}, {5, 1536, 14}, {9, 3072, 1}}));

    TFileFormat older = TFileFormat::Of(2);   // 16-bit bars and keys from 2 on written one lower
    const std::vector<uint8_t> old = {3, 0, 3, 0, 8, 0,
                                      7, 1, 1, 0, 0, 0, 0, 0, 0,
                                      7, 1, 5, 0, 13, 0, 6, 0, 0,
                                      7, 1, 9, 0, 1, 0, 12, 0, 0};
    EXPECT_EQ(Bytes(map, older), old);
    older.Versions[20] = 0;   // an older file: keys upgraded on reading
    // Bar 5's key, upgraded to C, repeats bar 1's and is left out, as the
    // text form's reader does.
    EXPECT_EQ(EntriesOf(*KeysFromBytes(old, older)), (Entries{{1, 0, 0}, {9, 3072, 2}}));
}

TEST_F(KeySigMapTest, BinaryReaderSurvivesTruncatedAndGarbageInput)
{
    EXPECT_EQ(EntriesOf(*KeysFromBytes({0, 0, 0, 0, 8, 0})), (Entries{{1, 0, 0}}));
    const std::vector<uint8_t> good = Bytes(*ThreeKeys());
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_THROW(KeysFromBytes(cut), EReadError) << n;
    }
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        try {
            auto map = KeysFromBytes(Garbled(good, random));
            ASSERT_GE(map->Count(), 1);
            map->KeyAtBar(int32_t(random() % 20));
            map->TransposeRange(5, 0, 1 << 30);
        } catch (const SonaviaError &) {
        }
    }
}
