/*
 * Writes small helplines.ini files into the fixture's data folder, loads them and compares the
 * resulting layouts, the saved text and the line numbers of the warnings. LoadHelpLineLibrary
 * fills a library pointer and gives an empty library for a missing or foreign file, while
 * LoadFromFile works on a library that already exists. Data goes from text lines through
 * THelpLineLibrary into layouts and their lines, and back out through SaveToFile. Warning numbers
 * count file lines from 1.
 */
#include "deffixture.h"

#include "notation/helplines.h"

using HelpLines = DataFolderTest;

TEST_F(HelpLines, AMissingFileGivesAnEmptyLibraryThatSavingCreates)
{
    std::unique_ptr<THelpLineLibrary> library;
    LoadHelpLineLibrary(PathOf("helplines.ini"), library);
    EXPECT_EQ(library->Count(), 0);
    EXPECT_EQ(library->FileName, PathOf("helplines.ini"));
    // Saving writes the version line even with no layouts, and that line alone makes
    // IsHelpLineFile accept the file.
    library->SaveToFile();
    EXPECT_EQ(Read("helplines.ini"), std::vector<std::string>{"<!helpline version=1!>"});
    EXPECT_TRUE(IsHelpLineFile(PathOf("helplines.ini")));
}

TEST_F(HelpLines, KeysAreCaseInsensitiveAndValuesAreNot)
{
    // Version 2 loads too. The junk line and the indented layout header are passed over without a
    // warning, so only Bare and Lines count.
    Write("helplines.ini", {"<!helpline version=2!>", "junk", " {helpline-layout=Indented}", "{helpline-layout=Bare}",
                            "{}", "{helpline-layout=Lines}", "  Orientation=true", "  LAYOUTIDX=5",
                            "  width=10 height=20", "  <line>", "    type=P", "    pos=7 color=clRed", "  <>",
                            "  <line>", "    Type=p", "    Alignment=v", "  <>", "{}"});
    THelpLineLibrary library;
    library.LoadFromFile(PathOf("helplines.ini"));
    ASSERT_EQ(library.Count(), 2);
    const THelpLineLayout &bare = *library.Layout(0);
    EXPECT_EQ(bare.LayoutName, "Bare");
    // Bare sets no keys, so these are the defaults a layout starts with.
    EXPECT_FALSE(bare.Orientation);
    EXPECT_EQ(bare.LayoutIdx, 2);
    EXPECT_EQ(bare.Width, 1000);
    EXPECT_EQ(bare.Height, 1400);
    const THelpLineLayout &lines = *library.Layout(1);
    EXPECT_TRUE(lines.Orientation);
    EXPECT_EQ(lines.LayoutIdx, 5);
    // One key per line is the format: both read the digits after the first "=".
    EXPECT_EQ(lines.Width, 1020);
    // The digits of 10 and 20 run together to 1020; the blank and the letters between them are
    // dropped.
    EXPECT_EQ(lines.Height, 1020);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Line(0)->LineType, 1);   // "P" is not "p"
    EXPECT_EQ(lines.Line(0)->Pos, 7);
    EXPECT_EQ(lines.Line(0)->Color, 0xC0C0C0);   // "7 color=clRed" is no colour: skipped
    EXPECT_EQ(WarnedLines(), (std::vector<int>{12}));
    EXPECT_EQ(lines.Line(1)->LineType, 0);
    EXPECT_EQ(lines.Line(1)->Alignment, 1);
    EXPECT_EQ(lines.Line(1)->Color, 0xC0C0C0);
}

TEST_F(HelpLines, FilesRoundTripThroughSaving)
{
    THelpLineLibrary library(PathOf("helplines.ini"));
    auto layout = std::make_unique<THelpLineLayout>("Binding edge");
    layout->Orientation = true;
    layout->LayoutIdx = 0;
    auto page = std::make_unique<THelpLine>();
    page->Pos = 100;
    auto note = std::make_unique<THelpLine>();
    note->LineType = 1;
    note->Alignment = 1;
    note->Pos = -20;
    note->Color = 0x123456;
    // Captions are taken before the moves below, which leave both pointers null.
    EXPECT_EQ(page->GetCaption(), "line page/horz  100 ");
    EXPECT_EQ(note->GetCaption(), "line note/vert  -20 ");
    layout->Add(std::move(page));
    layout->Add(std::move(note));
    library.Add(std::move(layout));
    library.Add(std::make_unique<THelpLineLayout>("Empty"));
    library.SaveToFile();
    const std::vector<std::string> expected = {
        "<!helpline version=1!>", "{helpline-layout=Binding edge}", "  orientation=TRUE", "  layoutidx=0",
        "  width=1000", "  height=1400", "  <line>", "    type=p", "    alignment=h", "    pos=100",
        "    color=clSilver", "  <>", "  <line>", "    type=n", "    alignment=v", "    pos=-20",
        "    color=$00123456", "  <>", "{}", "{helpline-layout=Empty}", "  orientation=FALSE", "  layoutidx=2",
        "  width=1000", "  height=1400", "{}"};
    EXPECT_EQ(Read("helplines.ini"), expected);
    auto copy = THelpLineLibrary::CreateCopy(library);
    copy->Modified = true;
    // Loading replaces what the copy already holds and clears Modified. If it added instead, the
    // second save would list both layouts twice.
    copy->LoadFromFile(PathOf("helplines.ini"));
    EXPECT_FALSE(copy->Modified);
    copy->SaveToFile();
    EXPECT_EQ(Read("helplines.ini"), expected);
}

TEST_F(HelpLines, AForeignFirstLineGivesNoLayouts)
{
    Write("helplines.ini", {"[helplines]", "{helpline-layout=A}", "{}"});
    EXPECT_FALSE(IsHelpLineFile(PathOf("helplines.ini")));
    std::unique_ptr<THelpLineLibrary> library = std::make_unique<THelpLineLibrary>("old");
    // A library with content and another name shows that a foreign file still empties it and that
    // the new path is taken over.
    library->Add(std::make_unique<THelpLineLayout>("stale"));
    LoadHelpLineLibrary(PathOf("helplines.ini"), library);
    EXPECT_EQ(library->Count(), 0);
    EXPECT_EQ(library->FileName, PathOf("helplines.ini"));
}

TEST_F(HelpLines, MissingClosingLinesEndTheirBlocksWithAWarning)
{
    Write("helplines.ini", {"<!helpline version=1!>", "{helpline-layout=A}", "  <line>", "    pos=5", "  <line>",
                            "    pos=6", "{helpline-layout=B}", "  width=7", "{}"});
    THelpLineLibrary library;
    library.LoadFromFile(PathOf("helplines.ini"));
    ASSERT_EQ(library.Count(), 2);
    ASSERT_EQ(library.Layout(0)->Count(), 2);
    EXPECT_EQ(library.Layout(0)->Line(1)->Pos, 6);
    EXPECT_EQ(library.Layout(1)->Width, 7);
    EXPECT_EQ(WarnedLines(), (std::vector<int>{5, 7}));
}
