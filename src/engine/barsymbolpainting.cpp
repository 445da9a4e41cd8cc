// The symbols of one staff's bar: the glyphs of the arrangement's, the print
// track's and the part's symbol lists, the bar-line signs, endings and
// editing marks, and the mark continued from the end of the previous line.
#include "engine/scorebase.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "platform/canvas/canvas.h"
#include "render/barsymbols.h"
#include "render/graphicsymbols.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "foundation/tickresolution.h"
#include "song/maps/timesigmap.h"

#include <algorithm>

namespace {

// Paints the symbols that belong to one staff's bar at the current zoom. PaintGlobalSymbols walks
// a list whose ticks are song ticks, PaintPartBarSymbols one whose ticks count from the start of
// its part; both stop at the first entry after the bar's end, so the entries must stand in tick
// order. Plain glyphs go to PaintGraficSymbol, lines with a length to PaintSpanSymbol, and
// bar-line signs to PaintBarSymbol by way of a TBarSymbolPlace. The band sheet helpers measure
// their heights from BarSymSystemY instead of the staff. The text alignment is shared canvas
// state: the two list painters set it for each entry they draw and leave it at left and top.
constexpr uint32_t BarSymMarkedBlue = 0xFF0000;

// Both ends count as inside, because a bar's EndTick is its last tick and the next bar starts at
// EndTick + 1.
bool BarSymInRange(int64_t tick, int32_t from, int32_t to) { return tick >= from && tick <= to; }

// Codes drawn when the staff shows only the symbols that go with notes.
bool BarSymNoteSymbol(uint8_t c, bool withHeaderCodes)
{
    // The codes 99 to 108 pass only with withHeaderCodes. PaintGlobalSymbols asks for them and
    // PaintPartBarSymbols does not, so a 101 in a part's list is left out on a staff that shows
    // only note symbols.
    return (c >= 63 && c <= 71) || c == 85 || (withHeaderCodes && c >= 99 && c <= 108) || (c >= 139 && c <= 147);
}

// Three runs of ten codes each. They are drawn in the section's FSetFont face and not in the
// symbol font.
bool BarSymFingering(uint8_t c) { return (c >= 163 && c <= 172) || (c >= 210 && c <= 219) || (c >= 225 && c <= 234); }

}  // namespace

