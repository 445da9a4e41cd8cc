// Symbols that span from their tick to an end tick: lines, hairpins, octave
// lines, trills, arrows, brackets, dashed lines and the guitar techniques.
#include "engine/scorebase.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "song/events/graficcounter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

// Replaces the normal paint colour for an entry whose EditFlag is set.
constexpr uint32_t SpanMarkedColour = 0xFF0000;

// Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5 gives 2,
// 3.5 gives 4. Plain int32_t casts elsewhere truncate instead, so swapping one for the other moves
// symbols by a pixel.
int32_t SpanRound(double v)
{
    return int32_t(std::nearbyint(v));
}

// Where the slide label stands from the slide's start: beside the middle of
// the line, b units clear of it.
void SpanLabelOffset(int32_t sx, int32_t sy, int32_t ex, int32_t y2, double s, int32_t &dx, int32_t &dy)
{
    const int32_t b = int32_t(10 * s);
    const double hw = std::abs(sx - ex) / 2.0;
    const double hh = std::abs(y2 - sy) / 2.0;
    const bool right = sx < ex;
    const bool up = y2 < sy;
    // Both half extents must exceed b. This also keeps hh above zero for the division below; flat,
    // upright and very short lines take the simple placement at the end.
    if (b < hw && b < hh) {
        // The angle is measured from the vertical. From (0,100) to (60,20) at s = 1, hw is 30 and
        // hh 40, so px is 6, py 8 and half 5; the line rises to the right, which gives dx 24 and
        // dy -53.
        const double theta = std::atan(hw / hh);
        const double px = std::nearbyint(b * std::sin(theta));
        const double py = std::nearbyint(b * std::cos(theta));
        const int32_t half = b / 2;
        double rx, ry;
        if (right && up) {
            rx = hw - px;
            ry = -(hh + py + half);
        } else if (right) {
            rx = hw + px;
            ry = hh - py - half;
        } else if (up) {
            rx = -(hw + px);
            ry = -(hh - py);
        } else {
            rx = -(hw - px);
            ry = hh + py;
        }
        dx = SpanRound(rx);
        dy = SpanRound(ry);
        return;
    }
    // Halfway along in x. In y the label takes the level of the higher end for a line running
    // right, and of the lower end for one running left.
    dx = right ? SpanRound(hw) : -SpanRound(hw);
    dy = (right && !up) || (!right && up) ? 0 : y2 - sy;
}

// The state one span symbol is drawn with.
struct TSpanPainter {
    TWOX_Canvas &C;
    const TFontSetting &Symbols;   // the symbol music font
    uint32_t Colour;
    // Z sizes dashes, gaps and waves along the line; S sizes heights such as hooks and the arrow
    // head's half width.
    double Z;
    double S;
    // Pen width and dash thickness are passed in as at least 1, so thin lines stay visible at
    // small zooms.
    int32_t Lw;
    int32_t T;

    // Dashes from x1 to x2 at y; returns the x where the last dash ends.
    int32_t DrawDashedSpan(int32_t x1, int32_t y, int32_t x2, bool hook, bool hookUp, bool startGap)
    {
        C.SetPenWidth(Lw);
        C.SetPenColor(Colour);
        C.SetBrush(bsSolid, Colour);
        // The gap leaves room for a sign at the start. With a downward hook the same amount also
        // lifts the dashes above y; with an upward hook they stay at y.
        const int32_t g = startGap ? 24 : 0;
        const int32_t gap = int32_t(g * Z);
        const int32_t dashWidth = std::max<int32_t>(1, int32_t(15 * Z));
        // Below a zoom of 0.05 the dash pitch truncates to 0: draw with 1.
        const int32_t pitch = std::max<int32_t>(1, int32_t(20 * Z));
        // The loop draws n + 1 dashes, so the last may pass x2. At Z = 1 without a gap, 100 to 200
        // gives n = 5 and an end at 215; with the gap, n = 3 and the end is 199.
        int32_t n = ((x2 - x1) - gap) / pitch;
        const int32_t top = hookUp ? y : y - gap;
        int32_t start = x1 + gap;
        // When x2 lies at least one pitch left of the gapped start, the dashes still run
        // rightwards, from x2. A smaller shortfall truncates to n = 0 and draws a single dash.
        if (n < 0) {
            n = -n;
            start = x2 + gap;
        }
        int32_t end = start;
        for (int32_t i = 0; i <= n; ++i) {
            const int32_t left = start + i * pitch;
            C.FillRect(TRect{left, top, left + dashWidth, top + T});
            end = left + dashWidth;
        }
        if (hook) {
            // Screen y grows downwards, so an upward hook needs a negative height.
            const int32_t h = hookUp ? -int32_t(10 * S) : int32_t(10 * S);
            const int32_t hx = end - SpanRound(S);
            C.DrawLineWidth(hx, top + h, hx, top - SpanRound(S), Colour, SpanRound(3 * Z));
        }
        C.SetBrushStyle(bsClear);
        return end;
    }

