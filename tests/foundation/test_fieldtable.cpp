/*
 * Checks a table of rows, each binding a text key to a member of a struct with rules for its
 * range, layout and default. One such table drives the binary form, the text form, copying and
 * clearing, so the tests run them all over one sample struct. The binary form carries no keys: the
 * order of the rows is the file layout, and reader and writer must be given the same format. The
 * text form finds its field by key.
 */
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/stream.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// The starting values are not the rows' defaults: Flag starts as false and Word as 0, while their
// rows say 1 and 7. A fresh Sample would therefore write both as text.
struct Sample {
    uint8_t Small = 0;
    int8_t Signed = 0;
    uint16_t Word = 0;
    int32_t Number = 0;
    int32_t Wide = 0;
    bool Flag = false;
    uint8_t State = 0;
    std::string Name;
    std::string Label;
    int32_t TextOnly = 0;
};

// Moving a row changes the binary layout. Label has no key and so appears in the binary form
// alone, while TextOnly is the reverse. Word has text group 1, which puts its line after those of
// the other rows.
constexpr TField<Sample> SampleFields[] = {
    {"Small=", &Sample::Small, {.Range = frZero, .Min = 0, .Max = 9}},
    {"Signed=", &Sample::Signed, {.Range = frThrow}},
    {"Word=", &Sample::Word, {.Range = frKeep, .Min = 0, .Max = 1000, .Default = 7, .TextGroup = 1}},
    {"Number=", &Sample::Number, {.Binary = fbTagged}},
    {"Wide=", &Sample::Wide, {.Binary = fbFileInt, .Always = true}},
    {"Flag=", &Sample::Flag, {.Default = 1}},
    {"State=", &Sample::State, {.TriState = true}},
    {"Name=", &Sample::Name, {.Binary = fbVersioned, .Chars = 8}},
    {"", &Sample::Label},
    {"TextOnly=", &Sample::TextOnly, {.Binary = fbNone}},
};

// Each value differs from its row's default, so each row with a key writes its line.
Sample Filled()
{
    Sample s;
    s.Small = 9;
    s.Signed = -3;
    s.Word = 500;
    s.Number = 300;
    s.Wide = -2;
    s.Flag = false;
    s.State = 1;
    s.Name = "Abc";
    s.Label = "L";
    s.TextOnly = 42;
    return s;
}

Bytes Written(const Sample &s, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        WriteFields(writer, s, SampleFields);
        writer.Flush();
    }
    return stream.Bytes();
}

Sample Read(const Bytes &bytes, const TFileFormat &format = {})
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    Sample s;
    ReadFields(reader, s, SampleFields);
    // Reading must use up exactly what was written. A row with different widths in its reader and
    // writer would leave bytes over or run short.
    EXPECT_TRUE(reader.AtEnd());
    return s;
}

} // namespace

TEST(FieldTable, BinaryFormFollowsTheRowsAndTheLayout)
{
    // Numbers are stored low byte first: 500 is 0x01F4, so F4 01. Number has a tag because its row
    // asks for it, while Wide is four plain bytes, the integer width of this format. The total is
    // 21 bytes.
    const Bytes current = {9, 0xFD, 0xF4, 0x01,           // byte, signed byte, word
                           0x03, 0x2C, 0x01,              // tagged integer
                           0xFE, 0xFF, 0xFF, 0xFF,        // integer of the file width
                           0,                             // flag
                           1,                             // state
                           0x06, 3, 'A', 'b', 'c',        // tagged text
                           0x06, 1, 'L'};                 // text
    EXPECT_EQ(Written(Filled()), current);
    const Sample back = Read(current);
    EXPECT_EQ(back.Name, "Abc");
    EXPECT_EQ(back.Wide, -2);
    EXPECT_EQ(back.TextOnly, 0);   // not in the binary form

    TFileFormat old = TFileFormat::Of(2);
    old.Versions[18] = 0;
    const Bytes oldBytes = Written(Filled(), old);
    // Wide shrinks from 4 bytes to 2, and Name goes from 5 tagged bytes to its fixed 8, so 21 - 2
    // - 5 + 8 gives 22.
    EXPECT_EQ(oldBytes.size(), current.size() - 2 - 5 + 8);   // 2-byte width, an 8-byte character array
    EXPECT_EQ(Read(oldBytes, old).Name, "Abc");
    EXPECT_EQ(Read(oldBytes, old).Wide, -2);
}

