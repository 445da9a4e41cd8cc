#pragma once
// The octave figure that the clef of an octave staff type carries ("8" or
// "15", above or below the clef) and where the clef painter draws it.
#include <cstdint>

struct TClefFigure {
    uint8_t Glyph = 0;   // main music font: '>' octave, '|' double octave; 0 for none
    int32_t X = 0;       // baseline-left point in device pixels
    int32_t Y = 0;
};

// The figure of the staff type for the clef painted at x on the staff whose
// top line is at y, at zoom z (the clef painter's own x and y). Staff types
// 3 and 13 (treble, octave and double octave below), 4 and 14 (above) and 5
// (bass, octave below) have one; every other type gives Glyph 0.
TClefFigure ClefOctaveFigure(uint8_t staffType, int32_t x, int32_t y, double zoom);
