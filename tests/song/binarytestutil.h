#pragma once
// Binary round trips shared by the song tests and fuzzers: the bytes a writer
// produces and an object read back from bytes, in the current layout unless a
// format is given. No test framework here, so the fuzzers may use it too.
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// The bytes write(writer) produces.
template <class Write> std::vector<uint8_t> BytesWrittenBy(Write write, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        write(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

// The bytes object.WriteTo produces.
template <class T> std::vector<uint8_t> Bytes(T &&object, const TFileFormat &format = {})
{
    return BytesWrittenBy([&object](ValueWriter &writer) { object.WriteTo(writer); }, format);
}

// T::CreateFromReader on the bytes; atEnd tells whether every byte was read.
template <class T>
std::unique_ptr<T> ReadFromBytes(const std::vector<uint8_t> &bytes, bool *atEnd = nullptr, const TFileFormat &format = {})
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    auto object = T::CreateFromReader(reader);
    if (atEnd)
        *atEnd = reader.AtEnd();
    return object;
}

// The bytes with four of them, at random places, set to random values.
inline std::vector<uint8_t> Garbled(std::vector<uint8_t> bytes, std::mt19937 &random)
{
    for (int k = 0; k < 4; ++k)
        bytes[random() % bytes.size()] = uint8_t(random());
    return bytes;
}
