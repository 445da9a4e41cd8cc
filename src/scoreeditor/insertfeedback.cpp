/*
 * Draws at the pointer a preview of what the insert or text tool would place, scaled by one
 * factor. PaintInsertFeedback asks InsertFeedbackShows whether there is anything to show, then
 * picks a painter by work mode and insert mode. The painters share a TFeedbackPen, which carries
 * canvas, scale, colour and a vertical glyph shift; a macro draws itself without it. Font and
 * alignment are canvas state, so the order of font changes and glyphs matters, and helpers called
 * in mid-drawing set the main font again before they return.
 */
#include "scoreeditor/insertfeedback.h"

#include "notation/macro.h"
#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "scoreeditor/editortools.h"

#include <cmath>
#include <initializer_list>

namespace {

// Made for one paint call and holding the canvas by reference. Offsets are written in unscaled
// units and go through T or R before they reach the canvas.
struct TFeedbackPen {
    TWOX_Canvas &C;
    double S;
    uint32_t Colour;
    // The note picture's positions are those of glyph tops at the original
    // faces' ascent; the program's faces are placed by their baseline,
    // 112 units below the top, so that the head stands on the pointer's step.
    int32_t GlyphDy = 0;
    // T cuts toward zero and R rounds to the nearest: at scale 0.25, T(7) is 1 and R(7) is 2.
    // Swapping one for the other moves parts by a pixel.
    int32_t T(double k) const { return int32_t(std::trunc(k * S)); }
    int32_t R(double k) const { return int32_t(std::nearbyint(k * S)); }
    void Font(const TFontSetting &setting, uint16_t align)
    {
        // The colour is replaced in a copy, so the caller's font setting can be used again.
        TFontSetting f = setting;
        f.Color = Colour;
        C.SetFontSetting(f);
        C.SetTextAlign(align);
    }
    // A small scale can bring the size down to 0, so at least 1 is asked for.
    void Face(const std::string &face, int32_t size, uint8_t style) { C.SetFont(face, std::max(1, size), Colour, style); }
    // Codes are single bytes of a symbol font; the cast through uint8_t lets those above 127, such
    // as 226, pass. GlyphDy applies here but not to Text.
    void Glyph(int32_t x, int32_t y, int code) { C.TextOut(x, y + GlyphDy, std::string(1, char(uint8_t(code)))); }
    void Text(int32_t x, int32_t y, const std::string &text) { C.TextOut(x, y, text); }
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        C.MoveTo(x0, y0);
        C.LineTo(x1, y1);
    }
    // The path is left open; Box closes its outline by repeating the first corner.
    void Poly(std::initializer_list<std::pair<int32_t, int32_t>> points)
    {
        bool first = true;
        for (const auto &[x, y] : points) {
            if (first)
                C.MoveTo(x, y);
            else
                C.LineTo(x, y);
            first = false;
        }
    }
    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}); }
};

TMusicFonts FeedbackFonts(double s)
{
    return MusicFontsFor(43, 115, 96, s);
}

// Codes 18 to 22 share two glyphs with their own offsets, 'W' for 22 and 'V' for the others. Any
// other code is shifted by 68, so code 1 draws character 69, 'E'. The offsets count on the GlyphDy
// set by FeedbackNote.
void FeedbackArticulation(TFeedbackPen &p, const TMusicFonts &fonts, int32_t x, int32_t y, bool up, int code)
{
    p.Font(fonts.Notes, taBaseline);
    if (code >= 18 && code <= 22) {
        const int glyph = code == 22 ? 'W' : 'V';
        if (up)
            p.Glyph(x - p.T(8), y - p.T(100), glyph);
        else
            p.Glyph(x - p.T(24), y - p.T(25), glyph);
    } else if (up) {
        p.Glyph(x - p.T(16), y - p.T(20), code + 68);
    } else {
        p.Glyph(x - p.T(16), y - p.T(85), code + 68);
    }
    // FeedbackNote goes on with glyphs of the main font after this call.
    p.Font(fonts.Main, taBaseline);
}

