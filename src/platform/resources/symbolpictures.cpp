// The device, family and controller pictures, drawn on request.
#include "platform/resources/symbolres.h"

#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/supersampled.h"

#include <QRectF>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class PictureKind { Device, GMDevice, GSDevice, WaveDevice, Family, Drums, WaveFamily, Controller };

struct PictureName {
    PictureKind kind;
    int number;
};

// maxNumber is the highest number that has a picture, itself included.
struct Prefix {
    std::string_view text;
    PictureKind kind;
    int maxNumber;
};

// No prefix is the beginning of another ("WavSymb" and "WaveFamSymb" part at the fourth letter),
// so the order of the rows does not matter and a name can match only one of them.
constexpr Prefix prefixes[] = {
    {"DevSymb", PictureKind::Device, MaxDeviceSymbol},
    {"GMSymb", PictureKind::GMDevice, MaxDeviceSymbol},
    {"GSSymb", PictureKind::GSDevice, MaxDeviceSymbol},
    {"WavSymb", PictureKind::WaveDevice, MaxDeviceSymbol},
    {"FamSymb", PictureKind::Family, MaxFamilySymbol},
    {"DrumSymb", PictureKind::Drums, MaxFamilySymbol},
    {"WaveFamSymb", PictureKind::WaveFamily, MaxFamilySymbol},
    {"CtrlSymb", PictureKind::Controller, MaxControllerSymbol},
};

// Only names as the name builders make them: the prefix and a number
// without leading zeros, within the pictures' range.
std::optional<PictureName> ParseName(std::string_view name)
{
    for (const Prefix &p : prefixes) {
        // A name as short as the prefix has no number and is passed over too.
        if (name.size() <= p.text.size() || name.substr(0, p.text.size()) != p.text)
            continue;
        const std::string_view digits = name.substr(p.text.size());
        int number = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Writing the number back and comparing it turns down spellings that parse but differ:
        // "FamSymb03" reads as 3, and "3" is not "03". Each picture thus has a single name.
        if (ec != std::errc() || end != digits.data() + digits.size() || std::to_string(number) != digits)
            return std::nullopt;
        // DrawPicture uses the number as an index into familyPainters, so this range check is what
        // keeps that access inside the table.
        if (number < 0 || number > p.maxNumber)
            return std::nullopt;
        return PictureName{p.kind, number};
    }
    return std::nullopt;
}

// A distinct accent colour per symbol number.
QColor Accent(int number)
{
    // The hue moves on by 47 degrees per number: 0 gives 200, 1 gives 247, 4 gives 388 - 360 = 28.
    // As 47 and 360 share no factor, hues repeat only after 360 numbers.
    return QColor::fromHsv((number * 47 + 200) % 360, 170, 210);
}

const QColor outline(40, 40, 40);

// ---- drawing in design units ---------------------------------------------
// The pictures are designed in pixels of their size with fractions; they are
// drawn SymbolPictureScale times as large and reduced (SupersampledPicture).

int32_t U(double units)
{
    // Rounds after scaling, so that fractions of a design pixel still count in the enlarged
    // drawing.
    return int32_t(std::lround(units * SymbolPictureScale));
}

TPoint At(double x, double y)
{
    return {U(x), U(y)};
}

void Pen(TWOX_Canvas &c, const QColor &colour, double width = 1)
{
    // A thin pen must not round down to width 0, hence the minimum of one surface pixel.
    c.SetPen(std::max(U(width), 1), psSolid, WinFromColor(colour));
}

void Brush(TWOX_Canvas &c, const QColor &colour)
{
    c.SetBrush(bsSolid, WinFromColor(colour));
}

// Stays in force until the next call of Brush, like every pen and brush set here.
void NoBrush(TWOX_Canvas &c)
{
    c.SetBrushStyle(bsClear);
}

// The surface outlines a rectangle through its last column and row; one
// more puts the outline on the far edges of the design.
void Rect(TWOX_Canvas &c, const QRectF &r)
{
    c.Rectangle(U(r.left()), U(r.top()), U(r.right()) + 1, U(r.bottom()) + 1);
}

void RoundedRect(TWOX_Canvas &c, const QRectF &r, double radius)
{
    // The canvas takes the width and height of the corner ellipse, hence twice the radius.
    c.RoundRect(U(r.left()), U(r.top()), U(r.right()) + 1, U(r.bottom()) + 1, U(2 * radius), U(2 * radius));
}

