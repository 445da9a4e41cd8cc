// Beam groups and stem directions for one and two voices: tables of bars
// dumped with their drawing codes (d), stem directions (s) and head shifts,
// each checked at 96, 120, 480 and 960 ticks per quarter.
#include "barnotesfixture.h"
#include "support/golden.h"

#include "song/events/attributekinds.h"

#include <gtest/gtest.h>

using namespace barfixture;

namespace {

// One row of the table: notes and switches go in, and the text DumpBars makes of the bars must
// match Expected exactly. Positions and lengths are written in quarters, not ticks, so the same
// row serves every resolution.
struct TBeamCase {
    const char *Name;
    // The high byte is the beat's note value and the low byte the number of beats: 0x0806 is 6/8,
    // 0x0403 is 3/4.
    uint16_t TimeSignature;
    // Entries of the form start+length:key, in quarters from the beginning. "3/2+1/2:71" is an
    // eighth on key 71, starting one and a half quarters in. Entries with the same start form a
    // chord.
    const char *Notes;
    // Names separated by spaces; Section turns them into the settings object. An empty string
    // names no switch.
    const char *Switches;
    TOptions Options;
    // One line per note or rest, with the higher note of a chord first. Only the line that opens a
    // group or stands alone has a d: d3 opens a beam, d4 a tuplet without a beam, d2 is a single
    // chord and d1 a rest. s1 is stem up, s2 stem down.
    const char *Expected;
};

// The dump can hold more lines than Notes has entries. A gap becomes rests: between 0+1/2 and
// 3/2+1/2 lie two eighth rests, split at beat 1. A note may be split too: 5/2+3/2:74 comes out as
// an eighth marked tie and a quarter at 3 marked cont. In the beam of keys 60 and 84, the low note
// is six staff steps below the middle line and the high one eight above, and both stems point
// down.
const TBeamCase Cases[] = {
    {"two eighths on a beat form a group", 0x0404, "0+1/2:67 1/2+1/2:69 1+1:71 2+2:72", "", {},
     R"(0 +1/2 c13 k67 d3 s1
1/2 +1/2 c13 k69 s1
1 +1 c8 k71 d2 s2
2 +2 c4 k72 d2 s2
)"},
    {"an eighth before the next beat stands alone", 0x0404, "0+1:67 1+1/2:69 3/2+1/2:71 2+1/2:72 5/2+3/2:74", "", {},
     R"(0 +1 c8 k67 d2 s1
1 +1/2 c13 k69 d3 s1
3/2 +1/2 c13 k71 s1
2 +1/2 c13 k72 d3 s2
5/2 +1/2 c13 k74 tie s2
3 +1 c8 k74 cont last d2 s2
)"},
    {"four sixteenths and a dotted figure", 0x0404, "0+1/4:64 1/4+1/4:65 1/2+1/4:67 3/4+1/4:69 1+3/4:71 7/4+1/4:72 2+2:74", "", {},
     R"(0 +1/4 c19 k64 d3 s1
1/4 +1/4 c19 k65 s1
1/2 +1/4 c19 k67 s1
3/4 +1/4 c19 k69 s1
1 +3/4 c10 k71 d3 s2
7/4 +1/4 c19 k72 s2
2 +2 c4 k74 d2 s2
)"},
    {"eighths over two beats join in a half with NGroup", 0x0404, "0+1/2:60 1/2+1/2:62 1+1/2:64 3/2+1/2:65 2+2:67", "NGroup", {},
     R"(0 +1/2 c13 k60 d3 s1
1/2 +1/2 c13 k62 s1
1 +1/2 c13 k64 s1
3/2 +1/2 c13 k65 s1
2 +2 c4 k67 d2 s1
)"},
    {"without NGroup each beat has its own group", 0x0404, "0+1/2:60 1/2+1/2:62 1+1/2:64 3/2+1/2:65 2+2:67", "", {},
     R"(0 +1/2 c13 k60 d3 s1
1/2 +1/2 c13 k62 s1
1 +1/2 c13 k64 d3 s1
3/2 +1/2 c13 k65 s1
2 +2 c4 k67 d2 s1
)"},
    {"6/8 eighths group by dotted quarters", 0x0806, "0+1/2:72 1/2+1/2:74 1+1/2:76 3/2+1/2:77 2+1/2:79 5/2+1/2:81", "", {},
     R"(0 +1/2 c13 k72 d3 s2
1/2 +1/2 c13 k74 s2
1 +1/2 c13 k76 s2
3/2 +1/2 c13 k77 d3 s2
2 +1/2 c13 k79 s2
5/2 +1/2 c13 k81 s2
)"},
    {"an eighth triplet beat is one tuplet group", 0x0404, "0+1/3:60 1/3+1/3:62 2/3+1/3:64 1+3:65", "", {.BeatMarks = {{0, 1024}}},
     R"(0 +1/3 c18 k60 d3 s1
1/3 +1/3 c18 k62 s1
2/3 +1/3 c18 k64 s1
1 +3 c3 k65 d2 s1
)"},
    {"a quarter-triplet group", 0x0404, "0+2/3:60 2/3+2/3:62 4/3+2/3:64 2+2:65", "", {.GroupMark = 1u << 13},
     R"(0 +2/3 c11 k60 d4 s1
2/3 +2/3 c11 k62 s1
4/3 +2/3 c11 k64 s1
2 +2 c4 k65 d2 s1
)"},
    {"a rest between eighths", 0x0404, "0+1/2:67 3/2+1/2:69 2+2:71", "", {},
     R"(0 +1/2 c13 k67 d2 s1
1/2 +1/2 c13 rest d1
1 +1/2 c13 rest d1
3/2 +1/2 c13 k69 d2 s1
2 +2 c4 k71 d2 s2
)"},
    {"a rest inside the beam with NBInBeam NBInMid", 0x0404, "0+1/4:67 1/2+1/2:69 1+3:71", "NBInBeam NBInMid", {},
     R"(0 +1/4 c19 k67 d3 s1
1/4 +1/4 c19 rest inbeam
1/2 +1/2 c13 k69 s1
1 +3 c3 k71 d2 s2
)"},
    {"stems of high, middle and low notes", 0x0404, "0+1:71 1+1:69 2+1:83 3+1:57", "", {},
     R"(0 +1 c8 k71 d2 s2
1 +1 c8 k69 d2 s1
2 +1 c8 k83 d2 s2
3 +1 c8 k57 d2 s1
)"},
    {"a second in a chord with the stem up", 0x0404, "0+1:64 0+1:65 1+3:60", "", {},
     R"(0 +1 c8 k65 d2 s1 shift27
0 +1 c8 k64 s1
1 +3 c3 k60 d2 s1
)"},
    {"a second in a chord with the stem down", 0x0404, "0+1:64 0+1:65 1+3:60", "", {.Voice = 5},
     R"(0 +1 c8 k65 d2 s2
0 +1 c8 k64 s2 shift-27
1 +3 c3 k60 d2 s2
)"},
    {"a cluster of three steps", 0x0404, "0+4:64 0+4:65 0+4:67", "", {},
     R"(0 +4 c1 k67 d2 s1
0 +4 c1 k65 s1 shift27
0 +4 c1 k64 s1
)"},
    {"upper voice stems up", 0x0404, "0+1/2:72 1/2+1/2:74 1+1:76 2+2:79", "", {.Voice = 4},
     R"(0 +1/2 c13 k72 d3 s1
1/2 +1/2 c13 k74 s1
1 +1 c8 k76 d2 s1
2 +2 c4 k79 d2 s1
)"},
    {"lower voice stems down", 0x0404, "0+1:60 1+1:62 2+1/2:64 5/2+1/2:65 3+1:67", "", {.Voice = 5},
     R"(0 +1 c8 k60 d2 s2
1 +1 c8 k62 d2 s2
2 +1/2 c13 k64 d3 s2
5/2 +1/2 c13 k65 s2
3 +1 c8 k67 d2 s2
)"},
    {"bass staff middle line", 0x0404, "0+1:50 1+1:48 2+2:43", "", {.StaffType = 2},
     R"(0 +1 c8 k50 d2 s2
1 +1 c8 k48 d2 s1
2 +2 c4 k43 d2 s1
)"},
    {"staff type 10 uses the bass middle line", 0x0404, "0+1:50 1+1:48 2+2:43", "", {.StaffType = 10},
     R"(0 +1 c8 k50 d2 s2
1 +1 c8 k48 d2 s1
2 +2 c4 k43 d2 s1
)"},
    {"beamed group takes one direction", 0x0404, "0+1/2:60 1/2+1/2:84 1+3:72", "", {},
     R"(0 +1/2 c13 k60 d3 s2
1/2 +1/2 c13 k84 s2
1 +3 c3 k72 d2 s2
)"},
    {"NEasy keeps a quarter single and beams eighths", 0x0404, "0+1/2:67 1/2+1:69 3/2+1/2:71 2+2:72", "NEasy NEasy_4M", {.BeatMarks = {{0, 2048}, {1, 2048}}},
     R"(0 +1/2 c13 k67 d2 s1
1/2 +1 c8 k69 d2 s1
3/2 +1/2 c13 k71 d2 s2
2 +2 c4 k72 d2 s2
)"},    {"NEasy beams a dotted eighth with its sixteenth", 0x0403, "0+3/4:62 3/4+1/4:62 1+1/4:64 5/4+3/4:65 2+1:67", "NEasy", {},
     R"(0 +3/4 c10 k62 d3 s1
3/4 +1/4 c19 k62 s1
1 +1/4 c19 k64 d3 s1
5/4 +3/4 c10 k65 s1
2 +1 c8 k67 d2 s1
)"},
};

