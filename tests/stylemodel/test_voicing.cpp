// Chord and bass voicing: triads, diminished and extended voicings near the
// previous voicing, ties over a slot start, the split voice, the bass's
// octave choice and the slash bass.
#include "bandfixture.h"
#include "styles/model/voicing.h"

#include <gtest/gtest.h>

using namespace bandfixture;

namespace {

// A style whose instrument 2 (a chord instrument unless the case changes
// it) has, for every rhythm class, the pattern notes of the case.
std::unique_ptr<TStyleObject> SlotStyle(const std::vector<PatternNote> &notes, uint8_t generatorType = 4,
                                        uint8_t splitMode = 0)
{
    auto style = std::make_unique<TStyleObject>("slots", uint8_t(4), uint8_t(1), Rhythms);
    TStyleInstr &instrument = *style->Instruments[2];
    instrument.GeneratorType = generatorType;
    instrument.SplitMode = splitMode;
    // No transposition, so the keys a case expects can be compared with its pattern directly.
    instrument.Transpose = 0;
    // The patterns that come with a new style would otherwise compete with the case's notes.
    instrument.Patterns.clear();
    // Both section codes and all six rhythms get the same notes, so the result does not depend on
    // which of them is picked.
    for (uint8_t code : {uint8_t(24), uint8_t(26)})
        for (uint8_t rhythm = 0; rhythm < 6; ++rhythm)
            AddPattern(instrument, code, rhythm, 1, notes);
    return style;
}

} // namespace