void EllipseIn(TWOX_Canvas &c, const QRectF &r)
{
    c.Ellipse(U(r.left()), U(r.top()), U(r.right()), U(r.bottom()));
}

void EllipseAt(TWOX_Canvas &c, double cx, double cy, double rx, double ry)
{
    EllipseIn(c, QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
}

void Line(TWOX_Canvas &c, double x1, double y1, double x2, double y2)
{
    c.MoveTo(U(x1), U(y1));
    c.LineTo(U(x2), U(y2));
}

// An open line through the points.
void Polyline(TWOX_Canvas &c, const std::vector<QPointF> &points)
{
    if (points.empty())
        return;
    c.MoveTo(U(points.front().x()), U(points.front().y()));
    for (size_t i = 1; i < points.size(); ++i)
        c.LineTo(U(points[i].x()), U(points[i].y()));
}

void Polygon(TWOX_Canvas &c, const std::vector<QPointF> &points)
{
    std::vector<TPoint> scaled;
    scaled.reserve(points.size());
    for (const QPointF &p : points)
        scaled.push_back(At(p.x(), p.y()));
    c.Polygon(scaled);
}

// Angles run counter-clockwise from the right. The sine is subtracted because y grows downwards:
// in the rectangle (10, 5, 8, 8), 0 degrees is (18, 9) and 90 degrees is (14, 5).
QPointF OnEllipse(const QRectF &r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {r.center().x() + r.width() / 2 * std::cos(a), r.center().y() - r.height() / 2 * std::sin(a)};
}

// The arc of the ellipse in r, counter-clockwise from start over span degrees.
void ArcIn(TWOX_Canvas &c, const QRectF &r, double start, double span)
{
    // The canvas wants the two end points instead of angles, and their order decides which part of
    // the ellipse is drawn.
    const QPointF from = OnEllipse(r, start);
    const QPointF to = OnEllipse(r, start + span);
    c.Arc(U(r.left()), U(r.top()), U(r.right()), U(r.bottom()), U(from.x()), U(from.y()), U(to.x()), U(to.y()));
}

// The upper half of the ellipse in r, closed by its diameter.
void UpperHalf(TWOX_Canvas &c, const QRectF &r)
{
    // Nineteen points from the right end over the top to the left end; the polygon's closing edge
    // is the diameter.
    std::vector<QPointF> points;
    for (int degrees = 0; degrees <= 180; degrees += 10)
        points.push_back(OnEllipse(r, degrees));
    Polygon(c, points);
}

// The quadratic Bezier curve from the last point of the line to end, added to it.
void QuadTo(std::vector<QPointF> &line, QPointF control, QPointF end)
{
    // The line must already hold a point. It is copied, as push_back may move the vector's
    // storage.
    const QPointF start = line.back();
    // Starts at 1 because the start point is in the line already, and ends with t = 1, exactly on
    // end. From (8, 12) over (8, 16.5) to (12, 16.5), step 6 adds (9, 15.375).
    for (int i = 1; i <= 12; ++i) {
        const double t = i / 12.0;
        line.push_back((1 - t) * (1 - t) * start + 2 * (1 - t) * t * control + t * t * end);
    }
}

// ---- devices -------------------------------------------------------------

void DrawDeviceBody(TWOX_Canvas &p, const QColor &accent)
{
    Pen(p, outline);
    Brush(p, QColor(70, 72, 78));
    RoundedRect(p, QRectF(1.5, 6.5, 37, 20), 2);
    Brush(p, accent);
    // Drawn after the body, so the accent strip covers its top 3 units. The accent brush stays
    // set; whatever follows picks its own.
    Rect(p, QRectF(1.5, 6.5, 37, 3));
}

void DrawKeyboard(TWOX_Canvas &p, QRectF r)
{
    Pen(p, outline);
    Brush(p, Qt::white);
    Rect(p, r);
    const int keys = 10;
    const double w = r.width() / keys;
    for (int i = 1; i < keys; ++i)
        Line(p, r.left() + i * w, r.top(), r.left() + i * w, r.bottom());
    Brush(p, Qt::black);
    // Black key i sits over the border between white keys i and i + 1, from i + 0.65 to i + 1.35
    // key widths. Counted from C, there is none after E (2) and B (6), so ten white keys get seven
    // black ones.
    for (int i = 0; i < keys - 1; ++i)
        if (i % 7 != 2 && i % 7 != 6)
            Rect(p, QRectF(r.left() + (i + 0.65) * w, r.top(), w * 0.7, r.height() * 0.6));
}

void DrawDisplay(TWOX_Canvas &p, QRectF r, bool wave)
{
    Pen(p, outline);
    Brush(p, QColor(150, 210, 160));
    Rect(p, r);
    if (!wave)
        return;
    std::vector<QPointF> line = {{r.left() + 1, r.center().y()}};
    // The 1.5 taken off the half height keeps the curve clear of the frame: a display 12 high
    // leaves a swing of 4.5 to either side of the middle.
    for (double x = 1; x < r.width() - 1; x += 1)
        line.emplace_back(r.left() + x, r.center().y() - std::sin(x * 0.9) * (r.height() / 2 - 1.5));
    Pen(p, QColor(20, 90, 30));
    Polyline(p, line);
}

// x is the centre of the first knob; three from 21 sit at 21, 26.5 and 32.
void DrawKnobs(TWOX_Canvas &p, double x, double y, int count)
{
    Pen(p, outline);
    Brush(p, QColor(200, 200, 200));
    for (int i = 0; i < count; ++i)
        EllipseAt(p, x + i * 5.5, y, 1.8, 1.8);
}

// The body comes first, since the display, knobs and keyboard are painted over it. The number only
// picks the accent colour; the kind decides the layout.
void DrawDevice(TWOX_Canvas &p, PictureKind kind, int number)
{
    const QColor accent = Accent(number);
    switch (kind) {
    case PictureKind::GMDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 12, 5), false);
        DrawKnobs(p, 21, 14, 3);
        DrawKeyboard(p, QRectF(3.5, 18.5, 33, 7));
        break;
    case PictureKind::GSDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 16, 5), false);
        DrawKnobs(p, 25, 14, 2);
        DrawKeyboard(p, QRectF(3.5, 18.5, 33, 7));
        Pen(p, accent.darker(150), 1.5);
        Line(p, 34, 11, 34, 16);
        break;
    case PictureKind::WaveDevice:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 31, 12), true);
        break;
    // DrawPicture sends only device kinds here, so this is the plain Device.
    default:
        DrawDeviceBody(p, accent);
        DrawDisplay(p, QRectF(4.5, 11.5, 14, 6), false);
        DrawKnobs(p, 6, 22, 3);
        Pen(p, outline);
        Brush(p, Qt::black);   // the MIDI socket
        EllipseAt(p, 30, 17, 5, 5);
        Brush(p, QColor(200, 200, 200));
        for (int i = 0; i < 5; ++i) {
            // Angles of 18 to 162 degrees in steps of 36. The sine is added to y, so the five pins
            // lie in the lower half of the socket, the middle one at (30, 20).
            const double a = std::numbers::pi * (0.1 + 0.2 * i);
            EllipseAt(p, 30 + 3 * std::cos(a), 17 + 3 * std::sin(a), 0.6, 0.6);
        }
        break;
    }
}

