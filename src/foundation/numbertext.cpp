// Number cleaners, the locale decimal separator and the strict converters
// behind every numeric reader of the text formats.
#include "foundation/textfuncs.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textservices.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>

namespace {

// 0 stands for no override. The character is independent of other shared data, so relaxed ordering
// is enough.
std::atomic<char> separatorOverride{0};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCommaOrPoint(char c) { return c == ',' || c == '.'; }

// The text for an error message: stored texts are code-page bytes.
std::string MessageText(std::string_view text)
{
    // Pure ASCII reads the same in UTF-8 and is passed on as it is; the first byte from 0x80 up
    // sends the whole text through the conversion.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return CodePageToUtf8(text);
    return std::string(text);
}

[[noreturn]] void ThrowNoInteger(std::string_view text)
{
    throw EConvertError(NoIntegerText(MessageText(text)));
}

[[noreturn]] void ThrowNoReal(std::string_view text)
{
    throw EConvertError(NoRealText(MessageText(text)));
}

}   // namespace

char LocaleDecimalSeparator()
{
    if (char c = separatorOverride.load(std::memory_order_relaxed))
        return c;
    return SystemDecimalPoint();
}

void SetLocaleDecimalSeparator(char separator)
{
    // Passing 0 removes the override and brings the system's separator back.
    separatorOverride.store(separator, std::memory_order_relaxed);
}

int32_t StrToInt32(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        ThrowNoInteger(text);
    int64_t value = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            ThrowNoInteger(text);
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The bound is one above the largest int32_t to let the digits of -2147483648 through; the
        // same digits without a minus are refused after the sign is applied.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            ThrowNoInteger(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        ThrowNoInteger(text);
    return static_cast<int32_t>(value);
}

double StrToReal(std::string_view text)
{
    const char separator = LocaleDecimalSeparator();
    std::string plain;
    plain.reserve(text.size());
    bool haveDigit = false, haveSeparator = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // std::from_chars accepts no leading plus, so that sign is dropped and only a minus is
        // copied.
        if (i == 0 && (c == '-' || c == '+')) {
            if (c == '-')
                plain += c;
        } else if (IsDigit(c)) {
            haveDigit = true;
            plain += c;
        } else if (c == separator && !haveSeparator) {
            // std::from_chars expects a point in every locale, so the separator in force is
            // translated here. A second separator, or a comma or point that is not the one in
            // force, throws.
            haveSeparator = true;
            plain += '.';
        } else {
            ThrowNoReal(text);
        }
    }
    if (!haveDigit)
        ThrowNoReal(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Also catches numbers outside the range of a double, which the character checks let through.
    if (ec != std::errc() || end != plain.data() + plain.size())
        ThrowNoReal(text);
    return value;
}

std::string CleanIntText(std::string_view text)
{
    std::string result;
    // A minus counts only as the very first character: "-1a2" gives "-12", but " -12" gives "12".
    for (size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i]) || (i == 0 && text[i] == '-'))
            result += text[i];
    if (result.empty() || result == "-")
        return "0";
    return result;
}

std::string CleanNumberText(std::string_view text)
{
    if (text.empty())
        return "0";
    const char separator = LocaleDecimalSeparator();
    std::string result;
    bool separatorKept = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsCommaOrPoint(c)) {
            // The first comma or point wins and later ones vanish while their digits stay: with a
            // comma as separator "1.234,56" becomes "1,23456". CleanRealText keeps the last one
            // instead.
            if (!separatorKept) {
                separatorKept = true;
                result += separator;
            }
        } else if (IsDigit(c) || (i == 0 && c == '-')) {
            result += c;
        }
    }
    if (result.empty())
        return "0";
    // Drops a single leading zero, and only before another digit: "05" becomes "5", "007" becomes
    // "07", and "0,5" stays.
    if (result.size() > 1 && result[0] == '0' && IsDigit(result[1]))
        result.erase(0, 1);
    return result;
}

std::string CleanRealText(std::string_view text)
{
    if (text.empty())
        return "0";
    const char separator = LocaleDecimalSeparator();
    size_t lastSeparator = std::string_view::npos;
    // Searching from the end makes the last comma or point the decimal one, so grouping marks
    // before it drop out: with a comma as separator "1.234,56" becomes "1234,56".
    for (size_t i = text.size(); i-- > 0;)
        if (IsCommaOrPoint(text[i])) {
            lastSeparator = i;
            break;
        }
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == lastSeparator)
            result += separator;
        else if (IsDigit(c) || (i == 0 && c == '-'))
            result += c;
    }
    if (result.empty())
        return "0";
    // A lone separator reads as zero.
    if (result.size() == 1 && result[0] == separator)
        return std::string("0") + separator;
    return result;
}

std::string NormalizeIntText(std::string_view text)
{
    // The whole-number part of the cleaned text: a lone minus or a trailing
    // separator read as what stands before them, values past 32 bits stop at
    // the bound, so typing never ends in an error.
    const std::string clean = CleanNumberText(text);
    const bool negative = !clean.empty() && clean[0] == '-';
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    // Capping at 2147483648 in every round keeps the product far inside 64 bits. The limit is one
    // too large for a positive number, so the clamp below brings "3000000000" to 2147483647, while
    // "-3000000000" gives -2147483648.
    for (size_t i = negative ? 1 : 0; i < clean.size() && IsDigit(clean[i]); ++i)
        value = std::min(value * 10 + (clean[i] - '0'), limit);
    value = std::clamp<int64_t>(negative ? -value : value, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
    return std::to_string(value);
}

int32_t TextToInt(std::string_view text)
{
    // Blanks go first because the cleaner keeps a minus only at the very start, so " -5" gives -5.
    // The cleaned text may still hold a separator or a lone minus, and StrToInt32 throws on both:
    // "1,5" is an error here, whereas NormalizeIntText cuts it to "1".
    return StrToInt32(CleanNumberText(RemoveBlanks(text)));
}

uint8_t ByteFromText(std::string_view text, uint8_t def)
{
    // def replaces only numbers outside 0..255, such as "300" or "-1". A text without digits
    // cleans to "0" and gives 0, not def, and a number beyond 32 bits throws.
    const int32_t value = StrToInt32(CleanIntText(text));
    return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : def;
}

std::string NormalizeDecimalSeparator(std::string_view text)
{
    const char separator = LocaleDecimalSeparator();
    std::string result(text);
    // Every comma and point is replaced and none removed, so a text with two of them still has two
    // afterwards and StrToReal would refuse it.
    for (char &c : result)
        if (IsCommaOrPoint(c))
            c = separator;
    return result;
}

std::string RemoveBlanks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            result += c;
    return result;
}

void KeepDigits(std::string &text)
{
    // Signs and separators go as well, so "-1,5" becomes "15"; the text may end up empty, as no
    // "0" is put in.
    std::erase_if(text, [](char c) { return !IsDigit(c); });
}
