// The bar-note object: the value-code table, the bar structure, the beat
// tables of any time signature, the cursor and the queries.
#include "barnotesfixture.h"

#include "song/events/attributekinds.h"

#include <gtest/gtest.h>

using namespace barfixture;

namespace {

// Each test runs once per ticks-per-quarter value, and its expected numbers are written as
// fractions of P, so they must hold under integer division at every resolution in the list.
class BarNotes : public ::testing::TestWithParam<int> {
protected:
    // The resolution object is built before any test body runs, so the lookups through V() in the
    // tests already see it.
    TResolution resolution{GetParam()};
    int32_t P = GetParam();
};

TEST_P(BarNotes, ValueCodesAreFoundOnlyForExactLengthsUpToAWhole)
{
    struct Row { int32_t Length; uint8_t Code; };
    // The match is exact: at 96 ticks the code for 144 is a dotted quarter, while 120 (5 * P / 4)
    // matches nothing. 6 * P gives vcNone although the table holds a dotted whole of that length,
    // because the search ends at the whole note. Zero and negative lengths also give vcNone.
    const Row rows[] = {
        {P, vcQuarter}, {4 * P, vcWhole}, {6 * P, vcNone}, {3 * P, vcDottedHalf}, {2 * P, vcHalf},
        {P + P / 2, vcDottedQuarter}, {P / 2, vcEighth}, {P / 4, vcSixteenth}, {P / 8, vcThirtySecond},
        {P * 2 / 3, vcQuarterTriplet}, {P / 2 * 2 / 3, vcEighthTriplet}, {P / 4 * 2 / 3, vcSixteenthTriplet},
        {P / 2 + P / 4, vcDottedEighth}, {P + P / 2 + P / 4, vcNone}, {2 * P + P / 2 + P / 4, vcNone},
        {5 * P / 4, vcNone}, {0, vcNone}, {-P, vcNone},
    };
    for (const Row &row : rows)
        EXPECT_EQ(V().FindValueCode(row.Length), row.Code) << "length " << row.Length;
    // Double-dotted values are found only when the second argument asks for them: 168 ticks at 96
    // gave vcNone in the rows above and is a double-dotted quarter here.
    EXPECT_EQ(V().FindValueCode(P + P / 2 + P / 4, true), vcDoubleDottedQuarter);
    EXPECT_EQ(V().FindValueCode(3 * P + P / 2, true), vcDoubleDottedHalf);
}

TEST_P(BarNotes, TheLongestValueWithinAGapIsNeverLongerThanTheGap)
{
    // A gap that no value fits exactly gets the next shorter one. At 96 ticks the gap is 120: the
    // dotted quarter needs 144, so the quarter with 96 wins.
    EXPECT_EQ(V().LongestValueCodeWithin(5 * P / 4), vcQuarter);
    EXPECT_EQ(V().LongestValueCodeWithin(5 * P / 2), vcHalf);
    EXPECT_EQ(V().LongestValueCodeWithin(7 * P / 2), vcDottedHalf);
    // The answer is capped at the whole note, even where the dotted whole of 6 * P would fit. A
    // gap below the thirty-second, such as 6 ticks at 96, yields vcNone, which callers have to
    // expect.
    EXPECT_EQ(V().LongestValueCodeWithin(9 * P), vcWhole);
    EXPECT_EQ(V().LongestValueCodeWithin(P / 16), vcNone);
}

TEST_P(BarNotes, TheTableFollowsTheResolution)
{
    EXPECT_EQ(V().NoteValueLength(vcDottedWhole), 6 * P);
    EXPECT_EQ(V().NoteValueLength(vcHalfTriplet), 2 * P * 2 / 3);
    EXPECT_EQ(V().NoteValueLength(vcQuintuplet), P * 4 / 5);
    // Lengths that do not divide evenly are cut down to whole ticks: 96 / 7 gives 13.
    EXPECT_EQ(V().NoteValueLength(vcSeptuplet), P / 7);
    EXPECT_EQ(V().NoteValueLength(vcBarFiller), 4 * P);
    // Codes 26 and 29 still read as a quarter, while 30 and -1 lie outside the table and give 0
    // instead of reading past its ends.
    EXPECT_EQ(V().NoteValueLength(26), P);
    EXPECT_EQ(V().NoteValueLength(29), P);
    EXPECT_EQ(V().NoteValueLength(30), 0);
    EXPECT_EQ(V().NoteValueLength(-1), 0);
}

TEST_P(BarNotes, TickCountsAreDerivedFromTheResolution)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    // Grid and Tolerance are already set by the constructor. PrepareBar must leave the tolerance
    // at the same value, one tick below a thirty-second.
    EXPECT_EQ(bar.Grid, P / 4);
    EXPECT_EQ(bar.Tolerance, P / 8 - 1);
    TBarStructObject s;
    s.Reset();
    bar.PrepareBar(0, 0, &s, nullptr, P / 4, 2, 0x0404);
    EXPECT_EQ(bar.Tolerance, P / 8 - 1);   // 11 at 96
    EXPECT_EQ(bar.EndUnit, P / 4);
    EXPECT_EQ(bar.EighthTriplet, P / 3);
    struct Row { uint8_t Kind; uint16_t Signature; int32_t EndUnit; };
    // The high byte of a signature is the denominator and the low byte the numerator, so 0x0806 is
    // 6/8. Kind 0 rounds ends to the beat, which is P under 4/4 but P / 2 under 6/8. Kinds 1, 2
    // and 3 give the eighth, sixteenth and thirty-second, and the unlisted kind 7 falls back to
    // the sixteenth.
    const Row rows[] = {{0, 0x0404, P}, {0, 0x0806, P / 2}, {1, 0x0404, P / 2}, {3, 0x0404, P / 8}, {2, 0x0404, P / 4},
                        {7, 0x0404, P / 4}};
    for (const Row &row : rows) {
        bar.PrepareBar(0, 0, &s, nullptr, P / 4, row.Kind, row.Signature);
        EXPECT_EQ(bar.EndUnit, row.EndUnit) << int(row.Kind);
    }
    EXPECT_EQ(s.TimeSignature(), 0x0404);
}