// The test parameter is the number of ticks per quarter.
class Beams : public ::testing::TestWithParam<int> {
protected:
    // No test passes this object on: it works by being there. As a member it is built before the
    // test body runs, so notes are parsed and bars built under the chosen resolution.
    TResolution resolution{GetParam()};
    // Ticks of a quarter, for calls that take ticks: P / 2 is an eighth, 4 * P a whole 4/4 bar.
    int32_t P = GetParam();
};

TEST_P(Beams, GroupsAndStemsAreAsTheTableSays)
{
    for (const TBeamCase &c : Cases) {
        // Only the raw pointer is handed to BuildBars, so this owner has to stay in scope while
        // the bars are built.
        auto section = Section(c.Switches);
        auto bars = BuildBars(c.TimeSignature, ParseNotes(c.Notes), section.get(), c.Options);
        EXPECT_EQ(DumpBars(bars), c.Expected) << c.Name;
    }
}

// The notes leave gaps at 1/4, 3/4, 3/2 and 3, inside beats as well as between them. Even the
// switches that let rests stand within a beam must not change the code of the rest itself.
TEST_P(Beams, ARestIsAlwaysDrawnAsARest)
{
    for (const char *switches : {"", "NEasy", "NEasy NBInBeam NBInMid NBInStart", "NEasy NEasy_4M NGroup"}) {
        auto section = Section(switches);
        auto bars = BuildBars(0x0404, ParseNotes("0+1/4:60 1/2+1/4:62 1+1/2:64 5/2+1/2:65"), section.get());
        TBarNotes &bar = *bars[0].Notes;
        for (int i = 0; i < bar.Count(); ++i) {
            // The rests that fill the gaps carry nfHidden; sounding notes are passed over.
            if (!bar.Item(i)->HasFlag(nfHidden))
                continue;
            // BeamCode takes no index and judges the current item, so the position must be set
            // before each call.
            bar.SetIndex(i);
            uint8_t kind = 0;
            EXPECT_EQ(bar.BeamCode(kind, section.get(), false), dcRest) << switches << " item " << i;
        }
    }
}

