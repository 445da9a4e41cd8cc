/*
 * Builds a song from a text table, runs the beat pass over the first bar of track 2 and compares
 * the resulting mark words, written out as text, with expected strings. AnalyseFirstBar carries
 * one table through bar setup, reset and analysis, and Dump turns the marks into a line that
 * CheckRows compares. CheckRows repeats each row at five tick resolutions, so an expected string
 * must hold whatever the ticks per quarter.
 */
#include "layout/scoredata.h"
#include "songfixture.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the numbers of the set bits, lowest first: 0x2C0 gives "6+7+9". A word of 1 prints "0" and
// an empty word "-", so a "0" in the expected strings means bit 0 is set.
std::string Bits(uint32_t word)
{
    std::string text;
    for (int bit = 0; bit < 32; ++bit)
        if (word & (1u << bit))
            text += (text.empty() ? "" : "+") + std::to_string(bit);
    return text.empty() ? "-" : text;
}

// "beats 0 10 0 0 | groups 15 0 | bar 15": the marks of the beats and
// groups the bar has, by bit number.
std::string Dump(const TBarStructObject &marks, const TBarInfoObject &bar)
{
    std::string text = "beats";
    // BeatCount is the index of the last beat, hence the <=: a 4/4 bar prints four words. The cap
    // keeps the index at 11 or below.
    for (int b = 0; b <= bar.BeatCount && b < 12; ++b)
        text += " " + Bits(marks.Beats[size_t(b)]);
    text += " | groups";
    // The first entry of GroupTable that is not positive ends the groups.
    for (int g = 0; g < 5 && bar.GroupTable[size_t(g)] > 0; ++g)
        text += " " + Bits(marks.Groups[size_t(g)]);
    return text + " | bar " + Bits(marks.BarWord);
}

// The marks of the first bar of track 2 of a table.
std::string AnalyseFirstBar(const std::string &table, int32_t ppq, bool swing = false)
{
    TSongFixture fixture = BuildSongFixture(table, ppq);
    TTapeSong &song = *fixture.Song;
    uint16_t style = 0;
    int32_t start = 0;
    song.TaktArtList.BarInfo(1, style, start);
    const TRenderContext context(ppq);
    TBarInfoObject bar(context.Layout);
    bar.SetupBar(2, -1, false, style, false, false, start, 0, 0, false, 0, 0, 0);
    TBarStructObject marks;
    marks.Beats.fill(0xFFFF);   // a rebuild starts from whatever the last bar left
    marks.Groups.fill(0xFFFF);
    // Has to run between the fills and the analysis: a word it left alone would carry bits 0 to 15
    // into the dump.
    marks.Reset();
    TBeatAnalysis analysis(context.Values, marks, bar, style, swing, false);
    TBeatPassInput input;
    const TPart &part = *song.Track(2)->Parts->Part(0);
    // A plain pointer into the song, so the fixture must outlive the pass.
    input.Notes = part.Notes.get();
    // Note ticks count from the start of their part, while the bar limits count from the start of
    // the song.
    input.PartStart = part.PartStart;
    input.BarStart = start;
    // Needs the length SetupBar has worked out; a note starting on this tick belongs to the next
    // bar.
    input.BarEnd = start + bar.Length;
    RunBeatPass(analysis, input);
    return Dump(marks, bar);
}

struct BeatRow {
    const char *what;
    const char *table;
    const char *marks;
};

void CheckRows(const BeatRow *rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const BeatRow &row = rows[i];
        // 100 does not divide by three: an eighth triplet is 33 1/3 ticks there against 32 at 96,
        // so the marks must also come out right from rounded ticks.
        for (int32_t ppq : {96, 120, 480, 960, 100}) {
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(ppq));
            EXPECT_EQ(AnalyseFirstBar(row.table, ppq), row.marks);
        }
    }
}

} // namespace

TEST(BeatAnalysis, FourFourBars)
{
    // Eighth triplets mark their beat with bit 10, quarter triplets their half-bar group with 13,
    // and half-note triplets both groups and the bar with 14.
    const BeatRow rows[] = {
        {"plain quarters", "track 2: C4 q, D4 q, E4 q, F4 q", "beats 0 0 0 0 | groups 15 15 | bar 15"},
        {"eighths", "track 2: C4 e, D4 e, E4 e, F4 e, G4 h", "beats 11 11 0 0 | groups 15 0 | bar 15"},
        {"eighth triplets on beat 2", "track 2: C4 q, D4 e3, E4 e3, F4 e3, G4 h", "beats 0 10 0 0 | groups 15 0 | bar 15"},
        {"quarter triplets in the second half", "track 2: C4 q, D4 q, E4 q3, F4 q3, G4 q3",
         "beats 0 0 0 0 | groups 15 13 | bar 15"},
        {"half-note triplets over the bar", "track 2: C4 h3, D4 h3, E4 h3", "beats 0 0 0 0 | groups 14 14 | bar 14"},
        {"sixteenths and a dotted eighth", "track 2: C4 s, D4 s, E4 s, F4 s, G4 e., A4 s, B4 h",
         "beats 6+7+9 7+9 0 0 | groups 15 0 | bar 15"},
        {"sixteenth triplets", "track 2: C4 s3, D4 s3, E4 s3, F4 e, G4 h.", "beats 2+3 0 0 0 | groups 15 0 | bar 15"},
    };
    CheckRows(rows, std::size(rows));
}

