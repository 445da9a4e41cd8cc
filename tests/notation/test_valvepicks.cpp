/*
 * Checks three readers of text definitions: valve maps with one text per key, pick patterns turned
 * into picks with a value, velocity and flags, and guitar styles that group named patterns. The
 * ini tests put a file into the fixture's folder, or leave it missing, and have the loader fill a
 * list held by the caller's unique_ptr. Patterns are parsed straight from a string, and the style
 * loader yields the same pattern objects.
 */
#include "deffixture.h"

#include "notation/pickpatterns.h"
#include "notation/valvemaps.h"

using ValveMaps = DataFolderTest;

TEST_F(ValveMaps, EntriesAreTakenBetweenQuotesAndCodesBecomeCharacters)
{
    // Keys run from 0 to 127, so 128 and -1 are passed over, as is the line without a key; none of
    // them causes a warning.
    Write("Ventil.ini", {"60=\"before\"", "[Horn]", "65=\"$34\"", "66=\"$\"", "67=\"open", "68=plain",
                         "128=\"x\"", "-1=\"y\"", "69=\"$65\" // A", "no key line", "[Empty]"});
    std::unique_ptr<TVentilMapList> list;
    LoadVentilIni(PathOf("Ventil.ini"), list);
    ASSERT_EQ(list->Count(), 2);
    const TVentilMap &horn = *list->Map(0);
    EXPECT_EQ(horn.Name, "Horn");
    EXPECT_EQ(horn.Entries[60], "-");   // before the first section
    // The number after $ is decimal: $34 is character 34, the quote mark, which could not stand
    // between quotes itself. A $ without digits stays as it is.
    EXPECT_EQ(horn.Entries[65], "\"");
    EXPECT_EQ(horn.Entries[66], "$");
    EXPECT_EQ(horn.Entries[67], "open");
    EXPECT_EQ(horn.Entries[68], "68=plain");
    EXPECT_EQ(horn.Entries[69], "A");
    EXPECT_EQ(horn.Entries[127], "-");
    EXPECT_EQ(list->Map(1)->Entries[0], "-");
    EXPECT_TRUE(DefinitionWarnings().empty());
}

TEST_F(ValveMaps, TheDefaultFileReadsBackAsItsTable)
{
    std::unique_ptr<TVentilMapList> list;
    LoadVentilIni(PathOf("Ventil.ini"), list);
    // No file was written here, so these five maps come from the default.
    ASSERT_EQ(list->Count(), 5);
    EXPECT_EQ(list->Map(0)->Entries[84], "0");
    EXPECT_EQ(list->Map(2)->Entries[72], "-");
    EXPECT_EQ(list->Map(3)->Entries[70], "Bb");
    EXPECT_EQ(list->Map(3)->Entries[71], "H");
    EXPECT_EQ(list->Map(4)->Entries[97], "M");
    EXPECT_EQ(list->Map(4)->Entries[98], "-");
}

TEST(PickPatterns, PatternTextsGivePicksLengthsAndVelocities)
{
    struct Pick {
        uint8_t value;
        uint8_t velocity;
        uint16_t flags;
    };
    // A quarter counts 12, so "+4V80 8 8" is 12 + 6 + 6 = 24 and a dotted half 24 + 12 = 36. A
    // velocity holds for its own pick, is capped at 127, and falls back to 100 when it is missing
    // or 0. "DD4" is one pick with a flag of its own, not two strokes. Flags after the last value,
    // as in "4L", add no pick.
    const struct {
        const char *text;
        bool plus;
        int32_t length;
        std::vector<Pick> picks;
    } cases[] = {
        {"+4V80 8 8", true, 24, {{5, 80, 0}, {8, 100, 0}, {8, 100, 0}}},
        {"2.V200", false, 36, {{1, 127, 0}}},
        {"4V", false, 12, {{5, 100, 0}}},
        {"4V0", false, 12, {{5, 100, 0}}},
        {"DD4", false, 12, {{5, 100, pfDD}}},
        {"UD8", false, 6, {{8, 100, pfUD}}},
        {"D4U4", false, 24, {{5, 100, pfD}, {5, 100, pfU}}},
        {"47", false, 12, {{5, 100, 0}}},
        {"4L", false, 12, {{5, 100, 0}}},
        {"", false, 0, {}},
        {"4+", false, 12, {{5, 100, 0}}},
        {"pima1", false, 48, {{0, 100, pfP | pfI | pfM | pfA}}},
        {"DG2 UG2 DUG3", false, 64, {{2, 100, pfDG}, {2, 100, pfUG}, {3, 100, pfDG | pfUG}}},
        {"H5 HH6 DH9 UH8. HUH4.", false, 42,
         {{6, 100, pfH}, {10, 100, pfH}, {9, 100, pfDH}, {7, 100, pfUH}, {4, 100, pfH | pfUH}}},
        {"l6x9", false, 7, {{10, 100, pfL}, {9, 100, 0}}},
    };
    for (const auto &c : cases) {
        TPatternObject pattern("p");
        pattern.Parse(c.text);
        EXPECT_EQ(pattern.LeadingPlus, c.plus) << c.text;
        EXPECT_EQ(pattern.TotalLength, c.length) << c.text;
        // Stops this test on a wrong count, because the loop below indexes both lists by the
        // expected one.
        ASSERT_EQ(pattern.Picks.Count(), int(c.picks.size())) << c.text;
        for (size_t i = 0; i < c.picks.size(); ++i) {
            const TPick &pick = *pattern.Pick(int(i));
            EXPECT_EQ(pick.NoteValue, c.picks[i].value) << c.text << " pick " << i;
            EXPECT_EQ(pick.Velocity, c.picks[i].velocity) << c.text << " pick " << i;
            EXPECT_EQ(pick.PickFlags, c.picks[i].flags) << c.text << " pick " << i;
        }
    }
}

using PickStyles = DataFolderTest;

TEST_F(PickStyles, StylesHoldTheirPatternLines)
{
    std::unique_ptr<TGitiStyleList> list;
    LoadGuitarPicksIni(PathOf("GuitarPicks.ini"), list);
    // A missing file still gives a list, though an empty one, so the caller gets no null pointer.
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(TextFileExists(PathOf("GuitarPicks.ini")));   // never written
    // "Lost" comes before the first section and belongs to no style, so it is dropped.
    Write("GuitarPicks.ini", {"Lost=\"4\"", "[Folk]", "Basic=\"+4 8 8\"", "Slow=\"1\"", "[Rock]", "Drive=8 8"});
    LoadGuitarPicksIni(PathOf("GuitarPicks.ini"), list);
    // The second load replaces what the pointer held.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Style(0)->Name, "Folk");
    ASSERT_EQ(list->Style(0)->Patterns.Count(), 2);
    EXPECT_EQ(list->Style(0)->Pattern(0)->Name, "Basic");
    // The quarter and two eighths make 12 + 6 + 6 = 24.
    EXPECT_EQ(list->Style(0)->Pattern(0)->TotalLength, 24);
    EXPECT_EQ(list->Style(1)->Pattern(0)->Picks.Count(), 2);   // no quotes: the whole line
}
