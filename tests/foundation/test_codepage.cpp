#include "foundation/codepage.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

#include <random>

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

// The built-in Windows-1252 table is Qt's converter's, with the five bytes
// it leaves undefined kept as C1 controls.
TEST(CodePage, TheBuiltInWindows1252TableIsTheConvertersTable)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    ASSERT_TRUE(decoder.isValid());
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        QString expected = decoder.decode(QByteArrayView(&byte, 1));
        if (expected == QString(QChar(0xFFFD)))
            expected = QString(QChar(char16_t(b)));
        EXPECT_EQ(CodePageToUtf8(std::string(1, byte)), expected.toStdString()) << "byte " << b;
    }
}

// The conversions give what Qt's UTF-8 and UTF-16 conversions give, for
// damaged UTF-8 (cut, overlong and surrogate sequences, stray continuation
// bytes, bytes no sequence starts with) and for random bytes, in a
// single-byte and a multi-byte code page.
TEST(CodePage, ConversionsAgreeWithQtsOnAnyBytes)
{
    CodePageGuard guard;
    std::vector<std::string> inputs = {
        "\xE2\x82",         "\xE2\x82" "A",   "\xC0\xAF",        "\xE0\x80\x80",    "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF5\x80",       "\x80\xBF",        "\xEF\xBB\xBF" "x", "x\xEF\xBB\xBF", "\xEF\xBF\xBE",
        "\xF0\x9F\x98",     "a\xFF" "b",       "\xC3\xA9\xCC\x81", "\x1A",             "\x1A\xE4\xB8\xAD",
    };
    std::mt19937 random(7);
    for (int n = 0; n < 400; ++n) {
        std::string bytes(size_t(random() % 12), '\0');
        for (char &c : bytes)
            c = char(random() % 4 == 0 ? random() % 128 : 0x80 + random() % 128);
        inputs.push_back(bytes);
    }
    for (const char *page : {"windows-1252", "GBK"}) {
        SetCodePage(page);
        for (const std::string &input : inputs) {
            const QString asUtf8 = QString::fromUtf8(input.data(), qsizetype(input.size()));
            EXPECT_EQ(Utf8ToCodePage(input), FromQString(asUtf8)) << page << " " << testing::PrintToString(input);
            const QByteArray back = ToQString(input).toUtf8();
            EXPECT_EQ(CodePageToUtf8(input), std::string(back.constData(), size_t(back.size())))
                << page << " " << testing::PrintToString(input);
        }
    }
}
