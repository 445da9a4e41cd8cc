// Parts shifted, split, joined, replaced and aligned, tracks pasted and
// given an instrument, spans of time inside tracks and bars pasted into
// tracks: on real songs each undoes to the saved text form byte for byte and
// redoes to the edited one; the edge cases of each as tables.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/trackoperations.h"
#include "editing/song/trackranges.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/counters.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "song/maps/timesigmap.h"
#include "song/partkinds.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/notemap.h"

#include <gtest/gtest.h>

namespace partcommandtest {

// Bars are counted from 1 here, while a part's StartTaktNr counts from 0, so callers add 1 when
// going from that field to a bar. In SmallSong bar 1 is tick 0 and bar 3 is tick 768.
int32_t BarTick(TTapeSong &song, int32_t bar)
{
    return song.TaktArtList.BarToTick(bar);
}

// Searches from the highest track downwards. A track must both report itself unused and hold no
// parts. The result is -1 when none qualifies, and the cases below pass the result on unchecked,
// so the songs they run on need a free track.
int32_t UnusedTrack(TTapeSong &song)
{
    for (int32_t t = TTapeSong::TrackCount; t >= 1; --t)
        if (song.Track(t)->IsUnused() && song.Track(t)->Parts->Count() == 0)
            return t;
    return -1;
}

// The part's first bar line after its first bar (a bar inside it).
int32_t InnerBar(TTapeSong &, const TPart &part)
{
    // The first 1 turns the zero-based start into a bar number, the rest moves about half the part
    // further. StartTaktNr 0 with TaktNum 5 gives 0 + 1 + 2 = bar 3. The max keeps the result past
    // the first bar for short parts; a part needs at least two bars for the result to lie inside
    // it.
    return part.StartTaktNr + 1 + std::max(1, part.TaktNum / 2);
}

// SongWithPart with its part's bars as its ticks say: bars 1 to 5.
std::unique_ptr<TTapeSong> SmallSong()
{
    auto song = SongWithPart();
    // The tests below do their arithmetic with these two fields, so they must agree with the
    // ticks: 5 bars of 384 are the 1920 ticks 0 to 1919.
    TPart &part = *song->Track(2)->Parts->Part(0);
    part.StartTaktNr = 0;
    part.TaktNum = 5;
    return song;
}

std::unique_ptr<TPartClip> ClipOfBars(TTapeSong &song, int32_t track, int32_t bar, int32_t bars)
{
    // The copied range is half open: bar 1 with one bar takes ticks 0 up to but not including 384.
    // ClipLength is set here from the song's own bar lines, so it stays right under other time
    // signatures.
    auto clip = std::make_unique<TPartClip>();
    song.CopyTrackRangeToPartClip(track, BarTick(song, bar), BarTick(song, bar + bars), TRangeCopyOptions{}, *clip);
    clip->ClipLength = BarTick(song, bar + bars) - BarTick(song, bar);
    return clip;
}

using TEdit = std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)>;
// Edit carries out the command on the song it is given and hands back the record that undoes it.
// It may run on different songs, so it must look up its parts and tracks itself and keep none of
// them.
struct TCommandCase {
    const char *Name;
    TEdit Edit;
};

// Adapts a command that writes into a given compound to the TEdit form. Text and f are captured by
// value because the returned lambda outlives this call. The result of f is dropped, so a refused
// command shows up only as an empty compound and an unchanged song.
template <class F>
TEdit Into(int32_t text, F f)
{
    return [text, f](TTapeSong &song) {
        auto compound = NewCompound(text);
        f(song, *compound);
        return compound;
    };
}

