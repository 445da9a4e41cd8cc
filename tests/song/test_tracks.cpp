// Track headers: their text and binary forms, copies and the part queries
// of the editors.
#include "binarytestutil.h"

#include "song/document/track.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The header gets number 3 and exactly one part. The part's end tick is its last tick, not the one
// behind it, so 0 to 383 fills one bar of 384 ticks. Number 3 matters to the text tests, because
// TrackFromText hands back the slot of that track only.
std::unique_ptr<TTrackHeader> TrackWithPart(int32_t start, int32_t end, uint8_t condition = 0)
{
    auto track = std::make_unique<TTrackHeader>(3);
    track->Condition = condition;
    track->InsertPart(std::make_unique<TPart>("", start, end, 0, 2, 1, 0));
    return track;
}

// A track with every field away from its default.
std::unique_ptr<TTrackHeader> FullTrack()
{
    auto track = TrackWithPart(0, 383);
    TTrackHeader &t = *track;
    t.TrackName = "Bass";
    t.TrackType = 1;
    t.MidiChannel = 9;
    t.KeyTyp = 10;
    t.HdrVolume = 90;
    t.Condition = NTC_Hide | NTC_BoostTrack;
    t.Transpose = -12;
    t.InstrDef = std::make_unique<TInstrDef>("Dev", "Bass", "Finger");
    t.SplitKey = 48;
    t.ChordsOn = true;
    t.LyricsOn = true;
    // The value of yText is not free: it equals yNext - 40, here 150 - 40 = 110, which is what the
    // binary reader works out for itself.
    t.yFirst = 70, t.yNext = 150, t.ySec = 120, t.yText = 110, t.yChord = 30;
    t.ShowNoteType = 2;
    t.FromLastLine = t.ToNextLine = t.SmallNoten = t.ShowSingleNoten = true;
    t.Tabs = {4, 43, 38, 33, 28, 0, 0, 0, 0};
    t.TabIdx = 2;
    t.Voices = 2;
    t.GitiChordsOn = true;
    t.ShowInMainScore = true;
    t.MapNr = 4;
    t.FamilyColorNr = 0x123456;
    t.Parts->Part(0)->Notes->AddMsg(0, 0x90, 40, 100, 0, nullptr);
    t.Parts->Part(0)->Notes->AddMsg(96, 0x80, 40, 0, 0, nullptr);
    return track;
}

// The result is empty when the track counts as unused, so callers that search it for a key must
// hand in a track that is written.
Lines TextOf(const TTrackHeader &track)
{
    Lines lines;
    track.WriteText(lines, "");
    return lines;
}

// All 64 slots are filled first, slot i with track number i + 1, and the lines are wrapped in the
// list tags that ReadTrackList expects. Slot 2 is then taken out of the table, so a block must
// carry TrackNr=3 for its values to reach the caller, who owns the result.
std::unique_ptr<TTrackHeader> TrackFromText(const Lines &lines)
{
    TTrackTable tracks;
    for (int i = 0; i < 64; ++i)
        tracks[size_t(i)] = std::make_unique<TTrackHeader>(uint8_t(i + 1));
    Lines block = {"<TrackList>"};
    block.insert(block.end(), lines.begin(), lines.end());
    block.push_back("</TrackList>");
    int index = 0;
    ReadTrackList(tracks, block, index, "</TrackList>");
    return tracks[2].Take();
}

