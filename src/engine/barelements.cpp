// The bar elements of one staff and bar: staff lines, bar number, the
// closing bar line with the courtesy signatures at a line end, the gap line,
// bar-settings marks, and the symbol lists handed to the symbol painters.
#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "foundation/tickresolution.h"
#include "render/barsymbols.h"
#include "render/clefkeys.h"
#include "render/graphicsymbols.h"
#include "render/scorefonts.h"
#include "render/keytables.h"
#include "render/scorelines.h"
#include "render/textentries.h"
#include "render/timesigs.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"
#include "notation/chords.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Ticks of a symbol entry inside [from, to].
bool BarElemTickIn(int64_t tick, int32_t from, int32_t to) { return tick >= from && tick <= to; }

// The bar after this one on the line; nil at the line's end.
const TBarInfoObject *BarElemNextOnLine(const TPageLineObject *line, const TBarInfoObject &bar)
{
    if (!line || !line->Bars)
        return nullptr;
    const int i = line->Bars->IndexOf(&bar);
    return i >= 0 && i + 1 < line->Bars->Count() ? line->Bars->Bar(i + 1) : nullptr;
}

// How far the notes of a staff's upper part reach above its top line (units,
// upward positive) between two x positions of its line (units) about the
// start of the bar at the index: their heads with the ledger lines and
// accidentals, the stems they raise, in that bar and the one before, and the
// ties that cross the bar line over them.
int64_t BarElemNotesAbove(const TPageLineTrackObject &staff, TBarInfoColl &bars, int index, int64_t fromX,
                          int64_t toX)
{
    const TPrintTrackObject &track = *staff.PrintTrack;
    // A stem's tip stands this far over its head's top; a tie's curve this
    // far over the head it leaves.
    constexpr int64_t StemAbove = 58, TieAbove = 22;
    int64_t above = 0;
    for (int b = std::max(0, index - 1); b <= index && b < bars.Count(); ++b) {
        TBarInfoObject &bar = *bars.Bar(b);
        for (int voice = 1; voice <= 4; ++voice) {
            const auto &list = staff.BarNotes(voice);
            const TBarNotes *notes = size_t(b) < list.size() ? AsBarNotes(list[size_t(b)].get())
                                                             : nullptr;
            if (!notes || notes->Count() == 0)
                continue;
            const TBarClefs clefs =
                track.KeyType == 1 ? TBarClefs(0) : StaffClefsIn(track, notes->BarStart, notes->BarEnd);
            // The bar before from its end, this bar from its start, as far as the range.
            const bool before = b < index;
            bool inRange = true;
            for (int k = 0; k < notes->Count(); ++k) {
                const int at = before ? notes->Count() - 1 - k : k;
                const TNoteItem &item = *notes->NoteItem(at);
                if (item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest) || item.Key == 0)
                    continue;
                const int64_t top = 10 * int64_t(item.Step) - (ClefRowOf(clefs.At(item.Tick)).RefY - 20);
                const uint8_t stem = notes->StemOf(at);
                // A tie over the bar line from the bar before, on the side
                // away from its stem.
                if (before && item.HasFlag(nfTiedToNext) && item.EndTick + 1 >= notes->BarEnd && stem != 0 &&
                    !IsStemUp(stem))
                    above = std::max(above, top + 12 + TieAbove);
                if (!inRange)
                    continue;
                // The head from 15 units before its x to 20 after, a ledger
                // line 5 beyond, an accidental 22 more before it.
                const int64_t x = int64_t(bar.TickToX(item.Tick, false)) + item.HeadXShift;
                if (before ? x + 25 < fromX : x - 42 > toX) {
                    inRange = false;
                    continue;
                }
                const int64_t ledger = top > 10 ? 5 : 0;
                const int64_t left = x - 15 - ledger - (item.Accidental != 0 ? 22 : 0), right = x + 20 + ledger;
                if (right >= fromX && left <= toX)
                    above = std::max(above, top + 12 + (IsStemUp(stem) && HeadClassOf(item.ValueCode) != THeadClass::Whole
                                                            ? StemAbove
                                                            : 0));
            }
        }
    }
    return above;
}

// Whether a chord symbol of the bar stands left of x (units of its line): at
// or near the bar line.
bool BarElemChordNear(const TStrCounterColl &chords, TBarInfoObject &bar, int64_t x)
{
    int low = 0, high = chords.Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (chords.Entry(mid)->Tick < bar.StartTick)
            low = mid + 1;
        else
            high = mid;
    }
    for (int i = low; i < chords.Count() && chords.Entry(i)->Tick < bar.EndTick(); ++i) {
        const TStrCounter &chord = *chords.Entry(i);
        if (int64_t(bar.TickToX(chord.Tick, false)) + chord.xDelta > x)
            break;
        if (IsChordSymbolText(chord.TextBeforeCode()))
            return true;
    }
    return false;
}

}  // namespace