TEST_P(BarNotes, TripletGridsAreExactRationals)
{
    // At 96 ticks the grid steps are 32 for eighth triplets, 16 for sixteenth, 64 for quarter and
    // 128 for half triplets. So 48 is off the first grid but on the second, being 3 * 16.
    EXPECT_TRUE(V().OnEighthTripletGrid(P / 3));
    EXPECT_TRUE(V().OnEighthTripletGrid(2 * P));
    EXPECT_FALSE(V().OnEighthTripletGrid(P / 2));
    EXPECT_TRUE(V().OnSixteenthTripletGrid(P / 2));
    EXPECT_FALSE(V().OnSixteenthTripletGrid(P / 4));
    EXPECT_TRUE(V().OnQuarterTripletGrid(4 * P / 3));
    EXPECT_FALSE(V().OnQuarterTripletGrid(P));
    EXPECT_TRUE(V().OnHalfTripletGrid(8 * P / 3));
    // The last two arguments are the step as a fraction of a quarter. With 1/3 at 96 ticks, 33
    // goes back to 32; with 1/4 the step is 24, so 48 is already on the grid and stays.
    EXPECT_EQ(V().RoundToGrid(P / 3 + 1, 1, 3), P / 3);
    EXPECT_EQ(V().RoundToGrid(P / 2, 1, 4), P / 2);
}

// The instantiation covers the whole suite, including the TEST_P cases defined further down.
INSTANTIATE_TEST_SUITE_P(Resolutions, BarNotes, ::testing::ValuesIn(Resolutions));

TEST(BarNotesTriplets, GridsHoldAtAResolutionThreeDoesNotDivide)
{
    TResolution resolution(100);
    // 100 / 3 is no whole tick: the grid points are 0, 33, 67, 100.
    EXPECT_TRUE(V().OnEighthTripletGrid(33));
    EXPECT_TRUE(V().OnEighthTripletGrid(67));
    EXPECT_FALSE(V().OnEighthTripletGrid(34));
    // The second grid point is 200 / 3, rounded to 67. Stepping by a truncated 33 would give 66
    // and drift further with each step.
    EXPECT_EQ(V().RoundToGrid(66, 1, 3), 67);

    TOptions options;
    options.BeatMarks = {{0, bmEighthTriplets}};
    // A note is written as start+length:key in quarters. The beat mark at beat 0 makes the first
    // quarter an eighth-triplet beat, so the notes at 33 and 67 keep their ticks instead of moving
    // to the sixteenth grid.
    auto bars = BuildBars(0x0404, ParseNotes("0+1/3:60 1/3+1/3:62 2/3+1/3:64 1+3:65"), nullptr, options);
    TBarNotes &bar = *bars[0].Notes;
    ASSERT_EQ(bar.Count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar.Item(i)->ValueCode, vcEighthTriplet) << i;
    EXPECT_EQ(bar.Item(1)->Tick, 33);
    EXPECT_EQ(bar.Item(2)->Tick, 67);
    EXPECT_TRUE(WellFormed(bar));
}

