/*
 * Draws the italic "3" of a triplet and the bracket around it. One painter fits the bracket to the
 * stem ends of a beamed group, so it may slope or lie flat; the other puts it at fixed distances
 * from a staff reference. Both first clamp the stem range to 1..16, because it indexes the stem
 * arrays, then work out zoomed coordinates, draw the lines and leave the number to DrawNumber.
 * Nothing is kept between calls.
 */
#include "render/triplets.h"

#include "foundation/fontsetting.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"

#include <algorithm>

namespace {

bool Counts(const TStemGroupRec &group, int32_t stem)
{
    return group.StemMark[size_t(stem)] == 2 || group.StemMark[size_t(stem)] == 6;
}

void DrawNumber(TWOX_Canvas &surface, int32_t x, int32_t y, std::string_view face, double z, uint32_t colour)
{
    surface.SetFontDefaultCharset(face, RoundUnits(28 * z), colour, fsItalic);
    surface.SetBkMode(bkTransparent);
    // With centred, baseline text, x is the middle of the digit and y the line it stands on, so
    // callers pass the bracket's middle.
    surface.SetTextAlign(taBaseline | taCenter);
    surface.TextOut(x, y, "3");
}

}  // namespace

void PaintBeamedTriplet(TWOX_Canvas &surface, int32_t staffTop, int32_t staffBottom, const TStemGroupRec &group,
                        int32_t firstStem, int32_t lastStem, bool swapDirection, uint8_t staffType, double zoom,
                        std::string_view face, uint32_t colour, const TScoreLineWidths &widths)
{
    const double z = zoom;
    firstStem = std::clamp(firstStem, 1, 16);
    lastStem = std::clamp(lastStem, firstStem, 16);
    const int32_t lw = RoundUnits(widths.Stem * z);
    const int32_t h = RoundUnits(10 * z);
    int32_t P = staffTop - RoundUnits(20 * z);
    int32_t Q = P;
    int32_t M = P;
    bool up = true;
    bool started = false;
    for (int32_t i = firstStem; i <= lastStem; ++i) {
        if (!Counts(group, i))
            continue;
        const size_t s = size_t(i);
        if (!started) {
            started = true;
            // The first counting stem settles the side for the whole bracket; later stems of the
            // other direction only change how their own level is measured.
            up = IsStemUp(group.StemDirection[s]) != swapDirection;
            P = Q = M = up ? staffTop - RoundUnits(20 * z) : staffBottom + RoundUnits(20 * z);
        }
        const bool stemUp = IsStemUp(group.StemDirection[s]);
        int32_t line;
        if (up)
            line = stemUp ? group.StemEndY[s] - RoundUnits(20 * z) : group.StemStartY[s] - RoundUnits(30 * z);
        else
            line = stemUp ? group.StemStartY[s] + RoundUnits(30 * z) : group.StemEndY[s] + RoundUnits(20 * z);
        // P and Q are the levels at the left and right end. An end stem that doesn't count keeps
        // the level taken from the staff edge.
        if (i == firstStem)
            P = line;
        // M is the outermost level of the inner stems. Only mark 2 moves it, and it starts at the
        // staff level, so the staff takes part even when no inner stem does.
        if (i == lastStem)
            Q = line;
        else if (i != firstStem && group.StemMark[s] == 2 && (up ? line < M : line > M))
            M = line;
    }
    const size_t f = size_t(firstStem);
    const size_t l = size_t(lastStem);
    int32_t L = group.StemX[f];
    if (Counts(group, firstStem) && up && IsStemUp(group.StemDirection[f]))
        L += RoundUnits(27 * z);
    int32_t R = group.StemX[l] + RoundUnits(27 * z);
    if (!up && Counts(group, lastStem) && (group.StemDirection[l] == 2 || group.StemDirection[l] == 4))
        R = group.StemX[l];

    bool innerInside;
    // y grows downwards. A slope is allowed only while M stays within the outer end: above the
    // group with P = 100 and Q = 90, M = 95 may slope but M = 85 makes the bracket flat.
    if (up)
        innerInside = P > Q ? !(M < Q) : M > P;
    else
        innerInside = P > Q ? M < P : M < Q;
    const bool sloped = P != Q && !group.FlatBeam && group.LastStem >= 3 && innerInside && staffType != 8;
    // Each half line stops 20 units short of the middle to leave room for the digit. At zoom 1
    // with L = 100 and R = 200, g is 30: the lines run 100..130 and 170..200.
    const int32_t g = (R - L) / 2 - RoundUnits(20 * z);
    const int32_t numberX = L + (R - L) / 2 + RoundUnits(3 * z);
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        surface.DrawLineWidth(x1, y1, x2, y2, colour, lw);
    };

    int32_t E;
    if (!sloped) {
        E = up ? std::min({P, M, Q}) : std::max({P, M, Q});
        if (!up)
            E += RoundUnits(3 * z);
        const int32_t hookEnd = up ? E + h : E - h;
        line(L, E, L, hookEnd);
        line(R, E, R, hookEnd);
        line(L, E, L + g, E);
        line(R - g, E, R, E);
    } else {
        if (up) {
            // The ends may differ by h at most. The end nearer the notes is moved outwards, never
            // the other one inwards: above the group, P = 120 and Q = 100 become 110 and 100 at
            // zoom 1.
            if (P - Q > h)
                P = Q + h;
            if (Q - P > h)
                Q = P + h;
        } else {
            if (Q - P > h)
                P = Q - h;
            if (P - Q > h)
                Q = P - h;
        }
        line(L, P, L, P + h);
        line(R, Q, R, Q + h);
        // Below the group the line joins the lower ends of the hooks, so both levels move down by
        // h after the hooks are drawn.
        if (!up) {
            P += h;
            Q += h;
        }
        E = P + RoundUnits((Q - P) / 2.0);
        const int32_t w = R - L;
        // The rise over one half line, so both halves lie on one slope: P = 100, Q = 110, w = 100
        // and g = 30 give 3. The test on w avoids a division by zero when both ends share one x.
        const int32_t dy = w > 0 ? RoundUnits(double(Q - P) / w * g) : (Q - P) * g;
        line(L, P, L + g, P + dy);
        line(R - g, Q - dy, R, Q);
    }
    DrawNumber(surface, numberX, E + RoundUnits(12 * z), face, z, colour);
}

