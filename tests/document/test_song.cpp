// The song document: an empty song, its track and part queries, solo,
// resolution changes and percentages.
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"
#include "song/partkinds.h"

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Track t gets a used part from start to end with a note at its start.
TPart *AddPart(TTapeSong &song, int t, int32_t start, int32_t end, uint8_t key = 60)
{
    TTrackHeader &track = *song.Track(t);
    // Only a track whose condition is exactly NTC_None is made used; other flags a test has set
    // stay. A test that wants an unused track with a part must therefore set NTC_None after this
    // call.
    if (track.Condition == NTC_None)
        track.Condition = 0;
    track.MidiChannel = uint8_t(t - 1);
    int index = -1;
    TPart *part = track.CreatePart("", start, end, 2, 1, 0, index);
    // Message ticks count from the start of the part: in a part starting at 96 this note sounds
    // from song tick 96 to 144.
    part->Notes->AddMsg(0, 0x90, key, 100, 0, nullptr);
    part->Notes->AddMsg(48, 0x80, key, 0, 0, nullptr);
    return part;
}

TEST(Song, AnEmptySongHasTheValuesOfANewSong)
{
    // The song keeps its own resolution; the program's stays as it is.
    TickerResolution.SetPPQ(480);
    // The note length table is shared by the whole program and derived from the resolution, so it
    // has to be renewed after SetPPQ for the comparison below to hold.
    UpdateNoteLengthTable();
    TTapeSong song("a.sng");
    EXPECT_EQ(TickerResolution.PPQ, 480);
    EXPECT_EQ(NoteLengthTable, NoteLengthsFor(480));
    EXPECT_EQ(song.ppQTickerRes, 96);
    EXPECT_EQ(song.TaktArtList.TicksPerQuarter(), 96);
    EXPECT_EQ(song.TaktArtList.Field(0)->TicksPerBar, 384);
    // Only this call carries the song's 96 ticks into the program-wide resolution and table;
    // constructing the song left both at 480.
    song.MakeResolutionCurrent();
    EXPECT_EQ(TickerResolution.PPQ, 96);
    EXPECT_EQ(NoteLengthTable, NoteLengthsFor(96));
    EXPECT_EQ(song.Tracks.size(), 64u);
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(song.Track(t)->TrackNr, t);
    EXPECT_EQ(song.Track(1)->TrackName, "RECORD");
    EXPECT_EQ(song.Track(1)->Condition, 0);
    EXPECT_EQ(song.Track(1)->HdrVolume, 100);
    EXPECT_TRUE(song.Track(1)->ShowInMainScore);
    EXPECT_EQ(song.Track(2)->Condition, NTC_None);
    EXPECT_EQ(song.TaktArtList.Count(), 1);
    EXPECT_EQ(song.TuneList.Count(), 1);
    EXPECT_TRUE(song.GlobalCtrlColl.Empty());
    EXPECT_EQ(song.TempoAt(0), 120);
    // Without parts the song answers with this very large tick and not with 0. Once there is a
    // part, its end counts, as the next test shows with 383.
    EXPECT_EQ(song.LastTick(), 1658879999);
    EXPECT_EQ(song.BarCount(), 820);
    EXPECT_EQ(song.UsedBarCount(), 100);
    EXPECT_EQ(song.SoloTrackNr, -1);
    EXPECT_EQ(song.SaveFormat, 4);
    EXPECT_EQ(song.DisplayTitle, "a.sng");
    // Track numbers run from 1 to 64, one more than the index into Tracks; a number outside gives
    // a null pointer.
    EXPECT_EQ(song.Track(0), nullptr);
    EXPECT_EQ(song.Track(65), nullptr);
}

// Uses the last track to test the upper limit of the track number. Part ends are inclusive: tick
// 383 still belongs to the part, 384 does not, and a range starting at 383 therefore collides
// while one starting at 384 is free.
TEST(Song, PartsByTrackIndexAndTick)
{
    TTapeSong song("s");
    TPart *last = AddPart(song, 64, 0, 383);
    EXPECT_EQ(song.GetPart(64, 0), last);
    EXPECT_EQ(song.GetPart(64, 1), nullptr);
    EXPECT_EQ(song.GetPart(0, 0), nullptr);
    EXPECT_EQ(song.GetPart(65, 0), nullptr);
    EXPECT_EQ(song.GetPartAtTick(64, 383), last);
    EXPECT_EQ(song.GetPartAtTick(64, 384), nullptr);
    EXPECT_TRUE(song.PartInTrack(64, last));
    EXPECT_FALSE(song.PartInTrack(63, last));
    EXPECT_EQ(song.LastTick(), 383);
    EXPECT_FALSE(song.TrackRangeFree(64, 383, 400));
    EXPECT_TRUE(song.TrackRangeFree(64, 384, 400));
}

