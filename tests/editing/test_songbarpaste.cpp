// Bars pasted into the whole song in the three paste modes, the time
// signature of a range and of the whole song changed, and time shifted in
// the global lists: what moves, what stays, refused input; every operation
// on real songs undoes to the saved text form byte for byte and redoes to
// the edited one.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/song/songtimeline.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace barpastetest {

// Builds small songs with known ticks, or imports real ones, runs an edit and compares the outcome
// with worked numbers or with the song's text. Real songs take one path: import, PrepareSong, a
// TRecordingUndoWindow on the song, then CheckEdit with a lambda that returns the operation's
// result, and ExpectExactUndo on the texts that come back. The small songs come from SongWithPart
// or SongWithThreeFour, and FieldsOf and Shapes reduce them to plain values. Table cases that edit
// a song each build their own, while refused ones share a song because they must leave it
// unchanged.
constexpr uint16_t FourFour = 4 + 256 * 4;
// A signature is packed into 16 bits, numerator in the low byte and denominator in the high byte:
// 3/4 is 3 + 256 * 4 = 1027. FieldStyle returns the same form, so fields compare directly with
// these constants.
constexpr uint16_t ThreeFour = 3 + 256 * 4;
constexpr uint16_t SixEight = 6 + 256 * 8;
constexpr uint16_t TwoFour = 2 + 256 * 4;

// Lists start tick and packed signature in field order, so one comparison covers the whole list. A
// redundant field then fails a test even where the bar lengths would come out the same.
std::vector<std::pair<int32_t, uint16_t>> FieldsOf(TTapeSong &song)
{
    std::vector<std::pair<int32_t, uint16_t>> fields;
    for (int i = 0; i < song.TaktArtList.Count(); ++i)
        fields.emplace_back(song.TaktArtList.Field(i)->beginC, song.TaktArtList.Field(i)->FieldStyle());
    return fields;
}

// Bars of the song copied into a clip as the song window copies them.
std::unique_ptr<TTapeClip> CopyBars(TTapeSong &song, int32_t bar, int32_t count)
{
    auto clip = std::make_unique<TTapeClip>(64);
    song.CopyBarsToClip(bar, count, 4, true, *clip);
    // The clip must carry the song's resolution, since a paste refuses a clip whose ticks per
    // quarter differ from the song's.
    clip->ClipTicksPerQuarter = song.ppQTickerRes;
    return clip;
}

// Start, end and note-on ticks (song ticks) of each part of the track.
struct TPartShape {
    // End is the last tick inside the part, not the tick after it: five 4/4 bars from tick 0 at 96
    // ticks a quarter end at 1919.
    int32_t Start, End;
    std::vector<int32_t> Ons;
    bool operator==(const TPartShape &) const = default;
};
std::vector<TPartShape> Shapes(TTapeSong &song, int track)
{
    std::vector<TPartShape> shapes;
    for (int i = 0; i < song.Track(track)->Parts->Count(); ++i) {
        TPart &part = *song.Track(track)->Parts->Part(i);
        TPartShape shape{part.PartStart, part.PartEnd, {}};
        // A note's StartTick counts from the start of its part, so PartStart is added to get song
        // ticks. A part that moves as a whole therefore shows up in Ons as well as in Start.
        for (const auto &note : JoinedNotes(part))
            shape.Ons.push_back(part.PartStart + note->StartTick);
        shapes.push_back(shape);
    }
    return shapes;
}

void ExpectExactUndo(const TEditCheck &check, const std::string &what)
{
    // An edit that did nothing would pass both comparisons below, so the edited text must first
    // differ from the one before it.
    EXPECT_FALSE(check.After == check.Before) << what;
    EXPECT_TRUE(check.Undone == check.Before) << what << " undone: " << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << what << " redone: " << FirstDifference(check.Redone, check.After);
}

// ---- Pasting bars ----