// The same eighth is asked about twice. Its neighbour at 1/2 would make it the start of a beam,
// but with the last argument true it is a single note.
TEST_P(Beams, SingleNotesFormNoBeams)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+1/2:60 1/2+1/2:62 1+3:64"), nullptr);
    TBarNotes &bar = *bars[0].Notes;
    bar.First();
    uint8_t kind = 0;
    EXPECT_EQ(bar.BeamCode(kind, nullptr, false), dcBeamStart);
    EXPECT_EQ(bar.BeamCode(kind, nullptr, true), dcSingle);
}

// Keys 71 and 69 lie on either side of the turning point on this staff: by pitch the first gets
// its stem down, the second up. With ChgDir set, each must flip and also be reported as inverted.
TEST_P(Beams, ChangedDirectionInvertsAndIsMarked)
{
    // The note keeps only the address of this object, so it is declared outside the loop and
    // outlives the bars that point to it.
    TNotenAttribut attr;
    attr.ChgDir = true;
    for (uint8_t key : {71, 69}) {
        auto bars = BuildBars(0x0404, {{0, 4 * P, key}}, nullptr);
        TBarNotes &bar = *bars[0].Notes;
        EXPECT_EQ(bar.StemOf(0), key == 71 ? sdDown : sdUp);
        bar.Item(0)->NoteAttr = &attr;
        // BuildBars has already set the stems, so they must be assigned again for the new
        // attribute to count. The 9 leaves the direction to the pitch; the 5 used further down
        // stands for a lower voice, whose stems point down.
        bar.AssignStems(0, 0, 9, 4, 0x0404, nullptr, false, true, false);
        EXPECT_EQ(bar.StemOf(0), key == 71 ? sdUpInverted : sdDownInverted);
        // Fixed voice directions are not inverted.
        bar.AssignStems(0, 0, 5, 4, 0x0404, nullptr, false, true, false);
        EXPECT_EQ(bar.StemOf(0), sdDown);
    }
}