// ---- Beat tables of any bar ----

class OddBars : public ::testing::TestWithParam<std::tuple<int, uint16_t>> {};

TEST_P(OddBars, EveryTimeSignatureHasBeatsAndNeverLosesANote)
{
    TResolution resolution(std::get<0>(GetParam()));
    const uint16_t ts = std::get<1>(GetParam());
    const int32_t length = BarTicks(ts);
    // Notes of changing lengths over the whole bar, the last one past its end.
    std::string notes;
    // The lengths are in quarters and add up to 4 1/8 per round, so later rounds start on
    // different places of the beat.
    const char *steps[] = {"1/4", "1/2", "1", "3/4", "3/2", "1/8"};
    int32_t at = 0;
    int key = 60;
    for (int i = 0; at < length; ++i) {
        const std::string len = steps[i % 6];
        // The start is written as ticks over ticks per quarter, which keeps it exact for the
        // parser at every resolution.
        const std::string start = std::to_string(at) + "/" + std::to_string(V().Ticks.PPQ);
        notes += start + "+" + len + ":" + std::to_string(key++) + " ";
        at += Ticks(len);
    }
    auto bars = BuildBars(ts, ParseNotes(notes), nullptr, TOptions{.Bars = 2});
    TBarNotes &bar = *bars[0].Notes;
    EXPECT_GE(bar.BeatLength, 1);
    // The bar end and ticks far beyond it must still give an index inside the tables, since
    // callers use the result to read them.
    EXPECT_LE(bar.BeatIndexOf(bar.BarEnd), bar.BeatCount() - 1);
    EXPECT_LE(bar.GroupIndexOf(bar.BarEnd + 5 * length), bar.GroupCount() - 1);
    EXPECT_TRUE(WellFormed(bar));
    EXPECT_TRUE(WellFormed(*bars[1].Notes));
    for (const TNoteSpec &n : ParseNotes(notes)) {
        if (n.Start >= length)
            continue;
        // A note that snaps onto the bar line and sounds on starts the next bar.
        bool found = false;
        // Each note has its own key, so the key alone identifies it. Continuation items are
        // skipped: they only carry on a note from the bar before and do not prove that its start
        // was written.
        for (const TBuiltBar &built : bars)
            for (int i = 0; i < built.Notes->Count() && !found; ++i)
                found = built.Notes->Item(i)->Key == n.Key && !built.Notes->Item(i)->HasFlag(nfContinuation);
        EXPECT_TRUE(found) << "key " << int(n.Key) << " in " << std::hex << ts;
    }
}

// Every resolution is combined with every signature. They range from short bars such as 3/16
// (0x1003) to 25/8 (0x0819), which has more eighths than the bar structure has beat entries.
INSTANTIATE_TEST_SUITE_P(Signatures, OddBars,
                         ::testing::Combine(::testing::ValuesIn(Resolutions),
                                            ::testing::Values(0x1003, 0x1007, 0x2005, 0x0102, 0x0103, 0x0205,
                                                              0x0206, 0x040C, 0x040D, 0x080F, 0x1011, 0x0819)));

TEST(BarNotesTables, BrokenBarInfoTablesFallBackToTheSignature)
{
    TResolution resolution(96);
    TBarInfoObject info;
    info.BeatCount = 11;   // twelve beats of 0 ticks
    info.GroupCount = 4;
    TBarStructObject s;
    s.Reset();
    TBarNotes bar(V(), nullptr, 0, 384, 1);
    // The zero-length beats cannot add up to the bar, so the tables are rebuilt from 4/4 as four
    // beats of 96.
    bar.PrepareBar(0, 0, &s, &info, 24, 2, 0x0404);
    EXPECT_EQ(bar.BeatCount(), 4);
    EXPECT_EQ(bar.BeatLength, 96);
    bar.LocateBeat(383);
    EXPECT_EQ(bar.BeatIndex, 3);
    // Tick 384 is already the bar end, yet it stays on the last beat, 3, instead of giving an
    // index of 4.
    bar.LocateBeat(384);
    EXPECT_EQ(bar.BeatIndex, 3);
    EXPECT_EQ(bar.BeatFloor(300), 288);

    // Tables that describe the bar are taken as they are.
    info.BeatTable = {};
    info.GroupTable = {};
    info.BeatTable[0] = 144;
    info.BeatTable[1] = 144;
    info.BeatTable[2] = 96;
    // The count fields hold the last index, not the number of entries: 2 means three beats, and a
    // group count of 0 means one group. The beats 144 + 144 + 96 add up to the bar's 384, so the
    // table is accepted and the third beat starts at 288.
    info.BeatCount = 2;
    info.GroupTable[0] = 384;
    info.GroupCount = 0;
    bar.PrepareBar(0, 0, &s, &info, 24, 2, 0x0404);
    EXPECT_EQ(bar.BeatCount(), 3);
    EXPECT_EQ(bar.BeatStartOf(2), 288);
}