// The lambdas capture nothing and find the busiest part anew at run time, which lets the same
// table serve songs of different lengths and time signatures.
std::vector<TCommandCase> CommandCases()
{
    using opfixtures::BusiestPart;
    return {
        {"parts after a tick shifted", Into(13282, [](TTapeSong &song, TUndoBasisObject &c) {
             // The limit is one tick before the part's start, so the busiest part itself counts as
             // lying after it. For a part starting at tick 0 the limit is -1.
             const auto busy = BusiestPart(song);
             const int32_t bars = 2, ticks = BarTick(song, 3) - BarTick(song, 1);
             DoShiftPartsAfter(c, song, busy.Track, ticks, bars, busy.Part->PartStart - 1);
         })},
        {"parts of every track shifted", Into(13282, [](TTapeSong &song, TUndoBasisObject &c) {
             // BarTick of bar 2 serves as the length of one bar, because bar 1 starts at tick 0.
             ShiftPartsAfterAllTracks(c, song, -1, BarTick(song, 2), 1);
         })},
        {"parts split at a bar", Into(13286, [](TTapeSong &song, TUndoBasisObject &c) {
             // Five ticks past a bar line makes the split find the nearest bar line instead of
             // being handed one.
             const auto busy = BusiestPart(song);
             DoSplitPartsAt(c, song, busy.Track, BarTick(song, InnerBar(song, *busy.Part)) + 5);
         })},
        {"selected parts split", [](TTapeSong &song) {
             // The selection is set directly and not through a record, so undo does not take it
             // back; CheckCommandsOn clears it before the next case.
             const auto busy = BusiestPart(song);
             busy.Part->Selected = true;
             opfixtures::OtherPartWithNotes(song, busy).Part->Selected = true;
             return DoSplitSelectedParts(song, BarTick(song, InnerBar(song, *busy.Part)));
         }},
        {"split and joined again", Into(13283, [](TTapeSong &song, TUndoBasisObject &c) {
             // The index is read after the split. The original part object stays as the front half
             // and the new half follows it, so index + 1 is joined back into index. Both steps
             // share one compound and must undo together, in reverse.
             const auto busy = BusiestPart(song);
             DoSplitPartsAt(c, song, busy.Track, BarTick(song, InnerBar(song, *busy.Part)));
             const int index = song.Track(busy.Track)->Parts->IndexOf(busy.Part);
             DoJoinParts(c, song, busy.Track, index + 1, index);
         })},
        {"part content replaced", Into(13281, [](TTapeSong &song, TUndoBasisObject &c) {
             // The lists are lent with get() and stay owned by the other part, so the command has
             // to copy what it puts into the busiest part.
             const auto busy = BusiestPart(song);
             const auto other = opfixtures::OtherPartWithNotes(song, busy);
             DoReplacePartContent(c, song, busy.Track, other.Part->Sysex.get(), other.Part->Ctrls.get(),
                                  other.Part->Notes.get(), *busy.Part);
         })},
        {"track pasted into an unused track", [](TTapeSong &song) {
             // The copy is destroyed when this lambda returns, while the pasted track and its undo
             // record live on. Neither may keep pointers into it.
             const auto busy = BusiestPart(song);
             auto copy = TTrackHeader::CreateCopy(*song.Track(busy.Track));
             return DoPasteTrack(song, UnusedTrack(song), *copy);
         }},
        {"part from the part clip", Into(13284, [](TTapeSong &song, TUndoBasisObject &c) {
             const auto busy = BusiestPart(song);
             TInPartClip clip(*song.Track(busy.Track), *busy.Part);
             DoNewPartFromClip(c, song, UnusedTrack(song), clip, 3);
         })},
        {"lyrics removed in bars", Into(13324, [](TTapeSong &song, TUndoBasisObject &c) {
             RemoveLyricsInBars(c, song, BusiestPart(song).Track, 9000, 0, 1);
         })},
        {"span inside a part deleted", Into(13292, [](TTapeSong &song, TUndoBasisObject &c) {
             // The last three arguments are the length in ticks, the start tick and the length in
             // bars. Ticks and bars describe the same span and must agree, which is why the length
             // is taken between two bar lines.
             const auto busy = BusiestPart(song);
             const int32_t bar = InnerBar(song, *busy.Part);
             DoDeleteTrackRange(c, song, busy.Track, true, true, BarTick(song, bar + 1) - BarTick(song, bar),
                                BarTick(song, bar), 1);
         })},
        {"span across parts deleted", Into(13292, [](TTapeSong &song, TUndoBasisObject &c) {
             // The span runs 200 bars from the middle of the part, so that it goes on past the
             // part's end and takes in what follows on the track.
             const auto busy = BusiestPart(song);
             const int32_t bar = InnerBar(song, *busy.Part);
             DoDeleteTrackRange(c, song, busy.Track, true, true, BarTick(song, bar + 200) - BarTick(song, bar),
                                BarTick(song, bar), 200);
         })},
        {"span cleared", Into(13292, [](TTapeSong &song, TUndoBasisObject &c) {
             const auto busy = BusiestPart(song);
             DoDeleteTrackRange(c, song, busy.Track, false, false, BarTick(song, 3) - BarTick(song, 2),
                                BarTick(song, InnerBar(song, *busy.Part)), 1);
         })},
        {"empty bars in a track", Into(13292, [](TTapeSong &song, TUndoBasisObject &c) {
             // Two bars are inserted at the inner bar; their length in ticks is measured over bars
             // 1 and 2.
             const auto busy = BusiestPart(song);
             const int32_t bar = InnerBar(song, *busy.Part);
             DoInsertEmptyBarsInTrack(c, song, busy.Track, BarTick(song, 3) - BarTick(song, 1), BarTick(song, bar), 2);
         })},
        {"bars pasted, inserted", Into(13213, [](TTapeSong &song, TUndoBasisObject &c) {
             // The clip is two bars long and is repeated twice, so room for four bars is needed at
             // the inner bar. The number after the track selects the way of pasting: 0 here, 1 and
             // 2 in the next two cases.
             const auto busy = BusiestPart(song);
             auto clip = ClipOfBars(song, busy.Track, busy.Part->StartTaktNr + 1, 2);
             DoPasteBarsToTrack(c, song, busy.Track, 0, true, *clip, 2, InnerBar(song, *busy.Part), *busy.Part);
         })},
        {"bars pasted, mixed", Into(13213, [](TTapeSong &song, TUndoBasisObject &c) {
             const auto busy = BusiestPart(song);
             auto clip = ClipOfBars(song, busy.Track, busy.Part->StartTaktNr + 1, 1);
             DoPasteBarsToTrack(c, song, busy.Track, 1, false, *clip, 1, InnerBar(song, *busy.Part), *busy.Part);
         })},
        {"bars pasted, replacing", Into(13213, [](TTapeSong &song, TUndoBasisObject &c) {
             const auto busy = BusiestPart(song);
             auto clip = ClipOfBars(song, busy.Track, busy.Part->StartTaktNr + 1, 1);
             DoPasteBarsToTrack(c, song, busy.Track, 2, false, *clip, 1, InnerBar(song, *busy.Part), *busy.Part);
         })},
        {"clip pasted into an unused track", Into(13213, [](TTapeSong &song, TUndoBasisObject &c) {
             // Three repetitions of a two-bar clip starting at bar 4 make six bars. The target has
             // no part yet, so the command must set up the track and create the part as well.
             const auto busy = BusiestPart(song);
             auto clip = ClipOfBars(song, busy.Track, busy.Part->StartTaktNr + 1, 2);
             PasteClipIntoTrackAtBar(c, song, UnusedTrack(song), true, *clip, 3, clip->ClipLength, 4);
         })},
    };
}

