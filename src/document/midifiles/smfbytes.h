#pragma once
// Byte-level helpers of Standard MIDI Files: a bounds-checked reader over the
// bytes of a file or chunk, and the variable-length quantity and big-endian
// writers.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads from a block of bytes; every read checks the bytes left and never
// reads past the end. A read that runs out of bytes delivers what there is.
class TSmfByteReader {
public:
    TSmfByteReader() = default;
    explicit TSmfByteReader(std::span<const uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Left() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    const uint8_t *Here() const { return data_ + pos_; }
    void Seek(size_t position) { pos_ = position < size_ ? position : size_; }
    void Skip(uint64_t n) { pos_ = n < Left() ? pos_ + size_t(n) : size_; }

    // 1 with the next byte; 0 at the end (the byte unchanged).
    int ReadByte(uint8_t &value) {
        if (pos_ >= size_)
            return 0;
        value = data_[pos_++];
        return 1;
    }
    // The bytes delivered (fewer than n only at the end).
    size_t ReadBytes(uint8_t *destination, size_t n);
    // A variable-length quantity of at most 4 bytes; the count of its bytes
    // read (0 at the end). complete is false when the bytes ran out inside it.
    int ReadVarLen(uint32_t &value, bool &complete);
    // The 8-byte chunk header: identifier and big-endian length. False when
    // fewer than 8 bytes are left (nothing is consumed then).
    bool ReadChunkHeader(std::string &id, uint32_t &length);

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

// One character per byte, zero bytes included.
inline std::string BytesToText(const uint8_t *bytes, size_t n)
{
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

// The variable-length quantity: 7-bit groups, most significant first, bit 7
// set on all but the last; at most 4 bytes, so only the low 28 bits count.
// Where the MIDI data of a RIFF "RMID" file lies: the "data" chunk, whatever
// sub-chunks come before or after it (each padded to an even length). False
// for bytes without that wrapper or without a data chunk. `length` is the
// chunk's stored length, which may reach past the end of the bytes.
bool FindRiffMidiData(std::span<const uint8_t> bytes, size_t &offset, uint32_t &length);
void AppendVarLen(std::vector<uint8_t> &out, uint32_t value);
void AppendBE16(std::vector<uint8_t> &out, uint32_t value);
void AppendBE32(std::vector<uint8_t> &out, uint32_t value);
inline uint32_t ReadBE32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t ReadBE16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
