#pragma once
// Stem groups: the record in which the score engine hands one chord or one
// beamed group to the stem, beam and articulation painters; the ledger lines
// of a chord; the stem and flag of a single chord.
#include "render/scorelines.h"

#include <array>
#include <cstdint>

class TWOX_Canvas;
class TNoteItem;

// Stems are numbered 1..16; index 0 of the per-stem arrays is unused.
struct TStemGroupRec {
    uint8_t LastStem = 1;      // number of stems; the last stem of the beam
    uint8_t FirstStem = 1;     // first stem the beam covers
    uint8_t Direction = 1;     // beamed group: 1 or 3 up, 2 or 4 down
    uint8_t AnchorFirst = 0;   // slanted, anchored at the first stem
    uint8_t AnchorLast = 0;    // slanted, anchored at the last stem
    uint8_t FlatBeam = 0;      // horizontal beam requested
    uint8_t ExtremeStep = 0;   // outermost note on the beam side
    int32_t LargestCode = 0;   // largest value code: the shortest note
    std::array<int32_t, 17> TopStep{};
    std::array<uint8_t, 17> TopDisplaced{};
    std::array<int32_t, 17> BottomStep{};
    std::array<uint8_t, 17> BottomDisplaced{};
    std::array<int32_t, 17> StemX{};
    std::array<uint8_t, 17> BeamKind{};
    std::array<uint8_t, 17> StemDirection{};
    std::array<uint8_t, 17> StemMark{};
    std::array<uint8_t, 17> StemCode{};
    std::array<int32_t, 17> StemStartY{};
    std::array<int32_t, 17> StemEndY{};
    // Of a laid-out beamed group: x per y of the slant (0 flat), the head
    // width, the beam thickness (negative for stems down) and the distance
    // of the secondary beams from the main one, in pixels.
    double Slope = 0;
    int32_t HeadWidth = 0;
    int32_t Thickness = 0;
    int32_t BeamOffset = 0;
};

// The ledger lines of a chord above or below the staff, gathered note by note.
struct TLedgerRange {
    int32_t Mode = 0;     // 0 empty, 1 one range, 2 and 3 a second range
    int32_t Step1 = 0;    // step the first range reaches (0 = not set)
    int32_t Step2 = 0;    // step the second range reaches
    int32_t Left1 = 0, Left2 = 0;     // negative head displacement widening to the left
    int32_t Right1 = 0, Right2 = 0;   // positive head displacement widening to the right
};

// Adds the note to the ranges; previous is the note of the chord handled
// before it (the notes come from the highest down), nullptr for the first.
void CollectLedgerLines(TLedgerRange &above, TLedgerRange &below, const TNoteItem &note,
                        const TNoteItem *previous, uint8_t staffKind, int32_t stepOffset);
// The lines of one range (Mode 1 or more) at chord x on the staff at y.
void DrawLedgerLines(TWOX_Canvas &canvas, int32_t x, int32_t y, TLedgerRange range, bool isAbove,
                     uint8_t staffKind, double zoom, uint32_t colour, const TScoreLineWidths &widths);
// Stem i (1..16) of a group with a single stem, and its flag.
void DrawStemAndFlag(TWOX_Canvas &canvas, TStemGroupRec group, int stem, bool small, uint32_t colour, double zoom,
                     double glyphScale, const TScoreLineWidths &widths);