int TScoreBase::FirstSymbolAtOrAfter(const TGraficCollection &list, int64_t tick)
{
    // The lists are sorted by tick.
    int low = 0, high = list.Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (list.Entry(mid)->Tick < tick)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool TScoreBase::BarHasRepeatSign(int32_t startTick, int32_t endTick) const
{
    if (!Symbols)
        return false;
    for (int i = FirstSymbolAtOrAfter(*Symbols, startTick); i < Symbols->Count(); ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (e.Tick > endTick)
            break;
        if (e.Char == 110 || e.Char == 111 || e.Char == 240)
            return true;
    }
    return false;
}

uint8_t TScoreBase::BarEndSignCode(int32_t startTick, int32_t endTick) const
{
    if (!Symbols)
        return 0;
    for (int i = FirstSymbolAtOrAfter(*Symbols, startTick); i < Symbols->Count(); ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (e.Tick > endTick)
            break;
        if (e.Char == 127 || e.Char == 130 || e.Char == 131)
            return e.Char;
    }
    return 0;
}

int32_t TScoreBase::ShownBarNumber(int32_t scoreBar, const TBarInfoObject &bar) const
{
    // A restart gives its bar the restart value; the bars after it in the
    // song count on from there.
    if (!Symbols || !TimeSignatures)
        return scoreBar;
    const TGraficCharCounter *restart = nullptr;
    for (int i = 0; i < Symbols->Count(); ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (e.Tick > bar.StartTick + std::max(bar.Length - 1, 0))
            break;
        if (e.Char == TGraficCharCounter::BarSettingsChar && e.TakesNewStartBarNr())
            restart = &e;
    }
    if (!restart)
        return scoreBar;
    const int32_t from = TimeSignatures->BarAtTick(restart->Tick);
    if (bar.BarNumber < from)
        return scoreBar;
    return restart->NewStartBarNr() + (bar.BarNumber - from);
}


TScoreBase::TRepeatGroup TScoreBase::RepeatGroupOf(const TBarInfoObject &bar) const
{
    TRepeatGroup group;
    if (!Symbols || !TimeSignatures)
        return group;
    // The bar-repeat sign of a song bar: 110 and 240 open a group, 111 continues one.
    auto signOf = [&](int32_t songBar) -> uint8_t {
        if (songBar < 1)
            return 0;
        const int32_t from = TimeSignatures->BarToTick(songBar);
        const int32_t to = TimeSignatures->BarToTick(songBar + 1) - 1;
        for (int i = FirstSymbolAtOrAfter(*Symbols, from); i < Symbols->Count(); ++i) {
            const TGraficCharCounter &e = *Symbols->Entry(i);
            if (e.Tick > to)
                break;
            if (BarElemTickIn(e.Tick, from, to) && (e.Char == 110 || e.Char == 111 || e.Char == 240))
                return e.Char;
        }
        return 0;
    };
    // Most bars show none: their own range is known without the time map.
    bool own = bar.Length <= 0;
    for (int i = FirstSymbolAtOrAfter(*Symbols, bar.StartTick); i < Symbols->Count() && !own; ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (e.Tick > bar.StartTick + bar.Length - 1)
            break;
        own = e.Char == 110 || e.Char == 111 || e.Char == 240;
    }
    if (!own || signOf(bar.BarNumber) == 0)
        return group;
    // Runs are short; the walk is bounded all the same.
    constexpr int32_t Longest = 999;
    int32_t head = bar.BarNumber;
    while (signOf(head) == 111 && head > 1 && signOf(head - 1) != 0 && bar.BarNumber - head < Longest)
        --head;
    int32_t tail = bar.BarNumber;
    while (signOf(tail + 1) == 111 && tail - bar.BarNumber < Longest)
        ++tail;
    group.Index = bar.BarNumber - head + 1;
    group.Length = tail - head + 1;
    group.Flag = group.Length > 1;
    return group;
}

namespace {
// The multi-bar rest a head bar draws for its run: a thick bar on the staff's
// middle line between two serifs and the count of bars above the staff.
void PaintMultiBarRestOf(TWOX_Canvas &canvas, const TBarInfoObject &bar, const TBarInfoColl *bars,
                         const TPrintTrackObject &track, int32_t X, int32_t E, int32_t T, int32_t secondTop,
                         int32_t courtesyWidth, double z, double s, uint32_t colour)
{
    int32_t count = 1;
    for (int i = bars ? bars->IndexOf(&bar) + 1 : 0; i > 0 && i < bars->Count() && bars->Bar(i)->MergeKind >= 2; ++i)
        ++count;
    const int32_t left = X + TruncUnits((int64_t(bar.Lead) + bar.LeadExtra + 12) * z);
    const int32_t right = std::max(left + TruncUnits(60 * z),
                                   E - courtesyWidth - TruncUnits((std::max(bar.Trail, 0) + 12) * z));
    // The middle of the staff's lines, by staff type.
    auto middleOf = [&](int32_t top) {
        if (track.KeyType == 8)
            switch (track.nMapLine) {
            case 1: case 2: return top + RoundUnits(20 * s);
            case 4: return top + RoundUnits(30 * s);
            default: break;
            }
        return top + RoundUnits(40 * s);
    };
    auto hBar = [&](int32_t top) {
        const int32_t mid = middleOf(top);
        const int32_t half = std::max(2, RoundUnits(6 * s));
        canvas.SetPen(1, psSolid, colour);
        canvas.SetBrush(bsSolid, colour);
        canvas.Rectangle(left, mid - half, right, mid + half + 1);
        canvas.SetBrushStyle(bsClear);
        const int32_t serif = std::max(1, RoundUnits(2 * s));
        canvas.DrawLineWidth(left, mid - RoundUnits(20 * s), left, mid + RoundUnits(20 * s), colour, serif);
        canvas.DrawLineWidth(right, mid - RoundUnits(20 * s), right, mid + RoundUnits(20 * s), colour, serif);
    };
    hBar(T);
    if (secondTop > T)
        hBar(secondTop);
    DrawCentredMusicNumber(canvas, (left + right) / 2, T - TruncUnits(14 * s), count, s, colour, track.SmallNote);
}

// The least share of ink a staff line shrunk thinner than a pixel row keeps:
// fainter, the staff would not show.
constexpr double ThinLineInk = 0.3;

// A colour as a share of its ink over white paper.
uint32_t InkOnPaper(uint32_t colour, double ink)
{
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = (colour >> shift) & 0xFF;
        mixed |= uint32_t(std::lround(c * ink + 255 * (1 - ink))) << shift;
    }
    return mixed;
}

// A staff's lines on a picture shrunk below a pixel a unit (the page on
// screen at a zoom step): each line on whole pixel rows of its own with at
// least a clear row to the next, or, where the lines would stand closer than
// that and run into one dark bar, the staff as a light band of their mean
// ink, as a small picture of the page shows it. Rows are filled as boxes so
// that each lands on the row it is meant for. A line thinner than its row
// fills it with its share of ink (never fainter than a line that shows), as
// the line itself would cover the row. Everything is masked over the picture:
// the ink of the bar before (repeat dots, dotted bar lines, ties) stays. The
// lines' centres are top, top + gap... (units); each is width units wide.
void PaintShrunkStaffLines(TWOX_Canvas &canvas, int32_t left, int32_t right, int32_t top, int count, double gap,
                           int32_t width, uint32_t colour)
{
    const double perUnit = canvas.PixelsPerUnit(), origin = canvas.PixelRowOrigin();
    const double rowGap = gap * perUnit;
    const int lineRows = std::max(1, int(std::lround(width * perUnit)));
    // The first row a line covers, its centre at the unit row's middle.
    const auto firstRow = [&](int i) {
        return int(std::lround((top + 0.5 + i * gap) * perUnit + origin - lineRows / 2.0));
    };
    const auto unitsOf = [&](int row) { return int32_t(std::lround((row - origin) / perUnit)); };
    const int32_t oldStyle = canvas.BrushStyle();
    const uint32_t oldColour = canvas.BrushColor();
    const int32_t oldRop = canvas.SetROP2(r2MaskPen);
    if (count == 1 || rowGap >= lineRows + 1) {
        canvas.SetBrush(bsSolid, InkOnPaper(colour, std::clamp(width * perUnit, ThinLineInk, 1.0)));
        for (int i = 0; i < count; ++i) {
            const int row = firstRow(i);
            canvas.FillRect(TRect{left, unitsOf(row), right, unitsOf(row + lineRows)});
        }
    } else {
        // The lines' share of the staff's height, at least enough to show.
        const double span = (count - 1) * gap + width;
        canvas.SetBrush(bsSolid, InkOnPaper(colour, std::clamp(count * width / span, ThinLineInk, 0.5)));
        canvas.FillRect(TRect{left, unitsOf(firstRow(0)), right, unitsOf(firstRow(count - 1) + lineRows)});
    }
    canvas.SetROP2(oldRop);
    canvas.SetBrush(oldStyle, oldColour);
}

}  // namespace