TEST(Song, TheSelectedPartsInTrackAndPartOrder)
{
    TTapeSong song("s");
    TPart *a = AddPart(song, 3, 0, 95);
    TPart *b = AddPart(song, 2, 0, 95);
    TPart *c = AddPart(song, 3, 96, 191);
    // The order is by track first and then by part, whatever the order of creation: b in track 2,
    // then a and c in track 3.
    a->Selected = b->Selected = c->Selected = true;
    TPart *lastFound = nullptr;
    EXPECT_EQ(song.CountSelectedParts(lastFound), 3);
    EXPECT_EQ(lastFound, c);
    // A part passed in is kept and its track is reported, here 3 for c. With a null pointer, as at
    // the end of this test, the first selected part is filled in instead.
    TPart *given = c;
    int track = 0;
    EXPECT_EQ(song.CollectSelectedParts(given, track), 3);
    EXPECT_EQ(track, 3);
    // The number counts from 1, so 1 gives b and 4 lies past the three selected parts.
    EXPECT_EQ(song.GetSelectedPart(1, track), b);
    EXPECT_EQ(track, 2);
    EXPECT_EQ(song.GetSelectedPart(4, track), nullptr);
    TPart *none = nullptr;
    song.CollectSelectedParts(none, track);
    EXPECT_EQ(none, b);
}

TEST(Song, TheFreeChannelIsNeverTheDrumChannel)
{
    TTapeSong song("s");
    for (int t = 2; t <= 16; ++t) {
        song.Track(t)->Condition = 0;
        // Skips channel 9: track 10 gets 8 and track 11 gets 10. Together the fifteen tracks
        // occupy every channel but the drum channel, and with none left the answer is 0 rather
        // than 9.
        song.Track(t)->MidiChannel = uint8_t(t - 2 < 9 ? t - 2 : t - 1);   // 0..8 and 10..15
    }
    EXPECT_EQ(song.FreeMidiChannel(), 0);
    song.Track(2)->Condition = NTC_Hide;   // a track with a flag does not hold its channel
    EXPECT_EQ(song.FreeMidiChannel(), 0);
    song.Track(2)->Condition = 0;
    song.Track(2)->MidiChannel = 15;
    EXPECT_EQ(song.FreeMidiChannel(), 0);   // channel 0 left free
}

TEST(Song, SoloAndItsEnd)
{
    TTapeSong song("s");
    for (int t = 1; t <= 64; ++t)
        song.Track(t)->Condition = 0;
    // The boost flag is there to show that solo overwrites it: track 5 is expected to hold exactly
    // NTC_SoloHide afterwards, and ending solo leaves it at 0 without bringing the boost back.
    song.Track(5)->Condition = NTC_BoostTrack;
    song.SoloTrack(3);
    EXPECT_EQ(song.SoloTrackNr, 3);
    struct Case { int track; uint8_t condition; };
    for (const Case &c : {Case{1, NTC_SoloHide}, Case{3, 0}, Case{5, NTC_SoloHide}, Case{64, NTC_SoloHide}})
        EXPECT_EQ(song.Track(c.track)->Condition, c.condition) << c.track;
    EXPECT_TRUE(song.EndSolo(false));
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(song.Track(t)->Condition, 0) << t;
    EXPECT_EQ(song.SoloTrackNr, -1);
    // Nothing is left to clear by now, so the second call returns false.
    EXPECT_FALSE(song.EndSolo(true));
}

