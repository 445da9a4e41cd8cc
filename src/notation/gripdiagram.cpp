/*
 * Turns a grip into drawing calls on a canvas: a frame glyph, a glyph or filled barre for the
 * three-byte entries, and a roman numeral beside the frame. Offsets are constants times the scale,
 * measured from the frame glyph's baseline point (x, y). DrawGuitarGrip does the work;
 * DrawGuitarGripOnCanvas unpacks a bare code and passes an empty chord text, so that nothing
 * replaces its entries. The entry array must hold a zero in its last byte, because a zero ends the
 * entries.
 */
#include "notation/gripdiagram.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Ties go to the even number in the default rounding mode: 2.5 gives 2.
int32_t RoundGrip(double v)
{
    return int32_t(std::nearbyint(v));
}

// Cuts toward zero, so the offset -20.3 becomes -20, not -21.
int32_t Trunc(double v)
{
    return int32_t(std::trunc(v));
}

char FrameGlyph(uint8_t kind)
{
    switch (kind) {
    case '%': return '%';
    case '&': return '&';
    case '#': case 223: return '#';
    default: return '$';
    }
}

// ex is the position of the leftmost string's mark. For two spacings at scale 1 the arch runs from
// ex + 5 to ex + 37 and its highest points lie 10 above ey; the last point repeats the first.
void DrawBarre(TWOX_Canvas &canvas, int32_t ex, int32_t ey, int spacings, double s)
{
    const int32_t x1 = ex + RoundGrip(5 * s);
    const int32_t x2 = x1 + RoundGrip(16 * spacings * s);
    const int32_t v = (x2 - x1) / 3;
    const int32_t h1 = RoundGrip(6 * s);
    const int32_t h2 = RoundGrip(4 * s);
    const std::array<TPoint, 7> arch = {{{x1, ey},
                                         {x1 + v, ey - h1},
                                         {x2 - v, ey - h1},
                                         {x2, ey},
                                         {x2 - v, ey - h1 - h2},
                                         {x1 + v, ey - h1 - h2},
                                         {x1, ey}}};
    canvas.SetBrush(bsSolid, 0x000000);
    canvas.SetPen(1, psSolid, 0x000000);
    canvas.FillPath(arch, int32_t(arch.size()));
}

}  // namespace

std::string RomanNumeral(int value)
{
    static constexpr const char *numerals[14] = {"",   "I",   "II", "III", "IV",  "V",   "VI",
                                                 "VII", "VIII", "IX", "X",   "XI", "XII", "XIII"};
    return value >= 1 && value <= 13 ? numerals[value] : "";
}

void DrawGuitarGrip(TWOX_Canvas &canvas, int32_t x, int32_t y, std::string_view chordText, uint8_t frameKind,
                    uint8_t fret, const TGripArray &grip, uint32_t colour, double scale)
{
    const double s = scale;
    TGripArray entries = grip;
    entries.back() = 0;
    const std::string code = GripCodeOfText(chordText);
    if (code.size() > 3) {
        frameKind = uint8_t(code[0]);
        fret = uint8_t(code[1]);
        // A code longer than the grip array keeps the entries that fit.
        entries.fill(0);
        const size_t n = std::min(code.size() - 2, GripArraySize - 1);
        std::copy_n(code.begin() + 2, n, entries.begin());
    }

    canvas.SetTextAlign(taBaseline | taLeft);
    canvas.SetFontDefaultCharset("Vanto6", RoundGrip(42 * s), colour, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.TextOut(x, y, std::string(1, FrameGlyph(frameKind)));

    const size_t n = size_t(std::find(entries.begin(), entries.end(), uint8_t(0)) - entries.begin());
    // Rounds up, so a cut-off entry counts: 4 bytes give 2 entries. At most 30 bytes precede the
    // zero, which gives 10.
    const size_t count = n > 0 ? (n - 1) / 3 + 1 : 0;
    for (size_t i = 0; i < count; ++i) {
        const int string = entries[3 * i];
        const int row = entries[3 * i + 1];   // ten entries end before the last byte
        const int mark = entries[3 * i + 2];
        // At scale 1, string 6 in row 3 lands at x + 58, y - 55.
        const int32_t ex = x + Trunc(((string - 1) * 15.7 - 20.3) * s);
        const int32_t ey = y + Trunc(((row - 1) * 22 - 99) * s);
        if (mark >= gmDot && mark <= gmDiamond) {
            canvas.SetBkMode(bkTransparent);
            canvas.TextOut(ex, ey, std::string(1, char('\'' + (mark - gmDot))));
        } else if (mark >= gmBarre1 && mark < gmBarre1 + 5) {
            DrawBarre(canvas, ex, ey, mark - gmBarre1 + 1, s);
        }
    }

    // Fret byte 0x25 is numeral V beside row 2, at y - 34 for scale 1. Bytes 0 and 1 draw no
    // numeral, nor does a low half of 0, 14 or 15.
    if (fret > 1) {
        const std::string numeral = RomanNumeral(fret & 0x0F);
        if (!numeral.empty()) {
            const int row = fret >> 4;
            canvas.SetTextAlign(taBaseline | taRight);
            canvas.SetFontDefaultCharset("Times New Roman", RoundGrip(12 * s), colour, 0);
            canvas.SetBkMode(bkTransparent);
            canvas.TextOut(x - RoundGrip(8 * s), y - Trunc(78 * s) + Trunc(22 * row * s), numeral);
        }
    }
}

void DrawGuitarGripOnCanvas(QPaintDevice *device, int32_t x, int32_t y, std::string_view gripCode, double scale)
{
    if (gripCode.size() < 2)
        return;
    TGripArray entries{};
    // At most 30 bytes are copied, so the last one stays zero.
    std::copy_n(gripCode.begin() + 2, std::min(gripCode.size() - 2, GripArraySize - 1), entries.begin());
    TVcl_Canvas canvas(device);
    DrawGuitarGrip(canvas, x, y, {}, uint8_t(gripCode[0]), uint8_t(gripCode[1]), entries, 0x000000, scale);
    canvas.EndPaint();
}
