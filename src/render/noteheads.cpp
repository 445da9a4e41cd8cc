/*
 * Paints one note of a chord in layers: head, closing clamp, accidental, opening clamp, grace sign
 * or ornament, then dots. DrawNoteHead first picks the head character and works out two x
 * positions, hx for the head and xl from which the accidental is measured, and the helpers draw
 * relative to them. The drawing helpers share the canvas's font, colour and alignment, so order
 * matters: map text and note-font signs change that state, and RestoreMainFont has to run before
 * the next main-font character. Painter carries the canvas, note, context and scales to them.
 */
#include "render/noteheads.h"

#include "layout/noteitem.h"
#include "layout/spacingtables.h"
#include "render/scorestyle.h"
#include "notation/notemap.h"
#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"

#include <algorithm>
#include <string>

namespace {

// A marker that is compared, not drawn: it suppresses the head and, in DrawNoteHead, the
// accidental as well.
constexpr char NoHead = char(30);
constexpr uint32_t NoteBlue = 0xFF0000;
constexpr uint32_t NoteRed = 0x0000FF;

std::string Glyph(char c) { return std::string(1, c); }

char ClassHead(THeadClass cls)
{
    return cls == THeadClass::Whole ? 'C' : cls == THeadClass::Half ? 'D' : 'E';
}

// The head of a head shape; 0 keeps the value's own head.
char ShapeHead(uint8_t shape, THeadClass cls, bool shownAnyway)
{
    switch (shape) {
    case 1: return 'Q';
    case 2: return 'O';
    case 3: return 'P';
    case 4: return 'T';
    case 5: return 'S';
    case 6: return 'R';
    case 7: return cls == THeadClass::Filled ? 'M' : 'N';
    case 8: return 'U';
    case 9: return 'V';
    case 10: return 'W';
    // Shape 11 hides the head. DrawNoteHead shows the value's own head after all when HeadShift is
    // non-zero, but its note-map branch passes false and keeps it hidden.
    case 11: return shownAnyway ? ClassHead(cls) : NoHead;
    case 12: return 'Y';
    case 13: return 'X';
    case 14: return 'Z';
    default: return ClassHead(cls);
    }
}

struct Painter {
    TWOX_Canvas &canvas;
    const TNoteItem &note;
    const TNoteHeadContext &c;
    double z;
    double g;

    // The z forms follow the zoom alone, the g forms also shrink with cue size. At zoom 1 an
    // offset of 20 units stays 20 through Tz, but is about 14 through Tg for a cue note.
    int32_t Tz(double v) const { return TruncUnits(v * z); }
    int32_t Rz(double v) const { return RoundUnits(v * z); }
    int32_t Tg(double v) const { return TruncUnits(v * g); }
    int32_t Rg(double v) const { return RoundUnits(v * g); }

    void RestoreMainFont() const
    {
        SetScoreFont(canvas, MainMusicFont, c.Small);
        canvas.SetBrushStyle(bsSolid);
        canvas.SetFontColor(c.Colour);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taBaseline);
    }
};

// Accordion head forms by value code; sign receives the character drawn
// instead of a sharp.
void HarmonicaHead(const THarmonicaHeadChars &hc, uint8_t valueCode, uint8_t shape, bool alternate, char &head,
                   char &sign)
{
    const bool whole = valueCode <= 1;
    const bool half = (valueCode >= 2 && valueCode <= 4) || valueCode == 7;
    if (whole || half) {
        // The alternate score replaces the head chosen before, with open forms of their own for
        // shapes 13 and 6, and also the sharp. Otherwise just four head characters are exchanged
        // and sign keeps the caller's value. With the default characters a half value of shape 2
        // becomes 'n', but 'D' with the sign 't' in the alternate score.
        if (alternate) {
            head = shape == 13 ? 'Z' : shape == 6 ? 'S' : (whole ? 'C' : 'D');
            sign = shape == 2 ? hc.SharpShape2 : hc.SharpOther;
        } else if (head == 'O') {
            head = whole ? hc.WholeO : hc.HalfO;
        } else if (head == 'Q') {
            head = whole ? hc.WholeQ : hc.HalfQ;
        } else if (head == 'R') {
            head = 'S';
        } else if (head == 'X') {
            head = 'Z';
        }
    } else if (alternate && shape != 13 && shape != 6) {
        // Filled values of shapes 13 and 6 skip this branch and keep both their head and the
        // caller's sign.
        head = 'E';
        sign = shape == 2 ? hc.SharpShape2 : hc.SharpOther;
    }
}