struct TPasteCase {
    const char *Name;
    TBarPasteMode Mode;
    // From and Count select the bars copied into the clip, with bars counted from 1; Repetitions
    // is how many copies are laid end to end.
    int32_t From, Count, Repetitions;
    int32_t At;   // 0: the bar after the song's last
};

// The tests pick these cases by position, so inserting or reordering a row changes what they run;
// a new row belongs at the end.
const TPasteCase PasteCases[] = {
    {"inserted at bar 1", TBarPasteMode::Insert, 2, 3, 2, 1},
    {"inserted mid-song", TBarPasteMode::Insert, 1, 2, 1, 5},
    {"mixed mid-song", TBarPasteMode::Mix, 2, 2, 2, 4},
    {"replacing at bar 1", TBarPasteMode::Replace, 3, 2, 1, 1},
    {"replacing mid-song", TBarPasteMode::Replace, 1, 3, 2, 6},
    {"inserted at the song's end", TBarPasteMode::Insert, 1, 2, 1, 0},
    {"mixed at the song's end", TBarPasteMode::Mix, 1, 2, 1, 0},
};

int32_t BarAfterSong(TTapeSong &song)
{
    // Takes the greatest PartEnd over all tracks and returns the bar after the one holding it. A
    // part ending at 1919 in 4/4 at 96 ticks a quarter lies in bar 5, which gives bar 6. With no
    // parts, last stays 0 and the result is bar 2.
    int32_t last = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; i < song.Track(t)->Parts->Count(); ++i)
            last = std::max(last, song.Track(t)->Parts->Part(i)->PartEnd);
    return song.TaktArtList.BarAtTick(last) + 1;
}

void CheckPasteOn(const std::string &file, std::vector<int> cases)
{
    for (int index : cases) {
        const TPasteCase &c = PasteCases[index];
        // A fresh import for each case keeps the bar numbers in the table valid, because an
        // earlier insertion would have shifted them.
        auto song = ImportSong(file);
        opfixtures::PrepareSong(*song);
        auto clip = CopyBars(*song, c.From, c.Count);
        // Without content the paste would be refused and the case would test nothing. The
        // assertion leaves only this helper, so the remaining cases of the list are skipped while
        // the calling test goes on.
        ASSERT_TRUE(clip->HasContent()) << file << ": " << c.Name;
        // Worked out on the unedited song, since the paste itself lengthens the parts that
        // BarAfterSong looks at.
        const int32_t at = c.At ? c.At : BarAfterSong(*song);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(
            window, [&](TTapeSong &s) { return DoPasteBarsToSong(s, *clip, c.Repetitions, at, c.Mode); });
        ExpectExactUndo(check, file + ": " + c.Name);
    }
}

TEST(BarPaste, UndoAndRedoExactlyOnTheBachPrelude)
{
    CheckPasteOn("bach_846.mid", {0, 1, 2, 3, 4, 5, 6});
}

TEST(BarPaste, UndoAndRedoExactlyOnTheOrchestralSong)
{
    // Index 4 replaces in mid-song: bars 1 to 3, pasted twice from bar 6.
    CheckPasteOn("concerto_for_orchestra_1.mid", {4});
}

TEST(BarPaste, UndoAndRedoExactlyOnTheNineEightSong)
{
    CheckPasteOn("clair_de_lune.mid", {0, 2, 3, 5});
}

TEST(BarPaste, UndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckPasteOn("popsong.kar", {0, 2, 4, 6});
}

