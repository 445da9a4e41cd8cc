#include "render/cleffigures.h"

#include <cmath>

namespace {

struct FigurePlace {
    uint8_t staffType;
    uint8_t glyph;
    int32_t dx;   // layout units right of the clef glyph's x
    int32_t dy;   // layout units below the clef's reference 120 units under the staff top
};

// The treble figures stand just outside the clef's tail or curl. The bass
// clef ends 10 units above the bottom line, so its figure hangs below that
// line, as far from it (4 units) as the treble figure is from the tail; 8
// units lower than a baseline at t - 29, where the figure crossed the line.
constexpr FigurePlace Places[] = {
    {3, '>', 18, 11},
    {4, '>', 26, -154},
    {5, '>', 18, -21},
    {13, '|', 12, 11},
    {14, '|', 20, -154},
};

int32_t Nearest(double value)
{
    return int32_t(std::nearbyint(value));
}

}  // namespace

TClefFigure ClefOctaveFigure(uint8_t staffType, int32_t x, int32_t y, double zoom)
{
    for (const FigurePlace &place : Places)
        if (place.staffType == staffType) {
            const int32_t clefX = x + Nearest(14 * zoom);
            const int32_t reference = y + Nearest(120 * zoom);
            return {place.glyph, clefX + Nearest(place.dx * zoom), reference + Nearest(place.dy * zoom)};
        }
    return {};
}
