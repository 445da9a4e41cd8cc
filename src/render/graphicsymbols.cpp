/*
 * Paints one symbol entry per call, choosing the figure by the entry's character code. The general
 * painter loads font, pen and colours onto the canvas, works out the scaled anchor and passes
 * everything to a short-lived helper struct, whose Draw picks a figure. Figures are polygons,
 * lines or glyphs, and several of them change the canvas font, brush or alignment without
 * restoring it. Fingerings take a separate path that turns the code into a single character and
 * needs no helper.
 */
#include "render/graphicsymbols.h"

#include "platform/canvas/canvas.h"
#include "render/scorelines.h"
#include "render/scorefonts.h"
#include "song/events/graficcounter.h"

#include <string>

namespace {

// The high byte holds blue in this colour format.
constexpr uint32_t MarkedColour = 0xFF0000;
constexpr uint32_t BoxGrey = 0xC0C0C0;

// Takes no zoom, unlike the sizes in PaintFingeringSymbol.
int32_t SmallMainFontSize()
{
    return RoundUnits(MainMusicFont.Size * MainMusicFont.Scale * 0.7);
}

// Bundles the state of one paint call. It is filled by position in PaintGraficSymbol, so the order
// of the fields must match that list. The references are only borrowed for the length of the call.
struct SymbolPainter {
    TWOX_Canvas &c;
    const TGraficCharCounter &e;
    const TFontSetting &font;
    double E;      // zoom
    // Equal to the zoom, or 0.7 of it on a small staff.
    double J;      // size scale
    bool small;
    bool marked;
    uint32_t colour;
    int32_t Y;     // the plain y, without yPos
    // N and K are the anchor in pixels, with the entry's own offset included. At zoom 2 on a small
    // staff, offsets of 10 and 10 move N by 20 but K by 14, because only the vertical one uses J.
    int32_t N;
    int32_t K;

    void Text(int32_t x, int32_t y, std::string_view text) { c.TextOut(x, y, text); }
    void Chr(int32_t x, int32_t y) { c.TextOut(x, y, std::string(1, char(e.Char))); }

    void Disc(int32_t cx, int32_t cy, int32_t r)
    {
        c.SetBrush(bsSolid, colour);
        c.Circle(cx, cy, r);
    }

    // Figure A: the one-bar repeat sign.
    void OneBarRepeat()
    {
        // The scale is the plain zoom, without the small staff's 0.7.
        const double s = E;
        auto o = [&](double k) { return RoundUnits(s * k); };
        c.SetBrush(bsSolid, colour);
        // A slanted bar 10 units wide that rises 40 units over a run of 30, with one dot above it
        // on the left and one below it on the right.
        const TPoint slash[] = {{N, K}, {N + o(10), K}, {N + o(40), K - o(40)}, {N + o(30), K - o(40)}};
        c.Polygon(slash);
        Disc(N + o(4), K - o(30), o(6.25));
        Disc(N + o(36), K - o(10), o(6.25));
    }

    // Figure B: the left half of a two-bar repeat sign, ending at L + 30s.
    void TwoBarRepeatLeft()
    {
        const double s = E;
        auto o = [&](double k) { return RoundUnits(s * k); };
        const int32_t L = N - o(39);
        c.SetPenColor(colour);
        c.SetBrush(bsSolid, colour);
        // The first slash is cut off upright at L + 30, where its lower edge has climbed 26.6
        // units; the triangle in TwoBarRepeatRight supplies the missing top. The second slash
        // starts 20 units further right and is cut at 13.2 in the same way, so the cut heights in
        // both methods must change together.
        const TPoint first[] = {{L, K}, {L + o(10), K}, {L + o(30), K - o(26.6)}, {L + o(30), K - o(40)}};
        c.Polygon(first);
        Disc(L + o(4), K - o(30), o(6.25));
        const int32_t M = L + o(20);
        const TPoint second[] = {{M, K}, {M + o(10), K}, {M + o(10), K - o(13.2)}};
        c.Polygon(second);
    }

    // Figure C: the right half, starting at N.
    void TwoBarRepeatRight()
    {
        const double s = E;
        auto o = [&](double k) { return RoundUnits(s * k); };
        c.SetBrush(bsSolid, colour);
        const TPoint first[] = {{N, K - o(26.6)}, {N + o(10), K - o(40)}, {N, K - o(40)}};
        c.Polygon(first);
        const TPoint second[] = {{N, K}, {N + o(30), K - o(40)}, {N + o(20), K - o(40)}, {N, K - o(13.2)}};
        c.Polygon(second);
        Disc(N + o(26), K - o(10), o(6.25));
    }

