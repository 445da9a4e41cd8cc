/*
 * Checks the adjustments stored for each system line: their text and binary forms, older file
 * formats, offset lookups and edits that follow the print tracks. Most tests start from the list
 * built by TwoLines, whose first line has three staff entries and whose second has one, so an
 * index valid in one line can be missing in the other. TextOf wraps the written text in the tags
 * that ReadText expects, and it also serves to compare two lists, since equal text stands for
 * equal content.
 */
#include "layout/lineinfos.h"
#include "layouttestutil.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TLineInfoList> TwoLines()
{
    auto list = std::make_unique<TLineInfoList>();
    auto first = std::make_unique<TLineInfoObject>();
    first->xLeft = 12;
    first->Locked = 1;
    first->BarDif = -2;
    first->Singles->Add(std::make_unique<TSingleLineInfoObject>(5));
    auto moved = std::make_unique<TSingleLineInfoObject>(7);
    moved->yFirst = 10;
    moved->ySec = -4;
    moved->yNext = 3;
    moved->yChord = 20;
    moved->yText = 30;
    first->Singles->Add(std::move(moved));
    auto hidden = std::make_unique<TSingleLineInfoObject>(9);
    hidden->Visible = false;
    first->Singles->Add(std::move(hidden));
    list->Add(std::move(first));
    auto second = std::make_unique<TLineInfoObject>();
    second->xRight = 40;
    second->Singles->Add(std::make_unique<TSingleLineInfoObject>(5));
    list->Add(std::move(second));
    return list;
}

Lines TextOf(const TLineInfoList &list)
{
    Lines lines = {"<LineList>"};
    list.WriteText(lines, " ");
    lines.push_back("</LineList>");
    return lines;
}

}  // namespace

TEST(LineInfos, TheTextFormIsCompact)
{
    EXPECT_TRUE(MatchesLayoutGolden(TextOf(*TwoLines()), "lineinfos.txt"));
}

TEST(LineInfos, TextAndBinaryFormsRoundTrip)
{
    const auto list = TwoLines();
    const Lines text = TextOf(*list);
    TLineInfoList read;
    int index = 0;
    read.ReadText(text, index, "</LineList>");
    // Reading stops on the closing tag and leaves index there instead of stepping past it, so the
    // caller has to advance.
    EXPECT_EQ(index, int(text.size()) - 1);
    EXPECT_EQ(TextOf(read), text);

    bool atEnd = false;
    const auto bytes = Bytes(*list);
    auto back = ReadFromBytes<TLineInfoList>(bytes, &atEnd);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(TextOf(*back), text);
    EXPECT_EQ(Bytes(*back), bytes);
}

TEST(LineInfos, AnOldFileHasNoLockOrBarDifference)
{
    TFileFormat old;
    // TwoLines sets Locked to 1 and BarDif to -2, but with this entry at 0 both come back as 0.
    // The same format must go to the writer and the reader; atEnd confirms that they agree on the
    // number of bytes.
    old.Versions[23] = 0;
    const auto bytes = Bytes(*TwoLines(), old);
    bool atEnd = false;
    auto back = ReadFromBytes<TLineInfoList>(bytes, &atEnd, old);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(back->Line(0)->Locked, 0);
    EXPECT_EQ(back->Line(0)->BarDif, 0);
    EXPECT_EQ(back->Line(0)->xLeft, 12);
}

TEST(LineInfos, OneLineEntriesAndOffsets)
{
    // An entry closed on its own line needs no end tag, and an empty value reads as track 0.
    const Lines lines = {"<LineObj=3>", " <Single=7/>", " <Single=/>", "</LineObj>"};
    TLineInfoObject info;
    int index = 0;
    info.ReadText(lines, index, "</LineObj>");
    EXPECT_EQ(index, 3);
    ASSERT_EQ(info.Singles->Count(), 2);
    EXPECT_EQ(info.Singles->Single(0)->Tck, 7);
    EXPECT_TRUE(info.Singles->Single(0)->Visible);
    EXPECT_EQ(info.Singles->Single(1)->Tck, 0);

    const auto list = TwoLines();
    TLineOffsets offsets;
    list->Line(0)->GetSingleOffsets(1, offsets);
    EXPECT_EQ(offsets, (TLineOffsets{10, -4, 3, 30, 20}));   // text before chord
    // The first line has entries 0 to 2. Index 3 overwrites the offsets of the previous call with
    // zeros instead of failing.
    list->Line(0)->GetSingleOffsets(3, offsets);
    EXPECT_EQ(offsets, (TLineOffsets{0, 0, 0, 0, 0}));
    // 10 - 4 + 3 = 9: the first, second and next distances change the height, the chord and text
    // offsets do not. SetStaffHeight below adds the same sum, 200 + 9 = 209.
    EXPECT_EQ(list->Line(0)->TotalOffset(), 9);
    TSingleLineInfoObject single = *list->Line(0)->Singles->Single(1);
    single.SetStaffHeight(200);
    EXPECT_EQ(single.StaffHeight, 209);
    EXPECT_EQ(ReadFromBytes<TLineInfoList>(Bytes(*list))->Line(0)->Singles->Single(1)->StaffHeight, 0);
}

TEST(LineInfos, TrackEditsFollowThePrintTracks)
{
    auto list = TwoLines();
    list->AddTrack(11);
    EXPECT_EQ(list->Line(0)->Singles->Single(3)->Tck, 11);
    EXPECT_EQ(list->Line(1)->Singles->Single(1)->Tck, 11);
    // Edits go by index, not by track number. The first line turns from 5, 7, 9, 11 into 9, 5, 7,
    // 11, and the second stays 5, 11 because it has no index 2.
    list->MoveTrack(2, 0);   // the second line lacks index 2
    EXPECT_EQ(list->Line(0)->Singles->Single(0)->Tck, 9);
    EXPECT_EQ(list->Line(1)->Singles->Single(0)->Tck, 5);
    // Takes 11 out of the first line and leaves the second as it is.
    list->RemoveTrack(3);    // beyond the second line's entries
    EXPECT_EQ(list->Line(0)->Singles->Count(), 3);
    EXPECT_EQ(list->Line(1)->Singles->Count(), 2);
    auto copy = TLineInfoList::CreateCopy(*list);
    EXPECT_EQ(TextOf(*copy), TextOf(*list));
}