// One import per song: each case is undone before the next one runs.
void CheckCommandsOn(const std::string &file, const std::vector<std::string> &only = {})
{
    // The window only borrows the song. It is declared after the song, so it is destroyed first
    // and never outlives it.
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    TRecordingUndoWindow window(song.get());
    for (const TCommandCase &c : CommandCases()) {
        // An empty list runs the whole table. Names are compared as text, and one that matches no
        // case is skipped silently, so renaming a case means changing the lists passed in too.
        if (!only.empty() && std::find(only.begin(), only.end(), c.Name) == only.end())
            continue;
        // Starts each case without a selection, since one left over from an earlier case would
        // change what a command on selected parts does.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; i < song->Track(t)->Parts->Count(); ++i)
                song->Track(t)->Parts->Part(i)->Selected = false;
        // CheckEdit leaves the song in the redone state, with one step on the undo list.
        const TEditCheck check = CheckEdit(window, c.Edit);
        // Without this a command that did nothing would pass, because undo and redo then trivially
        // match.
        EXPECT_FALSE(check.After == check.Before) << file << ": " << c.Name;
        EXPECT_TRUE(check.Undone == check.Before)
            << file << ": " << c.Name << " undone: " << FirstDifference(check.Undone, check.Before);
        EXPECT_TRUE(check.Redone == check.After)
            << file << ": " << c.Name << " redone: " << FirstDifference(check.Redone, check.After);
        // An assertion that stops the run: if this undo failed, the later cases would start from a
        // changed song and report misleading differences.
        ASSERT_TRUE(UndoRedo(window, true));
    }
}

TEST(PartCommands, UndoAndRedoExactlyOnTheBachPrelude)
{
    CheckCommandsOn("bach_846.mid");
}

TEST(PartCommands, UndoAndRedoExactlyOnTheOrchestralSong)
{
    // The text form of 36 tracks takes its time: the cases that touch every
    // track or whole tracks.
    CheckCommandsOn("concerto_for_orchestra_1.mid",
                    {"parts of every track shifted", "clip pasted into an unused track"});
}

TEST(PartCommands, UndoAndRedoExactlyOnTheNineEightSong)
{
    // The bars here are not four quarters long, so fixed tick numbers would miss the bar lines;
    // the cases take their lengths from BarTick.
    CheckCommandsOn("clair_de_lune.mid");
}

TEST(PartCommands, UndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckCommandsOn("popsong.kar");
}