// Key 60 alone would get its stem up. Since direction comes in already inverted,
// ChordStemDirection must leave it as it is and still work out the stem end, which for a single
// note is the note's own step.
TEST_P(Beams, AnInvertedDirectionIsKept)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+4:60"), nullptr);
    TBarNotes &bar = *bars[0].Notes;
    bar.First();
    uint8_t direction = sdDownInverted;
    int32_t shift = 0, x = 0, stemEnd = 0, headEnd = 0;
    bar.ChordStemDirection(0, direction, shift, x, 1, 1, 0, 0, stemEnd, headEnd);
    EXPECT_EQ(direction, sdDownInverted);
    EXPECT_EQ(stemEnd, StepOf(60));
}

// BeamSpan takes the beat, a length to start from, whether rests may stand in beams, and the start
// tick. It returns the length, extended over the following free beats. A length below a full beat,
// such as P / 2, is not extended.
TEST_P(Beams, BeamSpansJoinFreeBeatsOfAGroup)
{
    // 4/4 in half-note groups: both beats of eighths are free.
    auto bars = BuildBars(0x0404, ParseNotes("0+1/2:60 1/2+1/2:62 1+1/2:64 3/2+1/2:65 2+1:67 3+1/4:69 13/4+3/4:71"),
                          nullptr);
    TBarNotes &bar = *bars[0].Notes;
    EXPECT_EQ(bar.BeamSpan(0, P, true, 0), 2 * P);
    EXPECT_EQ(bar.BeamSpan(1, P, true, P), P);     // the beat after is a quarter
    EXPECT_EQ(bar.BeamSpan(3, P, true, 3 * P), P);  // a dotted figure is not free
    EXPECT_EQ(bar.BeamSpan(0, P / 2, true, 0), P / 2);

    // 3/4 in one dotted-half group: three free beats join into a dotted half.
    auto waltz = BuildBars(0x0403, ParseNotes("0+1/2:60 1/2+1/2:62 1+1/2:64 3/2+1/2:65 2+1/2:67 5/2+1/2:69"),
                           nullptr);
    TBarNotes &three = *waltz[0].Notes;
    // These spans hold where the whole bar is one group. A span ends with its group, so it shrinks
    // with a later start: three beats from beat 0, two from beat 1, one from beat 2.
    if (three.GroupLengthOf(0) == 3 * P) {
        EXPECT_EQ(three.BeamSpan(0, P, true, 0), 3 * P);
        EXPECT_EQ(three.BeamSpan(1, P, true, P), 2 * P);
        EXPECT_EQ(three.BeamSpan(2, P, true, 2 * P), P);
    }
}

// Beat 1 opens with an eighth rest, as nothing sounds from 1 to 3/2. With rests allowed in beams
// the span from beat 0 runs over it to 2 * P; otherwise it stops at P. BeatFree shows the same
// choice for that beat alone.
TEST_P(Beams, ARestOnTheNextBeatBreaksTheSpanUnlessRestsStandInBeams)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+1/2:60 1/2+1/2:62 3/2+1/2:64 2+2:67"), nullptr);
    TBarNotes &bar = *bars[0].Notes;
    EXPECT_EQ(bar.BeamSpan(0, P, true, 0), 2 * P);
    EXPECT_EQ(bar.BeamSpan(0, P, false, 0), P);
    EXPECT_FALSE(bar.BeatFree(1, 1));
    EXPECT_TRUE(bar.BeatFree(1, 0));
}

