#pragma once
// The fonts of the score: the four shared music-font settings and how they
// follow zoom and device resolution, the music faces whose strings are glyph
// codes, and the default font of new free texts.
#include "foundation/fontsetting.h"

#include <QFont>

#include <cstdint>
#include <string_view>

class TConfigFile;

extern TFontSetting MainMusicFont;     // "Vanto6": clefs, heads, rests, flags, accidentals, dynamics
extern TFontSetting SymbolMusicFont;   // "Vanto6 Symbole": graphic symbols and ornaments
extern TFontSetting ChordMusicFont;    // "Vanto5a Chords": chord symbols
extern TFontSetting NoteMusicFont;     // "Vanto6 Noten": note glyphs of the note-font painters

// Fills the four settings: black on white, no style, size trunc(glyphSize x
// zoom), second size trunc(secondSize x zoom), scale 96 / resolution (the
// device's pixels per inch; 96 when not positive).
void SetupMusicFonts(int32_t glyphSize, int32_t secondSize, int32_t resolution, double zoom);

// True for the six music faces ("Vanto6", "Vanto6 Symbole", "Vanto5a Chords",
// "Vanto6 Noten", "Vanto6 Harmonika", "Vanto6 Veldo"), in any case. A string
// drawn in one of them is a string of glyph codes, never code-page text.
bool IsMusicFace(std::string_view face);

// A font of the face with the options the surface draws it with: music
// faces take no glyphs from other fonts and are not hinted, so that their
// glyphs keep their proportions at every size.
QFont MakeCanvasFont(std::string_view face);

// The default font of new free texts from the settings store: face (3080),
// colour (3087), size (3081), alignment (3086), bold (3082), italic (3083),
// underline (3084) and frame (3085). Missing ids are stored with the defaults
// "Times New Roman", 0, 30, 0, false, false, false, false. The background
// colour, angle and second size are 0, the scale 1.
TFontSetting LoadFreeTextFontSetting(TConfigFile &settings);
// The same from the program's settings file; the defaults without one.
TFontSetting LoadFreeTextFontSetting();
