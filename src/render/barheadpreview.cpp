/*
 * Draws a small picture of the start of a staff: its lines, an optional start line, clef, key
 * signature and time signature. Setup supplies the canvas, position and scale, SetFlags the start
 * line options, and Paint stores the musical values and draws at once. Drawing shifts the stored X
 * and Y, so Setup has to run again before each further Paint. Within a drawing the order matters
 * too, as each part builds on the offsets left by the one before.
 */
#include "render/barheadpreview.h"

#include "foundation/fontsetting.h"
#include "foundation/globals.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/digitrow.h"
#include "render/keytables.h"
#include "render/scorelines.h"

#include <algorithm>
#include <string>

namespace {

// The result divides lengths, so a larger value means a smaller picture: 6 units become 6 for kind
// 2, 3 for kind 3 and 4 for any other kind.
double DivisorOfKind(int32_t kind)
{
    return kind == 2 ? 1.0 : kind == 3 ? 2.0 : 1.5;
}

}  // namespace

// Keeps the canvas pointer for later, so the canvas must live until Paint has returned. With a
// null canvas nothing is drawn.
void TBarHeader::Setup(TWOX_Canvas *canvas, int32_t x, int32_t y, int32_t bottom, int32_t horizontalKind,
                       int32_t verticalKind)
{
    Canvas = canvas;
    X = x;
    Y = y;
    Bottom = bottom;
    HorizontalDivisor = DivisorOfKind(horizontalKind);
    VerticalDivisor = DivisorOfKind(verticalKind);
}

// The two thick bar flags take effect only together with startLine.
void TBarHeader::SetFlags(bool startLine, bool noIndent, bool startLineFromTop, bool startLineToBottom,
                          bool thickBarFromTop, bool thickBarToBottom)
{
    StartLine = startLine;
    NoIndent = noIndent;
    StartLineFromTop = startLineFromTop;
    StartLineToBottom = startLineToBottom;
    ThickBarFromTop = thickBarFromTop;
    ThickBarToBottom = thickBarToBottom;
}

// Stores the key as given; Draw limits it to the range of its table.
void TBarHeader::Paint(uint8_t key, uint8_t stored, int32_t staffType, int32_t lineCount, int32_t timeSignatureIndex,
                       uint8_t showKeyName, uint8_t showTimeSignature, int32_t timeSignatureStyle)
{
    Key = key;
    Stored = stored != 0;
    StaffType = staffType;
    LineCount = lineCount;
    TimeSignatureIndex = timeSignatureIndex;
    const TTimeSignature signature = TimeSignatureOfIndex(timeSignatureIndex);
    Numerator = signature.Numerator;
    Denominator = signature.Denominator;
    ShowKeyName = showKeyName != 0;
    ShowTimeSignature = showTimeSignature != 0;
    TimeSignatureStyle = timeSignatureStyle;
    Draw();
}

