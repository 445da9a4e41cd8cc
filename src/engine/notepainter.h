#pragma once
// The note painter: draws what the note layout decided for a line
// (linedrawing.h) on a surface, range by range, calling the glyph painters
// with the positions and shapes the layout gave. It decides nothing.
#include "engine/linedrawing.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"

#include <functional>


// Called for each selected slur drawn, with the handles of its curve.
using TSlurSelection = std::function<void(const TSlurDrawing &, const TCurveHandles &)>;

// Each drawing is drawn as the layout item it draws (TPaintedItem), on the
// staff and in the bar of where, with the line widths of the painting's style.
void PaintNoteDrawings(TWOX_Canvas &canvas, const TLineDrawing &drawing, TRange range,
                       const TScoreLineWidths &widths, const TSlurSelection &selected = {},
                       const TPaintedItem &where = {});
