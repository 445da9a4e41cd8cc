// The part generator: pattern ticks at the song's resolution, drum
// velocities and lengths, the pattern searches and their fallbacks, band
// mute, chord rhythms and places, the key mapping and the weighted pick.
#include "bandfixture.h"
#include "song/document/part.h"
#include "song/partkinds.h"
#include "styles/model/partgenerator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bandfixture;

namespace {

// A style whose first instrument is the drum instrument the case builds.
std::unique_ptr<TStyleObject> DrumStyle(const std::function<void(TStyleInstr &)> &fill, uint8_t timeCode = 4)
{
    // Styles are built on the heap and handed back by unique_ptr, so references taken into an
    // instrument stay good after the helper returns.
    auto style = std::make_unique<TStyleObject>("drums", timeCode, uint8_t(1), Rhythms);
    TStyleInstr &drums = *style->Instruments[0];
    // Clearing first leaves only the patterns the case adds, so a fallback can't land on one the
    // case didn't list.
    drums.Patterns.clear();
    fill(drums);
    return style;
}

// A style whose piano (instrument 2) has one pattern per listed section
// code and rhythm class: a chord note on every beat, velocity = code +
// 10 x class + 1, so the velocity names the pattern chosen.
std::unique_ptr<TStyleObject> HarmonyStyle(const std::vector<uint8_t> &codes, uint8_t timeCode = 4)
{
    // The time code is passed through because the 3/4 case needs a style that matches its song's
    // numerator.
    auto style = std::make_unique<TStyleObject>("harmony", timeCode, uint8_t(1), Rhythms);
    TStyleInstr &piano = *style->Instruments[2];
    piano.Patterns.clear();
    // Code 24 gives velocities 25, 35, 45 up to 75 for classes 0 to 5. Codes ten apart would share
    // velocities, so the codes listed in a case must keep the expected numbers unambiguous.
    for (uint8_t code : codes)
        for (uint8_t rhythm = 0; rhythm < 6; ++rhythm) {
            std::vector<PatternNote> notes;
            // Four beats are written even for a 3/4 style; that case expects three notes, so the
            // one at tick 288 must not sound in its one-bar part.
            for (int32_t beat = 0; beat < 4; ++beat)
                notes.push_back({beat * 96, 60, 80, ChordNote, uint8_t(code + 10 * rhythm + 1)});
            AddPattern(piano, code, rhythm, 1, notes);
        }
    return style;
}

std::unique_ptr<TBandSong> BandOf(const std::vector<std::pair<std::string, uint16_t>> &firstSlots)
{
    auto band = std::make_unique<TBandSong>(0);
    // Start from an empty bar list so that entry i of the argument is exactly band bar i + 1.
    band->Bars.ClearItems();
    for (size_t i = 0; i < firstSlots.size(); ++i) {
        auto bar = std::make_unique<TBandBar>(uint16_t(i + 1), 0);
        bar->Chords[0].ChordText = firstSlots[i].first;
        // Bits of the flags enable instruments, bit 0 being the drums.
        bar->Chords[0].Flags = firstSlots[i].second;
        band->Bars.Add(std::move(bar));
    }
    return band;
}

} // namespace

