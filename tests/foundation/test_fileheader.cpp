/*
 * Checks the owning object list, the file header, and the strings, integers and reals whose layout
 * depends on the format version. Reading or writing a header switches the format of the reader or
 * writer, so the body after it follows in the layout the header names. Most tests compare exact
 * bytes, then read them back and check that nothing is left over.
 */
#include "foundation/errors.h"
#include "foundation/woxlist.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

// The callback may change the writer's format as it goes. The writer ends before the bytes are
// taken, so that they are complete.
Bytes Written(const std::function<void(ValueWriter &)> &write, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        write(writer);
    }
    return stream.Bytes();
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }

void Append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

void AppendText(Bytes &to, const std::string &text) { to.insert(to.end(), text.begin(), text.end()); }

class FileFormat : public ::testing::Test {};

// Notes its id in the log when destroyed, which makes the time and order of freeing visible. It
// holds the log by reference, so the log must be declared before the list that owns these objects.
struct Tracked : TWoxObject {
    Tracked(int id, std::vector<int> &log) : id(id), log(log) {}
    ~Tracked() override { log.push_back(id); }
    int id;
    std::vector<int> &log;
};

} // namespace

TEST_F(FileFormat, ListHeaderWritesCountTwiceAndEight)
{
    TWoxList empty;
    EXPECT_EQ(Written([&](ValueWriter &w) { empty.WriteHeader(w); }), (Bytes{0, 0, 0, 0, 8, 0}));
    // Writing leaves 8 in the member, the last word of the header, and not the number of items.
    EXPECT_EQ(empty.StoredCount, 8);

    std::vector<int> log;
    TWoxList three;
    for (int i = 0; i < 3; ++i)
        three.Add(std::make_unique<Tracked>(i, log));
    EXPECT_EQ(Written([&](ValueWriter &w) { three.WriteHeader(w); }), (Bytes{3, 0, 3, 0, 8, 0}));

    for (const Bytes &bytes : {Bytes{0, 0, 0, 0, 8, 0}, Bytes{0x2C, 0x01, 0x2C, 0x01, 8, 0}}) {
        TMemoryStream in(bytes);
        ValueReader reader(in);
        TWoxList list(reader);
        // The first word is the count, low byte first: 2C 01 is 300. Reading the header creates no
        // items, which is why Count stays 0.
        EXPECT_EQ(list.StoredCount, bytes[0] | (bytes[1] << 8));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(reader.AtEnd());
    }
    TMemoryStream shortHeader(Bytes{1, 0, 1, 0});
    ValueReader reader(shortHeader);
    EXPECT_THROW(TWoxList{reader}, EReadError);
}

TEST_F(FileFormat, ListOwnsAndFreesItsItems)
{
    std::vector<int> log;
    {
        TWoxList list;
        for (int i = 0; i < 5; ++i)
            list.Add(std::make_unique<Tracked>(i, log));
        list.DeleteItem(1);
        EXPECT_EQ(log, std::vector<int>{1});
        // Extract hands over ownership, so the log must not grow. The list now holds 2, 3 and 4.
        auto extracted = list.Extract(0);
        EXPECT_EQ(log.size(), 1u);
        // ListPut returns the object it replaces instead of freeing it, so the caller decides how
        // long item 2 lives.
        auto old = list.ListPut(0, std::make_unique<Tracked>(9, log));
        EXPECT_EQ(static_cast<Tracked *>(old.get())->id, 2);
        EXPECT_EQ(log.size(), 1u);
        // Inserting at the index equal to the count appends. The list is now 9, 3, 4, 7, and index
        // 4 lies just past its end.
        list.Insert(3, std::make_unique<Tracked>(7, log));
        EXPECT_THROW(list.DeleteItem(4), ERangeError);
        log.clear();
        list.ClearItems();   // last to first
        EXPECT_EQ(log, (std::vector<int>{7, 4, 3, 9}));
        EXPECT_EQ(list.Count(), 0);
        list.Add(std::make_unique<Tracked>(5, log));
    }
    // The list is declared first and so destroyed last. The replaced and the extracted object log
    // 2 and 0 before it, and the 5 comes at the end.
    EXPECT_EQ(log.back(), 5);   // destroying the list frees what it holds
}