// The song of SongWithPart (96 ticks a quarter, 4/4, track 2 one part over
// ticks 0..1919, notes at 0, 96, 192, 288) with 3/4 bars 3 and 4 and notes at
// the start of bar 2 (384) and of bar 3 (768).
std::unique_ptr<TTapeSong> SongWithThreeFour()
{
    auto song = SongWithPart();
    // Two 3/4 bars of 288 ticks go in at tick 768, so 4/4 resumes at 768 + 576 = 1344 and the part
    // grows from 1919 to 2495. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(DoInsertBars(*song, 3, 2, ThreeFour));
    TPart &part = *song->Track(2)->Parts->Part(0);
    // The part starts at tick 0, so these part ticks are song ticks too. The notes are added after
    // the insertion, which would otherwise have moved the one at 768.
    part.Notes->AddMsg(384, 0x90, 70, 100, 0, nullptr);
    part.Notes->AddMsg(474, 0x80, 70, 0, 0, nullptr);
    part.Notes->AddMsg(768, 0x90, 72, 100, 0, nullptr);
    part.Notes->AddMsg(858, 0x80, 72, 0, 0, nullptr);
    return song;
}

TEST(BarPaste, TheThreeModesAroundATimeSignatureChange)
{
    // Bars 2 and 3 (4/4 then 3/4: 384 + 288 ticks) pasted at bar 5 (tick
    // 768 + 576 = 1344), twice.
    constexpr int32_t At = 1344, Clip = 384 + 288;
    struct Case {
        const char *Name;
        TBarPasteMode Mode;
        std::vector<std::pair<int32_t, uint16_t>> Fields;
        int32_t PartEnd;
        std::vector<int32_t> NewOns;   // note-ons at or after At
    };
    // Mixing and replacing leave the fields as they are, so both expect this list again. In these
    // modes the clip's 3/4 bar is laid over 4/4 bars by ticks alone.
    const std::vector<std::pair<int32_t, uint16_t>> before = {{0, FourFour}, {768, ThreeFour}, {1344, FourFour}};
    // Two copies take 2 * 672 = 1344 ticks, from 1344 to 2687. Inserting adds all of them to the
    // part: 2495 + 1344 = 3839. Mixing and replacing only stretch the part to the last pasted
    // tick, 2687, although that lies inside a 4/4 bar. The clip's notes sit at its ticks 0 and
    // 384, so the copies sound at 1344, 1728, 2016 and 2400 in each mode.
    const Case cases[] = {
        {"insert: the clip's fields, 4/4 after",
         TBarPasteMode::Insert,
         {{0, FourFour}, {768, ThreeFour}, {At, FourFour}, {At + 384, ThreeFour}, {At + Clip, FourFour},
          {At + Clip + 384, ThreeFour}, {At + 2 * Clip, FourFour}},
         2495 + 2 * Clip,
         {At, At + Clip, At + 384, At + Clip + 384}},
        {"mix: no time, no fields", TBarPasteMode::Mix, before, At + 2 * Clip - 1,
         {At, At + Clip, At + 384, At + Clip + 384}},
        {"replace: the notes there go", TBarPasteMode::Replace, before, At + 2 * Clip - 1,
         {At, At + Clip, At + 384, At + Clip + 384}},
    };
    for (const Case &c : cases) {
        auto song = SongWithThreeFour();
        ASSERT_EQ(FieldsOf(*song), before);
        TPart &part = *song->Track(2)->Parts->Part(0);
        // This note at 1354 tells the modes apart. Mixing keeps it, replacing removes it, and
        // inserting pushes it 1344 ticks on to 2698, past the pasted span.
        part.Notes->AddMsg(At + 10, 0x90, 50, 100, 0, nullptr);   // in the pasted bars
        part.Notes->AddMsg(At + 20, 0x80, 50, 0, 0, nullptr);
        auto clip = CopyBars(*song, 2, 2);
        // The expected ticks all build on a clip of 672 ticks, one 4/4 and one 3/4 bar, so another
        // length stops the test here.
        ASSERT_EQ(clip->ClipLength, Clip);
        ASSERT_TRUE(DoPasteBarsToSong(*song, *clip, 2, 5, c.Mode)) << c.Name;
        EXPECT_EQ(FieldsOf(*song), c.Fields) << c.Name;
        const auto shapes = Shapes(*song, 2);
        ASSERT_EQ(shapes.size(), 1u) << c.Name;
        EXPECT_EQ(shapes[0].End, c.PartEnd) << c.Name;
        std::vector<int32_t> ons;
        // Only the pasted span is examined: the song's own notes before it play no part, and in
        // insert mode the note pushed to 2698 falls outside.
        for (int32_t on : shapes[0].Ons)
            if (on >= At && on < At + 2 * Clip)
                ons.push_back(on);
        std::vector<int32_t> expected = c.NewOns;
        if (c.Mode == TBarPasteMode::Mix)
            expected.push_back(At + 10);
        // NewOns is written copy by copy rather than in time order, and the mixed note is appended
        // last, so the list is sorted before it is compared.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ons, expected) << c.Name;
    }
}

