/*
 * Checks the state that TScoreBase keeps for a score view, calling its functions directly on small
 * scores built in memory, without painting. Where a test needs staves, it makes them with
 * ScoreWithStaves and lends the score to the engine as a plain pointer, so the test keeps
 * ownership and the score must outlive its use. The key tables come in pairs: building a staff's
 * base table fills its working table too, and a reset brings the working table back to the staff's
 * key and empties the chord record. The remaining tests cover line width, bar keys, tick scaling,
 * chord texts and harmonica staves.
 */
#include "engine/scorebase.h"

#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A score of n plain staves.
std::unique_ptr<TScoreData> ScoreWithStaves(int n)
{
    auto score = std::make_unique<TScoreData>(5);
    for (int i = 0; i < n; ++i) {
        TPrintTrackSource source;
        // Track numbers stay within 2 to 64: staff 0 gets 2, staff 62 gets 64, and staff 63 wraps
        // round to 2 again.
        source.TrackNr = uint8_t(2 + i % 63);
        auto track = std::make_unique<TPrintTrackObject>(&source, 0, 90, 140, 145, 132, 79);
        score->PrintSection->PrintTrackList->Add(std::move(track));
    }
    return score;
}

int CountMarks(const TKeyAccidentals &table, uint8_t mark)
{
    int n = 0;
    for (uint8_t b : table)
        n += b == mark;
    return n;
}

} // namespace

TEST(ScoreBase, StartsWithTheDisplayOptionsOfAView)
{
    TScoreBase engine;
    EXPECT_EQ(engine.WindowKindName(), "NotionsWindow");
    EXPECT_EQ(engine.SwingOn, 0);
    EXPECT_EQ(engine.NoteMin, 2);
    EXPECT_EQ(engine.NoteBest, 1);
    EXPECT_EQ(engine.Auft, 0);
    EXPECT_EQ(engine.Schluss, 0);
    EXPECT_DOUBLE_EQ(engine.TextFactor, 2.0);
    EXPECT_EQ(engine.Canvas, nullptr);
    EXPECT_EQ(engine.ScoreData(), nullptr);
    EXPECT_EQ(engine.Colors, (std::array<int32_t, 5>{}));
}

TEST(ScoreBase, KeyTablesCountTheAccidentalsOfEachKey)
{
    // The signs expected for each key number: 3 has two sharps, 6 one flat. Keys 13 and 14 both
    // have five sharps, and 16 and 200 give no signs.
    struct Row {
        int32_t key;
        int sharps, flats;
    } rows[] = {
        {0, 0, 0},  {1, 7, 0},  {2, 0, 5},  {3, 2, 0},  {4, 0, 3},  {5, 4, 0},  {6, 0, 1},  {7, 6, 0},
        {8, 0, 6},  {9, 1, 0},  {10, 0, 4}, {11, 3, 0}, {12, 0, 2}, {13, 5, 0}, {14, 5, 0}, {15, 0, 7},
        {16, 0, 0}, {200, 0, 0},
    };
    auto score = ScoreWithStaves(1);
    TScoreBase engine;
    engine.Score = score.get();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        TKeyAccidentals &base = engine.BaseKeys(0);
        // The same table is built again for each row, so old marks must go: key 1 leaves 70
        // sharps, and key 2 after it must count none.
        engine.BuildKeyAccidentals(base, 0, row.key);
        // Each sign of the key marks ten entries of the table, so key 3 with its two sharps has
        // 20.
        EXPECT_EQ(CountMarks(base, acSharp), row.sharps * 10);
        EXPECT_EQ(CountMarks(base, acFlat), row.flats * 10);
        EXPECT_EQ(engine.WorkKeys(0), base);
    }
}

TEST(ScoreBase, StavesWithoutKeySignatureGetEmptyTables)
{
    struct Row {
        uint8_t staffType;
        bool noSign;
    } rows[] = {{8, false}, {11, false}, {12, false}, {0, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.staffType));
        auto score = ScoreWithStaves(1);
        TPrintTrackObject &track = *score->PrintSection->PrintTrackList->Track(0);
        track.KeyType = row.staffType;
        track.NoSign = row.noSign;
        TScoreBase engine;
        engine.Score = score.get();
        // Filled with marks first, so that an empty table afterwards shows it was really cleared.
        // Key 1 would give a plain staff seven sharps.
        engine.WorkKeys(0).fill(1);
        engine.BuildKeyAccidentals(engine.BaseKeys(0), 0, 1);
        EXPECT_EQ(engine.BaseKeys(0), TKeyAccidentals{});
        EXPECT_EQ(engine.WorkKeys(0), TKeyAccidentals{});
    }
}

