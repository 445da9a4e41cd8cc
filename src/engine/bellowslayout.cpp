// The bellows bars of push/pull accordion staves: a filled bar under the
// staff spans the notes played with the bellows flag (push), from the chord
// that sets it to the chord that releases it. Over rests the staff's bellows
// texts (the karaoke line's button texts with their push flag) keep or
// change the state. The state runs from bar to bar and, through the line's
// start state, from line to line.
#include "engine/notelayout.h"

#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"

#include <algorithm>

namespace {

constexpr uint8_t AccordionStaffType = 12;

bool BellowsRestItem(const TNoteItem &item) { return item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest); }

// A text that only breaks the karaoke line carries no bellows state.
bool BellowsTextCounts(const TStrCounter &entry)
{
    const std::string &t = entry.Text;
    return !t.empty() && !(t.size() == 1 && (t[0] == '\t' || t[0] == '\n' || t[0] == '\r'));
}

// One change point of the bellows state inside a bar: a chord (its first
// note's flag) or a bellows text over a rest.
struct TBellowsEvent {
    int32_t Tick = 0;
    bool Pushed = false;
    const TNoteItem *Chord = nullptr;   // the chord's first note; nil for a text
};

// The bellows texts from tick to last (both included), each one an eighth
// past the one before.
template <class F>
void ForEachBellowsText(const TStrCounterColl &texts, int32_t tick, int32_t last, int32_t eighthTicks, F &&onEvent)
{
    const int32_t eighth = std::max<int32_t>(1, eighthTicks);
    int32_t at = tick;
    while (at <= last) {
        const TStrCounter *entry = nullptr;
        int index = -1;
        if (texts.FindFirstAtOrAfter(at, entry, index) != 1)
            return;
        // Break characters pass on to the next entry.
        while (entry && entry->Tick <= last && !BellowsTextCounts(*entry))
            entry = ++index < texts.Count() ? texts.Entry(index) : nullptr;
        if (!entry || entry->Tick > last)
            return;
        onEvent(TBellowsEvent{entry->Tick, entry->PressChg, nullptr});
        at = entry->Tick + eighth;
    }
}

// The change points of the voice's items that start in [from, to), in time
// order. Over a rest the texts from its tick to its last tick count, each
// one an eighth past the one before.
template <class F>
void ForEachBellowsEvent(TBarNotes &notes, int32_t from, int32_t to, const TStrCounterColl *texts, int32_t part,
                         F &&onEvent)
{
    int i = 0;
    while (i < notes.Count()) {
        TNoteItem &item = *notes.Item(i);
        const int32_t tick = item.Tick;
        int last = i;
        while (last + 1 < notes.Count() && notes.Item(last + 1)->Tick == tick)
            ++last;
        if (tick >= to)
            break;
        if (tick >= from) {
            int first = -1;
            for (int k = i; k <= last && first < 0; ++k)
                if (!BellowsRestItem(*notes.Item(k)))
                    first = k;
            if (first >= 0) {
                TNoteItem &note = *notes.Item(first);
                if (note.Source)
                    note.CacheAttributes(part);
                onEvent(TBellowsEvent{tick, note.NoteAttr && note.NoteAttr->ChgPress, &note});
            } else if (texts) {
                int32_t end = tick;
                for (int k = i; k <= last; ++k)
                    end = std::max(end, notes.Item(k)->EndTick);
                ForEachBellowsText(*texts, tick, end, notes.Values.Ticks.Eighth, onEvent);
            }
        }
        i = last + 1;
    }
}

// The sideways shift of a chord by its first non-zero xDelta, in units (as
// the chord painter places its heads).
int32_t BellowsXDeltaShift(const TBarNotes &notes, const TNoteItem &first)
{
    for (int i = 0; i < notes.Count(); ++i) {
        const TNoteItem &item = *notes.Item(i);
        if (item.Tick != first.Tick || BellowsRestItem(item))
            continue;
        const int32_t d = ItemXDelta(item);
        if (d >= 1 && d <= 3)
            return 10 * d;
        if (d > 3)
            return -(10 * d - 30);
    }
    return 0;
}

}  // namespace

