#pragma once
// The fonts of the score: the four music-font settings the painters draw
// with and how they follow zoom and device resolution, and the default font
// of new free texts. Which faces are music faces is the surface's business
// (musicfaces.h).
//
// The four settings are the painting thread's own: a render context installs
// its fonts on the thread that paints (scorestyle.h), so that scores paint
// side by side on several threads.
#include "foundation/fontsetting.h"

#include <cstdint>

class TConfigFile;

extern thread_local TFontSetting MainMusicFont;     // "Vanto6": clefs, heads, rests, flags, accidentals, dynamics
extern thread_local TFontSetting SymbolMusicFont;   // "Vanto6 Symbole": graphic symbols and ornaments
extern thread_local TFontSetting ChordMusicFont;    // "Vanto5a Chords": chord symbols
extern thread_local TFontSetting NoteMusicFont;     // "Vanto6 Noten": note glyphs of the note-font painters

// The four fonts: black on white, no style, size trunc(glyphSize x zoom),
// second size trunc(secondSize x zoom), scale 96 / resolution (the device's
// pixels per inch; 96 when not positive).
struct TMusicFonts {
    TFontSetting Main, Symbols, Chords, Notes;
};
TMusicFonts MusicFontsFor(int32_t glyphSize, int32_t secondSize, int32_t resolution, double zoom);
// This thread's four settings from MusicFontsFor.
void SetupMusicFonts(int32_t glyphSize, int32_t secondSize, int32_t resolution, double zoom);

// The default font of new free texts from the settings store: face (3080),
// colour (3087), size (3081), alignment (3086), bold (3082), italic (3083),
// underline (3084) and frame (3085). Missing ids are stored with the defaults
// "Times New Roman", 0, 30, 0, false, false, false, false. The background
// colour, angle and second size are 0, the scale 1.
TFontSetting LoadFreeTextFontSetting(TConfigFile &settings);
// The same from the program's settings file; the defaults without one.
TFontSetting LoadFreeTextFontSetting();