// SongWithPart: 4/4 at 96 ticks per quarter (384 a bar), one part over bars
// 1 to 5 (ticks 0 to 1919) on track 2 with four notes in bar 1.
TEST(PartCommands, SplittingAndJoining)
{
    struct Case {
        const char *Name;
        int32_t Tick;
        int Parts;
        // Only looked at when Parts is 2; the -1 in the other rows is a filler.
        int32_t SecondStart;
    };
    // A split goes to the nearest bar line and happens only if that line lies strictly inside the
    // part. Tick 400 is 16 past 384 and 368 short of 768, so it goes to 384; 760 goes up to 768.
    // Tick 1919 goes to 1920, just past the part, and tick 0 to its start, so both leave one part.
    const Case cases[] = {
        {"at the part's start", 0, 1, -1},
        {"at its last tick", 1919, 1, -1},
        {"at a bar line", 768, 2, 768},
        {"near a bar line", 760, 2, 768},
        {"inside bar 2, nearer its start", 400, 2, 384},
    };
    for (const Case &c : cases) {
        // A new song for each row, so that the split meets the undivided part and not the halves
        // of the row before.
        auto song = SmallSong();
        auto compound = NewCompound(13286);
        DoSplitPartsAt(*compound, *song, 2, c.Tick);
        const TTrackHeader &track = *song->Track(2);
        ASSERT_EQ(track.Parts->Count(), c.Parts) << c.Name;
        if (c.Parts == 2) {
            EXPECT_EQ(track.Parts->Part(1)->PartStart, c.SecondStart) << c.Name;
            EXPECT_EQ(track.Parts->Part(1)->PartName, "New") << c.Name;
            // PartEnd is the last tick belonging to the part, so the front half ends one tick
            // before the second starts.
            EXPECT_EQ(track.Parts->Part(0)->PartEnd, c.SecondStart - 1) << c.Name;
        }
    }
    // Joining: only neighbours; parts with free bars between grow together.
    auto song = SmallSong();
    // The last two arguments are the number of bars and the zero-based start bar: 3072 / 384 = 8.
    // Ticks 1920 to 3071, three bars, stay free between the two parts.
    song->Track(2)->Parts->Add(std::make_unique<TPart>("Far", 3072, 3455, 0, 2, 1, 8));
    const std::string before = SongText(*song);
    auto refused = NewCompound(13283);
    // The later part comes first in the call. The three refusals are the two indexes swapped,
    // indexes two apart, and neighbouring indexes past the end of a list of two. A refusal returns
    // false, records nothing and leaves the text as it was.
    EXPECT_FALSE(DoJoinParts(*refused, *song, 2, 0, 1));
    EXPECT_FALSE(DoJoinParts(*refused, *song, 2, 2, 0));
    EXPECT_FALSE(DoJoinParts(*refused, *song, 2, 5, 4));
    EXPECT_EQ(refused->Items.Count(), 0);
    EXPECT_EQ(SongText(*song), before);
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) {
        auto compound = NewCompound(13283);
        EXPECT_TRUE(DoJoinParts(*compound, s, 2, 1, 0));
        return compound;
    });
    EXPECT_EQ(check.Undone, check.Before);
    EXPECT_EQ(check.Redone, check.After);
    ASSERT_EQ(song->Track(2)->Parts->Count(), 1);
    // The joined part runs to the end of the later one: 3456 ticks are 9 bars, made of 5, the 3
    // free ones and 1.
    EXPECT_EQ(song->Track(2)->Parts->Part(0)->PartEnd, 3455);
    EXPECT_EQ(song->Track(2)->Parts->Part(0)->TaktNum, 9);
}

// Shifting twice and undoing one step gives the state after the first shift.
TEST(PartCommands, ShiftsUndoOneAtATime)
{
    auto song = SmallSong();
    song->Track(2)->Parts->Add(std::make_unique<TPart>("B", 2304, 2687, 0, 2, 1, 6));
    TRecordingUndoWindow window(song.get());
    // Moves by whole bars, in either direction. The limit of -1 lets a part starting at tick 0
    // take part in the shift.
    const auto shift = [&](int32_t bars) {
        auto compound = NewCompound(13282);
        EXPECT_TRUE(DoShiftPartsAfter(*compound, *song, 2, bars * 384, bars, -1));
        PushUndo(window, std::move(compound));
    };
    // The parts go from 0 and 2304 to 384 and 2688, then back. The single undo below must reverse
    // just the second shift and so return to 384, not to the tick and bar the song began with.
    shift(1);
    const std::string once = SongText(*song);
    shift(-1);
    EXPECT_EQ(song->Track(2)->Parts->Part(1)->PartStart, 2304);
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), once);
    EXPECT_EQ(song->Track(2)->Parts->Part(0)->StartTaktNr, 1);
    EXPECT_EQ(song->Track(2)->Parts->Part(0)->PartStart, 384);
    auto none = NewCompound(13282);
    // No part starts after tick 5000, and track 65 is beyond the last track. Both return false and
    // leave the compound empty.
    EXPECT_FALSE(DoShiftPartsAfter(*none, *song, 2, 384, 1, 5000));
    EXPECT_FALSE(DoShiftPartsAfter(*none, *song, 65, 384, 1, 0));
    EXPECT_EQ(none->Items.Count(), 0);
}

// A part starting inside a bar of the new grid covers whole bars afterwards,
// its events at the same song ticks.
TEST(PartCommands, SinglePartsAlignToBars)
{
    auto song = SmallSong();
    TPart &part = *song->Track(2)->Parts->Part(0);
    // Both ends now lie inside bars: the start goes down to 0 and the end up to 1151, the last
    // tick of bar 3.
    part.PartStart = 200;
    part.PartEnd = 1000;
    song->Track(3)->Parts->Add(std::make_unique<TPart>("Whole", 384, 767, 0, 2, 1, 1));
    // Event ticks count from the part's start. When the start moves back by 200, the events must
    // grow by 200 to sound at the same place, and this sum checks that.
    const int32_t firstNote = 200 + part.Notes->Counter(0)->Tick;
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) {
        auto compound = NewCompound(13292);
        AlignSinglePartsToBars(*compound, s);
        return compound;
    });
    EXPECT_EQ(check.Undone, check.Before);
    EXPECT_EQ(check.Redone, check.After);
    // Fetched again after the edit has been undone and redone, instead of trusting that the
    // earlier reference still names the part in the list.
    const TPart &aligned = *song->Track(2)->Parts->Part(0);
    EXPECT_EQ(aligned.PartStart, 0);
    EXPECT_EQ(aligned.PartEnd, 1151);
    EXPECT_EQ(aligned.StartTaktNr, 0);
    EXPECT_EQ(aligned.TaktNum, 3);
    EXPECT_EQ(aligned.PartStart + aligned.Notes->Counter(0)->Tick, firstNote);
    EXPECT_EQ(song->Track(3)->Parts->Part(0)->PartStart, 384);   // already whole bars
}