// The text may stand anywhere in a line. The keys searched for therefore begin with a space, which
// keeps a short key from matching the tail of a longer one.
bool HasLine(const Lines &lines, const std::string &text)
{
    for (const std::string &line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(Tracks, TheTextFormRoundTrips)
{
    // Equal texts alone would not show a field that the writer leaves out on both sides, so the
    // keys are also looked up one by one.
    const Lines text = TextOf(*FullTrack());
    EXPECT_EQ(TextOf(*TrackFromText(text)), text);
    for (const char *key : {" TrackType=1", " KeyTyp=10", " HdrVolume=90", " Condition=", " Transpose=-12",
                            " SplitKey=48", " ShowNoteType=2", " TabArray=", " TabIdx=2", " Voices=2",
                            " ShowInMainScore=TRUE", " MapNr=4", "<PartList>"})
        EXPECT_TRUE(HasLine(text, key)) << key;
    // A missing GitiChordsOn key is read as true, so the true value set by FullTrack leaves no
    // line.
    EXPECT_FALSE(HasLine(text, " GitiChordsOn="));
}

TEST(Tracks, ANameHoldingKeysAndTagsRoundTripsThroughTheTextForm)
{
    auto track = FullTrack();
    // The name imitates keys and closing tags with other values than the track has, such as
    // TrackType=0 against the real 1. A reader that searched the whole block for a key, or ended
    // it at the first closing tag, would return a different track.
    track->TrackName = "Piano TrackType=0 Condition=3 MidiChannel=9 <PartList> </TrackData>";
    const Lines text = TextOf(*track);
    auto back = TrackFromText(text);
    EXPECT_EQ(back->TrackName, track->TrackName);
    EXPECT_EQ(TextOf(*back), text);
}

TEST(Tracks, TheBinaryFormRoundTripsByteForByte)
{
    const auto bytes = Bytes(*FullTrack());
    bool atEnd = false;
    auto back = ReadFromBytes<TTrackHeader>(bytes, &atEnd);
    // Reaching the end proves that the reader takes as many bytes as the writer put out; a field
    // missing on one side would shift what follows it in a song file.
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(Bytes(*back), bytes);
    EXPECT_EQ(back->yText, back->yNext - 40);   // the reader derives it
    back->yText = FullTrack()->yText;
    back->TrackNr = 3;   // the song's table numbers its tracks
    back->TabIdx = 2;    // the tablature set is chosen again after reading
    // The text form also holds values that the binary form does not restore, so these are set by
    // hand above before the two texts can match.
    EXPECT_EQ(TextOf(*back), TextOf(*FullTrack()));
    // Going through the text form first gives the same bytes, so the text loses nothing that the
    // binary form stores.
    EXPECT_EQ(Bytes(*TrackFromText(TextOf(*FullTrack()))), bytes);
}

TEST(Tracks, AnUnusedTrackWithoutPartsWritesNothing)
{
    TTrackHeader unused(5);
    EXPECT_TRUE(TextOf(unused).empty());
    // Condition 1 alone does not suppress the block: a track that holds a part is written.
    EXPECT_FALSE(TextOf(*TrackWithPart(0, 95, 1)).empty());
}

TEST(Tracks, TheSoloFlagIsNotStored)
{
    auto track = TrackWithPart(0, 95, NTC_SoloHide);
    // The solo bit is taken out before writing. No other bit is set here, so the key is left out
    // altogether, and both readers come back with 0.
    EXPECT_FALSE(HasLine(TextOf(*track), " Condition="));
    EXPECT_EQ(TrackFromText(TextOf(*track))->Condition, 0);
    EXPECT_EQ(ReadFromBytes<TTrackHeader>(Bytes(*track))->Condition, 0);
}

TEST(Tracks, ABlockWithoutKeysTakesTheBlockDefaults)
{
    auto track = TrackFromText({"<TrackData>", " TrackNr=3", "</TrackData>"});
    EXPECT_EQ(track->TrackType, 2);
    EXPECT_EQ(track->HdrVolume, 100);
    // The defaults of a block differ from those of the constructor: a missing ChordsOn key means
    // false, while a newly made header starts with true.
    EXPECT_FALSE(track->ChordsOn);
    EXPECT_TRUE(TTrackHeader(1).ChordsOn);
    EXPECT_TRUE(track->GitiChordsOn);   // only "FALSE" is written
}

TEST(Tracks, ABlockOfTrackZeroIsRefused)
{
    // Track numbers start at 1, and number n lives in slot n - 1, so 0 has no slot. The error ends
    // the whole read, even though a valid block for track 3 follows.
    EXPECT_THROW(TrackFromText({"<TrackData>", " TrackNr=0", " TrackName='Lost'", "</TrackData>", "<TrackData>",
                                " TrackNr=3", " TrackName='Kept'", "</TrackData>"}),
                 ERangeError);
}

TEST(Tracks, ACopyHoldsEverythingTheOriginalHolds)
{
    auto original = FullTrack();
    original->SendProgram = false;
    original->FurtherSwitch = true;
    auto copy = TTrackHeader::CreateCopy(*original);
    // The copy starts out of the main score even when the original is shown there. The flag has to
    // be set again before the texts are compared, or they would differ in this one key.
    EXPECT_FALSE(copy->ShowInMainScore);
    copy->ShowInMainScore = true;
    EXPECT_EQ(TextOf(*copy), TextOf(*original));
    EXPECT_EQ(copy->KeyTyp, 10);
    EXPECT_FALSE(copy->SendProgram);
    EXPECT_TRUE(copy->FurtherSwitch);
    // Parts are copied deeply, so editing the copy leaves the notes of the original alone.
    EXPECT_NE(copy->Parts->Part(0), original->Parts->Part(0));
}

TEST(Tracks, PartLookupsByTickAndBar)
{
    auto track = TrackWithPart(0, 383);
    track->InsertPart(std::make_unique<TPart>("", 384, 767, 0, 2, 1, 1));
    struct Case { int32_t tick; int index; };
    for (const Case &c : {Case{383, 0}, Case{384, 1}, Case{767, 1}, Case{768, -1}, Case{-1, -1}}) {
        TPart *part = nullptr;
        // Starting from 5 shows that a failed lookup writes -1 into the index instead of leaving
        // it as it was.
        int index = 5;
        EXPECT_EQ(track->PartAtTick(c.tick, part, index), c.index >= 0) << c.tick;
        EXPECT_EQ(index, c.index) << c.tick;
    }
    EXPECT_EQ(track->PartAtBar(1), track->Parts->Part(0));
    // Bars count from 1 with 384 ticks each, so bar 2 starts at tick 384, where the second part
    // begins.
    EXPECT_EQ(track->PartStartAtBar(2), 384);
    EXPECT_EQ(track->PartAtBar(3), nullptr);
    // With Condition 1 the bar lookup finds nothing, although both parts are still in the list.
    track->Condition = 1;
    EXPECT_EQ(track->PartAtBar(1), nullptr);
}

TEST(Tracks, ARangeIsFreeOnlyWhereNoPartHoldsATick)
{
    // The first tick of the range belongs to it and the last does not, while a part holds both its
    // ends. With the part on 100 to 195, a range may therefore end at 100 or start at 196. A
    // negative start is refused, even on a track without parts.
    struct Case { int32_t from, to; bool free; };
    const Case cases[] = {
        {0, 100, true},      // ends before the part's first tick
        {0, 101, false},     // takes the part's first tick
        {195, 300, false},   // starts on the part's last tick
        {196, 300, true},
        {-1, 50, false},
    };
    auto track = TrackWithPart(100, 195);
    for (const Case &c : cases)
        EXPECT_EQ(track->RangeIsFree(c.from, c.to), c.free) << c.from << ".." << c.to;
    EXPECT_FALSE(TTrackHeader(1).RangeIsFree(-1, 0));
    track->Parts->Part(0)->Selected = true;
    // The flag decides about selected parts: with false they are passed over, with true they block
    // the range like the others.
    EXPECT_TRUE(track->RangeIsFreeExceptSelected(150, 160, false));
    EXPECT_FALSE(track->RangeIsFreeExceptSelected(150, 160, true));
}

TEST(Tracks, PartsAreInsertedInStartOrder)
{
    auto track = TrackWithPart(384, 767);
    int index = -1;
    track->CreatePart("a", 0, 383, 2, 1, 0, index);
    EXPECT_EQ(index, 0);
    // A part with the same start as an existing one goes behind it. The starts are 0 and 384 at
    // this point, so "b" lands at index 2 and not at 1.
    track->CreatePart("b", 384, 400, 2, 1, 0, index);
    EXPECT_EQ(index, 2);
    bool created = false;
    // Tick 768 lies behind all parts. The first part is returned rather than a new one being made.
    EXPECT_EQ(track->EnsureCtrlPart(768, created), track->Parts->Part(0));
    EXPECT_FALSE(created);
}

TEST(Tracks, TimeCanBeInsertedUpToTheNextPart)
{
    auto track = TrackWithPart(0, 383);
    track->InsertPart(std::make_unique<TPart>("", 480, 767, 0, 2, 1, 1));
    TPart *first = track->Parts->Part(0);
    first->Notes->AddMsg(300, 0x90, 60, 100, 0, nullptr);
    // Time added behind the end lengthens the part: 383 + 96 = 479 still fits before the next part
    // at 480, while 97 more ticks would reach it.
    EXPECT_TRUE(track->CanInsertTimeInPart(first, 384, 96));    // after the end
    EXPECT_FALSE(track->CanInsertTimeInPart(first, 384, 97));
    // Inside the part the last event sets the limit instead of the end: 300 + 180 = 480 is
    // allowed, 481 is not.
    EXPECT_TRUE(track->CanInsertTimeInPart(first, 100, 180));   // the last event moves to 480
    EXPECT_FALSE(track->CanInsertTimeInPart(first, 100, 181));
    // The last part has no successor, so nothing limits the inserted length.
    EXPECT_TRUE(track->CanInsertTimeInPart(track->Parts->Part(1), 500, 100000));
}

TEST(Tracks, TextsInsidePartsBecomeTheirLyrics)
{
    auto track = TrackWithPart(100, 195);
    TStrCounterColl texts;
    texts.AddText(50, 0, "out", false);
    texts.AddText(100, 0, "in", false);
    texts.AddText(195, 0, "end", false);
    // Ticks are stored relative to the part, so 100 becomes 0 and 195 becomes 95. The source list
    // is emptied completely, including the text at 50 that lies in no part and is dropped.
    track->DistributeLyrics(texts);
    EXPECT_TRUE(texts.Empty());
    const TStrCounterColl &lyrics = *track->Parts->Part(0)->Lyrics;
    ASSERT_EQ(lyrics.Count(), 2);
    EXPECT_EQ(lyrics.Entry(0)->Tick, 0);
    EXPECT_EQ(lyrics.Entry(1)->Tick, 95);
}

TEST(Tracks, AnOldTrackDerivesItsLyricsSpacing)
{
    auto track = FullTrack();
    TFileFormat format;
    format.Versions[3] = 8;
    // Writer and reader must get the same format, since its level numbers decide which fields
    // stand in the bytes.
    auto back = ReadFromBytes<TTrackHeader>(Bytes(*track, format), nullptr, format);
    EXPECT_EQ(back->yText, back->yNext - 40);
}

} // namespace

namespace {

TEST(Tracks, TheSplitKeyPutsLowNotesInVoiceFour)
{
    auto track = TrackWithPart(0, 383);
    TPart &part = *track->Parts->Part(0);
    part.Notes->AddMsg(0, 0x90, 40, 100, 0, nullptr);
    part.Notes->AddMsg(0, 0x90, 70, 100, 0, nullptr);
    track->SetSplit(0, 60, 1);
    EXPECT_EQ(track->SplitKey, 60);
    EXPECT_EQ(track->KeyTyp, 1);
    // Both notes start at tick 0 and so share the first counter. The split key itself is the lower
    // bound of the upper notes: 40 moves to voice 4 and 70 stays in voice 0.
    const TMidiList &msgs = part.Notes->Counter(0)->Msgs;
    for (int i = 0; i < msgs.Count(); ++i)
        EXPECT_EQ(msgs.Msg(i)->GetVoice(0), msgs.Msg(i)->Data1 < 60 ? 4 : 0) << int(msgs.Msg(i)->Data1);
}

} // namespace