void FeedbackGrace(TFeedbackPen &p, const TMusicFonts &fonts, int32_t x, int32_t y, int kind, int tool)
{
    // Keeps the table index within 1 to 23; row 0 only fills the place of no grace.
    if (kind <= 0 || kind > 23)
        return;
    p.Font(fonts.Notes, taBaseline);
    // These are the tools for which FeedbackNote also adds the 'c' glyph; their grace stands 12
    // units further right.
    if (tool == 3 || tool == 6 || tool == 9 || tool == 12)
        x += p.R(12);
    const int32_t x0 = x - p.R(80), y0 = y - p.R(50);
    struct TGrace {
        int Glyph;
        int Dx, Dy;
    };
    static constexpr TGrace table[24] = {
        {0, 0, 0},       {'Y', 26, 8},    {'Z', 26, -18},  {'[', 100, 8},   {'Y', 100, -18}, {92, 26, 10},
        {']', 26, -18},  {']', 100, 10},  {92, 100, -18},  {96, 4, 0},      {'a', 4, 0},     {'b', 4, 0},
        {'c', 4, 0},     {'d', 4, -26},   {'e', 4, -26},   {'f', 4, -26},   {'g', 4, -26},   {'^', 20, 8},
        {'_', 20, -18},  {'_', 100, 8},   {'^', 100, -18}, {'h', 4, -16},   {'i', 4, -16},   {'j', -14, -16},
    };
    const TGrace &g = table[kind];
    // Kind 2 at scale 0.5, without the extra shift, draws 'Z' at x - 40 + 13 and y - 25 - 9,
    // before GlyphDy is added.
    p.Glyph(x0 + (g.Dx < 0 ? -p.T(-g.Dx) : p.T(g.Dx)), y0 + (g.Dy < 0 ? -p.T(-g.Dy) : p.T(g.Dy)), g.Glyph);
    p.Font(fonts.Main, taBaseline);
}

// Tools 0 to 2 draw one sign, with 'c' for tool 1, and return before head, stem and grace. The
// others build the note from head, stem, articulation, grace, 'c', flag and '3'.
void FeedbackNote(TFeedbackPen &p, const TInsertFeedbackTool &tool, int32_t x, int32_t y)
{
    const TMusicFonts fonts = FeedbackFonts(p.S);
    p.Font(fonts.Main, taBaseline);
    // Stays in force for each glyph below, also in the articulation and grace helpers, until the
    // '3' clears it.
    p.GlyphDy = p.T(112);
    const int t = tool.NoteTool;
    if (t <= 2) {
        p.Glyph(x - p.T(20), y - p.T(103), 'C');
        if (t == 1)
            p.Glyph(x + p.T(9), y - p.T(98), 'c');
        if (tool.Articulation != 0)
            FeedbackArticulation(p, fonts, x, y, false, tool.Articulation);
        return;
    }
    static constexpr char heads[11] = {'E', 'Q', 'O', 'P', 'T', 'S', 'R', 'N', 'U', 'V', 'W'};
    // A head number above 10 falls back to head 0.
    const int head = tool.NoteHead <= 10 ? tool.NoteHead : 0;
    int glyph = heads[head];
    // Head 7 has two pictures: 'N' for tools 3 to 5 and 'M' from tool 6 on.
    if (head == 7 && t >= 6)
        glyph = 'M';
    p.Glyph(x - p.T(16), y - (head == 0 ? p.T(102) : p.T(108)), glyph);
    // Voices 1 and 3 get the stem down, 0, 2 and 9 the stem up, and any other voice none.
    const bool down = tool.Voice == 1 || tool.Voice == 3;
    const bool up = tool.Voice == 0 || tool.Voice == 2 || tool.Voice == 9;
    p.C.SetPen(1, psSolid, p.Colour);
    if (up)
        p.Line(x + p.T(10), y - p.T(5), x + p.T(10), y - p.T(70));
    else if (down)
        p.Line(x - p.T(14), y + p.T(5), x - p.T(14), y + p.T(50));
    if (tool.Articulation != 0)
        FeedbackArticulation(p, fonts, x, y, up, tool.Articulation);
    if (tool.GraceKind != 0)
        FeedbackGrace(p, fonts, x, y, tool.GraceKind, t);
    if (t == 3 || t == 6 || t == 9 || t == 12)
        p.Glyph(x + p.T(6), y - p.T(93), 'c');
    // The first glyph goes with a stem down, the second with the other voices. Tools 3 to 8 leave
    // both at 0 and get no flag; tool 10 gets 'i' or 'd'.
    int first = 0, second = 0;
    if (t >= 9 && t <= 11)
        first = 'i', second = 'd';
    else if (t >= 12 && t <= 14)
        first = 'j', second = 'e';
    else if (t >= 15)
        first = 'k', second = 'g';
    if (first) {
        if (down)
            p.Glyph(x - p.T(14), y - p.T(24), first);
        else
            p.Glyph(x + p.T(10), y - p.T(118), second);
    }
    // Comes last because it changes both font and GlyphDy. The text face needs no glyph shift; its
    // baseline is lowered by its own size instead, so at scale 0.5 it lands at y - 55 + 14.
    if (t == 4 || t == 7 || t == 10 || t == 13) {
        p.Face(tool.TextFontFace, p.R(28), fsItalic);
        p.GlyphDy = 0;
        p.Glyph(x + p.T(10), y - p.T(110) + p.R(28), '3');
    }
}