// Brindo map text: letters with octave marks (double quote, apostrophe, colon).
void DrawBrindoText(const Painter &p, const std::string &text, int32_t hx, int32_t yh, uint32_t colour)
{
    TWOX_Canvas &canvas = p.canvas;
    canvas.SetBkMode(bkTransparent);
    canvas.SetFont("Arial Black", p.Tg(20), colour, 0);
    canvas.SetTextAlign(taBaseline | taCenter);
    // The text is centre-aligned, so x values here are glyph centres; cx lies 14 units right of
    // the head's left edge.
    const int32_t cx = hx + p.Tz(14);
    const int32_t y = yh;
    const int32_t yc = y - p.Tg(14);
    auto isMark = [](char ch) { return ch == '"' || ch == '\'' || ch == ':'; };
    auto w = [&](char ch) { return canvas.TextWidth(Glyph(ch)); };
    // Distance between the centres of two glyphs that touch: widths 20 and 8 give 10 + 4 = 14.
    auto h = [&](char a, char b) { return w(a) / 2 + w(b) / 2; };
    // Octave marks are commas raised 14 units above the baseline: turned by 180 degrees before the
    // letters, upright after them. A double quote becomes two commas, an apostrophe one, and a
    // colon is drawn as itself on the baseline.
    auto turned = [&](int32_t x) { canvas.TextOutRotated(x, yc, "Arial Black", ",", p.Tz(26), 180); };
    auto upright = [&](int32_t x) { canvas.TextOut(x, yc, ","); };
    auto restoreAlign = [&] { canvas.SetTextAlign(taBaseline | taCenter); };
    // The branches depend on length and on where the mark stands. Empty text, text of more than
    // three characters, and three characters with no mark at either end draw nothing.
    const size_t n = text.size();
    if (n == 2 && isMark(text[0])) {
        const char mark = text[0], letter = text[1];
        canvas.TextOut(cx + p.Tz(1), y, Glyph(letter));
        const int32_t hh = h(letter, mark);
        if (mark == '"') {
            turned(cx - hh);
            turned(cx + p.Tz(6) - hh);
        } else if (mark == '\'') {
            turned(cx + p.Tz(5) - hh);
        } else {
            restoreAlign();
            canvas.TextOut(cx - hh, y, ":");
        }
    } else if (n == 3 && isMark(text[0])) {
        const char mark = text[0], second = text[1], third = text[2];
        // The last letter begins at cx and the one before it ends 3 units beyond cx, so the pair
        // straddles the centre with a slight overlap. The mark is then set left of the pair.
        canvas.TextOut(cx + w(third) / 2, y, Glyph(third));
        canvas.TextOut(cx + p.Tz(3) - w(second) / 2, y, Glyph(second));
        const int32_t hh = h(second, mark);
        if (mark == '"') {
            turned(cx - p.Tz(4) - hh);
            turned(cx + p.Tz(3) - hh);
        } else if (mark == '\'') {
            turned(cx - p.Tz(1) - hh);
        } else {
            restoreAlign();
            canvas.TextOut(cx - p.Tz(4) - hh, y, ":");
        }
    } else if (n == 3 && isMark(text[2])) {
        const char first = text[0], second = text[1], mark = text[2];
        canvas.TextOut(cx + p.Tz(3) - w(first) / 2, y, Glyph(first));
        canvas.TextOut(cx + w(second) / 2, y, Glyph(second));
        const int32_t hh = h(second, mark);
        if (mark == '"') {
            upright(cx + hh + p.Tz(5));
            upright(cx + hh + p.Tz(12));
        } else if (mark == '\'') {
            upright(cx + hh + p.Tz(9));
        } else {
            canvas.TextOut(cx + hh + p.Tz(7), y, ":");
        }
    } else if (n == 1) {
        canvas.TextOut(cx + p.Tz(1), y, text);
    } else if (n == 2 && isMark(text[1])) {
        // Reached only if the first character is no mark, since a leading mark is tested earlier.
        const char letter = text[0], mark = text[1];
        canvas.TextOut(cx + p.Tz(1), y, Glyph(letter));
        const int32_t hh = h(letter, mark);
        if (mark == '"') {
            upright(cx + hh + p.Tz(1));
            upright(cx + hh + p.Tz(8));
        } else if (mark == '\'') {
            upright(cx + hh + p.Tz(2));
        } else {
            canvas.TextOut(cx + hh + p.Tz(3), y, ":");
        }
    } else if (n == 2) {
        // The second letter begins 2 units left of cx and the first ends 1 unit right of it, again
        // overlapping by 3.
        canvas.TextOut(cx + w(text[1]) / 2 - p.Tz(2), y, Glyph(text[1]));
        canvas.TextOut(cx + p.Tz(1) - w(text[0]) / 2, y, Glyph(text[0]));
    }
}

