/*
 * Tables of input and expected output pin down how text is turned into numbers, flags and styles,
 * how "key=value" lines are read, and how values are written back. Many helpers first clean the
 * text and then convert it, so odd results such as 42 from "4=2" are intended. The decimal
 * separator is shared state: tests that set it must reset it to 0, or the tests after them would
 * run with the wrong one.
 */
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs a test once with each locale decimal separator.
class DecimalSeparatorTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { SetLocaleDecimalSeparator(GetParam()); }
    // Zero ends the override, after which LocaleDecimalSeparator answers with a separator of its
    // own.
    void TearDown() override { SetLocaleDecimalSeparator(0); }
    // Expected texts write the locale separator as '#'.
    std::string Sep(std::string text) const
    {
        for (char &c : text)
            if (c == '#')
                c = GetParam();
        return text;
    }
};

// Test names may hold only letters, digits and underscores, so the separators are spelled out.
INSTANTIATE_TEST_SUITE_P(BothSeparators, DecimalSeparatorTest, ::testing::Values(',', '.'),
                         [](const auto &info) { return info.param == ',' ? "Comma" : "Point"; });

struct CleanCase {
    const char *input;
    const char *expected;   // '#' stands for the locale separator
};

TEST_P(DecimalSeparatorTest, CleanNumberTextKeepsFirstSeparatorAndLeadingMinus)
{
    // The first separator becomes the decimal one and later ones are dropped: "1.234,5" gives
    // 1#2345. Only one leading zero goes, so "007" becomes "07", and a minus counts only as the
    // first character. A lone "-" is kept, although it is not a number yet.
    const std::vector<CleanCase> cases = {
        {"", "0"},         {"abc", "0"},        {"12", "12"},        {"-0,5", "-0#5"},
        {"0.5", "0#5"},    {"007", "07"},       {"07", "7"},         {"1.234,5", "1#2345"},
        {"1,234.5", "1#2345"}, {"-", "-"},      {"x-5", "5"},        {"12-3", "123"},
        {" 12 px", "12"},  {",5", "#5"},        {"0", "0"},          {"00", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanNumberText(c.input), Sep(c.expected)) << "input '" << c.input << "'";
    EXPECT_EQ(CleanNumberTextB("1.234,5"), Sep("1#2345"));
}

TEST_P(DecimalSeparatorTest, CleanRealTextKeepsLastSeparator)
{
    // Here the last separator counts, so "1.234,5" gives 1234#5 and "1,2,3" gives 12#3. Leading
    // zeros stay, and a separator alone gets a zero in front.
    const std::vector<CleanCase> cases = {
        {"", "0"},          {".", "0#"},         {",", "0#"},          {"1,2,3", "12#3"},
        {"1.234,5", "1234#5"}, {"1,234.5", "1234#5"}, {"-1.5", "-1#5"}, {"1-5", "15"},
        {"abc", "0"},       {"007", "007"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanRealText(c.input), Sep(c.expected)) << "input '" << c.input << "'";
}

TEST_P(DecimalSeparatorTest, RealReadersAcceptCommaAndPoint)
{
    EXPECT_DOUBLE_EQ(KeyReal(" Scale=1,5", " Scale="), 1.5);
    EXPECT_DOUBLE_EQ(KeyReal(" Scale=1.5", " Scale="), 1.5);
    // KeyReal goes by the last separator and gives 1234.5; ValueReal below goes by the first and
    // reads the same digits as 1.2345. Exchanging the two readers would change stored numbers.
    EXPECT_DOUBLE_EQ(KeyReal(" Scale=1.234,5", " Scale="), 1234.5);
    EXPECT_DOUBLE_EQ(KeyReal(" Scale=.", " Scale="), 0.0);
    EXPECT_DOUBLE_EQ(KeyReal(" Other=3", " Scale="), 0.0);
    EXPECT_DOUBLE_EQ(ValueReal("Factor=-0,25"), -0.25);
    EXPECT_DOUBLE_EQ(ValueReal("Factor=2.5"), 2.5);
    EXPECT_DOUBLE_EQ(ValueReal("Factor=1.234,5"), 1.2345);
    EXPECT_DOUBLE_EQ(ValueReal("no value"), 0.0);
    // StrToReal takes only the locale separator, hence the call to Sep.
    EXPECT_DOUBLE_EQ(StrToReal(Sep("12#75")), 12.75);
}

TEST_P(DecimalSeparatorTest, NormalizeDecimalSeparatorUsesLocaleSeparator)
{
    // Both signs are replaced wherever they occur, whatever the text around them is.
    EXPECT_EQ(NormalizeDecimalSeparator("1,5 and 2.5"), Sep("1#5 and 2#5"));
}

TEST(TextFuncs, LocaleSeparatorOverrideAndDefault)
{
    SetLocaleDecimalSeparator(',');
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
    SetLocaleDecimalSeparator(0);
    // With the override gone the result depends on the machine, so only the two possible values
    // are checked.
    const char own = LocaleDecimalSeparator();
    EXPECT_TRUE(own == ',' || own == '.');
}

TEST(TextFuncs, CleanIntTextKeepsDigitsAndFirstMinus)
{
    // The minus counts only as the very first character: "--3" keeps one, and the blank in " -5"
    // makes it 5. A lone minus becomes "0", unlike in CleanNumberText.
    const std::vector<CleanCase> cases = {
        {"", "0"}, {"-", "0"}, {"a1b2c", "12"}, {"12-3", "123"}, {"-5", "-5"},
        {" -5", "5"}, {"1.5", "15"}, {"--3", "-3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanIntText(c.input), c.expected) << "input '" << c.input << "'";
}

TEST(TextFuncs, KeyIntReadsTheNumberBehindTheKey)
{
    EXPECT_EQ(KeyInt(" Size=12", " Size="), 12);
    EXPECT_EQ(KeyInt(" Size=", " Size="), 0);
    EXPECT_EQ(KeyInt(" Width=12", " Size="), 0);
    // The key may stand anywhere in the line, and the number is read from the text behind it. A
    // missing key and an empty value both give 0.
    EXPECT_EQ(KeyInt(" A=1 B=2", " B="), 2);
    EXPECT_EQ(KeyInt("  Size=-007", " Size="), -7);
}

TEST(TextFuncs, KeyIntRangeKeepsTextBeforeTheKey)
{
    // A number outside the range gives the last argument, so 200 against 0 to 127 becomes 100.
    // Both bounds belong to the range, as the cases 127 and 0 show.
    EXPECT_EQ(KeyIntRange(" Vol=200", " Vol=", 0, 127, 100), 100);
    EXPECT_EQ(KeyIntRange(" Vol=-5", " Vol=", -10, 10, 0), -5);
    EXPECT_EQ(KeyIntRange("     Vol=-5", " Vol=", -10, 10, 0), -5) << "an indented key line keeps its minus";
    EXPECT_EQ(KeyIntRange("  Vol=-2147483648", " Vol=", INT32_MIN, 0, 1), INT32_MIN);
    EXPECT_EQ(KeyIntRange(" Pan=5", " Vol=", 0, 127, 100), 100);
    EXPECT_EQ(KeyIntRange(" Vol=127", " Vol=", 0, 127, 100), 127);
    EXPECT_EQ(KeyIntRange(" Vol=0", " Vol=", 0, 127, 100), 0);
    // Digits before the key take part in the number.
    EXPECT_EQ(KeyIntRange(" A=1 B=2", " B=", 0, 127, 100), 12);
}

TEST(TextFuncs, KeyBoolAndTriState)
{
    struct Case {
        const char *line;
        bool flag;
        uint8_t state;
    };
    // The whole text behind the key is compared without regard to letter case, so one trailing
    // blank is enough to miss. State 2 is true, 1 is false and 0 is neither; KeyBool cannot tell
    // the last two apart.
    const std::vector<Case> cases = {
        {" On=TRUE", true, 2},   {" On=true", true, 2},   {" On=TrUe", true, 2},
        {" On=TRUE ", false, 0}, {" On=FALSE", false, 1}, {" On=false", false, 1},
        {" On=", false, 0},      {" On=yes", false, 0},   {" Off=TRUE", false, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeyBool(c.line, " On="), c.flag) << c.line;
        EXPECT_EQ(KeyTriState(c.line, " On="), c.state) << c.line;
    }
}

TEST(TextFuncs, KeyQuotedTextStripsTheQuotes)
{
    EXPECT_EQ(KeyQuotedText(" Name='Piano 1'", " Name="), "Piano 1");
    EXPECT_EQ(KeyQuotedText(" Name=''", " Name="), "");
    EXPECT_EQ(KeyQuotedText(" Name='", " Name="), "");
    EXPECT_EQ(KeyQuotedText(" Name=", " Name="), "");
    EXPECT_EQ(KeyQuotedText(" Title='a=b'", " Name="), "");
    // Only the outer quotes go; a doubled quote inside stays doubled.
    EXPECT_EQ(KeyQuotedText(" Name='it''s'", " Name="), "it''s");
}

TEST(TextFuncs, ValueReadersTakeTheTextAfterTheFirstEquals)
{
    EXPECT_EQ(ValueInt("Count=42"), 42);
    // The text behind the first '=' is "4=2", and cleaning drops the second sign.
    EXPECT_EQ(ValueInt("Count=4=2"), 42);
    EXPECT_EQ(ValueInt("Count"), 0);
    EXPECT_EQ(ValueIntScaled("Width=12", 3), 36);
    EXPECT_EQ(ValueIntScaled("Width", 3), 0);
    // The product 4000000000 does not fit into 32 bits and must raise an error instead of wrapping
    // round.
    EXPECT_THROW(ValueIntScaled("Width=2000000000", 2), ERangeError);
    EXPECT_TRUE(ValueBool("Orientation=true"));
    EXPECT_FALSE(ValueBool("Orientation=1"));
    EXPECT_FALSE(ValueBool("TRUE"));
    // Page units: 590 of them are 25 mm, so 10 mm are 10 * 590 / 25 = 236.
    EXPECT_EQ(ValueMm("Left=10"), 236);
    EXPECT_EQ(ValueMm("Left"), 0);
}

TEST(TextFuncs, ValueTextCutsTheLine)
{
    // ValueText changes its argument: the line is cut down to the returned value. Without '=' it
    // returns an empty text and leaves the line as it was, so a caller that still needs the key
    // must keep a copy.
    std::string line = "type=p=q";
    EXPECT_EQ(ValueText(line), "p=q");
    EXPECT_EQ(line, "p=q");

    std::string noEquals = "no value";
    EXPECT_EQ(ValueText(noEquals), "");
    EXPECT_EQ(noEquals, "no value");
}

TEST(TextFuncs, ValueFontStyleReadsLettersAnywhere)
{
    // F and U together give 5, K and R together 10, and all four 15, in whatever order the letters
    // stand. Like ValueText, this cuts the line.
    std::string line = "Style=F U ";
    EXPECT_EQ(ValueFontStyle(line), 5);
    EXPECT_EQ(line, "F U ");

    std::string all = "Style=R K U F";
    EXPECT_EQ(ValueFontStyle(all), 15);

    std::string none = "Style";
    EXPECT_EQ(ValueFontStyle(none), 0);
    EXPECT_EQ(none, "Style");
}

TEST(TextFuncs, Writers)
{
    EXPECT_EQ(BoolText(true), "TRUE");
    EXPECT_EQ(BoolText(false), "FALSE");
    EXPECT_EQ(TriStateText(2), "TRUE");
    EXPECT_EQ(TriStateText(1), "FALSE");
    EXPECT_EQ(TriStateText(0), "");
    // States other than 1 and 2 are written as an empty text, which KeyTriState reads back as 0.
    EXPECT_EQ(TriStateText(7), "");
    EXPECT_EQ(QuotedText("a b"), "'a b'");
    EXPECT_EQ(Unquote("'a b'"), "a b");
    EXPECT_EQ(Unquote("''"), "");
    // A single quote is no pair and stays, whereas KeyQuotedText returns an empty text for it.
    EXPECT_EQ(Unquote("'"), "'");
    EXPECT_EQ(Unquote(""), "");
    EXPECT_EQ(FontStyleLetters(true, false, true, false), "F U ");
    EXPECT_EQ(FontStyleLetters(false, false, false, false), "");
    EXPECT_EQ(FontStyleLetters(true, true, true, true), "F K U R ");
    EXPECT_EQ(FontStyleBits(true, false, true, false), 5);
    EXPECT_EQ(FontStyleBits(false, true, false, true), 10);
}

TEST(TextFuncs, WrittenValuesReadBack)
{
    // The writers and readers must agree on letters, words and quotes, since one side reads what
    // the other has written.
    std::string style = "Style=" + FontStyleLetters(false, true, false, true);
    EXPECT_EQ(ValueFontStyle(style), FontStyleBits(false, true, false, true));
    EXPECT_EQ(KeyTriState(" Solo=" + TriStateText(1), " Solo="), 1);
    EXPECT_EQ(KeyQuotedText(" Name=" + QuotedText("Bass"), " Name="), "Bass");
}

TEST(TextFuncs, XxxPlaceholder)
{
    EXPECT_EQ(TextBeforeXxx("Save xxx now?"), "Save ");
    EXPECT_EQ(TextAfterXxx("Save xxx now?"), "now?");
    // The value is put in with a blank on each side, while the blank behind the placeholder is
    // dropped. "Save " + " 5 " + "now?" therefore has two blanks before the 5.
    EXPECT_EQ(ReplaceXxx("Save xxx now?", "5"), "Save  5 now?");
    // Without a placeholder both outer parts are empty, so the original text is lost and only the
    // padded value remains.
    EXPECT_EQ(ReplaceXxx("No placeholder", "5"), " 5 ");
    EXPECT_EQ(ReplaceXxx("End xxx", "<a>"), "End  <a> ");
    EXPECT_EQ(TextAfterXxx("xxx"), "");
    EXPECT_EQ(TextBeforeXxx("none"), "");
}

TEST(TextFuncs, CutTokenAndCutAtText)
{
    std::string text = "a;b;c";
    EXPECT_EQ(CutToken(text, ";"), "a");
    EXPECT_EQ(text, "b;c");

    // With no separator left CutToken returns the whole rest and empties the text, so repeated
    // calls also deliver the last token. CutAtText does the opposite below: it returns nothing and
    // leaves the text alone.
    std::string single = "abc";
    EXPECT_EQ(CutToken(single, ";"), "abc");
    EXPECT_EQ(single, "");

    std::string multi = "a::b";
    EXPECT_EQ(CutAtText(multi, "::"), "a");
    EXPECT_EQ(multi, "b");

    std::string missing = "abc";
    EXPECT_EQ(CutAtText(missing, "::"), "");
    EXPECT_EQ(missing, "abc");
}

TEST(TextFuncs, CutAtCharAndSplitAtChar)
{
    // One text runs through the calls, each continuing from the state checked before it:
    // "value=x", then "x", which stays because no '=' is left.
    std::string text = "key=value=x";
    EXPECT_EQ(CutAtChar(text, '='), "key");
    EXPECT_EQ(text, "value=x");
    EXPECT_EQ(SplitAtChar(text, '='), "value");
    EXPECT_EQ(text, "x");
    EXPECT_EQ(SplitAtChar(text, '='), "");
    EXPECT_EQ(text, "x");
}

TEST(TextFuncs, SearchAndRemove)
{
    EXPECT_EQ(TextAfterFirst("a=b=c", "="), "b=c");
    // Without a match the whole text comes back, so the result does not tell whether the search
    // text was found.
    EXPECT_EQ(TextAfterFirst("abc", "="), "abc");
    EXPECT_EQ(RemoveAllOf("a--b--c", "--"), "abc");
    EXPECT_EQ(RemoveAllOf("aabb", "ab"), "");   // the removal joins a new "ab"
    // An empty search text must return the input at once; it would match everywhere and could
    // never be used up.
    EXPECT_EQ(RemoveAllOf("abc", ""), "abc");
    EXPECT_EQ(TrimLeadingText("   x y", " "), "x y");
    EXPECT_EQ(TrimLeadingText("ababc", "ab"), "c");
    EXPECT_EQ(TrimLeadingText("x", ""), "x");
    EXPECT_EQ(RemoveFirstText("a-b-c", "-"), "ab-c");
    // A tab counts here as well, not only the line ends.
    EXPECT_TRUE(HasLineBreakChars("a\tb"));
    EXPECT_TRUE(HasLineBreakChars("a\nb"));
    EXPECT_TRUE(HasLineBreakChars("a\rb"));
    EXPECT_FALSE(HasLineBreakChars("a b"));
    EXPECT_TRUE(EndsWithBlank("a "));
    EXPECT_FALSE(EndsWithBlank(""));
    EXPECT_FALSE(EndsWithBlank(" a"));
}

TEST(TextFuncs, IntegerConverters)
{
    EXPECT_EQ(NormalizeIntText("00012"), "12");   // one leading zero removed, then converted
    EXPECT_EQ(NormalizeIntText("-7 Takte"), "-7");
    // What a user may have typed halfway never raises an error.
    SetLocaleDecimalSeparator(',');
    // Text is cut at the separator, so "4,7" gives 4, and numbers too large are held at the 32-bit
    // limits: 2147483648 becomes 2147483647.
    for (auto [typed, normal] : std::vector<std::pair<const char *, const char *>>{
             {"-", "0"}, {"", "0"}, {"4,", "4"}, {"4,7", "4"}, {"-3,", "-3"}, {"99999999999", "2147483647"},
             {"-99999999999", "-2147483648"}, {"2147483648", "2147483647"}, {"x", "0"}})
        EXPECT_EQ(NormalizeIntText(typed), normal) << typed;
    // A plain TEST has no TearDown to do this, so the override is ended by hand.
    SetLocaleDecimalSeparator(0);
    EXPECT_EQ(TextToInt(" - 4 2"), -42);
    EXPECT_EQ(ByteFromText("200", 9), 200);
    // Values outside 0 to 255 give the second argument and are not cut to a byte.
    EXPECT_EQ(ByteFromText("256", 9), 9);
    EXPECT_EQ(ByteFromText("-1", 9), 9);
    EXPECT_EQ(StrToInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt32("2147483647"), INT32_MAX);

    // KeepDigits works on the text itself and drops the minus too.
    std::string text = "a1b2-3";
    KeepDigits(text);
    EXPECT_EQ(text, "123");
    EXPECT_EQ(RemoveBlanks(" a b "), "ab");
}

TEST(TextFuncs, InvalidNumbersThrowConversionErrors)
{
    // Fixed so that the results for comma and point do not depend on the machine.
    SetLocaleDecimalSeparator(',');
    struct Case {
        const char *text;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"1,5", "'1,5' ist kein gültiger Integerwert"},
        {"-", "'-' ist kein gültiger Integerwert"},
        {"99999999999", "'99999999999' ist kein gültiger Integerwert"},
        {"2147483648", "'2147483648' ist kein gültiger Integerwert"},
    };
    for (const auto &c : cases) {
        // Caught by hand because the exact message is compared, including the quoted input text.
        try {
            StrToInt32(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A lone minus is an error for KeyInt, while an empty value gives 0.
    EXPECT_THROW(KeyInt(" Size=-", " Size="), EConvertError);
    EXPECT_THROW(KeyInt(" Size=1,5", " Size="), EConvertError);
    // The number has only digits but lies outside 32 bits, so it is refused and not limited as in
    // NormalizeIntText.
    EXPECT_THROW(ValueInt("Count=12345678901"), EConvertError);
    EXPECT_THROW(StrToInt32(""), EConvertError);
    try {
        StrToReal("-");
        ADD_FAILURE() << "no error for a lone minus";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'-' ist kein gültiger Gleitkommawert");
    }
    EXPECT_THROW(StrToReal("1.5"), EConvertError);   // not the locale separator
    EXPECT_THROW(StrToReal("1,2,3"), EConvertError);
    // The minus survives the cleaning and then fails to convert, whereas a line without a value
    // gives 0.
    EXPECT_THROW(ValueReal("x=-"), EConvertError);
    SetLocaleDecimalSeparator(0);
}

}   // namespace
