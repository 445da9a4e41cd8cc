#pragma once
// The binary value encoding of every binary file: raw little-endian fields
// mixed with tagged values (integers, strings, booleans, reals, dates). Each
// reader and writer carries the layout state of its file (TFileFormat).
#include "fileformat.h"
#include "stream.h"

#include <array>
#include <cstdint>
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

    void Write(const void *bytes, size_t n);   // raw copy
    void WriteByte(uint8_t v) { Write(&v, 1); }
    void WriteWord(uint16_t v);                // raw little-endian u16
    void WriteInt32Raw(int32_t v);             // raw little-endian i32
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

    void Read(void *bytes, size_t n);   // exactly n bytes or EReadError
    uint8_t ReadByte();
    uint16_t ReadWord();                // raw little-endian u16
    int16_t ReadSmallInt() { return int16_t(ReadWord()); }
    int32_t ReadInt32Raw();             // raw little-endian i32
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
    void Fill();
    void Skip(size_t n);                // exactly n bytes or EReadError
    TStream &stream_;
    TFileFormat format_;
    std::array<uint8_t, BufferSize> buffer_{};
    size_t pos_ = 0, len_ = 0;
    int64_t bufferStart_ = 0;           // stream offset of buffer_[0]
};
