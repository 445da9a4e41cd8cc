/*
 * Draws the toolbar pictures in code and hands them out by button name. Each entry of Pictures is
 * a function that works in a 24-unit square, built from the small helpers above it, which turn
 * units into device pixels and set their own pen and brush. ToolbarPicture looks up the function,
 * runs it on an enlarged canvas and keeps the finished image for later calls.
 */
#include "shell/main/toolbarpictures.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The unit handed to a picture is this times the scale, 4 or 8 pixels, so the square spans 96 or
// 192 pixels while it is drawn.
constexpr int Supersampling = 4;
// $00BBGGRR
constexpr uint32_t Ink = 0x383838;
constexpr uint32_t Paper = 0xFFFFFF;
// The lowest byte is red: here red is 0x2E, green 0x6A and blue 0xB8.
constexpr uint32_t Blue = 0xB86A2E;
constexpr uint32_t Red = 0x2828D0;
constexpr uint32_t Folder = 0x4CB8E8;
constexpr uint32_t Green = 0x3C9A3C;

// Draws in a 24-unit square; u scales a unit to device pixels.
using TPicture = std::function<void(TWOX_Canvas &, int u)>;

TPoint P(int u, double x, double y)
{
    // Fractions of a pixel are cut off, not rounded: 1.4 units at u = 4 are 5.6 and become 5.
    return {int32_t(x * u), int32_t(y * u)};
}

void Pen(TWOX_Canvas &c, int u, double width, uint32_t colour)
{
    // A width of 1.2 units at u = 4 gives a pen of 4 pixels; the lower limit keeps a thin line
    // from reaching width 0.
    c.SetPen(std::max(1, int(width * u)), psSolid, colour);
}

void Line(TWOX_Canvas &c, int u, double x1, double y1, double x2, double y2)
{
    c.MoveTo(int32_t(x1 * u), int32_t(y1 * u));
    c.LineTo(int32_t(x2 * u), int32_t(y2 * u));
}

void Box(TWOX_Canvas &c, int u, double x1, double y1, double x2, double y2, uint32_t fill, uint32_t line)
{
    Pen(c, u, 1.2, line);
    c.SetBrush(bsSolid, fill);
    c.Rectangle(int32_t(x1 * u), int32_t(y1 * u), int32_t(x2 * u), int32_t(y2 * u));
}

void Shape(TWOX_Canvas &c, int u, std::initializer_list<std::pair<double, double>> points, uint32_t fill,
           uint32_t line, double width = 1.2)
{
    std::vector<TPoint> poly;
    for (const auto &[x, y] : points)
        poly.push_back(P(u, x, y));
    Pen(c, u, width, line);
    c.SetBrush(bsSolid, fill);
    c.Polygon(poly);
}

void Page(TWOX_Canvas &c, int u)
{
    // The outline leaves out the top right corner, and the two lines after it draw the fold there.
    Shape(c, u, {{5, 2}, {15, 2}, {20, 7}, {20, 22}, {5, 22}}, Paper, Ink);
    Pen(c, u, 1.2, Ink);
    Line(c, u, 15, 2, 15, 7);
    Line(c, u, 15, 7, 20, 7);
}

void Staff(TWOX_Canvas &c, int u, double left, double right, double top)
{
    Pen(c, u, 0.8, Ink);
    for (int i = 0; i < 5; ++i)
        Line(c, u, left, top + 2.5 * i, right, top + 2.5 * i);
}

void Note(TWOX_Canvas &c, int u, double x, double y)
{
    Pen(c, u, 1, Ink);
    c.SetBrush(bsSolid, Ink);
    c.Ellipse(int32_t((x - 2.2) * u), int32_t((y - 1.6) * u), int32_t((x + 2.2) * u), int32_t((y + 1.6) * u));
    Pen(c, u, 1.2, Ink);
    // The stem starts slightly inside the right edge of the head, which is 2.2 units from the
    // centre, so the two join without a gap.
    Line(c, u, x + 1.8, y, x + 1.8, y - 9);
}