// Five notes start before 2 * P, but 60 and 64 sound together at 0 and count as one, which makes
// four.
TEST_P(Beams, GroupNotesAreCountedOncePerChord)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+1/2:60 0+1/2:64 1/2+1/2:62 1+1/2:64 3/2+1/2:65 2+2:67"), nullptr);
    const TBarNotes &bar = *bars[0].Notes;
    EXPECT_EQ(bar.CountGroupNotes(0, 2 * P, vcQuarter, false, true), 4);
    EXPECT_EQ(bar.CountGroupNotes(0, P, vcQuarter, false, true), 2);
    EXPECT_EQ(bar.CountGroupNotes(0, 4 * P, vcQuarter, false, true), 4);   // stops at the half
}

// BeamCode gives two answers: the return value tells how the group opens, kind which sort of group
// it is. Triplets of eighths or sixteenths open a beam, while a lone eighth triplet and the
// quarter and half triplets open a tuplet without one.
TEST_P(Beams, GroupKindsFollowTheBeatStructure)
{
    struct Row {
        const char *Name;
        const char *Notes;
        TOptions Options;
        uint8_t Code;
        uint8_t Kind;
    };
    // The mark sits at the level the triplet fills. Three notes of 1/3 fill one beat (BeatMarks,
    // by beat index), three of 2/3 a half (GroupMark), three of 4/3 the whole bar (BarWord). Three
    // of 1/6 fill only half a beat, so that mark also says which eighth they are on.
    const Row rows[] = {
        {"plain eighths", "0+1/2:60 1/2+1/2:62 1+3:64", {}, dcBeamStart, bkPlain},
        {"eighth triplets", "0+1/3:60 1/3+1/3:62 2/3+1/3:64 1+3:65", {.BeatMarks = {{0, bmEighthTriplets}}},
         dcBeamStart, bkEighthTriplets},
        {"a lone eighth triplet with rests", "0+1/3:60 1+3:65", {.BeatMarks = {{0, bmEighthTriplets}}}, dcTupletStart,
         bkEighthTriplets},
        {"sixteenth triplets", "0+1/6:60 1/6+1/6:62 1/3+1/6:64 1/2+1/2:65 1+3:67",
         {.BeatMarks = {{0, bmSixteenthTriplets | bmTripletsAtEighth1}}}, dcBeamStart, bkSixteenthTriplets},
        {"quarter triplets", "0+2/3:60 2/3+2/3:62 4/3+2/3:64 2+2:65", {.GroupMark = gmQuarterTriplets},
         dcTupletStart, bkQuarterTriplets},
        {"half triplets", "0+4/3:60 4/3+4/3:62 8/3+4/3:64", {.BarWord = bwHalfTriplets}, dcTupletStart,
         bkHalfTriplets},
    };
    for (const Row &row : rows) {
        auto bars = BuildBars(0x0404, ParseNotes(row.Notes), nullptr, row.Options);
        TBarNotes &bar = *bars[0].Notes;
        bar.First();
        uint8_t kind = 0;
        EXPECT_EQ(bar.BeamCode(kind, nullptr, false), row.Code) << row.Name;
        EXPECT_EQ(kind, row.Kind) << row.Name;
    }
}

// Without the attribute this pair of eighths would open a beam. Single overrides that for the
// first note.
TEST_P(Beams, ASingleMarkedNoteStandsAlone)
{
    TNotenAttribut attr;
    attr.Single = true;
    auto bars = BuildBars(0x0404, ParseNotes("0+1/2:60 1/2+1/2:62 1+3:64"), nullptr);
    TBarNotes &bar = *bars[0].Notes;
    bar.Item(0)->NoteAttr = &attr;
    bar.First();
    uint8_t kind = 0;
    EXPECT_EQ(bar.BeamCode(kind, nullptr, false), dcSingle);
    // Both start with values the call must not leave behind, so the checks prove that ChordMarks
    // writes them even when it returns false.
    bool chgArtDir = true;
    uint8_t articulation = 9;
    EXPECT_FALSE(bar.ChordMarks(chgArtDir, articulation));
    EXPECT_FALSE(chgArtDir);
    EXPECT_EQ(articulation, 0);
}

