#pragma once
// The note head painter: one note of a chord with its head (main music font,
// note-map head or circle, map text, accordion head forms), brackets,
// accidental, grace or ornament sign (note font) and augmentation dots.
#include <cstdint>

class TWOX_Canvas;
class TNoteItem;
class TNotenMap;
class TMapValue;

// The head characters of push/pull accordion staves, from the settings (ids
// 1941..1946).
struct THarmonicaHeadChars {
    char HalfO = 'n';         // 1941: half-value head instead of "O"
    char HalfQ = 'o';         // 1942: instead of "Q"
    char WholeO = 'n';        // 1943
    char WholeQ = 'o';        // 1944
    char SharpShape2 = 't';   // 1945: sign instead of a sharp for head shape 2 (alternate score)
    char SharpOther = 'v';    // 1946: for any other head
    bool operator==(const THarmonicaHeadChars &) const = default;
};

// What the caller decided for the whole chord.
struct TNoteHeadContext {
    uint8_t StaffKind = 0;          // 0..15
    uint8_t StemDirection = 1;      // 1 or 3 up
    uint32_t Colour = 0;
    const TNotenMap *NoteMap = nullptr;
    const TMapValue *MapValue = nullptr;   // the note key's row of NoteMap
    bool TieNatural = false;        // a natural on a tie continuation is drawn in brackets
    bool AlternateScore = false;    // accordion staves: the alternate score
    double Zoom = 1.0;
    int32_t DisplacedHeads = 0;     // non-zero: heads on both sides of the stem
    bool Small = false;             // cue size: 0.7
    int32_t StepOffset = 0;         // added to the note's step
    int32_t OrnamentRoom = 0;       // units a turn or mordent keeps above the note for a slur
    THarmonicaHeadChars HeadChars;  // of the score's style
};

// Paints the note at chord x (left edge of a head on the normal side) on the
// staff whose top line is at y. Turns and mordents (grace signs 21..23) stand
// above the note, centred on its head, clear of the staff, an up stem and the
// ornament room.
void DrawNoteHead(TWOX_Canvas &canvas, int32_t x, int32_t y, const TNoteItem &note, uint8_t valueCode,
                  const TNoteHeadContext &context);