// Works in three steps: a first look over the bar for endings and for a mark running on from the
// line before, then the painting of the bar's own entries, then the clef changes that stand on the
// first tick of the next bar. A nonzero showNoteSymb cuts the output down to the symbols that go
// with notes. The Width of several kinds of entry is written back into the list while painting, so
// the list cannot be const.
void TScoreBase::PaintGlobalSymbols(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCollection &list,
                                    uint8_t showNoteSymb, bool followingBar, bool group)
{
    const TBarPaintCall &call = *v.Call;
    TBarInfoObject &bar = *call.Bar;
    const TPrintTrackObject &track = *v.Track;
    const double z = Zoom;
    const bool small = track.SmallNote;
    const bool proportional = SpacingMode == 1;
    const uint32_t symbolColour = uint32_t(paintColors_[0]);
    const bool output = call.Printing || call.Exporting;
    // The zoom is applied before the cut to whole units, so that only one rounding lies between a
    // tick and its place.
    auto entryX = [&](int32_t tick) { return v.LineX + TruncUnits(bar.TickToX(tick, proportional) * z); };
    auto glyph = [&](const TGraficCharCounter &e, int32_t x, int32_t y, const TFontSetting &font) {
        PaintGraficSymbol(canvas, e, e.EditFlag != 0, font, x, y, z, small, symbolColour);
    };

    // First pass: the endings of the bar, and a mark that continues from the
    // last bar of the previous line onto the first bar of this one.
    bool endingOpen = false, endingClose = false;
    const TPreviousLineBar *before = nullptr;
    const TLineState *state = CurrentLine ? FindLineState(*CurrentLine) : nullptr;
    if (call.Position == bpFirst && state && state->HasStart) {
        const TTrackStart *start = state->Start.Of(&track);
        // The stored bar counts only when it directly precedes this one: for a bar with ordinal 9
        // it must be 8. Otherwise a mark from some other place in the song would be continued
        // here.
        if (start && start->PreviousBar.Ordinal >= 1 && start->PreviousBar.Ordinal + 1 == bar.Ordinal)
            before = &start->PreviousBar;
    }
    const int first = FirstSymbolAtOrAfter(list, v.StartTick);
    for (int i = first; i < list.Count() && list.Entry(i)->Tick <= v.EndTick; ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        endingOpen |= e.Char == 132 || e.Char == 133 || e.Char == 134;
        endingClose |= e.Char == 136;
    }
    if (before && showNoteSymb == 0) {
        // This end is exclusive, unlike v.EndTick, and is summed in 64 bits so that a late bar
        // cannot overflow.
        const int64_t end = int64_t(before->StartTick) + before->Length;
        for (int i = FirstSymbolAtOrAfter(list, before->StartTick); i < list.Count() && list.Entry(i)->Tick < end;
             ++i) {
            const TGraficCharCounter &e = *list.Entry(i);
            // An entry that also lies within this bar is left to the second pass, which would
            // otherwise draw it a second time.
            if (e.Char != 114 || BarSymInRange(e.Tick, v.StartTick, v.EndTick))
                continue;
            const int32_t y = v.Call->Staff->OctaveLineY(e.Tick, e.yPos);
        if (y == TPageLineTrackObject::OctaveLineNotHere)
            continue;
        // The change to code 154 is made on a copy, so the entry in the list stays a 114 for the
        // next painting.
        auto continued = TGraficCharCounter::CreateCopy(e);
            continued->Char = 154;
            glyph(*continued, v.X, v.T + v.MapShift, PaintStyle().Fonts.Symbols);
            if (track.KeyType == 12)
                PaintBellowsForSymbol(canvas, *call.Staff, bar);
        }
    }
    // From here on endingOpen means that one ending closes (136) and another opens (132 to 134) in
    // the same bar. The placing below then moves the closing sign to the right to keep the two
    // apart.
    endingOpen = endingOpen && endingClose;
    // The staff's own octave lines, those that move its notes, run on.
    if (call.Position == bpFirst && showNoteSymb == 0 && &list == track.TrackGraficList.get())
        PaintContinuedOctaveLines(canvas, v, list);

    const TPrintSectionData *section = v.Section;
    for (int i = first; i < list.Count() && list.Entry(i)->Tick <= v.EndTick; ++i) {
        TGraficCharCounter &e = *list.Entry(i);
        // A clef change where a bar starts stands at the end of the bar before
        // (where a line starts, it is the clef of the line's header).
        if ((e.Char == 157 || e.Char == 158) && e.Tick == bar.StartTick)
            continue;
        const TPaintingItem item(canvas, PaintedAt(pkSymbol, &e, e.Tick));
        const uint8_t c = e.Char;
        // Set again for every entry, since helpers called for an earlier one, such as
        // PaintRepeatGroupIndex or PaintBandSheetWord, leave another alignment behind.
        canvas.SetTextAlign(taBaseline);
        canvas.SetBkMode(bkTransparent);
        // Codes in this set are placed by the bar's edges, the others by their own tick. Of the
        // set, 137 and 138 draw nothing, and 128 and 129 show only as labels on a band sheet.
        const bool signCode = (c >= 126 && c <= 138) || c == 153 || c == 160 || c == 242;
        if (!signCode) {
            const int32_t xe = entryX(e.Tick);
            const bool noteSymbolsOnly = showNoteSymb != 0;
            if (c == 114 || c == 113) {
                if (noteSymbolsOnly)
                    continue;
                // Code 114 stands a full content width after the entry's x, code 113 half of it
                // less 50 units. With a content width of 400 at zoom 1 that is 400 and 150.
                const int32_t dx = c == 114 ? TruncUnits(bar.ContentWidth * z)
                                            : TruncUnits((bar.ContentWidth / 2.0 - 50) * z);
                glyph(e, xe + dx, v.T + v.MapShift, PaintStyle().Fonts.Symbols);
                if (c == 113 && (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15))
                    glyph(e, xe + dx, v.T + BarSymSecondPart(v, *call.Staff), PaintStyle().Fonts.Symbols);
                e.Width = TruncUnits(dx / Scale2);
                if (track.KeyType == 12)
                    PaintBellowsForSymbol(canvas, *call.Staff, bar);
            } else if (c == 112) {
                if (noteSymbolsOnly)
                    continue;
                uint16_t style = TimeSignature;
                // The low byte of the signature is the numerator, the high byte the denominator.
                // 0x0806 gives six steps of an eighth, 48 ticks each at 96 to the quarter.
                const int32_t beat = (style >> 8) == 8 ? Ticks().Quarter / 2 : Ticks().Quarter;
                const int32_t numerator = std::clamp<int32_t>(style & 0xFF, 1, 32);
                int32_t x0 = xe, xi = xe;
                for (int32_t b = 0; b < numerator; ++b) {
                    const int64_t tick = int64_t(e.Tick) + int64_t(b) * beat;
                    // An entry after the bar's start has fewer beats left than the numerator. In a
                    // 4/4 bar from tick 0 to 383, an entry at 96 gets glyphs at 96, 192 and 288,
                    // and 384 ends the loop.
                    if (tick > v.EndTick)
                        break;
                    xi = b == 0 ? xe : entryX(int32_t(tick));
                    glyph(e, xi - TruncUnits(30 * z), v.T + v.MapShift, PaintStyle().Fonts.Symbols);
                    if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15)
                        glyph(e, xi - TruncUnits(30 * z), v.T + BarSymSecondPart(v, *call.Staff), PaintStyle().Fonts.Symbols);
                }
                // Reaches from the first glyph to the last one drawn, so it is 0 when only one
                // fits.
                e.Width = TruncUnits((xi - x0) / Scale2);
                if (track.KeyType == 12)
                    PaintBellowsForSymbol(canvas, *call.Staff, bar);
            } else if (c == 110 || c == 111 || c == 240) {
                // A bar merged into the head of its group shows the head's sign.
                if (followingBar)
                    continue;
                const int32_t header = TruncUnits(bar.Lead * z);
                const int32_t x = v.X + TruncUnits((bar.ContentWidth / 2.0 - 105) * z) + header;
                e.Width = TruncUnits((x - v.X) / Scale2);
                const int32_t drop = RoundUnits((small ? 8 : 10) * z);
                // 0 means that the staff has no second part, here and in PaintRepeatGroupIndex;
                // the sign is then drawn once.
                const int32_t second = BarSymSecondPart(v, *call.Staff);
                glyph(e, x, v.T + v.MapShift + drop, PaintStyle().Fonts.Symbols);
                if (second != 0)
                    glyph(e, x, v.T + second + drop, PaintStyle().Fonts.Symbols);
                if (group && v.Group.Index >= 1)
                    PaintRepeatGroupIndex(canvas, v, second);
            } else if (c == 156 || (c >= 186 && c <= 209) || c == 161 || c == 162) {
                // The codes 161 and 162 are painted even where only note symbols are shown.
                if (noteSymbolsOnly && c != 161 && c != 162)
                    continue;
                // Only 186 and 187 bring a height of their own from the staff; the others pass
                // INT32_MIN in its place. The part start is 0 because these ticks are song ticks
                // already.
                PaintSpanSymbol(canvas, v.LineX, xe, v.T, 0, bar, e, v.S,
                                c == 186 || c == 187 ? call.Staff->OctaveLineY(e.Tick, e.yPos) : INT32_MIN);
            } else if (ViewMode == vmBandSheet) {
                // This test stands before the one for note symbols only, so on a band sheet
                // showNoteSymb does not hold back the codes that get here.
                PaintBandSheetSymbol(canvas, v, e, xe);
            } else if (noteSymbolsOnly) {
                if (BarSymNoteSymbol(c, true))
                    glyph(e, xe, v.T, PaintStyle().Fonts.Symbols);
            } else if (BarSymFingering(c)) {
                const std::string face = section && !section->FSetFont.empty() ? section->FSetFont : "Times New Roman";
                // Without a section, or with a height of 0 or less in it, the size is 30; without
                // a section the style is plain.
                PaintFingeringSymbol(canvas, e, e.EditFlag != 0, face, section ? section->FSetStyle : 0,
                                     section && section->FSetHigh > 0 ? section->FSetHigh : 30, xe, v.T, z, small,
                                     symbolColour);
            } else if (c >= 157 && c <= 159 && e.Data == 1) {
                // Data 1 puts the sign on the second staff, ySec below the first.
                glyph(e, xe, v.T + RoundUnits(call.Staff->ySec * v.S), PaintStyle().Fonts.Symbols);
            } else if (c == 155 && call.Exporting) {
                continue;
            } else {
                glyph(e, xe, v.T, c == 32 ? PaintStyle().Fonts.Main : PaintStyle().Fonts.Symbols);
            }
            continue;
        }

        // Bar-line signs, endings and editing marks.
        const uint32_t colour = e.EditFlag ? BarSymMarkedBlue : symbolColour;
        // The fields set here hold for every sign; X and, for endings, the offset and length are
        // filled in by the branches below and must be set before PaintBarSymbol is called.
        TBarSymbolPlace place;
        place.Y = v.T + v.MapShift;
        place.Top = call.BarTop;
        place.Bottom = call.BarBottom;
        place.SecondStaffDistance = v.SecondOffset;
        place.StaffType = track.KeyType;
        place.TabLines = track.TabArray[0];
        place.SmallStaff = small;
        const std::string face = section && !section->FSetFont.empty() ? section->FSetFont : "Times New Roman";
        const TScoreLineWidths &widths = PaintStyle().LineWidths;
        // These signs close the bar and stand at its right end, before any courtesy signatures. A
        // following bar leaves them out unless it is painted as part of a group.
        if (c == 127 || c == 130 || c == 131 || c == 153) {
            if (followingBar && !group)
                continue;
            // The thick bar of a repeat or final sign closes the bar at its end.
            place.X = v.E - v.CourtesyWidth - (c == 127 || c == 131 ? TruncUnits(11 * z) : 0);
            PaintBarSymbol(canvas, place, c, colour, z, face, widths);
            if (c == 131 && ViewMode == vmBandSheet)
                PaintBandSheetWord(canvas, v, "Fine");
            // Where a gap follows the bar and the key stays the same in the next one, the sign is
            // drawn again 24 units past the gap. The lower limit of 1 keeps the lookup off bar
            // numbers below the first.
            if (c == 130 && v.Gap > 0 && StaffKeyAtBar(track, std::max(bar.NextBarNumber, 1)) == v.Key) {
                place.X = v.E + v.Gap + TruncUnits(24 * z);
                PaintBarSymbol(canvas, place, c, colour, z, face, widths);
            }
            continue;
        }
        const bool ending = c >= 132 && c <= 136;
        const bool breakMark = c == 160 || c == 242;
        // Must run before the filter below, which drops 128 and 129: their labels are all that a
        // band sheet shows of them.
        if (ViewMode == vmBandSheet)
            PaintBandSheetMark(canvas, v, c);
        // The start repeat is music and printed, and so are endings where the
        // staff shows them (a chord sheet always); break marks are editing marks.
        if (!((ending && (track.Volten || ViewMode == vmBandSheet)) || c == 126 || (breakMark && !output)))
            continue;
        // A start repeat on a band sheet moves 20 units to the left. A closing ending moves 8 to
        // the right when another one opens in the same bar.
        const int32_t xo = c == 126 && ViewMode == vmBandSheet ? -RoundUnits(20 * z)
                           : c == 136 && endingOpen            ? RoundUnits(8 * z)
                                                                : 0;
        // On a chord sheet the ending stands above the chords of its bars.
        place.EndingOffset = -TruncUnits((call.Staff->yChord + (ViewMode == vmBandSheet ? 70 : 20)) * z);
        int32_t start;
        if (call.Position == bpFirst) {
            // After the line-start header.
            const int32_t header = TruncUnits((bar.Lead - 40) * z);
            // A break mark goes to the very left of the line unless a time signature is shown
            // there. The other signs stand after the header, and the limit at 0 keeps a Lead below
            // 40 from pulling them out of the line: a Lead of 30 gives -10 and so 0.
            if (c == 160 || c == 242)
                start = bar.ShowTimeSignature ? header : 0;
            else
                start = std::max(0, header);
            place.X = v.X + xo + start;
        } else {
            // Signs stand 3 units before the bar's left edge. A closing ending beside an opening
            // one gets these 3 back, so at zoom 1 it stands at v.X + 8 and not at v.X + 5.
            place.X = v.X + xo - TruncUnits(3 * z) + (c == 136 && endingOpen ? TruncUnits(3 * z) : 0);
        }
        // With v.X 100 and v.E 300 at zoom 1, an ordinary ending starts at 97 and is 200 long; a
        // closing one moved to 108 is 197 long. The limit at 0 covers a start beyond the bar's
        // end.
        place.EndingLength = std::max(0, v.E - TruncUnits(3 * z) + xo - place.X);
        PaintBarSymbol(canvas, place, c, colour, z, face, widths);
        if (ending)
            e.Width = TruncUnits((v.E - v.X) / Scale2);
    }
    // A clef change where the next bar starts stands before this bar's line
    // (and before the courtesy signatures at a line's end).
    const int64_t next = int64_t(v.EndTick) + 1;
    // The counterpart of the skip in the loop above: a clef change on a bar's first tick is left
    // out there and painted here by the bar before it. Only entries on exactly that tick are
    // taken.
    for (int i = FirstSymbolAtOrAfter(list, next); i < list.Count() && list.Entry(i)->Tick == next; ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        // Code 159 is missing here as it is in the skip above, so it stays with the bar in which
        // its tick lies.
        if (e.Char != 157 && e.Char != 158)
            continue;
        const TPaintingItem item(canvas, PaintedAt(pkSymbol, &e, e.Tick));
        canvas.SetTextAlign(taBaseline);
        canvas.SetBkMode(bkTransparent);
        // The glyph stands 45 units left of its place, a little under 50 wide;
        // the bar line stands 16 units before courtesy signatures.
        const int32_t barLine = v.CourtesyWidth > 0 ? v.E - v.CourtesyWidth - TruncUnits(16 * z) : v.E;
        // A positive x delta moves the clef further left, away from the bar line. With the line at
        // 500, zoom 1 and no delta, x is 488.
        const int32_t x = barLine - TruncUnits((12 + e.GetXDelta()) * z);
        const int32_t y = e.Data == 1 ? v.T + RoundUnits(call.Staff->ySec * v.S) : v.T;
        glyph(e, x, y, PaintStyle().Fonts.Symbols);
    }
    canvas.SetTextAlign(taLeft | taTop);
}