TEST(BarNotesTables, AZeroTimeSignatureReadsAsFourFour)
{
    TResolution resolution(96);
    TBarNotes bar(V(), nullptr, 0, 384, 1);
    // Structure and bar info may both be null; the beats then come from the signature alone.
    bar.PrepareBar(0, 0, nullptr, nullptr, 24, 2, 0);
    EXPECT_EQ(bar.TimeSignature, 0x0404);
    EXPECT_EQ(bar.BeatCount(), 4);
}

TEST(BarStruct, ResetClearsAllTwelveBeatsAndEveryGroup)
{
    TBarStructObject s;
    // Every field gets a mark first, so that an entry Reset leaves out would show up.
    s.Beats.fill(bmEighthTriplets);
    s.Groups.fill(gmQuarterTriplets);
    s.BarWord = bwHalfTriplets;
    s.Reset();
    for (uint32_t beat : s.Beats)
        EXPECT_EQ(beat, bmUntouched);
    for (uint32_t group : s.Groups)
        EXPECT_EQ(group, bmUntouched);
    EXPECT_EQ(s.BarWord, bmUntouched);
    // Indexes past the tables land on their last entries.
    s.Beat(40) = 7;
    EXPECT_EQ(s.Beats[11], 7u);
    s.Group(-3) = 9;
    EXPECT_EQ(s.Groups[0], 9u);
}

TEST(BarStruct, BeatKindsFollowTheMarks)
{
    TResolution resolution(96);
    TBarStructObject s;
    s.Reset();
    TBarNotes bar(V(), nullptr, 0, 384, 1);
    bar.PrepareBar(0, 0, &s, nullptr, 24, 2, 0x0404);
    EXPECT_EQ(bar.BeatKindAt(0), bkPlain);
    // The mark is set after PrepareBar and still seen, so the bar reads the structure it was given
    // and does not copy it. The structure has to outlive the bar's use of it.
    s.Beat(1) = bmEighthTriplets;
    EXPECT_EQ(bar.BeatKindAt(100), bkEighthTriplets);
    s.Beat(2) = bmKind15;
    EXPECT_EQ(bar.BeatKindAt(200), bkKind15);
    // A group mark outranks the marks of its beats: beat 2 still holds bmKind15, but group 1
    // covers ticks 192 to 383 and wins. LocateBeat then treats the whole group as one beat of 192
    // ticks.
    s.Group(1) = gmQuarterTriplets;
    EXPECT_EQ(bar.BeatKindAt(200), bkQuarterTriplets);
    bar.LocateBeat(200);
    EXPECT_EQ(bar.BeatLength, 192);
    EXPECT_EQ(bar.GroupStart, 192);
    // The bar word outranks groups and beats, and the located beat becomes the full bar of 384
    // ticks.
    s.BarWord = bwHalfTriplets;
    EXPECT_EQ(bar.BeatKindAt(0), bkHalfTriplets);
    bar.LocateBeat(0);
    EXPECT_EQ(bar.BeatLength, 384);
}

TEST(BarNotesTables, GroupCrossingIsJudgedOnInnerBoundaries)
{
    TResolution resolution(96);
    TBarNotes bar(V(), nullptr, 0, 384, 1);
    bar.PrepareBar(0, 0, nullptr, nullptr, 24, 2, 0x0404);
    // The arguments are a start and a length. 96 + 192 ends at 288 and passes the group boundary
    // at 192. The other two only touch a boundary with their start or end, which is no crossing.
    EXPECT_TRUE(bar.GroupCrossed(96, 192));
    EXPECT_FALSE(bar.GroupCrossed(0, 192));
    EXPECT_FALSE(bar.GroupCrossed(192, 192));
}

// ---- Ties across the bar line ----

