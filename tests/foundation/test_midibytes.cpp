/*
 * Checks the helpers that take MIDI messages apart and put them together, the conversions between
 * bytes and hex text, the table that maps a message to a command index, and a few entries of the
 * style name tables. The two text formats differ: SysEx text is read loosely and always framed by
 * F0 and F7, while plain hex text needs a blank after each byte and throws on anything malformed.
 * The cases share no state, so their order does not matter.
 */
#include "foundation/errors.h"
#include "foundation/midibytes.h"
#include "foundation/styletables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MidiBytes, StatusAndChannel)
{
    // 0x95 splits into status 0x90 and channel 5. From 0xF0 on the low half belongs to the status,
    // so the byte stays whole.
    EXPECT_EQ(StatusOf(0x95), 0x90);
    EXPECT_EQ(StatusOf(0xEF), 0xE0);
    EXPECT_EQ(StatusOf(0xF0), 0xF0);
    EXPECT_EQ(StatusOf(0xFF), 0xFF);
    EXPECT_EQ(ChannelOf(0x95), 5);
}

TEST(MidiBytes, SevenBitHalvesAndCombine14)
{
    // The first byte is the upper half: 0x40 * 128 = 8192, and in the Combine14B case 1 * 128 + 2
    // = 130.
    EXPECT_EQ(Combine14(0x40, 0x00), 8192);
    EXPECT_EQ(Combine14(0x7F, 0x7F), 16383);
    EXPECT_EQ(Combine14(0xFF, 0xFF), 16383);   // kept to 14 bits
    EXPECT_EQ(Combine14B(0x01, 0x02), 130);
    for (int value : {0, 1, 127, 128, 8192, 12345, 16383}) {
        EXPECT_EQ(Combine14(HighSeven(value), LowSeven(value)), value);
        EXPECT_LE(HighSeven(value), 127);
        EXPECT_LE(LowSeven(value), 127);
    }
}

TEST(MidiBytes, ControllerGroup)
{
    // In these pairs, controllers below 32 give 32, those from 32 to 63 give 0, those from 64 to
    // 94 give 64, and from 95 on a controller gives its own number.
    const std::vector<std::pair<int, int>> cases = {
        {0, 32}, {7, 32}, {31, 32}, {32, 0}, {39, 0}, {63, 0},
        {64, 64}, {94, 64}, {95, 95}, {121, 121}, {127, 127},
    };
    for (auto [controller, group] : cases)
        EXPECT_EQ(ControllerGroup(static_cast<uint8_t>(controller)), group) << controller;
}

TEST(MidiBytes, BigEndian)
{
    // The swapped value holds on a little-endian machine. PutBigEndian32 below is checked by its
    // bytes in memory instead.
    EXPECT_EQ(ToBigEndian32(0x11223344u), 0x44332211u);
    EXPECT_EQ(FromBigEndian32(ToBigEndian32(0xA1B2C3D4u)), 0xA1B2C3D4u);
    uint8_t out[4];
    PutBigEndian32(0x4D546864u, out);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 4), "MThd");
}

TEST(MidiBytes, ParseHexDigitsSkipsBlanksAndReportsBadCharacters)
{
    uint32_t value = 0;
    // Takes at most two digits and returns the position just after the last one. Here that is 4,
    // so the blank and the 1 are left for the next call.
    auto next = ParseHexDigits(" 4 3 1", 0, 2, value);
    ASSERT_TRUE(next);
    EXPECT_EQ(value, 0x43u);
    EXPECT_EQ(*next, 4u);

    next = ParseHexDigits("aF", 0, 4, value);   // ends with the text
    ASSERT_TRUE(next);
    EXPECT_EQ(value, 0xAFu);
    EXPECT_EQ(*next, 2u);

    // On failure the value holds a distance and not a number: reading starts at the 1 in position
    // 3 and G stands at position 4.
    next = ParseHexDigits("xx 1G", 3, 2, value);
    EXPECT_FALSE(next);
    EXPECT_EQ(value, 1u);   // offset of 'G' from the start position

    uint8_t byte = 0;
    next = ReadHexByte("7f", 0, byte);
    ASSERT_TRUE(next);
    EXPECT_EQ(byte, 0x7F);
}