// ---- families ------------------------------------------------------------

using FamilyPainter = void (*)(TWOX_Canvas &, const QColor &);

void Note(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline, 1.2);
    Brush(p, c);
    EllipseAt(p, 9, 13, 4, 3);
    Line(p, 12.8, 13, 12.8, 2);
    Line(p, 12.8, 2, 17, 6);
}

void PianoKeys(TWOX_Canvas &p, const QColor &)
{
    DrawKeyboard(p, QRectF(1.5, 3.5, 21, 12));
}

void MalletBars(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    // Each bar starts 1.5 lower and is 2.5 shorter, so both ends close in: the first runs from 2.5
    // to 15.5, the fifth from 8.5 to 11.5.
    for (int i = 0; i < 5; ++i)
        Rect(p, QRectF(2.5 + i * 4, 2.5 + i * 1.5, 3, 13 - i * 2.5));
}

void OrganPipes(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    // Measured up from a common foot at 16.5; the middle pipe starts at 1.5.
    const double heights[] = {8, 12, 15, 12, 8};
    for (int i = 0; i < 5; ++i)
        Rect(p, QRectF(2.5 + i * 4, 16.5 - heights[i], 3, heights[i]));
}

void StringedBody(TWOX_Canvas &p, const QColor &c, double neckLength, int strings)
{
    Pen(p, outline);
    Brush(p, c);
    EllipseAt(p, 7, 11, 5, 5);
    EllipseAt(p, 11, 9, 3.5, 3.5);
    Brush(p, QColor(110, 70, 40));
    Rect(p, QRectF(12, 7.5, neckLength, 2.5));
    Pen(p, QColor(230, 230, 230), 0.5);
    // Strings are 0.6 apart from y = 8, and the neck spans 7.5 to 10, so at most four fit on it.
    for (int i = 0; i < strings; ++i)
        Line(p, 5, 8 + i * 0.6, 12 + neckLength, 8 + i * 0.6);
}

