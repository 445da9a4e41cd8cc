// Key=value line readers and writers, the "xxx" placeholder and the token
// cutters of the text formats.
#include "foundation/textfuncs.h"

#include "foundation/errors.h"
#include "foundation/pageunits.h"

#include <cstdint>

namespace {

// Only the bytes a to z change. Code-page letters such as umlauts fall outside that range and keep
// their value, so a comparison after this folds case for ASCII words only.
std::string AsciiUpper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// The text behind the key; false when the key is missing.
bool TextBehindKey(std::string_view line, std::string_view key, std::string_view &rest)
{
    // An empty key would be found at position 0 of each line, so the test below treats it as a
    // missing key instead of a match.
    const size_t at = line.find(key);
    if (key.empty() || at == std::string_view::npos)
        return false;
    // The result is a view into the caller's line, not a copy, and holds only as long as that
    // line's characters do.
    rest = line.substr(at + key.size());
    return true;
}

// The line with only the key taken out: text before the key stays.
bool LineWithoutKey(std::string_view line, std::string_view key, std::string &rest)
{
    // Text on both sides of the key is joined without a gap: "3 Size=12" without " Size=" becomes
    // "312".
    const size_t at = line.find(key);
    if (key.empty() || at == std::string_view::npos)
        return false;
    rest.assign(line.substr(0, at));
    rest.append(line.substr(at + key.size()));
    return true;
}

bool TextAfterEquals(std::string_view line, std::string_view &rest)
{
    const size_t at = line.find('=');
    if (at == std::string_view::npos)
        return false;
    rest = line.substr(at + 1);
    return true;
}

}   // namespace

// ---- Readers of a key anywhere in a line -----------------------------------

int32_t KeyInt(std::string_view line, std::string_view key)
{
    std::string_view rest;
    if (!TextBehindKey(line, key, rest))
        return 0;
    return StrToInt32(CleanNumberText(rest));
}

int32_t KeyIntRange(std::string_view line, std::string_view key, int32_t minimum, int32_t maximum,
                    int32_t def)
{
    // The default covers a missing key and a value outside the bounds, but not a failed
    // conversion: a run of digits too long for 32 bits makes StrToInt32 throw before the range is
    // tested.
    std::string rest;
    if (!LineWithoutKey(line, key, rest))
        return def;
    // The indent of a key line is no text before the key: a minus behind it
    // stays the number's first character.
    rest.erase(0, rest.find_first_not_of(' '));
    // When nothing but blanks is left, the erase above clears the text and CleanIntText turns it
    // into "0". That zero must pass the range like any other value, so with a minimum of 1 the
    // default is returned.
    const int32_t value = StrToInt32(CleanIntText(rest));
    return value >= minimum && value <= maximum ? value : def;
}

double KeyReal(std::string_view line, std::string_view key)
{
    std::string rest;
    if (!LineWithoutKey(line, key, rest))
        return 0;
    // Digits in front of the key belong to the number here: "1 X=2,5" read with " X=" is cleaned
    // as "12,5".
    return StrToReal(CleanRealText(rest));
}

bool KeyBool(std::string_view line, std::string_view key)
{
    std::string_view rest;
    // The whole rest of the line is compared, so a trailing blank or a further key behind the
    // value gives false.
    return TextBehindKey(line, key, rest) && AsciiUpper(rest) == "TRUE";
}

// Zero keeps "not stated" apart from an explicit FALSE, a difference KeyBool cannot report.
// TriStateText writes the same three states.
uint8_t KeyTriState(std::string_view line, std::string_view key)
{
    std::string_view rest;
    if (!TextBehindKey(line, key, rest))
        return 0;
    const std::string upper = AsciiUpper(rest);
    if (upper == "TRUE")
        return 2;
    if (upper == "FALSE")
        return 1;
    return 0;
}