// Spans of one track: what each form keeps, removes, moves and grows.
TEST(PartCommands, SpansInsideTracks)
{
    // Both objects lie in bar 1, at ticks 10 and 20, so only an edit of that bar can remove them.
    // TextsKept follows from this.
    const auto lyricAndSymbol = [](TTapeSong &song) {
        TPart &part = *song.Track(2)->Parts->Part(0);
        auto text = std::make_unique<TStrCounter>();
        text->Tick = 10;
        text->Text = "la";
        part.Lyrics->AddInOrder(std::move(text));
        part.Symbols->AddSymbol(20, 10, 0, 150, 0, 10, 0, 0, nullptr);
    };
    struct Case {
        const char *Name;
        std::function<void(TTapeSong &, TUndoBasisObject &)> Edit;
        // The expected parts of track 2 in list order, as first and last tick.
        std::vector<std::pair<int32_t, int32_t>> Parts;   // start, end
        bool NotesLeft;                                   // in the first part
        bool TextsKept;
    };
    // The part covers 0 to 1919 and the later one 2304 to 2687. Deleting bar 1 takes 384 from 1919
    // and from 2304. Deleting 1536 to 3071 splits bar 5 off first, then drops that piece and the
    // later part, both wholly inside. Inserting 768 ticks gives 2687 and 3072. The insert at 2304
    // also grows the part before it, to 2303, just as the one at 2000 does.
    const Case cases[] = {
        {"bar 1 deleted inside the part: it shortens, the later part moves",
         [](TTapeSong &s, TUndoBasisObject &c) { DoDeleteTrackRange(c, s, 2, true, true, 384, 0, 1); },
         {{0, 1535}, {1920, 2303}}, false, false},
        {"bar 1 cleared: symbols and lyrics stay",
         [](TTapeSong &s, TUndoBasisObject &c) { DoDeleteTrackRange(c, s, 2, true, false, 384, 0, 1); },
         {{0, 1919}, {2304, 2687}}, false, true},
        {"bars 5 to 8 across parts: the parts inside go, split off first",
         [](TTapeSong &s, TUndoBasisObject &c) { DoDeleteTrackRange(c, s, 2, true, true, 1536, 1536, 4); },
         {{0, 1535}}, true, true},
        {"bars 5 to 8 across parts cleared: deleted all the same",
         [](TTapeSong &s, TUndoBasisObject &c) { DoDeleteTrackRange(c, s, 2, false, false, 1536, 1536, 4); },
         {{0, 1535}}, true, true},
        {"two bars inserted in bar 2: the part grows, the later part moves",
         [](TTapeSong &s, TUndoBasisObject &c) { DoInsertEmptyBarsInTrack(c, s, 2, 768, 384, 2); },
         {{0, 2687}, {3072, 3455}}, true, true},
        {"a bar inserted between two parts: the earlier one grows",
         [](TTapeSong &s, TUndoBasisObject &c) { DoInsertEmptyBarsInTrack(c, s, 2, 384, 2000, 1); },
         {{0, 2303}, {2688, 3071}}, true, true},
        {"a bar inserted at a part's start: the part moves",
         [](TTapeSong &s, TUndoBasisObject &c) { DoInsertEmptyBarsInTrack(c, s, 2, 384, 2304, 1); },
         {{0, 2303}, {2688, 3071}}, true, true},
        {"outside tracks 1 to 64 nothing happens",
         [](TTapeSong &s, TUndoBasisObject &c) {
             // Track 0 lies below the valid range and 65 above it. The compound stays empty, and
             // undo and redo still have to work with it.
             DoDeleteTrackRange(c, s, 0, true, true, 384, 0, 1);
             DoInsertEmptyBarsInTrack(c, s, 65, 384, 0, 1);
         },
         {{0, 1919}, {2304, 2687}}, true, true},
    };
    for (const Case &c : cases) {
        auto song = SmallSong();
        lyricAndSymbol(*song);
        song->Track(2)->Parts->Add(std::make_unique<TPart>("Later", 2304, 2687, 0, 2, 1, 6));
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            auto compound = NewCompound(13292);
            c.Edit(s, *compound);
            return compound;
        });
        EXPECT_EQ(check.Undone, check.Before) << c.Name;
        EXPECT_EQ(check.Redone, check.After) << c.Name;
        const TTrackHeader &track = *song->Track(2);
        std::vector<std::pair<int32_t, int32_t>> parts;
        for (int i = 0; i < track.Parts->Count(); ++i)
            parts.push_back({track.Parts->Part(i)->PartStart, track.Parts->Part(i)->PartEnd});
        EXPECT_EQ(parts, c.Parts) << c.Name;
        const TPart &first = *track.Parts->Part(0);
        // The four notes start at ticks 0 to 288, so a last tick above 0 means notes remain. A
        // single event at tick 0 would not count.
        EXPECT_EQ(first.Notes->LastTick() > 0, c.NotesLeft) << c.Name;
        EXPECT_EQ(first.Lyrics->Count() == 1 && first.Symbols->Count() == 1, c.TextsKept) << c.Name;
    }
}

