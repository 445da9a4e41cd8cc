// About sixty chord symbols through parse, format (plain and chord-font
// coding, H and B naming), transposition and XF chord events both ways,
// listed in a golden table.
#include "notation/chords.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Row order here is the row order of the golden table, so adding, moving or removing a symbol
// changes the recorded file too.
constexpr const char *Chords[] = {
    "C",       "Cm",     "C7",     "Cmaj7",   "Cj7",    "Cm7",    "C6",     "Cm6",    "C9",     "Cadd9",
    "C79",     "Cm9",    "Cm79",   "C7b9",    "C7#9",   "C7#11",  "C713",   "C7b13",  "Cmaj7#11", "Cj79",
    "Csus4",   "C7sus4", "Csus",   "C4",      "C5",     "Cp",     "Cdim",   "C0",     "Caug",   "C+",
    "C#5",     "Cb5",    "C7b5",   "Cm7b5",   "Cmmaj7", "Cm11",   "Cmin",   "Cmoll7", "C-7",    "C/E",
    "C/G",     "C/Bb",   "G/C",    "D/F#",    "Am/G",   "F/A",    "Bb",     "B",      "H",      "H7",
    "Hb",      "Eb7",    "Ebm",    "F#m7",    "Gb",     "Ab6",    "Db9",    "C#m7b5", "Cb",     "H#",
    "F$m",     "E%",     "A,7",    "CMaj7",   "C11",    "Cdim7",  "x",      "",
};

std::string Hex(const std::string &bytes)
{
    std::string text;
    char buffer[4];
    // The loop variable is unsigned so that a byte above 0x7F prints as two digits; a negative
    // char would widen to FFFFFF.. and be cut off by the four-byte buffer. Bytes 0x31 0x0A give
    // "31 0A", and no bytes give an empty text.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

// FormatChordSymbol writes its result into the text it is handed, so the chord is copied first. A
// symbol that does not parse shows as "-" in the table instead of failing the test.
std::string Formatted(const std::string &chord, bool showH, bool fontCoding, const TChordFormatOptions &options = {})
{
    TChordSymbolRec rec;
    std::string text = chord;
    if (!ParseChordSymbol(rec, text, showH))
        return "-";
    FormatChordSymbol(rec, text, fontCoding, options);
    return text;
}

// Parsing uses H naming whatever the key, and a parsed "no chord" gives "-" as well, because it
// has no root to move. The result is formatted plainly with default options.
std::string TransposedText(const std::string &chord, int step, bool sharps, uint8_t key)
{
    TChordSymbolRec rec;
    std::string text = chord;
    if (!ParseChordSymbol(rec, text, true) || rec.NoChord)
        return "-";
    TransposeChord(rec, text, 0, step, true, sharps, key, 0, false);
    FormatChordSymbol(rec, text, false);
    return text;
}

}  // namespace

TEST(ChordTable, ParseFormatTransposeAndXFEventsMatchTheGoldenTable)
{
    TChordFormatOptions spelled;
    spelled.MajorSeventhForm = 1;
    spelled.MinorForm = 2;
    spelled.SusForm = 1;
    spelled.DiminishedForm = 1;
    spelled.AugmentedForm = 1;
    spelled.NinthForm = 1;
    std::string table =
        "# text | plain, H | chord font | other spellings | plain, B | step 2 (sharp key D) | step -1 = row 11, ten semitones (flat key F) | "
        "XF payload | XF back\n";
    for (const char *chord : Chords) {
        // An encoded chord is seven bytes long. XFEventToChord takes only the four from index 3
        // on, so the first three are cut off; any other length gives "-" and skips the check
        // below.
        const std::string xf = ChordToXFEvent(chord, true);
        const std::string back = xf.size() == 7 ? XFEventToChord(xf.substr(3)) : "-";
        table += "'" + std::string(chord) + "' | " + Formatted(chord, true, false) + " | " +
                 Formatted(chord, true, true) + " | " + Formatted(chord, true, false, spelled) + " | " +
                 Formatted(chord, false, false) + " | " + TransposedText(chord, 2, true, 3) + " | " +
                 TransposedText(chord, -1, false, 6) + " | " + Hex(xf) + " | " + back + "\n";
        // The decoded event encodes to the same event again.
        if (xf.size() == 7) {
            // Comparing events rather than names lets the decoded chord be spelled differently
            // from the listed one.
            EXPECT_EQ(ChordToXFEvent(back, true), xf) << chord << " -> " << back;
        }
    }
    EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/chord_table.txt"));
}

TEST(ChordTable, XFRootAndBassComeFromTheParsedChord)
{
    // C with a raised fifth is rooted on C, not C sharp; font-coded signs count.
    EXPECT_EQ(uint8_t(ChordToXFEvent("C#5", true)[3]), 0x31);
    EXPECT_EQ(uint8_t(ChordToXFEvent("F$m", true)[3]), 0x44);
    EXPECT_EQ(uint8_t(ChordToXFEvent("E%", true)[3]), 0x23);
    // A bass C is a bass: G/C keeps it.
    const std::string gc = ChordToXFEvent("G/C", true);
    ASSERT_EQ(gc.size(), 7u);
    // Byte 5 holds the bass, coded like the root.
    EXPECT_EQ(uint8_t(gc[5]), 0x31);
    EXPECT_EQ(XFEventToChord(gc.substr(3)), "G/C");
    EXPECT_EQ(uint8_t(ChordToXFEvent("C/Bb", true)[5]), 0x27);
    EXPECT_EQ(uint8_t(ChordToXFEvent("D/F$", true)[5]), 0x44);
}