void FeedbackFinger(TFeedbackPen &p, int32_t x, int32_t y, int param)
{
    // The low four bits each add 'r' marks over the base glyph 'q'. Param 117 gives 5, bits 1 and
    // 4: one mark at y and one 19 units further; bit 8 adds a pair to the left and right at that
    // height.
    const int n = param - 112;
    p.Glyph(x, y, 'q');
    if (n & 1)
        p.Glyph(x, y, 'r');
    if (n & 8) {
        p.Glyph(x - p.R(16), y + p.R(19), 'r');
        p.Glyph(x + p.R(16), y + p.R(19), 'r');
    }
    if (n & 4)
        p.Glyph(x, y + p.R(19), 'r');
    if (n & 2)
        p.Glyph(x, y + p.R(38), 'r');
}

// GlyphDy stays 0 here, so the offsets are those of the baseline. Code 32 is composed from param
// bits, 126 to 160 are mostly lines, and the rest are single glyphs.
void FeedbackSymbol(TFeedbackPen &p, const TInsertFeedbackTool &tool, int32_t x, int32_t y)
{
    const TMusicFonts fonts = FeedbackFonts(p.S);
    const int c = tool.Glyph;
    p.C.SetPen(1, psSolid, p.Colour);
    if (c == 32) {
        p.Font(fonts.Notes, taBaseline);
        FeedbackFinger(p, x - p.T(3), y - p.T(5), tool.SymbolParam);
        return;
    }
    p.Font(fonts.Symbols, taBaseline);
    // The whole range ends in the return below, so a code without a case, such as 128, draws
    // nothing instead of falling through to the glyph branches.
    if (c >= 126 && c <= 160) {
        switch (c) {
        case 126:
            p.Box(x - p.T(18), y - p.T(40), x - p.T(30), y + p.T(40));
            p.Line(x - p.T(7), y - p.T(40), x - p.T(7), y + p.T(40));
            p.Glyph(x - p.T(2), y + p.T(18), '~');
            break;
        // Mirrors case 126 to the other side of the pointer; 131 is the same without the '~'
        // glyph.
        case 127: case 131:
            p.Box(x + p.T(18), y - p.T(40), x + p.T(30), y + p.T(40));
            p.Line(x + p.T(7), y - p.T(40), x + p.T(7), y + p.T(40));
            if (c == 127)
                p.Glyph(x - p.T(16), y + p.T(18), '~');
            break;
        case 129: case 130: case 153:
            p.Line(x + p.T(7), y - p.T(40), x + p.T(7), y + p.T(40));
            p.Line(x - p.T(3), y - p.T(40), x - p.T(3), y + p.T(40));
            if (c == 153) {
                p.Font(fonts.Symbols, taBaseline);
                p.Glyph(x - p.T(24), y + p.T(40), 'c');
            }
            break;
        // The three share a line with a hook at its left end and differ in the glyph beneath: 226,
        // 227 or none. Code 135 is the bare line, 136 has the hook at the right end.
        case 132: case 133: case 134:
            p.Poly({{x - p.T(30), y + p.T(20)}, {x - p.T(30), y - p.T(20)}, {x + p.T(100), y - p.T(20)}});
            if (c != 134)
                p.Glyph(x - p.T(22), y + p.T(18), c == 132 ? 226 : 227);
            break;
        case 135:
            p.Line(x - p.T(30), y - p.T(20), x + p.T(100), y - p.T(20));
            break;
        case 136:
            p.Poly({{x - p.T(30), y - p.T(20)}, {x + p.T(100), y - p.T(20)}, {x + p.T(100), y + p.T(20)}});
            break;
        case 139: case 140: case 141: case 142: case 143: case 144: case 145: case 146: case 147: {
            static const char *const marks[9] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "sf"};
            p.Font(fonts.Main, taBaseline);
            // Indexed from 139, so 139 writes "ppp", 143 "mf" and 147 "sf". The list must keep one
            // entry for each case label above.
            p.Text(x + p.T(14), y - p.T(16), marks[c - 139]);
            break;
        }
        case 155: case 156:
            p.Box(x - p.T(10), y - p.T(10), x + p.T(10), y + p.T(10));
            break;
        case 157: case 158:
            p.Face(fonts.Main.Name, int32_t(std::nearbyint(0.7 * fonts.Main.Size)), 0);
            p.Glyph(x - p.T(45), y, c == 157 ? '=' : '<');
            break;
        default:
            break;
        }
        return;
    }
    if (c >= 38 && c <= 41) {
        p.Glyph(x - p.T(9), y, c);
    } else if (c == 74) {
        // The digits follow the code: 163 draws '0' and 165 draws '2'. Codes 225 to 234 further
        // down work the same way from 225.
        p.Glyph(x - p.T(20), y, c);
    } else if (c >= 163 && c <= 172) {
        p.Face(tool.FingerFace, p.R(tool.FingerHeight), 0);
        p.Glyph(x, y, '0' + c - 163);
    } else if (c >= 210 && c <= 219) {
        // One character for each code from 210 to 219, so 212 draws 'S' and 215 draws 'p'.
        static const char codes[] = "+OSRLpimaq";
        p.Face(tool.FingerFace, p.R(tool.FingerHeight), 0);
        p.Glyph(x - p.T(1), y - p.T(3), codes[c - 210]);
    } else if (c >= 225 && c <= 234) {
        p.Face(tool.FingerFace, p.R(tool.FingerHeight), 0);
        p.Glyph(x - p.T(1), y - p.T(3), '0' + c - 225);
    } else {
        // These glyphs end at the pointer instead of starting there.
        if (c >= 100 && c <= 107)
            p.C.SetTextAlign(taRight | taBaseline);
        p.Glyph(x - p.T(3), y - p.T(5), c == 240 ? 'o' : c);
    }
}