// Pasting copied bars: the gap a part cannot give refuses the insert with
// nothing changed; an unused track is set up from the clip and comes back
// unused; a part made for a paste gets beat style 1.
TEST(PartCommands, PastingIntoTracks)
{
    auto song = SmallSong();
    // Differs from 1, so that the style of a part made by a paste can be told from the song's own.
    song->BeatStyle = 3;
    // Starts on the tick after the first part ends, which leaves that part no room to grow.
    song->Track(2)->Parts->Add(std::make_unique<TPart>("Next", 1920, 2303, 0, 2, 1, 5));
    auto clip = ClipOfBars(*song, 2, 1, 1);
    clip->TrackName = "Copied";
    clip->MidiChannel = 5;
    clip->HdrVolume = 90;
    clip->Condition = 0;
    // Bars 1 to 5 hold notes in bar 1 only: two bars fit in the part's
    // free end; six do not, the next part is in the way.
    struct Case {
        int32_t Repetitions;
        bool Done;
        int32_t PartEnd;
    };
    // The first paste is not undone: its record is dropped and the song keeps the pasted bars, so
    // the second row and the rest of the test start from there. Two repetitions are 768 ticks and
    // push the notes into bar 3 at most; six are 2304, more than the whole part holds.
    for (const Case &c : {Case{2, true, 1919}, Case{6, false, 1919}}) {
        const std::string before = SongText(*song);
        auto compound = NewCompound(13213);
        TPart &part = *song->Track(2)->Parts->Part(0);
        EXPECT_EQ(DoPasteBarsToTrack(*compound, *song, 2, 0, true, *clip, c.Repetitions, 1, part), c.Done);
        EXPECT_EQ(song->Track(2)->Parts->Part(0)->PartEnd, c.PartEnd);
        if (!c.Done) {
            EXPECT_EQ(compound->Items.Count(), 0);
            EXPECT_EQ(SongText(*song), before);
        }
    }
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        auto compound = NewCompound(13213);
        // Three repetitions of 384 ticks from bar 2: the part starts at 384 and ends at 384 + 3 x
        // 384 - 1 = 1535.
        TPart *part = PasteClipIntoTrackAtBar(*compound, s, 9, true, *clip, 3, 384, 2);
        EXPECT_NE(part, nullptr);
        return compound;
    });
    EXPECT_EQ(check.Undone, check.Before);
    EXPECT_EQ(check.Redone, check.After);
    const TTrackHeader &track = *song->Track(9);
    // The track's name is the clip's name followed by the track number.
    EXPECT_EQ(track.TrackName, "Copied 9");
    EXPECT_EQ(track.MidiChannel, 5);
    ASSERT_EQ(track.Parts->Count(), 1);
    const TPart &made = *track.Parts->Part(0);
    EXPECT_EQ(made.PartName, "Clip");
    EXPECT_EQ(made.BeatStyle, 1);
    EXPECT_EQ(made.PartStart, 384);
    EXPECT_EQ(made.PartEnd, 1535);
    EXPECT_EQ(made.TaktNum, 3);
    // This undo takes the pasted part out of the track again, so the reference to it must not be
    // read from here on.
    UndoRedo(window, true);
    EXPECT_TRUE(song->Track(9)->IsUnused());
    // Unlike a paste, a part made by DoNewPart takes the song's beat style.
    auto drawn = NewCompound(13280);
    EXPECT_EQ(DoNewPart(*drawn, *song, 0, "New", 1, 0, 9, 383)->BeatStyle, 3);
}

