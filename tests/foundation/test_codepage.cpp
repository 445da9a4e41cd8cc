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

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCodePage("a\xE4\xB8\xAD" "b"), "a?b");        // CJK character
    EXPECT_EQ(Utf8ToCodePage("\xF0\x9F\x98\x80"), "?");           // outside the BMP: one mark
    EXPECT_EQ(Utf16ToCodePage(u"x\u0141y"), "x?y");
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
    EXPECT_EQ(Utf8ToCodePage("\xF0\x9F\x98\x80"), "?");
}
