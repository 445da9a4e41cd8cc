/*
 * Draws the mark that belongs to one stem of a stem group, choosing by code between a font glyph,
 * tremolo strokes and the sign "W". DrawArticulation checks the stem index, prepares the canvas
 * once and hands over to one of three painters, which rely on that state. They read the stem's x,
 * end and direction from the record, so these must be final before the call. FlaggedStemLength
 * shares FlagReach and the stroke measures with DrawTremolo, so a change to either must keep the
 * reserved room and the drawn strokes in step.
 */
#include "render/articulations.h"

#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"

#include <algorithm>
#include <string>

namespace {

// Places the sign on the head side of the chord, or beyond the stem's end when changed is set. A
// step is 10 units high and higher step numbers lie further up the page, hence RefY - 10 * t.
void DrawSignGlyph(TWOX_Canvas &canvas, const TStemGroupRec &r, int i, bool changed, uint8_t code, int32_t y,
                   uint8_t staffKind, double z, double g)
{
    auto tg = [g](double v) { return TruncUnits(v * g); };
    auto rg = [g](double v) { return RoundUnits(v * g); };
    const std::string glyph(1, char(code + 68));
    const bool tall = (code >= 8 && code <= 13) || code == 16 || code == 17;
    const bool staccatoLike = code == 3 || code == 7;   // "G" and "K" hug the head
    // The text hangs on its baseline, so a tall sign needs 10 units more where it goes below the
    // notes; the branches that place it above leave q out.
    const int32_t q = tall ? tg(10) : 0;
    const TClefRow &row = ClefRowOf(staffKind);
    int32_t ax = r.StemX[i] + RoundUnits(2 * z);
    int32_t ay = 0;
    if (IsStemUp(r.StemDirection[i])) {
        if (changed) {
            // The baseline stays above y: at scale 1 a stem end at y - 20 gives y - 30, while an
            // end at y + 40 gives y - 10.
            ay = r.StemEndY[i] < y + tg(8) ? r.StemEndY[i] - tg(10) : y - tg(10);
        } else {
            const int32_t t = r.BottomStep[i];
            const int32_t yb = y + rg(row.RefY - 10 * t);
            if (r.BottomDisplaced[i])
                ax += rg(26);
            // With the lowest head this high, most signs go to one fixed height. Codes 3 and 7
            // follow the head, and the parity test makes neighbouring steps share a baseline:
            // steps 3 and 4 both end 11 units above RefY (-30 + 19 and -40 + 29).
            if (t > row.LastBelow + 2) {
                if (staccatoLike)
                    ay = yb + tg(t % 2 == 0 ? 29 : 19);
                else
                    ay = y + q + tg(108);
            } else {
                ay = staccatoLike ? yb + q + tg(20) : yb + q + tg(26);
            }
        }
    } else {
        if (changed) {
            ay = r.StemEndY[i] > y + tg(80) ? r.StemEndY[i] + q + tg(30) : y + q + tg(108);
        } else {
            const int32_t t = r.TopStep[i];
            const int32_t yt = y + rg(row.RefY - 10 * t);
            if (r.TopDisplaced[i])
                ax -= rg(26);
            // The mirror case above the chord; here steps 4 and 5 share a baseline, 72 units above
            // RefY (-40 - 32 and -50 - 22).
            if (t < row.FirstAbove - 3) {
                if (staccatoLike)
                    ay = yt - tg(t % 2 != 0 ? 22 : 32);
                else
                    ay = y - tg(10);
            } else {
                ay = staccatoLike ? yt - tg(22) : yt - tg(28);
            }
        }
    }
    canvas.TextOut(ax, ay, glyph);
}

// How far the flags of a single stem reach from its end (layout units);
// 0 for a value without flags. The 64th's and 128th's further flags lengthen
// the stem, so that their flags end where the 32nd's do.
int32_t FlagReach(uint8_t code)
{
    switch (code) {
    case 10: case 13: case 18: return 68;
    case 16: case 19: case 21: return 66;
    case 20: case 22: case 23: case 24: return 74;
    default: return 0;
    }
}

// Tremolo strokes: each spans 15 units of the stem, the next 12 further.
constexpr int32_t TremoloStrokeHeight = 15, TremoloStrokeStep = 12, TremoloGap = 6;

// Strokes run from the stem's end towards the head, so the sign of step follows the stem
// direction.
void DrawTremolo(TWOX_Canvas &canvas, const TStemGroupRec &r, int i, uint8_t code, uint32_t colour, double z,
                 double g)
{
    auto tg = [g](double v) { return TruncUnits(v * g); };
    const int32_t ax = r.StemX[i] + RoundUnits(2 * z);
    // A stem with its own flags: the strokes stand between the flags and
    // the head, on the stem the layout lengthened for them.
    const int32_t reach = r.BeamKind[i] == 0 ? FlagReach(r.StemCode[i]) : 0;
    const int32_t lc = r.LargestCode;
    const bool up = IsStemUp(r.StemDirection[i]);
    int32_t o = 0;
    // o counts only where reach is 0, as on a beamed stem; it depends on the group's largest code,
    // not on this stem's own.
    if (lc == 10 || lc == 13)
        o = up ? 2 : 6;
    else if (lc >= 19 && lc <= 24)
        o = up ? 14 : 18;
    int32_t x1, y1, step;
    if (up) {
        x1 = ax + TruncUnits(12.4 * z);
        const int32_t lead = code <= 19 ? o + 24 : code == 20 ? o + 18 : o + 16;
        // A stroke rises 9 units above its y1, so with reach 68 at scale 1 the start is end + 83
        // and the top edge end + 74, one gap past the flags. Downwards the stroke's lower 6 units
        // take the place of the 9.
        y1 = r.StemEndY[i] + tg(reach ? reach + TremoloGap + 9 : lead);
        step = tg(TremoloStrokeStep);
    } else {
        x1 = ax - TruncUnits(15.5 * z);
        if (reach)
            y1 = r.StemEndY[i] - tg(reach + TremoloGap + 6);
        else
            y1 = code <= 19 ? r.StemEndY[i] - tg(o + 16) : r.StemEndY[i] - tg(10);
        step = -tg(TremoloStrokeStep);
    }
    canvas.SetBrush(bsSolid, colour);
    canvas.SetPenColor(colour);
    const int32_t len = TruncUnits(24.8 * z);
    // Code 18 gives one stroke and 21 gives four.
    for (int k = 0; k < code - 17; ++k) {
        const int32_t sy = y1 + k * step;
        const TPoint points[4] = {{x1, sy}, {x1 + len, sy - tg(9)}, {x1 + len, sy - tg(3)}, {x1, sy + tg(6)}};
        canvas.Polygon(points);
    }
}

// The distance from the stem end adds two parts: o from the group's largest code and the rest from
// this stem's own. Upwards, with both codes 20, that is 18 + 44 = 62 units.
void DrawStemSign(TWOX_Canvas &canvas, const TStemGroupRec &r, int i, double z, double g)
{
    auto tg = [g](double v) { return TruncUnits(v * g); };
    const int32_t ax = r.StemX[i] + RoundUnits(2 * z);
    const bool shortNote = r.LargestCode >= 19 && r.LargestCode <= 24;
    const bool longValue = r.StemCode[i] <= 8;
    if (IsStemUp(r.StemDirection[i])) {
        const int32_t o = shortNote ? 18 : 0;
        if (longValue)
            canvas.TextOut(ax + TruncUnits(496.0 / 55 * z), r.StemEndY[i] + tg(o + 38), "W");
        else
            canvas.TextOut(ax + TruncUnits(31.0 / 3 * z), r.StemEndY[i] + tg(o + 44), "W");
    } else {
        const int32_t o = shortNote ? 14 : 0;
        const int32_t x = ax - TruncUnits(496.0 / 29 * z);
        canvas.TextOut(x, r.StemEndY[i] - tg(longValue ? o + 10 : o + 20), "W");
    }
}

}  // namespace