// The quotes are cut by position and not checked, so the quoted value must be the last thing in
// the line. Quotes inside it survive: the rest 'it's' gives it's.
std::string KeyQuotedText(std::string_view line, std::string_view key)
{
    std::string_view rest;
    if (!TextBehindKey(line, key, rest) || rest.empty())
        return {};
    rest.remove_prefix(1);   // opening quote
    // A rest of one character is already used up by the opening quote; removing a suffix from an
    // empty view would be undefined.
    if (!rest.empty())
        rest.remove_suffix(1);   // closing quote: the line's last character
    return std::string(rest);
}

// ---- Readers of the value after the first "=" -------------------------------

int32_t ValueInt(std::string_view line)
{
    std::string_view rest;
    if (!TextAfterEquals(line, rest))
        return 0;
    return StrToInt32(CleanIntText(rest));
}

int32_t ValueIntScaled(std::string_view line, int32_t factor)
{
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow, so the range
    // test sees the true value.
    const int64_t value = int64_t(ValueInt(line)) * factor;
    if (value < INT32_MIN || value > INT32_MAX)
        throw ERangeError(OutOfRangeText(std::to_string(value)));
    return static_cast<int32_t>(value);
}

double ValueReal(std::string_view line)
{
    std::string_view rest;
    if (!TextAfterEquals(line, rest))
        return 0;
    return StrToReal(CleanNumberText(rest));
}

bool ValueBool(std::string_view line)
{
    std::string_view rest;
    return TextAfterEquals(line, rest) && AsciiUpper(rest) == "TRUE";
}

int32_t ValueMm(std::string_view line)
{
    std::string_view rest;
    if (!TextAfterEquals(line, rest))
        return 0;
    return MmTextToUnits(rest);
}

std::string ValueText(std::string &line)
{
    const size_t at = line.find('=');
    if (at == std::string::npos)
        return {};
    // The caller's line is shortened along with the returned copy. Without "=" it stays whole,
    // which tells that case from an empty value.
    line.erase(0, at + 1);
    return line;
}

uint8_t ValueFontStyle(std::string &line)
{
    const size_t at = line.find('=');
    if (at == std::string::npos)
        return 0;
    line.erase(0, at + 1);
    uint8_t bits = 0;
    // Letters are searched as capitals in any order and any place of the rest, so "F U " gives 1 +
    // 4 = 5. The bits must stay those of FontStyleBits, and the letters those of FontStyleLetters.
    if (line.find('F') != std::string::npos)
        bits |= 1;
    if (line.find('K') != std::string::npos)
        bits |= 2;
    if (line.find('U') != std::string::npos)
        bits |= 4;
    if (line.find('R') != std::string::npos)
        bits |= 8;
    return bits;
}

// ---- Writers ----------------------------------------------------------------

std::string BoolText(bool flag)
{
    return flag ? "TRUE" : "FALSE";
}

std::string TriStateText(int state)
{
    switch (state) {
    case 2: return "TRUE";
    case 1: return "FALSE";
    default: return {};
    }
}

// Quotes within the text are not escaped; KeyQuotedText and Unquote can still restore it because
// they strip just one character from each end.
std::string QuotedText(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    result += text;
    result += '\'';
    return result;
}

std::string Unquote(std::string_view text)
{
    // Two characters give an empty text. A single character is returned as it is, since the length
    // minus 2 would wrap around.
    if (text.size() > 1)
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

std::string FontStyleLetters(bool bold, bool italic, bool underline, bool strikeOut)
{
    // Each letter brings its own blank, so bold with underline gives "F U " with a blank at the
    // end, and a plain style gives an empty text.
    std::string result;
    if (bold)
        result += "F ";
    if (italic)
        result += "K ";
    if (underline)
        result += "U ";
    if (strikeOut)
        result += "R ";
    return result;
}

uint8_t FontStyleBits(bool bold, bool italic, bool underline, bool strikeOut)
{
    return static_cast<uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) |
                                (strikeOut ? 8 : 0));
}

// ---- The "xxx" placeholder ----------------------------------------------------

std::string TextBeforeXxx(std::string_view text)
{
    const size_t at = text.find("xxx");
    if (at == std::string_view::npos)
        return {};
    return std::string(text.substr(0, at));
}

