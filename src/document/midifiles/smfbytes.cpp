/*
 * Moves numbers and chunk headers between byte buffers and the big-endian form of MIDI files, and
 * finds the MIDI data inside a RIFF file. The reader functions advance a shared position and stop
 * at the end of the data, reporting a shortfall through their results.
 */
#include "document/midifiles/smfbytes.h"

#include <algorithm>
#include <cstring>

size_t TSmfByteReader::ReadBytes(uint8_t *destination, size_t n)
{
    const size_t count = std::min(n, Left());
    if (count)
        std::memcpy(destination, data_ + pos_, count);
    pos_ += count;
    return count;
}

// Each byte adds seven bits, highest first: 0x81 0x48 gives 1 * 128 + 72 = 200. If the data ends
// midway, complete stays false and value holds the bits so far.
int TSmfByteReader::ReadVarLen(uint32_t &value, bool &complete)
{
    value = 0;
    complete = false;
    int count = 0;
    while (count < 4) {
        if (pos_ >= size_)
            return count;
        const uint8_t b = data_[pos_++];
        ++count;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            complete = true;
            return count;
        }
    }
    complete = true;   // a fourth byte with bit 7 set ends the quantity as well
    return count;
}

// The length is passed on as declared, so the caller has to compare it with Left().
bool TSmfByteReader::ReadChunkHeader(std::string &id, uint32_t &length)
{
    if (Left() < 8)
        return false;
    id.assign(reinterpret_cast<const char *>(data_ + pos_), 4);
    length = ReadBE32(data_ + pos_ + 4);
    pos_ += 8;
    return true;
}

void AppendVarLen(std::vector<uint8_t> &out, uint32_t value)
{
    value &= 0x0FFFFFFF;
    uint8_t groups[4];
    int n = 0;
    // Groups are gathered lowest first and written in reverse, bit 7 marking all but the last. The
    // loop runs at least once, so 0 still gives one byte.
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n > 1)
        out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void AppendBE16(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AppendBE32(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

bool FindRiffMidiData(std::span<const uint8_t> bytes, size_t &offset, uint32_t &length)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "RMID", 4) != 0)
        return false;
    size_t pos = 12;
    // pos never exceeds the size, so the unsigned subtraction cannot wrap.
    while (bytes.size() - pos >= 8) {
        length = uint32_t(bytes[pos + 4]) | uint32_t(bytes[pos + 5]) << 8 | uint32_t(bytes[pos + 6]) << 16 |
                 uint32_t(bytes[pos + 7]) << 24;
        const size_t left = bytes.size() - pos - 8;
        // The length is not checked against left here; the caller must.
        if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
            offset = pos + 8;
            return true;
        }
        // Past this test length + 1 fits in left, so the padding byte of an odd chunk cannot carry
        // pos beyond the end.
        if (length >= left)
            break;
        pos += 8 + length + (length & 1);
    }
    return false;
}
