/*
 * Checks the list of shown song bar ranges: conversion between score bars and song bars, edits,
 * and the text and binary forms. Make builds a list from pairs of start and count, and Shown turns
 * a list back into such pairs, so that an expected result reads like its input. Score positions
 * are running sums over the counts, which Renumber works out, so a list built by hand has to be
 * renumbered before score bars are looked up.
 */
#include "layout/barranges.h"
#include "layouttestutil.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;   // first song bar, bar count

std::unique_ptr<TFieldCollection> Make(const Ranges &ranges)
{
    auto list = std::make_unique<TFieldCollection>();
    for (auto [start, count] : ranges)
        list->Add(std::make_unique<TPrintFieldObject>(start, count));
    // The constructor gets only a start and a count; RelStartBar, the number of shown bars before
    // a range, comes from here.
    list->Renumber();
    return list;
}

// Leaves out RelStartBar, so tests that care about the running sums check them separately.
Ranges Shown(const TFieldCollection &list)
{
    Ranges result;
    for (int i = 0; i < list.Count(); ++i)
        result.emplace_back(list.Range(i)->BarStart, list.Range(i)->BarNum);
    return result;
}

}  // namespace

TEST(BarRanges, ScoreAndSongBarsConvertThroughTheRanges)
{
    const auto owner = Make({{0, 4}, {8, 4}});
    const TFieldCollection &list = *owner;
    struct Case { int32_t score, song; };
    // Score bars 0 to 3 lie in the first range and 4 to 7 in the second, so 5 gives 8 + (5 - 4) =
    // 9. Past the end the last range simply runs on: 20 gives 8 + (20 - 4) = 24.
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{4, 8}, Case{5, 9}, Case{7, 11}, Case{20, 24}})
        EXPECT_EQ(list.ScoreBarToSongBar(c.score), c.song) << c.score;
    EXPECT_EQ(list.ScoreBarToSongBar(-1), -1);
    EXPECT_EQ(list.SongBarToScoreBar(9), 5);
    EXPECT_EQ(list.SongBarToScoreBar(5), 5);   // hidden: continues the range before it
    EXPECT_EQ(TFieldCollection().ScoreBarToSongBar(0), -1);
}

TEST(BarRanges, QueriesAboutJumpsAndEnds)
{
    const auto owner = Make({{2, 4}, {10, 3}});
    const TFieldCollection &list = *owner;
    // These two queries count score bars from 1: the ranges cover score bars 1 to 4 and 5 to 7, so
    // 1 and 5 are the starts of ranges.
    EXPECT_TRUE(list.IsJumpBar(1));    // the first range does not start at bar 0
    EXPECT_TRUE(list.IsJumpBar(5));
    EXPECT_FALSE(list.IsJumpBar(2));
    EXPECT_EQ(list.SkippedBarsBefore(5), 4);   // song bars 6..9 hidden between score bars 4 and 5
    EXPECT_EQ(list.SkippedBarsBefore(3), 0);
    EXPECT_EQ(list.FirstSongBar(), 2);
    // Both ends are exclusive: 10 + 3 = 13 in song bars and 4 + 3 = 7 in score bars.
    EXPECT_EQ(list.EndSongBar(), 13);
    EXPECT_EQ(list.EndScoreBar(), 7);
    EXPECT_EQ(list.TotalBars(), 7);
    struct Case { int32_t bar, found; bool hidden; };
    // The bar passed in counts from 1 and comes back as the previous bar counted from 0, hence
    // minus 2. From 12 that is bar 10, which is shown. From 11 it is 9, which is hidden, so the
    // search falls back to 5, the last bar of the first range. From 3 nothing shown lies before,
    // which gives -1.
    for (Case c : {Case{12, 10, false}, Case{11, 5, true}, Case{3, -1, true}}) {
        int32_t found = 0, bar = c.bar;
        EXPECT_EQ(list.PrevShownSongBar(found, bar), c.hidden) << c.bar;
        EXPECT_EQ(bar, c.bar - 2);
        EXPECT_EQ(found, c.found) << c.bar;
    }
}