TEST(TieDecision, OneRuleForBothSidesOfTheBarLine)
{
    for (int q : Resolutions) {
        TResolution resolution(q);
        const int32_t s = q / 4, e = q / 2, t = q / 8, sf = q / 16;
        struct Row { int32_t Overrun; int32_t Next; bool Tied; };
        // At 96 ticks an overrun of 24, a sixteenth, is dropped when Next is -1 or 48 but tied
        // when it is 24, while 25 is tied even with Next at -1. Short overruns thus need a close
        // next note: 12 is tied with 24 and dropped with 192.
        const Row rows[] = {
            {0, -1, false},        {t, -1, false},      {t, s, true},        {s, -1, false},
            {s + 1, -1, true},     {s, e, false},       {s, e - s, true},    {sf, 0, false},
            {sf + 1, s, true},     {2 * q, -1, true},   {t, 2 * q, false},
        };
        for (const Row &row : rows)
            EXPECT_EQ(V().TieCrossesBarLine(row.Overrun, row.Next), row.Tied)
                << q << ": overrun " << row.Overrun << ", next " << row.Next;
    }
}

TEST_P(BarNotes, AnArrivingTieAlwaysHasItsLeavingTie)
{
    // Overruns from a tick to a half note, the next note at several distances.
    for (int32_t overrun = 1; overrun <= 2 * P; overrun += std::max(P / 16, 1)) {
        for (int32_t next : {P / 4, P / 2, P}) {
            std::vector<TNoteSpec> notes = {{3 * P, 4 * P + overrun, 60}, {4 * P + overrun + next, 6 * P, 62}};
            auto bars = BuildBars(0x0404, notes, nullptr, TOptions{.Bars = 2, .Stems = false});
            const TBarNotes &first = *bars[0].Notes;
            const TBarNotes &second = *bars[1].Notes;
            bool leaving = false, arriving = false;
            for (int i = 0; i < first.Count(); ++i)
                leaving |= first.Item(i)->Key == 60 && first.Item(i)->HasFlag(nfTiedToNext) &&
                           first.Item(i)->EndTick == first.BarEnd - 1;
            for (int i = 0; i < second.Count(); ++i)
                arriving |= second.Item(i)->Key == 60 && second.Item(i)->HasFlag(nfTiedFromPrevious);
            // Only agreement is checked, not whether a tie exists: a tie drawn from one side alone
            // would hang in the air at the bar line.
            EXPECT_EQ(leaving, arriving) << "overrun " << overrun << ", next " << next;
        }
    }
}

TEST_P(BarNotes, OnlyANoteThatLeavesTiedIsCarriedInTied)
{
    // 60 still sounds at the bar line, but 62 cut it off before.
    auto bars = BuildBars(0x0404, ParseNotes("3+2:60 7/2+1:62"), nullptr, TOptions{.Bars = 2, .Stems = false});
    // 62 starts at 3 1/2 quarters and ends 60 there. Only 62 reaches the bar line, and it runs an
    // eighth past it, enough for a tie.
    EXPECT_FALSE(bars[0].Notes->LeavesTie(60));
    EXPECT_TRUE(bars[0].Notes->LeavesTie(62));
    const TBarNotes &second = *bars[1].Notes;
    for (int i = 0; i < second.Count(); ++i) {
        if (second.Item(i)->HasFlag(nfTiedFromPrevious)) {
            EXPECT_EQ(second.Item(i)->Key, 62);
        }
    }
}

// ---- Edge cases of building ----

TEST_P(BarNotes, AShortNoteSnappedOntoTheBarEndStaysInTheBar)
{
    // A thirty-second on the bar's last thirty-second rounds to the bar end.
    auto bars = BuildBars(0x0404, ParseNotes("31/8+1/8:60"), nullptr);
    TBarNotes &bar = *bars[0].Notes;
    const TNoteItem *note = nullptr;
    for (int i = 0; i < bar.Count(); ++i)
        if (!bar.Item(i)->HasFlag(nfHidden))
            note = bar.Item(i);
    ASSERT_NE(note, nullptr);
    // At 96 ticks the start 372 rounds to 384, where no item of this bar can stand. The note is
    // put on the last sixteenth instead, 360, and ends on the bar's last tick, 383.
    EXPECT_EQ(note->Tick, 4 * P - P / 4);
    EXPECT_EQ(note->EndTick, 4 * P - 1);
    EXPECT_TRUE(WellFormed(bar));
}