void DrawMapText(const Painter &p, const TNotenMap &map, const TMapValue &value, int32_t hx, int32_t yh)
{
    if (!map.NoteText)
        return;
    TWOX_Canvas &canvas = p.canvas;
    const bool selected = p.note.Selected != 0;
    if (map.MapName.find("Brindo") != std::string::npos && !value.Name.empty()) {
        // A selected note turns this text red; the plain map text below keeps the map's colour.
        DrawBrindoText(p, value.Name, hx, yh, selected ? NoteRed : uint32_t(value.NColor));
    } else {
        canvas.SetBkMode(bkTransparent);
        canvas.SetFontDefaultCharset("Arial Black", p.Tg(18), uint32_t(value.NColor), 0);
        canvas.SetTextAlign(taBaseline | taCenter);
        canvas.TextOut(hx + p.Tz(14), yh + p.Rg(18), value.Name);
    }
    // The text left Arial Black and centred alignment behind. Without this reset the clamps and
    // accidental that follow would use the wrong font and be centred on their x.
    p.RestoreMainFont();
}

enum class Sign { Sharp, Flat, Natural };

void DrawSign(const Painter &p, Sign sign, int32_t x, int32_t y, bool bracketed)
{
    TWOX_Canvas &canvas = p.canvas;
    const bool tieContinuation = p.note.HasFlag(nfTiedFromPrevious);
    switch (sign) {
    case Sign::Sharp:
        if (tieContinuation)
            return;
        canvas.TextOut(x, y, "G");
        if (bracketed)
            canvas.TextOut(x + p.Rz(2), y, "I");
        return;
    case Sign::Flat:
        // The bracket glyph "I" goes to the same x as the sign, so both are drawn over each other.
        // A bracketed flat is drawn even on a tie continuation, where a plain one is left out.
        if (bracketed) {
            canvas.TextOut(x, y, "F");
            canvas.TextOut(x, y, "I");
        } else if (!tieContinuation) {
            canvas.TextOut(x, y, "F");
        }
        return;
    case Sign::Natural:
        if (bracketed || (tieContinuation && p.c.TieNatural)) {
            canvas.TextOut(x, y, "H");
            canvas.TextOut(x, y, "I");
        } else if (!tieContinuation) {
            canvas.TextOut(x, y, "H");
        }
        return;
    }
}

// Draws the accidental left of xl; returns its x (hx when there is none).
int32_t DrawAccidental(const Painter &p, int32_t xl, int32_t hx, int32_t yh, bool bracketed, char harmonicaSign)
{
    const uint8_t code = p.note.Accidental;
    if (code < 1 || code > 9)
        return hx;
    // Codes run through sharp, flat, natural in three columns, each further left. Code 5 gives (5
    // - 1) % 3 = 1, a flat, and (5 - 1) / 3 = 1, the second column, hence 49 units left of xl.
    const Sign sign = Sign((code - 1) % 3);
    const int column = (code - 1) / 3;
    // Accordion sharps have their own character and offsets, and here the third column is the
    // nearest, at 28 units, and not raised. Flats and naturals on these staves use the common
    // table below.
    if (p.c.StaffKind == HarmonicaStaff && sign == Sign::Sharp) {
        static constexpr int32_t dx[3] = {32, 52, 28};
        const int32_t x = xl - p.Tz(dx[column]);
        const int32_t y = column == 2 ? yh : yh - p.Tg(8);
        p.canvas.TextOut(x, y, Glyph(harmonicaSign));
        return x;
    }
    static constexpr int32_t dx[3][3] = {{28, 27, 24}, {52, 49, 48}, {72, 69, 68}};
    const int32_t x = xl - p.Tz(dx[column][int(sign)]);
    const int32_t y = yh + (sign == Sign::Flat ? p.Tg(5) : p.Tg(18));
    DrawSign(p, sign, x, y, bracketed);
    // The x is returned even if DrawSign left the sign out on a tie continuation, so an opening
    // clamp still keeps that room.
    return x;
}