void FeedbackDrawnSymbol(TFeedbackPen &p, const TInsertFeedbackTool &tool, int32_t x, int32_t y)
{
    const TMusicFonts fonts = FeedbackFonts(p.S);
    p.Font(fonts.Symbols, taBaseline);
    p.C.SetPen(1, psSolid, p.Colour);
    // The codes here are the same four that InsertFeedbackShows lets through for this mode; a new
    // one has to be added in both places.
    switch (tool.Glyph) {
    case 161: case 162:
        p.Face(tool.TextFontFace, p.R(50), 0);
        if (tool.Glyph == 161)
            p.Glyph(x - p.T(16), y + p.T(20), '<');
        else
            p.Glyph(x - p.T(6), y + p.T(20), '>');
        break;
    case 180:
        // One stroke: down the shaft to the point at y, then round the head and back to the point.
        p.Poly({{x - p.T(10), y - p.T(60)}, {x - p.T(10), y}, {x - p.T(15), y - p.T(18)}, {x - p.T(6), y - p.T(18)},
                {x - p.T(10), y}});
        break;
    case 182:
        p.Line(x - p.T(10), y, x - p.T(10), y + p.T(60));
        break;
    default:
        break;
    }
}

}  // namespace

// The gate for all painting, which may also be asked without a canvas. A text tool needs a
// syllable, and in insert mode a preset text must not be empty.
bool InsertFeedbackShows(const TInsertFeedbackTool &tool)
{
    if (tool.WorkMode == swm_TextMode)
        return !tool.Lyric.empty();
    if (tool.WorkMode != swm_InsertMode)
        return false;
    switch (tool.SubInsertMode) {
    case sum_Noten: case sum_GraficSymbole: case sum_ArrangeSymbole: case sum_FreeTextMode: return true;
    case sum_GraficInsertSymbole:
        return tool.Glyph == 161 || tool.Glyph == 162 || tool.Glyph == 180 || tool.Glyph == 182;
    case sum_FreeTrackText: return !tool.PresetText.empty();
    // PaintInsertFeedback dereferences the macro without a test of its own and relies on this one.
    case sum_MacroGrafic: return tool.Macro != nullptr;
    default: return false;
    }
}

