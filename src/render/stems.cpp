/*
 * Works out and draws a chord's ledger lines, and draws single stems with their flags.
 * CollectLedgerLines is called note by note and gathers the chord into one range above and one
 * below the staff, which DrawLedgerLines later turns into lines. Step1 of 0 marks a range as
 * empty, so both must start cleared for each chord. Notes have to come from the highest to the
 * lowest, since the upper range keeps its first step as the outermost and the lower one moves
 * outward with later notes.
 */
#include "render/stems.h"

#include "layout/noteitem.h"
#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"

namespace {

// A positive shift widens the lines to the right, a negative one to the left, and 0 changes
// nothing. With the flag set, a left shift already recorded is replaced only by one further left.
void SetDisplacement(TLedgerRange &r, int32_t d, bool leftOnlyWhenSmaller)
{
    if (d > 0)
        r.Right1 = d;
    else if (d < 0 && (!leftOnlyWhenSmaller || d < r.Left1))
        r.Left1 = d;
}

// The first note fixes the number of lines. After that, a note one step below its predecessor with
// a different shift widens them: Mode 2 if the pair includes the outermost note, Mode 3 with Step2
// if it lies nearer the staff, so that the lines further out stay short. Harmonica staves just
// widen the whole range.
void CollectAbove(TLedgerRange &a, int32_t s, int32_t d, const TNoteItem *p, int32_t sp, bool harmonica)
{
    if (a.Step1 == 0) {
        a.Step1 = s;
        if (a.Mode == 0)
            a.Mode = 1;
        SetDisplacement(a, d, false);
    } else if (harmonica) {
        SetDisplacement(a, d, true);
    } else if (p && a.Mode == 1 && sp - 1 == s && p->HeadXShift != d) {
        const bool second = sp != a.Step1;
        int32_t shift = d;
        if (second) {
            a.Step2 = sp;
            shift = p->HeadXShift != 0 ? p->HeadXShift : d;
        }
        int32_t &right = second ? a.Right2 : a.Right1;
        int32_t &left = second ? a.Left2 : a.Left1;
        if (shift > 0)
            right = shift;
        else if (shift < 0)
            left = shift;
        a.Mode = second ? 3 : 2;
    }
}

// Step1 follows the notes downward. An unshifted note after shifted ones opens a second stretch
// (Mode 2) from there out to Step2, so its lines are not widened needlessly.
void CollectBelow(TLedgerRange &b, int32_t s, int32_t d, const TNoteItem *p, int32_t sp, bool harmonica)
{
    if (b.Step1 == 0) {
        b.Step1 = s;
        if (b.Mode == 0)
            b.Mode = 1;
        SetDisplacement(b, d, false);
    } else if (harmonica) {
        if (s < b.Step1)
            b.Step1 = s;
        SetDisplacement(b, d, true);
    } else if (p && b.Mode == 1) {
        if (s == sp - 1) {
            b.Step1 = s;
            SetDisplacement(b, d, true);
        } else if (d == 0) {
            if (b.Left1 != 0 || b.Right1 != 0) {
                b.Mode = 2;
                b.Step2 = s;
            } else {
                b.Step1 = s;
            }
        } else {
            b.Step1 = s;
            SetDisplacement(b, d, false);
        }
    } else if (p && b.Mode == 2) {
        // A note with the first stretch's right shift merges both stretches into one that reaches
        // down to it.
        if (b.Right1 == d) {
            b.Step1 = s;
            b.Step2 = 0;
            b.Mode = 1;
        }
    }
}

}  // namespace

void CollectLedgerLines(TLedgerRange &above, TLedgerRange &below, const TNoteItem &note,
                        const TNoteItem *previous, uint8_t staffKind, int32_t stepOffset)
{
    const TClefRow &row = ClefRowOf(staffKind);
    const int32_t s = note.Step + stepOffset;
    const int32_t sp = previous ? previous->Step + stepOffset : 0;
    const bool harmonica = staffKind == HarmonicaStaff;
    // Notes between the two limits need no ledger line and leave both ranges untouched.
    if (s >= row.FirstAbove)
        CollectAbove(above, s, note.HeadXShift, previous, sp, harmonica);
    else if (s <= row.LastBelow)
        CollectBelow(below, s, note.HeadXShift, previous, sp, harmonica);
}

