// Ties and slurs of the note layout. A tie joins the pieces of one note; a
// slur runs from the note carrying its attribute to the note at its end
// tick and waits in the staff's list of open slurs until that note is laid
// out or the line ends. Slurs open at the line start come from its start
// state.
//
// The runtime slur keeps its start in its working fields: StartX and StartY
// (head x and staff top, pixels), VoiceGroup the start's staff position,
// StartFlag the start chord's stem direction, StartLine the line it started
// on (the line's first score bar) and TickEnd the tick of its end note.
#include "engine/notelayout.h"

#include "engine/pitchspelling.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "layout/spacingtables.h"
#include "render/keytables.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <optional>

namespace {

// A tie's side. Beside another voice of its staff a voice's ties take its
// stem side (the upper voice's above, the lower's below), so that the ties
// of the two voices never meet between their heads; a voice alone ties
// away from its stem. A note whose mark attribute is on for the part
// (ItemHasFreeMark) has its ties flipped to the other side.
uint8_t TieAbove(const TNotePaint &paint, uint8_t direction)
{
    const bool up = IsStemUp(direction);
    const bool besideAnother = paint.VoiceCode != 9 && paint.VoiceCode != 13;
    return besideAnother == up ? 1 : 0;
}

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

void TNoteLayout::CarrySlursIn(const TTrackStart *start, TPageLineTrackObject &staff, int32_t x, int32_t top,
                               int32_t lowerTop)
{
    if (!start || start->Slurs.empty())
        return;
    const TPageLineObject &line = *line_;
    TPrintTrackObject &track = *staff.PrintTrack;
    const TBarInfoObject &first = *line.Bars->Bar(0);
    const int32_t lineStart = first.StartTick;
    // Notes drawn on this line open their slurs here themselves.
    std::vector<const TMidiMsg *> drawnHere;
    for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
        for (const auto &bar : staff.BarNotes(v))
            for (int i = 0; i < bar->Count(); ++i)
                if (bar->NoteItem(i)->Source)
                    drawnHere.push_back(bar->NoteItem(i)->Source);
    std::sort(drawnHere.begin(), drawnHere.end());

    struct TCarried {
        const TOpenSlur *Slur;
        int List;
    };
    std::vector<TCarried> carried;
    const std::vector<TVoiceList> lists = setup_.VoiceListsOf(track);
    for (const TOpenSlur &slur : start->Slurs) {
        if (std::binary_search(drawnHere.begin(), drawnHere.end(), slur.Note))
            continue;
        // One slur per voice list that shows the note, as each drawn piece opens its own.
        for (const TVoiceList &list : lists)
            if (VoiceMatches(slur.Note->GetVoice(setup_.ArrangementNr), list.Voice, list.Loose))
                carried.push_back({&slur, list.List});
    }
    // In the order a run from the start opens them.
    std::stable_sort(carried.begin(), carried.end(), [](const TCarried &a, const TCarried &b) {
        if (a.Slur->Start != b.Slur->Start)
            return a.Slur->Start < b.Slur->Start;
        return a.List != b.List ? a.List < b.List : a.Slur->Note->Data1 > b.Slur->Note->Data1;
    });

    const bool grand = track.KeyType == 1;
    const bool mapped = track.KeyType == 8 || track.KeyType == 11 || track.KeyType == 12;
    const int32_t songBar = setup_.TimeSignatures ? setup_.TimeSignatures->BarAtTick(lineStart) : first.BarNumber;
    for (const TCarried &carry : carried) {
        const TOpenSlur &slur = *carry.Slur;
        const bool lower = grand && carry.List >= 5;
        const uint8_t clef = grand ? (lower ? 2 : 0) : StaffClefAt(track, lineStart);
        // Its start note lies on an earlier line: where the slur runs through
        // a whole line, it keeps the height and side that note has alone.
        const uint8_t key = slur.Note->Data1;
        const int32_t written =
            mapped ? key : std::clamp(int32_t(key) + track.AbsTrans + OctaveLineShiftAt(track, lineStart), 0, 127);
        const TNotenAttribut *look = slur.Note->Attributes->GetNotenAttribut(setup_.ArrangementNr);
        const int32_t step =
            mapped ? written
                   : SpellPitch(written, setup_.StaffKeyAtBar(track, songBar), look && look->Sign != 0).Position;
        // The first voice of a staff turns its stems by position (alone on
        // its staff, as it mostly is); the others keep their fixed side.
        const int inStaff = (carry.List - 1) % 4;
        const int voiceCode = (track.Voices && inStaff != 0 ? inStaff : 9) + (lower ? 4 : 0);
        const uint8_t direction =
            StemDirectionFor(step, step, clef, carry.List >= 5 ? 4 : 0, voiceCode, look && look->ChgDir);
        auto open = TRuntimeBogen::CreateFromBogen(*slur.Bow);
        open->SetStart(lineId_ - 1, step, direction, slur.End, slur.Start, lower ? lowerTop : top, x);
        open->StartTick2 = slur.Start;
        openSlurs_.push_back({std::move(open), slur.Bow, {nullptr, slur.Note}});
    }
}

void TNoteLayout::LayOutSlur(TNotePaint &paint, TNoteItem &item, int32_t noteX, uint8_t direction)
{
    // Closing first, so that a note that ends one slur and starts the next
    // does not end its own.
    std::optional<TRunningSlur> closing;
    for (size_t i = 0; i < openSlurs_.size(); ++i)
        if (EndsOn(*openSlurs_[i].Slur, item, paint.StaffY)) {
            closing = std::move(openSlurs_[i]);
            openSlurs_.erase(openSlurs_.begin() + long(i));
            break;
        }
    if (closing) {
        const TRuntimeBogen *slur = closing->Slur.get();
        TSlurDrawing d;
        d.Drawn.Item = &item;
        d.Bow = closing->Source;
        TSlurEnds &ends = d.Ends;
        ends.EndX = noteX;
        ends.EndStaffY = paint.StaffY;
        ends.EndStep = item.Step;
        ends.EndDirection = direction;
        if (slur->StartLine != lineId_) {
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
        d.Highlight = (setup_.ViewMode == vmPageEditor || setup_.ViewMode == vmLineEditor) && item.Selected;
        d.Clef = paint.ClefType;
        d.Tablature = paint.Tablature();
        d.Small = paint.Small;
        d.Zoom = paint.Zoom;
        d.G = paint.G;
        // Highlighted with its handles, which give the editor the curve's points.
        d.Colour = d.Highlight ? 0xFF0000u : NoteColour(item, paint.Colour);
        d.Selected = item.Selected != 0;
        d.StartLine = slur->StartLine;
        d.CarriedIn = slur->StartLine != lineId_;
        d.StartTick = slur->StartTick;
        d.EndTick = slur->TickEnd;
        Add(d);
    }

    if (ItemHasBow(item) && !item.HasFlag(nfContinuation | nfTiedFromPrevious | nfLastPiece) &&
        item.BowAttr->TickDelta > 0) {
        auto open = TRuntimeBogen::CreateFromBogen(*item.BowAttr);
        open->SetStart(lineId_, item.Step, direction, item.SourceTick + item.BowAttr->TickDelta, item.SourceTick,
                       paint.StaffY, noteX + RoundUnits(12 * paint.Zoom));
        open->StartTick2 = item.Tick;
        openSlurs_.push_back({std::move(open), item.BowAttr, {&item, nullptr}});
    }
}

void TNoteLayout::LayOutTieFromPrevious(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction)
{
    if (paint.Tablature())
        return;
    TTieDrawing d;
    d.Drawn.Item = &item;
    d.Start.Carried = 1;
    d.Start.Above = TieAbove(paint, direction);
    // 70 units before the head, but never left of the bar line. After a
    // line start or bar header it runs from the end of the clef, key and
    // time signature the header shows (short where the head stands close).
    const TBarInfoObject &bar = *paint.Bar;
    const bool header = (line_ && line_->Bars && line_->Bars->Count() > 0 && line_->Bars->Bar(0) == &bar) ||
                        bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature;
    const int32_t areaLeft = paint.LineX + TruncUnits(bar.X * paint.Zoom);
    if (header) {
        const TSpacingValues &space = setup_.RenderContext().Layout.Values;
        int32_t shown = bar.ShowClef ? space.ClefSpace : 0;
        if (bar.ShowTimeSignature)
            shown += space.TimeSignatureSpace;
        if (bar.ShowKeySignature && paint.Track) {
            const int32_t songBar =
                setup_.TimeSignatures ? setup_.TimeSignatures->BarAtTick(bar.StartTick) : bar.BarNumber;
            shown += KeySignatureWidth(setup_.StaffKeyAtBar(*paint.Track, songBar));
        }
        // The widths hold the space after each sign; the curve's own end
        // inset keeps it clear of the last one.
        // A bar whose lead holds no header (a line drawn without its start)
        // lets the tie run from the bar's edge.
        const int32_t from = std::clamp(shown - 10, 0, std::max(bar.Lead - 46, 0));
        d.Start.X = std::min(areaLeft + TruncUnits(from * paint.Zoom), noteX - RoundUnits(25 * paint.Zoom));
    } else {
        d.Start.X = std::max(noteX - RoundUnits(70 * paint.Zoom), areaLeft) + RoundUnits(10 * paint.Zoom);
    }
    d.Start.Step = item.Step;
    d.StaffY = paint.StaffY;
    d.EndX = noteX - RoundUnits(10 * paint.Zoom);
    d.EndStep = item.Step;
    // The curve takes its end at the head as a tie away from a stem does.
    d.Direction = d.Start.Above ? sdDown : sdUp;
    d.Clef = paint.ClefType;
    d.Zoom = paint.Zoom;
    d.Colour = NoteColour(item, paint.Colour);
    d.Flip = ItemHasFreeMark(item);
    d.HeadShift = item.HeadShift == 2 ? 1 : 0;
    d.Small = paint.Small;
    Add(d);
}

int32_t TNoteLayout::TieEndX(const TNotePaint &paint, const TNoteItem &item) const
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

void TNoteLayout::LayOutTieToNext(TNotePaint &paint, const TNoteItem &item, int32_t noteX, uint8_t direction,
                                  bool chord, bool flagged)
{
    if (paint.Tablature())
        return;
    int32_t o = noteX + RoundUnits(5 * paint.Zoom);
    int32_t t = TieEndX(paint, item) - RoundUnits(2 * paint.Zoom);
    if (!chord && t - o < RoundUnits(50 * paint.Zoom)) {
        t += RoundUnits(5 * paint.Zoom);
        o = noteX;
    }
    TTieDrawing d;
    d.Drawn.Item = &item;
    d.Start.Above = TieAbove(paint, direction);
    d.Start.X = o + RoundUnits(10 * paint.Zoom);
    // A tie over a flagged stem-up head (an upper voice's, on its stem
    // side) starts past the flag hanging from the stem right of the head;
    // where that leaves it too short, it takes the side away from the stem.
    if (flagged && d.Start.Above && IsStemUp(direction)) {
        const int32_t pastFlag = noteX + RoundUnits(60 * paint.G);
        if (t - pastFlag >= RoundUnits(30 * paint.Zoom))
            d.Start.X = std::max(d.Start.X, pastFlag);
        else
            d.Start.Above = 0;
    }
    d.Start.Step = item.Step;
    d.StaffY = paint.StaffY;
    d.EndX = t;
    d.EndStep = item.Step;
    // The curve takes its end at the head as a tie away from a stem does.
    d.Direction = d.Start.Above ? sdDown : sdUp;
    d.Clef = paint.ClefType;
    d.Zoom = paint.Zoom;
    d.Colour = NoteColour(item, paint.Colour);
    d.Flip = ItemHasFreeMark(item);
    d.HeadShift = item.HeadShift == 2 ? 1 : 0;
    d.Small = paint.Small;
    Add(d);
}

void TNoteLayout::AddOpenSlurs(TPageLineTrackObject &staff, int32_t xEnd)
{
    if (!staff.PrintTrack)
        return;
    const TPrintTrackObject &track = *staff.PrintTrack;
    const double zoom = setup_.Zoom;
    const double g = track.SmallNote ? 0.7 * zoom : zoom;
    std::vector<TRunningSlur> open = std::move(openSlurs_);
    openSlurs_.clear();
    for (TRunningSlur &running : open) {
        const TRuntimeBogen *slur = running.Slur.get();
        // A slur of the lower staff of a grand staff keeps that staff's bass steps.
        const bool lower = track.KeyType == 1 && slur->StartY != upperTop_;
        const uint8_t kind = track.KeyType == 1 ? (lower ? 2 : 0) : StaffClefAt(track, slur->StartTick2);
        // A slur running through the whole line clears the heads of the line's
        // notes on its staff.
        const int32_t step = slur->StartLine != lineId_ ? PassingSlurStep(staff, *slur, lower) : slur->VoiceGroup;
        TSlurDrawing d;
        d.Drawn = running.Start;
        d.Bow = running.Source;
        TSlurEnds &ends = d.Ends;
        ends.StartX = slur->StartX;
        ends.StartStaffY = slur->StartY;
        ends.StartStep = step;
        ends.StartDirection = slur->StartFlag;
        ends.EndX = xEnd - RoundUnits(24 * zoom);
        ends.EndStaffY = slur->StartY;
        ends.EndStep = step;
        ends.EndDirection = slur->StartFlag;
        d.Clef = kind;
        d.Tablature = kind == 11;
        d.Small = track.SmallNote;
        d.Zoom = zoom;
        d.G = g;
        d.Colour = colour_;
        Add(d);
    }
}