void PaintInsertFeedback(TWOX_Canvas &canvas, const TInsertFeedbackTool &tool, int32_t x, int32_t y, double s,
                         uint32_t colour)
{
    if (!InsertFeedbackShows(tool) || s <= 0)
        return;
    TFeedbackPen p{canvas, s, colour};
    // Returns the alignment in force before, which the last line puts back; the pen, font and
    // background mode stay as the painting left them.
    const uint16_t align = canvas.SetTextAlign(taLeft | taTop);
    canvas.SetBkMode(bkTransparent);
    if (tool.WorkMode == swm_TextMode) {
        p.Face(tool.TextFace, p.T(tool.TextHeight), tool.TextStyle);
        canvas.SetTextAlign(taBaseline);
        p.Text(x, y, tool.Lyric);
    } else {
        switch (tool.SubInsertMode) {
        case sum_Noten: FeedbackNote(p, tool, x, y); break;
        case sum_GraficSymbole: case sum_ArrangeSymbole: FeedbackSymbol(p, tool, x, y); break;
        case sum_GraficInsertSymbole: FeedbackDrawnSymbol(p, tool, x, y); break;
        case sum_FreeTextMode: {
            // A copy of the symbol font that takes the tool's own size, scaled and rounded.
            TFontSetting font = FeedbackFonts(s).Symbols;
            font.Size = int32_t(std::nearbyint(tool.FreeTextSize * s));
            p.Font(font, taBaseline);
            // Without a chosen glyph, character 85, 'U', stands in.
            p.Glyph(x - p.T(3), y - p.T(5), tool.Glyph ? tool.Glyph : 85);
            break;
        }
        case sum_FreeTrackText:
            // The preset size counts five units to the point of the scale: size 12 at scale 0.5
            // gives 30.
            p.Face(tool.PresetFace, int32_t(std::trunc(tool.PresetSize * 5 * s)), tool.PresetStyle);
            // Orientation 1 centres the text on the pointer, 2 ends it there, and any other value
            // starts it there.
            canvas.SetTextAlign(tool.PresetOrientation == 1   ? uint16_t(taCenter | taBaseline)
                                : tool.PresetOrientation == 2 ? uint16_t(taRight | taBaseline)
                                                              : uint16_t(taBaseline));
            p.Text(x, y, tool.PresetText);
            break;
        case sum_MacroGrafic:
            tool.Macro->Draw(canvas, x, true, s, y);
            break;
        default: break;
        }
    }
    canvas.SetTextAlign(align);
}