TEST(BarPaste, ReplacingCutsNotesAtTheEdgesOfTheBars)
{
    // Bar 2 pasted over bar 4 (ticks 1152 .. 1535) of the one part of track 2.
    auto song = SongWithPart();
    TPart &part = *song->Track(2)->Parts->Part(0);
    // The three notes cover the cases at the edges. Key 40 runs from 1100 to 1200, into the bar;
    // key 41 from 1500 to 1600, out of it; key 42 begins at 1536, the first tick after it.
    part.Notes->AddMsg(1100, 0x90, 40, 100, 0, nullptr);   // sounds into the bar
    part.Notes->AddMsg(1200, 0x80, 40, 0, 0, nullptr);
    part.Notes->AddMsg(1500, 0x90, 41, 100, 0, nullptr);   // sounds out of it
    part.Notes->AddMsg(1600, 0x80, 41, 0, 0, nullptr);
    part.Notes->AddMsg(1536, 0x90, 42, 100, 0, nullptr);   // after it
    part.Notes->AddMsg(1560, 0x80, 42, 0, 0, nullptr);
    auto clip = CopyBars(*song, 1, 1);
    ASSERT_TRUE(DoPasteBarsToSong(*song, *clip, 1, 4, TBarPasteMode::Replace));
    std::vector<std::tuple<int, int32_t, int32_t>> notes;   // key, on, off
    // The filter keeps just the three added keys, so the notes that come with the clip do not
    // enter the comparison.
    for (const auto &note : JoinedNotes(*song->Track(2)->Parts->Part(0)))
        if (note->Key >= 40 && note->Key <= 42)
            notes.emplace_back(note->Key, note->StartTick, note->StartTick + note->Length);
    // Key 40 is cut to end at 1151, the last tick before the bar. Key 41 began inside and goes
    // completely, with no remainder from 1536 on. Key 42 is untouched, which shows that tick 1536
    // no longer belongs to the bar.
    EXPECT_EQ(notes, (std::vector<std::tuple<int, int32_t, int32_t>>{{40, 1100, 1151}, {42, 1536, 1560}}));
}

TEST(BarPaste, AnUnusedTrackIsSetUpAndUndoneToUnused)
{
    auto song = SongWithPart();
    auto clip = CopyBars(*song, 1, 2);
    // The clip's track 2 goes to track 7: an unused track.
    TPartClip &from = *clip->PartClip(1), &to = *clip->PartClip(6);
    std::swap(from.Notes, to.Notes);
    std::swap(from.Ctrls, to.Ctrls);
    std::swap(from.ClipLength, to.ClipLength);
    std::swap(from.Used, to.Used);
    ASSERT_TRUE(song->Track(7)->IsUnused());
    TRecordingUndoWindow window(song.get());
    const TEditCheck check =
        CheckEdit(window, [&](TTapeSong &s) { return DoPasteBarsToSong(s, *clip, 1, 3, TBarPasteMode::Mix); });
    ExpectExactUndo(check, "a paste into an unused track");
    // The checks from here on rely on CheckEdit ending with the redo, which leaves the song in its
    // edited state.
    EXPECT_FALSE(song->Track(7)->IsUnused());
    ASSERT_EQ(song->Track(7)->Parts->Count(), 1);
    // The new part begins at the pasted bar, 2 * 384 = 768, and not at the start of the song.
    EXPECT_EQ(song->Track(7)->Parts->Part(0)->PartStart, 768);
}

