// The line painter of the score engine: a laid-out line, staff by staff and
// bar by bar, with its brackets, headers, bar elements, the notes as the note
// layout drew them and the slurs that stay open past the line. The start
// state and the drawing of a line are kept with it; painting reads them.
#include "engine/notepainter.h"
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "document/song.h"
#include "document/songscores.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"
#include "render/clefkeys.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <vector>

namespace {


}  // namespace

// Paints one laid-out line of a score from a stored start state and a stored drawing. PaintLine
// runs the full path: StartLine works out what the line begins with, LayOutLine turns that into a
// drawing for one position, and PaintLaidOutLine puts the drawing on the canvas. Both results live
// in the line's state; a new start drops the drawing, and without a drawing nothing is painted.
// During the paint pass CurrentLine, CurrentStaff, CurrentBar and paintColors_ tell the header,
// bracket and bar element methods where they are, so their order of setting matters.
bool TScoreBase::PaintLineHeader(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    const TPageLineObject *line = CurrentLine;
    if (!line || !line->Bars || !call.Staff || !call.Bar || !call.Staff->PrintTrack)
        return false;
    const int staffIndex = line->StaffIndexOf(call.Staff);
    const int barIndex = line->Bars->IndexOf(call.Bar);
    if (staffIndex < 0 || barIndex < 0)
        return false;
    const double zoom = Zoom;
    // Works back from the painted staff top to the top of the staff's area: with StaffTop 300,
    // yFirst 40 and Zoom 1.5 the area starts at 300 - 60 = 240.
    const int32_t areaTop = call.StaffTop - TruncUnits(call.Staff->yFirst * zoom);
    TLineStartValues v = LineStartValuesOf(*line, staffIndex, barIndex, areaTop, call.BarTop, call.BarBottom,
                                           !call.Title.empty(), nullptr);
    // The line painter's own values replace the computed ones, so the header sits exactly on the
    // staff being painted. The lookup above was told only whether there is a title.
    v.StaffTop = call.StaffTop;
    v.Name = call.Title;
    v.NameIndent = call.TitleIndent;
    // The lower part of a two-part staff where the line painter put it.
    v.Offsets[1] = call.Staff->ySec - call.Staff->PrintTrack->ActiveOffsets[2];
    PaintLineStart(canvas, call.XOffset + TruncUnits(call.Bar->X * zoom), v);
    return true;
}

void TScoreBase::PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    PaintBarElements(canvas, call);
}

// Gives the line a fresh start state and marks any drawing of it as stale. Lines are best started
// in order, each with the one before it, so that the slur scan can run on.
const TLineStart &TScoreBase::StartLine(TPageLineObject &line, const TPageLineObject *previousLine)
{
    // The scan of the song's slurs goes on from the line started just
    // before; any other start (a new run, a reset) goes on from the line
    // before's start state, or scans afresh for another song or arrangement.
    const bool sameSong = Song == startedSong_ && ArrangementNr == startedArrangement_;
    if (!previousLine || previousLine != startedLine_ || !sameSong)
        LineStarts.Restart(sameSong);
    startedLine_ = &line;
    startedSong_ = Song;
    startedArrangement_ = ArrangementNr;
    const TLineState *before = previousLine ? FindLineState(*previousLine) : nullptr;
    TLineStart start = LineStarts.StartOf(line, previousLine, before && before->HasStart ? &before->Start : nullptr,
                                          NoteLayout);
    TLineState &state = LineStateOf(line);
    // Carried is the one part kept from the old state. It has to be moved across first, because
    // the next assignment replaces the whole of Start.
    start.Carried = std::move(state.Start.Carried);
    state.Start = std::move(start);
    state.HasStart = true;
    // The drawing was made from the old start, so LayOutLine must run again even for an unchanged
    // position.
    state.HasDrawing = false;
    return state.Start;
}

