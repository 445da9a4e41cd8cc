// Ties and slurs of the score engine. A tie joins the pieces of one note;
// a slur runs from the note carrying its attribute to the note at its end
// tick and waits in the staff's open-slur list (TPageLineTrackObject's
// LineSlurs) until that note is painted or the line ends.
//
// The runtime slur keeps its start in its working fields: StartX and StartY
// (head x and staff top, pixels), VoiceGroup the start's staff position,
// StartFlag the start chord's stem direction, StartLine the line it started
// on (the line's first score bar) and TickEnd the tick of its end note.
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "platform/canvas/canvas.h"
#include "render/scorelines.h"
#include "render/slurs.h"
#include "song/events/slurs.h"

#include <algorithm>

namespace {

// A tie's side: below the heads for stems up, above for stems down. A note
// whose mark attribute is on for the part (ItemHasFreeMark) has its ties
// flipped to the other side.
uint8_t TieAbove(uint8_t direction) { return IsStemUp(direction) ? 0 : 1; }

// Whether the open slur ends on the item: the note covers the slur's end
// tick (its played start counts too) and, when the slur names its end key,
// has that key. A later note of the key is never taken. A slur that does not
// name its end key ends on a note of the staff it started on (the two staves
// of a grand staff share one open list).
bool EndsOn(const TRuntimeBogen &slur, const TNoteItem &item, int32_t staffY)
{
    if (slur.StartTick == item.SourceTick && slur.StartTick2 == item.Tick)
        return false;
    const bool covers = (slur.TickEnd >= item.Tick && slur.TickEnd <= item.EndTick) || slur.TickEnd == item.SourceTick;
    if (!covers)
        return false;
    if (slur.EndAbsKey <= 0 || slur.EndAbsKey > 127)
        return slur.StartY == staffY;
    return slur.EndAbsKey == item.Key;
}

// The step at which a slur carried through a whole line runs: its start
// step, or beyond the highest (lowest) head of the line's notes on its staff
// when it lies above (below) them.
int32_t PassingSlurStep(const TPageLineTrackObject &staff, const TRuntimeBogen &slur, bool lower)
{
    // The side DrawSlur takes for the slur's start direction and placement.
    const bool stemSide = slur.BowChg == 2 || slur.BowChg == 3;
    const bool above = IsStemUp(slur.StartFlag) ? stemSide : !stemSide;
    const bool grand = staff.PrintTrack && staff.PrintTrack->KeyType == 1;
    int32_t step = slur.VoiceGroup;
    for (int v = 1; v <= TPageLineTrackObject::Voices; ++v) {
        if (grand && (v >= 5) != lower)
            continue;
        for (const auto &bar : staff.BarNotes(v))
            for (int i = 0; i < bar->Count(); ++i) {
                const TNoteItem &item = *bar->NoteItem(i);
                if (!item.HasFlag(nfHidden))
                    step = above ? std::max<int32_t>(step, item.Step) : std::min<int32_t>(step, item.Step);
            }
    }
    return step;
}

}  // namespace

void TScoreBase::PaintSlur(TNotePaint &paint, TNoteItem &item, int32_t noteX, uint8_t direction)
{
    TPageLineTrackObject &staff = *paint.Staff;
    // Closing first, so that a note that ends one slur and starts the next
    // does not end its own.
    std::unique_ptr<TRuntimeBogen> slur;
    for (int i = 0; i < staff.LineSlurs.Count(); ++i)
        if (EndsOn(*staff.LineSlurs.Bow(i), item, paint.StaffY)) {
            // Out of the open list before it is drawn and freed.
            std::unique_ptr<TWoxObject> taken = staff.LineSlurs.Extract(i);
            slur.reset(static_cast<TRuntimeBogen *>(taken.release()));
            break;
        }
    if (slur) {
        TSlurEnds ends;
        ends.EndX = noteX;
        ends.EndStaffY = paint.StaffY;
        ends.EndStep = item.Step;
        ends.EndDirection = direction;
        if (slur->StartLine != paintLineId_) {
            // Carried in from an earlier line: it starts at the line start on the end's position.
            ends.StartX = slur->StartX;
            ends.StartStaffY = paint.StaffY;
            ends.StartStep = item.Step;
            ends.StartDirection = direction;
        } else {
            ends.StartX = slur->StartX;
            ends.StartStaffY = slur->StartY;
            ends.StartStep = slur->VoiceGroup;
            ends.StartDirection = slur->StartFlag;
        }
        const bool highlight = (ViewMode == vmPageEditor || ViewMode == vmLineEditor) && item.Selected;
        TCurveHandles handles;
        // Highlighted with its handles, which give the editor the curve's points.
        DrawSlur(*paint.Canvas, *slur, ends, paint.ClefType, paint.Tablature(), paint.Small, paint.Zoom, paint.G,
                 highlight ? 0xFF0000u : NoteColour(item, paint.Colour), highlight, handles);
        if (item.Selected) {
            TElementGeometry geometry;
            for (size_t k = 0; k < 4; ++k) {
                geometry.Points[2 * k] = handles.Points[k].X;
                geometry.Points[2 * k + 1] = handles.Points[k].Y;
            }
            AfterPaintElement(&item, slur->StartLine, slur->StartLine != paintLineId_, item.Selected, 100, geometry,
                              slur->StartTick, slur->TickEnd);
        }
    }

    if (ItemHasBow(item) && !item.HasFlag(nfContinuation | nfTiedFromPrevious | nfLastPiece) &&
        item.BowAttr->TickDelta > 0) {
        auto open = TRuntimeBogen::CreateFromBogen(*item.BowAttr);
        open->SetStart(paintLineId_, item.Step, direction, item.SourceTick + item.BowAttr->TickDelta,
                       item.SourceTick, paint.StaffY, noteX + RoundUnits(12 * paint.Zoom));
        open->StartTick2 = item.Tick;
        open->DrawnItem = &item;
        staff.LineSlurs.AddBogen(std::move(open));
    }
}