TEST_P(BarNotes, ANoteSnappedOntoTheBarEndThatSoundsOnIsLeftToTheNextBar)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    bar.PrepareBar(0, 0, nullptr, nullptr, P / 4, 2, 0x0404);
    bar.NoteOn(60, 3 * P, nullptr, 0, 0, nullptr, false);
    bar.NoteOn(62, 4 * P - P / 16, nullptr, 0, 0, nullptr, false);
    TNoteItem *open = nullptr;
    // The result is true while the item is null: the bar remembers 62 as sounding but has written
    // nothing for it. Callers must test the pointer as well as the result.
    EXPECT_TRUE(bar.FindOpenItem(4 * P, 62, false, open));
    EXPECT_EQ(open, nullptr);
    bar.NoteOff(4 * P - P / 16 + 1, true, true, true, 60, nullptr, false);
    bar.CloseNote(62, 5 * P, true, false, nullptr, nfNoteStart, false);
    bar.FillRestsTo(0, 4 * P, nullptr);
    bar.CloseBar(nullptr, false);
    // The two items before 60 fill the first three quarters. 60 itself still counts as a full
    // quarter, because its end at 379 of 384 (at 96 ticks) rounds to the bar end.
    ASSERT_EQ(bar.Count(), 3);
    for (int i = 0; i < bar.Count(); ++i)
        EXPECT_NE(bar.Item(i)->Key, 62);
    EXPECT_EQ(bar.Item(2)->Key, 60);
    EXPECT_EQ(bar.Item(2)->ValueCode, vcQuarter);
    EXPECT_TRUE(WellFormed(bar));
}

TEST_P(BarNotes, AnEndSnappedToACoarserUnitStaysAfterTheStart)
{
    // Ends round to quarters (NoteBest 0): a short note inside a beat would end before it starts.
    auto bars = BuildBars(0x0404, ParseNotes("5/4+1/8:60 7/4+1/8:62"), nullptr, TOptions{.UnitKind = 0});
    TBarNotes &bar = *bars[0].Notes;
    // EndTick is the last tick that belongs to the item, so an item of one tick has its end equal
    // to its start and is still valid.
    for (int i = 0; i < bar.Count(); ++i)
        EXPECT_GT(bar.Item(i)->EndTick, bar.Item(i)->Tick - 1) << i;
    EXPECT_TRUE(WellFormed(bar));
}

TEST_P(BarNotes, ANoteOnAfterTheBarAddsNothing)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    bar.PrepareBar(0, 0, nullptr, nullptr, P / 4, 2, 0x0404);
    // The bar end is exclusive: a note at exactly 4 * P belongs to the next bar, and no rest is
    // written for it either.
    bar.NoteOn(60, 4 * P, nullptr, 0, 0, nullptr, false);
    EXPECT_EQ(bar.Count(), 0);
}

TEST_P(BarNotes, TwoNotesAtOneTickCloseTogetherAndARepeatedNoteOnIsOneItem)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    bar.PrepareBar(0, 0, nullptr, nullptr, P / 4, 2, 0x0404);
    bar.NoteOn(60, 0, nullptr, 0, 0, nullptr, false);
    bar.NoteOn(64, 0, nullptr, 0, 0, nullptr, false);
    bar.NoteOn(64, 0, nullptr, 0, 0, nullptr, false);
    ASSERT_EQ(bar.Count(), 2);
    EXPECT_EQ(bar.Item(0)->Key, 64);
    EXPECT_EQ(bar.Item(1)->Key, 60);
    // One call ends both notes of the chord, each on the tick before the given one, as end ticks
    // are inclusive.
    bar.NoteOff(P, true, true, true, 60, nullptr, false);
    EXPECT_EQ(bar.Item(0)->EndTick, P - 1);
    EXPECT_EQ(bar.Item(1)->EndTick, P - 1);
}

TEST_P(BarNotes, ANoteEndingAThirtySecondAfterTheBarIsCutWithoutATie)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    bar.PrepareBar(0, 0, nullptr, nullptr, P / 4, 2, 0x0404);
    bar.NoteOn(60, 3 * P, nullptr, 0, 0, nullptr, false);
    // The overrun is an eighth of a quarter with no note after it, one of the untied rows in the
    // tie decision above.
    bar.CloseNote(60, 4 * P + P / 8, true, false, nullptr, nfNoteStart, false);
    bar.CloseBar(nullptr, false);
    ASSERT_EQ(bar.Count(), 3);
    EXPECT_EQ(bar.Item(2)->EndTick, 4 * P - 1);
    EXPECT_FALSE(bar.Item(2)->HasFlag(nfTiedToNext));
}

// ---- Cursor and queries ----