void TNoteLayout::AddBellowsBar(TNotePaint &paint, int32_t x1, int32_t x2)
{
    if (x2 <= x1)
        return;
    const TPageLineTrackObject &staff = *paint.Staff;
    const int32_t top = paint.StaffY + RoundUnits((int64_t(staff.yText) + paint.Track->yDruckBDelta) * paint.G);
    const int32_t height = std::max(1, RoundUnits(widths_.Extra * paint.G));
    Add(TBellowsDrawing{x1, x2, top, height, paint.Colour});
}

void TNoteLayout::BellowsChange(TNotePaint &paint, int32_t x, bool pushed, bool atStart)
{
    if (pushed) {
        if (!bellows_.Pushed) {
            bellows_.Pushed = true;
            bellows_.StartX = atStart ? bellows_.BarStartX : x - RoundUnits(18 * paint.Zoom);
        }
        return;
    }
    if (!bellows_.Pushed)
        return;
    bellows_.Pushed = false;
    // Released by the first thing at the start of the range: nothing was played pushed here.
    if (!atStart)
        AddBellowsBar(paint, bellows_.StartX, x - RoundUnits(23 * paint.Zoom));
}

void TNoteLayout::BellowsRange(TNotePaint &paint, int32_t fromTick, int32_t toTick)
{
    const TStrCounterColl *texts = setup_.BellowsTexts(*paint.Track);
    ForEachBellowsEvent(*paint.Notes, fromTick, toTick, texts, setup_.ArrangementNr, [&](const TBellowsEvent &e) {
        int32_t x = paint.TickX(e.Tick);
        if (e.Chord)
            x += RoundUnits(BellowsXDeltaShift(*paint.Notes, *e.Chord) * paint.Zoom);
        BellowsChange(paint, x, e.Pushed, e.Tick <= paint.StartTick);
    });
}

void TNoteLayout::BeginBellowsBar(TNotePaint &paint)
{
    if (paint.FirstOnLine || !bellows_.Begun) {
        bellows_.Begun = true;
        bellows_.Pushed = paint.FirstOnLine && bellowsIn_;
    }
    const TBarInfoObject &bar = *paint.Bar;
    if (bellows_.CoveredBar != &bar)
        bellows_.CoveredBar = nullptr;
    // On a line's first bar the bar starts a little before the first note,
    // after the line header; on other bars at the bar line.
    bellows_.BarStartX = paint.FirstOnLine ? paint.TickX(paint.StartTick) - RoundUnits(30 * paint.Zoom)
                                           : paint.LineX + TruncUnits(bar.X * paint.Zoom);
    if (bellows_.Pushed)
        bellows_.StartX = bellows_.BarStartX;
}

void TNoteLayout::EndBellowsBar(TNotePaint &paint)
{
    if (!bellows_.Pushed)
        return;
    const TBarInfoObject &bar = *paint.Bar;
    const int32_t right = paint.LineX + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * paint.Zoom);
    // Within a line the bar reaches over the bar line into the next bar's
    // start; at the line's end it stops at the closing bar line.
    AddBellowsBar(paint, bellows_.StartX, paint.NextBar ? right + RoundUnits(10 * paint.Zoom) : right);
}

void TNoteLayout::BarBellows(TNotePaint &paint)
{
    if (paint.StaffType != AccordionStaffType || !paint.Staff || !paint.Bar)
        return;
    if (bellows_.CoveredBar == paint.Bar) {
        bellows_.CoveredBar = nullptr;   // drawn with the bar's repeat or beat-mark symbol
        return;
    }
    BeginBellowsBar(paint);
    BellowsRange(paint, paint.StartTick, paint.EndTick);
    EndBellowsBar(paint);
}

