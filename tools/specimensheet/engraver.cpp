/*
 * Draws single notation elements at given layout positions by filling in the records the engine's
 * painters take and then calling those painters. Positions are turned into device pixels here, and
 * the zoom is passed along for the painters' own sizes. Single chords and beamed groups both send
 * their notes through one routine, which paints the heads and stores the top and bottom steps in
 * the stem group; stems, beams and articulations are worked out after it from that record. The
 * methods assign none of the engraver's fields, so what is drawn later simply lies over what came
 * before.
 */
#include "engraver.h"

#include "layout/noteitem.h"
#include "platform/canvas/canvas.h"
#include "render/articulations.h"
#include "render/beams.h"
#include "render/noteheads.h"
#include "render/rests.h"
#include "render/scorelines.h"
#include "render/slurs.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int32_t StemLength = 70;

}  // namespace

Engraver::Engraver(TWOX_Canvas &canvas, double zoom, int dpi) : canvas_(canvas), z_(zoom), dpi_(dpi) {}

// Rounds to the nearest pixel, halves away from zero: at zoom 1.5, 21 units give 31.5 and so 32.
int32_t Engraver::Px(double units) const { return int32_t(std::lround(units * z_)); }

// Only the position follows the zoom; the font size follows the resolution, so 7 points at 192 dpi
// ask for size 14.
void Engraver::Label(double x, double y, const std::string &text, int points, bool bold)
{
    canvas_.SetBkMode(bkTransparent);
    canvas_.SetTextAlign(taLeft | taTop);
    canvas_.SetFont("Arial", int32_t(std::lround(points * dpi_ / 96.0)), 0x505050, bold ? fsBold : 0);
    canvas_.TextOut(Px(x), Px(y), text);
}

void Engraver::Staff(double x1, double x2, double y, double scale)
{
    const int32_t width = std::max(1, RoundUnits(widths_.Ledger * z_));
    for (int i = 0; i < 5; ++i) {
        const int32_t ly = Px(y) + RoundUnits(20 * i * scale * z_);
        canvas_.DrawLineWidth(Px(x1), ly, Px(x2), ly, 0, width);
    }
}

void Engraver::BarLine(double x, double y)
{
    canvas_.DrawLineWidth(Px(x), Px(y), Px(x), Px(y + 80), 0, std::max(1, RoundUnits(widths_.Thin * z_)));
}

// Heads from the stem end: seconds go to the other side of the stem, as the
// engine's second pass does (stem up from the bottom, stem down from the top).
void Engraver::Heads(int32_t x, int32_t y, std::vector<ChordNote> notes, const ChordSpec &chord, uint8_t direction,
                     TStemGroupRec &group, int stem)
{
    const bool up = IsStemUp(direction);
    // The copy is sorted highest step first, so front() is the top note and back() the bottom one
    // from here on. At least one note is required.
    std::sort(notes.begin(), notes.end(), [](const ChordNote &a, const ChordNote &b) { return a.step > b.step; });
    std::vector<int32_t> shift(notes.size(), 0);
    if (up) {
        // Runs from the second lowest note upwards. A head moves only if the one below it stayed,
        // so steps 34, 35, 36 get the shifts 0, 27, 0.
        for (size_t k = notes.size() - 1; k-- > 0;)
            if (notes[k].step == notes[k + 1].step + 1 && shift[k + 1] == 0)
                shift[k] = 27;
    } else {
        for (size_t k = 1; k < notes.size(); ++k)
            if (notes[k].step == notes[k - 1].step - 1 && shift[k - 1] == 0)
                shift[k] = -27;
    }
    const bool displaced = std::any_of(shift.begin(), shift.end(), [](int32_t s) { return s != 0; });
    group.TopStep[stem] = notes.front().step;
    group.BottomStep[stem] = notes.back().step;
    group.TopDisplaced[stem] = shift.front() != 0;
    group.BottomDisplaced[stem] = shift.back() != 0;

    // The items point at this message through Source, so it must live until the heads are drawn.
    // Its attribute carries the head shape and the grace value, and Source has to be set before
    // CacheAttributes is called.
    auto msg = std::make_unique<TMidiMsg>(0x90, 60, 100, 0, nullptr);
    auto attr = std::make_unique<TNotenAttribut>(0);
    attr->Header = chord.shape;
    attr->Vor = chord.grace;
    msg->EnsureAttributes().Append(std::move(attr));
    std::vector<TNoteItem> items;
    for (size_t k = 0; k < notes.size(); ++k) {
        TNoteItem item(60, 0, 0, 95, chord.valueCode, nfNoteStart, notes[k].accidental, 0);
        item.Step = uint8_t(notes[k].step);
        item.HeadXShift = shift[k];
        item.Source = msg.get();
        item.CacheAttributes(1);
        items.push_back(item);
    }
    // Every note is passed with its upper neighbour, the top one with nullptr. The lines are drawn
    // before the heads, which then lie on top of them.
    TLedgerRange above, below;
    for (size_t k = 0; k < items.size(); ++k)
        CollectLedgerLines(above, below, items[k], k ? &items[k - 1] : nullptr, 0, 0);
    const double g = chord.small ? 0.7 * z_ : z_;
    if (above.Mode >= 1)
        DrawLedgerLines(canvas_, x, y, above, true, 0, g, 0, widths_);
    if (below.Mode >= 1)
        DrawLedgerLines(canvas_, x, y, below, false, 0, g, 0, widths_);
    TNoteHeadContext context;
    context.StemDirection = direction;
    // The head painter gets the full zoom even for a small chord and learns the size from Small;
    // the ledger lines above got the reduced factor instead.
    context.Zoom = z_;
    context.DisplacedHeads = displaced ? 1 : 0;
    context.Small = chord.small;
    for (const TNoteItem &item : items)
        DrawNoteHead(canvas_, x, y, item, chord.valueCode, context);
}

