#pragma once
// The binary value encoding of every binary file: raw little-endian fields
// mixed with tagged values (integers, strings, booleans, reals, dates). Each
// reader and writer carries the layout state of its file (TFileFormat).
#include "fileformat.h"
#include "stream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

enum ValueTag : uint8_t {
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaExtended = 0x05,
    vaString = 0x06,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaLString = 0x0C,
    vaDate = 0x11,
    vaWString = 0x12,
    vaUTF8String = 0x14,
};

class ValueWriter {
public:
    static constexpr size_t BufferSize = 1000;
    explicit ValueWriter(TStream &stream, const TFileFormat &format = {});
    ~ValueWriter();   // flushes; errors surface through an explicit Flush()
    ValueWriter(const ValueWriter &) = delete;
    ValueWriter &operator=(const ValueWriter &) = delete;

    // The raw fields go straight into the buffer while it has room.
    void Write(const void *bytes, size_t n)   // raw copy
    {
        if (used_ + n < BufferSize) {
            std::memcpy(buffer_.data() + used_, bytes, n);
            used_ += n;
        } else {
            WriteThrough(bytes, n);
        }
    }
    void WriteByte(uint8_t v)
    {
        if (used_ + 1 < BufferSize)
            buffer_[used_++] = v;
        else
            WriteThrough(&v, 1);
    }
    void WriteWord(uint16_t v)   // raw little-endian u16
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Write(b, 2);
    }
    void WriteInt32Raw(int32_t v)   // raw little-endian i32
    {
        const uint32_t u = uint32_t(v);
        const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        Write(b, 4);
    }
    // Room for the next n bytes (n below BufferSize) in the buffer, for a
    // record of fixed size to be put together in place; Advance(n) then
    // takes them as written.
    uint8_t *Room(size_t n)
    {
        if (used_ + n >= BufferSize)
            Flush();
        return buffer_.data() + used_;
    }
    void Advance(size_t n) { used_ += n; }
    void WriteInteger(int32_t v);
    void WriteString(const std::string &text);
    void WriteBoolean(bool flag);
    void WriteFloat(double value);             // tagged 10-byte extended
    void WriteDate(double dateTime);
    void Flush();
    // The layout written; writing a file header sets it.
    TFileFormat &Format() { return format_; }
    const TFileFormat &Format() const { return format_; }
private:
    // What fills the buffer: it goes to the stream first.
    void WriteThrough(const void *bytes, size_t n);
    TStream &stream_;
    TFileFormat format_;
    std::array<uint8_t, BufferSize> buffer_{};
    size_t used_ = 0;
};

class ValueReader {
public:
    static constexpr size_t BufferSize = 1000;
    explicit ValueReader(TStream &stream, const TFileFormat &format = {});
    // Moves the stream back to just behind the last byte consumed.
    ~ValueReader();
    ValueReader(const ValueReader &) = delete;
    ValueReader &operator=(const ValueReader &) = delete;

    // The raw fields come straight from the buffer while it holds them.
    void Read(void *bytes, size_t n)   // exactly n bytes or EReadError
    {
        if (len_ - pos_ >= n) {
            std::memcpy(bytes, data_ + pos_, n);
            pos_ += n;
        } else {
            ReadThrough(bytes, n);
        }
    }
    uint8_t ReadByte()
    {
        if (pos_ < len_)
            return data_[pos_++];
        uint8_t b;
        ReadThrough(&b, 1);
        return b;
    }
    uint16_t ReadWord()   // raw little-endian u16
    {
        uint8_t b[2];
        Read(b, 2);
        return uint16_t(b[0] | (b[1] << 8));
    }
    int16_t ReadSmallInt() { return int16_t(ReadWord()); }
    int32_t ReadInt32Raw()   // raw little-endian i32
    {
        uint8_t b[4];
        Read(b, 4);
        return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    }
    // The next n bytes (n at most BufferSize) together in the buffer, for a
    // record of fixed size to be decoded in one go; null when the stream
    // holds fewer. Nothing is consumed: Consume(k), k <= n, moves on.
    const uint8_t *Look(size_t n) { return len_ - pos_ >= n ? data_ + pos_ : LookThrough(n); }
    void Consume(size_t n) { pos_ += n; }
    uint8_t PeekByte();                 // next byte without consuming it
    int32_t ReadInteger();
    std::string ReadString();
    void SkipString();                  // past a string without building it; fails where ReadString does
    bool ReadBoolean();
    double ReadFloat();
    double ReadDate();
    void SetPosition(int64_t offset);
    int64_t Position() const;           // offset of the next byte to consume
    bool AtEnd();                       // no byte left
    int64_t Remaining();                // bytes left in the stream
    // The layout of the file read; reading a file header sets it.
    TFileFormat &Format() { return format_; }
    const TFileFormat &Format() const { return format_; }
private:
    // Bytes the buffer does not hold whole: read through it from the stream.
    void ReadThrough(void *bytes, size_t n);
    void Fill();
    const uint8_t *LookThrough(size_t n);
    void Skip(size_t n);                // exactly n bytes or EReadError
    TStream &stream_;
    TFileFormat format_;
    std::array<uint8_t, BufferSize> buffer_{};
    // The bytes read from: the buffer, or all of a stream that holds its
    // bytes in memory (read in place, nothing copied).
    const uint8_t *data_ = buffer_.data();
    bool held_ = false;
    size_t pos_ = 0, len_ = 0;
    int64_t bufferStart_ = 0;           // stream offset of data_[0]
};