bool IsAfterSign(uint8_t vor)
{
    // These are the signs that DrawGraceSign places right of the head with xf; the two lists must
    // agree, or a sign gets the wrong accidental and displacement shift.
    return vor == 3 || vor == 4 || vor == 7 || vor == 8 || vor == 19 || vor == 20;
}

// The surface set up for the note font's signs.
TWOX_Canvas &NoteFontCanvas(const Painter &p)
{
    // The note font stays selected afterwards, so a caller must restore the main font before
    // drawing from it again.
    SetScoreFont(p.canvas, NoteMusicFont, p.c.Small);
    p.canvas.SetFontColor(p.c.Colour);
    p.canvas.SetBkMode(bkTransparent);
    p.canvas.SetTextAlign(taBaseline);
    return p.canvas;
}

// A turn, inverted turn or mordent: centred over the head at hx, its ink
// (at most 8 units below its baseline) kept 6 units above the staff's top
// line, the head, the end of an up stem of the usual length and the room
// the caller keeps for a slur.
void DrawOrnamentAbove(const Painter &p, int32_t hx, int32_t staffTop, int32_t yh, uint8_t vor)
{
    TWOX_Canvas &canvas = NoteFontCanvas(p);
    // Signs 21, 22 and 23 map to 'h', 'i' and 'j'; the caller admits no others.
    const std::string glyph = Glyph(char('h' + (vor - 21)));
    // y grows downwards, so the minimum is the highest obstacle. At zoom 1 with the staff top at
    // 100, yh 150, an up stem and no slur room, the candidates are 100, 130 and 68; 68 wins and
    // the baseline lands at 68 - 14 = 54.
    int32_t clear = std::min(staffTop, yh - p.Tg(20));
    if (IsStemUp(p.c.StemDirection))
        clear = std::min(clear, yh - p.Tg(12 + 70));
    clear -= p.Tg(p.c.OrnamentRoom);
    const int32_t width = canvas.TextWidth(glyph);
    canvas.TextOut(hx + p.Tz(13) - width / 2, clear - p.Tg(6 + 8), glyph);
}