// Songs have 64 tracks: every staff of a 64-staff score keeps its own key
// tables and chord record, and a reset reaches all of them.
TEST(ScoreBase, StaffStateCoversEveryStaffShown)
{
    auto score = ScoreWithStaves(64);
    TScoreBase engine;
    engine.Score = score.get();
    // Neighbouring staves get different keys, staff 17 taking key 1 and staff 18 key 2, so tables
    // shared between them would show up.
    for (int staff = 0; staff < 64; ++staff)
        engine.BuildKeyAccidentals(engine.BaseKeys(staff), staff, staff % 16);
    EXPECT_EQ(engine.StaffStateCount(), 64);
    for (int staff = 0; staff < 64; ++staff) {
        engine.WorkKeys(staff).fill(3);
        TChordSlots &chordSlots = engine.ChordSlots(staff);
        chordSlots.Count = 7;
        chordSlots.Slots.fill(4);
        chordSlots.Flags.fill(2);
    }
    engine.ResetStaffState();
    for (int staff = 0; staff < 64; ++staff) {
        SCOPED_TRACE(staff);
        // Worked out from the key number without the engine, so the reset is not compared with its
        // own result.
        TKeyAccidentals expected;
        FillKeyAccidentals(expected, staff % 16);
        EXPECT_EQ(engine.WorkKeys(staff), expected);
        const TChordSlots &chordSlots = engine.ChordSlots(staff);
        EXPECT_EQ(chordSlots.Count, 0);
        // 255 marks a free slot; 0 would not do for that, as the flags below are the part that
        // goes back to zero.
        for (uint8_t slot : chordSlots.Slots)
            EXPECT_EQ(slot, 255);
        EXPECT_EQ(chordSlots.Flags, (std::array<uint8_t, 40>{}));
    }
}

TEST(ScoreBase, ResetWithoutPrintTracksOnlyEmptiesTheChordRecord)
{
    TScoreBase engine;
    // No score is attached, yet staff 0 has a chord record that can be written and reset.
    engine.ChordSlots(0).Count = 3;
    engine.ResetStaffState();
    EXPECT_EQ(engine.ChordSlots(0).Count, 0);
    EXPECT_EQ(engine.StaffStateCount(), 1);
}

TEST(ScoreBase, AChordRecordHoldsFortyNotes)
{
    TChordSlots chordSlots;
    std::array<TNoteItem *, 41> items{};
    // These are made-up addresses 1 to 41, distinct and not null. They are only stored and
    // compared; Add must not read through them.
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = reinterpret_cast<TNoteItem *>(i + 1);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_TRUE(chordSlots.Add(items[i]));
    // The record is full at 40: the next note is refused, and the count and the last item stay as
    // they were.
    EXPECT_FALSE(chordSlots.Add(items[40]));
    EXPECT_EQ(chordSlots.Count, 40);
    EXPECT_EQ(chordSlots.Items[39], items[39]);
}

TEST(ScoreBase, LineWidthFollowsTheViewMode)
{
    struct Row {
        uint8_t viewMode;
        uint8_t staffType;
        int32_t lineWidth;   // -1: the page width less the margins
        int32_t firstTop;
    } rows[] = {
        {vmBandSheet, 0, -1, 0}, {vmPageEditor, 0, -1, 0},
        {vmStrip, 0, 1234, 80},                {vmStrip, 1, 1234, 0},
        {vmLineEditor, 0, 1234, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.viewMode));
        auto score = ScoreWithStaves(2);
        score->PrintSection->PrintTrackList->Track(0)->KeyType = row.staffType;
        TScoreBase engine;
        engine.Score = score.get();
        engine.ViewMode = row.viewMode;
        engine.PageWidth = score->PWith;
        // Set beforehand to tell the modes apart: the two page modes replace it by the width
        // between the margins, while strip and line editor keep it.
        engine.LineWidth = 1234;
        engine.UpdateLineWidth();
        EXPECT_EQ(engine.LineWidth, row.lineWidth < 0 ? score->PWith - score->LM - score->RM : row.lineWidth);
        const TPrintTrackObject &first = *score->PrintSection->PrintTrackList->Track(0);
        const TPrintTrackObject &second = *score->PrintSection->PrintTrackList->Track(1);
        EXPECT_EQ(first.TrackTop, row.firstTop);
        // The staves are stacked without a gap, so the 80 above a type 0 first staff in the strip
        // moves the second one down as well.
        EXPECT_EQ(second.TrackTop, row.firstTop + first.TrackH);
    }
}