void TScoreBase::PaintBarElements(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    TPaintScope scope(*this, canvas);
    TPageLineTrackObject &staff = *call.Staff;
    TBarInfoObject &bar = *call.Bar;
    TPrintTrackObject &track = *staff.PrintTrack;
    // A bar merged into a multi-bar rest is drawn by its head.
    if (bar.MergeKind >= 2 && !RepeatGroupOf(bar).Flag)
        return;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const double z = Zoom;
    const double s = track.SmallNote ? 0.7 * z : z;
    const uint32_t symbolColour = uint32_t(paintColors_[0]);
    const uint32_t noteColour = uint32_t(paintColors_[1]);
    const uint32_t lineColour = uint32_t(paintColors_[2]);

    TBarElementValues v;
    v.Call = &call;
    v.Track = &track;
    v.Section = section;
    v.LineX = call.XOffset;
    v.X = call.XOffset + TruncUnits(bar.X * z);
    v.E = call.XOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * z);
    v.T = call.StaffTop;
    v.S = s;
    v.StartTick = bar.StartTick;
    v.EndTick = bar.StartTick + std::max(bar.Length - 1, 0);
    v.CourtesyWidth = bar.HasCourtesy ? TruncUnits(bar.CourtesyWidth * z) : 0;
    // The bar settings' space before the next bar, where one follows on the line.
    if (bar.BarSettings && bar.BarSettings->TakeDeltaToNextBar > 0 && BarElemNextOnLine(CurrentLine, bar))
        v.Gap = std::max(0, TruncUnits(bar.BarSettings->TakeDeltaToNextBar * z));
    if (track.KeyType == 8)
        v.MapShift = track.nMapLine == 1 || track.nMapLine == 2 ? -TruncUnits(20 * s)
                     : track.nMapLine == 4                        ? -TruncUnits(10 * s)
                                                                  : 0;
    v.Key = StaffKeyAtBar(track, bar.BarNumber);
    v.EndSign = BarEndSignCode(v.StartTick, v.EndTick);
    v.Group = RepeatGroupOf(bar);
    // A bar merged into the head of its repeat group stands on the head's
    // geometry; one laid out on its own is painted as any other bar.
    v.FollowingBar = v.Group.Index >= 2 && bar.MergeKind >= 2;

    const int32_t T = v.T, X = v.X, E = v.E;
    const bool output = call.Printing || call.Exporting;
    const int32_t staffLineWidth = std::max(1, RoundUnits((section && section->LineW > 0 ? section->LineW
                                                                                         : PaintStyle().LineWidths.Ledger) * z));
    const int32_t barLineWidth =
        RoundUnits((section && section->BarLW > 0 ? section->BarLW : PaintStyle().LineWidths.Thin) * z);

    canvas.SetFontColor(noteColour);
    canvas.SetTextAlign(taLeft | taTop);
    PaintRangeMarkers(canvas, call);

    // The index of the staff among the shown staves of the line, and whether
    // its print track is the first of the arrangement.
    int staffIndex = std::max(call.ShownIndex, 0);
    if (CurrentLine && call.ShownIndex < 0)
        for (int i = 0; i < CurrentLine->StaffCount() && CurrentLine->Staff(i) != &staff; ++i)
            staffIndex += CurrentLine->Staff(i)->Visible && CurrentLine->Staff(i)->PrintTrack;

    // The part name, or the song's marker text in the bar.
    std::string partText = call.PartName;
    if (track.GlobSymb && track.FromMeta && Song)
        partText = Song->MetaEvents.MarkerTextIn(bar.StartTick, bar.StartTick + bar.Length);
    const bool showPart = track.GlobSymb && ViewMode != vmBandSheet && ViewMode != vmStrip && !partText.empty();

    // Staff lines.
    // Lines closer than a pixel between them would run together: the staff
    // then shows every second (third...) line with its outer ones, as a
    // small picture of it, the lines always apart. A picture shrunk below a
    // pixel a unit counts its own pixels.
    const bool shrunk = canvas.PixelsPerUnit() < 1.0 && canvas.PixelsPerUnit() > 0.0;
    auto lines = [&](int32_t top, int count, double gap, int32_t right) {
        const double pixels = gap * s;
        if (shrunk) {
            PaintShrunkStaffLines(canvas, X, right, top, count, pixels, staffLineWidth, lineColour);
            return;
        }
        int step = 1;
        while (step < count - 1 && pixels * step < staffLineWidth + 1)
            ++step;
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            // The outer lines always; between them every step-th line that
            // keeps a step from the last one.
            if (!last && (i % step != 0 || (i > 0 && (count - 1 - i) * pixels < staffLineWidth + 1)))
                continue;
            // The lines between the outer ones add no ink beyond theirs.
            if (measuringInk_ && i > 0 && !last)
                continue;
            const int32_t y = top + RoundUnits(i * pixels);
            canvas.DrawLineWidth(X, y, right, y, lineColour, staffLineWidth);
        }
    };
    // The second part of a grand staff or of a staff with tablature.
    if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15)
        v.SecondOffset = TruncUnits(staff.ySec * z);
    else if (track.KeyType == 1)
        v.SecondOffset = TruncUnits((staff.ySec + 80) * s);

    if (!v.FollowingBar) {
        // Bar number.
        if ((call.NumberShown || bar.ShowBarNumber) && !track.FromLast && Score) {
            const int32_t n = ShownBarNumber(call.Number, bar);
            if ((!BarNumberShift || n > 1) && staffIndex == 0) {
                const std::string face =
                    section && !section->TNrFontName.empty() ? section->TNrFontName : "Times New Roman";
                const int32_t high = section && section->TNrHigh > 0 ? section->TNrHigh : 30;
                canvas.SetFontDefaultCharset(face, TruncUnits(high * z), noteColour, section ? section->TNrStyle : 0);
                canvas.SetBkMode(bkTransparent);
                canvas.SetTextAlign(taCenter | taBaseline);
                const std::string number = std::to_string(BarNumberShift ? n - 1 : n);
                // Standing clear above the notes beside it.
                int32_t y = T - TruncUnits(20 * z);
                const int index = CurrentLine && CurrentLine->Bars ? CurrentLine->Bars->IndexOf(&bar) : -1;
                // The line's painted ink placed it: over everything its staff
                // paints about the bar line.
                const bool placed = !measuringInk_ && index >= 0 && size_t(index) < CurrentLine->NumberRise.size() &&
                                    CurrentLine->NumberRise[size_t(index)] != TPageLineObject::NoInk;
                if (placed) {
                    y = T - TruncUnits(double(CurrentLine->NumberRise[size_t(index)]) * z);
                } else if (index >= 0) {
                    const int64_t reach = int64_t(high) * int64_t(number.size()) / 4 + 2;
                    const int64_t above = BarElemNotesAbove(staff, *CurrentLine->Bars, index, int64_t(bar.X) - reach,
                                                            int64_t(bar.X) + reach);
                    if (double(above) * s + 8 * z > 20 * z)
                        y = T - TruncUnits(double(above) * s + 8 * z);
                    // Over a chord symbol that stands at the bar line: above the chord line.
                    if (ChordTexts && track.Chords && section &&
                        BarElemChordNear(*ChordTexts, bar, int64_t(bar.X) + reach + 30))
                        y = std::min(y, T - TruncUnits((staff.yChord + section->CHigh / 2 + 8) * s));
                }
                // The line editor's line starts at the view's edge: the first
                // number stands right of it, not half outside.
                if (ViewMode == vmLineEditor && call.Position == bpFirst)
                    canvas.SetTextAlign(taLeft | taBaseline);
                {
                    // The number is its staff's ink, over the notes of its own
                    // line; while the ink is measured it is not drawn: its box
                    // is kept apart and placed once the rest of the line's
                    // ink is known.
                    if (!measuringInk_) {
                        const TPaintingItem item(canvas, PaintedAt(pkNone, &bar));
                        canvas.TextOut(X, y, number);
                    } else if (index >= 0) {
                        // The digits' box by the font's size, whatever fonts
                        // the surface finds: figures stand on the baseline,
                        // about seven tenths of the size high and half wide.
                        const int32_t size = TruncUnits(high * z);
                        const int32_t width = int32_t(number.size()) * (size / 2 + 1);
                        const int32_t left = ViewMode == vmLineEditor && call.Position == bpFirst ? X : X - width / 2;
                        numberInk_.push_back({index, TRect{left, y - size * 7 / 10, left + width, y + 1}, y});
                    }
                }
                canvas.SetTextAlign(taLeft | taTop);
            }
        }

        switch (track.KeyType) {
        case 8:
            switch (track.nMapLine) {
            case 0: break;
            case 1: lines(T + RoundUnits(20 * s), 1, 0, E - v.Gap - 1); break;
            case 2: case 3: lines(T, track.nMapLine, 40, E - 1); break;
            default: lines(T, std::min<int32_t>(track.nMapLine, 5), 20, E - 1); break;
            }
            break;
        case 11: break;   // the tablature lines follow the notes, broken where numbers stand
        default: lines(T, 5, 20, E - 1); break;
        }
        if (track.KeyType == 1)
            lines(T + RoundUnits(staff.ySec * s), 5, 20, E - 1);

        // The karaoke line under the staff and the chord line above it.
        if (!BarHasRepeatSign(v.StartTick, v.EndTick) && section)
            PaintBarTextLines(canvas, v);

        // Part name above the chord line.
        if (showPart && section) {
            const std::string face = !section->PNFontName.empty() ? section->PNFontName : "Arial";
            const int32_t high = section->PNHigh > 0 ? section->PNHigh : 30;
            canvas.SetFontDefaultCharset(face, TruncUnits(high * z), uint32_t(paintColors_[3]), section->PNStyle);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taLeft | taTop);
            const int32_t yp = T - TruncUnits(staff.yChord * z) - RoundUnits(section->TkNHigh * s * 1.25);
            canvas.TextOut(X, yp, partText);
        }

        if (bar.MergeKind == 1) {
            const TPaintingItem item(canvas, PaintedAt(pkNone, &bar));
            PaintMultiBarRestOf(canvas, bar, CurrentLine ? CurrentLine->Bars.get() : nullptr, track, X, E, T,
                                track.KeyType == 1 ? T + RoundUnits(staff.ySec * s) : T, v.CourtesyWidth, z, s,
                                noteColour);
        }
        PaintBarEnd(canvas, v, barLineWidth);
    }

    // Bar-settings marks (editing marks).
    if (Symbols && !output) {
        for (int i = FirstSymbolAtOrAfter(*Symbols, v.StartTick); i < Symbols->Count(); ++i) {
            const TGraficCharCounter &e = *Symbols->Entry(i);
            if (e.Tick > v.EndTick)
                break;
            if (e.Char != TGraficCharCounter::BarSettingsChar)
                continue;
            canvas.SetPenColor(0x808080);
            canvas.SetBrushColor(0xC0C0C0);
            canvas.Rectangle(X, T, X + RoundUnits(20 * z), T + RoundUnits(20 * z));
            canvas.SetBrushColor(0);
        }
    }
    canvas.SetTextAlign(taBaseline);

    // The part's symbols that carry bar settings.
    const TTrackHeader *header = Song ? Song->Track(track.TrackNr) : nullptr;
    const TPart *part = header ? header->PartAtBar(bar.BarNumber) : nullptr;
    if (part && part->Symbols)
        PaintPartBarSymbols(canvas, v, *part->Symbols, track.ShowNoteSymb, part->PartStart);
    // One beat mark (band sheet) or rhythm slash per beat of the bar.
    // The time signature's low byte is the numerator, its high byte the denominator.
    const int32_t beat = (TimeSignature >> 8) == 8 ? Ticks().Quarter / 2 : Ticks().Quarter;
    const int32_t beats = std::clamp<int32_t>(TimeSignature & 0xFF, 1, 32);
    auto perBeat = [&](uint8_t code, int32_t dx, int32_t y) {
        TGraficCharCounter mark(bar.StartTick, code == 112 ? 70 : 0, 0, code, 0, 0, 0);
        for (int32_t i = 0; i < beats; ++i) {
            const int32_t x = call.XOffset + TruncUnits(bar.TickToX(bar.StartTick + i * beat, SpacingMode == 1) * z);
            PaintGraficSymbol(canvas, mark, false, PaintStyle().Fonts.Symbols, x - dx, y, z, track.SmallNote, symbolColour);
        }
    };
    if (ViewMode == vmBandSheet && !call.Exporting)
        perBeat(112, TruncUnits(20 * z), T - RoundUnits(10 * z));

    // The verses of the part under the staff.
    if (ViewMode != vmBandSheet && ViewMode != vmStrip && part && part->Lyrics && track.Strophen &&
        !BarHasRepeatSign(v.StartTick, v.EndTick) && section) {
        if (!track.Brindo)
            canvas.SetTextAlign(6);
        TBarTextCall text = BarTextCallOf(v);
        PaintVerseSyllables(canvas, text, *part->Lyrics, part->PartStart, staff.yText);
    }

    if (ViewMode == vmBandSheet || ViewMode == vmPageEditor || ViewMode == vmLineEditor) {
        if (track.TrackGraficList && track.TrackGraficList->Count() > 0)
            PaintGlobalSymbols(canvas, v, *track.TrackGraficList, track.ShowNoteSymb, false, false);
        if (track.FreeTrackTextList && track.FreeTrackTextList->Count() > 0)
            PaintFreeTexts(canvas, *track.FreeTrackTextList, track.SmallNote, T, call.XOffset, 0, v.StartTick,
                           v.EndTick, bar);
        if (track.ShowNoteSymb == 2 && !BarHasRepeatSign(v.StartTick, v.EndTick))
            perBeat(115, TruncUnits(15 * z), T + v.MapShift + TruncUnits(54 * s));
        if (Symbols)
            PaintGlobalSymbols(canvas, v, *Symbols, track.ShowNoteSymb, v.FollowingBar, v.Group.Flag);
    }

}