// The index check must come before the painters, which use i on the record's arrays unchecked. The
// font, colours, alignment and pen width set here are not restored afterwards.
void DrawArticulation(TWOX_Canvas &canvas, int32_t y, TStemGroupRec group, int i, bool changed, uint8_t code,
                      uint8_t staffKind, uint32_t colour, double z, bool small)
{
    if (code == 0 || i < 1 || i > 16)
        return;
    const double g = small ? 0.7 * z : z;
    SetScoreFont(canvas, NoteMusicFont, small);
    canvas.SetFontColor(colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taBaseline);
    canvas.SetPenWidth(0);
    if (code <= 17)
        DrawSignGlyph(canvas, group, i, changed, code, y, staffKind, z, g);
    else if (code <= 21)
        DrawTremolo(canvas, group, i, code, colour, z, g);
    else
        DrawStemSign(canvas, group, i, z, g);
}

int32_t FlaggedStemLength(uint8_t valueCode, uint8_t articulation, int32_t stemLength)
{
    const int32_t reach = FlagReach(valueCode);
    if (reach == 0 || articulation < 18 || articulation > 21)
        return stemLength;
    // Flags, a gap, the strokes, a gap and half a head.
    const int32_t strokes = TremoloStrokeHeight + TremoloStrokeStep * (articulation - 18);
    // For reach 68 and articulation 20 the strokes take 15 + 2 * 12 = 39, so the stem is at least
    // 68 + 6 + 39 + 6 + 10 = 129 units long.
    return std::max(stemLength, reach + TremoloGap + strokes + TremoloGap + 10);
}
