/*
 * Builds the lines of a score page, stacks their staves and finds bars and notes in them. The line
 * constructor makes the staves and sets the bars' pixel positions, ArrangeStaves computes the
 * staves' offsets and heights in score units, and MoveTo turns these into pixel rectangles, so it
 * has to follow ArrangeStaves. The print tracks are shared state: arranging a line or changing a
 * staff's type writes into them. The searches hand back pointers to objects the line keeps, or to
 * its print tracks.
 */
#include "layout/pagelines.h"

#include "layout/lineinfos.h"
#include "layout/noteitem.h"
#include "layout/printtrack.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Score units to pixels, truncated.
int32_t T(double zoom, int64_t v) { return int32_t(std::trunc(double(v) * zoom)); }

// The five offsets of a line-info entry: first, second, next, text, chord;
// zeros without an entry.
TLineOffsets AdjustmentsOf(const TLineInfoObject *lineInfo, int index)
{
    TLineOffsets offsets;
    ClearLineOffsets(offsets);
    // An index of -1, as PrintTrackIndex gives for an unknown track, leaves the offsets at zero.
    if (lineInfo && index >= 0 && index < lineInfo->Singles->Count())
        lineInfo->GetSingleOffsets(index, offsets);
    return offsets;
}

enum { oFirst = 0, oSecond = 1, oNext = 2, oText = 3, oChord = 4 };

// Staves move apart for their ink when every shown staff's ink is known and
// no staff of the line info has distances of its own.
bool GrowsStaffDistances(const TPageLineObject &line, const TLineInfoObject *lineInfo)
{
    for (int i = 0; i < line.StaffCount(); ++i)
        if (!line.Staff(i)->InkKnown)
            return false;
    // The loop covers every entry of the line info, including those without a shown staff, and a
    // single one with offsets stops the growth for the whole line.
    if (lineInfo)
        for (int i = 0; i < lineInfo->Singles->Count(); ++i)
            if (lineInfo->Singles->Single(i)->HasOffsets())
                return false;
    return true;
}

}  // namespace

bool StaffTypeHasSecondStaff(uint8_t staffType)
{
    // The constructor, SetStaffType and ArrangeStaves add the second staff distance to a height by
    // this answer, so their sums agree on which types have one.
    return staffType == 1 || staffType == 9 || staffType == 10 || staffType == 15;
}

// ---- TPageLineTrackObject ----

TPageLineTrackObject::TPageLineTrackObject(bool visible, TPrintTrackObject *printTrack, int32_t top, int32_t y2,
                                           int32_t y3, int32_t bottom, int32_t tick)
    : Visible(visible), Top(top), Y2(y2), Y3(y3), Bottom(bottom), PrintTrack(printTrack)
{
    if (!printTrack)
        return;
    int32_t shiftOrTick = 0;
    bool lower = false;
    ClefType = printTrack->ClefAtTick(false, printTrack->KeyType == 1, true, tick, printTrack->KeyType, shiftOrTick,
                                      lower);
    const TTrackOffsets &o = printTrack->ActiveOffsets;   // yFirst, yNext, ySec, yText, yChord
    // These values come from the print track alone and hold until ArrangeStaves adds the line's
    // offsets. With 100, 80 and 120 in the first three slots, the height is 180, or 300 for a type
    // with a second staff.
    yFirst = o[0];
    yNext = o[1];
    ySec = o[2];
    yText = o[3];
    yChord = yFirst - o[4];
    StaffHeight = yFirst + yNext + (StaffTypeHasSecondStaff(printTrack->KeyType) ? ySec : 0);
    TrackNr = printTrack->TrackNr;
}

TPageLineTrackObject::~TPageLineTrackObject() = default;

TNoteCounterColl &TPageLineTrackObject::VoiceNotes(int voice)
{
    // A voice outside 1 to 8 makes at() throw; voice 0 wraps to a huge index and throws as well.
    std::unique_ptr<TNoteCounterColl> &notes = voiceNotes_.at(size_t(voice - 1));
    if (!notes)
        notes = std::make_unique<TNoteCounterColl>();
    return *notes;
}