void DrawGraceSign(const Painter &p, int32_t x, int32_t yh, uint8_t vor, bool dotted)
{
    TWOX_Canvas &canvas = NoteFontCanvas(p);
    const int32_t d = p.note.HeadXShift;
    const uint8_t a = p.note.Accidental;
    // Both sides are measured from this point, 66.5 units left of the chord x. A left sign at +26
    // stands 40.5 units before the chord, a right one at +100 stands 33.5 units after it, or 45.5
    // with dots.
    int32_t xs = x - p.Tz(66.5);
    if (!IsAfterSign(vor)) {
        if (a >= 1 && a <= 9) {
            // A left sign must also clear the accidental, so it moves out by the accidental's
            // column: code 5 adds 50 units. Heads displaced to the left add further room.
            xs -= p.Tz(a <= 3 ? 30 : a <= 6 ? 50 : 70);
            if (d < 0 || p.c.DisplacedHeads != 0)
                xs -= p.Rz(PaintSpacingWidths[28] - 5);
        }
    } else if (d > 0) {
        // A right sign follows only a head displaced to the right; a shift to the left needs no
        // extra room.
        xs += p.Rz(d);
    }
    const int32_t xf = p.Tz(dotted ? 112 : 100);
    struct Place { char glyph; int32_t x; int32_t y; };
    Place place{};
    switch (vor) {
    case 1: place = {'Y', xs + p.Tz(26), yh + p.Tg(8)}; break;
    case 2: place = {'Z', xs + p.Tz(26), yh - p.Tg(8)}; break;
    case 3: place = {'[', xs + xf, yh + p.Tg(8)}; break;
    case 4: place = {'Y', xs + xf, yh - p.Tg(8)}; break;
    case 5: place = {'\\', xs + p.Tz(26), yh + p.Tg(10)}; break;
    case 6: place = {']', xs + p.Tz(26), yh - p.Tg(8)}; break;
    case 7: place = {']', xs + xf, yh + p.Tg(10)}; break;
    case 8: place = {'\\', xs + xf, yh - p.Tg(8)}; break;
    case 9: case 10: case 11: case 12:
        // The characters are consecutive: 9..12 give '`' to 'c', and 13..16 give 'd' to 'g'.
        place = {char('`' + (vor - 9)), xs + p.Rz(4), yh}; break;
    case 13: case 14: case 15: case 16:
        place = {char('d' + (vor - 13)), xs + p.Rz(4), yh - p.Rg(18)}; break;
    case 17: place = {'^', xs + p.Tz(20), yh + p.Tg(8)}; break;
    case 18: place = {'_', xs + p.Tz(20), yh - p.Tg(8)}; break;
    case 19: place = {'_', xs + xf, yh + p.Tg(8)}; break;
    case 20: place = {'^', xs + xf, yh - p.Tg(8)}; break;
    default: return;
    }
    canvas.TextOut(place.x, place.y, Glyph(place.glyph));
}

}  // namespace