// Unlike PaintGlobalSymbols, this one leaves the entries unchanged and records no Width.
void TScoreBase::PaintPartBarSymbols(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCollection &list,
                                     uint8_t showNoteSymb, int32_t partStart)
{
    TBarInfoObject &bar = *v.Call->Bar;
    const double z = Zoom;
    const bool proportional = SpacingMode == 1;
    // The bar's start is turned into a part tick: 1000 with a part starting at 960 looks from 40.
    // When the part starts inside the bar the value is negative, and the search begins before its
    // first entry.
    for (int i = FirstSymbolAtOrAfter(list, int64_t(v.StartTick) - partStart); i < list.Count(); ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        const TPaintingItem item(canvas, PaintedAt(pkSymbol, &e, int32_t(int64_t(partStart) + e.Tick)));
        const int64_t tick = int64_t(partStart) + e.Tick;
        if (tick > v.EndTick)
            break;
        if (!e.HasBarInfo())
            continue;
        const uint8_t c = e.Char;
        // Endings, break marks and the labelled signs are not painted from a part's list.
        if ((c >= 128 && c <= 136) || c == 160 || c == 242)
            continue;
        canvas.SetTextAlign(taBaseline);
        canvas.SetBkMode(bkTransparent);
        // The part's ticks count from its start: x is taken at the song tick.
        const int32_t xe = v.LineX + TruncUnits(bar.TickToX(int32_t(tick), proportional) * z);
        if (c == 161 || c == 162 || (c >= 186 && c <= 209 && showNoteSymb == 0)) {
            PaintSpanSymbol(canvas, v.LineX, xe, v.T, partStart, bar, *list.Entry(i), v.S);
            continue;
        }
        if (showNoteSymb != 0 && !BarSymNoteSymbol(c, false))
            continue;
        PaintGraficSymbol(canvas, e, e.EditFlag != 0, c == 32 ? PaintStyle().Fonts.Main : PaintStyle().Fonts.Symbols, xe, v.T, z,
                          v.Track->SmallNote, uint32_t(paintColors_[0]));
    }
    canvas.SetTextAlign(taLeft | taTop);
}

