#pragma once
// Triplet marks: an italic "3" between the first and last stem of a group,
// with a bracket whose ends hook toward the notes.
#include <array>
#include <cstdint>
#include <string_view>

class TWOX_Canvas;

// The fields of a stem group that the triplet painters read; stems are
// numbered 1..16 as in the stem group record of the score engine.
struct TTripletStems {
    uint8_t LastStem = 0;
    bool FlatBeam = false;
    std::array<int32_t, 17> StemX{};
    std::array<uint8_t, 17> StemDirection{};   // 1 or 3 up, other values down
    std::array<uint8_t, 17> StemMark{};        // 2 and 6 mark the stems the bracket follows
    std::array<int32_t, 17> StemStartY{};      // where the stem leaves the heads
    std::array<int32_t, 17> StemEndY{};        // the free end of the stem
};

// A beamed group, stems first..last: the bracket follows the stem ends,
// above the group for up stems (below with swapDirection); staff type 8
// always gets a horizontal bracket. stemWidth is the score's stem line width
// (settings 4010).
void PaintBeamedTriplet(TWOX_Canvas &surface, int32_t staffTop, int32_t staffBottom, const TTripletStems &group,
                        int32_t firstStem, int32_t lastStem, bool swapDirection, uint8_t staffType, double zoom,
                        std::string_view face, uint32_t colour, double stemWidth = 2.0);

// A group of separate notes, at a fixed distance from the staff reference y:
// above it for the stem directions 1 and 3, else below the lineCount lines.
// Without bracket only the "3" is drawn.
void PaintTripletBracket(TWOX_Canvas &surface, int32_t y, const TTripletStems &group, int32_t firstStem,
                         int32_t lastStem, uint8_t direction, int32_t lineCount, double zoom, bool withBracket,
                         std::string_view face, uint32_t colour, double stemWidth = 2.0);