void TNoteLayout::SymbolBellows(TPageLineTrackObject &staff, TBarInfoObject &bar, int32_t lineX, int32_t staffTop)
{
    TPrintTrackObject &track = *staff.PrintTrack;
    const int barIndex = line_->Bars->IndexOf(&bar);
    if (barIndex < 0 || bellows_.CoveredBar == &bar)
        return;
    // Over the whole bar: no notes, only the staff's bellows texts.
    TNotePaint paint;
    paint.Staff = &staff;
    paint.Track = &track;
    paint.Bar = &bar;
    paint.NextBar = barIndex + 1 < line_->Bars->Count() ? line_->Bars->Bar(barIndex + 1) : nullptr;
    paint.Proportional = setup_.SpacingMode == 1;
    paint.LineX = lineX;
    paint.StaffY = staffTop;
    paint.StartTick = bar.StartTick;
    paint.EndTick = bar.EndTick();
    paint.StaffType = track.KeyType;
    paint.Zoom = setup_.Zoom;
    paint.Small = track.SmallNote;
    paint.G = paint.Small ? 0.7 * setup_.Zoom : setup_.Zoom;
    paint.Colour = colour_;
    paint.FirstOnLine = barIndex == 0;
    BeginBellowsBar(paint);
    if (const TStrCounterColl *texts = setup_.BellowsTexts(track))
        ForEachBellowsText(*texts, bar.StartTick, bar.EndTick() - 1, setup_.Ticks().Eighth,
                           [&](const TBellowsEvent &e) {
                               BellowsChange(paint, paint.TickX(e.Tick), e.Pushed, e.Tick <= bar.StartTick);
                           });
    EndBellowsBar(paint);
    bellows_.CoveredBar = &bar;
}

bool TNoteLayout::BarShowsNoteSymbol(const TPageLineTrackObject &staff, const TBarInfoObject &bar,
                                     const TPreviousLineBar &previous, bool firstOnLine) const
{
    // As the bar-symbol painters show them: a bar-repeat sign (113, 114) or
    // beat marks (112) of the track's or the arrangement's symbols in the
    // bar, or a repeat sign (114) continued from the last bar of the line
    // before, on a staff that shows its notes.
    const TPrintTrackObject &track = *staff.PrintTrack;
    const uint8_t v = setup_.ViewMode;
    if (track.ShowNoteSymb != 0 || !(v == vmBandSheet || v == vmPageEditor || v == vmLineEditor))
        return false;
    const int32_t from = bar.StartTick, to = bar.StartTick + std::max(bar.Length - 1, 0);
    const bool continues = firstOnLine && previous.Ordinal >= 1 && previous.Ordinal + 1 == bar.Ordinal;
    auto shows = [&](const TGraficCollection &list) {
        for (int i = 0; i < list.Count(); ++i) {
            const TGraficCharCounter &e = *list.Entry(i);
            if (e.Tick >= from && e.Tick <= to && (e.Char == 112 || e.Char == 113 || e.Char == 114))
                return true;
            if (continues && e.Char == 114 && e.Tick >= previous.StartTick &&
                int64_t(e.Tick) < int64_t(previous.StartTick) + previous.Length && !(e.Tick >= from && e.Tick <= to))
                return true;
        }
        return false;
    };
    return (track.TrackGraficList && track.TrackGraficList->Count() > 0 && shows(*track.TrackGraficList)) ||
           (setup_.Symbols && shows(*setup_.Symbols));
}

bool TNoteLayout::BellowsAtLineEnd(const TPageLineTrackObject &staff, bool pushedAtStart) const
{
    bool pushed = pushedAtStart;
    if (!staff.PrintTrack)
        return pushed;
    const TStrCounterColl *texts = setup_.BellowsTexts(*staff.PrintTrack);
    // The walk over the first voice, without drawing.
    for (const auto &object : staff.BarNotes(1)) {
        auto *notes = AsBarNotes(object.get());
        if (!notes)
            continue;
        ForEachBellowsEvent(*notes, notes->BarStart, notes->BarEnd, texts, setup_.ArrangementNr,
                            [&](const TBellowsEvent &e) { pushed = e.Pushed; });
    }
    return pushed;
}