// Takes over a start worked out elsewhere, leaving the line's own Carried alone. With startedLine_
// cleared, the next StartLine restarts the slur scan whatever previous line it is given.
void TScoreBase::TakeLineStart(TPageLineObject &line, const TLineStart &start)
{
    startedLine_ = nullptr;
    TLineState &state = LineStateOf(line);
    state.Start.FirstBar = start.FirstBar;
    state.Start.Tracks = start.Tracks;
    state.Start.FollowsOn = start.FollowsOn;
    state.HasStart = true;
    state.HasDrawing = false;
}

// Reuses the stored drawing while position and right clip edge are the same. Nothing else is
// compared, so other changes that affect the drawing need HasDrawing cleared first. The returned
// reference points into the line's state and changes with its next layout.
const TLineDrawing &TScoreBase::LayOutLine(TPageLineObject &line, int32_t xOffset, int32_t yOffset, int32_t clipRight)
{
    TLineState &state = LineStateOf(line);
    if (!state.HasDrawing || state.Drawing.X != xOffset || state.Drawing.Y != yOffset ||
        state.Drawing.ClipRight != clipRight) {
        NoteLayout.LayOut(line, xOffset, yOffset, clipRight, state.Start, state.Drawing);
        state.HasDrawing = true;
        ++Counts.LaidOut;
    }
    return state.Drawing;
}

void TScoreBase::PaintLine(TWOX_Canvas &canvas, int32_t xOffset, int32_t yOffset, int32_t clipRight,
                           bool firstLineOfPage, bool printing, bool exporting, TPageLineObject &line,
                           const TLineInfoObject *lineInfo, const TPageLineObject *previousLine)
{
    (void)lineInfo;   // the staves carry the line info's offsets since the line was arranged
    // An empty line leaves before StartLine, so startedLine_ and the slur scan stay as they were.
    if (!line.Bars || line.Bars->Count() == 0)
        return;
    StartLine(line, previousLine);
    LayOutLine(line, xOffset, yOffset, clipRight);
    PaintLaidOutLine(canvas, line, firstLineOfPage, printing, exporting);
}