void TScoreBase::PaintBarEnd(TWOX_Canvas &canvas, const TBarElementValues &v, int32_t barLineWidth)
{
    const TBarPaintCall &call = *v.Call;
    TPageLineTrackObject &staff = *call.Staff;
    TBarInfoObject &bar = *call.Bar;
    TPrintTrackObject &track = *v.Track;
    const TPrintSectionData *section = v.Section;
    const double z = Zoom;
    const int32_t T = v.T, E = v.E;
    const bool last = call.Position == bpLast;
    const uint32_t noteColour = uint32_t(paintColors_[1]);
    const uint32_t lineColour = uint32_t(paintColors_[2]);

    // The courtesy signatures at a line's end, otherwise the closing bar line.
    const bool hasNext = bar.NextBarNumber >= 0;
    if (hasNext && ViewMode != vmBandSheet && ViewMode != vmStrip && last) {
        int32_t M = E;
        uint16_t thisStyle = 1028, nextStyle = 1028;
        int32_t tick = 0;
        if (TimeSignatures) {
            TimeSignatures->BarSignature(bar.BarNumber, thisStyle, tick);
            TimeSignatures->BarSignature(bar.NextBarNumber, nextStyle, tick);
        }
        uint8_t k = v.Key;
        uint8_t k2 = StaffKeyAtBar(track, bar.NextBarNumber);
        const uint8_t t = track.KeyType;
        if ((t == 8 || t == 11 || t == 12) && section && section->PrintTrackList &&
            !section->PrintTrackList->HasNoteStaff())
            k = k2 = 0;
        auto barLine = [&](int32_t x) {
            const TPaintingItem item(canvas, PaintedAt(pkBarLine, &bar));
            DrawBarLine(canvas, x, call.BarTop, call.BarBottom, lineColour, barLineWidth);
        };
        if (thisStyle == nextStyle || !bar.HasCourtesy) {
            // The closing line stays where no courtesy key follows it.
            if ((k2 == k || !bar.HasCourtesy) && !bar.BarEndOpen)
                barLine(M - 1);
            M -= TruncUnits(15 * z);
        } else {
            if (k2 == k)
                barLine(E - TruncUnits((bar.CourtesyWidth + 16) * z));
            M -= TruncUnits((RenderContext().Layout.Values.TimeSignatureSpace + 15) * z);
            const TPaintingItem item(canvas, PaintedAt(pkTimeSignature, &track));
            PaintTimeSignature(canvas, M + TruncUnits((t == 12 ? 65 : 20) * z), T, staff.ySec, track, call.Position,
                               nextStyle, false);
        }
        if (k2 != k && bar.HasCourtesy) {
            const int32_t d = TruncUnits(bar.CourtesyWidth * z);
            if (k2 == 0)
                k2 = uint8_t(k + 16);
            M -= TruncUnits(KeySignatureWidth(k2) * z);
            if (v.EndSign == 0) {
                barLine(E - d);
                barLine(E - TruncUnits(12 * z) - d);
            } else if (v.EndSign == 130) {
                barLine(E - d);
            }
            const TPaintingItem item(canvas, PaintedAt(pkKeySignature, &track));
            if (t == 1) {
                PaintKeySignature(canvas, M, T, k2, 0, v.S, noteColour, track.SmallNote);
                PaintKeySignature(canvas, M, T + TruncUnits(staff.ySec * v.S), k2, 2, v.S, noteColour,
                                  track.SmallNote);
            } else if (t != 8 && t != 11 && t != 12) {
                PaintKeySignature(canvas, M, T, k2, t, v.S, noteColour, track.SmallNote);
            }
        }
    } else if (!(last && bar.BarEndOpen)) {
        const TPaintingItem item(canvas, PaintedAt(pkBarLine, &bar));
        // The score's last bar closes with the final bar line unless a
        // bar-line sign of its own stands there.
        if (!hasNext && bar.Ordinal == ScoreBarCount && v.EndSign == 0 && ViewMode != vmStrip) {
            TBarSymbolPlace place;
            place.X = E - v.CourtesyWidth - TruncUnits(11 * z);
            place.Y = T + v.MapShift;
            place.Top = call.BarTop;
            place.Bottom = call.BarBottom;
            place.StaffType = track.KeyType;
            PaintBarSymbol(canvas, place, 131, noteColour, z, "Times New Roman",
                           PaintStyle().LineWidths);
        } else {
            DrawBarLine(canvas, E - 1, call.BarTop, call.BarBottom, noteColour, barLineWidth);
        }
    }
    // The next bar's start after a gap.
    if (v.Gap > 0 && !last) {
        const TPaintingItem item(canvas, PaintedAt(pkBarLine, &bar));
        DrawBarLine(canvas, E + v.Gap - 1, call.BarTop, call.BarBottom, noteColour, barLineWidth);
    }
}