int32_t TPageLineTrackObject::AreaTop(int32_t lineTop, double zoom) const { return lineTop + T(zoom, yOffset); }

bool TPageLineTrackObject::VoiceBarIsHidden(int voice, int barIndex) const
{
    // A bar without items counts as hidden, since the loop finds nothing that shows. The bar index
    // has to exist in the voice's list, or at() throws.
    const TBarNoteObject &notes = *BarNotes(voice).at(size_t(barIndex));
    for (int i = 0; i < notes.Count(); ++i)
        if (!notes.NoteItem(i)->HasFlag(nfHidden))
            return false;
    return true;
}

bool TPageLineTrackObject::VoiceBarIsHiddenFor(const TBarNoteObject *voice1BarNotes, int voice) const
{
    // The bar is found by object identity in voice 1, and its index is then used in the other
    // voice's list, so the lists have to run parallel. A bar not found, or one the other voice
    // doesn't have, counts as hidden.
    const auto &first = BarNotes(1);
    int index = -1;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].get() == voice1BarNotes)
            index = int(i);
    if (index < 0 || size_t(index) >= BarNotes(voice).size())
        return true;
    return VoiceBarIsHidden(voice, index);
}

void TPageLineTrackObject::SetStaffType(uint8_t staffType, bool voices)
{
    if (!PrintTrack)
        return;
    // This changes the print track, so other staves using the same track see it too. The staff's
    // own StaffHeight keeps its old value until ArrangeStaves runs again.
    PrintTrack->KeyType = staffType;
    PrintTrack->Voices = voices;
    const TTrackOffsets &o = PrintTrack->ActiveOffsets;
    PrintTrack->TrackH = o[0] + o[1] + (StaffTypeHasSecondStaff(staffType) ? o[2] : 0);
}

bool TPageLineTrackObject::EndsWithTie() const
{
    // The first of voices 1 to 4 with items in its last bar decides alone, and later voices aren't
    // asked. Items at one tick are sorted by descending key, so in a final chord the lowest note's
    // flag counts.
    for (int v = 1; v <= 4; ++v) {
        const auto &bars = BarNotes(v);
        if (bars.empty() || bars.back()->Count() == 0)
            continue;
        const TBarNoteObject &last = *bars.back();
        return last.NoteItem(last.Count() - 1)->HasFlag(nfTiedToNext);
    }
    return false;
}

void TPageLineTrackObject::CollectOpenSlurs(TBindeBogenListe &slurs, int32_t lineEndTick) const
{
    slurs.ClearItems();
    for (const auto &bar : BarNotes(1))
        for (int i = 0; i < bar->Count(); ++i) {
            const TNoteItem &item = *bar->NoteItem(i);
            // Pieces other than a note's first are left out, so a split note adds its slur once.
            if (!item.BowAttr || item.HasFlag(nfTiedFromPrevious | nfContinuation | nfLastPiece))
                continue;
            // The sum is formed in 64 bits because tick plus delta may exceed 32 bits; it is
            // capped when stored. A slur ending exactly at the line's end is kept: with
            // lineEndTick 1920, a note at 1800 with delta 120 stays, while delta 60 is dropped.
            const int64_t end = int64_t(item.Tick) + item.BowAttr->TickDelta;
            if (end < lineEndTick)
                continue;
            auto bow = TRuntimeBogen::CreateFromBogen(*item.BowAttr);
            bow->BowP1X = bow->BowP1Y = bow->BowP2X = bow->BowP2Y = 0;
            bow->AnkerP1X = bow->AnkerP1Y = bow->AnkerP2X = bow->AnkerP2Y = 0;
            bow->SetStart(0, 0, 1, int32_t(std::min<int64_t>(end, INT32_MAX)), item.Tick, 0, 0);
            bow->EndRelKey = item.Key;
            slurs.AddBogen(std::move(bow));
        }
}

// ---- TPageLineObject ----