TEST(BarRanges, EditsOfTheShownBars)
{
    struct Case {
        const char *what;
        Ranges before;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*edit)(TFieldCollection &);
        Ranges after;
    };
    // The meaning of the second argument differs. RemoveBars includes it, so 5, 6 hides two bars,
    // while AddBars, InsertBars and DeleteBars stop before it, so AddBars(8, 10) adds two.
    // RemoveBars leaves later ranges where they are; InsertBars and DeleteBars move them, as when
    // DeleteBars(2, 5) takes the range at 20 to 17. SetSingleRange takes a start and a count.
    const Case cases[] = {
        {"AddBars joins touching neighbours", {{0, 4}, {8, 4}}, [](TFieldCollection &l) { l.AddBars(4, 8); }, {{0, 12}}},
        {"AddBars inside one range", {{0, 10}}, [](TFieldCollection &l) { l.AddBars(2, 5); }, {{0, 10}}},
        {"AddBars in a gap", {{0, 2}, {20, 2}}, [](TFieldCollection &l) { l.AddBars(8, 10); }, {{0, 2}, {8, 2}, {20, 2}}},
        {"RemoveBars splits", {{0, 10}}, [](TFieldCollection &l) { l.RemoveBars(5, 6); }, {{0, 5}, {7, 3}}},
        {"RemoveBars of a one-bar range", {{0, 2}, {5, 1}}, [](TFieldCollection &l) { l.RemoveBars(5, 5); }, {{0, 2}}},
        {"RemoveBars at both ends", {{0, 10}}, [](TFieldCollection &l) { l.RemoveBars(0, 0); l.RemoveBars(9, 9); }, {{1, 8}}},
        {"InsertBars grows the range ending there", {{0, 4}, {8, 4}}, [](TFieldCollection &l) { l.InsertBars(4, 6); }, {{0, 6}, {10, 4}}},
        {"InsertBars with to < from", {{0, 4}}, [](TFieldCollection &l) { l.InsertBars(4, 2); }, {{0, 4}}},
        {"DeleteBars inside a range", {{0, 10}, {20, 5}}, [](TFieldCollection &l) { l.DeleteBars(2, 5); }, {{0, 7}, {17, 5}}},
        {"DeleteBars keeps a range that ends at from", {{0, 4}, {8, 4}}, [](TFieldCollection &l) { l.DeleteBars(4, 6); }, {{0, 4}, {6, 4}}},
        {"DeleteBars over a whole range", {{0, 4}, {8, 2}, {20, 2}}, [](TFieldCollection &l) { l.DeleteBars(6, 12); }, {{0, 4}, {14, 2}}},
        {"DeleteBars across a range start", {{0, 4}, {8, 8}}, [](TFieldCollection &l) { l.DeleteBars(5, 11); }, {{0, 4}, {5, 5}}},
        {"DeleteBars keeps the last range", {{3, 2}}, [](TFieldCollection &l) { l.DeleteBars(3, 9); }, {{3, 1}}},
        {"DeleteBars with to <= from", {{0, 4}}, [](TFieldCollection &l) { l.DeleteBars(2, 2); }, {{0, 4}}},
        {"SetSingleRange", {{0, 4}, {8, 4}}, [](TFieldCollection &l) { l.SetSingleRange(3, 7); }, {{3, 7}}},
    };
    for (const Case &c : cases) {
        const auto owner = Make(c.before);
        TFieldCollection &list = *owner;
        c.edit(list);
        EXPECT_EQ(Shown(list), c.after) << c.what;
    }
}

TEST(BarRanges, RenumberGivesRunningSums)
{
    const auto owner = Make({{0, 4}, {8, 4}});
    TFieldCollection &list = *owner;
    list.AddBars(20, 22);
    list.Renumber();
    // Two ranges of four bars come before the new one, so it starts at score bar 8 and score bar 9
    // is its second bar.
    EXPECT_EQ(list.Range(2)->RelStartBar, 8);
    EXPECT_EQ(list.FindRangeOfScoreBar(9)->BarStart, 20);
    EXPECT_EQ(list.FindRangeOfSongBar(6), nullptr);
}

TEST(BarRanges, TextAndBinaryFormsRoundTrip)
{
    const auto owner = Make({{0, 4}, {8, 4}});
    TFieldCollection &list = *owner;
    Lines lines;
    list.WriteText(lines, " ");
    EXPECT_EQ(lines[0], " <FieldObj>");
    EXPECT_EQ(lines[1], "  RelStartBar=0");
    // WriteText gives only the range blocks, so the enclosing tags are added here for ReadText,
    // which stops with the index on the closing tag.
    lines.insert(lines.begin(), "<FieldList>");
    lines.push_back("</FieldList>");
    TFieldCollection read;
    int index = 0;
    read.ReadText(lines, index, "</FieldList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(Shown(read), Shown(list));
    EXPECT_EQ(read.Range(1)->RelStartBar, 4);

    for (int16_t format : {2, 5}) {
        const auto bytes = Bytes(list, TFileFormat::Of(format));
        // The list takes 6 bytes of its own, and each range 2 bytes and three integers: 22 bytes
        // in all with 2-byte integers, 34 with 4-byte ones.
        EXPECT_EQ(bytes.size(), 6u + 2 * (2 + 3 * size_t(TFileFormat::Of(format).IntWidth)));
        bool atEnd = false;
        auto back = ReadFromBytes<TFieldCollection>(bytes, &atEnd, TFileFormat::Of(format));
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(Shown(*back), Shown(list));
        EXPECT_EQ(back->Range(1)->RelStartBar, 4);
    }
}

TEST(BarRanges, ARangeBlockWithoutBarNumHas32Bars)
{
    const Lines lines = {"<FieldList>", "<FieldObj>", " BarStart=12", "</FieldObj>", "</FieldList>"};
    TFieldCollection read;
    int index = 0;
    read.ReadText(lines, index, "</FieldList>");
    EXPECT_EQ(Shown(read), (Ranges{{12, 32}}));
}

TEST(BarRanges, AListLongerThanItsStreamFailsCleanly)
{
    // The stream ends inside the list, which must raise EReadError rather than return a partly
    // filled list.
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 3, 1};
    EXPECT_THROW(ReadFromBytes<TFieldCollection>(bytes), EReadError);
}
