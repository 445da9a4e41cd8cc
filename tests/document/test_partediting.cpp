// Splitting, joining, growing and shrinking parts of a song.
#include "foundation/errors.h"
#include "song/document/clips.h"
#include "document/song.h"

#include <gtest/gtest.h>

namespace {

// A part of four 4/4 bars from bar 0 with an entry in each collection at
// part-relative ticks 10 (before the split) and 800 (after it).
std::unique_ptr<TPart> FourBars(int32_t start = 0)
{
    auto part = std::make_unique<TPart>("A", start, start + 1535, 0, 2, 4, start / 384);
    for (int32_t tick : {10, 800}) {
        part->Notes->AddMsg(tick, 0x90, 60, 100, 0, nullptr);
        part->Notes->AddMsg(tick + 40, 0x80, 60, 0, 0, nullptr);
        part->Ctrls->AddMsg(tick, 0xB0, 7, 90, 0, nullptr);
        const uint8_t sysex[] = {0xF0, 0xF7};
        part->Sysex->AddSysex(tick, TSysexMsg::CreateFromBytes(sysex, 2), false);
        part->Symbols->AddSymbol(tick, 0, 0, 65, 0, 10, 0, 0, nullptr);
        part->Lyrics->AddText(tick, 0, "la", false);
        const uint8_t marker[] = {'m'};
        int at = -1;
        part->Metas->InsertEntry(std::make_unique<TMetaStrCounter>(tick, 6, marker, 1), at);
    }
    return part;
}

TEST(PartEditing, ASplitEndsTheOldPartWhereTheNewOneStarts)
{
    TTapeSong song("s");
    auto part = FourBars();
    // 780 snaps to the line of bar 3 at tick 768.
    auto created = song.SplitPart(*part, 780, "B");
    ASSERT_TRUE(created);
    EXPECT_EQ(part->PartEnd, 767);
    EXPECT_EQ(part->TaktNum, 2);
    EXPECT_EQ(created->PartStart, 768);
    EXPECT_EQ(created->PartEnd, 1535);
    EXPECT_EQ(created->StartTaktNr, 2);
    EXPECT_EQ(created->TaktNum, 2);
    EXPECT_EQ(created->PartName, "B");
    // One entry of each kind on each side, the moved ones relative to the new start.
    EXPECT_EQ(part->Notes->LastTick(), 50);
    EXPECT_EQ(created->Notes->FirstTick(), 32);
    for (const TPart *p : {part.get(), created.get()}) {
        EXPECT_EQ(p->Ctrls->Count(), 1);
        EXPECT_EQ(p->Sysex->Count(), 1);
        EXPECT_EQ(p->Symbols->Count(), 1);
        EXPECT_EQ(p->Lyrics->Count(), 1);
        EXPECT_EQ(p->Metas->Count(), 1);
    }
    EXPECT_EQ(created->Symbols->Entry(0)->Tick, 32);
    EXPECT_EQ(created->Lyrics->Entry(0)->Tick, 32);
}

TEST(PartEditing, ASplitOutsideThePartIsRefused)
{
    TTapeSong song("s");
    auto part = FourBars(384);
    EXPECT_FALSE(song.SplitPart(*part, 384, "B"));    // the part's own first bar line
    EXPECT_FALSE(song.SplitPart(*part, 5000, "B"));
    EXPECT_EQ(part->PartEnd, 1919);
}

TEST(PartEditing, AJoinedPartKeepsTheSongTicksOfItsEntries)
{
    TTapeSong song("s");
    auto a = FourBars();
    auto b = song.SplitPart(*a, 768, "B");
    ASSERT_TRUE(b);
    song.JoinParts(*a, *b);
    EXPECT_EQ(a->PartEnd, 1535);
    EXPECT_EQ(a->TaktNum, 4);
    EXPECT_EQ(a->Notes->LastTick(), 840);
    EXPECT_EQ(a->Ctrls->Count(), 2);
    EXPECT_EQ(a->Symbols->Entry(1)->Tick, 800);
    EXPECT_EQ(a->Lyrics->Entry(1)->Tick, 800);
    EXPECT_TRUE(b->Notes->Empty());
    EXPECT_EQ(b->Symbols->Count(), 0);
}

TEST(PartEditing, ExtensionAndShrinkLimits)
{
    TTapeSong song("s");
    TTrackHeader &track = *song.Track(2);
    track.Condition = 0;
    track.InsertPart(FourBars());
    auto next = std::make_unique<TPart>("", 6 * 384, 8 * 384 - 1, 0, 2, 2, 6);
    track.InsertPart(std::move(next));
    const TPart &first = *track.Parts->Part(0);
    EXPECT_EQ(song.MaxPartExtension(2, first, 1), 1);
    EXPECT_EQ(song.MaxPartExtension(2, first, 5), 2);
    EXPECT_EQ(song.MaxPartExtension(2, *track.Parts->Part(1), 50), 50);
    // The last entry lies at 840, in the third bar: the part keeps three bars.
    EXPECT_EQ(song.LimitPartShrink(first, -1), -1);
    EXPECT_EQ(song.LimitPartShrink(first, -3), -1);
}

} // namespace

namespace {

TEST(TrackRangeCopies, TheRangeOfATrackIntoAPartClip)
{
    TTapeSong song("s");
    TTrackHeader &track = *song.Track(2);
    track.Condition = 0;
    track.MidiChannel = 5;
    track.TrackName = "Lead";
    track.InsertPart(FourBars());        // 0..1535
    track.InsertPart(FourBars(1536));    // 1536..3071, a late part for the range below
    TPartClip clip;
    song.CopyTrackRangeToPartClip(2, 768, 2304, TRangeCopyOptions{}, clip);
    EXPECT_EQ(clip.ClipLength, 1536);
    EXPECT_EQ(clip.MidiChannel, 5);
    EXPECT_EQ(clip.TrackName, "Lead");
    // The first part's entry at 800 lands at 32, the second part's at 10 at 768 + 10.
    EXPECT_EQ(clip.Notes->FirstTick(), 32);
    ASSERT_EQ(clip.Ctrls->Count(), 2);
    EXPECT_EQ(clip.Ctrls->Counter(1)->Tick, 778);
    EXPECT_EQ(clip.Lyrics->Count(), 2);
    EXPECT_EQ(clip.Symbols->Count(), 2);

    TRangeCopyOptions options;
    options.Notes = false;
    options.TextMode = 3;   // verse 1 only: none here
    clip.Clear();           // the copy adds to what the clip holds
    song.CopyTrackRangeToPartClip(2, 768, 2304, options, clip);
    EXPECT_TRUE(clip.Notes->Empty());
    EXPECT_TRUE(clip.Lyrics->Empty());
    EXPECT_EQ(clip.Symbols->Count(), 2);
}

TEST(TrackRangeCopies, ARangeWithoutEntriesGivesLengthZero)
{
    TTapeSong song("s");
    song.Track(2)->InsertPart(FourBars());
    TPartClip clip;
    song.CopyTrackRangeToPartClip(2, 900, 1000, TRangeCopyOptions{}, clip);
    EXPECT_EQ(clip.ClipLength, 0);
    EXPECT_THROW(song.CopyTrackRangeToPartClip(65, 0, 10, TRangeCopyOptions{}, clip), ERangeError);
}

} // namespace
