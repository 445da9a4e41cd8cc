/*
 * Checks the table TabSets, which is read from an ini file, searched by tuning and written back,
 * and the naming of pitches. The folder tests prepare or merely name a file, call LoadTabSets and
 * then look into TabSets, which outlives a single test; each of them therefore loads before
 * relying on entries. A tuning starts with its string count, followed by the pitches from string
 * 1, the highest, down. FindTabSetByTuning gives the index of the matching entry or NoTabSet.
 */
#include "deffixture.h"

#include "notation/tabtunings.h"

using TabTunings = DataFolderTest;

TEST_F(TabTunings, AMissingFileIsCreatedWithTheFactorySetsAndRead)
{
    // An earlier test may have filled the table, so it is emptied first; otherwise this common
    // tuning, entry 0 of the factory sets, could be found.
    ResetTabSets();
    EXPECT_EQ(FindTabSetByTuning({6, 64, 59, 55, 50, 45, 40, 0, 0}), NoTabSet);   // nothing read yet
    LoadTabSets(PathOf("GuitarTAB.ini"));
    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE(TabSets[size_t(i)].Empty()) << i;
    for (int i = 13; i < TabSetCount; ++i) {
        EXPECT_TRUE(TabSets[size_t(i)].Empty());
        EXPECT_EQ(TabSets[size_t(i)].Name, "empty");
    }
}

TEST_F(TabTunings, FactoryPitchesFollowTheNotesOfTheirNames)
{
    LoadTabSets(PathOf("GuitarTAB.ini"));
    // Two characters per pitch class, padded with a blank, so that class n starts at 2 * n: pitch
    // 64 is class 4, offset 8, "E ".
    const char *classes = "C C#D D#E F F#G G#A BbB ";
    auto pitchClass = [&](int pitch) { return std::string(classes + 2 * (pitch % 12), 2); };
    for (int i = 0; i < 13; ++i) {
        const TTabSet &set = TabSets[size_t(i)];
        // The notes between the brackets, lowest string first ("H" is B).
        std::string notes = set.Name.substr(set.Name.find('(') + 1);
        notes = notes.substr(0, notes.find(')'));
        std::vector<std::string> names;
        // The last name ends at notes.size(), which puts start one past it and ends the loop.
        for (size_t start = 0; start <= notes.size();) {
            size_t end = notes.find('-', start);
            if (end == std::string::npos)
                end = notes.size();
            std::string name = notes.substr(start, end - start);
            names.push_back(name == "H" ? "B" : name);
            start = end + 1;
        }
        // Must hold before the loop below, which uses the number of names as an index into Tuning.
        ASSERT_EQ(size_t(set.Tuning[0]), names.size()) << set.Name;
        for (size_t s = 0; s < names.size(); ++s) {
            // With six names, s = 0 reads Tuning[6], the lowest string, and s = 5 reads Tuning[1].
            const int pitch = set.Tuning[names.size() - s];   // string 1 is the highest
            std::string expected = names[s];
            expected.resize(2, ' ');
            EXPECT_EQ(pitchClass(pitch), expected) << set.Name << " string " << names.size() - s;
        }
    }
}

TEST_F(TabTunings, LookupComparesTheCountAndTheUsedStringsOnly)
{
    LoadTabSets(PathOf("GuitarTAB.ini"));
    // The 1 and 2 stand at strings 7 and 8, beyond the count of 6, so they don't matter.
    EXPECT_EQ(FindTabSetByTuning({6, 64, 59, 55, 50, 45, 40, 1, 2}), 0);
    EXPECT_EQ(FindTabSetByTuning({4, 43, 38, 33, 28, 99, 99, 99, 99}), 1);
    EXPECT_EQ(FindTabSetByTuning({5, 64, 59, 55, 50, 45, 40, 35, 31}), NoTabSet);   // 5 strings never match 6
    EXPECT_EQ(FindTabSetByTuning({6, 64, 59, 55, 50, 45, 41, 35, 31}), NoTabSet);
    // The table has empty entries, but a tuning of no strings must not find one of them.
    EXPECT_EQ(FindTabSetByTuning({0, 0, 0, 0, 0, 0, 0, 0, 0}), NoTabSet);
}

TEST_F(TabTunings, SetsReadWriteAndRoundTrip)
{
    // "[]" and "junk" use up no entry: "Second" lands directly after the first section.
    Write("GuitarTAB.ini", {"[Mine", "nStrings=3", "String_1=70", "String_2=60", "", "[]", "junk", "[Second]",
                            "String_3=50"});
    LoadTabSets(PathOf("GuitarTAB.ini"));
    EXPECT_EQ(TabSets[0].Name, "Min");   // the last character goes, bracket or not
    // Strings the section doesn't name are read as 0.
    EXPECT_EQ(TabSets[0].Tuning, (TTabTuning{3, 70, 60, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TabSets[1].Name, "Second");
    EXPECT_TRUE(TabSets[1].Empty());   // no count: stays empty and is not written
    TabSets[14] = {"User", {2, 1, 2, 3, 4, 5, 6, 7, 8}};
    SaveTabSets(PathOf("GuitarTAB.ini"));
    // Entries without strings are left out, while a written one gets its eight strings whatever
    // its count. "User" thus moves from entry 14 to entry 1 on the next load.
    EXPECT_EQ(Read("GuitarTAB.ini"),
              (std::vector<std::string>{"[Min]", "nStrings=3", "String_1=70", "String_2=60", "String_3=0",
                                        "String_4=0", "String_5=0", "String_6=0", "String_7=0", "String_8=0",
                                        "[User]", "nStrings=2", "String_1=1", "String_2=2", "String_3=3",
                                        "String_4=4", "String_5=5", "String_6=6", "String_7=7", "String_8=8"}));
    LoadTabSets(PathOf("GuitarTAB.ini"));
    EXPECT_EQ(TabSets[1].Name, "User");   // sections fill the entries in file order
}

TEST_F(TabTunings, ATwentySecondSectionIsDroppedWithAWarning)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 22; ++i) {
        lines.push_back("[S" + std::to_string(i) + "]");
        lines.push_back("nStrings=1");
        lines.push_back("String_1=" + std::to_string(40 + i));
    }
    Write("GuitarTAB.ini", lines);
    LoadTabSets(PathOf("GuitarTAB.ini"));
    EXPECT_EQ(TabSets[20].Name, "S20");
    EXPECT_EQ(TabSets[20].Tuning[1], 60);
    EXPECT_EQ(WarnedLines(), (std::vector<int>{64}));
}

TEST(PitchNames, OctaveMarksBelowAndAboveTheSmallOctave)
{
    // Pitches 48 to 59 are small letters without a mark and 36 to 47 capitals. Each octave above
    // adds an apostrophe, each below a leading comma: 127 lies in octave 10, six above octave 4,
    // and so gets six.
    const std::pair<int, const char *> cases[] = {{64, "e'"}, {59, "b"},  {50, "d"},     {45, "A"},    {40, "E"},
                                                  {33, ",A"}, {28, ",E"}, {76, "e''"},   {58, "bb"},   {0, ",,,C"},
                                                  {127, "g''''''"}, {46, "Bb"}};
    for (auto [pitch, name] : cases)
        EXPECT_EQ(PitchName(pitch, false), name) << pitch;
    // Where the note is called H, only B natural changes its letter.
    const std::pair<int, const char *> german[] = {{59, "h"}, {71, "h'"}, {35, ",H"}, {47, "H"}, {58, "bb"}};
    for (auto [pitch, name] : german)
        EXPECT_EQ(PitchName(pitch, true), name) << pitch;
}