void CurvedArrow(TWOX_Canvas &c, int u, bool left)
{
    // A shaft bent round the right (undo) or left (redo) half of a circle,
    // its head at the top pointing back.
    auto X = [&](double x) { return left ? x : 24 - x; };
    constexpr double Pi = 3.14159265358979;
    Pen(c, u, 2.6, Blue);
    double lastX = X(12), lastY = 6;
    for (int step = 1; step <= 12; ++step) {
        // Runs from the top of the circle to its bottom in twelve chords. For undo, step 6 has
        // angle 0 and lies at (19, 13), and step 12 ends at (12, 20).
        const double angle = -Pi / 2 + Pi * step / 12;
        const double x = X(12 + 7 * std::cos(angle)), y = 13 + 7 * std::sin(angle);
        Line(c, u, lastX, lastY, x, y);
        lastX = x;
        lastY = y;
    }
    // A straight tail carries on from the bottom of the arc.
    Line(c, u, lastX, lastY, X(7), 20);
    Shape(c, u, {{X(3), 6}, {X(11), 1.5}, {X(11), 10.5}}, Blue, Blue, 0.6);
}

void Magnifier(TWOX_Canvas &c, int u, bool plus)
{
    Pen(c, u, 2, Ink);
    c.SetBrush(bsSolid, Paper);
    c.Ellipse(3 * u, 3 * u, 16 * u, 16 * u);
    Pen(c, u, 3.2, Ink);
    Line(c, u, 14.5, 14.5, 21, 21);
    Pen(c, u, 1.8, Ink);
    Line(c, u, 6.5, 9.5, 12.5, 9.5);
    if (plus)
        Line(c, u, 9.5, 6.5, 9.5, 12.5);
}

