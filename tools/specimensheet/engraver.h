#pragma once
// What the score engine does around the note painters, reduced to what a
// specimen needs: staves, chords with their seconds, ledger lines, stems and
// flags, beamed groups, rests, articulations, slurs and ties. Positions are
// layout units on the sheet (20 per staff space); the zoom turns them into
// device pixels.
#include "render/scorelines.h"
#include "render/stems.h"

#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;

struct ChordNote {
    int32_t step = 34;
    uint8_t accidental = 0;   // painter's code 0..9
};

struct ChordSpec {
    std::vector<ChordNote> notes;   // any order
    uint8_t valueCode = 8;
    uint8_t direction = 1;          // 1 up, 2 down
    uint8_t shape = 0;              // head shape
    uint8_t articulation = 0;
    uint8_t grace = 0;
    bool small = false;
};

class Engraver {
public:
    Engraver(TWOX_Canvas &canvas, double zoom, int dpi);

    double Z() const { return z_; }
    TWOX_Canvas &Canvas() const { return canvas_; }
    int32_t Px(double units) const;

    // A label in points of the printed page, top-left at the sheet position.
    void Label(double x, double y, const std::string &text, int points = 7, bool bold = false);
    // Five lines from x1 to x2 whose top line lies at y; scale 0.7 for a
    // staff of small notes.
    void Staff(double x1, double x2, double y, double scale = 1.0);
    void BarLine(double x, double y);

    // A chord at x on the staff at y: heads with seconds set beside the stem,
    // ledger lines, stem and flag, articulation. Returns the stem record.
    TStemGroupRec Chord(double x, double y, const ChordSpec &chord);
    // Chords joined by one beam; kinds are the beam kinds of the stems.
    void Beamed(double x, double dx, double y, const std::vector<ChordSpec> &chords, const std::vector<uint8_t> &kinds,
                uint8_t direction, int anchor = 0);
    void Rest(double x, double nextX, double y, uint8_t valueCode);
    void Slur(double x1, int32_t step1, uint8_t dir1, double x2, int32_t step2, uint8_t dir2, double y, uint8_t bowChg);
    // The engine's tie: against the stems; flip turns it to the stem side.
    void Tie(double x1, double x2, int32_t step, uint8_t dir, double y, bool flip = false);

private:
    void Heads(int32_t x, int32_t y, std::vector<ChordNote> notes, const ChordSpec &chord, uint8_t direction,
               TStemGroupRec &group, int stem);

    TWOX_Canvas &canvas_;
    double z_;
    int dpi_;
    TScoreLineWidths widths_;   // the default line widths
};
