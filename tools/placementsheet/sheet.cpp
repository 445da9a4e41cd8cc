/*
 * Draws one page and measures its shapes: a glyph or line goes onto the page canvas and is drawn
 * in black on a separate surface, from which its ink is taken and moved to page coordinates.
 * Distances in layout units then go to Note, which prints them and appends them to the report.
 * Clear has to run before Title, which wraps to the width stored there.
 */
#include "sheet.h"

#include "foundation/colors.h"
#include "foundation/fontsetting.h"
#include "platform/canvas/canvas.h"

#include <cstdio>
#include <utility>

namespace {

// Colours hold red in the low byte and blue in the high one: 0x0070E0 is red E0, green 70, blue 0.
constexpr uint32_t Red = 0x0000D0;
constexpr uint32_t Orange = 0x0070E0;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Grey = 0x606060;

}  // namespace

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

Sheet::Sheet(TWOX_Canvas &canvas, int dpi, std::string page, std::vector<Measurement> *report)
    : canvas_(canvas), dpi_(dpi), z_(dpi / 96.0), page_(std::move(page)), report_(report)
{
}

void Sheet::Clear(double width, double height)
{
    canvas_.SetBkMode(bkTransparent);
    canvas_.SetBrush(bsSolid, clWhite);
    canvas_.SetPen(0, psClear, clWhite);
    canvas_.FillRect(TRect{0, 0, Px(width), Px(height)});
    width_ = width;
    canvas_.SetPen(1, psSolid, clBlack);
}

void Sheet::Title(const std::string &text, const std::string &note)
{
    Label(20, 10, text, clBlack, 14, true);
    // The note in lines that fit the page.
    canvas_.SetFont("Arial", int32_t(8 * z_), Grey, 0);
    // The font set above must match the one Label uses for the note, or the measured widths would
    // not fit the printed lines.
    std::string line;
    double y = 32;
    size_t start = 0;
    while (start < note.size()) {
        size_t end = note.find(' ', start);
        if (end == std::string::npos)
            end = note.size();
        const std::string word = note.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        // A word wider than the page still gets a line of its own, since an empty line is never
        // broken.
        if (!line.empty() && canvas_.TextWidth(longer) > Px(width_ - 40)) {
            Label(20, y, line, Grey, 8);
            y += 11;
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    Label(20, y, line, Grey, 8);
}

void Sheet::Label(double x, double y, const std::string &text, uint32_t colour, int points, bool bold)
{
    canvas_.SetBkMode(bkTransparent);
    canvas_.SetTextAlign(taLeft | taTop);
    canvas_.SetFont("Arial", int32_t(points * z_), colour, bold ? fsBold : 0);
    canvas_.TextOut(Px(x), Px(y), text);
}

Ink Sheet::Glyph(const TFontSetting &font, uint8_t code, int32_t x, int32_t y, uint32_t colour)
{
    auto draw = [&](TWOX_Canvas &canvas, int32_t gx, int32_t gy, uint32_t c) {
        canvas.SetFontSetting(font);
        canvas.SetFontColor(c);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taBaseline);
        canvas.TextOut(gx, gy, std::string(1, char(code)));
    };
    draw(canvas_, x, y, colour);
    // Colour is left out of the key because the cached ink is drawn in black whatever the page
    // shows.
    const auto key = std::make_tuple(font.Name, int32_t(std::lround(font.Size * font.Scale)), code);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        // Room for the widest texts of the symbol face and the tallest clefs.
        const int em = Px(60);
        // The origin lies inside the surface so that ink left of it or below the baseline is kept:
        // at 96 dpi the surface is 600 by 300 with the origin at (120, 180).
        const int ox = 2 * em, oy = 3 * em;
        it = glyphs_.emplace(key, Ink::Of(QSize(10 * em, 5 * em), dpi_, [&](TWOX_Canvas &canvas) {
                                      draw(canvas, ox, oy, clBlack);
                                  }).Moved(-ox, -oy))
                 .first;
    }
    return it->second.Moved(x, y);
}

Ink Sheet::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour)
{
    canvas_.DrawLineWidth(x1, y1, x2, y2, colour, width);
    // The margin holds the line's thickness. From (10, 20) to (50, 20) with width 2 it is 6: a 52
    // by 12 surface, moved back by (4, 14).
    const int32_t margin = width + 4;
    const int32_t left = std::min(x1, x2) - margin, top = std::min(y1, y2) - margin;
    const QSize size(std::abs(x2 - x1) + 2 * margin, std::abs(y2 - y1) + 2 * margin);
    return Ink::Of(size, dpi_, [&](TWOX_Canvas &canvas) {
               canvas.DrawLineWidth(x1 - left, y1 - top, x2 - left, y2 - top, clBlack, width);
           }).Moved(left, top);
}

Ink Sheet::Staff(int32_t x1, int32_t x2, int32_t y)
{
    Ink lines;
    // Rounding each offset from the top line keeps errors from adding up: at 100 dpi the last is
    // 83, not four times 21.
    for (int i = 0; i < 5; ++i)
        lines.Add(Line(x1, y + Rnd(20 * i), x2, y + Rnd(20 * i), Rnd(1.5)));
    return lines;
}

void Sheet::Frame(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    canvas_.DrawRectFrame(left, top, 1, right - left, bottom - top, colour);
}

double Sheet::Note(const std::string &item, const std::string &where, const std::string &what, double units,
                   double x, double y, double limit)
{
    if (report_)
        report_->push_back({page_, item, where, what, units});
    // The unrounded value decides, so -0.04 prints as "-0.0" in red when a limit is given.
    uint32_t colour = Grey;
    if (limit > 0)
        colour = units < 0 ? Red : units < limit ? Orange : Green;
    Label(x, y, what + " " + Fixed(units), colour, 6);
    return units;
}