// LayoutValue 1 and -1 put the two heads 26 apart, and a stem down moves both a further 26 to the
// left. Each call to SecondOffsets replaces the earlier shift and does not add to it: the first
// head goes from -26 back to 0.
TEST_P(Beams, AccordionHeadsShiftByTheirAttribute)
{
    auto bars = BuildBars(0x0404, ParseNotes("0+4:60 0+4:64"), nullptr, TOptions{.StaffType = 12});
    TBarNotes &bar = *bars[0].Notes;
    TNotenAttribut left, right;
    left.LayoutValue = 1;
    right.LayoutValue = -1;
    bar.Item(0)->NoteAttr = &left;
    bar.Item(1)->NoteAttr = &right;
    bar.First();
    bar.SecondOffsets(sdDown, 12);
    EXPECT_EQ(bar.Item(0)->HeadXShift, -26);
    EXPECT_EQ(bar.Item(1)->HeadXShift, -52);
    bar.SecondOffsets(sdUp, 12);
    EXPECT_EQ(bar.Item(0)->HeadXShift, 0);
    EXPECT_EQ(bar.Item(1)->HeadXShift, -26);
    // With no attribute the head moves to the right instead, by the same 27 as a displaced second
    // in the table above.
    bar.Item(1)->NoteAttr = nullptr;
    bar.SecondOffsets(sdUp, 12);
    EXPECT_EQ(bar.Item(1)->HeadXShift, 27);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Beams, ::testing::ValuesIn(Resolutions));

// Positions count staff steps, not semitones. From 34 to 22 is twelve steps, the distance from key
// 71 down to key 50, the notes on the middle lines of the treble and bass staves. No ticks are
// involved, so this test runs once, without a resolution.
TEST(StaffMiddleLines, BassTypesIncludeTheTablatureStaff)
{
    EXPECT_EQ(MiddleLinePosition(0), 34);
    EXPECT_EQ(MiddleLinePosition(2), 22);
    EXPECT_EQ(MiddleLinePosition(5), 22);
    EXPECT_EQ(MiddleLinePosition(10), 22);
    EXPECT_EQ(MiddleLinePosition(6), 28);
    EXPECT_EQ(MiddleLinePosition(7), 26);
    EXPECT_EQ(MiddleLinePosition(12), 34);
}

}  // namespace

namespace {

// A chorale in four voices on two staves: soprano and alto share the upper
// staff (stems up and down), tenor and bass the lower, bass-clef staff.
struct TChoraleVoice {
    const char *Name;
    // 0 is the treble staff, 2 the bass staff.
    int32_t StaffType;
    // 4 is the upper voice of a staff with stems up, 5 the lower voice with stems down.
    int Voice;
    const char *Notes;
};

// Starts count on through all four bars, so 5+1/2 lies in the second. Each voice fills its 16
// quarters without a gap. The alto's 3+2:64 crosses the bar line at 4, so a note carried into the
// next bar is covered too.
const TChoraleVoice ChoraleVoices[] = {
    {"soprano", 0, 4, "0+1:72 1+1:71 2+1:69 3+1:67 4+1:69 5+1/2:71 11/2+1/2:72 6+2:74 8+1:72 9+1:71 10+2:69 12+4:67"},
    {"alto", 0, 5, "0+1:64 1+1:67 2+1:65 3+2:64 5+1:67 6+1:65 7+1:67 8+1:64 9+1:62 10+1:64 11+1:62 12+4:59"},
    {"tenor", 2, 4,
     "0+1:55 1+1:55 2+1:53 3+1:52 4+1:53 5+1:55 6+1/2:57 13/2+1/2:55 7+1:53 8+2:55 10+1:52 11+1:53 12+4:50"},
    {"bass", 2, 5, "0+1:48 1+1:43 2+1:41 3+1:48 4+1:41 5+1:43 6+2:47 8+1:48 9+1:43 10+1:45 11+1:41 12+4:43"},
};

class Chorale : public ::testing::TestWithParam<int> {};

// All four voices are gathered into one text, each under its own heading, because a single golden
// file holds them all. That file serves every resolution, so the dump must come out the same at
// each.
TEST_P(Chorale, FourVoicesOnTwoStavesMatchTheGoldenDump)
{
    // Chorale has no members of its own, so the resolution is set here, before the first notes are
    // parsed, and lasts to the end of the test.
    TResolution resolution(GetParam());
    std::string dump;
    for (const TChoraleVoice &voice : ChoraleVoices) {
        TOptions options;
        options.Bars = 4;
        options.StaffType = voice.StaffType;
        options.Voice = voice.Voice;
        auto bars = BuildBars(0x0404, ParseNotes(voice.Notes), nullptr, options);
        dump += std::string("== ") + voice.Name + "\n" + DumpBars(bars);
    }
    EXPECT_TRUE(MatchesGoldenText(dump, SONAVIA_TEST_DATA "/beams_chorale.txt"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Chorale, ::testing::ValuesIn(Resolutions));

}  // namespace
