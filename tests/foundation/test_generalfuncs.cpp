/*
 * Covers a collection of small helpers: number and time texts, rectangles, path parts, bit fields,
 * language names, and the stream form of a font setting. Most tests run a table of inputs or a few
 * direct calls, without shared fixtures. Where a test changes the default locale or the decimal
 * separator, which outlive the test, a guard object resets them when it leaves scope. The font
 * tests write a setting to a memory stream, look at the raw bytes, and read it back.
 */
#include "foundation/errors.h"
#include "foundation/fontsetting.h"
#include "foundation/generalfuncs.h"
#include "foundation/textfuncs.h"
#include "foundation/valuestream.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>

namespace {

// Must be created before the test calls setDefault: a default-constructed QLocale is a copy of the
// default at that moment, and the destructor puts it back even if the test ends early.
struct DefaultLocaleGuard {
    QLocale saved;
    ~DefaultLocaleGuard() { QLocale::setDefault(saved); }
};

// Unlike DefaultLocaleGuard, this keeps no earlier value but sets 0 at the end of the scope.
struct SeparatorGuard {
    ~SeparatorGuard() { SetLocaleDecimalSeparator(0); }
};

// Serves strings from a map the test fills directly. For an unknown id it returns false and leaves
// the text untouched.
class FakeModule : public TStringModule {
public:
    bool FindString(int32_t id, std::string &text) const override
    {
        const auto it = strings.find(id);
        if (it == strings.end())
            return false;
        text = it->second;
        return true;
    }
    std::map<int32_t, std::string> strings;
};

} // namespace

