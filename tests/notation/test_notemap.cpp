/*
 * Exercises a note map both as rows and as the lookup table built from them, then the list that
 * holds such maps. BuildKeyTable turns the rows in Values into two bytes per key, the notation key
 * and a flag, so it has to run after rows are added. Old songs go the other way, from a stored
 * table to rows.
 */
#include "notation/notemap.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

TEST(NoteMap, TypeTextsGiveTheirKinds)
{
    // The text "drum" gives nmkColorDrum, not nmkDrum. Unknown and empty texts fall back to
    // nmkPlain.
    const std::pair<const char *, uint8_t> cases[] = {
        {"DRUM", nmkColorDrum}, {"drum", nmkColorDrum},       {"ColorDrum", nmkColorDrum}, {"COLORDRUM", nmkColorDrum},
        {"ColorNote", nmkColorNote}, {"noType", nmkPlain}, {"", nmkPlain}, {"Diatonic", nmkPlain},
    };
    for (auto [text, kind] : cases)
        EXPECT_EQ(TNotenMap::KindOfTypeText(text), kind) << text;
}

TEST(NoteMap, FirstRowIsFoundButTheLastRowOfAKeyFillsTheTable)
{
    TNotenMap map("Kit", "ColorDrum", 5, 1, 1, 0, 0, 0, 0);
    map.Values->Add(std::make_unique<TMapValue>(36, 62, 0, "Bass Drum", 0, 0, 0));
    map.Values->Add(std::make_unique<TMapValue>(36, 65, 3, "Other", 0, 0, 0));
    map.Values->Add(std::make_unique<TMapValue>(38, 72, 1, "Snare", 0, 0, 0));
    map.BuildKeyTable();
    // Key 36 has two rows. The search stops at the first, Bass Drum, while building the table lets
    // the second overwrite the first, leaving 65 with flag 3.
    EXPECT_EQ(map.FindMapValue(36)->Name, "Bass Drum");
    EXPECT_EQ(map.NotationKeyOf(36), 65);
    EXPECT_EQ(map.KeyFlagOf(36), 3);
    EXPECT_EQ(map.NotationKeyOf(37), TNotenMap::Unmapped);
    EXPECT_EQ(map.MidiKeyOf(72), 38);
    EXPECT_EQ(map.MidiKeyOf(99), TNotenMap::Unmapped);
    // Keys outside 0 to 127 are answered without an error: no row, Unmapped or flag 0.
    EXPECT_EQ(map.FindMapValue(128), nullptr);
    EXPECT_EQ(map.NotationKeyOf(-1), TNotenMap::Unmapped);
    EXPECT_EQ(map.KeyFlagOf(200), 0);
    EXPECT_TRUE(map.NoSign);
    EXPECT_TRUE(map.DrumSound);   // stored inverted in the library file
}

TEST(NoteMap, RowOutOfRangeIsARangeErrorAndLeavesTheTable)
{
    TNotenMap map("Kit", "Drum", 5, 0, 0, 0, 0, 0, 0);
    map.Values->Add(std::make_unique<TMapValue>(40, 70, 0, "", 0, 0, 0));
    map.BuildKeyTable();
    // 256 does not fit the table's byte. The failed build must not lose the mapping of key 40 from
    // the earlier one.
    map.Values->Add(std::make_unique<TMapValue>(41, 256, 0, "", 0, 0, 0));
    EXPECT_THROW(map.BuildKeyTable(), ERangeError);
    EXPECT_EQ(map.NotationKeyOf(40), 70);
}

TEST(NoteMap, OldSongTablesBecomeRowsAndCopiesAreDeep)
{
    std::array<uint8_t, 256> table;
    for (int k = 0; k < 128; ++k) {
        table[2 * k] = TNotenMap::Unmapped;
        table[2 * k + 1] = 0;
    }
    // This is the one mapped key, so one row results, named after its notation key 77.
    table[2 * 42] = 77;
    table[2 * 42 + 1] = 2;
    auto map = TNotenMap::CreateFromKeyTable(table, 1, true);
    ASSERT_EQ(map->Values->Count(), 1);
    EXPECT_EQ(map->Values->Row(0)->Name, "77");
    EXPECT_EQ(map->Kind, nmkColorDrum);
    EXPECT_TRUE(map->DrumSound);
    auto copy = map->CreateCopy();
    map->Values->Row(0)->Name = "changed";
    EXPECT_EQ(copy->Values->Row(0)->Name, "77");
    EXPECT_EQ(copy->KeyTable, table);
    EXPECT_EQ(copy->nLines, 1);
}

TEST(NoteMapList, LookupsByIndexFilterAndName)
{
    TNotenMapList list;
    list.Add(std::make_unique<TNotenMap>("GM", "ColorDrum", 5, 0, 0, 0, 0, 0, 0));      // DrumSound true
    list.Add(std::make_unique<TNotenMap>("Brindo Bass", "ColorNote", 5, 0, 0, 0, 0, 1, 0));   // false
    list.Add(std::make_unique<TNotenMap>("Kit 2", "Drum", 5, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(list.GetMap(3), nullptr);
    // The index counts only maps whose DrumSound matches: number 1 among the true ones is Kit 2,
    // at index 2 in the whole list.
    EXPECT_EQ(list.GetMapFiltered(1, true)->MapName, "Kit 2");
    EXPECT_EQ(list.GetMapFiltered(0, false)->MapName, "Brindo Bass");
    EXPECT_EQ(list.GetMapFiltered(1, false), nullptr);
    EXPECT_EQ(list.FindBrindoMap()->MapName, "Brindo Bass");
    EXPECT_EQ(list.MapKind(1), nmkColorNote);
    // An index past the end still has a kind, nmkDrum, though GetMap gives nullptr for one.
    EXPECT_EQ(list.MapKind(7), nmkDrum);
    EXPECT_EQ(list.CreateCopy()->Count(), 3);
}