const std::map<std::string, TPicture, std::less<>> &Pictures()
{
    // Built at the first call and kept. The transparent comparison lets ToolbarPicture search with
    // a string_view without making a string.
    static const std::map<std::string, TPicture, std::less<>> pictures{
        {"NewBttn",
         [](TWOX_Canvas &c, int u) {
             Page(c, u);
             Pen(c, u, 2, Green);
             Line(c, u, 9, 14, 16, 14);
             Line(c, u, 12.5, 10.5, 12.5, 17.5);
         }},
        {"LoadBttn",
         [](TWOX_Canvas &c, int u) {
             Shape(c, u, {{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 20}, {2, 20}}, Folder, Ink);
             // Drawn after the back of the folder so that it covers its lower part.
             Shape(c, u, {{5, 11}, {23, 11}, {20, 20}, {2, 20}}, 0x7AD4F4, Ink);
         }},
        {"SaveBttn",
         [](TWOX_Canvas &c, int u) {
             Shape(c, u, {{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}}, Blue, Ink);
             Box(c, u, 7, 3, 17, 9, Paper, Ink);
             Box(c, u, 6, 13, 18, 21, Paper, Ink);
         }},
        {"ShowTapeBttn",
         [](TWOX_Canvas &c, int u) {
             Box(c, u, 2, 3, 22, 21, Paper, Ink);
             // Left edge, right edge and middle height of each bar; the first spans x 4 to 11 and
             // y 3.5 to 6.5.
             const std::array<std::array<double, 3>, 4> parts{{{4, 11, 5}, {8, 19, 9}, {5, 14, 13}, {12, 20, 17}}};
             for (const auto &part : parts)
                 Box(c, u, part[0], part[2] - 1.5, part[1], part[2] + 1.5, 0xE0A060, Ink);
         }},
        {"ShowScoreButton",
         [](TWOX_Canvas &c, int u) {
             Page(c, u);
             Staff(c, u, 7, 18, 9);
             Note(c, u, 11, 16);
         }},
        {"ShowPrintBttn",
         [](TWOX_Canvas &c, int u) {
             Box(c, u, 6, 2, 18, 9, Paper, Ink);
             Box(c, u, 2, 9, 22, 18, 0xB0B0B0, Ink);
             Box(c, u, 6, 15, 18, 22, Paper, Ink);
             Pen(c, u, 1, Ink);
             Line(c, u, 8, 18, 16, 18);
         }},
        {"UndoBttn", [](TWOX_Canvas &c, int u) { CurvedArrow(c, u, true); }},
        {"RedoBttn", [](TWOX_Canvas &c, int u) { CurvedArrow(c, u, false); }},
        {"RecordBttn",
         [](TWOX_Canvas &c, int u) {
             Pen(c, u, 1, 0x1010A0);
             c.SetBrush(bsSolid, Red);
             c.Ellipse(5 * u, 5 * u, 19 * u, 19 * u);
         }},
        {"StopBttn", [](TWOX_Canvas &c, int u) { Box(c, u, 6, 6, 18, 18, Ink, Ink); }},
        {"PlayBttn", [](TWOX_Canvas &c, int u) { Shape(c, u, {{7, 4}, {20, 12}, {7, 20}}, Green, 0x206020); }},
        {"BackToStartBttn",
         [](TWOX_Canvas &c, int u) {
             Box(c, u, 4, 5, 7, 19, Ink, Ink);
             Shape(c, u, {{20, 5}, {9, 12}, {20, 19}}, Ink, Ink);
         }},
        {"TempoBttn",
         [](TWOX_Canvas &c, int u) {
             Shape(c, u, {{9, 2}, {15, 2}, {20, 22}, {4, 22}}, 0x4070B0, Ink);
             Pen(c, u, 1.6, Paper);
             Line(c, u, 12, 18, 16, 5);
             // Comes last so that it covers the lower end of the slanted line.
             Box(c, u, 6, 18, 18, 22, 0x30508A, Ink);
         }},
        {"ZoomOutBttn", [](TWOX_Canvas &c, int u) { Magnifier(c, u, false); }},
        {"ZoomInBttn", [](TWOX_Canvas &c, int u) { Magnifier(c, u, true); }},
        {"LibraryBttn",
         [](TWOX_Canvas &c, int u) {
             // A MIDI socket: five pins in a half circle and the key notch.
             Pen(c, u, 1.4, Ink);
             c.SetBrush(bsSolid, 0x505050);
             c.Ellipse(2 * u, 2 * u, 22 * u, 22 * u);
             c.SetBrush(bsSolid, Paper);
             // The first pair is spelled out so that the list's type can be deduced; the pins lie
             // evenly about x = 12.
             for (const auto &[x, y] : {std::pair{6.0, 13.0}, {8.0, 8.5}, {12.0, 6.5}, {16.0, 8.5}, {18.0, 13.0}})
                 c.Ellipse(int32_t((x - 1.4) * u), int32_t((y - 1.4) * u), int32_t((x + 1.4) * u),
                           int32_t((y + 1.4) * u));
             Box(c, u, 10.5, 17, 13.5, 21, Paper, Paper);
         }},
        {"StartBttn",
         [](TWOX_Canvas &c, int u) {
             Shape(c, u, {{12, 2}, {22, 11}, {19, 11}, {19, 21}, {5, 21}, {5, 11}, {2, 11}}, 0xF0E8E0, Ink);
             Box(c, u, 10, 14, 14, 21, Blue, Ink);
         }},
        {"CloseBttn",
         [](TWOX_Canvas &c, int u) {
             Pen(c, u, 3, Red);
             Line(c, u, 6, 6, 18, 18);
             Line(c, u, 18, 6, 6, 18);
         }},
    };
    return pictures;
}

} // namespace

QImage ToolbarPicture(std::string_view button, int scale)
{
    const auto it = Pictures().find(button);
    // An unknown name gives a null image, and returning here keeps such names out of the store.
    if (it == Pictures().end())
        return {};
    // Each picture is drawn once per scale and kept (GUI thread only).
    const int s = scale <= 1 ? 1 : 2;
    static std::map<std::pair<std::string, int>, QImage, std::less<>> drawn;
    // The key uses the reduced scale, so 0 and 1 share one image, as do 2 and 3.
    const auto key = std::pair{std::string(button), s};
    auto kept = drawn.find(key);
    if (kept == drawn.end()) {
        QImage picture = SupersampledPicture(QSize(ToolbarPictureSize, ToolbarPictureSize) * s, Supersampling,
                                             [&](TWOX_Canvas &canvas) { it->second(canvas, s * Supersampling); });
        // The image has s times the pixels along each side; the ratio keeps its size on screen the
        // same at both scales.
        picture.setDevicePixelRatio(s);
        kept = drawn.emplace(key, std::move(picture)).first;
    }
    // QImage shares its pixels between copies, so returning the kept one by value is cheap.
    return kept->second;
}
