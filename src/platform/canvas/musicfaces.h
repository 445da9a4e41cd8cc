#pragma once
// The music faces ("Vanto6", "Vanto6 Symbole", "Vanto5a Chords", "Vanto6
// Noten", "Vanto6 Harmonika", "Vanto6 Veldo"): a string drawn in one of them
// is a string of glyph codes, never code-page text. Each face holds the glyph
// of code b at U+F000 + b.
#include <QChar>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string_view>

// True for the six music faces, in any case.
bool IsMusicFace(std::string_view face);

// A font of the face with the options the surface draws it with: music
// faces take no glyphs from other fonts and are not hinted, so that their
// glyphs keep their proportions at every size.
QFont MakeCanvasFont(std::string_view face);

// The character of a music-font byte code.
inline QChar MusicFontChar(uint8_t code)
{
    return QChar(char16_t(0xF000 + code));
}
QString MusicFontText(std::string_view codes);
