/*
 * Checks chord symbols from text to record and back, through transposing, and to and from XF chord
 * events. The helpers at the top run a whole chain, parse, transpose if wanted, format, so that
 * most tables below need just an input and the expected text. The parser and the later steps share
 * one in-out string: after parsing it holds the root name, and formatting fills it with the
 * finished symbol. The order of these calls therefore matters, and a string must be refilled
 * before it is parsed again.
 */
#include "foundation/errors.h"
#include "notation/chords.h"

#include <gtest/gtest.h>

namespace {

// Parses and formats back in plain coding with the default spelling.
std::string Reformat(const std::string &chord, bool showH = true, const TChordFormatOptions &options = {},
                     bool fontCoding = false)
{
    TChordSymbolRec rec;
    // A copy, because parsing changes its argument: "Am7b5" is cut down to "A".
    std::string text = chord;
    // The marker cannot be mistaken for a formatted chord, so the tables can list refused texts
    // beside accepted ones.
    if (!ParseChordSymbol(rec, text, showH))
        return "<fail>";
    FormatChordSymbol(rec, text, fontCoding, options);
    return text;
}

std::string Transposed(const std::string &chord, int step, bool sharps, uint8_t key, bool showH = true,
                       bool alternative = false, int keyShift = 0)
{
    TChordSymbolRec rec;
    std::string text = chord;
    // A refused chord is reported with its name, since the result of the steps below would say
    // little about the cause.
    EXPECT_TRUE(ParseChordSymbol(rec, text, showH)) << chord;
    // The record and the root name left in text by the parser are handed on together, and the
    // formatter then builds the symbol from both.
    TransposeChord(rec, text, 0, step, showH, sharps, key, keyShift, alternative);
    FormatChordSymbol(rec, text, false);
    return text;
}

// Characters are appended one by one, so zero bytes stay in the payload, where a string literal
// would end at the first one. The cast to uint8_t lets values above 127, such as 200, be written
// as plain numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += char(uint8_t(v));
    return text;
}

}  // namespace