TEST(PartGenerator, DrumNotesScaleToTheResolutionAndLastOneSixtyFourth)
{
    // Lengths are the resolution divided by 16 with the fraction dropped: 120 / 16 = 7.5 gives 7,
    // 480 / 16 gives 30.
    const struct {
        int32_t ppq;
        std::vector<std::string> notes;
    } cases[] = {
        {96, {"48 36/100 len 6", "96 38/100 len 6"}},
        {192, {"96 36/100 len 12", "192 38/100 len 12"}},
        // Rounded, not the whole-number factor: 48 x 120 / 96.
        {120, {"60 36/100 len 7", "120 38/100 len 7"}},
        {480, {"240 36/100 len 30", "480 38/100 len 30"}},
    };
    // The written lengths 40 and 300 differ widely, yet both notes must come out as one
    // sixty-fourth, which shows that the pattern's length is not used.
    auto style = DrumStyle([](TStyleInstr &drums) { AddPattern(drums, 1, 7, 1, {{48, 36, 40}, {96, 38, 300}}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ppq);
        PartRun run(c.ppq);
        run.NewPart(0, 1, skFirstPass);
        run.Drums(*style);
        EXPECT_EQ(run.Notes(), c.notes);
    }
}

TEST(PartGenerator, DrumVelocitiesTakeTheKeyTableWithinOneTo127)
{
    // The table entry is added to the note's velocity of 100 and the sum is clamped: -120 gives
    // -20 and so 1, 40 gives 140 and so 127. The entries -99 and 27 land exactly on the limits.
    const struct {
        int8_t table;
        int velocity;
    } cases[] = {{-120, 1}, {40, 127}, {0, 100}, {-99, 1}, {27, 127}, {-1, 99}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.table));
        auto style = DrumStyle([&](TStyleInstr &drums) {
            AddPattern(drums, 1, 7, 1, {{0, 36, 24, 0, 100}});
            // The table holds unsigned bytes, so -1 is stored as 255; the expected 99 holds only
            // if the generator reads the entry as signed.
            drums.KeyTable[36] = uint8_t(c.table);
        });
        PartRun run;
        run.NewPart(0, 1, skFirstPass);
        run.Drums(*style);
        EXPECT_EQ(run.Velocities(), std::vector<int>{c.velocity});
    }
}

