#include "foundation/codepage.h"

#include <gtest/gtest.h>

namespace {

// Restores the default code page after a test that switches it.
struct CodePageGuard {
    ~CodePageGuard() { SetCodePage("windows-1252"); }
};

} // namespace

TEST(CodePage, Windows1252ConvertsBothWays)
{
    const struct { std::string cp; std::string utf8; } cases[] = {
        {"plain", "plain"},
        {"\x80", "\xE2\x82\xAC"},                 // euro sign
        {"Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"\x84\x93", "\xE2\x80\x9E\xE2\x80\x9C"},  // German quotes
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.cp), c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8), c.cp);
        EXPECT_EQ(FromQString(ToQString(c.cp)), c.cp);
    }
    EXPECT_EQ(ToQString("\x80"), QString(QChar(0x20AC)));
}

TEST(CodePage, CharactersOutsideTheCodePageAreKeptMarked)
{
    const struct {
        const char *kind;
        std::string utf8;
        std::string cp;
        std::string foreign;   // ForeignCharacters
        std::string eightBit;  // WithoutForeignCharacters
    } cases[] = {
        {"CJK", "a\xE4\xB8\xAD" "b", "a\x1A\xE4\xB8\xAD" "b", "\xE4\xB8\xAD", "a?b"},
        {"outside the BMP", "\xF0\x9F\x98\x80", "\x1A\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "?"},
        {"Cyrillic beside a code-page letter, repeated", "\xD0\x9F\xC3\xBC\xD0\x9F\xD1\x8F",
         "\x1A\xD0\x9F\xFC\x1A\xD0\x9F\x1A\xD1\x8F", "\xD0\x9F\xD1\x8F", "?\xFC??"},
        {"a code-page text", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e", "", "Gr\xFC\xDF" "e"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Utf8ToCodePage(c.utf8), c.cp);
        EXPECT_EQ(CodePageToUtf8(c.cp), c.utf8);
        EXPECT_EQ(ToQString(c.cp), QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size())));
        EXPECT_EQ(FromQString(QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size()))), c.cp);
        EXPECT_EQ(ForeignCharacters(c.cp), c.foreign);
        EXPECT_EQ(WithoutForeignCharacters(c.cp), c.eightBit);
    }
    EXPECT_EQ(Utf16ToCodePage(u"x\u0141y"), "x\x1A\xC5\x81y");
    // A lone surrogate, or the sign of a character lost before, has no character to keep.
    EXPECT_EQ(Utf16ToCodePage(std::u16string(1, char16_t(0xD800))), "?");
    EXPECT_EQ(Utf8ToCodePage("a\xEF\xBF\xBD"), "a?");
}

TEST(CodePage, AMarkWithoutACharacterBehindItIsAnOrdinaryByte)
{
    // Cut short, followed by a code-page letter, or at the end: no character.
    for (const std::string &text : {std::string("a\x1A\xE4\xB8"), std::string("\x1A\xE9t\xE9"), std::string("z\x1A")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ForeignCharacters(text), "");
        EXPECT_EQ(ToQString(text).size(), qsizetype(text.size()));
        EXPECT_EQ(FromQString(ToQString(text)), text);
    }
}

TEST(CodePage, ATextIsShortenedByWholeCharacters)
{
    const struct {
        std::string text;
        std::string shorter;
    } cases[] = {
        {"ab\x1A\xE6\xAD\x8C", "ab"},                  // a marked character goes whole
        {"\x1A\xF0\x9F\x98\x80", ""},                   // four bytes behind the mark
        {"\x1A\xD0\x9F\xFC", "\x1A\xD0\x9F"},           // a code-page letter after one
        {"a\x1A\xE6\xAD", "a\x1A\xE6"},                 // a mark cut short is bytes
        {"x", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        DropLastCharacter(text);
        EXPECT_EQ(text, c.shorter);
    }
}

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all)), all);
}

TEST(CodePage, OtherCodePages)
{
    CodePageGuard guard;
    SetCodePage("windows-1250");
    EXPECT_STREQ(CurrentCodePage(), "windows-1250");
    EXPECT_EQ(Utf8ToCodePage("\xC5\x81"), "\xA3");   // L with stroke
    EXPECT_EQ(CodePageToUtf8("\xA3"), "\xC5\x81");
    SetCodePage("GBK");
    EXPECT_EQ(Utf8ToCodePage("\xE4\xB8\xAD"), "\xD6\xD0");
    EXPECT_EQ(CodePageToUtf8("\xD6\xD0"), "\xE4\xB8\xAD");
    // What GBK lacks is kept marked, beside its own double bytes.
    EXPECT_EQ(Utf8ToCodePage("\xF0\x9F\x98\x80\xE4\xB8\xAD"), "\x1A\xF0\x9F\x98\x80\xD6\xD0");
    EXPECT_EQ(CodePageToUtf8("\x1A\xF0\x9F\x98\x80\xD6\xD0"), "\xF0\x9F\x98\x80\xE4\xB8\xAD");
    SetCodePage("windows-1250");
    EXPECT_EQ(Utf8ToCodePage("\xC5\x81\xD0\x96"), "\xA3\x1A\xD0\x96");
}

TEST(CodePage, IsAsciiFindsAByteAbove127AtAnyPlace)
{
    // Lengths around the eight bytes taken at a time, with one high byte at
    // each place (the first of a word, its last, the rest after the words).
    EXPECT_TRUE(IsAscii(""));
    for (const size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u}) {
        const std::string plain(length, '\x7F');
        EXPECT_TRUE(IsAscii(plain)) << length;
        for (size_t at = 0; at < length; ++at)
            for (const char high : {'\x80', '\xFF'}) {
                std::string text = plain;
                text[at] = high;
                EXPECT_FALSE(IsAscii(text)) << "length " << length << ", byte " << at;
                // The same bytes behind an unaligned start.
                const std::string shifted = "x" + text;
                EXPECT_FALSE(IsAscii(std::string_view(shifted).substr(1))) << "length " << length << ", byte " << at;
            }
    }
}