// The result is true only from the second cleared flag on. Flags are counted, not tracks: solo and
// boost on one track make two if boost is to be cleared, but only one if it is kept.
TEST(Song, EndSoloTellsWhetherMoreThanOneFlagWasCleared)
{
    struct Case { const char *what; std::vector<std::pair<int, uint8_t>> conditions; bool clearBoost, result; };
    const Case cases[] = {
        {"nothing set", {}, true, false},
        {"one solo flag", {{5, NTC_SoloHide}}, false, false},
        {"two solo flags", {{5, NTC_SoloHide}, {6, NTC_SoloHide}}, false, true},
        {"a solo and a boost flag", {{5, NTC_SoloHide | NTC_BoostTrack}}, true, true},
        {"a boost flag kept", {{5, NTC_SoloHide | NTC_BoostTrack}}, false, false},
    };
    for (const Case &c : cases) {
        TTapeSong song("s");
        for (const auto &[track, condition] : c.conditions)
            song.Track(track)->Condition = condition;
        EXPECT_EQ(song.EndSolo(c.clearBoost), c.result) << c.what;
        // The solo flag must be gone even where the result is false.
        EXPECT_EQ(song.Track(5)->Condition & NTC_SoloHide, 0) << c.what;
    }
}

// The two percentages are added first, then the change is rounded and applied, and the sum is
// limited to 0 to 127. For 15 and 10 percent the change of 1.5 becomes 2, giving 17; for 5 it is
// 0.5, which becomes 0, giving 5. For 100 with 10 and -20 the change is -10, giving 90, where
// applying them in turn would give 88.
TEST(Song, PercentagesRoundHalvesToEven)
{
    struct Case { uint8_t value; int32_t p1, p2; uint8_t result; };
    const Case cases[] = {
        {100, -50, 0, 50}, {100, 50, 0, 127}, {5, 10, 0, 5}, {15, 10, 0, 17}, {100, 10, -20, 90}, {10, -200, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTapeSong::ApplyPercent(c.value, c.p1, c.p2), c.result) << int(c.value) << " " << c.p1;
}

// A song with something in every tick-bearing list.
void FillSong(TTapeSong &song)
{
    // Each list filled here is read by TicksOf without a check, so a list left empty would break
    // the helper instead of failing an expectation.
    AddPart(song, 2, 384, 767);
    song.Track(2)->Parts->Part(0)->Ctrls->AddMsg(24, 0xB0, 7, 100, 0, nullptr);
    song.GlobalCtrlColl.AddTempo(768, 90);
    song.KaraokeList.AddText(96, 0, "la", false);
    song.ChordList.AddText(192, 0, "C", false);
    const uint8_t text[] = {'m'};
    int at = -1;
    song.MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(288, 6, text, 1), at);
    song.BandStruct.AddItem(384, 2);
    auto score = std::make_unique<TScoreData>(rkScore);
    auto printTrack = std::make_unique<TPrintTrackObject>(nullptr, 0, 90, 140, 145, 132, 79);
    // The track number and the text are set before the object is moved into the list, since
    // printTrack is null afterwards.
    printTrack->TrackNr = 2;
    printTrack->FreeTrackTextList->AddText(480, 0, "Solo", false);
    score->PrintSection->PrintTrackList->Add(std::move(printTrack));
    score->FieldList->AddBars(0, 8);
    song.ArrangeList.Add(std::make_unique<TRegisterObject>("Arrange", std::move(score), rkScore));
}

// Wraps the values so that two snapshots can be compared as a whole.
struct Ticks {
    std::vector<int32_t> values;
    bool operator==(const Ticks &) const = default;
};

// Relies on the arrangement, print track and text that FillSong adds; none of the steps is checked
// for null.
const TStrCounter &ArrangementText(const TTapeSong &song)
{
    return *song.ArrangeList.Entry(0)->Score->PrintSection->PrintTrackList->Track(0)->FreeTrackTextList->Entry(0);
}

Ticks TicksOf(const TTapeSong &song)
{
    // The order of the values matters: the resolution test treats index 1, the end of the part,
    // differently from the rest. Add new values behind it.
    const TPart &part = *song.Track(2)->Parts->Part(0);
    return Ticks{{part.PartStart, part.PartEnd, part.Notes->LastTick(), part.Ctrls->FirstTick(),
                  song.GlobalCtrlColl.FirstTick(), song.KaraokeList.Entry(0)->Tick, song.ChordList.Entry(0)->Tick,
                  song.MetaEvents.Entry(0)->Tick, song.BandStruct.Item(0).Tick, song.TaktArtList.BarToTick(3),
                  ArrangementText(song).Tick}};
}

