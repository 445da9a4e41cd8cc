#include "foundation/errors.h"
#include "foundation/valuestream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Bytes, words and integers in a run that crosses the reader's and the
// writer's buffer boundaries at every offset of a field: the bytes are the
// little-endian fields in order, and read back as written, to the last byte.
TEST(ValueBoundaries, RawFieldsCrossTheBufferBoundariesWhole)
{
    std::vector<uint8_t> expected;
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        for (uint32_t i = 0; i < 1200; ++i) {
            const uint32_t value = i * 2654435761u;
            switch (i % 3) {
            case 0:
                writer.WriteByte(uint8_t(value));
                expected.push_back(uint8_t(value));
                break;
            case 1:
                writer.WriteWord(uint16_t(value));
                expected.insert(expected.end(), {uint8_t(value), uint8_t(value >> 8)});
                break;
            default:
                writer.WriteInt32Raw(int32_t(value));
                expected.insert(expected.end(),
                                {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
                break;
            }
        }
    }
    ASSERT_GT(expected.size(), 2 * ValueWriter::BufferSize);
    EXPECT_EQ(stream.Bytes(), expected);
    stream.Seek(0);
    ValueReader reader(stream);
    for (uint32_t i = 0; i < 1200; ++i) {
        const uint32_t value = i * 2654435761u;
        switch (i % 3) {
        case 0: ASSERT_EQ(reader.ReadByte(), uint8_t(value)) << i; break;
        case 1: ASSERT_EQ(reader.ReadWord(), uint16_t(value)) << i; break;
        default: ASSERT_EQ(reader.ReadInt32Raw(), int32_t(value)) << i; break;
        }
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_THROW(reader.ReadByte(), EReadError);
}

// A field the stream ends inside of is a read error, at any buffer position.
TEST(ValueBoundaries, AFieldCutByTheEndOfTheStreamIsAReadError)
{
    for (size_t size : {ValueReader::BufferSize - 1, ValueReader::BufferSize + 1, 2 * ValueReader::BufferSize + 3}) {
        SCOPED_TRACE(size);
        TMemoryStream stream(std::vector<uint8_t>(size, 7));
        ValueReader reader(stream);
        for (size_t i = 0; i + 4 <= size; i += 4)
            reader.ReadInt32Raw();
        EXPECT_THROW(reader.ReadInt32Raw(), EReadError);
    }
}

} // namespace