    // The tip is at (x, y); the base lies l to its right for a head pointing left, and to its left
    // otherwise.
    void DrawSpanArrowHead(int32_t x, int32_t y, bool left)
    {
        C.SetBrush(bsSolid, Colour);
        C.SetPen(1, psSolid, Colour);
        const int32_t l = int32_t(20 * Z);
        const int32_t w = int32_t(7 * S);
        const int32_t bx = left ? x + l : x - l;
        const TPoint points[3] = {{x, y}, {bx, y - w}, {bx, y + w}};
        C.Polygon(points);
        C.SetBrushStyle(bsClear);
    }

    // n wave characters along a line from the start, rotated by the angle.
    void DrawWavySpan(int32_t x, int32_t y, int32_t length, int32_t angle)
    {
        const int32_t unit = SpanRound(16 * Z);
        // Small zooms round the unit to 0, which would divide by zero below.
        if (unit == 0)
            return;
        // Whole waves only: at Z = 1 a length of 100 gives 6 waves covering 96, and a length under
        // 16 draws nothing.
        const int32_t n = length / unit;
        if (n < 1)
            return;
        C.SetFontColor(Colour);
        C.TextOutRotated(x, y, Symbols.Name, std::string(size_t(n), 'v'),
                         std::max<int32_t>(1, int32_t(Symbols.Size * Symbols.Scale)), angle);
    }

    // A closed curve from the start to the end and back along the same
    // control points, stroked as short segments.
    void DrawBendCurve(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool rising)
    {
        // h takes the sign of the climb, so kx falls left of x1 both ways: climbing from y 100 to
        // 60 gives h = 10 and x1 - 10, dropping from 60 to 100 gives h = -10 and again x1 - 10.
        const int32_t h = SpanRound((y0 - y1) * std::sin(15 * std::numbers::pi / 180));
        const double kx = rising ? x1 - h : x1 + h;
        const double ky = y0;
        // Both inner control points of the cubic are (kx, ky), so the curve leaves its start level
        // and turns steeply towards its end.
        constexpr int Steps = 12;
        int32_t px = x0, py = y0;
        for (int i = 1; i <= Steps; ++i) {
            const double t = double(i) / Steps, u = 1 - t;
            const double bx = u * u * u * x0 + 3 * u * u * t * kx + 3 * u * t * t * kx + t * t * t * x1;
            const double by = u * u * u * y0 + 3 * u * u * t * ky + 3 * u * t * t * ky + t * t * t * y1;
            C.DrawLineWidth(px, py, SpanRound(bx), SpanRound(by), Colour, Lw);
            // The next segment starts at the rounded point where this one ended, so the pieces
            // join without gaps.
            px = SpanRound(bx);
            py = SpanRound(by);
        }
    }
};

} // namespace