// Paints from the stored drawing alone, without laying out. The system's joining line and brackets
// come first, then for each shown staff its bracket, opening bar line, bars and open slurs. A band
// limits the work to the staves that can reach it.
void TScoreBase::PaintLaidOutLine(TWOX_Canvas &canvas, TPageLineObject &line, bool firstLineOfPage, bool printing,
                                  bool exporting, const TPaintBand *band)
{
    const TLineState *state = FindLineState(line);
    if (!line.Bars || line.Bars->Count() == 0 || !state || !state->HasDrawing)
        return;
    const TLineDrawing &drawing = state->Drawing;
    const int32_t xOffset = drawing.X, yOffset = drawing.Y, clipRight = drawing.ClipRight;
    TPaintScope scope(*this, canvas);
    ++Counts.Painted;
    NoteOffsetX = xOffset;
    CurrentLine = &line;
    // Each staff's bars read the system's height: found once for the line.
    struct TSystemHeight {
        // References to the painter's members let the destructor reset them on every way out,
        // after which BracePartOf no longer answers from this line's stored braces.
        const TPageLineObject *&System;
        std::vector<std::pair<uint8_t, int>> &Braces;
        ~TSystemHeight()
        {
            System = nullptr;
            Braces.clear();
        }
    } systemHeight{paintedSystem_, paintedBraces_};
    paintedSystem_ = &line;
    // Emptied here and filled by the first BracePartOf call that asks about this line.
    paintedBraces_.clear();
    paintedSystemHeight_ = ShownStavesHeight(line);
    canvas.SetROP2(r2CopyPen);
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const int32_t remembered = Colors[1];
    const TBarInfoColl &bars = *line.Bars;
    const int shownStaves = [&] {
        int count = 0;
        for (int m = 0; m < line.StaffCount(); ++m)
            count += line.Staff(m)->Visible && line.Staff(m)->PrintTrack;
        return count;
    }();
    // A selected slur enters the editor's selection with its handles.
    const TSlurSelection selected = [this](const TSlurDrawing &slur, const TCurveHandles &handles) {
        TElementGeometry geometry;
        for (size_t k = 0; k < 4; ++k) {
            // The four handle points are flattened to x, y pairs: point 0 fills slots 0 and 1,
            // point 3 fills slots 6 and 7.
            geometry.Points[2 * k] = handles.Points[k].X;
            geometry.Points[2 * k + 1] = handles.Points[k].Y;
        }
        AfterPaintElement(const_cast<TNoteItem *>(slur.Drawn.Item), slur.StartLine, slur.CarriedIn, slur.Selected,
                          100, geometry, slur.StartTick, slur.EndTick);
    };

    PaintSystemStart(canvas, line, xOffset, yOffset, band);
    int shownBefore = 0;   // shown staves before staff m
    // The count is raised in the loop's step, so staves left by continue are counted too, and
    // before m moves on. With staves shown, hidden, shown, staff 2 gets shownBefore 1.
    for (int m = 0; m < line.StaffCount(); shownBefore += line.Staff(m)->Visible && line.Staff(m)->PrintTrack, ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.Visible || !staff.PrintTrack || size_t(m) >= drawing.Staves.size())
            continue;
        const TStaffDrawing &staffDrawing = drawing.Staves[size_t(m)];
        TPrintTrackObject &track = *staff.PrintTrack;
        // A small staff shrinks its own geometry to 0.7, so Zoom 2 gives 1.4. Bar positions across
        // the line still use the full Zoom, which keeps the staves aligned.
        const double g = track.SmallNote ? 0.7 * Zoom : Zoom;
        const int32_t colour = track.IsBrindoTrack() ? BrindoGrey : remembered;
        // Set before any ink of the staff, since the system start or the staff before left its own
        // colour here.
        paintColors_[0] = paintColors_[1] = paintColors_[2] = colour;
        CurrentStaff = m;
        const TStaffGeometry geometry = StaffGeometryOf(staff, yOffset, Zoom, g);
        // The margin allows for ink beyond the staff. With band Top 500 and Margin 20, a staff
        // ending at 470 is skipped (490 < 500), while one ending at 485 is painted.
        if (band && (std::max(geometry.AreaBottom, geometry.BarBottom) + band->Margin < band->Top ||
                     std::min(geometry.AreaTop, geometry.BarTop) - band->Margin > band->Bottom))
            continue;
        if (ViewMode != vmPageEditor || BracePartOf(line, m) == 0)   // a keyboard's pair takes a brace
            PaintBracket(canvas, track, geometry.BarTop, geometry.BarBottom, xOffset, shownStaves);

        // The opening line is left out only for a single shown staff whose section asks for it;
        // the four key types listed keep it even then.
        const bool openStart = section && section->StartOpen && shownStaves == 1 &&
                               !(track.KeyType == 1 || track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15);
        if (!openStart) {
            // The line's opening bar line, before its first bar.
            TPaintedItem opening = PaintedAt(pkBarLine, nullptr);
            // CurrentBar may still be the last bar of the staff above, so the place that PaintedAt
            // filled in is replaced by this line's first bar.
            if (bars.Count() > 0) {
                opening.Object = bars.Bar(0);
                opening.Bar = bars.Bar(0)->Ordinal;
                opening.Tick = bars.Bar(0)->StartTick;
            }
            const TPaintingItem item(canvas, opening);
            DrawBarLine(canvas, xOffset - RoundUnits(2 * Zoom), geometry.BarTop - RoundUnits(Zoom),
                        geometry.BarBottom + RoundUnits(Zoom), uint32_t(paintColors_[2]),
                        RoundUnits(PaintStyle().LineWidths.Thin * Zoom));
        }

        bool numberShown = false;
        for (int b = 0; b < bars.Count(); ++b) {
            TBarInfoObject &bar = *bars.Bar(b);
            // Ends the staff rather than skipping a bar, which relies on bars running left to
            // right. The bar's X is scaled but taken without xOffset: X 400 at Zoom 2 is tested as
            // 800.
            if (TruncUnits(bar.X * Zoom) > clipRight)
                break;
            if (bar.Ordinal < FirstPaintBar)
                continue;
            CurrentBar = &bar;
            // The same bar object comes up again on every staff. Without this reset,
            // PaintBellowsForSymbol would take the next staff's bellows as already painted in a
            // line of one bar.
            symbolBellowsBar_ = nullptr;
            const bool first = b == 0;
            const bool last = b == bars.Count() - 1;
            // A line's only bar is both first and last, and counts as bpFirst.
            BarPosition = first ? bpFirst : last ? bpLast : bpMiddle;
            TimeSignature = bar.Signature;
            TBarPaintCall call;
            call.Staff = &staff;
            call.Bar = &bar;
            call.XOffset = xOffset;
            call.StaffTop = geometry.Top;
            call.StaffBottom = geometry.Bottom;
            call.BarTop = geometry.BarTop;
            call.BarBottom = geometry.BarBottom;
            call.Position = BarPosition;
            call.Printing = printing;
            call.Exporting = exporting;
            call.ShownIndex = shownBefore;
            call.Number = ViewMode == vmBandSheet || ViewMode == vmLineEditor ? bar.BarNumber : bar.Ordinal;
            // The answer is fed back in for the next bar, because some number types repeat the
            // previous choice. It starts as false on each staff.
            numberShown = BarNumberShown(section ? section->NumTyp : 0, b, numberShown);
            call.NumberShown = numberShown;
            call.PartName = PartNameAt(track, bar);
            if (first && ViewMode != vmLineEditor && section) {
                // Bar 1 takes the full title and later lines the short one. A negative indent
                // member means that the section's own indent applies.
                if (bar.Ordinal == 1) {
                    if (section->TAllways || section->TFirstPage) {
                        call.Title = track.TrackTitle;
                        call.TitleIndent = NameIndentFirst >= 0 ? NameIndentFirst : section->xFirstS;
                    }
                } else if (section->TAllways || (firstLineOfPage && section->TNextPage)) {
                    call.Title = track.ShortTitle;
                    call.TitleIndent = NameIndentNext >= 0 ? NameIndentNext : section->xNextPageS;
                }
            }
            // The line's first bar gets a header even when none of its show flags is set, except
            // in the strip view.
            if ((bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature || first) && ViewMode != vmStrip)
                PaintLineHeader(canvas, call);
            PaintBarElementsHook(canvas, call);
            if (size_t(b) < staffDrawing.Bars.size()) {
                const TPaintedItem where = PaintedAt(pkNone, nullptr);
                const TScoreLineWidths &widths = PaintStyle().LineWidths;
                PaintNoteDrawings(canvas, drawing, staffDrawing.Bars[size_t(b)].Notes, widths, selected, where);
                // The tab lines get an empty selection, so selected slurs are reported only from
                // the notes' pass above.
                PaintNoteDrawings(canvas, drawing, staffDrawing.Bars[size_t(b)].TabLines, widths, {}, where);
            }
        }
        // The slurs still open at the line's end.
        PaintNoteDrawings(canvas, drawing, staffDrawing.LineEnd, PaintStyle().LineWidths, {},
                          PaintedAt(pkNone, nullptr));
    }
    // Outside a pass these are null, which makes PaintLineHeader return false and
    // PaintBellowsForSymbol do nothing.
    CurrentLine = nullptr;
    CurrentBar = nullptr;
}

