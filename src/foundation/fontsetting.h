#pragma once
// The font record of texts and music fonts, and its stream form.
#include <cstdint>
#include <string>

class ValueReader;
class ValueWriter;

// Style bits of a font.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The field names are the keys of the "<Font>" text block. The defaults are
// those of the program's default music fonts.
struct TFontSetting {
    uint32_t ColBack = 0xFFFFFF;   // background colour ($00BBGGRR)
    uint32_t Color = 0;            // text colour
    std::string Name;              // face
    int32_t Grad = 0;              // angle of the text
    int32_t Size = 10;             // size in points
    int32_t SizeTab = 10;          // second size (tablature)
    uint8_t Style = 0;             // fsBold | fsItalic | fsUnderline | fsStrikeOut
    double Scale = 1.0;            // factor on Size when the font is put on a canvas
    bool Frame = false;            // frame around the text
    uint8_t Adjust = 0;            // alignment code

    bool operator==(const TFontSetting &) const = default;
};

// Stream form: Name as a tagged string, then raw ColBack (4), Color (4),
// Grad (4), Size (4), Style (1), SizeTab (4), Frame (1), Adjust (1). Scale is
// not stored; reading leaves it as it was.
void WriteFontSetting(ValueWriter &writer, const TFontSetting &setting);
void ReadFontSetting(ValueReader &reader, TFontSetting &setting);

// The default face of text fonts: empty at start, set by the score-layout
// defaults, cleared at program end.
extern std::string TextFontName;