// The distance from the first staff down to the second staff or the tablature. Callers take 0 as
// the sign that there is nothing more to draw.
int32_t TScoreBase::BarSymSecondPart(const TBarElementValues &v, const TPageLineTrackObject &staff) const
{
    const TPrintTrackObject &track = *v.Track;
    if (track.KeyType == 1)
        return RoundUnits(staff.ySec * v.S);
    if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15) {
        // The middle of the tablature below the notes.
        const int32_t strings = std::max<int32_t>(track.TabArray[0], 1);
        // The halving is in whole numbers. Six strings give 2 * 25 - 25, so 25 units below ySec;
        // four give 0 and a single one -25.
        return TruncUnits((staff.ySec + ((strings - 1) / 2) * 25 - 25) * Zoom);
    }
    return 0;
}

void TScoreBase::PaintRepeatGroupIndex(TWOX_Canvas &canvas, const TBarElementValues &v, int32_t second)
{
    const TBarInfoObject &bar = *v.Call->Bar;
    const TPrintSectionData *section = v.Section;
    const double z = Zoom;
    const int32_t index = v.Group.Index;
    const std::string face = section && !section->MFonts.empty() ? section->MFonts : "Arial";
    canvas.SetFontDefaultCharset(face, TruncUnits(40 * v.S), uint32_t(paintColors_[1]), fsBold);
    canvas.SetTextAlign(taCenter | taBottom);
    // A number of two digits is centred 2 units further right than one of a single digit.
    int32_t x = v.X + TruncUnits((bar.ContentWidth / 2.0 + bar.Lead - (index > 9 ? 18 : 20)) * z);
    if (v.Track->SmallNote)
        x -= TruncUnits(24 * v.S);
    const int32_t y = v.T - TruncUnits(5 * v.S);
    canvas.TextOut(x, y, std::to_string(index));
    if (second != 0)
        canvas.TextOut(x, y + second, std::to_string(index));
    canvas.SetTextAlign(taLeft | taTop);
}

