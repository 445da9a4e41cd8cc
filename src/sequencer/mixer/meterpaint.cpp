/*
 * Paints meters and faders out of filled rectangles and converts levels from 0 to 127 into
 * segments and pixels. DrawMeterLevel and DecayMeterLevel are a pair around a drawn level that the
 * caller keeps: the first adds lit segments, the second blacks them out, so the canvas must keep
 * its picture between the calls. DrawVertMeter and DrawFader paint their whole control and keep no
 * state. VolumeStripValueAt reverses the horizontal layout DrawFader gives a volume strip, so the
 * offsets in both must change together.
 */
#include "sequencer/mixer/meterpaint.h"

#include "controls/controlstyle.h"
#include "controls/displays/ledcontrols.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Yellow = 0x00FFFF;
constexpr uint32_t Aqua = 0xFFFF00;
constexpr uint32_t Silver = 0xC0C0C0;
constexpr int32_t TopSegment = 10;
constexpr int32_t ValueBoxWidth = 24;
constexpr int32_t ScaleStart = 25;
constexpr int32_t ThumbWidth = 11;

void Fill(TWOX_Canvas &canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    // Empty or reversed rectangles paint nothing, so callers may pass sizes that shrink to zero.
    if (right <= left || bottom <= top)
        return;
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect({left, top, right, bottom});
}

// One-pixel lines as fills, so that no end pixel is lost.
void HLine(TWOX_Canvas &canvas, int32_t x1, int32_t x2, int32_t y, uint32_t colour)
{
    // Both ends are painted and may come in either order: x1 = 5 and x2 = 3 fill columns 3, 4 and
    // 5.
    Fill(canvas, std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1, colour);
}

void VLine(TWOX_Canvas &canvas, int32_t x, int32_t y1, int32_t y2, uint32_t colour)
{
    Fill(canvas, x, std::min(y1, y2), x + 1, std::max(y1, y2) + 1, colour);
}

uint32_t SegmentColour(int32_t segment, bool active)
{
    if (!active)
        return Silver;
    if (segment > 8)
        return Red;
    if (segment > 6)
        return Yellow;
    return Aqua;
}

void DrawSegment(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t segment, uint32_t colour)
{
    // Segment 0 is the column x + 3 and segment 10 the column x + 23, each followed by a free
    // column; 13 rows are painted.
    VLine(canvas, x + 2 * segment + 3, y + 3, y + 15, colour);
}

// The thumb of a fader across the bar from `from` to `to` (exclusive) at the
// offset along it: black, a red centre line, face and highlight lines.
struct TThumb {
    TWOX_Canvas &Canvas;
    const TControlColors &Colours;
    int32_t X, Y;
    bool Vertical;
    // A line across the thumb at the position, inset from both sides.
    void Across(int32_t position, int32_t from, int32_t to, uint32_t colour) const
    {
        if (Vertical)
            HLine(Canvas, X + from, X + to, Y + position, colour);
        else
            VLine(Canvas, X + position, Y + from, Y + to, colour);
    }
};

}  // namespace

void DrawMeterFrame(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t height, int32_t width,
                    const TControlColors &colours)
{
    Fill(canvas, x, y, x + width, y + height, Black);
    VLine(canvas, x, y, y + height, colours.Shadow);
    HLine(canvas, x, x + width, y, colours.Shadow);
    // The light edges follow the shadow ones and take the top right corner; starting at x + 1
    // leaves the bottom left corner in shadow.
    HLine(canvas, x + 1, x + width - 1, y + height - 1, colours.Light);
    VLine(canvas, x + width - 1, y, y + height - 1, colours.Light);
}

int32_t MeterSegment(int32_t level)
{
    // Levels 0 to 6 all round to segment 0, which is why the painters test the level itself to
    // tell silence from a faint signal.
    return int32_t(std::nearbyint(std::clamp(level, 0, 127) * double(TopSegment) / 127.0));
}

void DrawMeterLevel(TWOX_Canvas &canvas, int32_t x, int32_t y, bool active, int32_t newLevel, int32_t &drawnLevel)
{
    const int32_t from = MeterSegment(drawnLevel);
    const int32_t to = MeterSegment(newLevel);
    // A level of 0 shows nothing; from 1 on its segment is lit.
    if (newLevel >= 1 && (from < to || drawnLevel < 1)) {
        // Going from 64 to 100 paints segments 5 to 8; coming from 0 the loop starts at segment 0.
        for (int32_t segment = drawnLevel < 1 ? 0 : from; segment <= to; ++segment)
            DrawSegment(canvas, x, y, segment, SegmentColour(segment, active));
    }
    drawnLevel = newLevel;
}

void DecayMeterLevel(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t newLevel, int32_t &drawnLevel)
{
    // -1 stands for no lit segment, so a fall from 64 to 0 blacks segments 0 to 5, while a fall to
    // 6 keeps segment 0 lit.
    const int32_t from = newLevel < 1 ? -1 : MeterSegment(newLevel);
    const int32_t to = drawnLevel < 1 ? -1 : MeterSegment(drawnLevel);
    for (int32_t segment = from + 1; segment <= to; ++segment)
        DrawSegment(canvas, x, y, segment, Black);
    drawnLevel = newLevel;
}

int32_t VertMeterSegment(int32_t level)
{
    // Level 3 gives 0.4 and so segment 0, level 4 gives 0.54 and so segment 1.
    return int32_t(std::nearbyint(std::clamp(level, 0, 127) * 17.0 / 127.0));
}

