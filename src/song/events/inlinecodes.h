#pragma once
// The inline codes of text entries: the part of a text after its first "@"
// (suffix code, "@F" font code, "@[m;" graphic macro) and the hash encoding
// ("#" and the decimal code of each character) with which text files carry it.
#include <cstdint>
#include <string>
#include <string_view>

// When the text ends in a suffix code ("@" and one character, the "@" being
// the first of the text), returns the character's code and, with remove, drops
// both characters; otherwise returns 1 and leaves the text.
int ExtractAtSuffix(std::string &text, bool remove);
// Position of the suffix code's "@", or npos when the text has none.
size_t SuffixCodePos(std::string_view text);
std::string TextBeforeAt(std::string_view text);
bool HasAtCode(std::string_view text);
// Every "%" replaced by "b" and every "$" by "#".
std::string ChordTextForDisplay(std::string_view text);
// "#65#98" for "Ab"; the empty text stays empty.
std::string EncodeHashBytes(std::string_view text);
// The inverse; a text not starting with "#" gives the empty text. Numbers are
// taken as bytes (their low 8 bits).
std::string DecodeHashBytes(std::string_view text);
// text + "@F" + chr(font index + 1), chr(1), chr(style + 1), chr(size + 1) + font name.
std::string BuildFontCode(std::string_view text, int fontIndex, bool bold, bool italic, bool underline, bool frame,
                          int size, std::string_view fontName);

struct TFontCode {
    std::string Before;
    int FontIndex = 0;
    int Orientation = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Frame = false;
    int Size = 0;
    std::string After;   // the font name
};
// Splits a text holding a font code. A text of 5 characters or less, or one
// without a complete code (an "@", one character and four code characters),
// gives false and leaves code unchanged.
bool ParseFontCode(std::string_view text, TFontCode &code);