void Guitar(TWOX_Canvas &p, const QColor &c) { StringedBody(p, c, 10, 3); }
void Bass(TWOX_Canvas &p, const QColor &c) { StringedBody(p, c.darker(130), 11, 2); }

void Violin(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    EllipseAt(p, 9, 5.5, 3.5, 3.5);
    EllipseAt(p, 9, 12.5, 4.5, 4.5);
    Pen(p, outline, 1.2);
    Line(p, 3, 16, 21, 2);   // the bow
}

void Ensemble(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    for (int i = 0; i < 3; ++i) {
        EllipseAt(p, 5 + i * 7, 6, 2.5, 2.5);
        // The body's rectangle is centred under the head, and only its upper half, 9.5 to 14.5, is
        // drawn.
        UpperHalf(p, QRectF(1.5 + i * 7, 9.5, 7, 10));
    }
}

void Trumpet(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    Rect(p, QRectF(2.5, 8, 13, 2.5));
    Polygon(p, {{15, 8}, {22, 3}, {22, 15.5}, {15, 10.5}});   // the bell
    Rect(p, QRectF(6.5, 4.5, 1.5, 3.5));
    Rect(p, QRectF(9.5, 4.5, 1.5, 3.5));
}

void Saxophone(TWOX_Canvas &p, const QColor &c)
{
    std::vector<QPointF> body = {{8, 1}, {8, 12}};
    // Two bends lead the tube down, round and up again to (16.5, 11). Each continues from the last
    // point of the path so far.
    QuadTo(body, {8, 16.5}, {12, 16.5});
    QuadTo(body, {16, 16.5}, {16.5, 11});
    Pen(p, c.darker(140), 3);
    Polyline(p, body);
    Pen(p, outline);
    Brush(p, c);
    // The bell is painted after the tube, so its fill covers the tube's open end.
    EllipseAt(p, 17, 9.5, 3, 2);
}

void Flute(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    RoundedRect(p, QRectF(1.5, 7.5, 21, 3.5), 1.5);
    Brush(p, outline);
    for (int i = 0; i < 5; ++i)
        EllipseAt(p, 7 + i * 3, 9.2, 0.7, 0.7);
}

void WaveLine(TWOX_Canvas &p, const QColor &c, bool square, int number)
{
    Pen(p, outline);
    Brush(p, c.lighter(140));
    RoundedRect(p, QRectF(0.5, 1.5, 23, 15), 2);
    const double mid = 9, amp = 4.5;
    std::vector<QPointF> line = {{2, mid}};
    for (double x = 2; x <= 22; x += 0.5) {
        // The number picks one of five frequencies: 0 gives 0.6, 4 gives 0.8, and 5 is back at 0.6
        // and differs from 0 only in colour.
        const double phase = (x - 2) * (0.6 + 0.05 * (number % 5));
        // Negative values lie above the middle line, so both shapes begin with an upward swing.
        // The square form keeps only the sign of the sine.
        const double y = square ? (std::sin(phase) >= 0 ? -amp : amp) : -std::sin(phase) * amp;
        line.emplace_back(x, mid + y);
    }
    Pen(p, c.darker(200), 1.2);
    Polyline(p, line);
}

void SynthLead(TWOX_Canvas &p, const QColor &c) { WaveLine(p, c, true, 0); }
void SynthPad(TWOX_Canvas &p, const QColor &c) { WaveLine(p, c, false, 0); }

