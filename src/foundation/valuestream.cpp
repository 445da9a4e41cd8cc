/*
 * Encodes and decodes raw fields and tagged values over a TStream, with one buffer per writer or
 * reader. Written fields gather in the buffer and reach the stream when it fills, at Flush() or on
 * destruction, so the stream lags behind the writer. A reader on a buffered stream runs ahead
 * instead, and its destructor seeks the stream back to the last byte consumed. Other users of the
 * same stream must therefore wait for the Flush() or for the reader's end. A stream that holds its
 * bytes in memory is read in place, without refills.
 */
#include "foundation/valuestream.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/realconv.h"

#include <algorithm>
#include <cstring>
#include <limits>

// ---- ValueWriter ----

ValueWriter::ValueWriter(TStream &stream, const TFileFormat &format) : stream_(stream), format_(format) {}

ValueWriter::~ValueWriter()
{
    try {
        Flush();
    } catch (...) {
        // A failed write leaves the stream in error; the owner's Flush or Commit reports it.
    }
}

void ValueWriter::Flush()
{
    if (used_ == 0)
        return;
    const size_t n = used_;
    // Emptied before the write: if Write throws, the destructor's Flush finds nothing left and
    // does not send the same bytes again.
    used_ = 0;
    stream_.Write(buffer_.data(), n);
}

// With used_ at 990, 10 bytes still fit and fill the buffer to 1000, while 11 bytes flush it
// first. A block of BufferSize or more bypasses the buffer, but only behind the bytes already
// waiting, so the order is kept.
void ValueWriter::WriteThrough(const void *bytes, size_t n)
{
    if (n > BufferSize - used_)
        Flush();
    if (n >= BufferSize) {
        stream_.Write(bytes, n);
        return;
    }
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
}

// Picks the shortest form that holds the value, tag included: 127 takes two bytes, 128 three,
// 40000 five.
void ValueWriter::WriteInteger(int32_t v)
{
    if (v >= -128 && v <= 127) {
        WriteByte(vaInt8);
        WriteByte(uint8_t(int8_t(v)));
    } else if (v >= -32768 && v <= 32767) {
        WriteByte(vaInt16);
        WriteWord(uint16_t(int16_t(v)));
    } else {
        WriteByte(vaInt32);
        WriteInt32Raw(v);
    }
}