// Puts the symbol at the height of the system instead of the staff. Only the last branch uses xe:
// 101 stands at the start of the bar, after the header on a line's first bar, and 106 becomes
// words at its end.
void TScoreBase::PaintBandSheetSymbol(TWOX_Canvas &canvas, const TBarElementValues &v, TGraficCharCounter &e,
                                      int32_t xe)
{
    const TBarPaintCall &call = *v.Call;
    const TBarInfoObject &bar = *call.Bar;
    const double z = Zoom;
    const int32_t systemY = BarSymSystemY(v);
    const uint32_t colour = e.EditFlag ? BarSymMarkedBlue : uint32_t(paintColors_[0]);
    if (e.Char == 101) {
        canvas.SetTextAlign(taCenter | taBaseline);
        const int32_t x = call.Position == bpFirst ? v.X + TruncUnits((bar.Lead - 20) * z) : v.X;
        canvas.SetFontSetting(PaintStyle().Fonts.Symbols);
        canvas.SetFontColor(colour);
        canvas.TextOut(x, systemY + TruncUnits(40 * z), "e");
    } else if (e.Char == 106) {
        PaintBandSheetWord(canvas, v, "al Coda");
    } else {
        canvas.SetTextAlign(taRight | taBaseline);
        PaintGraficSymbol(canvas, e, e.EditFlag != 0, PaintStyle().Fonts.Symbols, xe, systemY, z, v.Track->SmallNote,
                          uint32_t(paintColors_[0]));
    }
    // Goes back to the baseline alignment that the loop in PaintGlobalSymbols works with.
    canvas.SetTextAlign(taBaseline);
}