TPageLineObject::TPageLineObject(int32_t firstBar, int32_t tick, std::unique_ptr<TBarInfoColl> bars,
                                 const TPrintTrackList *printTracks, const TLineInfoObject *lineInfo, int32_t left,
                                 int32_t top, int32_t height, double zoom)
    : TPrintBaseObject(left, -1, top, top + height), FirstBar(firstBar), Bars(std::move(bars)),
      PrintTracks(printTracks)
{
    if (printTracks)
        for (int i = 0; i < printTracks->Count(); ++i) {
            // A track without a line-info entry is shown, with zero height and offsets.
            bool visible = true;
            int32_t height0 = 0;
            TLineOffsets adj;
            ClearLineOffsets(adj);
            if (lineInfo && i < lineInfo->Singles->Count()) {
                const TSingleLineInfoObject &single = *lineInfo->Singles->Single(i);
                visible = single.Visible;
                height0 = single.StaffHeight;
                adj = AdjustmentsOf(lineInfo, i);
            }
            // A hidden track gets no staff, so staff indices and track indices can differ.
            // ArrangeStaves therefore looks up the track's index before reading the line info.
            if (!visible)
                continue;
            const int32_t y2 = top + T(zoom, int64_t(adj[oFirst]) + height0);
            const int32_t y3 = y2 + T(zoom, int64_t(height0) + adj[oSecond]);
            const int32_t bottom =
                top + T(zoom, int64_t(adj[oFirst]) + height0 + adj[oSecond] + adj[oNext]);
            // Every staff starts at the line's own top; MoveTo spreads them once ArrangeStaves has
            // set their offsets.
            Staves.Add(
                std::make_unique<TPageLineTrackObject>(true, printTracks->Track(i), top, y2, y3, bottom, tick));
        }
    if (Bars)
        for (int i = 0; i < Bars->Count(); ++i) {
            TBarInfoObject &b = *Bars->Bar(i);
            b.Left = left + T(zoom, b.X);
            // The sum is scaled as a whole, so rounding doesn't open gaps between bars. At zoom
            // 0.5, X 101 and width 101 give left + 101, exactly where a bar with X 202 begins;
            // scaling the two separately would give left + 100.
            b.Right = left + T(zoom, int64_t(b.X) + b.TotalWidth);
            b.Top = top;
            b.Bottom = top + height;
        }
}

TPageLineObject::~TPageLineObject() = default;

int TPageLineObject::StaffIndexOf(const TPageLineTrackObject *staff) const
{
    for (int i = 0; i < StaffCount(); ++i)
        if (Staff(i) == staff)
            return i;
    return -1;
}

int TPageLineObject::PrintTrackIndex(const TPrintTrackObject *track) const
{
    if (PrintTracks)
        for (int i = 0; i < PrintTracks->Count(); ++i)
            if (PrintTracks->Track(i) == track)
                return i;
    return -1;
}