void DrawVertMeter(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t level, bool active,
                   const TControlColors &colours)
{
    const int32_t lit = VertMeterSegment(level);
    for (int32_t i = 0; i <= 17; ++i) {
        uint32_t colour = colours.Shadow;
        // The lowest level that shows at all lights segments 0 and 1 together.
        if (lit > 0 && i <= lit)
            colour = !active ? Silver : i > 15 ? Red : i > 13 ? Yellow : Aqua;
        // Segment 17 starts at y and segment 0 ends at y + 53, so the meter is 53 pixels high.
        Fill(canvas, x, y - 3 * i + 51, x + 8, y - 3 * i + 53, colour);
    }
}

void DrawFader(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value,
               bool valueBox, bool vertical, uint32_t colour, const TControlColors &colours)
{
    if (width <= 2 || height <= 2)
        return;
    value = std::clamp(value, 0, 127);
    const TThumb thumb{canvas, colours, x, y, vertical};
    if (vertical) {
        Fill(canvas, x, y, x + width, y + height, colour);
        // With a clear brush the rectangle is an outline only and the ground filled before stays.
        canvas.SetBrush(bsClear, 0);
        canvas.SetPen(1, psSolid, colours.Shadow);
        canvas.Rectangle(x, y, x + width, y + height);
        VLine(canvas, x + width - 2, y + 1, y + height - 1, colours.Light);
        HLine(canvas, x, x + width - 2, y + height - 1, colours.Light);
        const int32_t travel = height - (valueBox ? 32 : 12);
        const int32_t base = height - (valueBox ? 15 : 12);
        const int32_t grooveTop = height - travel - 10;
        VLine(canvas, x + 9, y + grooveTop, y + height - 5, colours.Light);
        HLine(canvas, x + 7, x + 9, y + height - 5, colours.Light);
        VLine(canvas, x + 8, y + grooveTop, y + height - 6, Black);
        VLine(canvas, x + 7, y + grooveTop, y + height - 5, colours.Shadow);
        // A height of 53 without value box gives a travel and a base of 41: value 0 puts the
        // thumb's top at 42, value 127 at 1.
        const int32_t top = base + 1 - value * std::max(0, travel) / 127;
        Fill(canvas, x + 1, y + top, x + width - 2, y + std::min(height, top + ThumbWidth), Black);
        thumb.Across(top + 5, 2, width - 4, Red);
        thumb.Across(top + 3, 2, width - 4, colours.Face);
        thumb.Across(top + 7, 2, width - 4, colours.Face);
        thumb.Across(top + 1, 3, width - 5, colours.Light);
        thumb.Across(top + 9, 3, width - 5, colours.Light);
        return;
    }
    // Everything along the bar shifts by this offset when the value box takes the left end.
    const int32_t scale = valueBox ? ScaleStart : 0;
    Fill(canvas, x + scale, y, x + width, y + height, colour);
    if (valueBox) {
        Fill(canvas, x, y, x + ValueBoxWidth, y + height, Black);
        DrawLedNumber(canvas, x + 2, y + (height - 9) / 2, value, nb_zero, 3, Black, Aqua);
    }
    const int32_t grooveTop = std::min(8, std::max(0, height / 2 - 1));
    Fill(canvas, x + scale + 4, y + grooveTop, x + width - 4, y + grooveTop + 3, colours.Shadow);
    HLine(canvas, x + scale + 4, x + width - 5, y + grooveTop + 1, Black);
    for (int32_t tick = scale + 4; tick < width - 4; tick += 8)
        VLine(canvas, x + tick, y + grooveTop + 4, y + std::min(height - 2, grooveTop + 6), colours.Shadow);
    const int32_t travel = width - (valueBox ? 37 : 17);
    // A strip 100 wide with its value box has a travel of 63: value 0 puts the thumb at 26, value
    // 127 at 89, where its 11 pixels end with the strip.
    const int32_t left = scale + 1 + value * std::max(0, travel) / 127;
    Fill(canvas, x + left, y + 1, x + std::min(width, left + ThumbWidth), y + height - 1, Black);
    thumb.Across(left + 5, 2, height - 3, Red);
    thumb.Across(left + 3, 2, height - 3, colours.Face);
    thumb.Across(left + 7, 2, height - 3, colours.Face);
    thumb.Across(left + 1, 3, height - 4, colours.Light);
    thumb.Across(left + 9, 3, height - 4, colours.Light);
}

void DrawVolumeStrip(TWOX_Canvas &canvas, int32_t x, int32_t y, uint32_t colour, int32_t value, int32_t height,
                     int32_t width, const TControlColors &colours)
{
    DrawFader(canvas, x, y, width, height, value, true, false, colour, colours);
}

int32_t VolumeStripValueAt(int32_t stripX, int32_t width, int32_t x)
{
    // At least 1, because the travel divides below; a strip of 37 pixels or less would otherwise
    // divide by zero or turn the direction round.
    const int32_t travel = std::max(1, width - 37);
    // The column of the red centre line at value 0, stripX + 31. In a strip 100 wide a press at
    // stripX + 94 is 63 pixels further and gives 127.
    const int32_t centre = stripX + ScaleStart + 1 + ThumbWidth / 2;
    return std::clamp((x - centre) * 127 / travel, 0, 127);
}