TEST(ChordParse, GrammarDecidesWhatIsAChord)
{
    // Case matters in the suffix: "Cmaj7" becomes "Cj7", while "CMaj7" is refused. The signs $ and
    // % are read as sharp and flat, so "C$9" gives "C#9". What follows a complete bass note is
    // dropped, "C/E7" gives "C/E", but a second slash makes the text fail. "B" comes back as "H"
    // because Reformat shows H by default.
    struct Case {
        const char *text;
        const char *formatted;
    } cases[] = {
        {"C7", "C7"},          {"Cmaj7", "Cj7"},      {"Cj7", "Cj7"},        {"CMaj7", "<fail>"},
        {"Am7b5", "Am7b5"},    {"C/E", "C/E"},        {"C/Bb", "C/Bb"},      {"C#5", "C#5"},
        {"Cdim", "C0"},        {"Cdim7", "<fail>"},   {"Cm11", "Cm11"},      {"C11", "<fail>"},
        {"Cb13", "Cb13"},      {"Cb11", "<fail>"},    {"Bb", "Bb"},          {"B", "H"},
        {"Cadd9", "C9"},       {"C7#9", "C7#9"},      {"C79", "C79"},        {"Caug", "C#5"},
        {"C+", "C#5"},         {"Csus4", "Csus"},     {"C4", "Csus"},        {"C7sus4", "C7sus"},
        {"Cmin", "Cm"},        {"Cmoll7", "Cm7"},     {"C-6", "Cm6"},        {"Cmj7", "Cmj7"},
        {"C5", "C5"},          {"Cp", "C5"},          {"c", "C"},            {"F#m7", "F#m7"},
        {"C$9", "C#9"},        {"C%5", "Cb5"},        {"C x", "C"},          {"C#1", "<fail>"},
        {"C1", "<fail>"},      {"C/", "<fail>"},      {"C/X", "<fail>"},     {"C/E/G", "<fail>"},
        {"Hb", "Bb"},          {"C/E7", "C/E"},       {"C/F#", "C/F#"},      {"add", "<fail>"},
        {"Q", "<fail>"},       {"C 7 . _", "C7"},     {"Cmaj7#11", "Cj7#11"}, {"C7b13", "C7b13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Reformat(c.text), c.formatted) << c.text;
}

TEST(ChordParse, RecordFieldsOfTellingChords)
{
    TChordSymbolRec rec;
    std::string text = "";
    // True does not mean that there is a chord: an empty text and "x" are accepted with NoChord
    // set. Callers have to look at both. A refused text such as "add" also sets NoChord and
    // empties the string.
    EXPECT_TRUE(ParseChordSymbol(rec, text, true));
    EXPECT_TRUE(rec.NoChord);
    text = "x";
    EXPECT_TRUE(ParseChordSymbol(rec, text, true));
    EXPECT_TRUE(rec.NoChord);
    EXPECT_EQ(text, "x");
    text = "add";
    EXPECT_FALSE(ParseChordSymbol(rec, text, true));
    EXPECT_TRUE(rec.NoChord);
    EXPECT_EQ(text, "");

    text = "Am7b5";
    ASSERT_TRUE(ParseChordSymbol(rec, text, true));
    EXPECT_TRUE(rec.Minor && rec.Seventh);
    EXPECT_EQ(rec.FifthAlteration, -1);
    EXPECT_EQ(rec.Root, 9);
    // Just the root name is left in text; the suffix has moved into the fields of the record.
    EXPECT_EQ(text, "A");

    // showH changes the name that is handed back, not the pitch: "B" is 11 either way and reads
    // "H" or "B". "Bb" stays 10 and "Bb" under both settings.
    for (bool showH : {true, false}) {
        text = "C/Bb";
        ASSERT_TRUE(ParseChordSymbol(rec, text, showH));
        EXPECT_EQ(rec.BassName, "B");
        EXPECT_EQ(rec.BassAccidental, -1);
        EXPECT_EQ(rec.Bass, 10);
        text = "Bb";
        ASSERT_TRUE(ParseChordSymbol(rec, text, showH));
        EXPECT_EQ(rec.Root, 10);
        EXPECT_EQ(text, "Bb");
        text = "B";
        ASSERT_TRUE(ParseChordSymbol(rec, text, showH));
        EXPECT_EQ(rec.Root, 11);
        EXPECT_EQ(text, showH ? "H" : "B");
    }
    // The sharp belongs to the fifth and not to the root, so Root stays 0 and FifthAlteration
    // becomes 1.
    text = "C#5";
    ASSERT_TRUE(ParseChordSymbol(rec, text, true));
    EXPECT_EQ(rec.FifthAlteration, 1);
    EXPECT_TRUE(rec.PowerChord);
    EXPECT_EQ(rec.Root, 0);
    text = "Cdim";
    ASSERT_TRUE(ParseChordSymbol(rec, text, true));
    // One word sets several fields: the minor third, the flat fifth and the sixth are marked
    // beside Diminished, so code that tests Minor alone also meets diminished chords.
    EXPECT_TRUE(rec.Diminished && rec.Minor && rec.Sixth);
    EXPECT_EQ(rec.FifthAlteration, -1);
    text = "C7#9";
    ASSERT_TRUE(ParseChordSymbol(rec, text, true));
    // The seventh and the sharp ninth count as one extension each.
    EXPECT_EQ(rec.ExtensionCount, 2);
    EXPECT_EQ(rec.Text, "C7#9");
    text = "Cbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    ParseChordSymbol(rec, text, true);
    // The stored text is cut at 20 characters, however long the input is. Whether the parse
    // succeeds is left open here.
    EXPECT_EQ(rec.Text.size(), 20u);
}

TEST(ChordFormat, SpellingOptionsAndFontCoding)
{
    // Builds options that differ from the defaults in one field, so that each row shows the effect
    // of a single setting.
    auto with = [](auto set) {
        TChordFormatOptions o;
        set(o);
        return o;
    };
    // With MajorSeventhForm 2 the same chord gives "C,7" in font coding and "C?7" in plain text.
    // Font coding also writes $ for sharp and % for flat after the root, as in "C$5" and "Am7%5",
    // but leaves the sharp of a bass note alone: "C/F#". PowerForm 1 drops the 5 of "G5" and has
    // no effect on "G7".
    struct Case {
        const char *chord;
        TChordFormatOptions options;
        bool font;
        const char *expected;
    } cases[] = {
        {"Cm7", with([](auto &o) { o.MinorForm = 1; }), false, "Cmoll7"},
        {"Cm", with([](auto &o) { o.MinorForm = 2; }), false, "Cmin"},
        {"Cm", with([](auto &o) { o.MinorForm = 3; }), false, "C-"},
        {"Cj7", with([](auto &o) { o.MajorSeventhForm = 1; }), false, "Cmaj7"},
        {"Cj7", with([](auto &o) { o.MajorSeventhForm = 2; }), true, "C,7"},
        {"Cj7", with([](auto &o) { o.MajorSeventhForm = 2; }), false, "C?7"},
        {"Cdim", with([](auto &o) { o.DiminishedForm = 1; }), false, "Cdim"},
        {"Cdim", with([](auto &o) { o.DiminishedForm = 2; }), true, "Co7"},
        {"Cdim", with([](auto &o) { o.DiminishedForm = 2; }), false, "C07"},
        {"Cdim", {}, true, "Co"},
        {"C+", with([](auto &o) { o.AugmentedForm = 1; }), false, "C+"},
        {"C+", with([](auto &o) { o.AugmentedForm = 2; }), false, "Caug"},
        {"C+", {}, true, "C$5"},
        {"C9", with([](auto &o) { o.NinthForm = 1; }), false, "Cadd9"},
        {"C79", with([](auto &o) { o.NinthForm = 1; }), false, "C7add9"},
        {"Csus", with([](auto &o) { o.SusForm = 1; }), false, "Csus4"},
        {"C7b9", {}, true, "C7%9"},
        {"Am7b5", {}, true, "Am7%5"},
        {"C/F#", {}, true, "C/F#"},
        {"G5", {}, true, "G5"},
        {"G5", with([](auto &o) { o.PowerForm = 1; }), true, "G"},
        {"G5/E", with([](auto &o) { o.PowerForm = 1; }), false, "G/E"},
        {"G7", with([](auto &o) { o.PowerForm = 1; }), false, "G7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Reformat(c.chord, true, c.options, c.font), c.expected) << c.chord;
}

TEST(ChordTranspose, RowsKeysAndSpelling)
{
    // A step is a row and not quite a number of semitones. Rows 6 and 7 both go up six, to F# and
    // Gb, so the rows above lie one lower: 11 goes up ten and 12 eleven. Negative steps are
    // brought into the rows by adding octaves: -1 is row 11 and gives Bb, -14 is row 10 and gives
    // A, the same as -2. The key can also respell a plain note: C by 5 is "F" with key 0 and "E#"
    // with key 7.
    struct Case {
        const char *chord;
        int step;
        bool sharps;
        uint8_t key;
        bool showH, alternative;
        const char *expected;
    } cases[] = {
        {"C7", 7, false, 6, true, false, "Gb7"},
        {"C7", 6, true, 9, true, false, "F#7"},
        {"C/E", 2, true, 3, true, false, "D/F#"},
        {"Am", 3, true, 0, true, false, "Cm"},
        {"C", -1, true, 0, true, false, "A#"},   // row 11: ten semitones up
        {"C", -1, false, 0, true, false, "Bb"},
        {"C", -2, false, 0, true, false, "A"},
        {"C", -14, false, 0, true, false, "A"},
        {"C", 12, true, 0, false, false, "B"},
        {"C", 1, true, 0, true, false, "C#"},
        {"C", 1, false, 0, true, false, "Db"},
        {"C", 5, true, 7, true, false, "E#"},
        {"C", 5, true, 0, true, false, "F"},
        {"C", 0, true, 0, true, true, "H#"},
        {"C", 12, false, 8, true, false, "Cb"},
        {"C", 12, false, 0, true, false, "H"},
        {"C/G", 2, true, 0, true, false, "D/A"},
        {"C/Bb", 2, true, 0, true, false, "D/C"},
        {"C/Bb", 0, true, 0, true, false, "C/Bb"},
        {"C/E", 1, false, 0, true, false, "Db/F"},
        {"G/H", 5, false, 6, true, false, "C/E"},
        {"C/E", 11, false, 0, true, false, "Bb/D"},
        {"D/F#", 3, false, 0, true, false, "F/A"},
        {"C/D", 1, true, 0, true, false, "C#/Eb"},
    };
    // The table leaves the key shift at 0; its effect is checked separately below.
    for (const Case &c : cases)
        EXPECT_EQ(Transposed(c.chord, c.step, c.sharps, c.key, c.showH, c.alternative), c.expected)
            << c.chord << " by " << c.step;
    // The alternative spelling takes the sharp preference of the key shifted by
    // the key shift (F up one is F sharp) and then spells the other way.
    EXPECT_EQ(Transposed("C", 1, false, 6, true, true, 1), "Db");
    // Without a shift key 6 stays F, which prefers flats, so the other way of spelling gives C#.
    EXPECT_EQ(Transposed("C", 1, true, 6, true, true, 0), "C#");
    TChordSymbolRec rec;
    std::string text = "C";
    // The chord itself is valid, so an exception below can come from the step or the key shift
    // alone. Step 12 is still used in the table above, 13 throws.
    ParseChordSymbol(rec, text, true);
    EXPECT_THROW(TransposeChord(rec, text, 0, 13, true, true, 0, 0, false), ERangeError);
    EXPECT_THROW(TransposeChord(rec, text, 0, -25, true, true, 0, 0, false), ERangeError);
    EXPECT_THROW(TransposeChord(rec, text, 0, 1, true, true, 0, -25, false), ERangeError);
    // The number 12 names the same note as row 12 of the table, eleven semitones above C.
    EXPECT_EQ(BassNoteName(12, false), "B");
    EXPECT_EQ(BassNoteName(12, true), "H");
}

TEST(ChordText, NameAndGripParts)
{
    EXPECT_EQ(ChordTextNamePart("Am7@x02010"), "Am7");
    EXPECT_EQ(ChordTextNamePart("Am7"), "Am7");
    // Filled beforehand to show that a text without a grip also clears the string instead of
    // leaving the old value in it.
    std::string grip = "old";
    EXPECT_FALSE(ChordTextGripPart("Am7", grip));
    EXPECT_EQ(grip, "");
    // The text is split at the first @, so a second one stays part of the grip.
    EXPECT_TRUE(ChordTextGripPart("Am7@x0@2", grip));
    EXPECT_EQ(grip, "x0@2");
    // With true the dash is kept, and a lone dash gets a blank behind it. With false the dash at
    // the end is removed, so "Hal-" becomes "Hal" and "-" becomes empty, while an empty text turns
    // into a blank.
    std::pair<std::pair<const char *, bool>, const char *> dashes[] = {
        {{"-", true}, "- "}, {{"Hal-", false}, "Hal"}, {{"Hal-", true}, "Hal-"},
        {{"", false}, " "},  {{"-", false}, ""},       {{"lo", false}, "lo"}};
    for (auto [input, expected] : dashes)
        EXPECT_EQ(NormalizeSyllableDash(input.first, input.second), expected) << input.first;
    EXPECT_EQ(NormalizeChordSuffix("-", true), "- ");
}

TEST(ChordXF, EncodesChordEvents)
{
    // The rows with and without a bass show its place: "C/E" has 0x33 in the sixth byte, where
    // "Bb7" has 127. The grip behind the @ does not enter the event. A text that is refused or
    // names no chord gives an empty payload, so callers must be ready for a result without bytes.
    struct Case {
        const char *chord;
        std::string payload;
    } cases[] = {
        {"Am7b5", Bytes({0x43, 0x7B, 0x01, 0x36, 11, 127, 127})},
        {"Bb7", Bytes({0x43, 0x7B, 0x01, 0x27, 19, 127, 127})},
        {"C/E", Bytes({0x43, 0x7B, 0x01, 0x31, 0, 0x33, 127})},
        {"Am/C", Bytes({0x43, 0x7B, 0x01, 0x36, 8, 0x31, 127})},
        {"F#m@grip", Bytes({0x43, 0x7B, 0x01, 0x44, 8, 127, 127})},
        {"C7sus4", Bytes({0x43, 0x7B, 0x01, 0x31, 20, 127, 127})},
        {"Cdim", Bytes({0x43, 0x7B, 0x01, 0x31, 17, 127, 127})},
        {"C69", Bytes({0x43, 0x7B, 0x01, 0x31, 6, 127, 127})},
        {"Cmaj7#11", Bytes({0x43, 0x7B, 0x01, 0x31, 3, 127, 127})},
        {"CMaj7", ""},
        {"x", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ChordToXFEvent(c.chord, true), c.payload) << c.chord;
        EXPECT_EQ(EncodeChordEvent(c.chord, true), c.payload) << c.chord;
    }
}

TEST(ChordXF, DecodesChordEvents)
{
    // These payloads start at the root byte, without the three leading bytes that the encoder
    // writes. A bass equal to the root is dropped for the plain chord, "C", but kept for the minor
    // one, "Cm/C". The last byte can give the bass a chord type of its own, as in "E/Gm". Two
    // bytes are too few for an event and come back unchanged.
    struct Case {
        std::string payload;
        const char *chord;
    } cases[] = {
        {Bytes({0x36, 11, 127, 127}), "Am7b5"},   {Bytes({0x27, 19, 127, 127}), "Bb7"},
        {Bytes({0x31, 0, 0x33, 127}), "C/E"},     {Bytes({0x31, 8, 0x31, 127}), "Cm/C"},
        {Bytes({0x31, 0, 0x31, 127}), "C"},       {Bytes({0x44, 8, 127, 127}), "F#m"},
        {Bytes({0x11, 32, 127, 127}), "Cbbsus"}, {Bytes({0x7A, 200, 127, 127}), "C"},
        {Bytes({0x33, 0, 0x35, 8}), "E/Gm"},      {"ab", "ab"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XFEventToChord(c.payload), c.chord);
        EXPECT_EQ(XfChordText(c.payload), c.chord);
    }
    for (const char *chord : {"Am7b5", "Bb7", "C/E", "Am/C", "Ebm7", "G7#9", "Dsus4", "F#7b13"}) {
        std::string payload = ChordToXFEvent(chord, false);
        // Asserted because substr(3) below needs the leading bytes to be there.
        ASSERT_EQ(payload.size(), 7u) << chord;
        std::string back = XFEventToChord(payload.substr(3));
        // The payloads are compared and not the names, since a name may come back in another
        // spelling, as "Csus4" is formatted as "Csus" above.
        EXPECT_EQ(ChordToXFEvent(back, false), payload) << chord << " -> " << back;
    }
}

// Text events of a MIDI file become chord symbols only when they name one.
TEST(Chords, WhichTextsAreChordSymbols)
{
    // A first letter that names a note is not enough: "Cymbal" and "A Minor Waltz" are refused.
    // Blanks around a symbol, a grip and a leading bracket are accepted. "x" counts as a chord
    // symbol and the empty text does not, although the parser accepts both.
    const std::pair<const char *, bool> cases[] = {
        {"C", true},        {"Am7", true},       {"F#m7b5", true},  {"Bb/D", true},     {"G7@grip", true},
        {" Dm ", true},     {"x", true},         {"", false},       {"Cymbal", false},  {"lame", false},
        {"/", false},       {"\\", false},       {"Johann Sebastian Bach", false},     {"Copyright 1997", false},
        {"@TTitle", false}, {"Allegro", false},  {"[Em", true},      {"A Minor Waltz", false},
        {"creator: Sonavia", false},           {"Creator:", false},
    };
    for (const auto &[text, chord] : cases)
        EXPECT_EQ(IsChordSymbolText(text), chord) << text;
}