void PaintTripletBracket(TWOX_Canvas &surface, int32_t y, const TStemGroupRec &group, int32_t firstStem,
                         int32_t lastStem, uint8_t direction, int32_t lineCount, double zoom, bool withBracket,
                         std::string_view face, uint32_t colour, const TScoreLineWidths &widths)
{
    const double z = zoom;
    firstStem = std::clamp(firstStem, 1, 16);
    lastStem = std::clamp(lastStem, firstStem, 16);
    const bool up = IsStemUp(direction);
    int32_t v, y1, yn, L, R;
    if (up) {
        v = y - TruncUnits(49 * z);
        y1 = v - TruncUnits(10 * z);
        yn = v - TruncUnits(z);
        L = group.StemX[size_t(firstStem)] + TruncUnits(19 * z);
        R = group.StemX[size_t(lastStem)] + TruncUnits(22 * z);
    } else {
        // For five lines at zoom 1 the hooks start at y + 154, the bracket line lies at y + 166
        // and the digit stands on y + 175.
        v = y + TruncUnits((25 * lineCount + 29) * z);
        y1 = v + TruncUnits(12 * z);
        yn = v + TruncUnits(21 * z);
        L = group.StemX[size_t(firstStem)] + TruncUnits(9 * z);
        R = group.StemX[size_t(lastStem)] + TruncUnits(9 * z);
    }
    const int32_t numberX = L + (R - L) / 2;
    if (withBracket) {
        if (up)
            yn += RoundUnits(3 * z);
        const int32_t lw = RoundUnits(widths.Stem * z);
        surface.DrawLineWidth(L, y1, L, v, colour, lw);
        surface.DrawLineWidth(R, v, R, y1, colour, lw);
        const int32_t g = (R - L) / 2 - RoundUnits(20 * z);
        surface.DrawLineWidth(L, y1, L + g, y1, colour, lw);
        surface.DrawLineWidth(R - g, y1, R, y1, colour, lw);
    }
    surface.SetBrushStyle(bsSolid);
    DrawNumber(surface, numberX, yn, face, z, colour);
}