TEST_P(BarNotes, AnEmptyBarHasNoCursor)
{
    TBarNotes bar(V(), nullptr, 0, 4 * P, 1);
    EXPECT_EQ(bar.First(), nullptr);
    EXPECT_EQ(bar.Index(), -1);
    EXPECT_EQ(bar.CurrentTick(), 4 * P);
    EXPECT_EQ(bar.CurrentValueCode(), vcQuarter);
    EXPECT_EQ(bar.CurrentLengthOrQuarter(), P);
    EXPECT_EQ(bar.CurrentEnd(), -1);
    EXPECT_EQ(bar.NextTick(), -1);
    EXPECT_EQ(bar.ValueCodeIn(0, 4 * P), vcQuarter);
    EXPECT_EQ(bar.Prev(), 4 * P);
    int32_t shift = 0;
    EXPECT_EQ(bar.ChordSize(0, shift), -1);
}

TEST_P(BarNotes, TheCursorWalksTheItems)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+1:60 0+1:64 1+1:62 2+2:65"), nullptr, TOptions{.Stems = false});
    TBarNotes &bar = *bars[0].Notes;
    ASSERT_EQ(bar.Count(), 4);
    // First sets the cursor to item 0, and the queries below depend on it. NextTick gives P,
    // passing over the second chord note at tick 0.
    ASSERT_NE(bar.First(), nullptr);
    EXPECT_EQ(bar.NextTick(), P);
    int32_t shift = 0;
    // The result is one less than the number of notes: 1 for this chord of two, and -1 for the
    // empty bar above.
    EXPECT_EQ(bar.ChordSize(0, shift), 1);
    EXPECT_EQ(bar.ValueCodeIn(P, 4 * P), vcQuarter);
    EXPECT_EQ(bar.ValueCodeIn(2 * P, 4 * P), vcHalf);
    // Next moves by item, not by tick, so it takes two steps to leave the chord.
    bar.Next();
    bar.Next();
    EXPECT_EQ(bar.CurrentTick(), P);
    EXPECT_EQ(bar.CurrentSpan(), P - 1);
    EXPECT_EQ(bar.Prev(), 0);
    EXPECT_TRUE(bar.SetIndex(3));
    // A refused index leaves the cursor where it was, on item 3.
    EXPECT_FALSE(bar.SetIndex(4));
    EXPECT_FALSE(bar.SetIndex(-1));
    EXPECT_EQ(bar.Index(), 3);
    // Running off the end sets the index to -1 but keeps Current on the last item, so the index
    // tells whether the walk is over.
    EXPECT_EQ(bar.Next(), nullptr);
    EXPECT_EQ(bar.Index(), -1);
    EXPECT_EQ(bar.Current, bar.Item(3));
}

TEST_P(BarNotes, QueriesFindRestsKeysAndOpenNotes)
{
    auto bars = BuildBars(0x0404, ParseNotes("1+1:60 1+1:67 3+1:62"), nullptr, TOptions{.Stems = false});
    TBarNotes &bar = *bars[0].Notes;
    EXPECT_NE(TBarNotes::FindRestAt(bar, 0, vcQuarter), nullptr);
    // The value code must match too: a quarter rest at the tick is not found as a half.
    EXPECT_EQ(TBarNotes::FindRestAt(bar, 0, vcHalf), nullptr);
    EXPECT_NE(TBarNotes::FindRestAt(bar, 2 * P, vcQuarter), nullptr);
    EXPECT_EQ(bar.HighestKeyIn(bar, P, P), StepOf(67));
    EXPECT_EQ(bar.LowestKeyIn(bar, P, P), StepOf(60));
    // The last argument is a length, so this range stops before the notes at P. With no note
    // inside, the results are the opposite extremes, 0 for the highest and 127 for the lowest, and
    // any real key replaces them in a comparison.
    EXPECT_EQ(bar.HighestKeyIn(bar, 0, P), 0);
    EXPECT_EQ(bar.LowestKeyIn(bar, 0, P), 127);

    TBarNotes open(V(), nullptr, 0, 4 * P, 1);
    open.PrepareBar(0, 0, nullptr, nullptr, P / 4, 2, 0x0404);
    open.NoteOn(60, P, nullptr, 0, 0, nullptr, false);
    TNoteItem *item = nullptr;
    EXPECT_TRUE(open.FindOpenItem(2 * P, 60, false, item));
    EXPECT_EQ(item, open.Item(1));
    // A note does not count as open at its own start tick, only later.
    EXPECT_FALSE(open.FindOpenItem(P, 60, false, item));
    EXPECT_FALSE(open.FindOpenItem(2 * P, 61, false, item));
    TBarNotes::ClearTieMark(bar, P, 60);
}

