#pragma once
// Slurs and ties as filled crescents: two cubic Bezier arcs sharing their end
// points, the inner one bulging 4 units further. In edit mode a slur shows
// its end and control points as handles and hands them back.
#include <array>
#include <cstdint>

#include "platform/canvas/canvas.h"

class TBogenAttribut;

struct TCurveShape {
    int32_t BowP1X = 0, BowP1Y = 0;       // start point offset (x by z, y by g)
    int32_t BowP2X = 0, BowP2Y = 0;       // end point offset
    int32_t AnkerP1X = 0, AnkerP1Y = 0;   // first control point offset
    int32_t AnkerP2X = 0, AnkerP2Y = 0;   // second control point offset
    bool Above = true;                    // bulges upward
};

// Start, first control, second control and end point in device pixels.
struct TCurveHandles {
    std::array<TPoint, 4> Points{};
};

struct TTieStart {
    uint8_t Carried = 0;   // arrives from the previous line: starts on the end's step
    uint8_t Above = 0;     // bulges upward
    int32_t X = 0;
    uint8_t Step = 0;      // diatonic step of the start
};

void DrawCurve(TWOX_Canvas &canvas, const TCurveShape &shape, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               double zoom, double g, uint32_t colour, bool edit, TCurveHandles &handles);
// An 8 x 8 device-pixel square around the point with the current pen and brush.
void DrawCurveHandle(TWOX_Canvas &canvas, TPoint point);
// Where a slur's two ends lie on the line being painted; direction 1 or 3
// is a stem up. The staff y is the top line of the staff in that end's bar.
struct TSlurEnds {
    int32_t StartX = 0, StartStaffY = 0, StartStep = 0;
    uint8_t StartDirection = 1;
    int32_t EndX = 0, EndStaffY = 0, EndStep = 0;
    uint8_t EndDirection = 1;
};

// The slur's shape offsets and BowChg come from its attribute (or the
// runtime slur, which carries a copy of them).
void DrawSlur(TWOX_Canvas &canvas, const TBogenAttribut &slur, const TSlurEnds &ends, uint8_t staffKind, bool tablature, bool narrow,
              double zoom, double g, uint32_t colour, bool edit, TCurveHandles &handles);
// headShift is the note's head displacement (1 and -1 mean one head width).
void DrawTie(TWOX_Canvas &canvas, TTieStart start, int32_t y, int32_t endX, uint8_t endStep, uint8_t endDirection,
             uint8_t staffKind, bool tablature, bool narrow, double zoom, uint32_t colour, bool edit, bool flip,
             int32_t headShift, bool small);
