// The bar elements of one staff and bar: staff lines, bar number, the
// closing bar line with the courtesy signatures at a line end, the gap line,
// bar-settings marks, and the symbol lists handed to the symbol painters.
#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "foundation/tickresolution.h"
#include "render/clefkeys.h"
#include "render/graphicsymbols.h"
#include "render/scorefonts.h"
#include "render/keytables.h"
#include "render/scorelines.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/timesigmap.h"

#include <algorithm>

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

}  // namespace

bool TScoreBase::BarHasRepeatSign(int32_t startTick, int32_t endTick) const
{
    if (!Symbols)
        return false;
    for (int i = 0; i < Symbols->Count(); ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (e.Tick > endTick)
            break;
        if (BarElemTickIn(e.Tick, startTick, endTick) && (e.Char == 110 || e.Char == 111 || e.Char == 240))
            return true;
    }
    return false;
}

uint8_t TScoreBase::BarEndSignCode(int32_t startTick, int32_t endTick) const
{
    if (!Symbols)
        return 0;
    for (int i = 0; i < Symbols->Count(); ++i) {
        const TGraficCharCounter &e = *Symbols->Entry(i);
        if (BarElemTickIn(e.Tick, startTick, endTick) && (e.Char == 127 || e.Char == 130 || e.Char == 131))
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

void TScoreBase::PaintBarElements(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    TPageLineTrackObject &staff = *call.Staff;
    TBarInfoObject &bar = *call.Bar;
    TPrintTrackObject &track = *staff.PrintTrack;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const double z = Zoom;
    const double s = track.SmallNote ? 0.7 * z : z;
    const uint32_t symbolColour = uint32_t(Colors[0]);
    const uint32_t noteColour = uint32_t(Colors[1]);
    const uint32_t lineColour = uint32_t(Colors[2]);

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

    const int32_t T = v.T, X = v.X, E = v.E;
    const bool last = call.Position == bpLast;
    const bool output = call.Printing || call.Exporting;
    const int32_t staffLineWidth = std::max(1, RoundUnits((section && section->LineW > 0 ? section->LineW
                                                                                         : ScoreLineWidths.Ledger) * z));
    const int32_t barLineWidth =
        RoundUnits((section && section->BarLW > 0 ? section->BarLW : ScoreLineWidths.Thin) * z);

    canvas.SetFontColor(noteColour);
    canvas.SetTextAlign(taLeft | taTop);

    // The index of the staff among the shown staves of the line.
    int staffIndex = 0;
    if (CurrentLine)
        for (int i = 0; i < CurrentLine->StaffCount() && CurrentLine->Staff(i) != &staff; ++i)
            staffIndex += CurrentLine->Staff(i)->Visible && CurrentLine->Staff(i)->PrintTrack;

    // Bar number.
    if ((call.NumberShown || bar.ShowBarNumber) && !track.FromLast && Score) {
        const int32_t n = ShownBarNumber(call.Number, bar);
        if ((!BarNumberShift || n > 1) && staffIndex == 0) {
            const std::string face = section && !section->TNrFontName.empty() ? section->TNrFontName : "Times New Roman";
            const int32_t high = section && section->TNrHigh > 0 ? section->TNrHigh : 30;
            canvas.SetFontDefaultCharset(face, TruncUnits(high * z), noteColour, section ? section->TNrStyle : 0);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taCenter | taBaseline);
            canvas.TextOut(X, T - TruncUnits(20 * z), std::to_string(BarNumberShift ? n - 1 : n));
            canvas.SetTextAlign(taLeft | taTop);
        }
    }

    // Staff lines.
    auto lines = [&](int32_t top, int count, double gap, int32_t right) {
        for (int i = 0; i < count; ++i) {
            const int32_t y = top + RoundUnits(i * gap * s);
            canvas.DrawLineWidth(X, y, right, y, lineColour, staffLineWidth);
        }
    };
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

    // The second part of a grand staff or of a staff with tablature.
    if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15) {
        v.SecondOffset = TruncUnits(staff.ySec * z);
    } else if (track.KeyType == 1) {
        v.SecondOffset = TruncUnits((staff.ySec + 80) * s);
        lines(T + RoundUnits(staff.ySec * s), 5, 20, E - 1);
    }

    // Part name above the chord line.
    const bool showPart = track.GlobSymb && ViewMode != vmBandSheet && ViewMode != vmStrip && !call.PartName.empty();
    if (showPart && section) {
        const std::string face = !section->PNFontName.empty() ? section->PNFontName : "Arial";
        const int32_t high = section->PNHigh > 0 ? section->PNHigh : 30;
        canvas.SetFontDefaultCharset(face, TruncUnits(high * z), uint32_t(Colors[3]), section->PNStyle);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taTop);
        const int32_t yp = T - TruncUnits(staff.yChord * z) - RoundUnits(section->TkNHigh * s * 1.25);
        canvas.TextOut(X, yp, call.PartName);
    }

    // Bar end: the courtesy signatures at a line's end, otherwise the closing bar line.
    const bool hasNext = bar.NextBarNumber >= 0;
    if (hasNext && ViewMode != vmBandSheet && ViewMode != vmStrip && last) {
        int32_t M = E;
        uint16_t thisStyle = 1028, nextStyle = 1028;
        int32_t tick = 0;
        if (TimeSignatures) {
            TimeSignatures->BarInfo(bar.BarNumber, thisStyle, tick);
            TimeSignatures->BarInfo(bar.NextBarNumber, nextStyle, tick);
        }
        uint8_t k = v.Key;
        uint8_t k2 = StaffKeyAtBar(track, bar.NextBarNumber);
        const uint8_t t = track.KeyType;
        if ((t == 8 || t == 11 || t == 12) && section && section->PrintTrackList &&
            !section->PrintTrackList->HasNoteStaff())
            k = k2 = 0;
        auto barLine = [&](int32_t x) { DrawBarLine(canvas, x, call.BarTop, call.BarBottom, lineColour, barLineWidth); };
        if (thisStyle == nextStyle || !bar.HasCourtesy) {
            // The closing line stays where no courtesy key follows it.
            if ((k2 == k || !bar.HasCourtesy) && !bar.BarEndOpen)
                barLine(M - 1);
            M -= TruncUnits(15 * z);
        } else {
            if (k2 == k)
                barLine(E - TruncUnits((bar.CourtesyWidth + 16) * z));
            M -= TruncUnits((SpacingValues.TimeSignatureSpace + 15) * z);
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
            if (t == 1) {
                PaintKeySignature(canvas, M, T, k2, 0, s, noteColour, track.SmallNote);
                PaintKeySignature(canvas, M, T + TruncUnits(staff.ySec * s), k2, 2, s, noteColour, track.SmallNote);
            } else if (t != 8 && t != 11 && t != 12) {
                PaintKeySignature(canvas, M, T, k2, t, s, noteColour, track.SmallNote);
            }
        }
    } else if (!(last && bar.BarEndOpen)) {
        DrawBarLine(canvas, E - 1, call.BarTop, call.BarBottom, noteColour, barLineWidth);
    }
    // The next bar's start after a gap.
    if (v.Gap > 0 && !last)
        DrawBarLine(canvas, E + v.Gap - 1, call.BarTop, call.BarBottom, noteColour, barLineWidth);

    // Bar-settings marks (editing marks).
    if (Symbols && !output) {
        for (int i = 0; i < Symbols->Count(); ++i) {
            const TGraficCharCounter &e = *Symbols->Entry(i);
            if (e.Char != TGraficCharCounter::BarSettingsChar || !BarElemTickIn(e.Tick, v.StartTick, v.EndTick))
                continue;
            canvas.SetPenColor(0x808080);
            canvas.SetBrushColor(0xC0C0C0);
            canvas.Rectangle(X, T, X + RoundUnits(20 * z), T + RoundUnits(20 * z));
            canvas.SetBrushColor(0);
        }
    }
    canvas.SetTextAlign(taBaseline);

    // The part's symbols that carry bar settings, then the print track's own
    // symbols and the arrangement's.
    if (Song) {
        const TTrackHeader *header = Song->Track(track.TrackNr);
        if (const TPart *part = header ? header->PartAtBar(bar.BarNumber) : nullptr; part && part->Symbols)
            PaintPartBarSymbols(canvas, v, *part->Symbols, track.ShowNoteSymb, part->PartStart);
    }
    // One beat mark (band sheet) or rhythm slash per beat of the bar.
    const int32_t beat = (TimeSignature & 0xFF) == 8 ? TickerResolution.Quarter / 2 : TickerResolution.Quarter;
    const int32_t beats = std::clamp<int32_t>(TimeSignature >> 8, 1, 32);
    auto perBeat = [&](uint8_t code, int32_t dx, int32_t y) {
        TGraficCharCounter mark(bar.StartTick, code == 112 ? 70 : 0, 0, code, 0, 0, 0);
        for (int32_t i = 0; i < beats; ++i) {
            const int32_t x = call.XOffset + TruncUnits(bar.TickToX(bar.StartTick + i * beat, SpacingMode == 1) * z);
            PaintGraficSymbol(canvas, mark, false, SymbolMusicFont, x - dx, y, z, track.SmallNote, symbolColour);
        }
    };
    if (ViewMode == vmBandSheet && !call.Exporting)
        perBeat(112, TruncUnits(20 * z), T - RoundUnits(10 * z));

    if (ViewMode == vmBandSheet || ViewMode == vmPageEditor || ViewMode == vmLineEditor) {
        if (track.TrackGraficList && track.TrackGraficList->Count() > 0)
            PaintGlobalSymbols(canvas, v, *track.TrackGraficList, track.ShowNoteSymb, false, false);
        if (track.ShowNoteSymb == 2 && !BarHasRepeatSign(v.StartTick, v.EndTick))
            perBeat(115, TruncUnits(15 * z), T + v.MapShift + TruncUnits(54 * s));
        if (Symbols)
            PaintGlobalSymbols(canvas, v, *Symbols, track.ShowNoteSymb, false, false);
    }

    if (last)
        lineEndBars_[&track] = TLineEndBar{bar.Ordinal, bar.StartTick, bar.Length};
}