void DrawLedgerLines(TWOX_Canvas &canvas, int32_t x, int32_t y, TLedgerRange r, bool isAbove, uint8_t staffKind,
                     double z, uint32_t colour, const TScoreLineWidths &widths)
{
    const TClefRow &row = ClefRowOf(staffKind);
    const int32_t width = RoundUnits(widths.Ledger * z);
    auto line = [&](int32_t ly, int32_t left, int32_t right) {
        canvas.DrawLineWidth(x + RoundUnits((left - 6) * z), ly, x + TruncUnits((right + 35) * z), ly, colour,
                             width);
    };
    if (isAbove) {
        int32_t cA = 0;
        // The inner lines use the second pair of shifts and the outer ones the first. Treble with
        // Step1 = 46 and Step2 = 42 at z = 1: cA = 2 gives lines at -40 and -20, and cB = 4 - 2
        // gives -80 and -60, relative to the top line.
        if (r.Mode == 3) {
            cA = (r.Step2 - row.FirstAbove) / 2 + 1;
            const int32_t yb = y + RoundUnits((row.RefY - 20 * (r.Step2 / 2)) * z);
            for (int32_t i = 1; i <= cA; ++i)
                line(yb + TruncUnits((20 * i - 30) * z), r.Left2, r.Right2);
        }
        const int32_t cB = (r.Step1 - row.FirstAbove) / 2 + 1 - cA;
        const int32_t yb = y + RoundUnits((row.RefY - 20 * (r.Step1 / 2)) * z);
        for (int32_t i = 1; i <= cB; ++i)
            line(yb + TruncUnits((20 * i - 30) * z), r.Left1, r.Right1);
        return;
    }
    // Treble Step1 = 25 at z = 1: cC = 1 and yb = 150, giving lines at 120 and 100. The loop
    // includes cC, so it draws cC + 1 lines.
    const int32_t cC = (row.LastBelow - r.Step1) / 2;
    const int32_t yb = y + TruncUnits((row.RefY - 20 * ((r.Step1 - 1) / 2)) * z);
    for (int32_t j = 0; j <= cC; ++j)
        line(yb - TruncUnits((20 * j + 30) * z), r.Left1, r.Right1);
    // Continues outward from the same yb: with Step2 = 22, cD = 3 - 2 = 1 adds lines at 140 and
    // 160.
    if (r.Mode > 1) {
        const int32_t cD = (row.LastBelow - r.Step2) / 2 - (cC + 1);
        for (int32_t j = 0; j <= cD; ++j)
            line(yb + TruncUnits((20 * j - 10) * z), r.Left2, r.Right2);
    }
}

void DrawStemAndFlag(TWOX_Canvas &canvas, TStemGroupRec group, int i, bool small, uint32_t colour, double z,
                     double g, const TScoreLineWidths &widths)
{
    // Entries count from 1; an index outside 1 to 16 draws nothing.
    if (i < 1 || i > 16)
        return;
    SetScoreFont(canvas, MainMusicFont, small);
    SetGlyphState(canvas, colour);
    auto rg = [g](double v) { return RoundUnits(v * g); };
    // Taken from z while positions use g, so small notes keep the full stem width.
    const int32_t width = RoundUnits(widths.Stem * z);
    const int32_t stemX = group.StemX[i];
    const int32_t endY = group.StemEndY[i];
    const uint8_t code = group.StemCode[i];
    // Dotted and undotted codes share a flag: 10, 16 and 20 are the ones DotsOf gives a dot. Codes
    // not listed get a bare stem.
    const bool eighth = code == 10 || code == 13 || code == 18;
    const bool sixteenth = code == 16 || code == 19 || code == 21;
    const bool thirtySecond = code == 20 || code == 22;
    // The font's flags end at the 32nd: a 64th and a 128th repeat the 32nd's
    // three flags one and two flag steps further along a stem as much
    // longer, so that four and five flags stand at the font's spacing.
    const int extra = code == 23 ? 1 : code == 24 ? 2 : 0;
    constexpr double FlagStep = 15.5;
    if (IsStemUp(group.StemDirection[i])) {
        const int32_t top = endY - rg(FlagStep * extra);
        const int32_t sx = stemX + rg(26.3);
        canvas.DrawLineWidth(sx, group.StemStartY[i], sx, top + rg(2), colour, width);
        const int32_t fx = stemX + rg(25.5);
        if (eighth)
            canvas.TextOut(fx, endY + rg(60), "d");
        else if (sixteenth)
            canvas.TextOut(fx, endY + rg(68), "e");
        else if (thirtySecond || extra > 0)
            canvas.TextOut(fx, top + rg(68), "g");
        // With code 24 at g = 1 the stem ends 31 units higher and the flags stand at top + 68, +
        // 84 and + 99. The last falls at endY + 68, where a 32nd has its flag.
        for (int k = 1; k <= extra; ++k)
            canvas.TextOut(fx, top + rg(68 + FlagStep * k), "g");
    } else {
        const int32_t bottom = endY + rg(FlagStep * extra);
        const int32_t sx = stemX + rg(0.7);
        canvas.DrawLineWidth(sx, group.StemStartY[i], sx, bottom + rg(2), colour, width);
        const int32_t fx = stemX - rg(0.3);
        if (eighth)
            canvas.TextOut(fx, endY + rg(18), "i");
        else if (sixteenth)
            canvas.TextOut(fx, endY + rg(22), "j");
        else if (thirtySecond || extra > 0)
            canvas.TextOut(fx, bottom + rg(22), "k");
        // Mirrored for stems down: the copies step back up from the lengthened end towards endY +
        // 22.
        for (int k = 1; k <= extra; ++k)
            canvas.TextOut(fx, bottom + rg(22 - FlagStep * k), "k");
    }
}
