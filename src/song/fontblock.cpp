/*
 * Reads and writes the font block of the song text, and converts style bits and beat-style codes
 * to and from their names. Reading starts from DefaultBlockFont and overwrites what the lines
 * name; writing leaves out values equal to those defaults, except the name, so the two sides
 * depend on the same numbers. The name tables tie both directions together: a position in a table
 * is the bit number or the code.
 */
#include "song/fontblock.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <algorithm>

namespace {

// Entry i belongs to bit 1 << i, here and in the short names, so both tables must keep the same
// order.
constexpr const char *StyleNames[4] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr const char *StyleShortNames[4] = {"B,", "I,", "U,", "S"};
// The index is the beat-style code. Names that extend another one stand at higher codes (BS_4tel
// 0, BS_4tel3 6, BS_4tel3S 10), which ReadBeatStyle relies on.
constexpr const char *BeatStyleNames[13] = {"BS_4tel",  "BS_8tel",   "BS_16tel",  "BS_32tel",  "BS_64tel",
                                            "BS_2tel3", "BS_4tel3",  "BS_8tel3",  "BS_16tel3", "BS_32tel3",
                                            "BS_4tel3S", "BS_8tel3S", "BS_None"};

bool Has(const std::string &line, std::string_view key)
{
    return line.find(key) != std::string::npos;
}

// Colours are written as signed decimals, so that system colour codes read back.
std::string ColorNumber(uint32_t colour)
{
    // For example 0xFF000005 is written as -16777211, and the cast in ReadFontBlock turns it back
    // into the same bits.
    return std::to_string(int32_t(colour));
}

}  // namespace

TFontSetting DefaultBlockFont()
{
    TFontSetting font;
    font.ColBack = 16777215;
    font.Color = 0;
    font.Name = "Arial";
    font.Grad = 0;
    font.Size = 8;
    font.SizeTab = 5;
    font.Style = 0;
    font.Scale = 1.0;
    font.Frame = false;
    font.Adjust = 0;
    return font;
}

void ReadFontBlock(const std::vector<std::string> &lines, int &index, std::string_view closingTag,
                   TFontSetting &font)
{
    // Set before the test for empty input, so the caller gets the defaults even when there are no
    // lines; the index then stays as it was.
    font = DefaultBlockFont();
    const int n = int(lines.size());
    if (n == 0)
        return;
    int i = std::max(index + 1, 0);
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (line.find(closingTag) != std::string::npos)
            break;
        // The leading space and the "=" belong to the key: " Size=" does not match inside "
        // SizeTab=". The tests are independent, so one line may carry several keys.
        if (Has(line, " Name="))
            font.Name = KeyQuotedText(line, " Name=");
        if (Has(line, " ColBack="))
            font.ColBack = uint32_t(KeyInt(line, " ColBack="));
        if (Has(line, " Color="))
            font.Color = uint32_t(KeyInt(line, " Color="));
        if (Has(line, " Grad="))
            font.Grad = KeyInt(line, " Grad=");
        if (Has(line, " Size="))
            font.Size = KeyInt(line, " Size=");
        if (Has(line, " SizeTab="))
            font.SizeTab = KeyInt(line, " SizeTab=");
        if (Has(line, " Frame="))
            font.Frame = KeyBool(line, " Frame=");
        if (Has(line, " Style="))
            font.Style = FontStyleFromText(line);
        if (Has(line, " Adjust=")) {
            int32_t adjust = KeyInt(line, " Adjust=");
            // Tested before the narrowing, which would turn 256 into 0.
            if (adjust < 0 || adjust > 255)
                throw ERangeError(ErrorText(14289, "Ausrichtungswert außerhalb des Bereichs: %1", std::to_string(adjust)));
            font.Adjust = uint8_t(adjust);
        }
    }
    // Without a closing tag i ends at n: five such lines leave the index on 4.
    index = std::min(i, n - 1);
}

void WriteFontBlock(std::vector<std::string> &lines, const std::string &prefix, const TFontSetting &font)
{
    lines.push_back(prefix + "<Font>");
    lines.push_back(prefix + " Name=" + QuotedText(font.Name));
    // The values left out here must stay those of DefaultBlockFont; changing one side alone makes
    // an omitted value read back differently.
    if (font.ColBack != 16777215)
        lines.push_back(prefix + " ColBack=" + ColorNumber(font.ColBack));
    if (font.Color != 0)
        lines.push_back(prefix + " Color=" + ColorNumber(font.Color));
    if (font.Frame)
        lines.push_back(prefix + " Frame=TRUE");
    if (font.Grad != 0)
        lines.push_back(prefix + " Grad=" + std::to_string(font.Grad));
    if (font.Size != 8)
        lines.push_back(prefix + " Size=" + std::to_string(font.Size));
    if (font.SizeTab != 5)
        lines.push_back(prefix + " SizeTab=" + std::to_string(font.SizeTab));
    if ((font.Style & 0x0F) != 0)   // bits without a name are not written: they read back as unset
        lines.push_back(prefix + " Style=" + FontStyleText(font.Style));
    if (font.Adjust != 0)
        lines.push_back(prefix + " Adjust=" + std::to_string(font.Adjust));
    lines.push_back(prefix + "</Font>");
}

uint8_t FontStyleFromText(std::string_view line)
{
    uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        if (line.find(StyleNames[i]) != std::string_view::npos)
            bits |= uint8_t(1 << i);
    return bits;
}

std::string FontStyleText(uint8_t style)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        if (style & (1 << i))
            text += std::string(StyleNames[i]) + ",";
    // Each name brings its own comma, so style 3 gives "fsBold,fsItalic,".
    return text;
}

std::string FontStyleShortText(uint8_t style)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        if (style & (1 << i))
            text += StyleShortNames[i];
    return text;
}

std::string BeatStyleText(uint8_t code)
{
    // Codes above 12 are written as BS_None instead of reading past the table.
    return BeatStyleNames[std::min<int>(code, 12)];
}

uint8_t ReadBeatStyle(std::string_view line, std::string_view key)
{
    size_t at = line.find(key);
    if (at == std::string_view::npos)
        return 1;
    // Cuts off what stands before the key, so a style name earlier in the line is not taken.
    std::string_view rest = line.substr(at + 1);
    // Goes down from the highest code so that the longest name wins: "BS_4tel3S" also contains
    // "BS_4tel3" and "BS_4tel", and an upward search would return 0 instead of 10.
    for (int code = 12; code >= 0; --code)
        if (rest.find(BeatStyleNames[code]) != std::string_view::npos)
            return uint8_t(code);
    return 1;
}
