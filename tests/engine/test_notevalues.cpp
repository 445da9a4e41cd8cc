// Note values, rests and ties: tables of bars in quarters, each checked at
// 96, 120, 480 and 960 ticks per quarter against one expected dump.
#include "barnotesfixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

using namespace barfixture;

namespace {

// Bars are built from short note texts and checked as written values, rests and ties. Each test
// sets a resolution, parses its notes into ticks, has BuildBars lay them out, and then reads the
// result through DumpBars, WellFormed or both. Dumps give positions and lengths in quarters, so
// one expected text serves several resolutions. Simple rhythms are held to exact text in a table,
// a longer melody to a golden file. Irregular input is checked only for whole bars and surviving
// notes, and a jittered line must come out like its exact form at 96.
struct TBarCase {
    const char *Name;
    // The high byte is the denominator and the low byte the numerator: 0x0806 is 6/8, 0x080C is
    // 12/8 and 0x0102 is 2/1.
    uint16_t TimeSignature;
    // Notes are written as start+length:key, separated by spaces, with start and length in
    // quarters and fractions allowed. Starts count from the first bar, not from the bar they fall
    // in: in 4/4, 5+1:62 is the second quarter of bar 2. Equal starts make a chord.
    const char *Notes;
    // Names separated by spaces, some with a value as in Aufte=2; Section turns them into the
    // section the bars are built with.
    const char *Switches;
    TOptions Options;
    // Compared character for character, so a row's text starts right after the opening parenthesis
    // and ends with a line break. Rows of more than one bar have a "bar N" line before each bar.
    const char *Expected;
};

// Several rows come in pairs that differ in one thing, which shows the rule at work. The quarter
// at 1/2 crosses the beat at 1 and becomes two tied eighths, but stays one quarter with NEasy_4M
// and joinable beats. A note from 3 lasting 9/8 runs 1/8 past the 4/4 bar line and is cut there;
// one lasting 5/4 runs 1/4 past it and is tied to a sixteenth in bar 2. When changing a row, look
// at its partner too.
const TBarCase BarCases[] = {
    {"whole note fills 4/4", 0x0404, "0+4:60", "", {.WithBeams = false},
     R"(0 +4 c1 k60
)"},
    {"dotted half fills 3/4", 0x0403, "0+3:60", "", {.WithBeams = false},
     R"(0 +3 c3 k60
)"},
    {"quarter on the second eighth is two tied eighths", 0x0404, "1/2+1:60", "", {.WithBeams = false},
     R"(0 +1/2 c13 rest
1/2 +1/2 c13 k60 tie
1 +1/2 c13 k60 cont last
3/2 +1/2 c13 rest
2 +2 c4 rest
)"},
    {"quarter on the second eighth stays with NEasy_4M in a joinable beat", 0x0404, "1/2+1:60", "NEasy NEasy_4M", {.WithBeams = false, .BeatMarks = {{0, 2048}, {1, 2048}}},
     R"(0 +1/2 c13 rest
1/2 +1 c8 k60
3/2 +1/2 c13 rest
2 +2 c4 rest
)"},
    {"half on the second eighth is cut at the beats", 0x0404, "1/2+2:60", "", {.WithBeams = false},
     R"(0 +1/2 c13 rest
1/2 +1/2 c13 k60 tie
1 +1 c8 k60 cont tie
2 +1/2 c13 k60 cont last
5/2 +1/2 c13 rest
3 +1 c8 rest
)"},
    {"two and a half quarters in 3/4", 0x0403, "0+5/2:60 5/2+1/2:62", "", {.WithBeams = false},
     R"(0 +2 c4 k60 tie
2 +1/2 c13 k60 cont last
5/2 +1/2 c13 k62
)"},
    {"dotted values", 0x0404, "0+3/2:60 3/2+1/2:62 2+3/4:64 11/4+1/4:65 3+1:67", "", {.WithBeams = false},
     R"(0 +1 c8 k60 tie
1 +1/2 c13 k60 cont last
3/2 +1/2 c13 k62
2 +3/4 c10 k64
11/4 +1/4 c19 k65
3 +1 c8 k67
)"},
    {"dotted half on beat 2 of 4/4", 0x0404, "0+1:60 1+3:62", "", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +3 c3 k62
)"},
    {"syncopated half across the middle", 0x0404, "0+1:60 1+2:62 3+1:64", "", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +1 c8 k62 tie
2 +1 c8 k62 cont last
3 +1 c8 k64
)"},
    {"half on beat 2 stays with NEasy_Half", 0x0404, "0+1:60 1+2:62 3+1:64", "NEasy NEasy_Half", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +2 c4 k62
3 +1 c8 k64
)"},
    {"eighth triplets", 0x0404, "0+1/3:60 1/3+1/3:62 2/3+1/3:64 1+2/3:65 5/3+1/3:67 2+2:69", "", {.WithBeams = false, .BeatMarks = {{0, 1024}, {1, 1024}}},
     R"(0 +1/3 c18 k60
1/3 +1/3 c18 k62
2/3 +1/3 c18 k64
1 +2/3 c11 k65
5/3 +1/3 c18 k67
2 +2 c4 k69
)"},
    {"quarter triplets in a group", 0x0404, "0+2/3:60 2/3+2/3:62 4/3+2/3:64 2+2:65", "", {.WithBeams = false, .GroupMark = 1u << 13},
     R"(0 +2/3 c11 k60
2/3 +2/3 c11 k62
4/3 +2/3 c11 k64
2 +2 c4 k65
)"},
    {"swing writes long-short pairs", 0x0404, "0+2/3:60 2/3+1/3:62 1+2/3:64 5/3+1/3:65 2+2:67", "SwingOn", {.WithBeams = false, .BeatMarks = {{0, 2048}, {1, 2048}}},
     R"(0 +3/4 c10 k60
3/4 +1/4 c19 k62
1 +3/4 c10 k64
7/4 +1/4 c19 k65
2 +2 c4 k67
)"},
    {"compound 6/8", 0x0806, "0+1:60 1+1/2:62 3/2+1/2:64 2+1:65", "", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +1/2 c13 k62
3/2 +1/2 c13 k64
2 +1 c8 k65
)"},
    {"compound 6/8 across the beat", 0x0806, "0+1/2:60 1/2+3/2:62 2+1:64", "", {.WithBeams = false},
     R"(0 +1/2 c13 k60
1/2 +1 c8 k62 tie
3/2 +1/2 c13 k62 cont last
2 +1 c8 k64
)"},
    {"12/8 bar", 0x080C, "0+1/2:60 1/2+1:62 3/2+3/2:64 3+3:65", "", {.WithBeams = false},
     R"(0 +1/2 c13 k60
1/2 +1 c8 k62
3/2 +3/2 c6 k64
3 +3 c3 k65
)"},
    {"5/4 bar", 0x0405, "0+1:60 1+3/2:62 5/2+5/2:64", "", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +1 c8 k62 tie
2 +1/2 c13 k62 cont last
5/2 +1/2 c13 k64 tie
3 +2 c4 k64 cont last
)"},
    {"7/8 bar", 0x0807, "0+1:60 1+1/2:62 3/2+3/2:64 3+1/2:65", "", {.WithBeams = false},
     R"(0 +1 c8 k60
1 +1/2 c13 k62
3/2 +3/2 c6 k64
3 +1/2 c13 k65
)"},
    {"2/2 bar", 0x0202, "0+2:60 2+1:62 3+1:64", "", {.WithBeams = false},
     R"(0 +2 c4 k60
2 +1 c8 k62
3 +1 c8 k64
)"},
    {"chord keys stored high to low", 0x0404, "0+1:60 0+1:64 1+3:67", "", {.WithBeams = false},
     R"(0 +1 c8 k64
0 +1 c8 k60
1 +3 c3 k67
)"},
    {"tie across the bar line", 0x0404, "3+2:60 5+1:62", "", {.Bars = 2, .WithBeams = false},
     R"(bar 1
0 +2 c4 rest
2 +1 c8 rest
3 +1 c8 k60 tie
bar 2
0 +1 c8 k60 from carried
1 +1 c8 k62
2 +2 c4 rest
)"},
    {"overrun by a thirty-second is not tied", 0x0404, "3+9/8:60 5+1:62", "", {.Bars = 2, .WithBeams = false},
     R"(bar 1
0 +2 c4 rest
2 +1 c8 rest
3 +1 c8 k60
bar 2
0 +1 c8 rest
1 +1 c8 k62
2 +2 c4 rest
)"},
    {"short overhang before a close note is tied", 0x0404, "3+5/4:60 17/4+3/4:62", "", {.Bars = 2, .WithBeams = false},
     R"(bar 1
0 +2 c4 rest
2 +1 c8 rest
3 +1 c8 k60 tie
bar 2
0 +1/4 c19 k60 from carried
1/4 +3/4 c10 k62
1 +1 c8 rest
2 +2 c4 rest
)"},
    {"long note over three bars", 0x0403, "1+7:60", "", {.Bars = 3, .WithBeams = false},
     R"(bar 1
0 +1 c8 rest
1 +2 c4 k60 tie
bar 2
0 +3 c3 k60 from tie carried
bar 3
0 +2 c4 k60 from carried
2 +1 c8 rest
)"},
    {"rests: note on the last beat", 0x0404, "3+1:60", "", {.WithBeams = false},
     R"(0 +2 c4 rest
2 +1 c8 rest
3 +1 c8 k60
)"},
    {"rests: five sixteenths before a note", 0x0404, "5/4+3/4:60 2+2:62", "", {.WithBeams = false},
     R"(0 +1 c8 rest
1 +1/4 c19 rest
5/4 +3/4 c10 k60
2 +2 c4 k62
)"},
    {"rests: after a short note", 0x0404, "0+1/4:60 3+1:62", "", {.WithBeams = false},
     R"(0 +1/4 c19 k60
1/4 +3/4 c10 rest
1 +1 c8 rest
2 +1 c8 rest
3 +1 c8 k62
)"},
    {"rests: 6/8 by dotted quarters", 0x0806, "5/2+1/2:60", "", {.WithBeams = false},
     R"(0 +3/2 c6 rest
3/2 +1 c8 rest
5/2 +1/2 c13 k60
)"},
    {"rests: 3/4", 0x0403, "2+1:60", "", {.WithBeams = false},
     R"(0 +2 c4 rest
2 +1 c8 k60
)"},
    {"rests: empty 6/8 bar", 0x0806, "", "", {.WithBeams = false},
     R"(0 +3 c1 rest
)"},
    {"rests: empty 3/4 bar", 0x0403, "", "", {.WithBeams = false},
     R"(0 +3 c1 rest
)"},
    {"rests: 12/8 second half", 0x080C, "0+3:60", "", {.WithBeams = false},
     R"(0 +3 c3 k60
3 +3/2 c6 rest
9/2 +3/2 c6 rest
)"},
    {"rests: in beams with NBInBeam NBInMid", 0x0404, "0+1/4:60 1/2+1/2:62 1+3:64", "NBInBeam NBInMid", {.WithBeams = false},
     R"(0 +1/4 c19 k60
1/4 +1/4 c19 rest inbeam
1/2 +1/2 c13 k62
1 +3 c3 k64
)"},
    {"pickup: note in the last quarter", 0x0404, "3+1:60", "Auft Aufte=2 Auftn=2", {.Bars = 2, .WithBeams = false},
     R"(bar 1
3 +1 c8 k60
bar 2
0 +4 c1 rest
)"},
    {"pickup: empty first bar", 0x0404, "4+4:60", "Auft Aufte=3 Auftn=1", {.Bars = 2, .WithBeams = false},
     R"(bar 1
3 +1 c8 rest
bar 2
0 +4 c1 k60
)"},
    {"pickup: eighth upbeat", 0x0806, "5/2+1/2:60 3+3/2:62", "Auft Aufte=2 Auftn=1", {.Bars = 2, .WithBeams = false},
     R"(bar 1
5/2 +1/2 c13 k60
bar 2
0 +3/2 c6 k62
3/2 +3/2 c6 rest
)"},
    {"rests: a short rest after a note inside a 6/8 beat stands in the beam", 0x0806, "0+1/2:60 1+1/2:62 3/2+3/2:64", "", {.WithBeams = false},
     R"(0 +1/2 c13 k60
1/2 +1/2 c13 rest inbeam
1 +1/2 c13 k62
3/2 +3/2 c6 k64
)"},
    {"rests: a quarter-triplet rest", 0x0404, "0+1/3:60 1+3:62", "", {.WithBeams = false, .BeatMarks = {{0, 1024}}},
     R"(0 +1/3 c18 k60
1/3 +2/3 c11 rest
1 +3 c3 k62
)"},
    {"rests: a quarter-triplet rest split with NSplit3", 0x0404, "0+1/3:60 1+3:62", "NSplit3", {.WithBeams = false, .BeatMarks = {{0, 1024}}},
     R"(0 +1/3 c18 k60
1/3 +1/3 c18 rest
2/3 +1/3 c18 rest
1 +3 c3 k62
)"},
    {"dotted quarter followed by an eighth with NEasy_P4B", 0x0404, "0+3/2:60 3/2+1/2:62 2+2:64", "NEasy NEasy_P4B", {.WithBeams = false},
     R"(0 +3/2 c6 k60
3/2 +1/2 c13 k62
2 +2 c4 k64
)"},
    {"whole note in 2/1", 0x0102, "0+4:60 4+2:62 6+2:64", "", {.WithBeams = false},
     R"(0 +4 c1 k60
4 +2 c4 k62
6 +2 c4 k64
)"},
};

class NoteValues : public ::testing::TestWithParam<int> {};

TEST_P(NoteValues, BarsAreWrittenAsTheTableSays)
{
    // Set before anything is parsed or built, because the same note text gives different ticks at
    // each resolution.
    TResolution resolution(GetParam());
    // One test run per resolution walks the whole table; the checks are EXPECTs, so a failing row
    // is reported by its name and the rows after it still run.
    for (const TBarCase &c : BarCases) {
        // Held in a local for the whole pass, since BuildBars gets only a plain pointer and the
        // pickup check below reads the section again.
        auto section = Section(c.Switches);
        auto bars = BuildBars(c.TimeSignature, ParseNotes(c.Notes), section.get(), c.Options);
        EXPECT_EQ(DumpBars(bars, c.Options.WithBeams), c.Expected) << c.Name;
        for (TBuiltBar &bar : bars) {
            // Only bar 1 of a section with Auft counts as a pickup. Its written content begins
            // late, at 5/2 in the 6/8 eighth upbeat, so WellFormed is given the bar's own
            // RestStart; other bars pass -1.
            const bool pickup = section->Auft && bar.Notes->ScoreBarNumber == 1;
            EXPECT_TRUE(WellFormed(*bar.Notes, pickup ? bar.Notes->RestStart : -1)) << c.Name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, NoteValues, ::testing::ValuesIn(Resolutions));

}  // namespace

namespace {

// Bars the beat structure cannot fill cleanly are still written completely.
struct TMessyCase {
    const char *Name;
    uint16_t TimeSignature;
    // Same notation as in the table above, but lengths may be zero, notes may overlap, and values
    // need not fall on whole ticks: 1/7 of a quarter does not at 96.
    const char *Notes;
    // Bars must reach far enough for the bars a row wants checked: notes ending at 7 and 19/2 in
    // 3/4 reach into the fourth bar, hence 4 there.
    TOptions Options;
};

// No written result is laid down here, so a row needs only its input. Give each note in a row its
// own key, because the test looks notes up by key alone.
const TMessyCase MessyCases[] = {
    {"overlapping notes of one voice", 0x0404, "0+3/2:60 1/4+1/2:62 1/2+3:64 3/8+1/8:65", {.Bars = 2}},
    {"notes longer than the bar", 0x0403, "0+7:60 1/2+9:62", {.Bars = 4}},
    {"a tuplet that does not close", 0x0404, "0+1/5:60 1/5+1/5:62 2/5+1/5:64 3/5+1/5:65 4/5+1/5:67 1+1/3:69 4/3+1/3:71",
     {.BeatMarks = {{0, bmEighthTriplets}, {1, bmEighthTriplets}}}},
    {"a chord whose notes end apart", 0x0404, "0+1:60 0+3:64 0+1/2:67 2+1/7:69", {}},
    {"sevenths and odd lengths", 0x0808, "0+1/7:60 1/7+2/7:62 3/7+3/5:64 2+5/3:65", {.Bars = 2}},
    {"notes on every sixty-fourth", 0x0402,
     "0+1/16:60 1/16+1/16:61 1/8+1/16:62 3/16+1/16:63 1/4+1/16:64 5/16+1/16:65 3/8+1/16:66 7/16+1/16:67", {}},
    {"quarter triplets over a group line", 0x0404, "1+2/3:60 5/3+2/3:62 7/3+2/3:64 3+1:65", {.GroupMark = gmQuarterTriplets}},
    {"a half-triplet bar", 0x0404, "0+4/3:60 4/3+4/3:62 8/3+4/3:64", {.BarWord = bwHalfTriplets}},
    {"sixteenth triplets", 0x0404, "0+1/6:60 1/6+1/6:62 1/3+1/6:64 1/2+1/2:65 1+1:67",
     {.BeatMarks = {{0, bmSixteenthTriplets | bmTripletsAtEighth1}}}},
    {"a note cut by a later note before the bar line", 0x0404, "3+2:60 7/2+1:62", {.Bars = 2}},
    {"a chord across a beat", 0x0404, "1/2+1:60 1/2+1:64 1/2+2:67 5/2+3/2:69 5/2+3/2:72", {}},
    {"a note without length", 0x0404, "0+0:60 1+1:62 63/16+1/32:64", {}},
};

class MessyBars : public ::testing::TestWithParam<int> {};

// Two promises are checked for each bar: it is well formed, and every note that starts in it is
// still shown there. How the note is split or which value it gets is left open.
TEST_P(MessyBars, NoNoteIsLostAndEveryBarIsWellFormed)
{
    TResolution resolution(GetParam());
    for (const TMessyCase &c : MessyCases) {
        const std::vector<TNoteSpec> notes = ParseNotes(c.Notes);
        auto bars = BuildBars(c.TimeSignature, notes, nullptr, c.Options);
        // Bar length in ticks at the current resolution, 384 for 4/4 at 96, so it can be compared
        // directly with the parsed starts.
        const int32_t length = BarTicks(c.TimeSignature);
        for (size_t b = 0; b < bars.size(); ++b) {
            TBarNotes &bar = *bars[b].Notes;
            EXPECT_TRUE(WellFormed(bar)) << c.Name << ", bar " << b + 1 << "\n" << bar.Dump();
            for (const TNoteSpec &n : notes) {
                // A note belongs to the bar its start falls in, the bar's end excluded: in 4/4 at
                // 96 a start of 288 is looked for in bar 1, a start of 384 in bar 2. Carried-over
                // parts in later bars are not asked for.
                if (n.Start < int32_t(b) * length || n.Start >= int32_t(b + 1) * length)
                    continue;
                bool found = false;
                // The position is not compared, as an uneven start may be written elsewhere in the
                // bar. A hidden item does not count as the note being kept.
                for (int i = 0; i < bar.Count() && !found; ++i)
                    found = bar.Item(i)->Key == n.Key && !bar.Item(i)->HasFlag(nfHidden);
                EXPECT_TRUE(found) << c.Name << ": key " << int(n.Key) << " lost\n" << bar.Dump();
            }
        }
    }
}

// 100 is added to the usual resolutions because thirds and sixteenths of a quarter are not whole
// ticks there (100/16 is 6.25). That suits this test, which compares no exact dump.
INSTANTIATE_TEST_SUITE_P(Resolutions, MessyBars, ::testing::Values(96, 100, 120, 480, 960));

}  // namespace

namespace {

// A melody in 6/8 with an eighth upbeat, dotted figures, ties over bar lines
// and rests, bar by bar.
class Melody : public ::testing::TestWithParam<int> {};

TEST_P(Melody, MatchesTheGoldenDump)
{
    TResolution resolution(GetParam());
    auto section = Section("Auft Aufte=2 Auftn=1");
    TOptions options;
    options.Bars = 5;
    // After the upbeat at 5/2 the notes follow one another without a gap up to 15, which makes the
    // upbeat bar and four full bars of three quarters.
    const char *notes = "5/2+1/2:67 3+3/4:72 15/4+1/4:71 4+1/2:72 9/2+1:74 11/2+1/2:76 6+5/2:77 17/2+1/2:76 "
                        "9+1/2:74 19/2+1/2:72 10+1/2:71 21/2+3/2:72 12+1:74 13+1/2:71 27/2+1/2:69 14+1:67";
    // The upbeat bar is a full 6/8 bar whose rests start at the upbeat.
    auto bars = BuildBars(0x0806, ParseNotes(notes), section.get(), options);
    // All resolutions are held to the same golden file, so a value that depends on the tick count
    // shows up as a difference.
    EXPECT_TRUE(MatchesGoldenText(DumpBars(bars), SONAVIA_TEST_DATA "/notevalues_melody.txt"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Melody, ::testing::ValuesIn(Resolutions));

}  // namespace

namespace {

// A played line: every start and end a few ticks off the grid, as in a MIDI
// file recorded at 480 or 960 ticks per quarter.
std::vector<TNoteSpec> Humanized(const std::vector<TNoteSpec> &notes, int32_t spread)
{
    std::vector<TNoteSpec> played = notes;
    // A fixed start value gives the same offsets on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto jitter = [&]() {
        seed = seed * 1103515245u + 12345u;
        // Gives -spread to +spread, both included. The upper half of the seed is used because the
        // low bits of such a generator repeat quickly. With a spread of 30 the first call has
        // 54236 % 61 = 7, so the offset is -23.
        return int32_t((seed >> 16) % uint32_t(2 * spread + 1)) - spread;
    };
    for (TNoteSpec &n : played) {
        // Moved before the end, whose lower limit depends on the new start. A first note at 0 with
        // an offset of -23 stays at 0.
        n.Start = std::max(0, n.Start + jitter());
        // The end moves by 0 to twice the spread, always earlier. At 480 with a spread of 30, a
        // sixteenth of 120 ticks that starts 30 late and ends 60 early still keeps 30; the limit
        // guarantees at least one tick in any case.
        n.End = std::max(n.Start + 1, n.End + jitter() - spread);   // released a little early
    }
    return played;
}

TEST(PlayedMidi, AFineResolutionIsWrittenLikeTheSameSongAt96)
{
    // Fills four 4/4 bars without gaps, has no note over a bar line and nothing shorter than a
    // sixteenth. A rest or tie over the bar line in a played version can therefore come only from
    // the offsets.
    const char *line = "0+1/2:60 1/2+1/2:62 1+1/4:64 5/4+1/4:65 3/2+1/2:67 2+3/2:69 7/2+1/2:71 4+3:72 7+1:74 "
                       "8+1/4:76 33/4+1/4:74 17/2+1/2:72 9+1/2:71 19/2+1/2:69 10+2:67 12+1:65 13+3/4:64 55/4+1/4:62 "
                       "14+2:60";
    std::string written;
    {
        // Confined to its own block, so this resolution ends before the loop sets the next one;
        // only the dumped text is kept.
        TResolution resolution(96);
        auto bars = BuildBars(0x0404, ParseNotes(line), nullptr, TOptions{.Bars = 4});
        written = DumpBars(bars);
    }
    for (int q : {480, 960}) {
        TResolution resolution(q);
        // Up to a sixty-fourth off: within half of the sixteenth grid.
        auto bars = BuildBars(0x0404, Humanized(ParseNotes(line), q / 16), nullptr, TOptions{.Bars = 4});
        // The expected side is the exact line at 96, not a stored text, so a deliberate change in
        // how values are written needs no update here as long as both resolutions follow it.
        EXPECT_EQ(DumpBars(bars), written) << q;
        for (TBuiltBar &bar : bars)
            EXPECT_TRUE(WellFormed(*bar.Notes)) << q;
    }
}

}  // namespace
