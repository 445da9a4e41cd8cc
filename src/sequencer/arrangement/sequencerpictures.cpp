/*
 * Draws small one-colour button pictures from code and returns them as images. SequencerGlyph
 * looks a name up in a table, opens a canvas several times the final size and lets the entry's
 * function draw on it through a TPen. The drawing functions think in whole-glyph units with y
 * growing downwards, so the same code serves both output scales.
 */
#include "sequencer/arrangement/sequencerpictures.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int Supersampling = 4;

// Draws in units of the glyph's size; u scales a unit to device pixels.
struct TPen {
    // A reference: the pen lives only for the draw call that is handed the canvas.
    TWOX_Canvas &Canvas;
    int U;
    uint32_t Ink;

    // Truncates towards zero: at U = 4 a coordinate of 2.4 gives 9.6 and lands on 9.
    int32_t At(double v) const { return int32_t(v * U); }
    void Line(double x1, double y1, double x2, double y2, double width = 1) const
    {
        // A pen narrower than one device pixel is raised to 1. A staff line of 0.6 units at U = 4
        // is 2 pixels wide.
        Canvas.SetPen(std::max(1, int(width * U)), psSolid, Ink);
        Canvas.MoveTo(At(x1), At(y1));
        Canvas.LineTo(At(x2), At(y2));
    }
    void Box(double x1, double y1, double x2, double y2, bool filled) const
    {
        Canvas.SetPen(std::max(1, U), psSolid, Ink);
        Canvas.SetBrush(filled ? bsSolid : bsClear, Ink);
        Canvas.Rectangle(At(x1), At(y1), At(x2), At(y2));
    }
    void Fill(double x1, double y1, double x2, double y2) const
    {
        Canvas.SetBrush(bsSolid, Ink);
        Canvas.FillRect({At(x1), At(y1), At(x2), At(y2)});
    }
    void Triangle(std::initializer_list<std::pair<double, double>> points) const
    {
        std::vector<TPoint> poly;
        for (const auto &[x, y] : points)
            poly.push_back({At(x), At(y)});
        // The thin outline has the fill's ink, so the shape stays one solid piece.
        Canvas.SetPen(1, psSolid, Ink);
        Canvas.SetBrush(bsSolid, Ink);
        Canvas.Polygon(poly);
    }
    void Dot(double cx, double cy, double r) const
    {
        Canvas.SetPen(1, psSolid, Ink);
        Canvas.SetBrush(bsSolid, Ink);
        Canvas.Ellipse(At(cx - r), At(cy - r), At(cx + r), At(cy + r));
    }
};

struct TGlyph {
    std::string_view Name;
    int Width;
    int Height;
    void (*Draw)(const TPen &);
};

// Three faders.
void Ctrl(const TPen &p)
{
    for (int i = 0; i < 3; ++i) {
        // The tracks stand at 2.5, 7.5 and 12.5; the handles step down with them, from 3-5 over
        // 6-8 to 9-11.
        const double x = 2.5 + i * 5;
        p.Line(x, 1, x, 12);
        p.Fill(x - 1.5, 3 + i * 3, x + 2, 5 + i * 3);
    }
}

// Notes of a piano roll beside a keyboard.
void Grid(const TPen &p)
{
    p.Box(0.5, 0.5, 4, 12.5, false);
    for (double y : {3.5, 6.5, 9.5})
        p.Line(0.5, y, 4, y);
    p.Fill(6, 2, 11, 4);
    p.Fill(8, 6, 15, 8);
    p.Fill(5, 10, 10, 12);
}

// A staff with a note.
void Score(const TPen &p)
{
    // The lines fall at 2, 4.4, 6.8, 9.2 and 11.6, so the note head at 9.2 sits on the fourth.
    for (int i = 0; i < 5; ++i)
        p.Line(0, 2 + i * 2.4, 15, 2 + i * 2.4, 0.6);
    p.Dot(6, 9.2, 1.7);
    p.Line(7.5, 9.2, 7.5, 1.5);
}

// A chord sheet: bars with slashes.
void Band(const TPen &p)
{
    p.Line(0.5, 2, 0.5, 11);
    p.Line(7.5, 2, 7.5, 11);
    p.Line(14.5, 2, 14.5, 11);
    p.Line(2, 10, 5, 3, 1.4);
    p.Line(9, 10, 12, 3, 1.4);
}

// The arrow points down at the bar; CloseSplit mirrors it, with the bar on top.
void OpenSplit(const TPen &p)
{
    p.Triangle({{2, 3}, {12, 3}, {7, 8}});
    p.Fill(1, 9, 13, 10.5);
}

void CloseSplit(const TPen &p)
{
    p.Triangle({{2, 9}, {12, 9}, {7, 4}});
    p.Fill(1, 1.5, 13, 3);
}

void OpenEvent(const TPen &p)
{
    p.Triangle({{8, 2}, {8, 12}, {3, 7}});
    p.Fill(9, 1, 10.5, 13);
}

void CloseEvent(const TPen &p)
{
    p.Triangle({{2, 2}, {2, 12}, {7, 7}});
    p.Fill(8, 1, 9.5, 13);
}

void HorzZoom(const TPen &p)
{
    p.Triangle({{0, 5.5}, {3.5, 2}, {3.5, 9}});
    p.Triangle({{11, 5.5}, {7.5, 2}, {7.5, 9}});
    p.Fill(3, 5, 8, 6.2);
}

void VertZoom(const TPen &p)
{
    p.Triangle({{5.5, 0}, {2, 3.5}, {9, 3.5}});
    p.Triangle({{5.5, 11}, {2, 7.5}, {9, 7.5}});
    p.Fill(5, 3, 6.2, 8);
}

// The change poured into the song: an arrow onto a bar.
void MasterDelta(const TPen &p)
{
    p.Fill(5.5, 0.5, 7.5, 6);
    p.Triangle({{2.5, 5.5}, {10.5, 5.5}, {6.5, 10}});
    p.Fill(1, 11, 12, 13);
}

// Width and height are the logical size at scale 1. A drawing function must keep within them, as
// the canvas is cut to that size.
constexpr TGlyph Glyphs[] = {
    {"Ctrl", 15, 13, Ctrl},           {"Grid", 15, 13, Grid},
    {"Score", 15, 13, Score},         {"Band", 15, 13, Band},
    {"OpenSplit", 14, 11, OpenSplit}, {"CloseSplit", 14, 11, CloseSplit},
    {"OpenEvent", 11, 14, OpenEvent}, {"CloseEvent", 11, 14, CloseEvent},
    {"HorzZoom", 11, 11, HorzZoom},   {"VertZoom", 11, 11, VertZoom},
    {"MasterDelta", 13, 13, MasterDelta},
};

}  // namespace

QImage SequencerGlyph(std::string_view name, uint32_t ink, int scale)
{
    const auto it = std::find_if(std::begin(Glyphs), std::end(Glyphs), [name](const TGlyph &g) { return g.Name == name; });
    if (it == std::end(Glyphs))
        return {};
    // Any scale above 1 becomes 2. "Grid" at 2 gives 30 x 26 pixels drawn with U = 8, and the
    // pixel ratio of 2 makes it take up 15 x 13 again.
    const int s = scale <= 1 ? 1 : 2;
    QImage picture = SupersampledPicture(QSize(it->Width, it->Height) * s, Supersampling, [&](TWOX_Canvas &canvas) {
        it->Draw(TPen{canvas, s * Supersampling, ink});
    });
    picture.setDevicePixelRatio(s);
    return picture;
}