// Answers from a table while its line is being painted, and works the part out directly for
// another line or a staff index out of range. The table is built for all staves at the first
// question.
uint8_t TScoreBase::BracePartOf(const TPageLineObject &line, int staffIndex, int *other) const
{
    if (&line != paintedSystem_ || staffIndex < 0 || staffIndex >= line.StaffCount())
        return KeyboardBracePart(Song, line, staffIndex, other);
    if (paintedBraces_.empty()) {
        paintedBraces_.resize(size_t(line.StaffCount()));
        for (int m = 0; m < line.StaffCount(); ++m) {
            // Stays -1 unless a partner staff is filled in.
            int partner = -1;
            paintedBraces_[size_t(m)].first = KeyboardBracePart(Song, line, m, &partner);
            paintedBraces_[size_t(m)].second = partner;
        }
    }
    const auto &[part, partner] = paintedBraces_[size_t(staffIndex)];
    if (other)
        *other = partner;
    return part;
}

// Describes the place being painted from the current staff and bar. A negative tick means the
// bar's start; tick 0 is a real position and is kept. With no current bar, Bar is 0 and a negative
// tick ends as -1.
TPaintedItem TScoreBase::PaintedAt(uint8_t kind, const void *object, int32_t tick) const
{
    TPaintedItem item;
    item.Kind = kind;
    item.Object = object;
    item.Staff = CurrentStaff;
    item.Bar = CurrentBar ? CurrentBar->Ordinal : 0;
    item.Tick = tick >= 0 ? tick : CurrentBar ? CurrentBar->StartTick : -1;
    return item;
}