void TScoreBase::PaintTieFromPrevious(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction)
{
    if (paint.Tablature())
        return;
    TTieStart start;
    start.Carried = 1;
    start.Above = TieAbove(direction);
    // 70 units before the head, but never left of the bar line; after a
    // line start or bar header only the 45 units before the head are clear.
    const TBarInfoObject &bar = *paint.Bar;
    const bool header = (CurrentLine && CurrentLine->Bars && CurrentLine->Bars->Count() > 0 &&
                         CurrentLine->Bars->Bar(0) == &bar) ||
                        bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature;
    const int32_t areaLeft = paint.LineX + TruncUnits(bar.X * paint.Zoom);
    start.X = std::max(noteX - RoundUnits((header ? 45 : 70) * paint.Zoom), areaLeft) + RoundUnits(10 * paint.Zoom);
    start.Step = item.Step;
    DrawTie(*paint.Canvas, start, paint.StaffY, noteX - RoundUnits(10 * paint.Zoom),
            item.Step, direction, paint.ClefType, false, false, paint.Zoom, NoteColour(item, paint.Colour), false,
            ItemHasFreeMark(item), item.HeadShift == 2 ? 1 : 0, paint.Small);
}

int32_t TScoreBase::TieEndX(const TNotePaint &paint, const TNoteItem &item) const
{
    const TBarNotes &notes = *paint.Notes;
    const int32_t next = item.EndTick + 1;
    if (next < notes.BarEnd)
        return paint.TickX(next);
    // At the bar line: on to the first item of the next bar when it follows
    // in the song, else the tie closes at the bar line.
    if (paint.NextBar && paint.NextNotes && !paint.TieBeforeJump && paint.NextNotes->Count() > 0) {
        TNotePaint next = paint;
        next.Bar = paint.NextBar;
        return next.TickX(paint.NextNotes->Item(0)->Tick);
    }
    return paint.LineX + TruncUnits((paint.Bar->X + paint.Bar->TotalWidth) * paint.Zoom);
}

void TScoreBase::PaintTieToNext(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction,
                                bool chord)
{
    if (paint.Tablature())
        return;
    int32_t o = noteX + RoundUnits(5 * paint.Zoom);
    int32_t t = TieEndX(paint, item) - RoundUnits(2 * paint.Zoom);
    if (!chord && t - o < RoundUnits(50 * paint.Zoom)) {
        t += RoundUnits(5 * paint.Zoom);
        o = noteX;
    }
    TTieStart start;
    start.Above = TieAbove(direction);
    start.X = o + RoundUnits(10 * paint.Zoom);
    start.Step = item.Step;
    DrawTie(*paint.Canvas, start, paint.StaffY, t, item.Step, direction, paint.ClefType, false, false,
            paint.Zoom, NoteColour(item, paint.Colour), false, ItemHasFreeMark(item), item.HeadShift == 2 ? 1 : 0,
            paint.Small);
}

void TScoreBase::PaintOpenSlurs(TWOX_Canvas &canvas, TPageLineTrackObject &staff, int32_t xEnd, int32_t tickEnd)
{
    TPaintScope scope(*this, canvas);
    (void)tickEnd;
    if (!staff.PrintTrack)
        return;
    const TPrintTrackObject &track = *staff.PrintTrack;
    const double g = track.SmallNote ? 0.7 * Zoom : Zoom;
    while (staff.LineSlurs.Count() > 0) {
        std::unique_ptr<TWoxObject> taken = staff.LineSlurs.Extract(0);
        std::unique_ptr<TRuntimeBogen> slur(static_cast<TRuntimeBogen *>(taken.release()));
        // A slur of the lower staff of a grand staff keeps that staff's bass steps.
        const bool lower = track.KeyType == 1 && slur->StartY != paintUpperTop_;
        const uint8_t kind = track.KeyType == 1 ? (lower ? 2 : 0) : track.KeyType;
        // A slur running through the whole line clears the heads of the line's
        // notes on its staff.
        const int32_t step =
            slur->StartLine != paintLineId_ ? PassingSlurStep(staff, *slur, lower) : slur->VoiceGroup;
        TSlurEnds ends;
        ends.StartX = slur->StartX;
        ends.StartStaffY = slur->StartY;
        ends.StartStep = step;
        ends.StartDirection = slur->StartFlag;
        ends.EndX = xEnd - RoundUnits(24 * Zoom);
        ends.EndStaffY = slur->StartY;
        ends.EndStep = step;
        ends.EndDirection = slur->StartFlag;
        TCurveHandles handles;
        DrawSlur(canvas, *slur, ends, kind, kind == 11, track.SmallNote, Zoom, g, uint32_t(Colors[1]), false,
                 handles);
    }
}
