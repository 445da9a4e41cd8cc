// Chord function codes of chord sequences.
#include "notation/chordfunction.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// A snapshot after one chord. Step i holds i + 1 codes, and its earlier entries may differ from
// those of step i - 1, because a new chord can revise the code of the one before it.
struct TStep {
    std::vector<int> Codes;   // the codes of all chords so far, as stored by the caller
    int32_t Tonic = NoTonic;
    int32_t Candidate = NoTonic;
};

// Runs the chords as the accompaniment generator does: the current code is
// stored with its slot, the previous chord's revised code with the previous one.
std::vector<TStep> Analyse(const std::vector<std::string> &chords)
{
    std::vector<TStep> steps;
    std::vector<int> codes;
    int32_t tonic = NoTonic, candidate = NoTonic;
    TChordSymbolRec previous, current;
    previous.NoChord = true;
    for (const std::string &chord : chords) {
        // Taken before the call, which gets the previous record to revise. It also guards
        // codes.back(): at the first chord the list is still empty.
        const bool wasChord = !previous.NoChord;
        if (AnalyseChordFunction(chord, tonic, candidate, current, previous, true)) {
            if (wasChord)
                codes.back() = previous.FunctionCode;
            codes.push_back(current.FunctionCode);
        } else {
            // The placeholder keeps one entry for each chord, so that positions in the codes and
            // in the chord list stay the same.
            codes.push_back(-1);
        }
        previous = current;
        // The codes are copied, so later revisions do not reach into steps already stored.
        steps.push_back({codes, tonic, candidate});
    }
    return steps;
}

std::string TonicName(int32_t t)
{
    static const char *const names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "H"};
    // A value outside 0 to 11 prints as a dash instead of reading past the table.
    return t >= 0 && t < 12 ? names[t] : "-";
}

}  // namespace

TEST(ChordFunction, EdgeCasesOfTheLabelling)
{
    // The first chord G7 gets 6, and C becomes the candidate tonic.
    std::vector<TStep> s = Analyse({"G7"});
    EXPECT_EQ(s[0].Codes, std::vector<int>({6}));
    EXPECT_EQ(s[0].Candidate, 0);
    EXPECT_EQ(s[0].Tonic, NoTonic);

    TChordSymbolRec p, c;
    std::string text = "Dm7";
    // ParseChordSymbol rewrites the text it is given, so text is filled again before each call.
    ParseChordSymbol(p, text, true);
    text = "G7";
    ParseChordSymbol(c, text, true);
    // The pair Dm7, G7 points to C (0), and the first chord receives its code from the pair.
    EXPECT_EQ(ChordPairTonic(p, c), 0);
    EXPECT_EQ(p.FunctionCode, 3);

    text = "C";
    ParseChordSymbol(p, text, true);
    text = "F";
    ParseChordSymbol(c, text, true);
    EXPECT_EQ(ChordPairTonic(p, c), 0);
    EXPECT_EQ(c.FunctionCode, 5);

    text = "Am";
    ParseChordSymbol(p, text, true);
    text = "Hm";
    ParseChordSymbol(c, text, true);
    // Am and Hm share the tonic G (7), and here both records receive a code.
    EXPECT_EQ(ChordPairTonic(p, c), 7);
    EXPECT_EQ(p.FunctionCode, 3);
    EXPECT_EQ(c.FunctionCode, 4);

    text = "Cdim";
    ParseChordSymbol(p, text, true);
    // The codes are set by hand to show that a pair without a common tonic leaves both records as
    // they were.
    p.FunctionCode = 15;
    text = "Dm";
    ParseChordSymbol(c, text, true);
    c.FunctionCode = 3;
    EXPECT_EQ(ChordPairTonic(p, c), NoTonic);
    EXPECT_EQ(p.FunctionCode, 15);
    EXPECT_EQ(c.FunctionCode, 3);

    // A text that does not parse restarts the labelling with the next chord.
    s = Analyse({"C", "CMaj7", "G7"});
    EXPECT_EQ(s[1].Codes[1], -1);
    // G7 gets 6 here just as it does as the very first chord above, so nothing of the C before the
    // gap is carried over.
    EXPECT_EQ(s[2].Codes[2], 6);
}

TEST(ChordFunction, HelpersOfPitchClasses)
{
    // The distance counts upwards from the first pitch class to the second: 7 up to 12 is 5, while
    // 0 up to 7 is 7.
    EXPECT_EQ(SemitoneDistance(7, 0), 5);
    EXPECT_EQ(SemitoneDistance(0, 7), 7);
    EXPECT_EQ(WrapSemitone(13), 1);
    // A plain % would keep the sign and give -3; the wrapped value is 9.
    EXPECT_EQ(WrapSemitone(-3), 9);
    EXPECT_EQ(WrapSemitone(11), 11);
    TChordSymbolRec rec;
    std::string text = "G7#5";
    ParseChordSymbol(rec, text, true);
    AlteredFunctionCode(rec);
    EXPECT_EQ(rec.FunctionCode, 12);
    text = "E7b9";
    ParseChordSymbol(rec, text, true);
    // E7b9 gets code 10 when 9 (A) is passed, and from that code the tonic 0 (C) comes back,
    // whether NoTonic or 0 is handed in.
    rec.FunctionCode = ChordFunctionGuess(rec, 9);
    EXPECT_EQ(rec.FunctionCode, 10);
    EXPECT_EQ(TonicFromFunction(NoTonic, rec), 0);
    EXPECT_EQ(TonicFromFunction(0, rec), 0);
}

TEST(ChordFunction, ProgressionsMatchTheGoldenTable)
{
    const std::vector<std::vector<std::string>> progressions = {
        {"C", "F", "G7", "C"},
        {"Dm7", "G7", "Cj7"},
        {"Am", "Dm", "E7", "Am"},
        {"C", "Am", "Dm", "G7", "C"},
        {"F", "Bb", "C7", "F"},
        {"Em7", "A7", "Dm7", "G7", "C"},
        {"Hm7b5", "E7b9", "Am"},
        {"C", "G/H", "Am", "Em", "F", "C/E", "Dm7", "G7"},
        {"G", "D", "Em", "C", "G", "Am7", "D7", "G"},
        {"Cdim", "C", "Csus4", "C"},
    };
    std::ostringstream out;
    out << "# chords: code after each step (revised codes of the previous chord included); tonic / candidate\n";
    for (const auto &chords : progressions) {
        const std::vector<TStep> steps = Analyse(chords);
        for (size_t i = 0; i < chords.size(); ++i)
            out << (i ? " " : "") << chords[i];
        out << "\n";
        // The nth line of a progression has n codes, so a revised code shows as a change in its
        // column from one line to the next.
        for (const TStep &step : steps) {
            out << "  ";
            for (size_t i = 0; i < step.Codes.size(); ++i)
                out << (i ? " " : "") << step.Codes[i];
            out << "  | " << TonicName(step.Tonic) << " / " << TonicName(step.Candidate) << "\n";
        }
    }
    // The layout written above is part of the comparison, so changing it means changing the stored
    // table as well.
    EXPECT_TRUE(MatchesGoldenText(out.str(), SONAVIA_TEST_DATA "/chord_functions.txt"));
}