// Paints the stored bellows of one bar of the line in progress. The bar is marked as done only
// after the range checks, so a call that finds no drawing for it leaves the mark alone.
void TScoreBase::PaintBellowsForSymbol(TWOX_Canvas &canvas, TPageLineTrackObject &staff, TBarInfoObject &bar)
{
    const TLineState *state = CurrentLine ? FindLineState(*CurrentLine) : nullptr;
    if (!state || !state->HasDrawing || symbolBellowsBar_ == &bar)
        return;
    const int staffIndex = CurrentLine->StaffIndexOf(&staff);
    const int barIndex = CurrentLine->Bars ? CurrentLine->Bars->IndexOf(&bar) : -1;
    const TLineDrawing &drawing = state->Drawing;
    if (staffIndex < 0 || barIndex < 0 || size_t(staffIndex) >= drawing.Staves.size() ||
        size_t(barIndex) >= drawing.Staves[size_t(staffIndex)].Bars.size())
        return;
    // Once a bar, whichever symbol list asks.
    symbolBellowsBar_ = &bar;
    PaintNoteDrawings(canvas, drawing, drawing.Staves[size_t(staffIndex)].Bars[size_t(barIndex)].SymbolBellows,
                      PaintStyle().LineWidths, {}, PaintedAt(pkNone, nullptr));
}

// Counts bars from the start of the line, not of the song: type 3 numbers the bars at index 0, 4
// and 8 of every line.
bool TScoreBase::BarNumberShown(uint8_t numTyp, int barIndex, bool previous)
{
    switch (numTyp) {
    case 0: return false;
    case 1: return true;
    case 2: return barIndex == 0;
    case 3: return barIndex % 4 == 0;
    default: return previous;   // any other value keeps the previous bar's choice
    }
}

namespace {

// The instrument family a staff is bracketed with in a system of several
// staves (document/songscores.h); 0 for a drum staff and a staff joined to
// its neighbour.
int BracketFamily(const TTapeSong *song, const TPrintTrackObject &track)
{
    if (!song || track.FromLast || track.ToNext)
        return 0;
    const TTrackHeader *header = song->Track(track.TrackNr);
    // Channels count from 0 here, so 9 is the General MIDI drum channel, usually called channel
    // 10.
    if (!header || header->MidiChannel == 9)
        return 0;
    return InstrumentFamilyOf(*header);
}

} // namespace