int64_t ShownStavesHeight(const TPageLineObject &line)
{
    int64_t height = 0;
    for (int i = 0; i < line.StaffCount(); ++i) {
        const TPageLineTrackObject &m = *line.Staff(i);
        if (m.Visible && m.PrintTrack)
            height = std::max<int64_t>(height, int64_t(m.yOffset) + m.StaffHeight);
    }
    return height;
}

TScoreBase::TBarTextCall TScoreBase::BarTextCallOf(const TBarElementValues &v) const
{
    const TBarPaintCall &call = *v.Call;
    const TPageLineTrackObject &staff = *call.Staff;
    TBarTextCall text;
    text.Track = v.Track;
    text.Bar = call.Bar;
    text.XOffset = call.XOffset;
    text.StaffTop = v.T;
    text.Scale = v.S;
    text.Position = call.Position;
    text.Number = call.Bar->BarNumber;
    text.IsMarked = MarkedText;
    // The verse painter adds the print track's second-staff distance; the
    // staff's own one includes the line's offset.
    text.SecondOffset = staff.ySec - v.Track->ySec;
    // The next system starts below the last staff of the line and the
    // distance between systems.
    if (CurrentLine && CurrentLine->StaffCount() > 0) {
        const int64_t height =
            paintedSystem_ == CurrentLine ? paintedSystemHeight_ : ShownStavesHeight(*CurrentLine);
        const int32_t gap = v.Section ? std::max<int32_t>(0, v.Section->yToNextSys) : 0;
        const int32_t lineTop = v.T - TruncUnits((int64_t(staff.yOffset) + staff.yFirst) * Zoom);
        text.Bottom = lineTop + TruncUnits((height + gap) * Zoom);
    }
    return text;
}

