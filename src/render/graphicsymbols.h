#pragma once
// The painters of the music-font symbols placed in the score (dynamics,
// register symbols, arpeggios, arrows, brackets, clef changes, fingerings and
// plain glyphs of the symbol font). Codes bound to bar lines go to
// PaintBarSymbol (barsymbols.h).
#include "foundation/fontsetting.h"

#include <cstdint>
#include <string_view>

class TWOX_Canvas;
class TGraficCharCounter;

// One symbol entry at (x, y) in device pixels at the zoom, drawn in the font
// setting (as a rule SymbolMusicFont). A small staff draws at 0.7 of the
// zoom; a marked entry (selected in the editor) in blue.
void PaintGraficSymbol(TWOX_Canvas &surface, const TGraficCharCounter &entry, bool marked, const TFontSetting &font,
                       int32_t x, int32_t y, double zoom, bool smallStaff, uint32_t colour);

// A fingering or string-number entry (codes 163..172 circled string numbers,
// 210..219 letters, 225..234 digits) in the fingering face, style and size;
// other codes draw nothing.
void PaintFingeringSymbol(TWOX_Canvas &surface, const TGraficCharCounter &entry, bool marked, std::string_view face,
                          uint8_t style, int32_t size, int32_t x, int32_t y, double zoom, bool smallStaff,
                          uint32_t colour);