// The start x comes from the caller, the end x from the bars of the current line. Painting also
// writes entry.Width, so the entry is changed by being drawn.
void TScoreBase::PaintSpanSymbol(TWOX_Canvas &canvas, int32_t lineX, int32_t startX, int32_t staffTop,
                                 int32_t tickOffset, TBarInfoObject &bar, TGraficCharCounter &entry, double scale,
                                 int32_t y, bool continued)
{
    TPaintScope scope(*this, canvas);
    (void)bar;
    const TBarInfoColl *bars = CurrentLine ? CurrentLine->Bars.get() : nullptr;
    if (!bars || bars->Count() == 0)
        return;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const double z = Zoom;
    const double s = scale;
    const uint32_t c = entry.EditFlag ? SpanMarkedColour : uint32_t(paintColors_[1]);
    const int32_t firstTick = bars->Bar(0)->StartTick;
    // The last tick inside the line, held at or above firstTick because std::clamp needs ordered
    // bounds.
    const int32_t lastTick = std::max(firstTick, bars->Bar(bars->Count() - 1)->EndTick() - 1);
    auto clampTickToLine = [&](int64_t tick) { return int32_t(std::clamp<int64_t>(tick, firstTick, lastTick)); };

    // INT32_MIN stands for no override: the entry's own height is used.
    const int32_t ownY = y != INT32_MIN ? y : entry.yPos;
    const int32_t sy = staffTop + int32_t(ownY * s);
    // Summed in 64 bits so that a long length cannot overflow before the clamp. On a line of ticks
    // 0 to 1535, a symbol at 1440 of length 384 would end at 1824 and is drawn to 1535.
    int32_t te = clampTickToLine(int64_t(entry.Tick) + entry.LengthT + tickOffset);
    canvas.SetFontSetting(PaintStyle().Fonts.Symbols);
    canvas.SetFontColor(c);
    canvas.SetPenColor(c);
    canvas.SetBrushStyle(bsClear);
    // The symbol glyphs stand on their y as the bar-symbol painters place them.
    canvas.SetTextAlign(taBaseline | taLeft);
    const int32_t lw = std::max<int32_t>(1, SpanRound((section ? section->LineW : 1.0) * z));
    TSpanPainter p{canvas, PaintStyle().Fonts.Symbols, c, z, s, lw, std::max<int32_t>(1, SpanRound(2 * z))};

    int32_t ex = lineX + int32_t(bars->TickToX(te) * z);
    const int32_t sx = startX + int32_t(entry.xDelta * z);
    // Width is kept in unscaled units and is negative when the end lies left of the start. The
    // lambda reads ex by reference, so it must be called again after ex changes.
    auto writeWidth = [&] { entry.Width = Scale2 != 0 ? int32_t((ex - sx) / Scale2) : ex - sx; };
    writeWidth();
    // Val2 is the vertical distance from start to end, positive downwards.
    const int32_t y2 = sy + int32_t(entry.Val2 * s);

    switch (entry.Char) {
    case 156:
    case 195:
    case 198:
    case 222:
    case 223:
        canvas.DrawLineWidth(sx, sy, ex, y2, c, lw);
        if (entry.Char == 198 || entry.Char == 222 || entry.Char == 223) {
            if (section) {
                canvas.SetFont(section->FSetFont,
                               SpanRound(section->FSetHigh * PaintStyle().Fonts.Symbols.Scale * s), c, section->FSetStyle);
                canvas.SetBkMode(bkTransparent);
            }
            if (entry.Char == 198) {
                canvas.SetTextAlign(sx < ex ? 30 : 6);
                int32_t dx = 0, dy = 0;
                SpanLabelOffset(sx, sy, ex, y2, s, dx, dy);
                canvas.TextOut(sx + dx, sy + dy, "SL");
            } else {
                // These letters stand at the start of the line, unlike the slide label, which is
                // placed beside its middle.
                canvas.TextOut(sx, sy, entry.Char == 222 ? "H" : "P");
            }
        }
        break;
    case 161:
    case 162: {
        // An end before the symbol's own tick would turn the hairpin round, so it is pulled to
        // that tick and the width stored anew.
        if (te < entry.Tick) {
            te = clampTickToLine(entry.Tick);
            ex = lineX + int32_t(bars->TickToX(te) * z);
            writeWidth();
        }
        // Half the opening: at s = 1 the open side is 30 high. 161 opens towards its end, 162
        // closes towards it.
        const int32_t d = int32_t(15 * s);
        if (entry.Char == 161) {
            canvas.DrawLineWidth(sx, sy, ex, sy + d, c, lw);
            canvas.DrawLineWidth(sx, sy, ex, sy - d, c, lw);
        } else {
            canvas.DrawLineWidth(sx, sy + d, ex, sy, c, lw);
            canvas.DrawLineWidth(sx, sy - d, ex, sy, c, lw);
        }
        break;
    }
    case 186:
    case 187:
        // The line reaches past its first chord's heads to its end hook.
        ex = std::max(ex, startX + int32_t(56 * z));
        canvas.SetBrushStyle(bsSolid);
        canvas.SetBkMode(bkTransparent);
        if (continued) {
            // "(8va)": the sign between brackets of the text font, as tall.
            const int32_t signWidth = canvas.TextWidth(entry.Char == 186 ? ";" : "<");
            const std::string face = section && !section->MFonts.empty() ? section->MFonts : "Times New Roman";
            canvas.SetFont(face, SpanRound(30 * s), c, 2);
            const int32_t bracket = canvas.TextWidth("(");
            const int32_t bracketY = sy - SpanRound((entry.Char == 186 ? 2 : 8) * s);
            canvas.TextOut(sx, bracketY, "(");
            canvas.TextOut(sx + bracket + signWidth, bracketY, ")");
            // The sign was measured in the symbol font, which must be back before it is drawn
            // between the brackets.
            canvas.SetFontSetting(PaintStyle().Fonts.Symbols);
            canvas.SetFontColor(c);
            canvas.TextOut(sx + bracket, sy, entry.Char == 186 ? ";" : "<");
            // The hook is drawn only when the unclamped end tick falls on this line. It points up
            // when the symbol stands lower than 60 units below the staff top, otherwise down.
            p.DrawDashedSpan(sx + 2 * bracket + int32_t(26 * z), sy, ex - int32_t(26 * z),
                             int64_t(entry.Tick) + entry.LengthT + tickOffset <= lastTick, ownY > 60, true);
            break;
        }
        canvas.TextOut(sx, sy, entry.Char == 186 ? ";" : "<");
        // A line running on into the next system ends open at this one's end.
        p.DrawDashedSpan(sx + int32_t(26 * z), sy, ex - int32_t(26 * z),
                         int64_t(entry.Tick) + entry.LengthT + tickOffset <= lastTick, ownY > 60, true);
        break;
    case 188: {
        const int32_t w = SpanRound(19 * z);
        // At zoom 1 a span of 200 gives 180 / 19 = 9, less 2, so 7 waves. Spans under 77 leave
        // none and take the short sign instead.
        const int32_t n = w > 0 ? ((ex - sx) - SpanRound(20 * z)) / w - 2 : 0;
        if (w > 0 && n > 0) {
            // The waves come before the "tr." because they need the symbol font and left alignment
            // that the text then replaces.
            canvas.TextOut(sx + SpanRound(26 * z), sy, std::string(size_t(n), 'v'));
            if (section)
                canvas.SetFont(section->MFonts, SpanRound(28 * s), c, 2);
            canvas.SetTextAlign(30);
            canvas.SetBkMode(bkTransparent);
            canvas.TextOut(sx + SpanRound(4 * z), sy, "tr.");
        } else {
            canvas.TextOut(sx, sy, "=v");
        }
        break;
    }
    case 189:
        canvas.DrawLineWidth(sx, sy, ex, sy, c, lw);
        p.DrawSpanArrowHead(ex, sy, sx >= ex);
        break;
    case 190:
        canvas.DrawLineWidth(sx, sy, ex, sy, c, lw);
        break;
    case 191:
        canvas.DrawLineWidth(sx, sy + int32_t(10 * s), sx, sy, c, lw);
        canvas.DrawLineWidth(sx, sy, ex, sy, c, lw);
        break;
    case 192:
        canvas.DrawLineWidth(sx, sy, ex, sy, c, lw);
        canvas.DrawLineWidth(ex, sy, ex, sy - int32_t(10 * s), c, lw);
        break;
    case 193:
        p.DrawDashedSpan(sx, sy, ex, false, false, false);
        break;
    case 194: {
        const int32_t last = p.DrawDashedSpan(sx, sy, ex, false, false, false);
        // Running right, the closing stroke stands where the last dash really ends, which may be
        // past ex. Running left, the returned x is the right end of the dashes, so ex is used.
        const int32_t e = sx < ex ? last : ex;
        canvas.DrawLineWidth(e, sy - int32_t(10 * s), e, sy + int32_t(7 * s), c, SpanRound(3 * z));
        break;
    }
    case 196:
    case 197:
        if (sx == ex) {
            // Starts at the lower end, since the text turned by 90 degrees runs upwards.
            p.DrawWavySpan(sx, std::max(sy, y2), std::abs(y2 - sy), 90);
        } else if (sy == y2) {
            p.DrawWavySpan(std::min(sx, ex), sy, std::abs(ex - sx), 0);
        } else {
            const double dx = std::abs(ex - sx), dy = std::abs(y2 - sy);
            // Both distances are non-zero here, so d can be divided by. With dx 30 and dy 40, d is
            // 50 and the angle truncates to 53 degrees.
            const double d = std::sqrt(dx * dx + dy * dy);
            const int32_t a = int32_t(std::asin(dy / d) * 180 / std::numbers::pi);
            const bool leftIsStart = sx < ex;
            // The text is laid from the left end whichever end is the start; the angle is positive
            // when the right end is higher.
            const int32_t lx = leftIsStart ? sx : ex, ly = leftIsStart ? sy : y2;
            const int32_t ry = leftIsStart ? y2 : sy;
            p.DrawWavySpan(lx, ly, int32_t(d), ry < ly ? a : -a);
        }
        break;
    default:
        if (entry.Char >= 200 && entry.Char <= 209) {
            const bool release = entry.Char >= 205;
            // The peak: at the end for a plain bend, halfway for a release, whose second half
            // mirrors the first. From 100 to 200 the peak is at 150 and the release ends at 2 *
            // 150 - 100 = 200.
            const int32_t x = release ? sx + (ex - sx) / 2 : ex;
            const int32_t ty = sy - SpanRound(40 * z);
            canvas.SetPenWidth(lw);
            canvas.SetFontSetting(PaintStyle().Fonts.Notes);
            canvas.SetFontColor(c);
            canvas.SetTextAlign(30);
            canvas.SetBkMode(bkTransparent);
            canvas.TextOut(x, ty, "/");
            if (release)
                canvas.TextOut(2 * x - sx, sy, ".");
            static const char *const labels[5] = {"+", ",", "-", "full", "-,"};
            // Both groups of five share the labels: 203 and 208 give 3, the word "full", which
            // takes the tablature font when there is a section. The others are characters of the
            // notes font.
            const int k = (entry.Char - 200) % 5;
            if (k == 3 && section)
                canvas.SetFont(section->TABFontName, int32_t(section->TABHigh * z), c, section->TABStyle);
            canvas.TextOut(x, ty - SpanRound(3 * z), labels[k]);
            // Ends just short of the peak, by one unit in x and 3.75 in y, where the "/" glyph was
            // drawn.
            p.DrawBendCurve(sx, sy, x - SpanRound(z), ty + SpanRound(3.75 * z), true);
            if (release)
                p.DrawBendCurve(x, ty, 2 * x - sx - SpanRound(z), sy - SpanRound(3.75 * z), false);
        }
        break;
    }
}