TStemGroupRec Engraver::Chord(double xu, double yu, const ChordSpec &chord)
{
    const int32_t x = Px(xu), y = Px(yu);
    const double g = chord.small ? 0.7 * z_ : z_;
    TStemGroupRec group;
    group.StemX[1] = x;
    group.StemDirection[1] = chord.direction;
    group.StemCode[1] = chord.valueCode;
    group.LargestCode = chord.valueCode;
    Heads(x, y, chord.notes, chord, chord.direction, group, 1);
    const int32_t high = group.TopStep[1], low = group.BottomStep[1];
    auto at = [&](double units) { return y + TruncUnits(units * g); };
    const int32_t length = FlaggedStemLength(chord.valueCode, chord.articulation, StemLength);
    // A step is 10 units and y grows downwards. With a length of 70, a note on step 34 has its up
    // stem from 37 to -32. The min makes low notes reach at least 50: on step 20 the length alone
    // would end at 108.
    if (IsStemUp(chord.direction)) {
        group.StemStartY[1] = at(370 - 10 * low + 7 + (group.BottomDisplaced[1] ? 6 : 0));
        group.StemEndY[1] = std::min(at(370 - 10 * high - length + 8), at(50));
    } else {
        group.StemStartY[1] = at(370 - 10 * high + 12 - (group.TopDisplaced[1] ? 6 : 0));
        // The same limit mirrored: on step 45 a length of 70 would end at -2, so the max carries
        // the stem down to 30.
        group.StemEndY[1] = std::max(at(370 - 10 * low + length + 8), at(30));
    }
    if (HeadClassOf(chord.valueCode) != THeadClass::Whole)
        DrawStemAndFlag(canvas_, group, 1, chord.small, 0, z_, g, widths_);
    if (chord.articulation)
        DrawArticulation(canvas_, y, group, 1, false, chord.articulation, 0, 0, z_, chord.small);
    return group;
}

void Engraver::Beamed(double xu, double dx, double yu, const std::vector<ChordSpec> &chords,
                      const std::vector<uint8_t> &kinds, uint8_t direction, int anchor)
{
    const int32_t y = Px(yu);
    TStemGroupRec group;
    group.FirstStem = 1;
    group.LastStem = uint8_t(chords.size());
    group.Direction = direction;
    group.AnchorFirst = anchor == 1;
    group.AnchorLast = anchor == 2;
    const bool up = IsStemUp(direction);
    // The note nearest the beam counts: the highest top step for stems up, the lowest bottom step
    // for stems down. The start values 0 and 255 give way to the first real step.
    int32_t extreme = up ? 0 : 255;
    for (size_t i = 0; i < chords.size(); ++i) {
        const int n = int(i) + 1;
        const int32_t x = Px(xu + dx * double(i));
        group.StemX[n] = x;
        group.StemDirection[n] = direction;
        group.StemCode[n] = chords[i].valueCode;
        // kinds needs one entry per chord. The direction inside each ChordSpec is not read here;
        // the group's direction holds for all stems.
        group.BeamKind[n] = kinds[i];
        group.LargestCode = std::max<int32_t>(group.LargestCode, chords[i].valueCode);
        Heads(x, y, chords[i].notes, chords[i], direction, group, n);
        extreme = up ? std::max(extreme, group.TopStep[n]) : std::min(extreme, group.BottomStep[n]);
    }
    group.ExtremeStep = uint8_t(extreme);
    DrawBeamGroup(canvas_, y, group, 0, z_, 0, false, false, 5, widths_);
    for (size_t i = 0; i < chords.size(); ++i)
        if (chords[i].articulation)
            DrawArticulation(canvas_, y, group, int(i) + 1, false, chords[i].articulation, 0, 0, z_, false);
}

void Engraver::Rest(double x, double nextX, double y, uint8_t valueCode)
{
    // Placement 9 over base 0: the rest of a single-voice staff.
    DrawStaffRest(canvas_, Px(x), Px(y), valueCode, Px(nextX), 0, 9, 0, 0, z_, false, false, widths_);
}

void Engraver::Slur(double x1, int32_t step1, uint8_t dir1, double x2, int32_t step2, uint8_t dir2, double y,
                    uint8_t bowChg)
{
    TBogenAttribut bow;
    bow.BowChg = bowChg;
    // Both ends take the same staff top, so a slur stays within one staff.
    const TSlurEnds ends{Px(x1), Px(y), step1, dir1, Px(x2), Px(y), step2, dir2};
    TCurveHandles handles;
    DrawSlur(canvas_, bow, ends, 0, false, false, z_, z_, 0, false, handles);
}

void Engraver::Tie(double x1, double x2, int32_t step, uint8_t dir, double y, bool flip)
{
    TTieStart start{0, uint8_t(IsStemUp(dir) ? 0 : 1), Px(x1), uint8_t(step)};
    DrawTie(canvas_, start, Px(y), Px(x2), uint8_t(step), dir, 0, false, false, z_, 0, false, flip, 0, false);
}