TEST(Song, ChangingTheResolutionScalesEveryTickAndBack)
{
    for (int32_t ppq : {192, 480}) {
        TTapeSong song("s");
        FillSong(song);
        const Ticks before = TicksOf(song);
        int lost = 0;
        song.ChangeResolution(ppq, lost);
        EXPECT_EQ(TickerResolution.PPQ, ppq);
        EXPECT_EQ(NoteLengthTable, NoteLengthsFor(ppq));
        const double f = ppq / 96.0;
        Ticks expected = before;
        // An inclusive end scales by way of the tick after it: at 192 the end 767 becomes 768 * 2
        // - 1 = 1535, not 1534, so the part still ends right before a bar line. All other ticks
        // are simply multiplied, by 2 or by 5.
        for (size_t i = 0; i < expected.values.size(); ++i)
            expected.values[i] = i == 1 ? int32_t((before.values[i] + 1) * f) - 1 : int32_t(before.values[i] * f);
        EXPECT_EQ(TicksOf(song), expected) << ppq;
        // Both factors are whole numbers, so the way back to 96 restores each tick exactly and
        // nothing is counted as lost.
        song.ChangeResolution(96, lost);
        EXPECT_EQ(TicksOf(song), before) << ppq;
        EXPECT_EQ(lost, 0);
        // The arrangement shows the same bars.
        EXPECT_EQ(song.ArrangeList.Entry(0)->Score->FieldList->TotalBars(), 8) << ppq;
    }
    TTapeSong song("s");
    int lost = 0;
    // A resolution out of range is refused with an exception.
    EXPECT_THROW(song.ChangeResolution(70000, lost), ERangeError);
}