// Minutes are not carried into hours: 6000000 ms is 100 minutes and the field simply grows wider.
// For 61005 the parts are 1 minute, 1 second and 5 ms, padded to 01:01:005. The trailing blank is
// part of the result.
TEST(GeneralFuncs, MsToTimeTextPadsEachPart)
{
    const struct { int32_t ms; const char *text; } cases[] = {
        {0, "00:00:000 "},       {83456, "01:23:456 "}, {59999, "00:59:999 "},
        {6000000, "100:00:000 "}, {61005, "01:01:005 "}, {-83456, "-01:23:456 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MsToTimeText(c.ms), c.text) << c.ms;
}

// Negative values of three or six digits are the critical ones: if the minus counted as a digit,
// -123456 would get a separator right behind it. INT_MIN has no positive counterpart in 32 bits,
// so simply negating it would overflow.
TEST(GeneralFuncs, GroupThousandsKeepsTheMinusInFrontOfTheDigits)
{
    const struct { int32_t value; const char *text; } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1'000"},
        {1234567, "1'234'567"},
        {1234567890, "1'234'567'890"},
        {-1234567, "-1'234'567"},
        {-100, "-100"},
        {-123456, "-123'456"},
        {INT_MIN, "-2'147'483'648"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GroupThousands(c.value), c.text) << c.value;
}

// The input takes a point as decimal sign whatever the separator is, so "1,5" is refused even
// while a comma is set for the output. Surrounding blanks are accepted, and -2.75 with no decimals
// rounds to -3. With false as last argument the result equals that of CleanNumberText.
TEST(GeneralFuncs, FormatRealTextCleansOrReformats)
{
    SeparatorGuard guard;
    SetLocaleDecimalSeparator(',');
    EXPECT_EQ(FormatRealText("1.2345", 2, true), "1,23");
    EXPECT_EQ(FormatRealText(" 12.5 ", 3, true), "12,500");
    EXPECT_EQ(FormatRealText("-2.75", 0, true), "-3");
    EXPECT_EQ(FormatRealText("7", -1, true), "7");
    EXPECT_EQ(FormatRealText("1.234,5", 2, false), CleanNumberText("1.234,5"));
    for (const char *bad : {"1,5", "", "abc", "1.2.3", "inf"})
        EXPECT_THROW(FormatRealText(bad, 2, true), EConvertError) << bad;
}

TEST(GeneralFuncs, SmallHelpers)
{
    EXPECT_NEAR(SinDegrees(30), 0.5, 1e-12);
    EXPECT_NEAR(SinDegrees(-90), -1.0, 1e-12);
    int32_t a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    TBoolArray values{};
    FillBoolsTrue(values);
    EXPECT_EQ(std::count(values.begin(), values.end(), true), 256);
    EXPECT_FALSE(RunDll("PRINTUI.DLL", "PrintUIEntry", "/e /n \"x\"", false, 10));
}

// For this rectangle x may run from 10 to 30 and y from 20 to 39. Both functions must agree on
// each point.
TEST(GeneralFuncs, PointInRectIncludesTheRightEdgeButNotTheBottom)
{
    TRect rect;
    InitRect(rect, 10, 20, 30, 40);
    EXPECT_EQ(rect, (TRect{10, 20, 30, 40}));
    const struct { int32_t x, y; bool inside; } cases[] = {
        {10, 20, true}, {30, 20, true}, {30, 39, true}, {20, 40, false}, {9, 25, false}, {31, 25, false},
        {20, 19, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PointInRect(rect, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(PointInRectangle(rect, c.x, c.y), c.inside);
    }
    TRect sized;
    SetRectValues(10, 20, 5, 5, sized);   // left, top, width, height
    // The same edge rule applied to a width and height of 5: 10 + 5 = 15 is still inside, while 20
    // + 5 = 25 is already outside.
    EXPECT_TRUE(PointInSizedRect(sized, 15, 24));
    EXPECT_FALSE(PointInSizedRect(sized, 15, 25));
    EXPECT_FALSE(PointInSizedRect(sized, 16, 20));
    ClearRect(sized);
    EXPECT_EQ(sized, TRect{});
}

// Each rectangle is given as left, top, right, bottom, and one lying wholly inside the other
// counts as overlapping. A move must exceed the limit on at least one axis: 3 in both directions
// is not enough, 4 in one is.
TEST(GeneralFuncs, RectanglesThatOnlyTouchDoNotOverlap)
{
    EXPECT_FALSE(RectsOverlap(0, 0, 10, 10, 10, 0, 20, 10));
    EXPECT_FALSE(RectsOverlap(0, 0, 10, 10, 0, 10, 10, 20));
    EXPECT_TRUE(RectsOverlap(0, 0, 10, 10, 9, 9, 20, 20));
    EXPECT_TRUE(RectsOverlap(0, 0, 10, 10, 2, 2, 3, 3));
    EXPECT_FALSE(MovedBeyond(3, 100, 100, 103, 97));
    EXPECT_TRUE(MovedBeyond(3, 100, 100, 104, 100));
    EXPECT_TRUE(MovedBeyond(3, 100, 100, 100, 96));
    // The distance between these two values does not fit in 32 bits, so it has to be computed in a
    // wider type.
    EXPECT_TRUE(MovedBeyond(3, INT_MIN, 0, INT_MAX, 0));
}

// SplitFileName changes its path argument in place. The name starts as "old" to show that it is
// overwritten even when the path ends in a slash and the name is empty.
TEST(GeneralFuncs, FileNameParts)
{
    const struct { const char *in, *folder, *name; } split[] = {
        {"/a/b/c.tsn", "/a/b", "c.tsn"},
        {"/a/b/", "/a/b", ""},
        {"c.tsn", "c.tsn", "c.tsn"},   // without a separator the path stays
        {"/c.tsn", "", "c.tsn"},
    };
    for (const auto &c : split) {
        std::string path = c.in, name = "old";
        SplitFileName(path, name);
        EXPECT_EQ(path, c.folder) << c.in;
        EXPECT_EQ(name, c.name) << c.in;
        EXPECT_EQ(StripPath(c.in), c.name) << c.in;
    }
    // Just the last extension goes, and a point in a folder name does not count as one.
    EXPECT_EQ(RemoveFileExt("/a/b.c/song.tsn"), "/a/b.c/song");
    EXPECT_EQ(RemoveFileExt("/a/b.c/song"), "/a/b.c/song");
    EXPECT_EQ(RemoveFileExt("song.tar.gz"), "song.tar");
}

// Positions count from 1, so start 2 with length 3 takes "ell" from "Hello"; start 0 gives the
// same text as start 1 would. A start behind the end or a negative length gives an empty text.
TEST(GeneralFuncs, CopyToCharArrayNeverWritesBeyondTheArray)
{
    std::array<char, 10> big;
    // With no zero byte in the array beforehand, the terminator must come from the function.
    big.fill('#');
    CopyToCharArray("Hello", 2, 3, big);
    EXPECT_STREQ(big.data(), "ell");
    std::array<char, 3> small;
    CopyToCharArray("Hello", 1, 5, small);
    // Five characters were asked for, but an array of three holds two and the terminator.
    // Comparing with an explicit length includes that last byte.
    EXPECT_EQ(std::string(small.data(), 3), std::string("He\0", 3));
    CopyToCharArray("Hello", 9, 2, big);
    EXPECT_STREQ(big.data(), "");
    CopyToCharArray("Hello", 0, 2, big);
    EXPECT_STREQ(big.data(), "He");
    CopyToCharArray("Hello", 1, -1, big);
    EXPECT_STREQ(big.data(), "");
}

// 0 is the good result. A path whose folders do not exist yet also gives 0, while drive letters
// and an empty path give 1.
TEST(GeneralFuncs, DriveStateJudgesTheVolumeOfAPath)
{
    QTemporaryDir dir;
    EXPECT_EQ(DriveState("/"), 0);
    EXPECT_EQ(DriveState(dir.path().toStdString()), 0);
    EXPECT_EQ(DriveState(dir.filePath("not/yet/there").toStdString()), 0);
    EXPECT_EQ(DriveState("c:\\songs"), 1);
    EXPECT_EQ(DriveState("D:"), 1);
    EXPECT_EQ(DriveState(""), 1);
    EXPECT_TRUE(IsDirectory(dir.path().toStdString()));
    EXPECT_FALSE(IsDirectory(dir.filePath("missing").toStdString()));
    EXPECT_FALSE(IsDirectory(""));
}

// An unknown id and a null module both give an empty text, so callers cannot tell them from an
// empty string resource.
TEST(GeneralFuncs, LoadModuleStringReadsAtMost255Characters)
{
    FakeModule module;
    module.strings[10001] = "Acoustic Grand Piano=0";
    module.strings[5] = std::string(300, 'x');
    EXPECT_EQ(LoadModuleString(&module, 10001), "Acoustic Grand Piano=0");
    EXPECT_EQ(LoadModuleString(&module, 5), std::string(255, 'x'));
    EXPECT_EQ(LoadModuleString(&module, 7), "");
    EXPECT_EQ(LoadModuleString(nullptr, 10001), "");
}

// Fields are given by first and last bit, both included: bits 6 and 7 of 0x00C0 give 3. Clearing
// bits 5 and 6 takes 0x60 from 0xFFFF, leaving 0xFF9F. A reversed range reads as 0.
TEST(GeneralFuncs, BitFunctions)
{
    EXPECT_EQ(GetBitField(0x00C0, 6, 7), 3);
    EXPECT_EQ(GetBitField(0xFFFF, 0, 15), 0xFFFF);
    EXPECT_EQ(GetBitField(0xFFFF, 7, 6), 0);
    uint16_t word = 0xFFFF;
    SetBitField(word, 5, 6, 0);
    EXPECT_EQ(word, 0xFF9F);
    SetBitField(word, 5, 6, 0xFF);   // only the low bits of the field count
    EXPECT_EQ(word, 0xFFFF);
    SetBitField(word, 0, 16, 0);     // invalid range: unchanged
    EXPECT_EQ(word, 0xFFFF);

    uint32_t value = 0;
    SetBit(value, 31, true);
    EXPECT_EQ(value, 0x80000000u);
    EXPECT_TRUE(IsBitSet(value, 31));
    EXPECT_TRUE(BitIs(value, 30, false));
    SetBitB(value, 31, false);
    EXPECT_EQ(value, 0u);
    // Shifting a 32-bit value by 32 is undefined in C++, so a bit number out of range must be
    // caught first and leaves the value alone.
    SetBit(value, 32, true);
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(IsBitSet(0xFFFFFFFF, -1));
    int32_t signedValue = 0;
    SetBit(signedValue, 31, true);
    EXPECT_EQ(signedValue, INT_MIN);

    uint16_t w = 0;
    SetWordBit(w, 15, true);
    EXPECT_EQ(w, 0x8000);
    EXPECT_TRUE(WordBitIs(w, 15, true));
    // Bit 16 lies outside a word and reads as clear, so the comparison with false holds.
    EXPECT_TRUE(WordBitIs(w, 16, false));
}

// The umlauts are single bytes, not UTF-8. A language without a name, such as Korean here, leaves
// the text unchanged, so a caller should fill in a fallback first.
TEST(GeneralFuncs, SystemLanguageNameNamesKnownLanguagesInGerman)
{
    DefaultLocaleGuard guard;
    const struct { QLocale::Language language; const char *name; } cases[] = {
        {QLocale::German, "Deutsch"},   {QLocale::English, "Englisch"}, {QLocale::Danish, "D\xE4nisch"},
        {QLocale::French, "Franz\xF6sich"}, {QLocale::Dutch, "Fl\xE4misch"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(c.language));
        std::string text = "unchanged";
        SystemLanguageName(text);
        EXPECT_EQ(text, c.name);
    }
    QLocale::setDefault(QLocale(QLocale::Korean));
    std::string text = "unchanged";
    SystemLanguageName(text);
    EXPECT_EQ(text, "unchanged");
}

// Each field gets a value of its own, so that swapped or forgotten fields show up in the final
// comparison.
TEST(FontSetting, StreamFormKeepsEverythingButScale)
{
    TFontSetting written;
    written.ColBack = 0x00FFEEDD;
    written.Color = 0x000000FF;
    written.Name = "Times New Roman";
    written.Grad = -900;
    written.Size = 14;
    written.SizeTab = 7;
    written.Style = fsBold | fsStrikeOut;
    written.Scale = 3.5;
    written.Frame = true;
    written.Adjust = 2;

    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        WriteFontSetting(writer, written);
    }
    const std::vector<uint8_t> &bytes = stream.Bytes();
    // A type byte and a length byte come before the name, then four 32-bit values, Style, the
    // 32-bit SizeTab, and one byte each for the last two fields. With the 15 characters of this
    // name that makes 17 + 16 + 1 + 4 + 2 = 40 bytes.
    ASSERT_EQ(bytes.size(), 2u + written.Name.size() + 4 * 4 + 1 + 4 + 1 + 1);
    EXPECT_EQ(bytes[0], 0x06);
    EXPECT_EQ(bytes[1], written.Name.size());
    const size_t raw = 2 + written.Name.size();
    EXPECT_EQ(bytes[raw], 0xDD);              // ColBack, little-endian
    EXPECT_EQ(bytes[raw + 16], fsBold | fsStrikeOut);
    EXPECT_EQ(bytes[raw + 17], 7);            // SizeTab after Style

    stream.Seek(0);
    TFontSetting read;
    // Differs from the written 3.5, so the check after reading proves that ReadFontSetting leaves
    // Scale alone.
    read.Scale = 0.25;
    {
        ValueReader reader(stream);
        ReadFontSetting(reader, read);
    }
    EXPECT_EQ(read.Scale, 0.25);
    // Scale is made equal by hand so that the comparison judges the fields that were streamed.
    read.Scale = written.Scale;
    EXPECT_EQ(read, written);
}

// Even one missing byte at the very end must throw instead of leaving the last field at its
// default.
TEST(FontSetting, ATruncatedStreamIsAReadError)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        WriteFontSetting(writer, TFontSetting());
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    bytes.pop_back();
    TMemoryStream cut(bytes);
    ValueReader reader(cut);
    TFontSetting setting;
    EXPECT_THROW(ReadFontSetting(reader, setting), EReadError);
}