TEST(FieldTable, TextFormLeavesOutDefaultsAndWritesGroupsInTurn)
{
    Lines lines;
    WriteFieldKeys(lines, " ", Filled(), SampleFields);
    // State has three values: 1 is written as FALSE, 2 as TRUE, and 0 leaves the line out.
    EXPECT_EQ(lines, (Lines{" Small=9", " Signed=-3", " Number=300", " Wide=-2", " Flag=FALSE", " State=FALSE",
                            " Name='Abc'", " TextOnly=42", " Word=500"}));
    lines.clear();
    Sample defaults;
    defaults.Word = 7;
    defaults.Flag = true;
    WriteFieldKeys(lines, "", defaults, SampleFields);
    // Wide equals its default of 0 too, but its row is marked Always.
    EXPECT_EQ(lines, (Lines{"Wide=0"}));
}

TEST(FieldTable, TextReaderAppliesEachRangeRule)
{
    struct Case {
        const char *line;
        int small, word;
        bool throws;
    } cases[] = {
        {"Small=5", 5, 3, false},   {"Small=10", 0, 3, false},  // outside: 0
        {"Word=999", 1, 999, false}, {"Word=1001", 1, 3, false},   // outside: kept
        {"Signed=-128", 1, 3, false}, {"Signed=128", 1, 3, true},   // outside: a range error
    };
    for (const Case &c : cases) {
        Sample s;
        // Starting values of 1 and 3 keep the outcomes apart: a result of 0 means the value was
        // zeroed, and an unchanged one means the line was ignored or belonged to another field.
        s.Small = 1;
        s.Word = 3;
        if (c.throws) {
            EXPECT_THROW(ReadFieldKeys(c.line, s, SampleFields), ERangeError) << c.line;
            continue;
        }
        ReadFieldKeys(c.line, s, SampleFields);
        EXPECT_EQ(s.Small, c.small) << c.line;
        EXPECT_EQ(s.Word, c.word) << c.line;
    }
    Sample s;
    // A leading space, as the writer puts it before each key, must not hide the key.
    for (const char *line : {" Number=-70000", " State=TRUE", " Name='x y'", " Flag=TRUE", " TextOnly=4"})
        ReadFieldKeys(line, s, SampleFields);
    EXPECT_EQ(s.Number, -70000);
    EXPECT_EQ(s.State, 2);
    EXPECT_EQ(s.Name, "x y");
    EXPECT_TRUE(s.Flag);
    EXPECT_EQ(s.TextOnly, 4);
}

TEST(FieldTable, PartsCopiesAndResets)
{
    EXPECT_EQ(FieldsBefore(SampleFields, "Number=").size(), 3u);
    // A key that is not in the table gives all rows, not none.
    EXPECT_EQ(FieldsBefore(SampleFields, "missing").size(), std::size(SampleFields));

    Sample copy;
    CopyFields(copy, Filled(), SampleFields);
    Lines a, b;
    WriteFieldKeys(a, "", copy, SampleFields);
    WriteFieldKeys(b, "", Filled(), SampleFields);
    EXPECT_EQ(a, b);
    // Label has no key, so the text comparison above cannot see it.
    EXPECT_EQ(copy.Label, "L");

    // Row 3 is Number, so Word in row 2 keeps its 500.
    ClearFields(copy, TFields<Sample>(SampleFields).subspan(3));
    EXPECT_EQ(copy.Word, 500);
    EXPECT_EQ(copy.Number, 0);
    EXPECT_TRUE(copy.Name.empty());
    // Clearing sets plain zero values: Flag ends as false although its row's default is 1.
    EXPECT_FALSE(copy.Flag);
}