void TPageLineObject::ArrangeStaves(const TLineInfoObject *lineInfo, int32_t gap, bool useLastBottom, double)
{
    if (StaffCount() == 0)
        return;
    const bool grows = GrowsStaffDistances(*this, lineInfo);
    int64_t s = 0;
    for (int i = 0; i < StaffCount(); ++i) {
        TPageLineTrackObject &staff = *Staff(i);
        TPrintTrackObject *track = staff.PrintTrack;
        // A staff without a print track keeps its old geometry and adds nothing to the running
        // height.
        if (!track)
            continue;
        const TLineOffsets adj = AdjustmentsOf(lineInfo, PrintTrackIndex(track));
        const TTrackOffsets &o = track->ActiveOffsets;   // yFirst, yNext, ySec, yText, yChord
        // Offsets count from the line's top: heights of 300 and 250 give offsets 0 and 300 and a
        // total of 550. TrackTop lives in the shared print track, so it reflects the line arranged
        // last.
        staff.yOffset = int32_t(s);
        track->TrackTop = int32_t(s);
        staff.yFirst = o[0] + adj[oFirst];
        // SecondGrow applies just when distances may grow, whereas TextDrop below is added in
        // either case.
        staff.ySec = o[2] + adj[oSecond] + (grows ? staff.SecondGrow : 0);
        staff.yNext = o[1] + adj[oNext];
        staff.yText = o[3] + adj[oText] + staff.TextDrop;
        staff.yChord = o[4] + adj[oChord];
        staff.StaffHeight =
            staff.yFirst + staff.yNext + (StaffTypeHasSecondStaff(track->KeyType) ? staff.ySec : 0);
        s += staff.StaffHeight;
    }
    // The staves from `from` on move down by grow.
    const auto moveDown = [&](int from, int32_t grow) {
        // The total grows with the offsets, so Bottom and StavesHeight take in the added room.
        s += grow;
        for (int k = from; k < StaffCount(); ++k) {
            Staff(k)->yOffset += grow;
            if (Staff(k)->PrintTrack)
                Staff(k)->PrintTrack->TrackTop = Staff(k)->yOffset;
        }
    };
    // The first staff has no staff above to push against, so the room is added over its top line.
    // With PaintedAbove 130 and yFirst 100, yFirst and StaffHeight gain 30 and the staves below
    // move down 30. As both values grow alike, the distance to the next staff measured below stays
    // the same.
    if (TPageLineTrackObject &first = *Staff(0); grows && first.PaintedAbove > first.yFirst) {
        const int32_t grow = first.PaintedAbove - first.yFirst;
        first.yFirst += grow;
        first.StaffHeight += grow;
        moveDown(1, grow);
    }
    if (grows)
        for (int i = 0; i + 1 < StaffCount(); ++i) {
            // One pass from the top is enough: widening a pair changes the upper staff's yNext and
            // height and moves the rest down as a block, leaving the pairs already settled
            // untouched.
            TPageLineTrackObject &upper = *Staff(i);
            const TPageLineTrackObject &lower = *Staff(i + 1);
            // From the upper staff's top line to the lower one's.
            const int64_t distance = int64_t(upper.StaffHeight) - upper.yFirst + lower.yFirst;
            const int64_t needed =
                std::max<int64_t>(int64_t(upper.InkBelow) + InkGap + lower.InkAbove, upper.PaintedDistance);
            if (needed <= distance)
                continue;
            const int32_t grow = int32_t(needed - distance);
            upper.yNext += grow;
            upper.StaffHeight += grow;
            moveDown(i + 1, grow);
        }
    // A call with a line info leaves StavesHeight as an earlier call set it.
    if (!lineInfo)
        StavesHeight = int32_t(gap + s);
    // Without useLastBottom this is a height counted from the line's top, not a page position;
    // MoveTo later replaces it with a pixel coordinate.
    Bottom = useLastBottom ? gap + Staff(StaffCount() - 1)->Bottom : int32_t(gap + s);
}

int64_t TPageLineObject::FacingInk(const TPageLineObject &upper, const TPageLineObject &lower, int64_t shift)
{
    int64_t overlap = INT64_MIN;
    for (size_t c = 0; c < lower.TopInk.size(); ++c) {
        // NoInk is the smallest 32-bit value, so subtracting it would yield a huge overlap that
        // beats every real one.
        if (lower.TopInk[c] == NoInk)
            continue;
        // The upper line's columns the lower one's column meets.
        const int64_t x = int64_t(c) * InkColumn + shift;
        // A shifted column can straddle two of the upper line's columns, so both are tried. Column
        // 3 with shift 10 starts at 70 and meets columns 3 and 4; with shift 0 both divisions give
        // 3, and trying it twice does no harm.
        for (const int64_t a : {x / InkColumn, (x + InkColumn - 1) / InkColumn})
            if (a >= 0 && a < int64_t(upper.BottomInk.size()) && upper.BottomInk[size_t(a)] != NoInk)
                overlap = std::max<int64_t>(overlap, int64_t(upper.BottomInk[size_t(a)]) - lower.TopInk[c]);
    }
    return overlap;
}