void Sparkle(TWOX_Canvas &p, const QColor &c)
{
    std::vector<QPointF> star;
    for (int i = 0; i < 16; ++i) {
        // Radii alternate between 8 and 2.5 at steps of 22.5 degrees, which makes eight rays.
        const double r = i % 2 ? 2.5 : 8;
        const double a = std::numbers::pi * i / 8;
        star.emplace_back(12 + r * std::cos(a), 9 + r * std::sin(a));
    }
    Pen(p, outline);
    Brush(p, c);
    Polygon(p, star);
}

void Banjo(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, QColor(240, 235, 220));
    EllipseAt(p, 7, 10, 5.5, 5.5);
    Brush(p, c);
    Rect(p, QRectF(12.5, 8.5, 10, 2.5));
}

void Drum(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    Rect(p, QRectF(4.5, 6, 15, 8));
    EllipseIn(p, QRectF(4.5, 11, 15, 5));
    Brush(p, QColor(240, 235, 220));
    // The skin goes last so that its fill hides the body's upper edge and the drum seems to be
    // seen from above.
    EllipseIn(p, QRectF(4.5, 3, 15, 5));
}

void Speaker(TWOX_Canvas &p, const QColor &c)
{
    Pen(p, outline);
    Brush(p, c);
    Polygon(p, {{3, 6.5}, {7, 6.5}, {12, 2.5}, {12, 15.5}, {7, 11.5}, {3, 11.5}});   // the cone
    NoBrush(p);
    // Both arcs run from 60 degrees below the horizontal to 60 above it and so bulge to the right,
    // away from the cone.
    ArcIn(p, QRectF(10, 5, 8, 8), -60, 120);
    ArcIn(p, QRectF(9, 2, 13, 14), -60, 120);
}

// One painter per General MIDI family, picture number = family number.
const FamilyPainter familyPainters[MaxFamilySymbol + 1] = {
    Note, PianoKeys, MalletBars, OrganPipes, Guitar, Bass, Violin, Ensemble, Trumpet,
    Saxophone, Flute, SynthLead, SynthPad, Sparkle, Banjo, Drum, Speaker,
};

void DrawDrums(TWOX_Canvas &p, int number)
{
    const QColor c = Accent(number);
    Pen(p, outline);
    Brush(p, c);
    EllipseAt(p, 12, 12, 5.5, 5.5);   // bass drum
    Brush(p, QColor(240, 235, 220));
    EllipseAt(p, 12, 12, 2.5, 2.5);
    Brush(p, c.darker(120));
    Rect(p, QRectF(1.5, 9.5, 5, 5));   // snare
    Pen(p, QColor(200, 160, 40), 1.5);
    Line(p, 16, 3, 23, 1.5);   // cymbal
    Pen(p, outline);
    // The stand begins just below the middle of the cymbal line, which is at (19.5, 2.25).
    Line(p, 19.5, 2.3, 19.5, 17);
}

// ---- controllers ---------------------------------------------------------

void Fader(TWOX_Canvas &p, double x, double knobY, const QColor &c)
{
    Pen(p, outline);
    Brush(p, QColor(60, 60, 60));
    Rect(p, QRectF(x - 1, 1.5, 2, 13));   // the slot
    Brush(p, c);
    Rect(p, QRectF(x - 3.5, knobY - 2, 7, 4));
}

// The angle is in radians, clockwise from straight up: at 0 the pointer ends at (10, 3).
void Knob(TWOX_Canvas &p, const QColor &c, double angle)
{
    Pen(p, outline);
    Brush(p, c);
    EllipseAt(p, 10, 8, 6, 6);
    Line(p, 10, 8, 10 + 5 * std::sin(angle), 8 - 5 * std::cos(angle));
}