TEST(Voicing, ChordsAreVoicedNearThePreviousVoicing)
{
    struct Case {
        const char *what;
        const char *chord;
        int32_t key;
        int mode;
        // In order: the reference key, the low and high keys, the closed flag and the phrase
        // start.
        TVoicingState state;
        // The keys are in the order the voicing builds them, not sorted: C7 gives 60, 64, 67, 58.
        std::vector<int32_t> keys;
        int32_t reference;
        uint8_t closed;
    };
    // In each case the new reference is the lowest key of the result. Opening a voicing moves or
    // adds one key by an octave: the C triad 55, 60, 64 gains 67, the diminished chord's 52
    // becomes 64, and C7's root 60 becomes 72. A phrase start also sets the closed flag, whereas
    // staying close because of the high key 45 leaves it at 0.
    const Case cases[] = {
        {"C major near 55: the second inversion", "C", 60, 0, {55, 40, 60, 1, false}, {55, 60, 64}, 55, 1},
        {"the same open adds the top an octave up", "C", 60, 0, {55, 40, 60, 0, false}, {55, 60, 64, 67}, 55, 0},
        {"near 52: the first choice", "C", 60, 0, {51, 40, 60, 1, false}, {52, 55, 60}, 52, 1},
        {"a minor triad on top", "Am", 69, 0, {73, 40, 60, 1, false}, {72, 76, 81}, 72, 1},
        {"diminished, closed", "Cdim", 61, 0, {50, 40, 60, 1, false}, {49, 52, 55, 58}, 49, 1},
        {"diminished, open", "Cdim", 61, 0, {50, 40, 60, 0, false}, {49, 64, 55, 58}, 49, 0},
        {"diminished at a phrase start closes", "Cdim", 61, 0, {50, 40, 60, 0, true}, {49, 52, 55, 58}, 49, 1},
        {"diminished above the high key stays close", "Cdim", 61, 0, {50, 40, 45, 0, false}, {49, 52, 55, 58},
         49, 0},
        {"a seventh chord from its seventh", "C7", 60, 1, {55, 55, 60, 1, false}, {60, 64, 67, 58}, 58, 1},
        {"open, the root an octave up", "C7", 60, 1, {55, 55, 60, 0, false}, {72, 64, 67, 58}, 58, 0},
        {"high reference: from the seventh an octave up", "C7", 60, 1, {70, 55, 60, 1, false},
         {72, 76, 79, 70}, 70, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // VoiceChord changes the state it is given, so each case works on a copy. The checks of
        // Reference and Closed have to follow the call.
        TVoicingState state = c.state;
        EXPECT_EQ(VoiceChord(ParseSlotChord(c.chord, 0).Chord, c.key, c.mode, state), c.keys);
        EXPECT_EQ(state.Reference, c.reference);
        EXPECT_EQ(state.Closed, c.closed);
    }
}

TEST(Voicing, BassOctavesFollowTheReferenceWithinTheBassRange)
{
    TGenInfo bass;   // keys 40 to 60: roots of -5 .. 3 around key 48
    const struct {
        int32_t x, reference, chosen;
    } cases[] = {
        {0, 0, 0},   {4, 0, 4},    {5, 0, 5}, {7, 0, -5},  {-7, 0, 5}, {9, 9, -3},
        {11, -5, -1}, {2, 10, 2},  {-20, 0, 4}, {30, 0, 6},
    };
    // The choice moves x by whole octaves only, so the pitch class stays: -20 becomes 4 and 30
    // becomes 6. Being near the reference is not enough: 9 with a reference of 9 still goes down
    // to -3.
    for (const auto &c : cases)
        EXPECT_EQ(ChooseBassOctave(c.x, c.reference, bass), c.chosen) << c.x << " near " << c.reference;
    // A key outside 0 to 127 comes back in by an octave, 128 to 116 and -1 to 11. 127 is still
    // valid and stays.
    EXPECT_EQ(FoldKey(128), 116);
    EXPECT_EQ(FoldKey(-1), 11);
    EXPECT_EQ(FoldKey(127), 127);
}

TEST(Voicing, SlotsTieSplitAndFollowTheSlashBass)
{
    struct Case {
        const char *what;
        std::vector<PatternNote> pattern;
        uint8_t generatorType, splitMode;
        std::vector<std::pair<int32_t, const char *>> chords;
        std::vector<std::string> notes;
        std::vector<int> voices = {};   // voice of each note-on, when checked
    };
    // In the tie case the first note ends at 96, where the second begins, so one note of 96 + 80 =
    // 176 ticks remains with the first one's velocity of 100. With C/E the bass's C at 36 becomes
    // E at 40, while the G at 43 is not of the root class and stays.
    const Case cases[] = {
        {"a note of the key that ended right before the slot is held on",
         {{0, 60, 96, 0, 100}, {96, 60, 80, 0, 50}}, 4, 0, {{0, "C"}, {96, "C"}}, {"0 60/100 len 176"}},
        {"a piano writes its notes below key 54 in voice 4",
         {{0, 48, 90, 0, 100}, {96, 60, 90, 0, 100}}, 4, 1, {{0, "C"}},
         {"0 48/100 len 90", "96 60/100 len 90"}, {4, 0}},
        {"the slash bass sounds the root-class notes", {{0, 36, 90, 0, 100}, {192, 43, 90, 0, 100}}, 2, 0,
         {{0, "C/E"}}, {"0 40/100 len 90", "192 43/100 len 90"}},
        {"an x slot leaves the bass silent", {{0, 36, 90, 0, 100}, {192, 43, 90, 0, 100}}, 2, 0,
         {{0, "x"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto style = SlotStyle(c.pattern, c.generatorType, c.splitMode);
        PartRun run;
        // The chords must be in place before Harmony runs, since it voices the pattern by them.
        for (const auto &[tick, text] : c.chords)
            run.chords.AddText(tick, 0, text, false);
        run.NewPart(0, 1, skFirstPass);
        // 2 is the instrument that SlotStyle prepared.
        run.Harmony(*style, 2);
        EXPECT_EQ(run.Notes(), c.notes);
        if (c.voices.empty())
            continue;
        // The voices are gathered in the order of the part's notes, so they line up with the notes
        // the case expects.
        std::vector<int> voices;
        for (const TMidiCounter *counter : *run.part->Notes)
            for (int i = 0; i < counter->Msgs.Count(); ++i)
                if (counter->Msgs.Msg(i)->EffectiveStatus() == 0x90)
                    voices.push_back(counter->Msgs.Msg(i)->GetVoice(0));
        EXPECT_EQ(voices, c.voices);
    }
}
