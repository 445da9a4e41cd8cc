#pragma once
// The hyphen between two syllables of a word on a karaoke or verse line.
#include <cstdint>
#include <string>

class TWOX_Canvas;

// Where the ink of a text drawn centred on x begins and ends: its leading
// and trailing blanks take room but no ink.
struct TLyricInk {
    int32_t Left = 0;
    int32_t Right = 0;
};
TLyricInk CentredLyricInk(TWOX_Canvas &measure, const std::string &text, int32_t x);

struct TLyricHyphen {
    int32_t Start = 0;
    int32_t Length = 0;   // 0: no hyphen
};

// Centred between the ink of the syllable before (ending at leftEnd) and the
// ink of the one after (starting at rightStart), at most fullLength long,
// with a small gap on both sides; where the gap leaves too short a hyphen,
// none: a hyphen never touches a syllable.
TLyricHyphen LyricHyphenBetween(int32_t leftEnd, int32_t rightStart, int32_t fullLength);
// The hyphen after the last syllable of a line whose word goes on in the
// next line: full length, the same small gap after the syllable's ink.
TLyricHyphen LyricHyphenAfter(int32_t leftEnd, int32_t fullLength);