TEST(ScoreBase, WithoutAKeyListEveryBarTakesTheDefaultKey)
{
    auto score = ScoreWithStaves(1);
    TPrintTrackObject &track = *score->PrintSection->PrintTrackList->Track(0);
    TScoreBase engine;
    engine.DefaultKey = 9;
    EXPECT_EQ(engine.StaffKeyAtBar(track, 5), 9);
    track.Transpose = -12 + 2;   // a tone up, an octave down: A major
    // Key 9 with one sharp becomes key 11 with three; the octave in the transposition makes no
    // difference to the key.
    EXPECT_EQ(engine.StaffKeyAtBar(track, 5), 11);

    TTonartListe keys;
    keys.SetFirstKey(6);
    // Once a list is attached it takes precedence over DefaultKey, which is still 9 here.
    engine.Keys = &keys;
    track.Transpose = 0;
    EXPECT_EQ(engine.StaffKeyAtBar(track, 1), 6);
}

TEST(ScoreBase, FixedTickCountsScaleWithTheResolution)
{
    // Counts are given for 96 ticks a quarter and rounded to the nearest: at 120, 11 becomes 13.75
    // and so 14, and 6 becomes 7.5 and so 8.
    struct Row {
        int32_t ppq, tolerance, lead;
    } rows[] = {{96, 11, 6}, {120, 14, 8}, {480, 55, 30}, {960, 110, 60}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ppq);
        TScoreBase engine;
        engine.Context = std::make_shared<TRenderContext>(row.ppq);
        EXPECT_EQ(engine.ScaledTicks(11), row.tolerance);
        EXPECT_EQ(engine.ScaledTicks(6), row.lead);
        // Even a count of 0 comes out as at least one tick.
        EXPECT_GE(engine.ScaledTicks(0), 1);
    }
}

TEST(ScoreBase, ChordTextsAreTransposedForDisplay)
{
    // Whole octaves drop out, so 14 and -10 both act as 2. The bass after the slash moves along,
    // sharps chooses between F# and Gb, and text that is no chord comes back unchanged.
    struct Row {
        const char *text;
        int32_t semitones;
        bool sharps;
        const char *shown;
    } rows[] = {
        {"C", 2, true, "D"},     {"Am7", 3, true, "Cm7"},        {"G/B", 2, true, "A/C#"},
        {"F", 1, true, "F#"},    {"F", 1, false, "Gb"},          {"Bb", 0, false, "Bb"},
        {"D@x32010", -2, true, "C"},   // the grip part is not shown
        {"C", 14, true, "D"},    {"C", -10, true, "D"},          {"no chord!", 2, true, "no chord!"},
    };
    TScoreBase engine;
    for (const Row &row : rows)
        EXPECT_EQ(engine.TransposedChordText(row.text, nullptr, row.semitones, false, row.sharps, false), row.shown)
            << row.text << " " << row.semitones;
}

TEST(ScoreBase, AHarmonicaStaffWithoutLayoutShowsThePitchAndLeavesTheNoteAlone)
{
    auto score = ScoreWithStaves(1);
    TPrintTrackObject &track = *score->PrintSection->PrintTrackList->Track(0);
    track.KeyType = 12;
    TScoreBase engine;
    engine.Score = score.get();
    TMidiMsg note(0x90, 64, 100, 0, nullptr);
    int marking = 0;
    // With no layout to find a button in, the result is the pitch passed in.
    EXPECT_EQ(engine.NoteHarmonicaButton(track, 64, marking, &note), 64);
    EXPECT_EQ(note.Attributes, nullptr);
}