TEST_F(FileFormat, HeaderOfTypeFiveWithTaggedStrings)
{
    TFileHeader header(4, 5);
    header.Name = "Song";
    TMemoryStream out;
    TVersionTable table;
    {
        ValueWriter writer(out, TFileFormat::Of(2));
        writer.Format().StringFormat = 5;   // 2-byte integers until the header says otherwise
        header.WriteTo(writer);
        EXPECT_EQ(writer.Format().IntWidth, 4);
        table = writer.Format().Versions;
    }
    const Bytes bytes = out.Bytes();

    // Two fixed bytes, the file kind, the header type and a zero come first. Name and comment
    // follow as tag, length and characters, then 35 reserved bytes and the version table. The
    // comment was never set and is a single space.
    Bytes expected = {0x90, 0x01, 4, 5, 0, 0x06, 4};
    AppendText(expected, "Song");
    Append(expected, {0x06, 1, ' '});
    Append(expected, Zeros(35));
    EXPECT_EQ(table[10], 4);
    EXPECT_EQ(table[18], 2);
    EXPECT_EQ(table[19], 0);
    // Writing also updates the header object, so its table matches the one the writer goes on
    // with.
    EXPECT_EQ(header.VersionBlock, table);
    Append(expected, Bytes(table.begin(), table.end()));
    EXPECT_EQ(bytes, expected);

    TMemoryStream in(bytes);
    TFileFormat blank;
    // With these set to zero, the values checked at the end can only have come from the header.
    blank.IntWidth = blank.RealWidth = 0;
    blank.HeaderType = 0;
    blank.Versions = {};
    ValueReader reader(in, blank);
    ASSERT_TRUE(PeekFileHeader(reader));
    // Peeking must leave the position alone, or the header read that follows would start two bytes
    // late.
    EXPECT_EQ(reader.Position(), 0);
    const TFileHeader back(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(back.FileKind, 4);
    EXPECT_EQ(back.HeaderType, 5);
    EXPECT_EQ(back.Name, "Song");
    EXPECT_EQ(back.Comment, " ");
    EXPECT_EQ(back.VersionBlock, table);
    // The reader now reads the body in the header's layout.
    EXPECT_EQ(reader.Format().IntWidth, 4);
    EXPECT_EQ(reader.Format().RealWidth, 8);
    EXPECT_EQ(reader.Format().HeaderType, 5);
    EXPECT_EQ(reader.Format().Versions, table);
}

TEST_F(FileFormat, HeaderWrittenInTheOldFormatUsesCharacterArrays)
{
    // The string layout follows the writer's string format, not the header's type.
    TFileHeader header(4, 5);
    header.Comment = std::string(300, 'c');
    const Bytes bytes = Written([&](ValueWriter &w) { header.WriteTo(w); }, TFileFormat::Of(2));
    // Five leading bytes, a name of 51, a comment of 201, 35 reserved bytes and a table of 34.
    // Each text field keeps its last byte for a zero, so 300 characters are cut to 200.
    ASSERT_EQ(bytes.size(), 5u + 51 + 201 + 35 + 34);
    EXPECT_EQ(bytes[5], ' ');
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[5 + 51 + 199], 'c');
    EXPECT_EQ(bytes[5 + 51 + 200], 0);
}