// The instrument's program and bank at the start of the first part.
TEST(PartCommands, InstrumentIntoTheFirstPart)
{
    TInstrFamily melodic("Strings", 0, ftMelodic);
    TInstrument violin("Violin", 40, 0, 0, 0);
    // The bank holds two 7-bit values in one number: 2 * 128 + 3 = 259 is high part 2 and low part
    // 3.
    TInstrument banked("Violin 2", 41, 0, 2 * 128 + 3, 0);
    struct Case {
        const char *Name;
        bool Program;
        const TInstrument *Instrument;
        uint8_t NewProgram;
    };
    const Case cases[] = {
        {"no program change: nothing", false, &violin, 0},
        {"bank 0: only the program", true, &violin, 40},
        {"a bank without a device: only the program", true, &banked, 41},
    };
    for (const Case &c : cases) {
        auto song = SmallSong();
        TPart &part = *song->Track(2)->Parts->Part(0);
        // The command replaces a program change that is already there and adds none of its own, so
        // the row without this message expects no change at all.
        if (c.Program)
            part.Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
        const std::string before = SongText(*song);
        // Device stays unset. Without it there is no rule for sending a bank, so even the banked
        // instrument changes just the program.
        TInstrResolution resolved;
        resolved.Family = &melodic;
        // The table holds pointers to const while the field does not. The instruments themselves
        // are not const, so the cast is well defined.
        resolved.Instrument = const_cast<TInstrument *>(c.Instrument);
        if (!c.Program) {
            auto compound = NewCompound(13271);
            DoTrackInstrumentToPart(*compound, *song, 2, resolved);
            EXPECT_EQ(compound->Items.Count(), 0) << c.Name;
            EXPECT_EQ(SongText(*song), before) << c.Name;
            continue;
        }
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            auto compound = NewCompound(13271);
            DoTrackInstrumentToPart(*compound, s, 2, resolved);
            return compound;
        });
        EXPECT_EQ(check.Undone, before) << c.Name;
        EXPECT_EQ(check.Redone, check.After) << c.Name;
        const TMidiMsg *program = nullptr, *msb = nullptr, *lsb = nullptr;
        int32_t tick = 0, msbTick = 0, lsbTick = 0;
        // The search takes in messages at or before the given tick, so from 384 it finds the
        // program at tick 0. The bank pointers stay null when no bank select is found.
        song->Track(2)->Parts->Part(0)->Ctrls->FindProgramAt(384, program, tick, msb, msbTick, lsb, lsbTick);
        ASSERT_NE(program, nullptr) << c.Name;
        EXPECT_EQ(program->Data1, c.NewProgram) << c.Name;
        EXPECT_EQ(msb, nullptr) << c.Name;
    }
}

// The first whole note is counted in the song's own ticks, whatever the
// program's resolution.
TEST(PartCommands, TheInstrumentReachesAProgramChangeInTheFirstWholeNoteAtTheSongsResolution)
{
    TInstrFamily melodic("Strings", 0, ftMelodic);
    TInstrument violin("Violin", 40, 0, 0, 0);
    auto song = SmallSong();
    // At 480 ticks per quarter the first whole note is 1920 ticks long and tick 1000 lies inside
    // it. At 96 it would end at 384 and the program change would be left alone.
    song->ppQTickerRes = 480;
    song->Track(2)->Parts->Part(0)->Ctrls->AddMsg(1000, 0xC0, 5, 0, 0, nullptr);   // past 4 x 96
    TInstrResolution resolved;
    resolved.Family = &melodic;
    resolved.Instrument = &violin;
    auto compound = NewCompound(13271);
    DoTrackInstrumentToPart(*compound, *song, 2, resolved);
    const TMidiMsg *program = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t tick = 0, msbTick = 0, lsbTick = 0;
    song->Track(2)->Parts->Part(0)->Ctrls->FindProgramAt(1000, program, tick, msb, msbTick, lsb, lsbTick);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Data1, 40);
}

// A bank goes out as the device's "Bank Select" entry says: one control
// change in mode 1, otherwise the high one, then the low one; bank selects there
// before are replaced.
TEST(PartCommands, InstrumentBanksAsTheDeviceSendsThem)
{
    TInstrFamily melodic("Strings", 0, ftMelodic);
    TInstrument banked("Violin 2", 41, 0, 2 * 128 + 3, 0);
    for (uint8_t mode : {uint8_t(1), uint8_t(TController::crMsbLsb)}) {
        SCOPED_TRACE(int(mode));
        TOutDevice device("Synth", 0, dtMidiOut, false);
        // Takes the entry if the new device already has one and adds it otherwise, so the test
        // does not depend on what a device starts with.
        TController *found = device.FindControllerByName("Bank Select");
        ASSERT_TRUE(found || (found = device.AddController("Bank Select")));
        TController &bank = *found;
        bank.CtrlNr = 0;
        bank.CtrlRPN = 0x0020;   // MSB controller 0, LSB controller 32
        bank.SetRangeKind(mode);
        auto song = SmallSong();
        TPart &part = *song->Track(2)->Parts->Part(0);
        // Value 9 occurs nowhere in the expected lists, so an old bank select left standing beside
        // the new one would fail the comparison.
        part.Ctrls->AddMsg(0, 0xB0, 0, 9, 0, nullptr);   // an old bank select
        part.Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
        TInstrResolution resolved;
        resolved.Device = &device;
        resolved.Family = &melodic;
        resolved.Instrument = &banked;
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            auto compound = NewCompound(13271);
            DoTrackInstrumentToPart(*compound, s, 2, resolved);
            return compound;
        });
        EXPECT_EQ(check.Undone, check.Before);
        EXPECT_EQ(check.Redone, check.After);
        std::vector<std::pair<int, int>> sent;   // bank selects at tick 0: controller, value
        const TPart &now = *song->Track(2)->Parts->Part(0);
        // The remainder test lets controllers 0 and 32 through, the high and low bank selects, and
        // the status mask ignores the channel. Messages are collected in list order, so the high
        // one must come before the low one.
        for (const TMidiCounter *counter : *now.Ctrls)
            for (int i = 0; counter->Tick == 0 && i < counter->Msgs.Count(); ++i)
                if ((counter->Msgs.Msg(i)->Status & 0xF0) == 0xB0 && counter->Msgs.Msg(i)->Data1 % 32 == 0)
                    sent.push_back({counter->Msgs.Msg(i)->Data1, counter->Msgs.Msg(i)->Data2});
        // Bank 259 is 2 and 3: mode 1 sends only the 2 on controller 0, the other mode adds the 3
        // on controller 32.
        if (mode == 1)
            EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{0, 2}}));
        else
            EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{0, 2}, {32, 3}}));
    }
}

