// Splitting, joining, growing and shrinking parts of a song.
#include "document/rangeclips.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"

#include <gtest/gtest.h>

namespace {

// A part of four 4/4 bars from bar 0 with an entry in each collection at
// part-relative ticks 10 (before the split) and 800 (after it).
std::unique_ptr<TPart> FourBars(int32_t start = 0)
{
    // A 4/4 bar is 384 ticks here, so four bars take 1536 ticks and the inclusive end is start +
    // 1535. The last argument is the first bar counted from 0, so start has to lie on a bar line:
    // 384 gives bar 1.
    auto part = std::make_unique<TPart>("A", start, start + 1535, 0, 2, 4, start / 384);
    for (int32_t tick : {10, 800}) {
        // The note-off follows 40 ticks later, so the two notes end at 50 and 840. The split, join
        // and shrink tests below rely on those two ticks.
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
    // Part ends are inclusive: the old part stops one tick before the new start at 768, and the
    // four bars divide into two and two.
    EXPECT_EQ(part->PartEnd, 767);
    EXPECT_EQ(part->TaktNum, 2);
    EXPECT_EQ(created->PartStart, 768);
    EXPECT_EQ(created->PartEnd, 1535);
    EXPECT_EQ(created->StartTaktNr, 2);
    EXPECT_EQ(created->TaktNum, 2);
    EXPECT_EQ(created->PartName, "B");
    // One entry of each kind on each side, the moved ones relative to the new start.
    EXPECT_EQ(part->Notes->LastTick(), 50);
    // Moved entries lose the distance between the two part starts: 800 - 768 = 32.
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
    // Cutting at the part's own start would leave nothing in front of the cut, so no part comes
    // back.
    EXPECT_FALSE(song.SplitPart(*part, 384, "B"));    // the part's own first bar line
    // The part covers 384 to 1919, so 5000 lies behind it. Both refusals must leave the part's end
    // as it was.
    EXPECT_FALSE(song.SplitPart(*part, 5000, "B"));
    EXPECT_EQ(part->PartEnd, 1919);
}

TEST(PartEditing, AJoinedPartKeepsTheSongTicksOfItsEntries)
{
    TTapeSong song("s");
    auto a = FourBars();
    // Tick 768 is already a bar line, so the cut falls exactly there and b holds its entries at
    // 32, relative to its own start.
    auto b = song.SplitPart(*a, 768, "B");
    ASSERT_TRUE(b);
    song.JoinParts(*a, *b);
    EXPECT_EQ(a->PartEnd, 1535);
    EXPECT_EQ(a->TaktNum, 4);
    // The way back adds the offset again: b's note-off at 72 becomes 72 + 768 = 840, and its
    // symbol and lyric at 32 return to 800.
    EXPECT_EQ(a->Notes->LastTick(), 840);
    EXPECT_EQ(a->Ctrls->Count(), 2);
    EXPECT_EQ(a->Symbols->Entry(1)->Tick, 800);
    EXPECT_EQ(a->Lyrics->Entry(1)->Tick, 800);
    // Joining moves the entries instead of copying them. The caller still owns b afterwards, as an
    // emptied part.
    EXPECT_TRUE(b->Notes->Empty());
    EXPECT_EQ(b->Symbols->Count(), 0);
}

TEST(PartEditing, ExtensionAndShrinkLimits)
{
    TTapeSong song("s");
    TTrackHeader &track = *song.Track(2);
    track.Condition = 0;
    track.InsertPart(FourBars());
    // This part covers bars 6 and 7 counted from 0, ticks 2304 to 3071. The first part ends with
    // bar 3, which leaves a gap of two bars between them.
    auto next = std::make_unique<TPart>("", 6 * 384, 8 * 384 - 1, 0, 2, 2, 6);
    track.InsertPart(std::move(next));
    const TPart &first = *track.Parts->Part(0);
    // The result is the wanted number of bars, cut down to the free bars before the next part: 1
    // fits, 5 becomes 2. Behind the last part nothing is in the way, so all 50 are granted.
    EXPECT_EQ(song.MaxPartExtension(2, first, 1), 1);
    EXPECT_EQ(song.MaxPartExtension(2, first, 5), 2);
    EXPECT_EQ(song.MaxPartExtension(2, *track.Parts->Part(1), 50), 50);
    // The last entry lies at 840, in the third bar: the part keeps three bars.
    EXPECT_EQ(song.LimitPartShrink(first, -1), -1);
    // Shrinking is given and returned as a negative number of bars, so the limit is the value
    // nearer to zero: asking for -3 yields -1.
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
    // The range starts in the middle of the first part and ends in the middle of the second, with
    // tick 2304 itself outside. Of each part one entry per collection falls inside: song ticks 800
    // and 1536 + 10 = 1546. The second part's later entry, at 2336, stays out.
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
    // Symbols are still copied with the notes switched off. Without the Clear above there would be
    // four, two from each copy.
    EXPECT_EQ(clip.Symbols->Count(), 2);
}

TEST(TrackRangeCopies, ARangeWithoutEntriesGivesLengthZero)
{
    TTapeSong song("s");
    song.Track(2)->InsertPart(FourBars());
    TPartClip clip;
    // The range lies inside the part but between its entries, the last of which is the note-off at
    // 840. The length then is 0, not the 100 ticks asked for.
    song.CopyTrackRangeToPartClip(2, 900, 1000, TRangeCopyOptions{}, clip);
    EXPECT_EQ(clip.ClipLength, 0);
    // Track numbers run from 1 to 64, so 65 is refused with an exception.
    EXPECT_THROW(song.CopyTrackRangeToPartClip(65, 0, 10, TRangeCopyOptions{}, clip), ERangeError);
}

} // namespace

namespace {

// A used track with parts of the given bars (first bar from 0, bar count), 4/4.
TTrackHeader &TrackWithParts(TTapeSong &song, int trackNr, std::initializer_list<std::pair<int32_t, int32_t>> parts)
{
    // The song owns the track, so the returned reference is good for as long as the song lives.
    TTrackHeader &track = *song.Track(trackNr);
    track.Condition = 0;
    for (auto [first, count] : parts)
        track.InsertPart(std::make_unique<TPart>("P", first * 384, (first + count) * 384 - 1, 0, 2, count, first));
    return track;
}

TEST(SongBarCopies, TheClipTakesTheSignaturesOfTheRangeFromItsFirstBar)
{
    TTapeSong song("s");
    // A 3/4 bar is 3 * 96 = 288 ticks. Six of them put the change to 4/4 at 1728, which is the
    // start of bar 7 as BarToTick counts bars from 1.
    song.TaktArtList.SetSignatureAt(0, MakeFieldStyle(3, 4));
    song.TaktArtList.SetSignatureAt(6 * 288, MakeFieldStyle(4, 4));
    ASSERT_EQ(song.TaktArtList.BarToTick(7), 1728);
    // Bar 5 starts at 4 * 288 = 1152 and bar 9 at 1728 + 2 * 384 = 2496, so the copied range is
    // 1344 ticks long. Entries at from belong to it, entries at to do not.
    const int32_t from = song.TaktArtList.BarToTick(5), to = song.TaktArtList.BarToTick(9);

    song.GlobalCtrlColl.AddTempo(from + 10, 100);
    song.GlobalCtrlColl.AddTempo(to, 90);   // outside
    song.KaraokeList.AddText(from, 0, "la", false);
    song.ChordList.AddText(from + 288, 0, "G", false);
    song.ChordList.AddText(from - 1, 0, "C", false);   // outside
    const uint8_t sysex[] = {0xF0, 0xF7};
    song.SysExColl.AddSysex(to - 1, TSysexMsg::CreateFromBytes(sysex, 2), false);
    TTrackHeader &track = *song.Track(3);
    track.Condition = 0;
    // The part starts at tick 0, so the song ticks used for its notes are also its part-relative
    // ticks.
    auto part = std::make_unique<TPart>("P", 0, to + 99, 0, 2, 9, 0);
    part->Notes->AddMsg(from + 5, 0x90, 60, 100, 0, nullptr);
    part->Notes->AddMsg(from + 50, 0x80, 60, 0, 0, nullptr);
    track.InsertPart(std::move(part));

    TTapeClip clip(64);
    clip.ChordTexts.AddText(0, 0, "old", false);
    // The first two arguments are the first bar, counted from 1, and the number of bars: bars 5 to
    // 8, which ends the range at the start of bar 9.
    song.CopyBarsToClip(5, 4, 0, false, clip);

    ASSERT_EQ(clip.TaktArtList.Count(), 2);
    // No signature is set at bar 5 itself. The clip gets a field at its tick 0 with the 3/4 in
    // force there, since otherwise its first bars would have no signature.
    EXPECT_EQ(clip.TaktArtList.Field(0)->beginC, 0);
    EXPECT_EQ(clip.TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(3, 4));
    EXPECT_EQ(clip.TaktArtList.Field(0)->FirstNum, 1);
    EXPECT_EQ(clip.TaktArtList.Field(1)->beginC, 1728 - from);
    EXPECT_EQ(clip.TaktArtList.Field(1)->FieldStyle(), MakeFieldStyle(4, 4));
    // Bars are numbered anew in the clip: song bars 5 and 6 become 1 and 2, so the 4/4 field
    // starts with bar 3, at 1728 - 1152 = 576.
    EXPECT_EQ(clip.TaktArtList.Field(1)->FirstNum, 3);

    EXPECT_EQ(clip.TempoMap.Count(), 1);
    EXPECT_EQ(clip.TempoMap.Counter(0)->Tick, 10);
    ASSERT_EQ(clip.KaraokeTexts.Count(), 1);
    EXPECT_EQ(clip.KaraokeTexts.Entry(0)->Tick, 0);
    ASSERT_EQ(clip.ChordTexts.Count(), 1);   // emptied first
    EXPECT_EQ(clip.ChordTexts.Entry(0)->GetText(), "G");
    EXPECT_EQ(clip.ChordTexts.Entry(0)->Tick, 288);
    ASSERT_EQ(clip.Sysex.Count(), 1);
    EXPECT_EQ(clip.Sysex.Entry(0)->Tick, to - from - 1);
    // Part clips are indexed from 0 and tracks from 1, so track 3 is found at index 2. Index 3
    // belongs to track 4, which has no parts, and its length stays 0.
    EXPECT_EQ(clip.PartClip(2)->Notes->FirstTick(), 5);
    EXPECT_EQ(clip.PartClip(2)->ClipLength, to - from);
    EXPECT_EQ(clip.PartClip(3)->ClipLength, 0);
    EXPECT_EQ(clip.ClipLength, to - from);
}

TEST(SongBarCopies, ARangeStartingOnAFieldTakesNoHeadField)
{
    TTapeSong song("s");
    TTapeClip clip(64);
    song.CopyBarsToClip(1, 2, 0, false, clip);
    // The song's own 4/4 field sits at tick 0, inside the range, so adding a head field as well
    // would put two fields at the same tick.
    ASSERT_EQ(clip.TaktArtList.Count(), 1);
    EXPECT_EQ(clip.TaktArtList.Field(0)->beginC, 0);
    EXPECT_EQ(clip.TaktArtList.Field(0)->FieldStyle(), MakeFieldStyle(4, 4));
    EXPECT_EQ(clip.ClipLength, 768);   // the signature is content
}

TEST(SongBarCopies, TrackRangeWithPrintTrackAndScore)
{
    TTapeSong song("s");
    TTrackHeader &track = TrackWithParts(song, 2, {{0, 4}});
    track.Parts->Part(0)->Notes->AddMsg(400, 0x90, 60, 100, 0, nullptr);
    track.Parts->Part(0)->Notes->AddMsg(450, 0x80, 60, 0, 0, nullptr);
    song.KaraokeList.AddText(500, 0, "la", false);
    song.ChordList.AddText(384, 0, "F", false);
    TScoreData score(rkScore);
    score.GlobalGraficList->AddSymbol(390, 0, 0, 65, 0, 10, 0, 0, nullptr);
    score.GlobalGraficList->AddSymbol(768, 0, 0, 66, 0, 10, 0, 0, nullptr);   // at the end: outside
    TPrintTrackObject printTrack(nullptr, 0, 85, 140, 160, 100, 25);
    printTrack.TrackGraficList->AddSymbol(383, 0, 0, 67, 0, 10, 0, 0, nullptr);   // before: outside
    printTrack.TrackGraficList->AddSymbol(384, 0, 0, 68, 0, 10, 0, 0, nullptr);
    printTrack.FreeTrackTextList->AddText(700, 0, "free", false);

    TTapeClip clip(64);
    // Ticks 384 to 767 are copied, and everything is shifted back by 384: the note to 16, the free
    // text from 700 to 316, the score symbol from 390 to 6.
    song.CopyTrackRangeToClip(2, 384, 768, 0, &printTrack, &score, clip);
    EXPECT_TRUE(clip.PartClip(1)->Used);
    EXPECT_EQ(clip.PartClip(1)->Notes->FirstTick(), 16);
    ASSERT_EQ(PrintTrackClipCount(clip), 1);
    const TPrintTrackClip &p = PrintTrackClipAt(clip, 0).Clip;
    ASSERT_EQ(p.Symbols->Count(), 1);
    EXPECT_EQ(p.Symbols->Entry(0)->Tick, 0);
    ASSERT_EQ(p.Texts->Count(), 1);
    EXPECT_EQ(p.Texts->Entry(0)->Tick, 316);
    EXPECT_EQ(clip.KaraokeTexts.Count(), 1);
    EXPECT_EQ(clip.ChordTexts.Count(), 1);
    ASSERT_EQ(clip.Symbols.Count(), 1);
    EXPECT_EQ(clip.Symbols.Entry(0)->Tick, 6);
    EXPECT_EQ(clip.ClipLength, 384);

    TTapeClip bare(64);
    // Print track and score may be null, and their content is then left out. The notes start at
    // 400 and the karaoke text at 500, both behind this range, so the length rests on the used
    // part alone.
    song.CopyTrackRangeToClip(2, 0, 384, 0, nullptr, nullptr, bare);
    EXPECT_TRUE(bare.PartClip(1)->Used);   // used counts as content
    EXPECT_EQ(bare.ClipLength, 384);
    EXPECT_TRUE(bare.KaraokeTexts.Empty());
    EXPECT_THROW(song.CopyTrackRangeToClip(0, 0, 384, 0, nullptr, nullptr, bare), ERangeError);
}

TEST(SongBarCopies, ArrangementRangeTakesEveryPrintTrackAndTheScoreSymbols)
{
    TTapeSong song("s");
    TScoreData score(rkScore);
    for (int i = 0; i < 2; ++i) {
        auto printTrack = std::make_unique<TPrintTrackObject>(nullptr, 0, 85, 140, 160, 100, 25);
        // The two print tracks get their symbols at 384 and 484, so the second clip entry can be
        // told from the first by its tick, 484 - 384 = 100.
        printTrack->TrackGraficList->AddSymbol(384 + 100 * i, 0, 0, 65, 0, 10, 0, 0, nullptr);
        score.PrintSection->PrintTrackList->Add(std::move(printTrack));
    }
    score.GlobalGraficList->AddSymbol(1152, 0, 0, 65, 0, 10, 0, 0, nullptr);   // bar 4: outside
    score.GlobalGraficList->AddSymbol(1151, 0, 0, 65, 0, 10, 0, 0, nullptr);
    TTapeClip clip(64);
    song.CopyArrangementRange(2, 2, 0, score, clip);   // bars 2 and 3: 384..1151
    ASSERT_EQ(PrintTrackClipCount(clip), 2);
    EXPECT_EQ(PrintTrackClipAt(clip, 1).Clip.Symbols->Entry(0)->Tick, 100);
    ASSERT_EQ(clip.Symbols.Count(), 1);
    EXPECT_EQ(clip.Symbols.Entry(0)->Tick, 767);
}

TEST(PartMoves, CoveringAndFittingAtTheMovedPlace)
{
    TTapeSong song("s");
    TrackWithParts(song, 2, {{0, 2}});
    TrackWithParts(song, 3, {{0, 8}});
    TrackWithParts(song, 4, {{3, 2}});
    const TPart &part = *song.Track(2)->Parts->Part(0);
    // The moved part has two bars, and delta shifts it by whole bars. On track 4, which holds bars
    // 3 and 4 counted from 0, a shift of 3 is covered exactly, 2 overlaps by one bar and so is
    // neither covered nor free, and 1 or 5 ends up just beside the part. A place before the song's
    // start, or track 0 or 65, gives no for both questions without an exception.
    struct Case {
        int track;
        int32_t delta;
        bool covered, fits;
    } cases[] = {
        {3, 0, true, false},  {3, 6, true, false},  {3, 7, false, false}, {4, 3, true, false},
        {4, 2, false, false}, {4, 1, false, true},  {4, 5, false, true},  {5, 0, false, true},
        {2, -1, false, false}, {0, 0, false, false}, {65, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.track) + " " + std::to_string(c.delta));
        EXPECT_EQ(song.PartCoveringMovedRange(part, c.track, c.delta) != nullptr, c.covered);
        EXPECT_EQ(song.PartFitsInTrack(part, c.track, false, c.delta), c.fits);
    }
}

TEST(PartMoves, SelectedPartChecks)
{
    TTapeSong song("s");
    // Counted from 0, the selected parts take bars 0 to 1 and 4 to 7. The expectations below
    // follow from this layout and from the targets: bars 0 to 15 on track 3, bars 2 to 3 on track
    // 5.
    TTrackHeader &a = TrackWithParts(song, 2, {{0, 2}, {4, 4}});
    TrackWithParts(song, 3, {{0, 16}});
    TrackWithParts(song, 5, {{2, 2}});
    a.Parts->Part(0)->Selected = true;
    a.Parts->Part(1)->Selected = true;
    a.Parts->Part(1)->Notes->AddMsg(3 * 384 + 10, 0x90, 60, 100, 0, nullptr);   // in its last bar
    TTrackHeader &unused = *song.Track(9);
    unused.InsertPart(std::make_unique<TPart>("U", 0, 383, 0, 2, 1, 0));
    unused.Parts->Part(0)->Selected = true;   // an unused track's parts do not count

    int count = 0;
    // The first argument shifts by tracks, the second by bars, and count receives the number of
    // selected parts looked at.
    EXPECT_TRUE(song.AllSelectedPartsCovered(1, 0, count));
    EXPECT_EQ(count, 2);
    // Shifted by 9 bars, the second part would take bars 13 to 16, one more than track 3's part
    // reaches. Two tracks down, on track 4, there is no part to cover anything.
    EXPECT_FALSE(song.AllSelectedPartsCovered(1, 9, count));
    EXPECT_FALSE(song.AllSelectedPartsCovered(2, 0, count));

    EXPECT_TRUE(song.AnySelectedPartBlocked(1, 0, false, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(song.AnySelectedPartBlocked(3, 0, false, count));   // track 5 has bars 2 and 3
    // Two bars later the first part falls onto bars 2 and 3 of track 5. Four bars later the parts
    // take 4 to 5 and 8 to 11, both free.
    EXPECT_TRUE(song.AnySelectedPartBlocked(3, 2, false, count));
    EXPECT_FALSE(song.AnySelectedPartBlocked(3, 4, false, count));
    EXPECT_FALSE(song.AnySelectedPartBlocked(0, 0, true, count));    // in place, selected ignored
    // With the selected parts not ignored, a part that stays where it is counts as blocked by
    // itself.
    EXPECT_TRUE(song.AnySelectedPartBlocked(0, 0, false, count));

    // Between the selected parts lie two free bars, 2 and 3, so growing by two still fits and
    // growing by three does not.
    EXPECT_FALSE(song.AnySelectedPartExtensionLimited(2, count));
    EXPECT_TRUE(song.AnySelectedPartExtensionLimited(3, count));
    EXPECT_EQ(count, 2);

    // Shrinking by one bar cuts the second part's note; the first part has two bars.
    EXPECT_TRUE(song.AnySelectedPartTooShort(1, count));
    a.Parts->Part(1)->Notes->ClearItems();
    EXPECT_FALSE(song.AnySelectedPartTooShort(1, count));
    // Even without notes a part must keep at least one bar: taking two from the first part would
    // leave none.
    EXPECT_TRUE(song.AnySelectedPartTooShort(2, count));
    EXPECT_EQ(count, 2);
}

TEST(PartMoves, SongSysexMovesIntoTheLastTrackWithParts)
{
    struct Case {
        // A part starting at bar 0 takes the messages itself, so the track keeps one part. If the
        // first part starts at bar 2, a new part is put in front of it, filling bars 0 and 1,
        // ticks 0 to 767.
        int32_t firstBar;
        int parts;
    } cases[] = {{0, 1}, {2, 2}};
    const uint8_t sysex[] = {0xF0, 0x43, 0xF7};
    for (const Case &c : cases) {
        TTapeSong song("s");
        // Track 4 has a part at bar 0 as well, but it must stay empty because track 6 is the later
        // track with parts.
        TrackWithParts(song, 4, {{0, 8}});
        TTrackHeader &track = TrackWithParts(song, 6, {{c.firstBar, 4}});
        song.SysExColl.AddSysex(0, TSysexMsg::CreateFromBytes(sysex, 3), false);
        song.SysExColl.AddSysex(96, TSysexMsg::CreateFromBytes(sysex, 3), false);
        song.MoveSongSysexToPart();
        SCOPED_TRACE(c.firstBar);
        ASSERT_EQ(track.Parts->Count(), c.parts);
        const TPart &first = *track.Parts->Part(0);
        EXPECT_EQ(first.PartStart, 0);
        EXPECT_EQ(first.StartTaktNr, 0);
        EXPECT_EQ(first.Sysex->Count(), 2);
        EXPECT_EQ(song.SysExColl.Count(), 2);   // copies
        if (c.parts == 2) {
            EXPECT_EQ(first.PartName, "SysexMSG");
            EXPECT_EQ(first.PartEnd, 767);
            EXPECT_EQ(first.TaktNum, 2);
            EXPECT_EQ(first.Condition, 0);
        }
        EXPECT_TRUE(song.Track(4)->Parts->Part(0)->Sysex->Empty());
    }
    TTapeSong empty("s");
    empty.SysExColl.AddSysex(0, TSysexMsg::CreateFromBytes(sysex, 3), false);
    // With no part on any track there is no target, and the call must not create one.
    empty.MoveSongSysexToPart();
    for (int t = 1; t <= 64; ++t)
        EXPECT_EQ(empty.Track(t)->Parts->Count(), 0);
}

} // namespace

namespace {

// The program settings for the test's lifetime.
struct SettingsScope {
    // The global settings are moved aside and replaced by a fresh object. The destructor puts them
    // back even when a failed ASSERT leaves the test early, so later tests see the settings they
    // had before.
    SettingsScope() : saved(std::move(SettingsFile)) { SettingsFile = std::make_unique<TConfigFile>("", 0); }
    ~SettingsScope() { SettingsFile = std::move(saved); }
    std::unique_ptr<TConfigFile> saved;
};

TEST(SongBarCopies, TheCopyModeChoosesTheSettings)
{
    // This has to stand before the first SetBoolean, or the values would be written into the
    // settings shared with other tests.
    SettingsScope scope;
    SettingsFile->SetBoolean(7102, false);   // chords, several tracks
    SettingsFile->SetBoolean(7141, false);   // symbols, one track; the score's symbols in every mode
    SettingsFile->SetInteger(7144, 0);
    SettingsFile->SetBoolean(7110, false);   // no parts in a song bar copy

    TTapeSong song("s");
    TrackWithParts(song, 2, {{0, 4}});
    song.ChordList.AddText(10, 0, "C", false);
    song.KaraokeList.AddText(10, 0, "la", false);
    TScoreData score(rkScore);
    score.GlobalGraficList->AddSymbol(10, 0, 0, 65, 0, 10, 0, 0, nullptr);
    TPrintTrackObject printTrack(nullptr, 0, 85, 140, 160, 100, 25);
    printTrack.TrackGraficList->AddSymbol(10, 0, 0, 65, 0, 10, 0, 0, nullptr);

    struct Case {
        int mode;
        int chords, karaoke, scoreSymbols, trackSymbols;
    } cases[] = {{0, 0, 1, 0, 1}, {18, 1, 1, 0, 0}};
    // Mode 0 follows the switches for several tracks, so the chords drop out and the track's
    // symbols stay. Mode 18 follows those for one track, and it is the other way round. The
    // score's symbols are missing both times, as their switch is the same for both modes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        TTapeClip clip(64);
        song.CopyTrackRangeToClip(2, 0, 384, c.mode, &printTrack, &score, clip);
        EXPECT_EQ(clip.ChordTexts.Count(), c.chords);
        EXPECT_EQ(clip.KaraokeTexts.Count(), c.karaoke);
        EXPECT_EQ(clip.Symbols.Count(), c.scoreSymbols);
        // The print track's clip is present even when its symbols are switched off; it is just
        // empty of them.
        EXPECT_EQ(PrintTrackClipAt(clip, 0).Clip.Symbols->Count(), c.trackSymbols);
    }

    // These notes lie inside the first bar, so the empty note list below comes from the parts
    // switch and not from a lack of notes.
    song.Track(2)->Parts->Part(0)->Notes->AddMsg(0, 0x90, 60, 100, 0, nullptr);
    song.Track(2)->Parts->Part(0)->Notes->AddMsg(50, 0x80, 60, 0, 0, nullptr);
    TTapeClip clip(64);
    song.CopyBarsToClip(1, 1, 0, false, clip);
    EXPECT_TRUE(clip.PartClip(1)->Notes->Empty());
    EXPECT_EQ(clip.ChordTexts.Count(), 1);   // the song bar copy has its own chord switch
}

} // namespace