// Takes the staff's yFirst off again, which gives the origin that yChord is measured from. Both
// use the zoom and not v.S, so they must be scaled alike.
int32_t TScoreBase::BarSymSystemY(const TBarElementValues &v) const
{
    return v.T - TruncUnits(v.Call->Staff->yFirst * Zoom);
}

void TScoreBase::PaintBandSheetWord(TWOX_Canvas &canvas, const TBarElementValues &v, const std::string &word)
{
    const double z = Zoom;
    const int32_t systemY = BarSymSystemY(v);
    const int32_t chord = v.Call->Staff->yChord;
    canvas.SetFontDefaultCharset("Times New Roman", TruncUnits(38 * z), 0, fsItalic);
    canvas.SetTextAlign(taRight | taBaseline);
    canvas.SetBkMode(bkTransparent);
    const int32_t right = v.E - v.CourtesyWidth;
    canvas.TextOut(right, systemY + TruncUnits((chord + 18) * z), word);
    // The text is aligned at its right end, so its left end has to be measured; the font must be
    // set by then.
    const int32_t left = right - canvas.TextWidth(word);
    const int32_t under = systemY + TruncUnits((chord + 22) * z);
    // The hook starts 4 units below the word's baseline, runs under the whole word and then drops
    // 38 units at its right end.
    const int32_t down = systemY + TruncUnits((chord + 60) * z);
    canvas.SetPen(1, psSolid, 0);
    canvas.MoveTo(left, under);
    canvas.LineTo(right, under);
    canvas.LineTo(right, down);
}