TEST(BarNotesAttributes, APrecedingRestOrSingleNoteCountsAsATiedRest)
{
    TResolution resolution(96);
    auto bars = BuildBars(0x0404, ParseNotes("0+1:60 2+1:62"), nullptr, TOptions{.Stems = false});
    TBarNotes &bar = *bars[0].Notes;
    ASSERT_EQ(bar.Count(), 4);
    // The items are note 60, a rest, note 62 and a rest. Only index 2 has a rest before it at
    // first.
    EXPECT_FALSE(bar.PrevIsTiedRest(1));
    EXPECT_TRUE(bar.PrevIsTiedRest(2));
    EXPECT_FALSE(bar.PrevIsTiedRest(3));
    TNotenAttribut attr;
    attr.Single = true;
    // The item only points to the attribute, so attr must live as long as the queries read it.
    // With Single set, note 62 now counts like a rest for the item after it.
    bar.Item(2)->NoteAttr = &attr;
    EXPECT_TRUE(bar.PrevIsTiedRest(3));
    // A rest marked as standing inside a beam no longer counts.
    bar.Item(1)->Flags |= nfRestInBeam;
    EXPECT_FALSE(bar.PrevIsTiedRest(2));
}

// ---- Pattern fillers ----

TEST(BarNotesFillers, PatternSymbolsFillTheBar)
{
    TResolution resolution(96);
    struct Row { char Symbol; uint16_t Signature; int Count; uint8_t Code; int32_t Length; };
    // The value code does not tell the length here: 'q' has the code of a half but fills all 384
    // ticks, and 'p' keeps the quarter code for beats of 48 under 6/8. 's' writes eighths, 8 in
    // 4/4 and 6 in 6/8. An unknown symbol adds nothing.
    const Row rows[] = {{'n', 0x0404, 1, vcBarFiller, 384}, {'o', 0x0403, 1, vcBarFiller, 288},
                        {'q', 0x0404, 1, vcHalf, 384},      {'p', 0x0404, 4, vcQuarter, 96},
                        {'p', 0x0806, 6, vcQuarter, 48},    {'s', 0x0404, 8, vcDottedQuarter, 48},
                        {'s', 0x0806, 6, vcDottedQuarter, 48}, {'x', 0x0404, 0, 0, 0}};
    for (const Row &row : rows) {
        const int32_t length = BarTicks(row.Signature);
        TBarNotes bar(V(), nullptr, 0, length, 1);
        bar.AddDefaultContent(row.Symbol, row.Signature);
        ASSERT_EQ(bar.Count(), row.Count) << row.Symbol;
        if (row.Count == 0)
            continue;
        EXPECT_EQ(bar.Item(0)->ValueCode, row.Code) << row.Symbol;
        EXPECT_EQ(bar.Item(0)->Length() + 1, row.Length) << row.Symbol;
        EXPECT_TRUE(bar.Item(0)->HasFlag(nfNoHitTest));
        EXPECT_EQ(bar.Item(0)->Key, 0);
    }
}

}  // namespace

namespace {

TEST(BarNotesAttributes, AccessorsReadTheCachedNoteAttribute)
{
    TNoteItem item(60, 0, 0, 95, vcQuarter, nfNoteStart, 0, 0);
    // An item without an attribute must give defaults instead of following the null pointer.
    EXPECT_EQ(ItemTabRow(item, 4), 1);
    EXPECT_FALSE(ItemChgDir(item));
    EXPECT_EQ(ItemSign(item), 0);
    TNotenAttribut attr;
    item.NoteAttr = &attr;
    struct Row { uint8_t Tab; int Expected; };
    // With 4 as the second argument, values 0 to 3 fall in row 1, 4 to 6 in row 2, and from 7 on
    // in row 3.
    for (const Row &row : {Row{0, 1}, Row{3, 1}, Row{4, 2}, Row{6, 2}, Row{7, 3}, Row{32, 3}}) {
        attr.Tab = row.Tab;
        EXPECT_EQ(ItemTabRow(item, 4), row.Expected) << int(row.Tab);
    }
    // The attribute changes after it was linked, and the accessors see the new values because they
    // read through the pointer.
    attr.ChgDir = true;
    attr.Sign = 1;
    attr.xDelta = -7;
    attr.Single = true;
    EXPECT_TRUE(ItemChgDir(item));
    EXPECT_EQ(ItemSign(item), 1);
    EXPECT_EQ(ItemXDelta(item), -7);
    EXPECT_TRUE(ItemSingle(item));
}

}  // namespace