TEST(BeatAnalysis, ThreeFourFiveFourAndTwoTwoBars)
{
    // A 3/4 bar has a single group, so its quarter triplets show in the beats. At 96 they start at
    // 0, 64 and 128, which is 64 into beat 1 and 32 into beat 2, both on the eighth-triplet grid.
    const BeatRow rows[] = {
        {"3/4 eighth triplets", "time 3/4\ntrack 2: C4 q, D4 e3, E4 e3, F4 e3, G4 q", "beats 0 10 0 | groups 15 | bar 15"},
        {"3/4 quarter triplets become eighth-triplet beats", "time 3/4\ntrack 2: C4 q3, D4 q3, E4 q3, F4 q",
         "beats 10 10 0 | groups 15 | bar 15"},
        {"5/4 eighths and a triplet", "time 5/4\ntrack 2: C4 q, D4 e, E4 e, F4 e3, G4 e3, A4 e3, B4 h",
         "beats 0 11 10 0 0 | groups 15 15 | bar 15"},
        {"2/2 quarter triplets", "time 2/2\ntrack 2: C4 q3, D4 q3, E4 q3, F4 h", "beats 0 0 0 0 | groups 13 0 | bar 15"},
        {"2/2 half-note triplets", "time 2/2\ntrack 2: C4 h3, D4 h3, E4 h3", "beats 0 0 0 0 | groups 14 14 | bar 14"},
    };
    CheckRows(rows, std::size(rows));
}

TEST(BeatAnalysis, EighthBars)
{
    // In the triplet row the last eighth starts at 3 * 64 + 2 * 48 = 288 ticks at 96, the end of
    // the 6/8 bar, and so lies outside it.
    const BeatRow rows[] = {
        {"6/8 eighths", "time 6/8\ntrack 2: C4 e, D4 e, E4 e, F4 q.", "beats 11 11 | groups 15 15 | bar 15"},
        {"6/8 never takes triplet groups", "time 6/8\ntrack 2: C4 q3, D4 q3, E4 q3, F4 e, G4 e, A4 e",
         "beats 2+4+5+11 11 | groups 15 15 | bar 15"},
        {"6/8 sixteenths", "time 6/8\ntrack 2: C4 s, D4 s, E4 e, F4 e, G4 q.", "beats 6+9+11 11 | groups 15 15 | bar 15"},
        {"7/8 eighths", "time 7/8\ntrack 2: C4 e, D4 e, E4 e, F4 e, G4 e, A4 e, B4 e",
         "beats 11 11 11 | groups 15 15 15 | bar 15"},
        {"7/8 dotted figure", "time 7/8\ntrack 2: C4 e., D4 s, E4 e, F4 q, G4 q",
         "beats 7+9+11 11 0 | groups 15 15 0 | bar 15"},
    };
    CheckRows(rows, std::size(rows));
}

TEST(BeatAnalysis, ACounterAtTheBarEndIsIgnored)
{
    // The note-off at the bar end and the next bar's note-on leave no mark.
    const std::string alone = AnalyseFirstBar("track 2: C4 w", 96);
    // The lone whole note at 96 serves as the reference for the other resolutions too.
    EXPECT_EQ(AnalyseFirstBar("track 2: C4 w, D4 e3", 96), alone);
    // A note-on three ticks before the bar end snaps onto it.
    for (int32_t ppq : {96, 120, 480, 960})
        EXPECT_EQ(AnalyseFirstBar("track 2: C4 %381, D4 %3", ppq), alone) << ppq;
}

TEST(BeatAnalysis, EveryBeatOfATwelveBeatBarIsResetAndIndexed)
{
    // 12/4 has twelve beats: a rebuild resets all of them, and a note in the
    // last beat marks that beat, never one past the table.
    for (int32_t ppq : {96, 120, 480, 960}) {
        SCOPED_TRACE(ppq);
        // The rests fill 4 + 4 + 2 + 1 = 11 quarters, which puts the first sixteenth at the start
        // of beat index 11, the last one Dump can print.
        EXPECT_EQ(AnalyseFirstBar("time 12/4\ntrack 2: r w, r w, r h, r q, C4 s, D4 s, E4 e", ppq),
                  "beats 0 0 0 0 0 0 0 0 0 0 0 6+9 | groups 0 0 0 15 | bar 15");
    }
}
