// The event lists' binary records as the song files write and read them:
// the bytes of a tick's record, and the same list read back whether the
// reader reads the bytes in place or takes them from a stream in small
// pieces, across its buffer's end and from a record cut short.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands out at most a few bytes for each read, as a pipe or a slow file may.
class TTrickleStream : public TStream {
public:
    TTrickleStream(std::vector<uint8_t> bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    size_t Read(void *buffer, size_t n) override
    {
        const size_t count = std::min({n, piece_, bytes_.size() - std::min(bytes_.size(), size_t(pos_))});
        std::memcpy(buffer, bytes_.data() + pos_, count);
        pos_ += int64_t(count);
        return count;
    }
    void Write(const void *, size_t) override { throw EWriteError("read only"); }
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override { pos_ = position; }
    int64_t Size() const override { return int64_t(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    size_t piece_;
    int64_t pos_ = 0;
};

std::vector<uint8_t> Written(const TMidiCounterColl &list)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        list.WriteTo(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

std::vector<std::string> Lines(const TMidiCounterColl &list)
{
    std::vector<std::string> lines;
    list.WriteMsgs(lines, "");
    return lines;
}

// Ticks enough for the records to run over the reader's buffer several
// times, with chords of three notes and, when asked, notes that carry
// attributes.
std::unique_ptr<TMidiCounterColl> SampleList(bool withAttributes)
{
    auto owned = std::make_unique<TMidiCounterColl>();
    TMidiCounterColl &list = *owned;
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t tick = i * 48;
        list.AddMsg(tick, 0x90, uint8_t(40 + i % 30), uint8_t(1 + i % 120), uint16_t(i * 37), nullptr);
        if (i % 7 == 0) {
            list.AddMsg(tick, 0x90, uint8_t(80 + i % 9), 64, 0, nullptr);
            list.AddMsg(tick, 0x90, uint8_t(90 + i % 5), 65, 0xFFFF, nullptr);
        }
        if (withAttributes && i % 11 == 0) {
            TAttributeList attributes;
            attributes.SetVoice(1, 2, true);
            list.AddMsg(tick + 1, 0x90, 60, 70, 0, &attributes);
        }
        list.AddMsg(tick + 40, 0x80, uint8_t(40 + i % 30), 0, 0, nullptr);
    }
    return owned;
}

TEST(EventRecords, ATicksRecordHoldsItsTagTickListHeaderAndMessages)
{
    TMidiCounterColl list;
    list.AddMsg(0x01020304, 0x90, 60, 100, 0xA1B2, nullptr);
    list.AddMsg(0x01020304, 0xB0, 7, 90, 0, nullptr);
    const std::vector<uint8_t> expected = {
        1, 0, 1, 0, 8, 0,                                 // the list: one tick
        205, 0, 0x04, 0x03, 0x02, 0x01, 2, 0, 2, 0, 8, 0,  // tag, tick, two messages
        202, 0, 0x90, 60, 100, 0xB2, 0xA1, 0, 0,          // tag, status, data, flags, no attributes
        202, 0, 0xB0, 7, 90, 0, 0, 0, 0,
    };
    EXPECT_EQ(Written(list), expected);
}

TEST(EventRecords, AListReadsBackTheSameInPlaceAndFromAStreamInPieces)
{
    const std::unique_ptr<TMidiCounterColl> sample = SampleList(true);
    const TMidiCounterColl &list = *sample;
    const std::vector<uint8_t> bytes = Written(list);
    ASSERT_GT(bytes.size(), 4 * ValueReader::BufferSize);
    for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(999), size_t(4096)}) {
        SCOPED_TRACE(piece);
        TMemoryStream held(bytes);
        TTrickleStream trickle(bytes, piece);
        TStream &stream = piece == 0 ? static_cast<TStream &>(held) : trickle;
        TMidiCounterColl back;
        {
            ValueReader reader(stream);
            back.ReadFrom(reader);
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(reader.Position(), int64_t(bytes.size()));
        }
        EXPECT_EQ(stream.Position(), int64_t(bytes.size()));
        EXPECT_EQ(Lines(back), Lines(list));
        EXPECT_EQ(Written(back), bytes);
    }
}

// A message or tick record cut anywhere fails with a read error, the reader
// having taken every byte there was, in place as from a stream in pieces.
TEST(EventRecords, ARecordCutShortFailsAtTheEndOfTheBytes)
{
    const std::vector<uint8_t> whole = Written(*SampleList(false));
    for (size_t cut : {size_t(3), size_t(10), size_t(20), size_t(26), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        for (size_t piece : {size_t(0), size_t(5)}) {
            TMemoryStream held(bytes);
            TTrickleStream trickle(bytes, piece);
            TStream &stream = piece == 0 ? static_cast<TStream &>(held) : trickle;
            ValueReader reader(stream);
            TMidiCounterColl back;
            EXPECT_THROW(back.ReadFrom(reader), EReadError);
            EXPECT_EQ(reader.Position(), int64_t(cut));
        }
    }
}

TEST(EventRecords, AReaderSetPastTheEndOfHeldBytesStandsThereAndReadsNothing)
{
    TMemoryStream stream(std::vector<uint8_t>{1, 2, 3});
    ValueReader reader(stream);
    reader.SetPosition(10);
    EXPECT_EQ(reader.Position(), 10);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Look(1), nullptr);
    EXPECT_THROW(reader.ReadByte(), EReadError);
    reader.SetPosition(1);
    EXPECT_EQ(reader.ReadWord(), 0x0302);
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
