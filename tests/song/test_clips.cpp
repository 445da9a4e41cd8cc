// The part, song and whole-part clips, and copying a part's range into a clip and back.
#include "foundation/tickresolution.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <gtest/gtest.h>

namespace {

// Fills a part of ticks 0 to 767 with something in each collection. The events lie between 96 and
// 192, so a copy of 96 ticks from 96 meets them all, with the note-off of key 60 exactly on the
// end of that range.
std::unique_ptr<TPart> PartWithEvents()
{
    auto part = std::make_unique<TPart>("", 0, 767, 0, 2, 2, 0);
    part->Notes->AddMsg(96, 0x90, 60, 100, 0, nullptr);
    part->Notes->AddMsg(192, 0x80, 60, 0, 0, nullptr);
    part->Notes->AddMsg(96, 0x90, 36, 100, 0, nullptr);
    part->Notes->AddMsg(150, 0x80, 36, 0, 0, nullptr);
    part->Ctrls->AddMsg(100, 0xB0, 7, 90, 0, nullptr);
    part->Ctrls->AddMsg(120, 0xE0, 0, 64, 0, nullptr);
    const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
    part->Sysex->AddSysex(110, TSysexMsg::CreateFromBytes(sysex, 3), false);
    part->Lyrics->AddText(96, 1, "la", false);
    part->Symbols->AddSymbol(130, 0, 0, 65, 0, 10, 0, 0, nullptr);
    return part;
}

TEST(PartClips, ContentCountsTheFirstNonEmptyCollection)
{
    TPartClip clip;
    EXPECT_EQ(clip.ContentCount(), 0);
    const uint8_t sysex[] = {0xF0, 0xF7};
    clip.Sysex->AddSysex(0, TSysexMsg::CreateFromBytes(sysex, 2), false);
    EXPECT_EQ(clip.ContentCount(), 0);   // system exclusive does not count
    // With system exclusive left out, the two controllers make up the content, so the count goes
    // from 0 to 2.
    clip.Ctrls->AddMsg(0, 0xB0, 7, 1, 0, nullptr);
    clip.Ctrls->AddMsg(5, 0xB0, 7, 2, 0, nullptr);
    EXPECT_EQ(clip.ContentCount(), 2);
}

TEST(PartClips, RescalingDoublesEveryTickButNotTheLength)
{
    TPartClip clip;
    clip.ClipTicksPerQuarter = 96;
    clip.ClipLength = 384;
    clip.Notes->AddMsg(10, 0x90, 60, 100, 0, nullptr);
    clip.Notes->AddMsg(50, 0x80, 60, 0, 0, nullptr);
    clip.Ctrls->AddMsg(20, 0xB0, 7, 1, 0, nullptr);
    clip.Lyrics->AddText(30, 0, "x", false);
    // The ticks are multiplied by 192 / 96 = 2. ClipLength keeps its old value, so a caller that
    // needs the length in the new resolution must convert it separately.
    clip.Rescale(192);
    EXPECT_EQ(clip.Notes->FirstTick(), 20);
    EXPECT_EQ(clip.Notes->LastTick(), 100);
    EXPECT_EQ(clip.Ctrls->FirstTick(), 40);
    EXPECT_EQ(clip.Lyrics->Entry(0)->Tick, 60);
    EXPECT_EQ(clip.ClipLength, 384);
    EXPECT_EQ(clip.ClipTicksPerQuarter, 192);
}

TEST(PartClips, ClearKeepsTheUsedFlag)
{
    TPartClip clip;
    clip.Used = true;
    clip.ClipLength = 5;
    clip.Ctrls->AddMsg(0, 0xB0, 7, 1, 0, nullptr);
    clip.Clear();
    EXPECT_TRUE(clip.Used);
    EXPECT_EQ(clip.ClipLength, 0);
    EXPECT_TRUE(clip.Ctrls->Empty());
}

TEST(PartClips, ARangeIsCopiedRelativeAndPastedBack)
{
    auto part = PartWithEvents();
    TPartClip clip;
    // With false as the fourth argument the whole range is taken. Ticks become relative to its
    // start, so the notes at 96 land on 0.
    part->CopyRangeToClip(96, 96, clip, false, TPartCopyFilter());
    EXPECT_EQ(clip.ClipLength, 96);
    EXPECT_EQ(clip.Notes->FirstTick(), 0);
    EXPECT_EQ(clip.Ctrls->Count(), 2);
    EXPECT_EQ(clip.Sysex->Count(), 1);
    EXPECT_EQ(clip.Lyrics->Count(), 1);
    EXPECT_EQ(clip.Symbols->Count(), 1);

    // Both tables are indexed directly, by key and by status byte, and a zero leaves the entry
    // out. Here key 60 and controllers pass; key 36, the pitch bend at 120, system exclusive and
    // lyrics do not.
    TPartCopyFilter filter;
    filter.Keys.fill(0);
    filter.Keys[60] = 1;
    filter.Statuses.fill(0);
    filter.Statuses[0xB0] = 1;
    filter.Sysex = false;
    filter.Lyrics = false;
    // The same clip is filled again. The single controller pasted below shows that nothing of the
    // first copy is left in it.
    part->CopyRangeToClip(96, 96, clip, true, filter);
    int low = 0, high = 0;
    TPart holder("", 0, 767, 0, 2, 2, 0);
    holder.PasteClip(384, 96, clip);
    // Low and high both being 60 shows that key 36 was filtered out; without any notes there would
    // be no range to compare.
    ASSERT_TRUE(holder.KeyRange(low, high));
    EXPECT_EQ(low, 60);
    EXPECT_EQ(high, 60);
    EXPECT_EQ(holder.Notes->FirstTick(), 384);
    EXPECT_EQ(holder.Ctrls->Count(), 1);
    // The controller was at 100, became 4 in the clip, and is pasted at 384 + 4 = 388.
    EXPECT_EQ(holder.Ctrls->FirstTick(), 388);
    EXPECT_TRUE(holder.Sysex->Empty());
    EXPECT_TRUE(holder.Lyrics->Empty());
}

TEST(PartClips, AnEmptyRangeGivesLengthZero)
{
    auto part = PartWithEvents();
    TPartClip clip;
    // No event lies in the 96 ticks from 400, so the clip gets length 0 and not the length asked
    // for.
    part->CopyRangeToClip(400, 96, clip, false, TPartCopyFilter());
    EXPECT_EQ(clip.ClipLength, 0);
}

TEST(TapeClips, APartClipOfSystemExclusiveOnlyCountsWhenUsed)
{
    TTapeClip clip(64);
    EXPECT_TRUE(clip.HasContent());   // a new clip's one time-signature field
    // Clearing removes that field, so the checks below depend on the part clips alone.
    clip.Clear();
    EXPECT_FALSE(clip.HasContent());
    const uint8_t sysex[] = {0xF0, 0xF7};
    clip.PartClip(3)->Sysex->AddSysex(0, TSysexMsg::CreateFromBytes(sysex, 2), false);
    EXPECT_FALSE(clip.HasContent());
    // The flag alone makes the part clip count; its system exclusive message did not.
    clip.PartClip(3)->Used = true;
    EXPECT_TRUE(clip.HasContent());
    EXPECT_EQ(clip.UsedPartClipCount(), 1);
}

TEST(TapeClips, ClearLeavesNoTimeSignatureField)
{
    TTapeClip clip(4);
    EXPECT_EQ(clip.TaktArtList.Count(), 1);
    clip.PartClip(0)->Used = true;
    clip.ClipLength = 768;
    // Clearing here does the reverse of TPartClip::Clear: the part clips stay in number but lose
    // their used flags, while ClipLength keeps its 768.
    clip.Clear();
    EXPECT_EQ(clip.TaktArtList.Count(), 0);
    EXPECT_EQ(clip.PartClips.Count(), 4);
    EXPECT_FALSE(clip.PartClip(0)->Used);
    EXPECT_EQ(clip.ClipLength, 768);
}

TEST(TapeClips, NextUsedPartClipWalksOn)
{
    TTapeClip clip(4);
    clip.PartClip(1)->Used = true;
    clip.PartClip(3)->Used = true;
    // The index goes in as the place to start and comes out one past the clip found, so repeated
    // calls visit the used clips in turn: 1 gives 2, 3 gives 4. At the end it stays at 4 and the
    // result is null.
    int index = 0;
    EXPECT_EQ(clip.NextUsedPartClip(index), clip.PartClip(1));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(clip.NextUsedPartClip(index), clip.PartClip(3));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(clip.NextUsedPartClip(index), nullptr);
    EXPECT_EQ(index, 4);
}

TEST(TapeClips, VersesOfThePartClipsAndTheKaraokeTexts)
{
    TTapeClip clip(2);
    clip.PartClip(0)->Lyrics->AddText(0, 0, "a", false);
    clip.PartClip(1)->Lyrics->AddText(0, 1, "b", false);
    clip.PartClip(1)->Lyrics->AddText(0, 2, "c", false);
    EXPECT_EQ(clip.VerseCount(), 2);
    // The karaoke text adds one to the count of the part clips, although its second argument, 0,
    // already occurs in part clip 0.
    clip.KaraokeTexts.AddText(0, 0, "k", false);
    EXPECT_EQ(clip.VerseCount(), 3);
}

TEST(InPartClips, ThePartIsMovedToTheStart)
{
    TTrackHeader track(2);
    track.TrackName = "Strings";
    track.MidiChannel = 4;
    auto part = std::make_unique<TPart>("", 384, 767, 0, 2, 1, 4);
    part->DoLoop = true;
    part->Selected = true;
    // The part of ticks 384 to 767 becomes 0 to 383 in the clip and so keeps its length of 384.
    // The loop flag is carried over, the selection is not.
    TInPartClip clip(track, *part);
    EXPECT_EQ(clip.TrackName, "Strings");
    EXPECT_EQ(clip.MidiChannel, 4);
    EXPECT_EQ(clip.Part->PartStart, 0);
    EXPECT_EQ(clip.Part->PartEnd, 383);
    EXPECT_EQ(clip.Part->StartTaktNr, 0);
    EXPECT_FALSE(clip.Part->Selected);
    EXPECT_TRUE(clip.Part->DoLoop);
    // The clip notes the resolution its ticks are in, which a later rescale needs.
    EXPECT_EQ(clip.ClipTicksPerQuarter, TickerResolution.PPQ);
}

} // namespace