TEST(Song, BarChangesKeepThePartsOnBarLines)
{
    TTapeSong song("s");
    AddPart(song, 2, 0, 383);
    AddPart(song, 2, 384, 767);
    AddPart(song, 3, 96, 191);   // one part: not checked
    struct Case { const char *what; int32_t start, length; uint16_t style; bool result; };
    // The boundaries in track 2 are 0, 384 and 768. Bars of 3/4 last 288 ticks: counted from 0
    // they fall on 288 and 576 and miss 384, but counted from 96 the first one ends at 96 + 288 =
    // 384. The part in track 3 starts at 96, off the 4/4 lines, yet the first case passes because
    // a track with a single part is not checked. AllTracksLength passes although 3/4 from 0 would
    // otherwise fail.
    const Case cases[] = {
        {"4/4 over both parts", 0, 768, MakeFieldStyle(4, 4), true},
        {"3/4 from 0 cuts the first part's end", 0, 768, MakeFieldStyle(3, 4), false},
        {"3/4 from 96 meets both boundaries", 96, 672, MakeFieldStyle(3, 4), true},
        {"a part starting at the range end counts", 0, 384, MakeFieldStyle(3, 4), false},
        {"a range behind the parts", 800, 384, MakeFieldStyle(3, 4), true},
        {"a part ending on the range start does not reach it", 768, 100, MakeFieldStyle(5, 8), true},
        {"the single-part length", 0, TTapeSong::AllTracksLength, MakeFieldStyle(3, 4), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(song.CanChangeBars(c.start, c.length, c.style), c.result) << c.what;
}

TEST(Song, SelectedTrackInfoStopsAtAPrintedFirstTrack)
{
    struct Case { std::vector<int> selected; TSelectedTrackInfo info; };
    // Only tracks 4 and 5 of those selected here are used, and only 4 is printed. With 4 and 6
    // selected the count ends at 1, and the unused track 6 goes unnoticed. With 3, 4 and 6 the
    // first one is not printed, so all three are counted although 4 is printed.
    const Case cases[] = {
        {{}, {0, -1, false, true}},
        {{2, 5}, {2, 2, true, true}},
        {{4, 6}, {1, 4, false, false}},
        {{3, 4, 6}, {3, 3, true, true}},
        {{5, 64}, {2, 5, true, true}},
    };
    for (const Case &c : cases) {
        TTapeSong song("s");
        song.Track(4)->Condition = 0;
        song.Track(5)->Condition = 0;
        auto score = std::make_unique<TScoreData>(rkScore);
        auto printTrack = std::make_unique<TPrintTrackObject>(nullptr, 0, 90, 140, 145, 132, 79);
        printTrack->TrackNr = 4;
        score->PrintSection->PrintTrackList->Add(std::move(printTrack));
        song.ArrangeList.Add(std::make_unique<TRegisterObject>("Arrange", std::move(score), rkScore));
        for (int t : c.selected)
            song.Track(t)->Selected = true;
        const TSelectedTrackInfo info = song.SelectedTrackInfo();
        EXPECT_EQ(info.Count, c.info.Count) << c.selected.size();
        EXPECT_EQ(info.FirstTrack, c.info.FirstTrack);
        EXPECT_EQ(info.UnusedSelected, c.info.UnusedSelected) << info.FirstTrack;
        EXPECT_EQ(info.NotPrinted, c.info.NotPrinted) << info.FirstTrack;
    }
}

TEST(Song, NextSelectedTrackAndPart)
{
    TTapeSong song("s");
    song.Track(5)->Selected = song.Track(9)->Selected = true;
    struct Case { int from, found; };
    // The search includes the track it starts from: 5 finds 5, and 6 goes on to 9. A caller
    // walking through the selection must therefore pass the last find plus one. A negative start
    // finds nothing.
    for (const Case &c : {Case{-1, -1}, Case{0, 5}, Case{5, 5}, Case{6, 9}, Case{10, -1}})
        EXPECT_EQ(song.NextSelectedTrack(c.from), c.found) << c.from;

    AddPart(song, 2, 0, 95);
    TPart *b = AddPart(song, 2, 96, 191);
    TPart *c = AddPart(song, 3, 0, 95);
    TPart *unused = AddPart(song, 4, 0, 95);
    // Set after AddPart, which would clear it. The part in this track is selected, yet the search
    // must skip it because the track is unused.
    song.Track(4)->Condition = NTC_None;
    b->Selected = c->Selected = unused->Selected = true;
    // A negative track starts the search from the beginning, and the index 7 has no influence.
    // After that both variables carry the position from call to call, so a caller must leave them
    // alone between calls.
    int track = -5, index = 7;
    TPart *part = nullptr;
    ASSERT_TRUE(song.NextSelectedPart(track, index, part));
    EXPECT_EQ(part, b);
    EXPECT_EQ(track, 2);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(song.NextSelectedPart(track, index, part));
    EXPECT_EQ(part, c);
    EXPECT_EQ(track, 3);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(song.NextSelectedPart(track, index, part));
    EXPECT_EQ(part, nullptr);
    // Calling again after the end stays at the end and does not start over.
    EXPECT_FALSE(song.NextSelectedPart(track, index, part));
}

TEST(Song, ScoreDataByArrangementIndex)
{
    TTapeSong song("/songs/Tune.sng");
    // Looking builds nothing; the default arrangement comes from EnsureScoreData, once.
    EXPECT_EQ(song.GetScoreData(-1), nullptr);
    EXPECT_EQ(song.GetScoreData(0), nullptr);
    EXPECT_EQ(song.ArrangeList.Count(), 0);
    // Returns true only when it has built the arrangement; the second call finds one and leaves
    // the list alone.
    EXPECT_TRUE(song.EnsureScoreData());
    EXPECT_FALSE(song.EnsureScoreData());
    ASSERT_EQ(song.ArrangeList.Count(), 1);
    TScoreData *arrangement = song.GetScoreData(0);
    ASSERT_NE(arrangement, nullptr);
    EXPECT_EQ(arrangement, song.ArrangeList.Entry(0)->Score.get());
    // The title comes from the file name without its folder and extension.
    EXPECT_EQ(arrangement->PrintSection->Ti1, "Tune");
    // An entry can exist without a score. Index 1 then gives a null pointer just as index 2 past
    // the end does, so callers have to check the result even for a valid index.
    song.ArrangeList.Add(std::make_unique<TRegisterObject>("Tape", nullptr, rkMarker));
    song.WorkScore = std::make_unique<TScoreData>(rkScore);
    struct Case { int index; const TScoreData *score; };
    // Index -1 stands for the work score, which is not in the list; other negative numbers find
    // nothing.
    for (const Case &c : {Case{0, arrangement}, Case{1, nullptr}, Case{2, nullptr}, Case{-2, nullptr},
                          Case{-1, song.WorkScore.get()}})
        EXPECT_EQ(song.GetScoreData(c.index), c.score) << c.index;
    EXPECT_EQ(song.ArrangeList.Count(), 2);
}

TEST(Song, RefreshingNoteLinksReachesEveryTrack)
{
    TTapeSong song("s");
    std::vector<TPart *> parts;
    // A low track and the very last one, so that a loop ending too early would be noticed.
    for (int t : {2, 64}) {
        TPart *part = AddPart(song, t, 0, 383);
        part->Notes->AddMsg(96, 0x90, 64, 100, 0, nullptr);
        part->Notes->AddMsg(190, 0x80, 64, 0, 0, nullptr);
        TAttributeList attrs;
        // The bow starts at the note on tick 0, which AddPart made, and ends at the note on tick
        // 96, whose key is 64. The 62 given here has to be corrected from that note.
        attrs.SetBow(1, 96, 96, 62, 0, true, 0);   // the end key is stale
        // The message gets a copy of its own because attrs ends with this pass of the loop.
        part->Notes->Counter(0)->Msgs.Msg(0)->Attributes = TAttributeList::CreateCopy(attrs);
        parts.push_back(part);
    }
    song.RefreshNoteLinks();
    for (TPart *part : parts) {
        bool general = false;
        auto *bow = dynamic_cast<TBogenAttribut *>(
            part->Notes->Counter(0)->Msgs.Msg(0)->Attributes->FindOwn(1, akBogen, general));
        ASSERT_NE(bow, nullptr);
        EXPECT_EQ(bow->EndAbsKey, 64);
    }
}

TEST(Song, TheShortestNoteFollowsNotenMin)
{
    TTapeSong song("s");
    struct Case { uint8_t code; uint16_t length; };
    // Codes 1, 2 and 3 halve from 48 to 12 ticks, and 7 and 8 are a third shorter than an eighth
    // and a sixteenth. The codes 5 and 0 end up at 16 as well, the same as 8.
    for (const Case &c : {Case{1, 48}, Case{2, 24}, Case{3, 12}, Case{7, 32}, Case{8, 16}, Case{5, 16}, Case{0, 16}}) {
        song.NotenMin = c.code;
        song.ApplyMinNoteLength();
        EXPECT_EQ(TickerResolution.MinNoteLength, c.length) << int(c.code);
    }
}

// In word mode the part from the @ on is dropped and a space follows each word, so "Am " puts the
// next word at 3. Otherwise the hyphen is dropped and syllables join. The carriage return entry
// ends the line, shows none of its text and has position -1; the line before it has 10 characters
// and the break counts as 2, so "Sing" is at 12.
TEST(Song, LyricsAsMemoLines)
{
    struct Case {
        const char *what;
        bool wordMode;
        std::vector<std::string> texts;
        std::vector<std::string> lines;
        std::vector<int32_t> positions;
    };
    const Case cases[] = {
        {"words on one line", true, {"Am@12", "C", "G7@3"}, {"Am C G7 "}, {0, 3, 5}},
        {"syllables joined, a carriage return breaks the line", false,
         {"Hal-", "le-", "lu-", "ja ", "\rX", "Sing"}, {"Halleluja ", "Sing"}, {0, 3, 5, 7, -1, 12}},
        {"no texts", false, {}, {""}, {}},
    };
    for (const Case &c : cases) {
        TStrCounterColl texts;
        // Positions start at -1, so a 0 or higher in the result was written by the call.
        for (size_t i = 0; i < c.texts.size(); ++i)
            texts.AddText(int32_t(i) * 96, 0, c.texts[i], false)->Pos = -1;
        EXPECT_EQ(TTapeSong::LyricsToMemo(texts, c.wordMode), c.lines) << c.what;
        std::vector<int32_t> positions;
        for (int i = 0; i < texts.Count(); ++i)
            positions.push_back(texts.Entry(i)->Pos);
        EXPECT_EQ(positions, c.positions) << c.what;
    }
}

TEST(Song, StyleSectionsGoWithTheSong)
{
    auto song = std::make_unique<TTapeSong>("s");
    EXPECT_FALSE(song->HasStyleSections);
    EXPECT_EQ(song->StyleSections, nullptr);
    song->StyleSections = std::make_unique<TCASM_CtabList>();
    song->StyleSections->AddEntry(std::make_unique<TCtab_Data>());
    song->HasStyleSections = true;
    AddPart(*song, 2, 0, 95)->Selected = true;
    TPart *part = nullptr;
    int track = 0;
    // Fills the song's list of selected parts, so that it still refers to a part when the song is
    // destroyed. Afterwards part is dangling and must not be used.
    song->CollectSelectedParts(part, track);
    song.reset();   // frees the sections, the parts and the list referring to them
}

} // namespace