void TPageLineObject::MoveTo(int32_t newTop, int32_t barHeight, double zoom, int32_t extraBottom)
{
    Top = newTop;
    if (Bars)
        for (int i = 0; i < Bars->Count(); ++i) {
            Bars->Bar(i)->Top = newTop;
            Bars->Bar(i)->Bottom = newTop + barHeight;
        }
    // The pixel heights are summed after truncation, so Bottom matches the staves' rectangles and
    // not the scaled total. Two heights of 101 at zoom 0.5 give 50 each and d = 100, while scaling
    // 202 at once would give 101.
    int64_t d = 0;
    for (int i = 0; i < StaffCount(); ++i) {
        TPageLineTrackObject &staff = *Staff(i);
        staff.Top = newTop + T(zoom, staff.yOffset);
        staff.Bottom = staff.Top + T(zoom, staff.StaffHeight);
        d += staff.Bottom - staff.Top;
    }
    Bottom = int32_t(newTop + d + extraBottom);
}

bool TPageLineObject::FindBar(int32_t barNumber, int staffIndex, TPageLineTrackObject *&staff,
                              TBarInfoObject *&bar) const
{
    bar = nullptr;
    staff = nullptr;
    if (Bars)
        for (int i = 0; i < Bars->Count() && !bar; ++i)
            if (Bars->Bar(i)->BarNumber == barNumber)
                bar = Bars->Bar(i);
    if (!bar)
        return false;
    // A staff index out of range falls back to the first staff. On a line without staves the
    // result is still true, with staff null.
    if (StaffCount() > 0)
        staff = staffIndex >= 0 && staffIndex < StaffCount() ? Staff(staffIndex) : Staff(0);
    return true;
}

void TPageLineObject::FindBarAtTick(int32_t tick, TBarInfoObject *&bar, TPageLineTrackObject *&staff) const
{
    bar = Bars ? Bars->FindBarAtTick(tick) : nullptr;
    // The top staff is returned even when no bar holds the tick, so callers have to test bar.
    staff = StaffCount() ? Staff(0) : nullptr;
}

int32_t TPageLineObject::XToTick(int32_t x, int32_t grid) const
{
    if (!Bars || Bars->Count() == 0)
        return 0;
    for (int i = 0; i < Bars->Count(); ++i) {
        TBarInfoObject &b = *Bars->Bar(i);
        // The left edge belongs to the bar and the right edge doesn't, so two bars sharing an edge
        // never both claim it.
        if (b.Left <= x && x < b.Right)
            return b.XToTick(x, grid);
    }
    const TBarInfoObject &last = *Bars->Bar(Bars->Count() - 1);
    return x > last.Right ? last.StartTick + last.Length : 0;
}

TNoteItem *TPageLineObject::FindNote(int32_t trackNr, int staffIndex, const TMidiMsg &note, int32_t tick,
                                     int32_t sourceTick, TPrintTrackObject *&printTrack) const
{
    printTrack = nullptr;
    for (int s = 0; s < StaffCount(); ++s) {
        TPageLineTrackObject &staff = *Staff(s);
        // A staffIndex of -1 searches every staff of the track.
        if (!staff.PrintTrack || staff.PrintTrack->TrackNr != trackNr || (staffIndex != -1 && staffIndex != s))
            continue;
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
            for (const auto &bar : staff.BarNotes(v)) {
                // A tick on a bar line belongs to the bar that starts there.
                if (tick < bar->BarStart || tick >= bar->BarEnd)
                    continue;
                for (int i = 0; i < bar->Count(); ++i) {
                    TNoteItem *item = bar->NoteItem(i);
                    // The tick selects the bar, while the unquantized tick, status byte and key
                    // identify the note. Contents are compared and not pointers, so a copy of the
                    // message finds its item too. The first match in the bar's order is returned.
                    if (item->Source && item->SourceTick == sourceTick && item->Source->Status == note.Status &&
                        item->Source->Data1 == note.Data1) {
                        printTrack = staff.PrintTrack;
                        return item;
                    }
                }
                break;   // only the first bar holding the tick
            }
    }
    return nullptr;
}