void DrawController(TWOX_Canvas &p, int number)
{
    const QColor c = Accent(number);
    // Cases 0 to 5 picture the controller ranges with the same values in GMControllerRange, so the
    // two numberings belong together.
    switch (number) {
    case 0:   // without value: a push button
        Pen(p, outline);
        Brush(p, c);
        RoundedRect(p, QRectF(4.5, 3.5, 11, 9), 2);
        break;
    case 1: Fader(p, 10, 6, c); break;
    case 2:   // fine fader: with scale marks
        Fader(p, 8, 9, c);
        for (int y = 3; y <= 13; y += 2)
            Line(p, 13, y, y % 4 == 1 ? 17 : 15, y);
        break;
    case 3:   // MSB/LSB pair
        Fader(p, 6, 5, c);
        Fader(p, 14, 10, c.darker(130));
        break;
    case 4:   // on/off switch
        Pen(p, outline);
        Brush(p, QColor(220, 220, 220));
        RoundedRect(p, QRectF(2.5, 4.5, 15, 7), 3.5);
        Brush(p, c);
        EllipseAt(p, 13.5, 8, 3, 3);
        break;
    case 5: Knob(p, c, 0); break;   // plus/minus 64
    case 6:                         // plus/minus 8192: a wheel
        Pen(p, outline);
        Brush(p, c);
        RoundedRect(p, QRectF(6.5, 1.5, 7, 13), 2);
        for (int y = 4; y <= 12; y += 2)
            Line(p, 7, y, 13, y);
        break;
    // Further numbers differ in the pointer's angle as well as the colour: 7 points 0.7 radians to
    // the left, 8 straight up, 9 to the right.
    default: Knob(p, c, (number - 8) * 0.7); break;
    }
}

QSize PictureSize(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Device:
    case PictureKind::GMDevice:
    case PictureKind::GSDevice:
    case PictureKind::WaveDevice: return {DeviceSymbolWidth, DeviceSymbolHeight};
    case PictureKind::Controller: return {ControllerSymbolWidth, ControllerSymbolHeight};
    // The three family kinds, Family, Drums and WaveFamily, share one size.
    default: return {FamilySymbolWidth, FamilySymbolHeight};
    }
}

void DrawPicture(TWOX_Canvas &p, const PictureName &name)
{
    switch (name.kind) {
    // Indexes without a check; the name must have come through ParseName.
    case PictureKind::Family: familyPainters[name.number](p, Accent(name.number)); break;
    case PictureKind::Drums: DrawDrums(p, name.number); break;
    case PictureKind::WaveFamily: WaveLine(p, Accent(name.number), false, name.number); break;
    case PictureKind::Controller: DrawController(p, name.number); break;
    default: DrawDevice(p, name.kind, name.number); break;
    }
}

// For callers that need the picture: a name without one throws EResNotFound, where HasSymbolBitmap
// just answers false.
PictureName Parsed(std::string_view name)
{
    const auto parsed = ParseName(name);
    if (!parsed)
        throw EResNotFound(std::string(name));
    return *parsed;
}

} // namespace

bool HasSymbolBitmap(std::string_view name)
{
    return ParseName(name).has_value();
}

QImage LoadSymbolBitmap(std::string_view name, int scale)
{
    // At scale 2 the same drawing is reduced half as much.
    const int s = scale <= 1 ? 1 : 2;
    // Pictures depend on name and scale only: each is drawn once. QImage
    // copies share their pixels.
    static std::mutex keptLock;
    static std::map<std::pair<std::string, int>, QImage, std::less<>> kept;
    // The key holds the reduced scale, so requests for 2 and 3 share one entry.
    std::pair<std::string, int> key{std::string(name), s};
    {
        // The lock covers only the lookup, so a slow drawing does not hold up threads that ask for
        // pictures already kept.
        const std::lock_guard lock(keptLock);
        if (const auto found = kept.find(key); found != kept.end())
            return found->second;
    }
    // Throws before anything is stored, so unknown names never enter the map.
    const PictureName picture = Parsed(name);
    // The drawing stays SymbolPictureScale times the design size in both cases: s doubles the
    // result and halves the reduction. SymbolPictureScale must therefore divide evenly by 2.
    QImage image = SupersampledPicture(PictureSize(picture.kind) * s, SymbolPictureScale / s,
                                       [&picture](TWOX_Canvas &canvas) { DrawPicture(canvas, picture); });
    // Tells Qt that s image pixels make one unit, so the double picture appears at the same size
    // with finer detail.
    image.setDevicePixelRatio(s);
    const std::lock_guard lock(keptLock);
    // Two threads may have drawn the same picture meanwhile. emplace leaves an existing entry
    // alone, and both images are alike.
    kept.emplace(std::move(key), image);
    return image;
}

// Paints straight onto the caller's canvas in enlarged units, neither reduced nor kept. The name
// is parsed first, so an unknown one throws before anything is drawn.
void DrawSymbolPicture(TWOX_Canvas &canvas, std::string_view name)
{
    DrawPicture(canvas, Parsed(name));
}
