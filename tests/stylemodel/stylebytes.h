#pragma once
// Own style files byte by byte, from the file layout alone: damaged and old
// files that the program's writer never makes.
#include "foundation/fileformat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stylebytes {

class StyleBytes {
public:
    std::vector<uint8_t> Bytes;

    StyleBytes &Byte(uint8_t v)
    {
        Bytes.push_back(v);
        return *this;
    }
    StyleBytes &Word(uint16_t v) { return Byte(uint8_t(v)).Byte(uint8_t(v >> 8)); }
    StyleBytes &Int32(int32_t v) { return Word(uint16_t(uint32_t(v))).Word(uint16_t(uint32_t(v) >> 16)); }
    StyleBytes &Chars(const std::string &text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Byte(i < text.size() ? uint8_t(text[i]) : 0);
        return *this;
    }
    // Length word, the characters and a NUL.
    StyleBytes &OldString(const std::string &text, int storedLength = -1)
    {
        Word(uint16_t(storedLength < 0 ? int(text.size()) : storedLength));
        return Chars(text, text.size() + 1);
    }
    StyleBytes &ListHeader(uint16_t count) { return Word(count).Word(count).Word(8); }

    // The common header: type 1 (name only, no table) or type 2.
    StyleBytes &Header(uint8_t kind, uint16_t type, const TVersionTable &versions = DefaultVersionTable2)
    {
        Word(400).Byte(kind).Word(type);
        if (type == 1)
            return Chars("", 31);
        Chars(" ", 51).Chars(" ", 201).Chars("", 35);
        for (uint8_t v : versions)
            Byte(v);
        return *this;
    }
    // A pattern with empty notes (and controllers when the file stores them).
    StyleBytes &Pattern(const std::string &name, uint8_t kind, uint8_t priority, bool controllers = true)
    {
        Word(252).ListHeader(0);
        if (controllers)
            ListHeader(0);
        return Chars(name, 31).Byte(kind).Byte(10).Byte(0).Byte(0).Byte(priority).Byte(0);
    }
    StyleBytes &StyleHead(const std::string &name, uint8_t timeCode)
    {
        return Word(250).Chars(name, 31).Byte(timeCode).Byte(1);
    }
    // An instrument with one pattern; the fields a test damages are parameters.
    StyleBytes &Instrument(const std::string &name, uint8_t generatorType = 4, uint8_t channel = 1,
                           int nameLength = -1)
    {
        Word(256).ListHeader(1).Pattern("P", 2, 5);
        OldString(name, nameLength).Byte(generatorType);
        Chars("General Midi", 31).Chars("Piano", 31).Chars("acoustic Grand Piano", 31);
        return Byte(1).Word(uint16_t(-3)).Byte(90).Byte(0).Byte(channel);
    }
};

// A current file (header type 2) holding the instruments the builder adds.
inline StyleBytes CurrentFile(uint16_t instruments)
{
    StyleBytes b;
    b.Header(2, 2).StyleHead("Built", 3).ListHeader(instruments);
    return b;
}

} // namespace stylebytes