TEST(BarPaste, TempoAndKeyAfterThePastedBarsStay)
{
    auto song = SongWithPart();
    song->GlobalCtrlColl.AddTempo(0, 100);
    song->GlobalCtrlColl.AddTempo(384, 140);   // bar 2
    song->TuneList.SetKeyAtBar(2, 384, 2);     // D from bar 2
    // Bar 2 brings tempo 140 and key 2, the values in force in the song from tick 384 on.
    auto clip = CopyBars(*song, 2, 1);
    ASSERT_TRUE(DoPasteBarsToSong(*song, *clip, 1, 1, TBarPasteMode::Replace));
    EXPECT_EQ(song->GlobalCtrlColl.TempoAt(0), 140);
    EXPECT_EQ(song->GlobalCtrlColl.TempoAt(383), 140);
    // The tempo at 384 was 140 before the paste and must be so still, now that bar 1 has the same
    // tempo.
    EXPECT_EQ(song->GlobalCtrlColl.TempoAt(384), 140);
    EXPECT_EQ(song->TuneList.KeyAtBar(1), 2);
    // Bar 1 has just been replaced, so this clip carries tempo 140 and key 2 into the other song.
    auto insertClip = CopyBars(*song, 1, 1);
    auto other = SongWithPart();
    other->GlobalCtrlColl.AddTempo(0, 100);
    ASSERT_TRUE(DoPasteBarsToSong(*other, *insertClip, 1, 2, TBarPasteMode::Insert));
    EXPECT_EQ(other->GlobalCtrlColl.TempoAt(384), 140) << "the pasted bar's tempo";
    // The pasted bar covers 384 to 767. Its tempo and key must not run on, so tempo 100 and key 0
    // are in force again from tick 768, which is bar 3.
    EXPECT_EQ(other->GlobalCtrlColl.TempoAt(768), 100) << "the tempo after it as before";
    EXPECT_EQ(other->TuneList.KeyAtBar(2), 2);
    EXPECT_EQ(other->TuneList.KeyAtBar(3), 0);
}

TEST(BarPaste, RefusedInputChangesNothing)
{
    auto song = SongWithPart();
    auto clip = CopyBars(*song, 1, 2);
    TTapeClip empty(64);
    // The empty clip gets the song's resolution, so it is its lack of content that has it refused
    // and not a mismatch of ticks.
    empty.ClipTicksPerQuarter = song->ppQTickerRes;
    auto otherResolution = CopyBars(*song, 1, 2);
    otherResolution->ClipTicksPerQuarter = song->ppQTickerRes * 2;
    struct Case {
        const char *Name;
        const TTapeClip *Clip;
        int32_t Repetitions, Bar;
        TBarPasteMode Mode;
    };
    // Each row spoils one argument of a paste that is otherwise in order. For the 32-bit row, the
    // clip is 768 ticks long, and 99999999 copies would need about 76.8 billion ticks, far above
    // the limit of 2147483647.
    const Case cases[] = {
        {"an empty clip", &empty, 1, 1, TBarPasteMode::Insert},
        {"another resolution", otherResolution.get(), 1, 1, TBarPasteMode::Mix},
        {"no repetition", clip.get(), 0, 1, TBarPasteMode::Insert},
        {"a negative count", clip.get(), -3, 1, TBarPasteMode::Replace},
        {"bar 0", clip.get(), 1, 0, TBarPasteMode::Insert},
        {"far after the song", clip.get(), 1, 400, TBarPasteMode::Mix},
        {"a count beyond 32-bit ticks", clip.get(), 99999999, 1, TBarPasteMode::Insert},
        {"beyond the bar limit", clip.get(), 9999999, 1, TBarPasteMode::Replace},
    };
    const std::string before = SongText(*song);
    for (const Case &c : cases) {
        // The check and the operation must agree: a caller may ask CheckPasteBarsToSong first, and
        // DoPasteBarsToSong must refuse the same input by itself.
        EXPECT_FALSE(CheckPasteBarsToSong(*song, *c.Clip, c.Repetitions, c.Bar, c.Mode).Ok()) << c.Name;
        EXPECT_FALSE(DoPasteBarsToSong(*song, *c.Clip, c.Repetitions, c.Bar, c.Mode)) << c.Name;
        EXPECT_TRUE(SongText(*song) == before) << c.Name;
    }
}