void TScoreBase::PaintBandSheetLabel(TWOX_Canvas &canvas, const TBarElementValues &v, const std::string &label)
{
    const TPrintSectionData *section = v.Section;
    const double z = Zoom;
    const int32_t systemY = BarSymSystemY(v);
    const std::string face = section && !section->MFonts.empty() ? section->MFonts : "Arial";
    canvas.SetFontDefaultCharset(face, TruncUnits(40 * z), uint32_t(paintColors_[1]), section ? section->MFontStyle : 0);
    // An empty label has no width and gets no frame either.
    const int32_t width = canvas.TextWidth(label);
    if (width <= 0)
        return;
    canvas.SetTextAlign(taCenter | taBaseline);
    canvas.SetBkMode(bkTransparent);
    // The frame leaves 8 units on the left of the text and 5 on the right: a label 60 wide at zoom
    // 1 reaches from -30 to 30 around v.X, its frame from -38 to 35.
    canvas.DrawRectFrame(v.X - TruncUnits(8 * z) - width / 2, systemY + TruncUnits(5 * z), 1,
                         width + TruncUnits(13 * z), TruncUnits(54 * z), uint32_t(paintColors_[1]));
    canvas.TextOut(v.X, systemY + TruncUnits(50 * z), label);
    canvas.SetTextAlign(taBaseline);
}

void TScoreBase::PaintBandSheetMark(TWOX_Canvas &canvas, const TBarElementValues &v, uint8_t code)
{
    if (code == 128 || code == 129) {
        PaintBandSheetLabel(canvas, v, code == 128 ? "Intro" : "Part");
    } else if (code == 134 || code == 135) {
        // This line is drawn in addition to the ending sign, which PaintGlobalSymbols paints
        // afterwards for the same entry.
        const int32_t y = BarSymSystemY(v) + TruncUnits(60 * Zoom);
        canvas.SetPen(1, psSolid, uint32_t(paintColors_[1]));
        canvas.MoveTo(v.X, y);
        canvas.LineTo(v.E - v.CourtesyWidth, y);
    }
}

void TScoreBase::PaintContinuedOctaveLines(TWOX_Canvas &canvas, const TBarElementValues &v,
                                           const TGraficCollection &list)
{
    TBarInfoObject &bar = *v.Call->Bar;
    const int32_t start = bar.StartTick;
    // The search runs from the head of the list, because a line still sounding here may have begun
    // any number of bars earlier.
    for (int i = 0; i < list.Count() && list.Entry(i)->Tick < start; ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        const int64_t end = int64_t(e.Tick) + e.LengthT;
        // A line that ends exactly on the bar's first tick is still taken, with a length of 0.
        if ((e.Char != 186 && e.Char != 187) || end < start)
            continue;
        // A line running on from the previous line starts again with its
        // sign before the line's first note (over the key signature, clear
        // above the staff), so that its dashes run over that note to the end
        // hook, a single chord too.
        const int32_t y = v.Call->Staff->OctaveLineY(e.Tick, e.yPos);
        if (y == TPageLineTrackObject::OctaveLineNotHere)
            continue;
        auto continued = TGraficCharCounter::CreateCopy(e);
        continued->Tick = start;
        // Only the rest of the line is left to draw: one from tick 900 with length 300, met at
        // 960, ends at 1200 and keeps 240.
        continued->LengthT = int32_t(end - start);
        // Names the entry in the list and its own tick, not the copy, which lives only for this
        // step.
        const TPaintingItem item(canvas, PaintedAt(pkSymbol, &e, e.Tick));
        const int32_t x = v.LineX + TruncUnits(bar.TickToX(start, SpacingMode == 1) * Zoom);
        const int32_t lineStart = v.X + TruncUnits(10 * Zoom);
        // Moves the sign left of the first note by the room there is, at most 54 units and not
        // past a point 10 units into the line. With 30 units free the delta is -30, with 200 it is
        // -54. The test on Zoom guards the division.
        continued->xDelta = Zoom > 0 ? -int32_t(std::max(0.0, std::min(54.0, (x - lineStart) / Zoom))) : 0;
        PaintSpanSymbol(canvas, v.LineX, x, v.T, 0, bar, *continued, v.S, y, true);
    }
}