std::string TextAfterXxx(std::string_view text)
{
    const size_t at = text.find("xxx");
    // With "xxx" at the very end there is no character behind it to skip, and substr past the end
    // would throw. In "Bar xxx of" the placeholder is at 4, so the result starts at 8: "of".
    if (at == std::string_view::npos || at + 4 > text.size())
        return {};
    return std::string(text.substr(at + 4));
}

std::string ReplaceXxx(std::string_view text, std::string_view value)
{
    // The blank before "xxx" is kept and another added, so "Bar xxx of" with 3 becomes "Bar  3
    // of". A text without the placeholder contributes nothing: only the value between two blanks
    // remains.
    std::string result = TextBeforeXxx(text);
    result += ' ';
    result += value;
    result += ' ';
    result += TextAfterXxx(text);
    return result;
}

std::string PutIntoXxx(std::string_view text, std::string_view value)
{
    const size_t at = text.find("xxx");
    if (at == std::string_view::npos)
        return std::string(text);
    // Only the first "xxx" is replaced, and just its three characters: unlike ReplaceXxx, this
    // adds no blanks and drops no character behind it.
    return std::string(text.substr(0, at)) + std::string(value) + std::string(text.substr(at + 3));
}

// ---- Cutting and searching ------------------------------------------------------

std::string CutToken(std::string &text, std::string_view separator)
{
    // An empty separator counts as absent. It would otherwise match at 0 and cut nothing, and a
    // loop that runs until the text is empty would not end.
    const size_t at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos) {
        std::string whole;
        whole.swap(text);
        return whole;
    }
    std::string head = text.substr(0, at);
    text.erase(0, at + separator.size());
    return head;
}

std::string CutAtText(std::string &text, std::string_view separator)
{
    const size_t at = separator.empty() ? std::string::npos : text.find(separator);
    // An empty result is ambiguous: a separator at the very start gives one too, but then the text
    // gets shorter.
    if (at == std::string::npos)
        return {};
    std::string head = text.substr(0, at);
    text.erase(0, at + separator.size());
    return head;
}

std::string CutAtChar(std::string &text, char c)
{
    const size_t at = text.find(c);
    if (at == std::string::npos)
        return {};
    std::string head = text.substr(0, at);
    text.erase(0, at + 1);
    return head;
}

std::string SplitAtChar(std::string &text, char c)
{
    return CutAtChar(text, c);
}

std::string TextAfterFirst(std::string_view text, std::string_view sub)
{
    const size_t at = sub.empty() ? std::string_view::npos : text.find(sub);
    if (at == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(at + sub.size()));
}

std::string RemoveAllOf(std::string_view text, std::string_view sub)
{
    if (sub.empty())
        return std::string(text);
    // Built one character at a time; an occurrence completed at the end is
    // dropped at once, so that one joined by a removal goes as well.
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        result += c;
        // The size test comes first because the subtraction is unsigned. Removing "ab" from
        // "aabbc": "aab" shrinks to "a", the next b completes "ab" again and leaves nothing, and
        // the result is "c".
        if (result.size() >= sub.size() && std::string_view(result).substr(result.size() - sub.size()) == sub)
            result.resize(result.size() - sub.size());
    }
    return result;
}

std::string TrimLeadingText(std::string_view text, std::string_view sub)
{
    // Each text starts with the empty text, so without this test the loop would never end.
    if (!sub.empty())
        while (text.starts_with(sub))
            text.remove_prefix(sub.size());
    return std::string(text);
}

std::string RemoveFirstText(std::string_view text, std::string_view sub)
{
    std::string result(text);
    const size_t at = sub.empty() ? std::string::npos : result.find(sub);
    // Erasing at npos would throw std::out_of_range, so an absent text must skip the call.
    if (at != std::string::npos)
        result.erase(at, sub.size());
    return result;
}

bool HasLineBreakChars(std::string_view text)
{
    return text.find_first_of("\t\n\r") != std::string_view::npos;
}

bool EndsWithBlank(std::string_view text)
{
    return !text.empty() && text.back() == ' ';
}