void TPageLineObject::ClearNotes()
{
    // The lists own their items, so pointers from FindNote become invalid here. The VoiceNotes
    // collections are left as they are.
    EngineState.reset();
    for (int s = 0; s < StaffCount(); ++s)
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v) {
            Staff(s)->BarStructs(v).clear();
            Staff(s)->BarNotes(v).clear();
        }
}

void TPageLineObject::DeleteBarNotes(int barIndex)
{
    if (barIndex < 0)
        return;
    // Later bars move down one index in each list. Sizes are checked per list because a voice may
    // hold fewer bars. Bars isn't changed here, so the caller has to keep it in step.
    for (int s = 0; s < StaffCount(); ++s)
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v) {
            auto &structs = Staff(s)->BarStructs(v);
            if (size_t(barIndex) < structs.size())
                structs.erase(structs.begin() + barIndex);
            auto &notes = Staff(s)->BarNotes(v);
            if (size_t(barIndex) < notes.size())
                notes.erase(notes.begin() + barIndex);
        }
}

int32_t TPageLineObject::PlaceBarAt(int32_t barIndex, int32_t &delta, int32_t &end, double zoom)
{
    // Cleared first, so the outputs are defined even on a line without bars.
    delta = end = 0;
    return Bars ? Bars->PlaceBarAt(barIndex, Left, delta, end, zoom, Bottom, Top) : 0;
}

void TPageLineObject::CopyMergedBarPositions()
{
    if (Bars)
        Bars->CopyMergedBarPositions();
}

void TPageLineObject::JustifyLine(int32_t width, double zoom)
{
    // The line's own Right isn't written here; UpdateRight takes it from the bars afterwards.
    if (Bars)
        Bars->JustifyLine(width, Left, zoom, Bottom, Top);
}

void TPageLineObject::UpdateRight() { Right = Bars ? Bars->LineRight() : 0; }

bool TPageLineObject::AllStavesDrumOrHarmonica() const
{
    for (int i = 0; i < StaffCount(); ++i) {
        const TPageLineTrackObject &staff = *Staff(i);
        // Hidden staves don't count, so a line with no visible staff gives true. A visible staff
        // without a print track counts as type 0 and gives false.
        if (!staff.Visible)
            continue;
        const uint8_t type = staff.PrintTrack ? staff.PrintTrack->KeyType : 0;
        if (type != 8 && type != 12)
            return false;
    }
    return true;
}

int32_t TPageLineObject::StaffTrackNumber(int index) const
{
    return index >= 0 && index < StaffCount() ? Staff(index)->TrackNr : 1;
}

void FindLineAtTick(const TPageLineList &lines, int32_t tick, TPageLineObject *&line, TPageLineTrackObject *&staff,
                    TBarInfoObject *&bar)
{
    bar = nullptr;
    staff = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        // When no bar is found, line is left at the last line looked at, or unchanged if the list
        // is empty, so test bar and not line.
        line = lines.Line(i);
        // Both ends are inclusive, so neighbouring lines may share a tick. If the earlier line has
        // no bar for it, the search goes on to the next.
        if (line->StartTick <= tick && tick <= line->EndTick)
            line->FindBarAtTick(tick, bar, staff);
        if (bar)
            return;
    }
}

void FindBarInLines(const TPageLineList &lines, int32_t barNumber, int staffIndex, TPageLineObject *&line,
                    TPageLineTrackObject *&staff, TBarInfoObject *&bar)
{
    line = nullptr;
    staff = nullptr;
    bar = nullptr;
    for (int i = 0; i < lines.Count() && !bar; ++i) {
        line = lines.Line(i);
        // FindBar resets bar and staff on each pass, and the loop ends before line advances past a
        // hit. After a failed search line still points to the last line, so bar is the result to
        // test.
        line->FindBar(barNumber, staffIndex, staff, bar);
    }
}