// ---- Time signatures ----

TEST(TimeSignatureRange, FieldsAroundTheChangedBars)
{
    // 4/4 with 3/4 from bar 8 to bar 19 (ticks 2688 .. 2688 + 12 x 288).
    constexpr int32_t Bar8 = 7 * 384, Bar20 = Bar8 + 12 * 288;
    struct Case {
        const char *Name;
        int32_t Start, Length;
        uint16_t Signature;
        std::vector<std::pair<int32_t, uint16_t>> Expected;
    };
    // A range must hold a whole number of new bars. Bars 5 to 9 are 1152 + 576 = 1728 ticks, six
    // 3/4 bars; bars 2 and 3 make four 2/4 bars. A 6/8 bar is as long as a 3/4 bar, 288 ticks.
    // Bars 16 to 19 are 1152 ticks, three 4/4 bars. Where the new signature meets an equal one,
    // the two fields join: the first row loses the field at bar 8, the last the one at bar 20.
    const Case cases[] = {
        {"bars 5 to 9 in 3/4 keep the 4/4 at bar 20", 4 * 384, 3 * 384 + 2 * 288, ThreeFour,
         {{0, FourFour}, {4 * 384, ThreeFour}, {Bar20, FourFour}}},
        {"bars 2 and 3 in 2/4: 4/4 again after them", 384, 768, TwoFour,
         {{0, FourFour}, {384, TwoFour}, {3 * 384, FourFour}, {Bar8, ThreeFour}, {Bar20, FourFour}}},
        {"the 3/4 bars 8 to 11 in 6/8", Bar8, 4 * 288, SixEight,
         {{0, FourFour}, {Bar8, SixEight}, {Bar8 + 4 * 288, ThreeFour}, {Bar20, FourFour}}},
        {"bars 16 to 19 in 4/4 run into the 4/4 after", Bar8 + 8 * 288, 4 * 288, FourFour,
         {{0, FourFour}, {Bar8, ThreeFour}, {Bar8 + 8 * 288, FourFour}}},
    };
    for (const Case &c : cases) {
        auto song = SongWithPart();
        ASSERT_TRUE(DoInsertBars(*song, 8, 12, ThreeFour));
        // The expected lists assume exactly these three fields, so a different start stops the
        // test before the edit.
        ASSERT_EQ(FieldsOf(*song), (std::vector<std::pair<int32_t, uint16_t>>{{0, FourFour}, {Bar8, ThreeFour},
                                                                                {Bar20, FourFour}}));
        TRecordingUndoWindow window(song.get());
        const TEditCheck check =
            CheckEdit(window, [&](TTapeSong &s) { return DoChangeTaktartRange(s, c.Start, c.Length, c.Signature); });
        ExpectExactUndo(check, c.Name);
        EXPECT_EQ(FieldsOf(*song), c.Expected) << c.Name;
    }
}

