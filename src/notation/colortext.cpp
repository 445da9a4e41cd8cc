/*
 * Turns a 32-bit colour value into text and back. Both directions search one constant table of
 * names, ColorToText by value and TextToColor by name; what the table does not hold is written as
 * eight hexadecimal digits or read as a number. The text made from a value reads back as the same
 * value, system colours with the top bit set included. Text that is neither a name nor a number in
 * range gives an empty optional, so callers have to check the result.
 */
#include "notation/colortext.h"

#include "foundation/midibytes.h"

#include <cctype>
#include <cstdio>

namespace {

struct NamedColor {
    int32_t value;
    const char *name;
};

constexpr NamedColor NamedColors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {int32_t(0x80000000u), "clScrollBar"},
    {int32_t(0x80000001u), "clBackground"},
    {int32_t(0x80000002u), "clActiveCaption"},
    {int32_t(0x80000003u), "clInactiveCaption"},
    {int32_t(0x80000004u), "clMenu"},
    {int32_t(0x80000005u), "clWindow"},
    {int32_t(0x80000006u), "clWindowFrame"},
    {int32_t(0x80000007u), "clMenuText"},
    {int32_t(0x80000008u), "clWindowText"},
    {int32_t(0x80000009u), "clCaptionText"},
    {int32_t(0x8000000Au), "clActiveBorder"},
    {int32_t(0x8000000Bu), "clInactiveBorder"},
    {int32_t(0x8000000Cu), "clAppWorkSpace"},
    {int32_t(0x8000000Du), "clHighlight"},
    {int32_t(0x8000000Eu), "clHighlightText"},
    {int32_t(0x8000000Fu), "clBtnFace"},
    {int32_t(0x80000010u), "clBtnShadow"},
    {int32_t(0x80000011u), "clGrayText"},
    {int32_t(0x80000012u), "clBtnText"},
    {int32_t(0x80000013u), "clInactiveCaptionText"},
    {int32_t(0x80000014u), "clBtnHighlight"},
    {int32_t(0x80000015u), "cl3DDkShadow"},
    {int32_t(0x80000016u), "cl3DLight"},
    {int32_t(0x80000017u), "clInfoText"},
    {int32_t(0x80000018u), "clInfoBk"},
};

// The bytes go through uint8_t because std::toupper is undefined for negative char values other
// than EOF.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i])))
            return false;
    return true;
}

}  // namespace

std::string ColorToText(int32_t color)
{
    for (const NamedColor &c : NamedColors)
        if (c.value == color)
            return c.name;
    char buffer[16];
    // The unsigned cast prints a negative value by its bits: 0x80000019, which has no name,
    // becomes "$80000019".
    std::snprintf(buffer, sizeof buffer, "$%08X", uint32_t(color));
    return buffer;
}

std::optional<int32_t> TextToColor(std::string_view text)
{
    for (const NamedColor &c : NamedColors)
        if (SameText(text, c.name))
            return c.value;
    bool negative = false;
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view body = text.substr(pos);
    int base = 10;
    if (!body.empty() && body[0] == '$') {
        base = 16;
        body.remove_prefix(1);
    } else if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        body.remove_prefix(2);
    }
    if (body.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char ch : body) {
        int digit = base == 16 ? HexDigitValue(ch) : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        // Checked after each digit, so value stays within 32 bits and the 64-bit product cannot
        // overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Decimal text must fit int32_t: "-2147483648" passes, "2147483648" does not. Hexadecimal text
    // may use the full 32 bits, as "$80000005" has to.
    if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    int64_t signedValue = negative ? -int64_t(value) : int64_t(value);
    // Going through uint32_t keeps the low 32 bits, so 0x80000005 becomes the negative value that
    // the table holds for clWindow.
    return int32_t(uint32_t(signedValue));
}
