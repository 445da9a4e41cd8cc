/*
 * Checks the byte format that ValueWriter produces and ValueReader takes apart: a tag byte
 * followed by a little-endian value, or bare fields without a tag. Most tests compare the written
 * bytes with a literal and read them back, or feed hand-made bytes to the reader alone. Both
 * classes buffer, so the underlying stream is looked at only after the writer or reader working on
 * it has been destroyed.
 */
#include "foundation/errors.h"
#include "foundation/valuestream.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WrittenBytes(const std::function<void(ValueWriter &)> &write)
{
    TMemoryStream stream;
    {
        // The inner scope ends the writer before the bytes are taken; until then some may still
        // sit in its buffer.
        ValueWriter writer(stream);
        write(writer);
    }
    return stream.Bytes();
}

Bytes Concat(Bytes head, const Bytes &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Runs f and requires an E with exactly this message. An exception of an unrelated type is not
// caught here and fails the test by itself.
template <class E, class F>
void ExpectError(F &&f, const char *text)
{
    try {
        f();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const E &e) {
        EXPECT_STREQ(e.what(), text);
    }
}

} // namespace

TEST(ValueStream, IntegersUseTheSmallestTaggedForm)
{
    // The cases sit on both sides of each limit: 127 fits one byte, 128 needs two, 32768 needs
    // four. Negative values are two's complement, low byte first, so -129 is 0xFF7F and stored as
    // 7F FF.
    const struct { int32_t value; Bytes bytes; } cases[] = {
        {0, {0x02, 0x00}},
        {127, {0x02, 0x7F}},
        {-128, {0x02, 0x80}},
        {128, {0x03, 0x80, 0x00}},
        {-129, {0x03, 0x7F, 0xFF}},
        {32767, {0x03, 0xFF, 0x7F}},
        {32768, {0x04, 0x00, 0x80, 0x00, 0x00}},
        {-32769, {0x04, 0xFF, 0x7F, 0xFF, 0xFF}},
        {INT32_MIN, {0x04, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WrittenBytes([&](ValueWriter &w) { w.WriteInteger(c.value); }), c.bytes) << c.value;
        TMemoryStream in(c.bytes);
        ValueReader reader(in);
        EXPECT_EQ(reader.ReadInteger(), c.value);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ValueStream, StringsByLengthAndContent)
{
    const std::string long300(300, 'x');
    // Tag 0x06 has a one-byte length and ends at 255. Above that 0x0C has four bytes, 300 being
    // 0x012C or 2C 01 00 00. A character above 0x7F switches to UTF-8 under 0x14, whose length
    // counts bytes: one character, length 2.
    const struct { std::string text; Bytes head; } cases[] = {
        {"", {0x06, 0x00}},
        {"abc", {0x06, 0x03}},
        {std::string(255, 'y'), {0x06, 0xFF}},
        {long300, {0x0C, 0x2C, 0x01, 0x00, 0x00}},
        {"\xE4", {0x14, 0x02, 0x00, 0x00, 0x00, 0xC3, 0xA4}},   // a short text with a character above 0x7F
    };
    for (const auto &c : cases) {
        const Bytes bytes = WrittenBytes([&](ValueWriter &w) { w.WriteString(c.text); });
        // For UTF-8 the head already lists the whole output, because the stored bytes differ from
        // those of the text.
        const Bytes expected = c.head[0] == 0x14 ? c.head : Concat(c.head, Bytes(c.text.begin(), c.text.end()));
        EXPECT_EQ(bytes, expected) << c.text.size();
        TMemoryStream in(bytes);
        ValueReader reader(in);
        EXPECT_EQ(reader.ReadString(), c.text);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ValueStream, WideAndUtf8StringsAreConvertedToTheCodePage)
{
    // The length under 0x12 counts 16-bit units, so 2 means four bytes: 0x0041 is A and 0x20AC the
    // euro sign, 0x80 in windows-1252. Characters without a place there become 0x1A followed by
    // their UTF-8 bytes, as U+041F gives 1A D0 9F.
    const struct { Bytes bytes; std::string text; } cases[] = {
        {{0x12, 0x02, 0, 0, 0, 0x41, 0x00, 0xAC, 0x20}, "A\x80"},
        {{0x12, 0x00, 0, 0, 0}, ""},
        {{0x14, 0x03, 0, 0, 0, 0xE2, 0x82, 0xAC}, "\x80"},
        // No such character in the code page: kept marked, written back as it was.
        {{0x14, 0x03, 0, 0, 0, 0xE4, 0xB8, 0xAD}, "\x1A\xE4\xB8\xAD"},
        {{0x12, 0x01, 0, 0, 0, 0x1F, 0x04}, "\x1A\xD0\x9F"},
    };
    for (const auto &c : cases) {
        TMemoryStream in(c.bytes);
        ValueReader reader(in);
        EXPECT_EQ(reader.ReadString(), c.text);
        EXPECT_TRUE(reader.AtEnd());
    }
    // The 0x1A mark is dropped on writing, so the original bytes come out unchanged.
    EXPECT_EQ(WrittenBytes([](ValueWriter &w) { w.WriteString("\x1A\xE4\xB8\xAD"); }),
              (Bytes{0x14, 0x03, 0, 0, 0, 0xE4, 0xB8, 0xAD}));
}

TEST(ValueStream, BooleansRealsAndDates)
{
    EXPECT_EQ(WrittenBytes([](ValueWriter &w) { w.WriteBoolean(true); w.WriteBoolean(false); }), (Bytes{0x09, 0x08}));
    // Reals are stored as ten-byte extended values: the 64-bit mantissa with its explicit top bit,
    // then the exponent word 0x3FFF. Dates are ordinary eight-byte doubles.
    EXPECT_EQ(WrittenBytes([](ValueWriter &w) { w.WriteFloat(1.0); }),
              (Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    EXPECT_EQ(WrittenBytes([](ValueWriter &w) { w.WriteDate(2.5); }), (Bytes{0x11, 0, 0, 0, 0, 0, 0, 0x04, 0x40}));

    TMemoryStream in(WrittenBytes([](ValueWriter &w) {
        w.WriteFloat(-1234.5625);
        w.WriteDate(45000.75);
        w.WriteInteger(-7);    // read as a real
        w.WriteInteger(300);   // read as a date
    }));
    ValueReader reader(in);
    // Exact comparison is possible because these values have short binary fractions that survive
    // both formats.
    EXPECT_EQ(reader.ReadFloat(), -1234.5625);
    EXPECT_EQ(reader.ReadDate(), 45000.75);
    EXPECT_EQ(reader.ReadFloat(), -7.0);
    EXPECT_EQ(reader.ReadDate(), 300.0);
}

TEST(ValueStream, ForgivingReadsOfOtherTags)
{
    {
        TMemoryStream in(Bytes{0x02, 0x05});
        ValueReader reader(in);
        EXPECT_FALSE(reader.ReadBoolean());   // a wrong tag is false and consumes one byte
        // The 0x05 behind the tag is not skipped and would be the next byte read.
        EXPECT_EQ(reader.Position(), 1);
    }
    TMemoryStream in(Bytes{0x02, 0x05});
    ValueReader reader(in);
    // The same bytes are an integer 5, which a real accepts.
    EXPECT_EQ(reader.ReadFloat(), 5.0);
}

TEST(ValueStream, WrongTagsRaiseInvalidValue)
{
    // The conversion goes one way: an integer can be read as a real, but a real is refused as an
    // integer.
    const Bytes cases[] = {{0x06, 0x00}, {0x09}, {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}};
    for (const auto &bytes : cases) {
        TMemoryStream in(bytes);
        ValueReader reader(in);
        ExpectError<EInvalidValue>([&] { reader.ReadInteger(); }, "Ungültiger Eigenschaftswert");
    }
    for (const Bytes &bytes : {Bytes{0x02, 0x01}, Bytes{0x08}}) {
        TMemoryStream in(bytes);
        ValueReader reader(in);
        ExpectError<EInvalidValue>([&] { reader.ReadString(); }, "Ungültiger Eigenschaftswert");
    }
    TMemoryStream in(Bytes{0x06, 0x00});
    ValueReader reader(in);
    ExpectError<EInvalidValue>([&] { reader.ReadFloat(); }, "Ungültiger Eigenschaftswert");
}

TEST(ValueStream, TruncatedOrOversizedInputRaisesReadError)
{
    // Besides plain cuts, some lengths promise far more than the stream holds, such as 0x7FFFFFFF
    // or 0xFFFFFFFF, which is -1 if taken as signed. They must end in the same error. The wide
    // text of 2 units needs four bytes and has three.
    const struct { Bytes bytes; std::function<void(ValueReader &)> read; } cases[] = {
        {{}, [](ValueReader &r) { r.ReadInteger(); }},
        {{0x03, 0x80}, [](ValueReader &r) { r.ReadInteger(); }},
        {{0x04, 1, 2, 3}, [](ValueReader &r) { r.ReadInteger(); }},
        {{0x06, 0x05, 'a', 'b'}, [](ValueReader &r) { r.ReadString(); }},
        {{0x0C, 0xFF, 0xFF, 0xFF, 0x7F}, [](ValueReader &r) { r.ReadString(); }},
        {{0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, [](ValueReader &r) { r.ReadString(); }},
        {{0x14, 0xFF, 0xFF, 0xFF, 0xFF}, [](ValueReader &r) { r.ReadString(); }},
        {{0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, [](ValueReader &r) { r.ReadString(); }},
        {{0x12, 0x02, 0, 0, 0, 0x41, 0x00, 0x42}, [](ValueReader &r) { r.ReadString(); }},
        {{0x05, 0, 0, 0}, [](ValueReader &r) { r.ReadFloat(); }},
        {{0x11, 0, 0}, [](ValueReader &r) { r.ReadDate(); }},
        {{}, [](ValueReader &r) { r.ReadBoolean(); }},
        {{0x01}, [](ValueReader &r) { r.ReadWord(); }},
        {{}, [](ValueReader &r) { r.PeekByte(); }},
    };
    for (const auto &c : cases) {
        TMemoryStream in(c.bytes);
        ValueReader reader(in);
        ExpectError<EReadError>([&] { c.read(reader); }, "Stream-Lesefehler");
    }
}

TEST(ValueStream, RawFieldsAreLittleEndian)
{
    const Bytes bytes = WrittenBytes([](ValueWriter &w) {
        w.WriteWord(0x1234);
        w.WriteInt32Raw(-2);
        w.WriteByte(0xAB);
    });
    EXPECT_EQ(bytes, (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB}));
    TMemoryStream in(bytes);
    ValueReader reader(in);
    EXPECT_EQ(reader.ReadWord(), 0x1234);
    EXPECT_EQ(reader.ReadInt32Raw(), -2);
    // Peeking does not consume, so the read after it gives the same byte.
    EXPECT_EQ(reader.PeekByte(), 0xAB);
    EXPECT_EQ(reader.ReadByte(), 0xAB);
}

TEST(ValueStream, WritesLargerThanTheBufferKeepTheirOrder)
{
    Bytes expected;
    const Bytes bytes = WrittenBytes([&](ValueWriter &w) {
        // The sizes mix chunks that fit the buffer with one of 1500 bytes that is larger than it.
        for (size_t size : {999u, 1500u, 3u, 1000u, 1u}) {
            Bytes chunk(size);
            for (size_t i = 0; i < size; ++i)
                chunk[i] = uint8_t(expected.size() + i);
            w.Write(chunk.data(), size);
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        }
    });
    EXPECT_EQ(bytes, expected);
    TMemoryStream in(bytes);
    ValueReader reader(in);
    Bytes back(bytes.size());
    // The short read comes first so that the large one starts in the middle of a filled buffer.
    reader.Read(back.data(), 10);
    reader.Read(back.data() + 10, back.size() - 10);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ValueStream, ReaderLeavesTheStreamBehindTheLastConsumedByte)
{
    Bytes bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    TMemoryStream in(bytes);
    {
        ValueReader reader(in);
        reader.ReadWord();
        reader.ReadByte();
    }
    // The reader fetches ahead; on destruction it sets the stream back to what was consumed, here
    // 2 + 1 bytes.
    EXPECT_EQ(in.Position(), 3);
    {
        ValueReader reader(in);   // a second reader continues there
        EXPECT_EQ(reader.ReadByte(), bytes[3]);
        Bytes skip(1500);
        reader.Read(skip.data(), skip.size());
    }
    // 3 from the first reader, then 1 + 1500 from the second.
    EXPECT_EQ(in.Position(), 1504);
}

TEST(ValueStream, SetPositionRereadsFromAnOffset)
{
    TMemoryStream in(Bytes{0x90, 0x01, 0x02, 0x2A});
    ValueReader reader(in);
    EXPECT_EQ(reader.ReadWord(), 400);
    EXPECT_EQ(reader.ReadInteger(), 42);
    // The offset counts from the start of the stream, and going back works even with everything
    // consumed: 90 01 is 0x0190, again 400.
    reader.SetPosition(0);
    EXPECT_EQ(reader.Position(), 0);
    EXPECT_EQ(reader.Remaining(), 4);
    EXPECT_EQ(reader.ReadWord(), 400);
}