// Collects the shown staves with family and geometry, joins two or more with one bar line, and
// from three staves on brackets neighbours of the same family.
void TScoreBase::PaintSystemStart(TWOX_Canvas &canvas, TPageLineObject &line, int32_t xOffset, int32_t yOffset,
                                  const TPaintBand *band)
{
    // The joining bar line and the brackets belong to no staff: a staff's
    // ink leaves them out.
    if ((ViewMode != vmPageEditor && ViewMode != vmLineEditor) || measuringInk_)
        return;
    struct TShown {
        int Family;
        TStaffGeometry Geometry;
    };
    std::vector<TShown> shown;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        const TPrintTrackObject &track = *staff.PrintTrack;
        const double g = track.SmallNote ? 0.7 * Zoom : Zoom;
        // A braced staff gets family 0, so it is never bracketed as well and also separates the
        // families on either side.
        const bool brace = ViewMode == vmPageEditor && BracePartOf(line, m) != 0;
        shown.push_back({brace ? 0 : BracketFamily(Song, track), StaffGeometryOf(staff, yOffset, Zoom, g)});
    }
    if (shown.size() < 2)
        return;
    const int32_t top = shown.front().Geometry.BarTop, bottom = shown.back().Geometry.BarBottom;
    if (band && (bottom + band->Margin < band->Top || top - band->Margin > band->Bottom))
        return;
    paintColors_[0] = paintColors_[1] = paintColors_[2] = Colors[1];
    DrawBarLine(canvas, xOffset - RoundUnits(2 * Zoom), top - RoundUnits(Zoom), bottom + RoundUnits(Zoom),
                uint32_t(paintColors_[2]), RoundUnits(PaintStyle().LineWidths.Thin * Zoom));
    if (shown.size() < 3)
        return;
    for (size_t i = 0; i < shown.size();) {
        size_t end = i + 1;
        // Family 0 never grows a group. Families 2, 2, 0, 0, 3 give one bracket over the first two
        // staves; the other three stand alone and get none.
        while (end < shown.size() && shown[i].Family != 0 && shown[end].Family == shown[i].Family)
            ++end;
        if (end - i >= 2)
            PaintBracketSpan(canvas, shown[i].Geometry.BarTop, shown[end - 1].Geometry.BarBottom, xOffset, true,
                             true);
        i = end;
    }
}

// Each staff of a joined group paints its own piece, hooked only at the group's outer ends. A
// staff with only ToNext gets the top hook, one with only FromLast the bottom hook, and one with
// both gets none.
void TScoreBase::PaintBracket(TWOX_Canvas &canvas, const TPrintTrackObject &track, int32_t top, int32_t bottom,
                              int32_t xOffset, int shownStaves)
{
    if ((ViewMode != vmPageEditor && ViewMode != vmLineEditor) || shownStaves < 2 || !(track.FromLast || track.ToNext))
        return;
    PaintBracketSpan(canvas, top, bottom, xOffset, !track.FromLast, !track.ToNext);
}

// Draws a bracket as a filled bar, with hooks as characters of the main score font when the
// section has EndRound set. The colour comes from paintColors_[1], which the caller must have set.
void TScoreBase::PaintBracketSpan(TWOX_Canvas &canvas, int32_t top, int32_t bottom, int32_t xOffset, bool hookTop,
                                  bool hookBottom)
{
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const uint32_t colour = uint32_t(paintColors_[1]);
    canvas.SetFontSetting(PaintStyle().Fonts.Main);
    canvas.SetFontColor(colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taBaseline);
    auto z = [&](double v) { return RoundUnits(v * Zoom); };
    int32_t barTop = top, barBottom = bottom;
    // The bar is lengthened to meet the hook: at Zoom 2 and top 100 the character's baseline is at
    // 96 and the bar begins at 88.
    if (section && section->EndRound && hookTop) {
        canvas.TextOut(xOffset - z(17), top - z(2), "!");
        barTop = top - z(6);
    }
    if (section && section->EndRound && hookBottom) {
        canvas.TextOut(xOffset - z(17), bottom + z(20), "\"");
        barBottom = bottom + z(8);
    }
    // Rectangle outlines with the pen and fills with the brush, so both need the bracket's colour.
    canvas.SetPen(1, psSolid, colour);
    canvas.SetBrush(bsSolid, colour);
    canvas.Rectangle(xOffset - z(16), barTop, xOffset - z(8), barBottom);
    // Leaves the brush clear so that shapes drawn next are not filled by it.
    canvas.SetBrushStyle(bsClear);
}