void DrawNoteHead(TWOX_Canvas &canvas, int32_t x, int32_t y, const TNoteItem &note, uint8_t valueCode,
                  const TNoteHeadContext &c)
{
    const double z = c.Zoom;
    const Painter p{canvas, note, c, z, c.Small ? 0.7 * z : z};
    // The previous note may have left the note font selected, so each call sets up the state anew.
    p.RestoreMainFont();
    uint8_t shape = note.GetHeader();
    const bool showSign = note.GetShowSign() == 1;
    const bool inClamp = note.GetInClamp() != 0;
    const uint8_t vor = note.GetVor();

    const THeadClass cls = HeadClassOf(valueCode);
    const int dots = DotsOf(valueCode);
    const int32_t step = c.StepOffset + note.Step;
    // A step is 10 units, half a staff space, and higher steps have a smaller y: two steps up lift
    // the head by 20 units.
    int32_t yh = y + p.Rg(ClefRowOf(c.StaffKind).RefY - 10 * step);

    int32_t hx = x;
    // Whole heads start 4 units further left, and xl, set from hx below, moves with them.
    if (cls == THeadClass::Whole)
        hx = x - p.Tz(4);
    char head = ShapeHead(shape, cls, note.HeadShift != 0);
    const bool harmonica = c.StaffKind == HarmonicaStaff;
    char harmonicaSign = 'O';
    // This has to follow ShapeHead, as it exchanges the character chosen there. A note map picks
    // its head again later and so discards the accordion form, though not the replaced sharp.
    if (harmonica)
        HarmonicaHead(c.HeadChars, valueCode, shape, c.AlternateScore, head, harmonicaSign);

    const int32_t d = note.HeadXShift;
    const bool up = IsStemUp(c.StemDirection);
    int32_t xl = hx;
    // On accordion staves with an up stem the accidental follows its displaced head. A shift to
    // the left is always 26 units here, whatever the size of d.
    if (up && harmonica) {
        if (d > 0) {
            hx += p.Tz(d);
            xl = hx;
        } else if (d < 0) {
            hx -= p.Tz(26);
            xl = hx;
        }
    } else if (up) {
        // Only the head moves; xl stays, so accidentals of the chord keep a common origin. A
        // filled head goes one unit less: at zoom 1, d = 26 puts it at x + 25.
        if (d != 0)
            hx += p.Tz(cls == THeadClass::Filled ? d - 1 : d);
        if (note.HeadShift == 2)
            hx += p.Tz(26);
    } else if (harmonica) {
        if (d < -26) {
            hx += p.Tz(d);
            xl = hx + p.Tz(-14);
        } else if (d < 0) {
            hx += p.Tz(d);
            xl = hx + p.Tz(-2);
        }
    } else {
        // With the stem down, displaced heads lie left of the stem. Notes that are not displaced
        // themselves also move xl when the chord has such heads, so that their accidentals clear
        // them.
        if (d != 0) {
            xl = c.DisplacedHeads != 0 ? hx - p.Tz(PaintSpacingWidths[28]) : hx - p.Tz(28);
            hx += p.Tz(d);
        } else if (c.DisplacedHeads != 0) {
            xl = hx - p.Tz(PaintSpacingWidths[28]);
        }
        if (note.HeadShift == 2)
            hx += p.Tz(26);
    }

    if (c.NoteMap && c.MapValue) {
        const TMapValue &value = *c.MapValue;
        if (!note.Selected)
            canvas.SetFontColor(uint32_t(value.Color));
        // A shape set on the note takes precedence; the map's shape applies only to shape 0.
        if (shape == 0)
            shape = uint8_t(value.Value);
        head = ShapeHead(shape, cls, false);
        if (shape != 0)
            yh -= p.Tg(7);
        // Under a note map shape 12 is a circle filled in the map colour, with a blue outline when
        // selected. Without a map the same shape is the glyph 'Y'.
        if (head == 'Y') {
            canvas.SetPen(1, psSolid, note.Selected ? NoteBlue : uint32_t(value.Color));
            canvas.SetBrush(bsSolid, uint32_t(value.Color));
            canvas.Circle(hx + p.Tz(14), yh + p.Tg(11), p.Tg(15));
        } else if (head != NoHead) {
            canvas.TextOut(hx, yh, Glyph(head));
        }
        DrawMapText(p, *c.NoteMap, value, hx, yh);
    } else if (head == 'C' || head == 'D' || head == 'E') {
        canvas.TextOut(hx, yh, Glyph(head));
    } else if (head != NoHead) {
        // Shaped heads are drawn 7 units higher than the three ordinary ones.
        canvas.TextOut(hx, yh - p.Tg(7), Glyph(head));
    }

    if (inClamp) {
        // The closing clamp depends on the head alone, with 4 more units for the whole head. The
        // opening one waits for the accidental's x, so that the pair encloses both.
        canvas.TextOut(hx + p.Tg(head == 'C' ? 34 : 30), yh + p.Tg(16), "}");
        canvas.SetTextAlign(taBaseline);
    }
    // A clamp replaces the brackets around the accidental; with brackets the sign moves 3 units
    // further out.
    const bool bracketed = showSign && !inClamp;
    if (bracketed)
        xl -= p.Rz(3);
    int32_t xa = hx;
    // A hidden head has no accidental, nor has a continuation note except on accordion staves.
    // Then xa stays at the head and the clamp closes up to it.
    if (head != NoHead && !(note.HasFlag(nfContinuation) && !harmonica))
        xa = DrawAccidental(p, xl, hx, yh, bracketed, harmonicaSign);
    if (inClamp)
        canvas.TextOut(xa - p.Tg(14), yh + p.Tg(16), "{");

    // Ornaments are centred on the displaced head at hx, while grace signs start from the chord's
    // x and apply the displacement themselves.
    if (vor >= 21 && vor <= 23)
        DrawOrnamentAbove(p, hx, y, yh, vor);
    else if (vor != 0)
        DrawGraceSign(p, x, yh, vor, dots > 0);

    if (dots > 0) {
        // Notes on an odd step take their dot 10 units lower, so steps 30 and 31 share one dot
        // row. Testing for non-zero also catches negative odd steps, whose remainder is -1.
        const int32_t dotY = yh + (step % 2 != 0 ? p.Rg(10) : 0);
        // Dots start from the chord's x, not from hx, so that those of a chord line up whichever
        // side each head is on.
        int32_t dotX = x + p.Rz(21);
        if (c.DisplacedHeads != 0 && up)
            dotX += p.Rz(24);
        if (note.HeadShift == 2)
            dotX += p.Tz(26);
        p.RestoreMainFont();
        canvas.TextOut(dotX, dotY, "c");
        if (dots == 2)
            canvas.TextOut(dotX + p.Rz(PaintSpacingWidths[30]), dotY, "c");
    }
}
