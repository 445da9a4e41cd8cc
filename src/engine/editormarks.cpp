// The marks the score editors show on the score: the flags at the start,
// the jumps and the end of the arrangement's bar range.
#include "engine/scorebase.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"

#include <vector>

namespace {

constexpr uint32_t MarkerOutline = 0x0000FF;
constexpr uint32_t MarkerFill = 0xC0C0C0;

}  // namespace

void TScoreBase::PaintRangeMarker(TWOX_Canvas &canvas, int32_t x, int32_t y, uint8_t kind)
{
    TPaintScope scope(*this, canvas);
    const double z = Zoom;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const int32_t numberHeight = section ? section->TNrHigh : 0;
    // As high as the bar numbers beside it, at least 40 units.
    const int32_t h = numberHeight <= 18 ? TruncUnits(40 * z) : TruncUnits(numberHeight * z) + RoundUnits(30 * z);
    const int32_t h2 = h / 2;
    const int32_t a = RoundUnits(30 * z);
    const int32_t b = RoundUnits(16 * z);
    std::vector<TPoint> points;
    switch (kind) {
    case 0: points = {{x + a, y}, {x + a, y - h}, {x, y - h2}, {x + a, y}}; break;
    case 1: points = {{x, y}, {x - h2, y - b}, {x - h2, y - h}, {x + h2, y - h}, {x + h2, y - b}, {x, y}}; break;
    case 2: points = {{x - a, y}, {x - a, y - h}, {x, y - h2}, {x - a, y}}; break;
    case 3: points = {{x, y}, {x, y - h}, {x + h2, y - h}, {x + h2, y - b}, {x, y}}; break;
    default: return;
    }
    canvas.SetPenColor(MarkerOutline);
    canvas.SetBrush(bsSolid, MarkerFill);
    canvas.Polygon(points);
    canvas.SetPenColor(0);
    canvas.SetBrushColor(0);
}