TEST_F(FileFormat, HeaderOfTypeTwoRoundTrips)
{
    TFileHeader header(8, 2);
    header.Name = "Library";
    header.Comment = "Comment text";
    header.ReservedBlock[0] = 0x55;
    const Bytes bytes = Written([&](ValueWriter &w) {
        header.WriteTo(w);
        EXPECT_EQ(w.Format().IntWidth, 2);
        EXPECT_EQ(w.Format().Versions[10], 2);
    }, TFileFormat::Of(2));

    // Writing sets these three entries, so the file does not hold the type's plain default table.
    TVersionTable expectedTable = DefaultVersionTable2;
    expectedTable[10] = 2;
    expectedTable[18] = 0;
    expectedTable[19] = 0;

    TMemoryStream in(bytes);
    // The reader is given no format and starts in the current one. It must learn from the header
    // that the texts are character arrays and that the widths are 2 and 6.
    ValueReader reader(in);
    const TFileHeader back(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(back.Name, "Library");
    EXPECT_EQ(back.Comment, "Comment text");
    EXPECT_EQ(back.ReservedBlock[0], 0x55);
    EXPECT_EQ(back.VersionBlock, expectedTable);
    EXPECT_EQ(reader.Format().IntWidth, 2);
    EXPECT_EQ(reader.Format().RealWidth, 6);
    EXPECT_EQ(reader.Format().HeaderType, 2);
}

TEST_F(FileFormat, NewHeadersTakeTheTableOfTheirType)
{
    EXPECT_EQ(TFileHeader(2, 2).VersionBlock, DefaultVersionTable2);
    EXPECT_EQ(TFileHeader(2, 3).VersionBlock, DefaultVersionTable3);
    EXPECT_EQ(TFileHeader(4, 4).VersionBlock, CurrentVersionTable);
    // A type without a table of its own gets one of zeros.
    EXPECT_EQ(TFileHeader(4, 7).VersionBlock, TVersionTable{});
    EXPECT_EQ(TFileHeader(4, 5).Name, " ");
    EXPECT_EQ(CurrentVersionTable[2], 9);
    EXPECT_EQ(CurrentVersionTable[26], 1);
    // A new reader or writer starts in the current layout.
    const TFileFormat format;
    EXPECT_EQ(format.StringFormat, 5);
    EXPECT_EQ(format.IntWidth, 4);
    EXPECT_EQ(format.RealWidth, 8);
    EXPECT_EQ(format.Versions, CurrentVersionTable);
}

TEST_F(FileFormat, HeaderOfTypeOneTakesTheReadersTable)
{
    TFileFormat format;
    format.Versions[3] = 7;
    format.Versions[18] = 1;
    // A header of this type ends after a 31-byte name. It has no table, so the one already in the
    // reader must stay in force while the widths still change.
    Bytes bytes = {0x90, 0x01, 4, 1, 0};
    AppendText(bytes, "Old song");
    Append(bytes, Zeros(31 - 8));
    TMemoryStream in(bytes);
    ValueReader reader(in, format);
    const TFileHeader header(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(header.Name, "Old song");
    EXPECT_EQ(header.VersionBlock, format.Versions);
    EXPECT_EQ(reader.Format().Versions, format.Versions);
    EXPECT_EQ(reader.Format().IntWidth, 2);
    EXPECT_EQ(reader.Format().RealWidth, 6);
    EXPECT_EQ(reader.Format().HeaderType, 1);
}

TEST_F(FileFormat, TruncatedHeadersRaiseReadError)
{
    TFileHeader header(4, 5);
    const Bytes full = Written([&](ValueWriter &w) { header.WriteTo(w); });
    // The cuts fall before the first byte, within the five leading bytes, between the tag and the
    // length of the name, and one byte short of the table's end.
    for (size_t cut : {size_t(0), size_t(3), size_t(6), full.size() - 1}) {
        TMemoryStream in(Bytes(full.begin(), full.begin() + ptrdiff_t(cut)));
        ValueReader reader(in);
        EXPECT_THROW(TFileHeader{reader}, EReadError) << cut;
    }
    TMemoryStream notAHeader(Bytes{0x91, 0x01});
    ValueReader reader(notAHeader);
    // Bytes that do not match give false and no error, so a caller can go on to try another
    // format.
    EXPECT_FALSE(PeekFileHeader(reader));
}

TEST_F(FileFormat, OldStringsAndCharacterArrays)
{
    const std::string long300(300, 'q');
    Bytes bytes = Written([&](ValueWriter &w) { WriteOldString(w, long300); });
    // A length word, 254 characters and a closing zero. The length does not count the zero, and
    // the rest of the 300 is dropped.
    ASSERT_EQ(bytes.size(), 2u + 254 + 1);
    EXPECT_EQ(bytes[0], 254);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes.back(), 0);

    bytes = Written([&](ValueWriter &w) { WriteCharArray(w, std::string(60, 'a'), 51); });
    ASSERT_EQ(bytes.size(), 51u);
    EXPECT_EQ(bytes[49], 'a');
    EXPECT_EQ(bytes[50], 0);

    TMemoryStream in(Written([&](ValueWriter &w) {
        WriteOldString(w, "old");
        WriteCharArray(w, "arr", 10);
        // The layout changes in the middle of the stream. The reader's own format is left alone
        // below: the version passed with each call picks the layout, so the reads must follow the
        // order of the writes.
        w.Format().StringFormat = 2;
        WriteVersionedString(w, "v2");
        WriteFormatString(w, "f2", 31);
        w.Format().StringFormat = 5;
        WriteVersionedString(w, "v5");
        WriteFormatString(w, "f5", 31);
    }));
    ValueReader reader(in);
    EXPECT_EQ(ReadOldString(reader), "old");
    EXPECT_EQ(ReadCharArray(reader, 10), "arr");
    EXPECT_EQ(ReadVersionedString(reader, 0), "v2");
    EXPECT_EQ(ReadFormatString(reader, 0, 31), "f2");
    EXPECT_EQ(ReadVersionedString(reader, 1), "v5");
    EXPECT_EQ(ReadFormatString(reader, 2, 31), "f5");
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileFormat, OldTextsEndAtTheirFirstZero)
{
    TMemoryStream in(Bytes{3, 0, 'a', 0, 'b', 0, 'x', 'y', 'z'});
    ValueReader reader(in);
    // The text ends at the inner zero, but all three counted bytes and the closing zero are
    // consumed. The next read would not start at the x otherwise.
    EXPECT_EQ(ReadOldString(reader), "a");
    EXPECT_EQ(ReadCharArray(reader, 3), "xyz");   // no zero: all bytes
}

TEST_F(FileFormat, DamagedOldLengthsAreRejected)
{
    Bytes oldString = {0xF5, 0x01};   // 501
    // 600 bytes follow, more than any of the sizes asked for, so the errors come from the length
    // checks and not from the end of the data.
    Append(oldString, Zeros(600));
    TMemoryStream in(oldString);
    ValueReader reader(in);
    EXPECT_THROW(ReadOldString(reader), EReadError);
    EXPECT_THROW(ReadCharArray(reader, 257), EReadError);
    EXPECT_THROW(ReadCharArray(reader, -1), EReadError);

    TMemoryStream shortString(Bytes{5, 0, 'a', 'b'});
    ValueReader shortReader(shortString);
    EXPECT_THROW(ReadOldString(shortReader), EReadError);
}

TEST_F(FileFormat, VersionedIntegersAndReals)
{
    const TFileFormat format2 = TFileFormat::Of(2);
    EXPECT_EQ(format2.IntWidth, 2);
    EXPECT_EQ(format2.RealWidth, 6);
    Bytes old = Written([](ValueWriter &w) {
        WriteVersionedInt(w, -1);
        WriteVersionedReal(w, 100.0);
    }, format2);
    // The integer takes two bytes. The six-byte real starts with its exponent: 0x87 is 129 + 6, so
    // the factor is 64. The top byte 0x48 is 72 of 128, so the mantissa is 1.5625, and 64 * 1.5625
    // is 100.
    EXPECT_EQ(old, (Bytes{0xFF, 0xFF, 0x87, 0, 0, 0, 0, 0x48}));
    {
        TMemoryStream in(old);
        ValueReader reader(in, format2);
        EXPECT_EQ(ReadVersionedInt(reader, 2), -1);
        EXPECT_EQ(ReadVersionedReal(reader, 2), 100.0);
    }
    // Two signed bytes reach up to 32767. A larger value must raise an error, as cutting it would
    // store a wrong number.
    EXPECT_THROW(Written([](ValueWriter &w) { WriteVersionedInt(w, 40000); }, format2), ERangeError);

    EXPECT_EQ(TFileFormat::Of(5), TFileFormat{});
    TMemoryStream in(Written([](ValueWriter &w) {
        // Too large for two bytes, so reading it back shows that the default format uses four.
        WriteVersionedInt(w, 100000);
        WriteVersionedReal(w, -0.25);
    }));
    ValueReader reader(in);
    EXPECT_EQ(ReadVersionedInt(reader, 5), 100000);
    EXPECT_EQ(ReadVersionedReal(reader, 5), -0.25);
    EXPECT_TRUE(reader.AtEnd());
}