// Melody notes as verse syllables through the "Brindo" map: keys without a
// text give none, several keys one syllable of their texts in key order;
// the lyrics removed first are those of every verse in the bars; the staff
// shows the verse through the map; undo gives the song back exactly.
TEST(PartCommands, NotesBecomeVerseSyllables)
{
    auto song = SmallSong();
    for (int t : {2, 3})
        song->Track(t)->Setup("T" + std::to_string(t), 2, uint8_t(t), 0, 100, 0, nullptr, true);
    TPart &melody = *song->Track(2)->Parts->Part(0);
    // The keys go in as 64, 60, 67, so the expected "do mi so" shows that the texts are ordered by
    // key and not by entry.
    for (int key : {64, 60, 67})   // a chord in bar 2, keys out of order
        melody.Notes->AddMsg(400, 0x90, uint8_t(key), 90, 0, nullptr);
    melody.Notes->AddMsg(1600, 0x90, 50, 90, 0, nullptr);   // bar 5: outside the bars converted
    auto target = std::make_unique<TPart>("Words", 0, 1919, 0, 2, 5, 0);
    // Ticks 10 and 500 lie in the first three bars and must go although their verses differ; 1700
    // is in bar 5 and must stay.
    for (const auto &[tick, verse] : std::vector<std::pair<int32_t, int32_t>>{{10, 1}, {500, 2}, {1700, 1}}) {
        auto text = std::make_unique<TStrCounter>(tick);
        text->Text = "old";
        text->SuffixCode = verse;
        target->Lyrics->AddInOrder(std::move(text));
    }
    song->Track(3)->InsertPart(std::move(target));
    // Comes after both tracks are set up, because the score's track list must contain track 3: the
    // staff is read from it at the end.
    song->EnsureScoreData();
    TScoreData &score = *song->GetScoreData(0);
    ASSERT_NE(score.PrintSection->PrintTrackList->FindTrack(3), nullptr);
    TNotenMapList maps;
    auto brindo = std::make_unique<TNotenMap>();
    brindo->MapName = "Brindo Bass";
    brindo->nLines = 3;
    for (const auto &[key, name] : std::vector<std::pair<int, std::string>>{{60, "do"}, {64, "mi"}, {67, "so"}})
        brindo->Values->Add(std::make_unique<TMapValue>(key, key, 0, name, 0, 0, 0));
    // The table is built from the values, so it comes after the last Add and before the map is
    // moved into the list, which leaves brindo empty.
    brindo->BuildKeyTable();
    maps.Add(std::move(brindo));

    TRecordingUndoWindow window(song.get());
    // Removal comes first; in the other order it would take the new syllables away as well. One
    // compound makes both a single undo step.
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
        auto compound = NewCompound(13324);
        RemoveLyricsInBars(*compound, s, 3, 3, 0, 1);
        DoNotesToLyrics(*compound, s, 0, 3, 0, 2, 3, &maps);
        return compound;
    });
    EXPECT_EQ(check.Undone, check.Before);
    EXPECT_EQ(check.Redone, check.After);
    const TPart &words = *song->Track(3)->Parts->Part(0);
    // Text and verse are joined with "@" so that one comparison covers both. New syllables end in
    // a space, as in "do @1", while the untouched old one does not.
    std::vector<std::pair<int32_t, std::string>> lyrics;
    for (const TStrCounter *text : *words.Lyrics)
        lyrics.push_back({text->Tick, text->Text + "@" + std::to_string(text->SuffixCode)});
    // Notes at 0, 96, 192, 288 (keys 60 to 63): only key 60 has a text.
    EXPECT_EQ(lyrics, (std::vector<std::pair<int32_t, std::string>>{
                          {0, "do @1"}, {400, "do mi so @1"}, {1700, "old@1"}}));
    const TPrintTrackObject &staff = *score.PrintSection->PrintTrackList->FindTrack(3);
    EXPECT_TRUE(staff.Brindo);
    EXPECT_TRUE(staff.Strophen);
    EXPECT_EQ(staff.nMapLine, 3);
    EXPECT_EQ(score.PrintSection->SLFontNameArray[0], "Arial Black");
    // Without the map nothing happens.
    TNotenMapList none;
    // With an empty map list no key has a text, so the command must leave the compound empty.
    auto compound = NewCompound(13324);
    DoNotesToLyrics(*compound, *song, 0, 3, 0, 2, 3, &none);
    EXPECT_EQ(compound->Items.Count(), 0);
}

}   // namespace partcommandtest