void ValueWriter::WriteString(const std::string &text)
{
    const std::string utf8 = CodePageToUtf8(text);
    // Text the conversion leaves unchanged, such as plain ASCII, is stored as it is; other text
    // goes out as UTF-8 under its own tag. The lengths below count stored bytes, not characters.
    const std::string &bytes = utf8 != text ? utf8 : text;
    if (bytes.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw ERangeError(ErrorText(14229, "Text zu lang zum Speichern", {}));
    if (utf8 != text) {
        WriteByte(vaUTF8String);
        WriteInt32Raw(int32_t(bytes.size()));
    } else if (bytes.size() <= 255) {
        WriteByte(vaString);
        WriteByte(uint8_t(bytes.size()));
    } else {
        WriteByte(vaLString);
        WriteInt32Raw(int32_t(bytes.size()));
    }
    Write(bytes.data(), bytes.size());
}

void ValueWriter::WriteBoolean(bool flag)
{
    WriteByte(flag ? vaTrue : vaFalse);
}

void ValueWriter::WriteFloat(double value)
{
    uint8_t b[10];
    DoubleToExtended80(value, b);
    WriteByte(vaExtended);
    Write(b, 10);
}

void ValueWriter::WriteDate(double dateTime)
{
    uint8_t b[8];
    DateTimeToBytes(dateTime, b);
    WriteByte(vaDate);
    Write(b, 8);
}

// ---- ValueReader ----

ValueReader::ValueReader(TStream &stream, const TFileFormat &format)
    : stream_(stream), format_(format), bufferStart_(stream.Position())
{
    if (const std::span<const uint8_t> held = stream.HeldBytes(); !held.empty()) {
        // From here the reader points into the stream's own memory, which must stay in place while
        // the reader lives. held_ and len_ are set before SetPosition, which uses both.
        data_ = held.data();
        held_ = true;
        len_ = held.size();
        SetPosition(stream.Position());
    }
}

ValueReader::~ValueReader()
{
    try {
        if (stream_.Position() != Position())
            stream_.Seek(Position());
    } catch (...) {
    }
}

void ValueReader::Fill()
{
    // A held stream has all its bytes in view already, so at its end pos_ stays equal to len_,
    // which the callers take as the end.
    if (pos_ < len_ || held_)
        return;
    bufferStart_ += int64_t(len_);
    pos_ = len_ = 0;
    len_ = stream_.Read(buffer_.data(), BufferSize);
}

// With 3 bytes left in the buffer and 10 wanted, it copies 3, refills and copies 7. If the stream
// ends midway, the bytes before the end are already consumed when EReadError is thrown.
void ValueReader::ReadThrough(void *bytes, size_t n)
{
    auto *out = static_cast<uint8_t *>(bytes);
    while (n > 0) {
        Fill();
        if (pos_ == len_)
            throw EReadError();
        const size_t count = std::min(n, len_ - pos_);
        std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        out += count;
        n -= count;
    }
}

const uint8_t *ValueReader::LookThrough(size_t n)
{
    // Look comes here only when fewer than n bytes are in view; for a held stream that means there
    // are no more.
    if (n > BufferSize || held_)
        return nullptr;
    // The bytes not yet consumed move to the front, and the stream fills
    // the room behind them.
    const size_t kept = len_ - pos_;
    // With pos_ 990 and len_ 1000, 10 bytes move and bufferStart_ grows by 990, so Position()
    // stays the same even when null is returned below.
    std::memmove(buffer_.data(), buffer_.data() + pos_, kept);
    bufferStart_ += int64_t(pos_);
    pos_ = 0;
    len_ = kept;
    while (len_ < n) {
        const size_t got = stream_.Read(buffer_.data() + len_, BufferSize - len_);
        if (got == 0)
            return nullptr;
        len_ += got;
    }
    return buffer_.data();
}

uint8_t ValueReader::PeekByte()
{
    Fill();
    if (pos_ == len_)
        throw EReadError();
    return data_[pos_];
}

int32_t ValueReader::ReadInteger()
{
    switch (ReadByte()) {
    case vaInt8:
        return int8_t(ReadByte());
    case vaInt16:
        return int16_t(ReadWord());
    case vaInt32:
        return ReadInt32Raw();
    default:
        throw EInvalidValue();
    }
}

namespace {

// A length field larger than what is left of the stream marks damage; checked
// before anything is allocated for it.
size_t CheckedLength(ValueReader &reader, uint64_t bytes)
{
    if (bytes > uint64_t(reader.Remaining()))
        throw EReadError();
    return size_t(bytes);
}

} // namespace

std::string ValueReader::ReadString()
{
    const uint8_t tag = ReadByte();
    size_t length = 0;
    switch (tag) {
    case vaWString: {
        // The length counts 16-bit units. Widening it unsigned to 64 bits keeps the doubling from
        // wrapping and turns a negative length into a huge one: -1 becomes 8589934590 bytes.
        const size_t units = CheckedLength(*this, 2 * uint64_t(uint32_t(ReadInt32Raw()))) / 2;
        std::u16string wide(units, u'\0');
        for (auto &c : wide)
            c = char16_t(ReadWord());
        return Utf16ToCodePage(wide);
    }
    case vaUTF8String: {
        std::string utf8(CheckedLength(*this, uint32_t(ReadInt32Raw())), '\0');
        Read(utf8.data(), utf8.size());
        // A value holds its characters, a U+FEFF at its start too: the
        // conversion drops a byte order mark, so one is put before it.
        if (utf8.starts_with("\xEF\xBB\xBF"))
            utf8.insert(0, "\xEF\xBB\xBF");
        return Utf8ToCodePage(utf8);
    }
    case vaString:
        length = ReadByte();
        break;
    case vaLString:
        length = CheckedLength(*this, uint32_t(ReadInt32Raw()));
        break;
    default:
        throw EInvalidValue();
    }
    std::string text(length, '\0');
    Read(text.data(), length);
    return text;
}

void ValueReader::SkipString()
{
    switch (ReadByte()) {
    case vaWString:
        Skip(CheckedLength(*this, 2 * uint64_t(uint32_t(ReadInt32Raw()))));
        return;
    case vaUTF8String:
    case vaLString:
        Skip(CheckedLength(*this, uint32_t(ReadInt32Raw())));
        return;
    case vaString:
        Skip(ReadByte());
        return;
    default:
        throw EInvalidValue();
    }
}

void ValueReader::Skip(size_t n)
{
    while (n > 0) {
        Fill();
        if (pos_ == len_)
            throw EReadError();
        const size_t count = std::min(n, len_ - pos_);
        pos_ += count;
        n -= count;
    }
}

bool ValueReader::ReadBoolean()
{
    return ReadByte() == vaTrue;
}

double ValueReader::ReadFloat()
{
    // A whole number stored with an integer tag is accepted too; a tag that is neither makes
    // ReadInteger throw. PeekByte has brought the tag into view, so pos_ can simply step over it.
    if (PeekByte() != vaExtended)
        return double(ReadInteger());
    ++pos_;
    uint8_t b[10];
    Read(b, 10);
    return Extended80ToDouble(b);
}

double ValueReader::ReadDate()
{
    if (PeekByte() != vaDate)
        return double(ReadInteger());
    ++pos_;
    uint8_t b[8];
    Read(b, 8);
    return DateTimeFromBytes(b);
}

void ValueReader::SetPosition(int64_t offset)
{
    stream_.Seek(offset);
    if (held_) {
        // Past the end the reader stands at the end, its position the one asked for.
        pos_ = size_t(std::min<int64_t>(offset, int64_t(len_)));
        // With 100 bytes held and offset 120, pos_ is 100 and bufferStart_ 20, so Position() gives
        // 120. For an offset within the bytes bufferStart_ is 0.
        bufferStart_ = offset - int64_t(pos_);
        return;
    }
    bufferStart_ = offset;
    pos_ = len_ = 0;
}

int64_t ValueReader::Position() const
{
    return bufferStart_ + int64_t(pos_);
}

bool ValueReader::AtEnd()
{
    Fill();
    return pos_ == len_;
}

int64_t ValueReader::Remaining()
{
    // Counted from Position(), since the stream's own position may already lie behind bytes that
    // are buffered but not consumed. A position past the end gives 0.
    return std::max<int64_t>(0, stream_.Size() - Position());
}