void TScoreBase::PaintBarTextLines(TWOX_Canvas &canvas, const TBarElementValues &v)
{
    const TPageLineTrackObject &staff = *v.Call->Staff;
    const TPrintTrackObject &track = *v.Track;
    const TPrintSectionData &section = *v.Section;
    const TBarTextCall text = BarTextCallOf(v);
    if (KaraokeTexts && track.Lyrics) {
        const int32_t offset = staff.yText + (track.KeyType == 1 ? staff.ySec : 0);
        PaintTextLine(canvas, text, *KaraokeTexts, section.LHigh, offset, 0);
    }
    if (ChordTexts && track.Chords)
        PaintTextLine(canvas, text, *ChordTexts, section.CHigh, -staff.yChord - section.CHigh / 2, 1);
}

void TScoreBase::PaintFreeTexts(TWOX_Canvas &canvas, const TStrCounterColl &list, bool small, int32_t y, int32_t lineX,
                                int32_t offset, int32_t fromTick, int32_t toTick, TBarInfoObject &bar)
{
    const double z = Zoom;
    const double f = small ? 0.7 * z : z;
    canvas.SetBrushStyle(bsSolid);
    canvas.SetBkMode(bkTransparent);
    for (int i = 0; i < list.Count(); ++i) {
        const TStrCounter &e = *list.Entry(i);
        const int64_t tick = int64_t(offset) + e.Tick;
        if (tick < fromTick || tick > toTick)
            continue;
        const int32_t x = lineX + TruncUnits((int64_t(bar.TickToX(int32_t(tick), SpacingMode == 1)) + e.xDelta) * z);
        const TPaintingItem item(canvas, PaintedAt(pkStaffText, &e, int32_t(tick)));
        PaintTextEntry(canvas, e, false, x, y + TruncUnits(f * e.Pos), z, f, uint32_t(paintColors_[3]));
    }
}

void TScoreBase::PaintRangeMarkers(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    const TBarInfoObject &bar = *call.Bar;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const bool firstTrack = section && section->PrintTrackList && section->PrintTrackList->Count() > 0 &&
                            section->PrintTrackList->Track(0) == call.Staff->PrintTrack;
    if ((ViewMode != vmPageEditor && ViewMode != vmLineEditor) || call.Printing || call.Exporting || !firstTrack ||
        !Score->FieldList)
        return;
    const TFieldCollection &fields = *Score->FieldList;
    const int32_t X = call.XOffset + TruncUnits(bar.X * Zoom);
    if (fields.IsJumpBar(bar.Ordinal)) {
        if (bar.Ordinal == 1)
            PaintRangeMarker(canvas, call.XOffset, call.StaffTop, 0);
        else
            PaintRangeMarker(canvas, X, call.StaffTop, call.Position == bpFirst ? 3 : 1);
    }
    if (bar.Ordinal == fields.EndScoreBar())
        PaintRangeMarker(canvas, call.XOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * Zoom), call.StaffTop,
                         2);
    canvas.SetBkMode(bkTransparent);
}