TEST(TimeSignatureRange, LaterPartsAndKeysKeepTheirTicksAndFollowTheBars)
{
    auto song = SongWithPart();
    // The part covers 2304 to 3071, two 4/4 bars starting at bar 7.
    auto part = std::make_unique<TPart>("Later", 6 * 384, 8 * 384 - 1, 0, 2, 2, 6);
    song->Track(3)->Parts->Add(std::move(part));
    song->TuneList.SetKeyAtBar(7, 6 * 384, 3);
    // Bars 1 to 3 (1152 ticks) become four 3/4 bars: one bar more.
    ASSERT_TRUE(DoChangeTaktartRange(*song, 0, 3 * 384, ThreeFour));
    const TPart &later = *song->Track(3)->Parts->Part(0);
    EXPECT_EQ(later.PartStart, 6 * 384);
    // StartTaktNr counts bars from 0, unlike BarNr and BarAtTick, which count from 1: tick 2304
    // now lies in bar 8, and the part stores 7.
    EXPECT_EQ(later.StartTaktNr, 7);
    EXPECT_EQ(later.TaktNum, 2);
    // The key keeps its tick, but the stored bar number has to follow the new count, from 7 to 8.
    EXPECT_EQ(song->TuneList.Entry(1)->BarNr, 8);
    EXPECT_EQ(song->TaktArtList.BarAtTick(6 * 384), 8);
}

TEST(TimeSignatureRange, RefusedInputChangesNothing)
{
    struct Case {
        const char *Name;
        int32_t Start, Length;
        uint16_t Signature;
    };
    // The rows separate the conditions. 384 ticks are not a multiple of 288. 768 ticks are four
    // whole 2/4 bars, but starting at 96 they miss the bar lines. 576 ticks are two 3/4 bars but
    // end in the middle of the second 4/4 bar. A signature of plain 4 has a zero high byte and so
    // no denominator.
    const Case cases[] = {
        {"not a whole number of new bars", 0, 384, ThreeFour},
        {"a start off the bar lines", 96, 768, TwoFour},
        {"an end off the bar lines", 0, 576, ThreeFour},
        {"the signature the bars have", 384, 768, FourFour},
        {"no length", 0, 0, ThreeFour},
        {"a negative length", 384, -384, FourFour},
        {"no denominator", 0, 384, 4},
        {"past 32-bit ticks", 0, 2147483000, TwoFour},
    };
    auto song = SongWithPart();
    const std::string before = SongText(*song);
    for (const Case &c : cases) {
        EXPECT_FALSE(DoChangeTaktartRange(*song, c.Start, c.Length, c.Signature)) << c.Name;
        EXPECT_TRUE(SongText(*song) == before) << c.Name;
    }
    EXPECT_FALSE(DoChangeTaktartSong(*song, FourFour)) << "the song has the signature";
    EXPECT_FALSE(DoChangeTaktartSong(*song, 0));
    EXPECT_TRUE(SongText(*song) == before);
}

TEST(TimeSignatureSong, OneFieldAndSinglePartsOnWholeBars)
{
    auto song = SongWithThreeFour();
    TRecordingUndoWindow window(song.get());
    // Read before the edit, as the note-ons to compare with afterwards.
    const auto ons = Shapes(*song, 2)[0].Ons;
    const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) { return DoChangeTaktartSong(s, ThreeFour); });
    ExpectExactUndo(check, "the whole song in 3/4");
    EXPECT_EQ(FieldsOf(*song), (std::vector<std::pair<int32_t, uint16_t>>{{0, ThreeFour}}));
    const auto shapes = Shapes(*song, 2);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Start, 0);
    // The part was 2496 ticks long, which is 8 * 288 + 192, so its end has to move to reach a 3/4
    // bar line. The + 1 is there because End is the last tick inside the part.
    EXPECT_EQ((shapes[0].End + 1) % 288, 0) << "the part ends on a 3/4 bar line";
    EXPECT_EQ(shapes[0].Ons, ons) << "the notes keep their ticks";
}

