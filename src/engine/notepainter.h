#pragma once
// The note painter: draws what the note layout decided for a line
// (linedrawing.h) on a surface, range by range, calling the glyph painters
// with the positions and shapes the layout gave. It decides nothing.
#include "engine/linedrawing.h"

#include <functional>

class TWOX_Canvas;

// Called for each selected slur drawn, with the handles of its curve.
using TSlurSelection = std::function<void(const TSlurDrawing &, const TCurveHandles &)>;

void PaintNoteDrawings(TWOX_Canvas &canvas, const TLineDrawing &drawing, TRange range,
                       const TSlurSelection &selected = {});
