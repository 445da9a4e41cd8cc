#pragma once
// The texts of MIDI files (names, lyrics, markers, text events) and the
// program's code page. A file's text is valid UTF-8 (with or without a byte
// order mark) or single-byte; UTF-8 is converted to the code page, every
// character kept (those the page lacks marked, see codepage.h), any other
// text keeps its bytes, which in the default code page are the Latin-1
// letters (and the Windows-1252 signs of 0x80..0x9F). Trailing NULs go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// True for bytes that are valid UTF-8 and not plain ASCII.
bool IsUtf8Text(std::string_view bytes);

struct TMidiText {
    std::string Text;        // in the code page
    bool Utf8 = false;       // the file held it as UTF-8
};

// UTF-8 is taken in its composed form (a letter and its accent as one).
TMidiText MidiTextToCodePage(const uint8_t *data, size_t length);

// The bytes written for a text of the song: its code-page bytes; a text
// whose bytes would read back as UTF-8, or one holding characters the code
// page lacks, is written in UTF-8, so that it reads back as it stands.
std::string CodePageToMidiText(std::string_view text);
