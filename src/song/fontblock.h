#pragma once
// Text values the song files share with other records: the "<Font>" block of
// a font record, the font-style names and the beat-style names.
#include "foundation/fontsetting.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The values a font block starts from: white background, black text,
// "Arial", size 8, tablature size 5, no style, scale 1.0.
TFontSetting DefaultBlockFont();
// Index on the opening line; reads up to the closing tag and leaves the index
// on it (or on the last line).
void ReadFontBlock(const std::vector<std::string> &lines, int &index, std::string_view closingTag,
                   TFontSetting &font);
void WriteFontBlock(std::vector<std::string> &lines, const std::string &prefix, const TFontSetting &font);
inline void ReadFontSettingBlock(const std::vector<std::string> &lines, int &index, std::string_view closingTag,
                                 TFontSetting &font)
{
    ReadFontBlock(lines, index, closingTag, font);
}
inline void WriteFontSettingBlock(std::vector<std::string> &lines, const std::string &prefix,
                                  const TFontSetting &font)
{
    WriteFontBlock(lines, prefix, font);
}

// Bits 1, 2, 4, 8 for "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"
// found anywhere in the line.
uint8_t FontStyleFromText(std::string_view line);
// "fsBold," ... for the set bits, in bit order.
std::string FontStyleText(uint8_t style);
// "B," "I," "U," "S" for the set bits.
std::string FontStyleShortText(uint8_t style);

// TBeatStyle: 0 "BS_4tel" .. 11 "BS_8tel3S", 12 "BS_None".
std::string BeatStyleText(uint8_t code);
// 1 when the key is missing or no name follows it.
uint8_t ReadBeatStyle(std::string_view line, std::string_view key);
