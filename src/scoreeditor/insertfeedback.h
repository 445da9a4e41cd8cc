#pragma once
// What a click of the current tool would insert, drawn at the pointer: the
// note with its head, stem, dot, flag, triplet mark, articulation and grace
// glyph, a symbol, a drawn-out symbol, the free-text placeholder, a staff
// text preset, a graphic macro or the next syllable of the text tool. The
// page editor shows it as an overlay item: moving it repaints its old and
// new boxes, never a page.
#include "foundation/fontsetting.h"

#include <cstdint>
#include <string>

class TMacroObject;
class TWOX_Canvas;

// The tool state the picture depends on (the editor base's fields).
struct TInsertFeedbackTool {
    uint8_t WorkMode = 0, SubInsertMode = 0, Glyph = 0, SymbolParam = 0;
    int NoteTool = 8;
    uint8_t NoteHead = 0, Voice = 0, Articulation = 0, GraceKind = 0;
    // Text mode: the syllable and the font of its text kind.
    std::string Lyric;
    std::string TextFace;
    int32_t TextHeight = 0;   // layout units
    uint8_t TextStyle = 0;
    // The staff text preset's shown text, face, size and orientation.
    std::string PresetText, PresetFace;
    int32_t PresetSize = 0;
    uint8_t PresetStyle = 0, PresetOrientation = 0;
    const TMacroObject *Macro = nullptr;
    // The finger-set font and its height (layout units), the free-text size.
    std::string FingerFace = "Arial";
    int32_t FingerHeight = 40;
    int32_t FreeTextSize = 30;
    std::string TextFontFace = "Arial";   // the score's text face
    bool operator==(const TInsertFeedbackTool &) const = default;
};

// True when the tool draws anything (select mode, an empty syllable, a
// missing preset or macro draw nothing).
bool InsertFeedbackShows(const TInsertFeedbackTool &tool);
// The picture at (x, y) in pixels, s pixels per layout unit, in the colour.
void PaintInsertFeedback(TWOX_Canvas &canvas, const TInsertFeedbackTool &tool, int32_t x, int32_t y, double s,
                         uint32_t colour);