TEST(MidiBytes, SysExTextToBytes)
{
    struct Case {
        const char *text;
        Bytes bytes;
    };
    // The frame is added only where the text lacks it, and whatever follows an F7 is dropped. A
    // digit begun before a bad character is lost too: 43 1G 22 keeps the 43 alone.
    const std::vector<Case> cases = {
        {"43 10 4C", {0xF0, 0x43, 0x10, 0x4C, 0xF7}},
        {"F0 43 F7 12", {0xF0, 0x43, 0xF7}},
        {"F0 43 10 F7", {0xF0, 0x43, 0x10, 0xF7}},
        {"43 10 ", {0xF0, 0x43, 0x10, 0xF7}},       // a trailing blank adds no byte
        {"  f0 7e   ", {0xF0, 0x7E, 0xF7}},
        {"431", {0xF0, 0x43, 0x01, 0xF7}},          // a last single digit
        {"43 1G 22", {0xF0, 0x43, 0xF7}},           // stops at a non-hex character
        {"", {0xF0, 0xF7}},
        {"   ", {0xF0, 0xF7}},
        {"F7", {0xF0, 0xF7}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SysExTextToBytes(c.text), c.bytes) << "text '" << c.text << "'";

    // Sized from the message, not from a fixed buffer.
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += "01 ";
    // 5000 bytes from the text plus F0 and F7 make 5002.
    const Bytes bytes = SysExTextToBytes(longText);
    EXPECT_EQ(bytes.size(), 5002u);
    EXPECT_EQ(bytes.back(), 0xF7);
}

TEST(MidiBytes, SysExBytesToText)
{
    EXPECT_EQ(SysExBytesToText(Bytes{0xF0, 0x43, 0x10, 0xF7}), "F0 43 10 F7");
    EXPECT_EQ(SysExBytesToText(Bytes{0x00, 0x7E, 0xF7, 0x55}), "F0 7E F7");   // first byte taken as F0
    EXPECT_EQ(SysExBytesToText(Bytes{0xF0, 0x0A}), "F0 0A F7");               // no F7: ends with the bytes
    EXPECT_EQ(SysExBytesToText(Bytes{}), "F0 F7");
    const Bytes message = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    EXPECT_EQ(SysExTextToBytes(SysExBytesToText(message)), message);
}

TEST(MidiBytes, HexTextRoundTrip)
{
    const std::string bytes("\x00\x7F\xAB\xFF", 4);
    const std::string text = BytesToHexText(bytes);
    EXPECT_EQ(text, "00 7F AB FF ");
    EXPECT_EQ(HexTextToBytes(text), bytes);
    EXPECT_EQ(HexTextToBytes("0a 0B 0c"), std::string("\x0A\x0B", 2));   // last group has no blank
    EXPECT_EQ(HexTextToBytes(""), "");
    // The blank ends a byte here, so in the second text the 4 stands alone as half a byte and is
    // refused. The SysEx reader would skip that blank.
    EXPECT_THROW(HexTextToBytes("zz "), EConvertError);
    EXPECT_THROW(HexTextToBytes("4 5 "), EConvertError);
}

TEST(MidiCmdInterpreter, NewTableAndSetEntry)
{
    TMidiCmdInterpreter table(12);
    EXPECT_EQ(table.Count(), 12);
    // Unfilled patterns are zero: they match any message whose data bytes are both 0.
    EXPECT_EQ(table.Match(0x000000B0), 0);
    // The status is in the lowest byte and the two data bytes follow above it: 0x90, 0x3C, 0x40.
    // No match is reported as the entry count, here 12, so a caller must compare with Count()
    // before using the index.
    EXPECT_EQ(table.Match(0x00403C90), 12);

    EXPECT_TRUE(table.SetEntry(3, 0x95, 60, 0));   // note-on velocity 0 stored as note-off
    EXPECT_EQ(table.Entry(3), (std::array<uint8_t, 4>{0x80, 60, 0, 0}));
    EXPECT_TRUE(table.SetEntry(4, 0xB7, 64, 0x7F));   // channel removed
    EXPECT_EQ(table.Entry(4)[0], 0xB0);
    EXPECT_FALSE(table.SetEntry(12, 0x90, 1, 1));
    EXPECT_FALSE(table.SetEntry(-1, 0x90, 1, 1));
}

TEST(MidiCmdInterpreter, WildcardsAndNoMatch)
{
    TMidiCmdInterpreter table(12);
    // Rows left at zero would match messages whose data bytes are both 0, so every row first gets
    // a pattern that none of the messages below carries.
    for (int i = 0; i < 12; ++i)
        table.SetEntry(i, 0xF8, 0x01, 0x01);
    table.SetEntry(3, 0x90, 60, 0);
    // 0xFF as a data byte matches any value. Row 3 was stored as a note-off because of its
    // velocity 0, so a note-on with velocity 0 and a real note-off both reach it. Such a note-on
    // does not fall through to this row either: for key 0x3D the result is no match.
    table.SetEntry(5, 0x90, 0xFF, 0xFF);
    table.SetEntry(7, 0xB0, 64, 0xFF);

    EXPECT_EQ(table.Match(0x00003C95), 3);   // note-on ch 5, key 60, velocity 0
    EXPECT_EQ(table.Match(0x00003C80), 3);
    EXPECT_EQ(table.Match(0x00643C92), 5);   // any note-on with velocity
    EXPECT_EQ(table.Match(0x00017F9F), 5);
    EXPECT_EQ(table.Match(0x007F40B9), 7);
    EXPECT_EQ(table.Match(0x007F41B9), 12);  // nothing matches
    EXPECT_EQ(table.Match(0x00003D90), 12);  // note-off of another key
}

TEST(StyleTables, SizesAndEnds)
{
    // The tables are read by position, so a name added or dropped in the middle would shift those
    // behind it. Samples at high positions catch that.
    EXPECT_STREQ(CasmSectionNames[0], "Main A");
    EXPECT_STREQ(CasmSectionNames[14], "Fill In DD");
    EXPECT_STREQ(CasmSectionNames[15], "");
    EXPECT_STREQ(CasmChordTypeNames[33], "1+2+5");
    EXPECT_STREQ(CasmNoteNames[11], "B");
    EXPECT_STREQ(CtabNTTNames[5], "Harm_min");
    EXPECT_STREQ(Ctb2NTTNames[10], "Dor_min5");
    EXPECT_STREQ(GuitarNTTNames[2], "Arpeggio");
    EXPECT_STREQ(RTRNames[5], "NoteGen");
}

}   // namespace