TEST(PartGenerator, DrumSearchesFallBackStepByStep)
{
    // Patterns by (section, detail); the velocity names the one chosen.
    struct Case {
        const char *what;
        std::vector<std::pair<uint8_t, uint8_t>> patterns;   // the first is the instrument's first pattern
        int32_t place, selector, barIndex;
        int expected;   // 100 x section + detail of the pattern chosen; -1 none
    };
    // Most lists open with {0, 6} as a decoy: it may win only at the last step, when no first-pass
    // pattern exists. Bar indexes count from 0, so index 3 is bar 4 and takes detail 3, giving
    // 103.
    const Case cases[] = {
        {"a repeat-pass middle bar takes its rule", {{0, 6}, {2, 2}, {1, 2}}, 6, 2, 1, 202},
        {"no repeat-pass pattern: the first pass, same rule", {{0, 6}, {1, 0}, {1, 2}}, 6, 2, 1, 102},
        {"then the first pass down the rules", {{0, 6}, {1, 0}}, 6, 2, 1, 100},
        {"then any first-pass pattern", {{0, 6}, {1, 11}}, 6, 2, 1, 111},
        {"last the instrument's first pattern", {{0, 6}, {0, 4}}, 6, 2, 1, 6},
        {"bar rules: bar 4 takes every fourth bar", {{0, 6}, {1, 3}, {1, 1}}, 6, 1, 3, 103},
        {"bar rules: bar 5 takes 5, 9, 13", {{0, 6}, {1, 4}, {1, 0}}, 6, 1, 4, 104},
        {"the last bar of a part", {{0, 6}, {1, 6}}, 4, 1, 2, 106},
        {"the first bar of a part", {{0, 6}, {1, 7}}, 5, 1, 0, 107},
        {"the bar before the end", {{0, 6}, {1, 10}, {1, 11}}, 9, 1, 2, 110},
        {"the last bar before the end", {{0, 6}, {1, 10}, {1, 11}}, 10, 1, 3, 111},
        {"the last intro bar without its pattern: an intro bar", {{1, 6}, {0, 4}}, 2, 1, 0, 4},
        {"an instrument without patterns skips the bar", {}, 6, 1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStyleInstr drums(1, "d", 1, nullptr, true, 0, 100, 9, 0, Rhythms);
        drums.Patterns.clear();
        for (const auto &[section, detail] : c.patterns)
            AddPattern(drums, section, detail, 1, {});
        // Each step under test leaves a single matching pattern, so the seed has no influence on
        // the result.
        TGenRandom random(3);
        const TPattern *chosen = ChooseDrumPattern(drums, c.place, c.selector, c.barIndex, random);
        // Section and detail codes are unsigned, so -1 can't be mistaken for a pattern and safely
        // stands for a null result.
        EXPECT_EQ(chosen ? 100 * chosen->SectionCode + chosen->DetailCode : -1, c.expected);
    }
}

TEST(PartGenerator, BandBarsMuteDrumsThatTheirFirstChordDoesNotEnable)
{
    auto style = DrumStyle([](TStyleInstr &drums) { AddPattern(drums, 1, 7, 1, {{0, 36, 24, 0, 90}}); });
    // Band bars 1..4: a chord enabling drums (bit 0), a chord that does
    // not, no chord with no instrument enabled, a chord enabling bit 1 only.
    PartRun run;
    // The value 30 sets bits 1 to 4 but not bit 0, so bar 2 is mute. Bar 3 has neither chord nor
    // flags and still plays.
    run.band = BandOf({{"C", 1}, {"F", 30}, {"", 0}, {"G", 2}});
    // The structure ties each song bar's start tick to a band bar number; bars are numbered from 1
    // on both sides.
    for (int32_t bar = 0; bar < 4; ++bar)
        run.structure.AddItem(run.song.TaktArtList.BarToTick(bar + 1), bar + 1);
    run.NewPart(0, 4, skFirstPass);
    run.Drums(*style);
    // A 4/4 bar is 384 ticks here, so ticks 0 and 768 are bars 1 and 3.
    EXPECT_EQ(run.Notes(), (std::vector<std::string>{"0 36/90 len 6", "768 36/90 len 6"}));
}

TEST(PartGenerator, ChordRhythmsPlacesAndSlashChordsChooseTheirPatterns)
{
    struct Case {
        const char *what;
        int numerator;
        uint8_t timeCode;
        int32_t bars;
        uint8_t kind;
        std::vector<std::pair<int32_t, const char *>> chords;   // tick, text
        std::vector<uint8_t> codes;
        std::vector<int> velocities;   // one per written beat
    };
    // Read a velocity as code + 10 x class + 1. In the first case code 24 gives 35 for class 1 on
    // beats 1 and 2, 75 for class 5 on beat 3 and 45 for class 2 on beat 4. In the slash case 45,
    // 26 and 47 are codes 44, 25 and 46, all in class 0 because each chord fills its bar.
    const Case cases[] = {
        // Beat 1 lasts two beats (class 1), beat 3 continues it (class 5), beat 4 is a beat (class 2).
        {"4/4 with chords on beats 1 and 4", 4, 4, 1, skFirstPass, {{0, "C"}, {288, "G7"}}, {24},
         {35, 35, 75, 45}},
        {"3/4 with one chord: three beats, class 0", 3, 3, 1, skFirstPass, {{0, "C"}}, {24}, {25, 25, 25}},
        {"a slash chord on a middle repeat-pass bar: the first-pass slash patterns", 4, 4, 3, skRepeatPass,
         {{0, "C"}, {384, "C/E"}, {768, "F"}}, {25, 44, 46, 48},
         {45, 45, 45, 45, 26, 26, 26, 26, 47, 47, 47, 47}},
        {"a one-bar intro: its last bar's patterns", 4, 4, 1, skIntro, {{0, "C"}}, {4, 6}, {7, 7, 7, 7}},
        {"no chord before the part: silent until the first", 4, 4, 2, skFirstPass, {{384, "F"}}, {24, 20, 22, 26},
         {27, 27, 27, 27}},
        {"an x slot stays silent", 4, 4, 1, skFirstPass, {{0, "C"}, {192, "x"}}, {24}, {35, 35}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto style = HarmonyStyle(c.codes, c.timeCode);
        PartRun run(96, c.numerator);
        // The chords must be in place before the part is generated, since their positions decide
        // the rhythm classes.
        for (const auto &[tick, text] : c.chords)
            run.chords.AddText(tick, 0, text, false);
        run.NewPart(0, c.bars, c.kind);
        // Index 2 is the instrument HarmonyStyle filled.
        run.Harmony(*style, 2);
        EXPECT_EQ(run.Velocities(), c.velocities);
    }
}

TEST(PartGenerator, AOneBarIntroPlaysDrumsAsAnIntroBar)
{
    // Both details are present, so 4 is a direct choice and not a fallback. The harmony search
    // differs: for a one-bar intro it takes code 6 over code 4.
    auto drums = DrumStyle([](TStyleInstr &d) {
        AddPattern(d, 0, 6, 1, {{0, 36, 24, 0, 6}});
        AddPattern(d, 0, 4, 1, {{0, 36, 24, 0, 4}});
    });
    PartRun run;
    run.NewPart(0, 1, skIntro);
    run.Drums(*drums);
    EXPECT_EQ(run.Velocities(), std::vector<int>{4}) << "an intro bar of rule 4, not the last intro bar";
}

TEST(PartGenerator, PatternKeysMapToTheChordsDegrees)
{
    // The scale code matters where the chord text leaves a degree open: key 62 on a plain C stays
    // 62 with code 7 but becomes 61 with code 0. The chord's root is not added, so key 60 on
    // F#m7b5 stays 60.
    const struct {
        int32_t key;
        const char *chord;
        uint8_t scaleCode;
        int32_t mapped;
    } cases[] = {
        {64, "Cm", 0, 63},   {62, "C", 7, 62},    {71, "C6", 0, 69},    {60, "F#m7b5", 3, 60},
        {61, "C9", 0, 62},   {62, "C7b9", 0, 61}, {62, "C", 0, 61},     {65, "Csus4", 0, 65},
        {64, "Csus4", 0, 65}, {65, "C11", 0, 65}, {66, "C", 5, 66},     {67, "C7#5", 0, 68},
        {69, "C13", 0, 69},  {68, "C", 1, 69},     {69, "C", 0, 68},
        {70, "C7", 0, 70},   {70, "Cmaj7", 0, 71}, {70, "C", 1, 71},    {71, "C", 0, 70},
        // Still relative to C and unfolded: the writers fold keys into 0..127.
        {127, "C7#5", 0, 128}, {55, "C7#5", 0, 56},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.chord);
        EXPECT_EQ(MapPatternKeyToChord(c.key, ParseSlotChord(c.chord, c.scaleCode)), c.mapped);
    }
    EXPECT_EQ(ScaleDegreeInterval(5, 1), 0);
}

TEST(PartGenerator, WeightedPicksFollowThePriorities)
{
    TStyleInstr instrument(2, "p", 4, nullptr, true, 0, 100, 0, 0, Rhythms);
    instrument.Patterns.clear();
    const uint8_t priorities[] = {0, 10, 30, 60, 255};
    // These pointers are used again after further AddPattern calls, so adding a pattern must not
    // move the earlier ones.
    std::vector<const TPattern *> candidates;
    for (uint8_t priority : priorities)
        candidates.push_back(&AddPattern(instrument, 20, 0, priority, {}));
    // A fixed seed makes the counts repeatable; both sampling loops draw from this one generator,
    // so changing the first shifts the second.
    TGenRandom random(99);
    const int draws = 10000;
    std::array<int, 5> counts{};
    for (int i = 0; i < draws; ++i)
        ++counts[size_t(PickWeighted(candidates, random))];
    // The sum of the priorities, 0 + 10 + 30 + 60 + 255; it must follow any change to the list.
    // Priority 255 is then expected in about 72% of the draws.
    const double total = 355.0;
    for (size_t k = 0; k < counts.size(); ++k)
        EXPECT_NEAR(counts[k] / double(draws), priorities[k] / total, 0.02) << "priority " << int(priorities[k]);
    // The 0.02 tolerance alone would let up to 200 such picks pass, so zero is checked exactly.
    EXPECT_EQ(counts[0], 0) << "a priority of 0 is never chosen beside others";

    // Equal priorities, and all zero, share alike; one candidate needs no draw.
    for (uint8_t shared : {uint8_t(0), uint8_t(7)}) {
        std::vector<const TPattern *> alike;
        for (int k = 0; k < 4; ++k)
            alike.push_back(&AddPattern(instrument, 21, 0, shared, {}));
        std::array<int, 4> alikeCounts{};
        for (int i = 0; i < draws; ++i)
            ++alikeCounts[size_t(PickWeighted(alike, random))];
        for (int count : alikeCounts)
            EXPECT_NEAR(count / double(draws), 0.25, 0.02) << "priority " << int(shared);
    }
    // The single candidate has priority 0 and is still picked.
    EXPECT_EQ(PickWeighted({candidates[0]}, random), 0);
    // An empty list gives -1, which callers must test before using the result as an index.
    EXPECT_EQ(PickWeighted({}, random), -1);
}