void TBarHeader::Draw()
{
    if (!Canvas)
        return;
    TWOX_Canvas &c = *Canvas;
    const double v = VerticalDivisor;
    const double h = HorizontalDivisor;
    // R scales by the vertical divisor and RH by the horizontal one.
    auto R = [v](double value) { return RoundUnits(value / v); };
    auto RH = [h](double value) { return RoundUnits(value / h); };
    auto line = [&c](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { c.DrawLine(x1, y1, x2, y2, 0); };
    auto glyph = [&c](int32_t x, int32_t y, const char *text) { c.TextOut(x, y, text); };

    c.SetTextAlign(taLeft | taTop);
    c.SetFont("MS Sans Serif", R(8), 0, fsBold);
    c.SetBrushStyle(bsClear);
    // Keeps the index into the 16 accidental counts in range; a larger key is drawn as key 0,
    // without signs.
    const uint8_t key = Key > 15 ? 0 : Key;

    int32_t L;
    if (ShowKeyName) {
        L = RH(90);
        c.TextOut(X, Y + R(28), KeyNameOf(key, NoteBNamedH()));
    } else {
        L = R(570);
    }
    c.SetFont("Vanto6", R(12), 0, 0);
    const int32_t type = StaffType;
    const bool withTab = type == 9 || type == 10 || type == 15;
    // Types with a second staff below start 16 units higher to make room for it.
    if (type == 1 || withTab)
        Y -= R(16);
    if (ShowTimeSignature)
        L += R(47);

    // With a second staff of this kind, the LineCount lines move down by 36, and the five lines
    // drawn further on take the usual place at 28.
    int32_t T = withTab ? Y + R(36) : Y;
    const int32_t A = Y + R(28);
    int32_t B;
    const int32_t left = X + RH(12);
    switch (LineCount) {
    case 1:
        line(left, T + R(34), X + L, T + R(34));
        B = Y + R(40);
        break;
    // Two or three lines stand twice as far apart as four or five, so three lines cover the same
    // height as five: 2 * 12 = 4 * 6 = 24.
    case 2: case 3:
        for (int32_t i = 0; i < LineCount; ++i)
            line(left, T + R(28) + i * R(12), X + L, T + R(28) + i * R(12));
        B = Y + (LineCount - 1) * R(12) + R(28);
        break;
    case 4:
        for (int32_t i = 0; i < 4; ++i)
            line(left, T + R(28) + i * R(6), X + L, T + R(28) + i * R(6));
        B = Y + 3 * R(6) + R(28);
        break;
    // Any count outside 1 to 4 gets five lines.
    default:
        for (int32_t i = 0; i < 5; ++i)
            line(left, T + R(28) + i * R(6), X + L, T + R(28) + i * R(6));
        B = Y + 4 * R(6) + R(28);
        break;
    }
    // The second five-line staff begins at 64, and B moves to its last line so that the start line
    // spans both staves.
    if (type == 1) {
        for (int32_t i = 0; i < 5; ++i)
            line(left, Y + R(64) + i * R(6), X + L, Y + R(64) + i * R(6));
        B = Y + 4 * R(6) + R(64);
    } else if (withTab) {
        for (int32_t i = 0; i < 5; ++i)
            line(left, Y + R(28) + i * R(6), X + L, Y + R(28) + i * R(6));
        T = Y;
    }

    // Applied after the staff lines are drawn, so they keep their left end while the start line,
    // clef and signatures move right.
    if (!NoIndent)
        X += R(12);
    if (StartLine) {
        const int32_t bx = X + RH(12);
        line(bx, StartLineFromTop ? T : A, bx, StartLineToBottom ? Bottom : B);
        // The thick bar picks its ends independently of the thin line, so one may reach further
        // than the other.
        if (ThickBarFromTop || ThickBarToBottom) {
            const int32_t top = ThickBarFromTop ? T : A;
            const int32_t bottom = ThickBarToBottom ? Bottom : B;
            c.FillFramedBox(bx - RH(6), top, RoundUnits(1.5 * h), bottom - top, 0, 0, 1);
        }
    }

    static const int8_t AccidentalCount[16] = {0, 7, 5, 2, 3, 4, 1, 6, 6, 1, 4, 3, 2, 5, 5, 7};
    const int32_t count = AccidentalCount[key];

    // Clef and the key signature's shift by staff type.
    const int32_t clefType = type % 128;
    const int32_t cx = RH(16);
    const int32_t cy = R(15);
    // S is subtracted from the key signature's y: a positive value lifts the signs, a negative one
    // lowers them to suit the clef.
    int32_t S = 0;
    const int32_t gx = X + cx;
    switch (clefType) {
    case 0: glyph(gx, Y + cy, "="); break;
    case 1:
        glyph(gx, Y + cy, "=");
        glyph(gx, Y + R(54), "<");
        break;
    case 2:
        glyph(gx, Y + R(18), "<");
        S = -R(6);
        break;
    case 3: case 13:
        glyph(gx, Y + cy, "=");
        glyph(gx + RH(2), Y + cy + R(21), clefType == 3 ? ">" : "|");
        break;
    case 4: case 14:
        glyph(gx, Y + cy, "=");
        glyph(gx + RH(5), Y + cy - R(27), clefType == 4 ? ">" : "|");
        break;
    case 5:
        glyph(gx, Y + cx, "<");
        glyph(gx, Y + cy + R(15), ">");
        break;
    case 6:
        glyph(gx, Y + cy + R(6), "?");
        S = -R(3);
        break;
    case 7:
        glyph(gx, Y + R(15), "?");
        S = R(2);
        break;
    case 8:
        glyph(gx, LineCount <= 2 ? Y + R(10) : LineCount == 3 ? Y + R(12) : Y + cy, "@");
        if (LineCount >= 1 && LineCount <= 3)
            S = R(3);
        break;
    case 9:
        glyph(gx, Y + cy, "=");
        glyph(gx + RH(2), Y + cy + R(21), ">");
        glyph(gx, Y + R(62), ";");
        break;
    case 10:
        glyph(gx, Y + R(18), "<");
        glyph(gx, Y + R(62), ";");
        S = -R(6);
        break;
    case 11: glyph(gx, Y + cy + R(10), ";"); break;
    case 15:
        glyph(gx, Y + cy, "=");
        glyph(gx, Y + R(62), ";");
        break;
    default: break;
    }

    // The key signature, once.
    int32_t kx = RH(36);
    const double rowScale = 0.2 / h;
    if (type != 8 && type != 11 && type != 12) {
        const int32_t k = R(14);
        // The count alone can't tell the kind of sign: keys 7 and 8 both have six, sharps for 7
        // and flats for 8.
        const bool flats = key == 2 || key == 4 || key == 6 || key == 8 || key == 10 || key == 12 || key == 15;
        if (flats) {
            c.DrawFlatRow(X + kx, Y + k - S, count, rowScale, true);
            if (type == 1)
                c.DrawFlatRow(X + kx, Y + k + R(43) - S, count, rowScale, true);
        } else {
            S -= R(4);
            if (type == 7) {
                c.DrawSharpRowAlt(X + kx, Y - S, count, rowScale, true);
            } else {
                c.DrawSharpRow(X + kx, Y - S, count, rowScale, true);
                if (type == 1)
                    c.DrawSharpRow(X + kx, Y + R(42) - S, count, rowScale, true);
            }
        }
    }

    if (!ShowTimeSignature)
        return;
    const int32_t d = RH(4);
    const int32_t e = R(22);
    const int32_t f = R(10);
    // The signature stands clear of the key signature's last sign.
    const int32_t signs = type < 11 && type != 8 ? count : 0;
    // Each sign takes 26 units at the row scale of 0.2, so three signs at divisor 1 move the time
    // signature by 15.6, rounded to 16.
    if (signs > 0)
        kx += RoundUnits(signs * 26 * 0.2 / h);
    if (TimeSignatureStyle == 0) {
        // Without signs the place of one is given back, less d: at divisor 1 kx goes from 36 to 36
        // - 5 + 4 = 35.
        if (signs == 0 && type < 11 && type != 8)
            kx += RoundUnits(-26 * 0.2 / h) + d;
        // Centred on the staff's middle: between the lines of a one- or
        // two-line staff, on the middle line of three, four and five.
        const int32_t middle = LineCount == 1 || LineCount == 2 ? R(34) : LineCount == 4 ? R(37) : R(40);
        // The digit offsets e and f suit a middle at 40. At divisor 1 the lift is -6 for one or
        // two lines, -3 for four and 0 otherwise.
        const int32_t lift = middle - R(40);
        // Numerator and denominator of any number of digits, each centred
        // on the wider of the two, the digits drawn apart.
        const int32_t gap = std::max<int32_t>(1, RH(4));
        const std::string top = std::to_string(Numerator), bottom = std::to_string(Denominator);
        // Measured with the music font selected above, which must still be active. If the rows
        // measure 16 and 7, the narrower one is indented by (16 - 7) / 2 = 4.
        const int32_t topWidth = DigitRowWidth(c, top, gap), bottomWidth = DigitRowWidth(c, bottom, gap);
        const int32_t width = std::max(topWidth, bottomWidth);
        const int32_t left = X + kx + d;
        const int32_t repeats = type == 1 ? 2 : 1;
        for (int32_t r = 0; r < repeats; ++r) {
            // The second pass lands on the lower staff, whose first line lies 64 - 28 = 36 units
            // below the upper one's.
            const int32_t dy = r * R(36) + lift;
            // A denominator of zero or less is left out, and the numerator keeps its usual height.
            if (Denominator > 0)
                DrawDigitRow(c, left + (width - bottomWidth) / 2, Y + e + dy, bottom, gap);
            DrawDigitRow(c, left + (width - topWidth) / 2, Y + f + dy, top, gap);
        }
        return;
    }
    glyph(X + kx + e, Y + R(15), TimeSignatureStyle == 1 ? "B" : "A");
}