TEST(TimeSignatureSong, UndoAndRedoExactlyOnRealSongs)
{
    for (const char *file : {"bach_846.mid", "clair_de_lune.mid", "popsong.kar"}) {
        auto song = ImportSong(file);
        opfixtures::PrepareSong(*song);
        TRecordingUndoWindow window(song.get());
        ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return DoChangeTaktartSong(s, SixEight); }),
                        std::string(file) + " in 6/8");
        int32_t start = 0, length = 0;
        // The range is changed in a fresh import, so bars 3 and 4 have the song's own signature
        // and not the 6/8 set above.
        song = ImportSong(file);
        opfixtures::PrepareSong(*song);
        start = song->TaktArtList.BarToTick(3);
        // Bar 5's start is the end of bar 4, so the difference spans both bars even if their
        // lengths differ.
        length = song->TaktArtList.BarToTick(5) - start;
        TRecordingUndoWindow rangeWindow(song.get());
        const int32_t quarter = song->TaktArtList.TicksPerQuarter();
        // The new bars must fill the range exactly. Two 4/4 bars hold eight quarters and divide
        // into 2/4 bars; two 9/8 bars hold nine and do not, so they become 1/8 bars of half a
        // quarter each.
        const uint16_t signature = length % (2 * quarter) == 0 ? TwoFour : uint16_t(1 + 256 * 8);
        ExpectExactUndo(CheckEdit(rangeWindow, [&](TTapeSong &s) {
                            return DoChangeTaktartRange(s, start, length, signature);
                        }),
                        std::string(file) + " bars 3 and 4 changed");
    }
}

// ---- Global lists ----

TEST(GlobalShift, TicksMoveInTheGlobalListsOnly)
{
    auto song = SongWithThreeFour();
    song->GlobalCtrlColl.AddTempo(0, 100);
    song->GlobalCtrlColl.AddTempo(400, 150);
    song->TuneList.SetKeyAtBar(3, 768, 4);
    const auto fields = FieldsOf(*song);
    {
        // Global controllers from tick 200 on move 96 ticks later, which takes the tempo change at
        // 400 to 496. The change at 0 lies before the start and stays.
        auto record = DoShiftGlobalCtrl(*song, 200, 96);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Kind, 1);
        EXPECT_EQ(record->SubKind, 30);
        EXPECT_EQ(song->GlobalCtrlColl.TempoAt(495), 100);
        EXPECT_EQ(song->GlobalCtrlColl.TempoAt(496), 150);
    }
    {
        // A negative amount takes out the 296 ticks from 300 to 595. The tempo change at 496 lies
        // among them, so its value is set at 300, where the later music now follows.
        auto record = DoShiftGlobalCtrl(*song, 300, -296);
        ASSERT_TRUE(record);
        // The record tells the directions apart: SubKind 30 for a shift to later ticks, 31 for one
        // to earlier ticks.
        EXPECT_EQ(record->SubKind, 31);
        EXPECT_EQ(song->GlobalCtrlColl.TempoAt(300), 150) << "the tempo in force after the span";
        EXPECT_EQ(song->GlobalCtrlColl.TempoAt(299), 100);
    }
    EXPECT_EQ(FieldsOf(*song), fields) << "time signatures stay";
    EXPECT_EQ(song->TuneList.Entry(1)->Tick, 768) << "keys stay";
    // An amount of zero, a start before tick 0 and an amount close to the 32-bit limit each give
    // an empty record.
    EXPECT_FALSE(DoShiftGlobalCtrl(*song, 0, 0));
    EXPECT_FALSE(DoShiftGlobalCtrl(*song, -1, 96));
    EXPECT_FALSE(DoShiftGlobalCtrl(*song, 0, 2147483000));
}

TEST(GlobalShift, UndoAndRedoExactlyOnTheKaraokeSong)
{
    // Both directions are run, each on its own import, because moving later and taking time out
    // are undone differently.
    for (int32_t amount : {480, -480}) {
        auto song = ImportSong("popsong.kar");
        opfixtures::PrepareSong(*song);
        TRecordingUndoWindow window(song.get());
        const int32_t tick = song->TaktArtList.BarToTick(5);
        // The shift's record goes through Compound before CheckEdit gets it, whereas the paste and
        // signature operations hand over their results as they are.
        ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return Compound(DoShiftGlobalCtrl(s, tick, amount)); }),
                        "shift by " + std::to_string(amount));
    }
}

}   // namespace barpastetest