    // Figure D: a dynamic mark in the main music font, on a baseline low
    // enough that the ascender of an f keeps clear of the staff line above.
    void Dynamic()
    {
        static const char *const texts[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "sf"};
        static const int32_t dx[] = {16, 16, 16, 10, 10, 21, 21, 21, 13};
        static const int32_t dy[] = {6, 6, 6, 6, 6, 5, 6, 6, 6};
        // Valid only for codes 139..147, which Draw checks first. Code 143 gives index 4, "mf",
        // drawn at zoom 1 on a normal staff 10 right of N and 6 above K.
        const int i = e.Char - 139;
        c.SetFontSetting(MainMusicFont);
        // Loading the main font has replaced the size set by PaintGraficSymbol, so the small size
        // is set again.
        if (small)
            c.SetFontSize(SmallMainFontSize());
        c.SetFontColor(colour);
        Text(N + TruncUnits(dx[i] * E), K - TruncUnits(dy[i] * J), texts[i]);
    }

    // Figure E: an arrowhead with its tip at (X, Y).
    void Arrowhead(int32_t X, int32_t Y, bool down)
    {
        const int32_t d = TruncUnits(10 * J);
        // The barbs lie 20 units behind the tip and the notch between them 18. For a downward
        // head, behind means above, hence the minus.
        const int32_t ey = down ? -TruncUnits(20 * J) : TruncUnits(20 * J);
        const int32_t t = down ? -TruncUnits(18 * J) : TruncUnits(18 * J);
        c.SetBrush(bsSolid, colour);
        const TPoint head[] = {{X, Y}, {X + d, Y + ey}, {X, Y + t}, {X - d, Y + ey}, {X, Y}};
        c.Polygon(head);
        // Leaves the brush clear, so a later filled figure must set its own.
        c.SetBrushStyle(bsClear);
    }

    // Figure F: a wavy line of "v" glyphs turned by angle.
    void WavyLine(int32_t X, int32_t Y, int32_t length, int32_t angle, bool nearestCount)
    {
        c.SetFontColor(colour);
        // Each glyph is taken as 17 units long. A length of 50 at scale 1 gives 2 glyphs when cut,
        // or 3 when rounded to the nearest count. A tiny scale can round n to 0, which must not
        // reach the division.
        const int32_t n = RoundUnits(17 * J);
        if (n <= 0)
            return;
        const int32_t count = nearestCount ? RoundUnits(double(length) / n) : length / n;
        if (count <= 0)
            return;
        const int32_t height = small ? SmallMainFontSize() : font.Size;
        c.TextOutRotated(X, Y, font.Name, std::string(size_t(count), 'v'), height, angle);
    }

    // A length below 1 runs upwards from K, turned by 90 degrees; otherwise the wave runs down at
    // 270. The length is negated for the upward case because WavyLine draws nothing for a negative
    // one. The arrowhead sits at the far end and points away from K.
    void Arpeggio(bool arrow)
    {
        const int32_t length = TruncUnits(e.LengthT * J);
        if (arrow)
            Arrowhead(N, K + length, e.LengthT >= 1);
        if (e.LengthT < 1)
            WavyLine(N + TruncUnits(6 * E), K, -length, 90, arrow);
        else
            WavyLine(N - TruncUnits(4 * E), K, length, 270, arrow);
    }

    // The sign of hook picks the side: positive turns both ends to the right, negative to the
    // left. A negative length puts the second end above K.
    void Bracket(int32_t hook)
    {
        const int32_t bottom = K + TruncUnits(e.LengthT * J);
        c.MoveTo(N + hook, K);
        c.LineTo(N, K);
        c.LineTo(N, bottom);
        c.LineTo(N + hook, bottom);
    }

    // For values 112..127 the four low bits of the value switch the dots: 1 the top, 2 the bottom,
    // 4 the middle and 8 the pair at the sides. 125 is 112 + 8 + 4 + 1, so it shows the pair, the
    // middle and the top but no bottom dot.
    void RegisterSymbol()
    {
        Text(N, K, "q");
        const int32_t v = e.Val2;
        const std::string dot = "r";
        if (v >= 113 && v <= 127 && v % 2 == 1)
            Text(N, K, dot);
        if (v > 119) {
            Text(N - RoundUnits(16 * J), K + RoundUnits(19 * J), dot);
            Text(N + RoundUnits(16 * J), K + RoundUnits(19 * J), dot);
        }
        if ((v >= 116 && v <= 119) || (v >= 124 && v <= 127))
            Text(N, K + RoundUnits(19 * J), dot);
        switch (v) {
        case 114: case 115: case 118: case 119: case 122: case 123: case 126: case 127:
            Text(N, K + RoundUnits(38 * J), dot);
            break;
        default:
            break;
        }
    }

    void ClefChange(std::string_view clef, int32_t dy)
    {
        c.SetFontName(MainMusicFont.Name);
        // Takes 0.7 of whatever size the canvas has at this point, so it relies on the size set
        // before Draw.
        c.SetFontSize(RoundUnits(c.GetFontSize() * 0.7));
        // The plain y: the entry's yPos does not apply.
        Text(N - TruncUnits(45 * J), Y + TruncUnits(dy * J), clef);
    }

