#pragma once
// Shared geometry of the note painters: layout units (20 per staff space, 10
// per diatonic step) scaled by the zoom, the clef table by staff kind, the
// head classes of the value codes, and the line widths of the current score.
#include <cmath>
#include <cstdint>

// Truncation toward zero and rounding to the nearest integer, halves to even.
inline int32_t TruncUnits(double v) { return int32_t(std::trunc(v)); }
inline int32_t RoundUnits(double v) { return int32_t(std::nearbyint(v)); }

struct TClefRow {
    int32_t RefY;        // baseline of step 0 below the staff's top line
    int32_t FirstAbove;  // lowest step that needs a ledger line above
    int32_t LastBelow;   // highest step that needs a ledger line below
};

// The row of staff kind 0..15; kinds outside take the treble row.
const TClefRow &ClefRowOf(uint8_t staffKind);

enum : uint8_t { HarmonicaStaff = 12, DrumStaff = 8, TabStaff = 11 };

enum class THeadClass : uint8_t { Whole, Half, Filled };
THeadClass HeadClassOf(uint8_t valueCode);
// Augmentation dots of a value code: 0, 1 or 2.
int DotsOf(uint8_t valueCode);

inline bool IsStemUp(uint8_t direction) { return direction == 1 || direction == 3; }

// The line widths of a score, in layout units; the painters take them as an
// argument and multiply them by the zoom.
struct TScoreLineWidths {
    double Ledger = 1.5;    // ledger lines, ending lines, frames (4008)
    double Thin = 3.0;      // thin bar lines (4009)
    double Stem = 2.0;      // stems (4010)
    double Beam = 10.0;     // beam thickness (4011), never below 3
    double Extra = 7.0;     // 4012
    bool operator==(const TScoreLineWidths &) const = default;
};

class TWOX_Canvas;
struct TFontSetting;
// The font setting on the canvas; small (cue) notes take rnd(size x scale x 0.7) points.
void SetScoreFont(TWOX_Canvas &canvas, const TFontSetting &font, bool small);
// Solid brush, font colour, transparent background, baseline alignment.
void SetGlyphState(TWOX_Canvas &canvas, uint32_t colour);
