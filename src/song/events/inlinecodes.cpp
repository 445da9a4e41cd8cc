/*
 * Takes apart and builds the codes that follow the first "@" of a text, and turns texts into "#"
 * numbers and back. Nearly all of it works on plain strings without shared state; the at-sign
 * functions look only at the first "@", so a later one counts as part of what follows.
 * BuildFontCode and ParseFontCode are a pair and have to agree on the order and the offsets of the
 * code characters.
 */
#include "song/events/inlinecodes.h"

#include "foundation/textfuncs.h"

size_t SuffixCodePos(std::string_view text)
{
    // The first "@" has to be the last character but one: "ab@c" gives 2, "a@b@c" gives npos. The
    // size test comes before the subtraction, which would wrap round for shorter texts.
    size_t at = text.find('@');
    if (at == std::string_view::npos || text.size() < 2 || at != text.size() - 2)
        return std::string_view::npos;
    return at;
}

int ExtractAtSuffix(std::string &text, bool remove)
{
    size_t at = SuffixCodePos(text);
    if (at == std::string::npos)
        return 1;
    // Through uint8_t, so that characters above 127 do not come out negative where char is signed.
    int code = uint8_t(text[at + 1]);
    if (remove)
        text.erase(at);
    return code;
}

std::string TextBeforeAt(std::string_view text)
{
    return std::string(text.substr(0, text.find('@')));
}

bool HasAtCode(std::string_view text)
{
    return text.find('@') != std::string_view::npos;
}

std::string ChordTextForDisplay(std::string_view text)
{
    std::string result(text);
    for (char &c : result) {
        if (c == '%')
            c = 'b';
        else if (c == '$')
            c = '#';
    }
    return result;
}

std::string EncodeHashBytes(std::string_view text)
{
    std::string result;
    result.reserve(text.size() * 4);
    for (char c : text) {
        result += '#';
        result += std::to_string(int(uint8_t(c)));
    }
    return result;
}

std::string DecodeHashBytes(std::string_view text)
{
    std::string result;
    if (text.empty() || text[0] != '#')
        return result;
    size_t pos = 1;
    while (pos <= text.size()) {
        size_t next = text.find('#', pos);
        std::string_view number = text.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        // Only the digits count: a damaged number must not abort the whole read.
        std::string digits = CleanIntText(number);
        int32_t value = 0;
        bool negative = !digits.empty() && digits[0] == '-';
        // The mask keeps long numbers from overflowing and leaves the low 8 bits right: "321"
        // becomes byte 65, the letter "A".
        for (char c : digits)
            if (c >= '0' && c <= '9')
                value = (value * 10 + (c - '0')) & 0xFFFF;
        if (negative)
            value = -value;
        result += char(uint8_t(value));
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return result;
}

std::string BuildFontCode(std::string_view text, int fontIndex, bool bold, bool italic, bool underline, bool frame,
                          int size, std::string_view fontName)
{
    // Bold and underline give 2 + 8 = 10, stored as character 11. The added 1 keeps a value of 0
    // from putting a zero character into the text.
    int style = (bold ? 2 : 0) + (italic ? 4 : 0) + (underline ? 8 : 0) + (frame ? 16 : 0);
    std::string result(text);
    result += "@F";
    result += char(uint8_t(fontIndex + 1));
    result += char(1);
    result += char(uint8_t(style + 1));
    result += char(uint8_t(size + 1));
    result += fontName;
    return result;
}

bool ParseFontCode(std::string_view text, TFontCode &code)
{
    if (text.size() <= 5)
        return false;
    size_t at = text.find('@');
    // "@", the code letter and four code characters.
    if (at == std::string_view::npos || text.size() < at + 6)
        return false;
    code.Before = std::string(text.substr(0, at));
    // Skips the "@" and the code letter, whatever letter it is.
    std::string_view rest = text.substr(at + 2);
    code.FontIndex = int(uint8_t(rest[0])) - 1;
    code.Orientation = int(uint8_t(rest[1])) - 1;
    int style = int(uint8_t(rest[2])) - 1;
    code.Bold = (style & 2) != 0;
    code.Italic = (style & 4) != 0;
    code.Underline = (style & 8) != 0;
    code.Frame = (style & 16) != 0;
    code.Size = int(uint8_t(rest[3])) - 1;
    code.After = std::string(rest.substr(4));
    return true;
}