    void Draw()
    {
        const uint8_t code = e.Char;
        // Dynamics are taken out before the switch because their codes index the tables in
        // Dynamic.
        if (code >= 139 && code <= 147) {
            Dynamic();
            return;
        }
        switch (code) {
        case 32: RegisterSymbol(); break;
        case 74:
            c.SetTextAlign(taBaseline | taCenter);
            Chr(N, K);
            break;
        case 84: case 85: c.SetFontSize(RoundUnits(e.Data * J * font.Scale)); break;
        case 100: case 101: c.SetTextAlign(taBaseline | taRight); break;
        case 110: case 111: case 240: Chr(N + TruncUnits(22 * E), K - TruncUnits(9 * J)); break;
        case 113: OneBarRepeat(); break;
        case 114: TwoBarRepeatLeft(); break;
        case 115:
            c.SetTextAlign(taBaseline | taLeft);
            Chr(N, K);
            break;
        case 154: TwoBarRepeatRight(); break;
        case 155:
            // Marking colours only the outline; the fill stays grey.
            c.SetPenColor(marked ? colour : BoxGrey);
            c.SetBrush(bsSolid, BoxGrey);
            c.Rectangle(N, K, N + RoundUnits(e.LengthT * J), K + RoundUnits(20 * J));
            break;
        case 157: ClefChange("=", 60); break;
        case 158: ClefChange("<", 55); break;
        case 159: break;
        case 161: case 162: Chr(N - TruncUnits(13 * E), K + TruncUnits(18 * J)); break;
        case 180: {
            const int32_t end = K + TruncUnits(e.LengthT * J);
            c.MoveTo(N, K);
            c.LineTo(N, end);
            // Drawn after the shaft, with its tip on the shaft's end, pointing down for lengths of
            // 1 or more and up otherwise.
            Arrowhead(N, end, e.LengthT >= 1);
            break;
        }
        case 181: Arpeggio(true); break;
        case 182:
            c.MoveTo(N, K);
            c.LineTo(N, K + TruncUnits(e.LengthT * J));
            break;
        case 183: Arpeggio(false); break;
        case 184: Bracket(TruncUnits(10 * E)); break;
        case 185: Bracket(-TruncUnits(10 * E)); break;
        default: Chr(N, K); break;
        }
    }
};

}  // namespace

void PaintGraficSymbol(TWOX_Canvas &surface, const TGraficCharCounter &entry, bool marked, const TFontSetting &font,
                       int32_t x, int32_t y, double zoom, bool smallStaff, uint32_t colour)
{
    surface.SetFontSetting(font);
    double J = zoom;
    if (smallStaff) {
        surface.SetFontSize(SmallMainFontSize());
        J = 0.7 * zoom;
    }
    // Comes before the background mode, since a brush change makes text opaque again.
    surface.SetBrushStyle(bsSolid);
    surface.SetBkMode(bkTransparent);
    const uint32_t c = marked ? MarkedColour : colour;
    surface.SetPenColor(c);
    surface.SetFontColor(c);
    surface.SetPenWidth(RoundUnits(zoom));
    SymbolPainter painter{surface, entry, font, zoom, J, smallStaff, marked, c, y,
                    x + TruncUnits(entry.xDelta * zoom), y + TruncUnits(entry.yPos * J)};
    painter.Draw();
}

// Codes outside the three ranges return before the canvas is touched. Code 166 gives "3", 213
// gives "R" and 228 gives "3" again, this time without a circle.
void PaintFingeringSymbol(TWOX_Canvas &surface, const TGraficCharCounter &entry, bool marked, std::string_view face,
                          uint8_t style, int32_t size, int32_t x, int32_t y, double zoom, bool smallStaff,
                          uint32_t colour)
{
    static const char Letters[] = "+OSRLpimaq";
    const uint8_t code = entry.Char;
    std::string text;
    if (code >= 163 && code <= 172)
        text = std::string(1, char('0' + code - 163));
    else if (code >= 210 && code <= 219)
        text = std::string(1, Letters[code - 210]);
    else if (code >= 225 && code <= 234)
        text = std::string(1, char('0' + code - 225));
    else
        return;
    const double J = smallStaff ? 0.7 * zoom : zoom;
    const int32_t N = x + TruncUnits(entry.xDelta * zoom);
    const int32_t K = y + TruncUnits(entry.yPos * J);
    const uint32_t c = marked ? MarkedColour : colour;
    // Keeps the digit's background from covering the circle drawn under it.
    surface.SetBkMode(bkTransparent);
    surface.SetFontColor(c);
    // Only 163..172 can still be this low here, because the lower codes have returned.
    if (code <= 172) {
        // The circle of a string number.
        surface.SetFontName(SymbolMusicFont.Name);
        surface.SetFontStyle(0);
        surface.SetFontSize(RoundUnits(size * SymbolMusicFont.Scale * J));
        surface.TextOut(N, K, "?");
    }
    // Set after the circle, which needs the symbol font and no style; the text also uses the main
    // font's scale instead of the symbol font's.
    surface.SetFontName(face);
    surface.SetFontStyle(style);
    surface.SetFontSize(RoundUnits(size * MainMusicFont.Scale * J));
    surface.TextOut(N, K, text);
}
