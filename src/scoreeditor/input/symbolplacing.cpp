// Placing what the symbol and text tools insert: the pending entry kept by
// the editor while it is placed and stretched, its commit through the edit
// operations as one undo step, resizing a placed symbol, and the bar
// queries of the bar tools.
#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/score/scoreformedits.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "editing/undocaptions.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/macro.h"
#include "render/scorefonts.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns pointer pixels into layout units and ticks, holds the result in FPending, and writes it to
// the song through a TSongEdit. The Begin methods drop any earlier entry, refresh the hit and fill
// FPending; stretching or converting to text changes it, and CommitPendingSymbol moves it out and
// stores it. FHit is shared state: methods that take a pointer position call RefreshHit before
// they read it. Dividing by NoteSize gives units, multiplying gives pixels. The later methods
// resize stored symbols, fix the heights of octave lines, and answer questions about bars and
// staves.
int32_t PlacingTrunc(double v)
{
    return int32_t(std::trunc(v));
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t PlacingNearest(double v)
{
    return int32_t(std::nearbyint(v));
}

// Endings (volta brackets) placed over a staff.
bool PlacingEndingGlyph(uint8_t g)
{
    return g >= 132 && g <= 136;
}

// The least length of a drawn-out span; 0 none.
int32_t PlacingSpanMinimum(uint8_t g, int32_t quarter)
{
    // With 480 ticks to the quarter this gives 240.
    if (g == 161 || g == 162)
        return quarter / 2;
    // With 480 ticks to the quarter this gives 60. The floor of 1 matters for resolutions below 8,
    // where the division yields 0, which would read as no minimum.
    if (g == 156 || (g >= 186 && g <= 209))
        return std::max(1, quarter / 8);
    return 0;
}

// The staff shows its endings once one is placed on it: its volta flag is
// set in the placing's own step.
void PlacingShowEndings(TUndoBasisObject &step, TTapeSong &song, int32_t arrangement, int32_t printTrack)
{
    // The record joins the caller's step, so undoing the placing also takes the flag back. No
    // record means nothing is added.
    if (auto record = DoSetPrintSectionState(song, ssVolta, arrangement, printTrack, {}, svVolta, 0))
        step.Items.Add(std::move(record));
}

}  // namespace

void TScoreEditorBase::SetTrackTextTool(const std::string &shown, const std::string &coded)
{
    DiscardPendingSymbol();
    // Text and macro exclude each other: each tool setter clears what the other left behind.
    FPendingMacro.reset();
    FPendingTextShown = shown;
    FPendingTextCoded = coded;
    FScreenWorkMode = swm_InsertMode;
    FScreenSubInsertMode = sum_FreeTrackText;
}

void TScoreEditorBase::SetMacroTool(const TMacroObject *macro)
{
    if (!macro)
        return;
    // Comes after the null check, so a null macro leaves both the current tool and a pending entry
    // as they were.
    DiscardPendingSymbol();
    // The editor keeps its own copy, so the caller's macro need not outlive this call.
    FPendingMacro = TMacroObject::CreateCopy(*macro);
    FPendingTextShown.clear();
    FPendingTextCoded.clear();
    FScreenWorkMode = swm_InsertMode;
    FScreenSubInsertMode = sum_MacroGrafic;
}

bool TScoreEditorBase::BeginTrackTextAt(int32_t x, int32_t y)
{
    // Dropped before the checks, so a click that places nothing still ends the previous entry.
    DiscardPendingSymbol();
    // Without a held macro the macro mode falls back to the coded text, which then must not be
    // empty.
    const bool macro = FScreenSubInsertMode == sum_MacroGrafic && FPendingMacro;
    if (!geometry_ || !RefreshHit() || FHit.PrintTrack < 0 || (!macro && FPendingTextCoded.empty()))
        return false;
    const double ns = geometry_->NoteSize();
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    const TPageLineTrackObject &staff = *line.Staff(FHit.Staff);
    const int32_t staffTop = box.Top + PlacingNearest(staff.yOffset * ns);
    // Units are counted from the line's left edge and the staff's top. At a note size of 0.5, a
    // pointer 101 pixels into the line is at unit 202.
    const int32_t ux = PlacingTrunc((x - box.Left) / ns), uy = PlacingTrunc((y - staffTop) / ns);
    int32_t tick = 0;
    // Yields two results: the tick goes into the reference argument, the layout x of that tick is
    // returned. -1 means there is nothing to snap to.
    const int32_t ax = line.Bars->Bar(FHit.BarIndex)->SnapXToTick(ux, tick);
    if (ax == -1)
        return false;
    // The 4, like the 2 and 6 below, is in screen pixels; dividing by the note size keeps the
    // shift equally large on screen at any zoom.
    const int32_t pos = uy - staff.yFirst + PlacingTrunc(4 / ns);
    const int32_t x0 = ux - PlacingTrunc(2 / ns);
    auto text = std::make_unique<TStrCounter>(tick);
    text->SetText(macro ? FPendingMacro->ToCode() : FPendingTextCoded);
    text->UpdateMacro();
    text->Pos = pos;
    // The text hangs on the snapped tick but stays near the pointer, so the remaining distance is
    // stored. At note size 0.5 with ux 202 and ax 190, x0 is 198 and the delta 198 - 190 + 12 =
    // 20.
    text->xDelta = x0 - ax + PlacingTrunc(6 / ns);
    FPending.List = TPendingSymbol::StaffTexts;
    // The text and delta are read here, before the entry is moved into FPending below.
    FPending.EntryText = text->GetText();
    FPending.YPos = pos;
    FPending.XDelta = text->xDelta;
    FPending.Text = std::move(text);
    FPending.Hit = FHit;
    FPending.PositionKey = tick;   // song ticks, as the anchor line reads it
    FPending.TrackKey = FHit.PrintTrack;
    FPending.LineIndex = FHit.Line;
    FPending.AnchorX = ax;
    FPending.UnitX = x0;
    FPending.UnitY = uy;
    FPending.LineLeft = box.Left;
    FPending.StaffTop = staffTop;
    update();
    return true;
}

bool TScoreEditorBase::BeginTrackSymbolAt(int32_t x, int32_t y, int32_t length)
{
    DiscardPendingSymbol();
    if (!geometry_ || !RefreshHit() || FHit.PrintTrack < 0)
        return false;
    const double ns = geometry_->NoteSize();
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    const TPageLineTrackObject &staff = *line.Staff(FHit.Staff);
    TBarInfoObject &bar = *line.Bars->Bar(FHit.BarIndex);
    const int32_t staffTop = box.Top + PlacingNearest(staff.yOffset * ns);
    // Below the middle between the two staves of a piano staff.
    const bool lower = staff.ySec > staff.yFirst && y - staffTop > PlacingNearest((staff.yFirst + 40 + staff.ySec) / 2.0 * ns);
    const int32_t ux = PlacingNearest((x - box.Left) / ns), uy = PlacingNearest((y - staffTop) / ns);
    // Pixels to units, cut toward zero: a drag shorter than one unit becomes length 0.
    if (length != 0)
        length = PlacingTrunc(length / ns);
    int32_t tick = 0;
    const int32_t ax = bar.SnapXToTick(ux, tick);
    if (ax == -1)
        return false;
    // Heights are stored relative to the staff's first line, with negative values above it.
    const int32_t u = uy - staff.yFirst;
    const uint8_t g = FScreenGraficSymbol;
    int32_t x0 = 0, yPos = 0, data = 43, val2 = 0;
    // Symbols of this mode go exactly where the pointer is and have no length; the other modes
    // shift by fixed pixel amounts below.
    if (FScreenSubInsertMode == sum_ArrangeSymbole) {
        x0 = ux;
        yPos = u;
        length = 0;
        if (g >= 112 && g <= 114)
            tick = bar.StartTick;
    } else {
        x0 = ux - PlacingTrunc(2 / ns);
        yPos = u - PlacingTrunc(6 / ns);
        if (FScreenSubInsertMode == sum_FreeTextMode)
            data = LoadFreeTextFontSetting().Size;
        if (g == 32)
            val2 = FSymbolParam;
        // These shifts add to the general one above: at note size 1 the symbol ends up 12 units
        // left of the pointer and 4 below it, and glyph 74 ends up 14 right and 4 below.
        if ((g >= 38 && g <= 41) || (g >= 210 && g <= 214)) {
            x0 -= PlacingTrunc(10 / ns);
            yPos += PlacingTrunc(10 / ns);
        } else if (g == 74) {
            x0 += PlacingTrunc(16 / ns);
            yPos += PlacingTrunc(10 / ns);
        } else if (g == 155) {
            // A fixed height 20 units above the staff's first line, whatever the pointer's height.
            yPos = -20;
        } else if (g == 157 || g == 158) {
            // The height is fixed for this pair too. The data value tells the two glyphs apart,
            // and the last value is 1 for the lower staff of a piano staff, else 0.
            yPos = 0;
            data = g == 157 ? 0 : 2;
            val2 = lower;
        } else if (g >= 225 && g <= 234) {
            // Cancels the general upward shift, which leaves the symbol at the pointer's height.
            yPos += PlacingTrunc(6 / ns);
        }
    }
    FPending.Symbol = std::make_unique<TGraficCharCounter>(tick, yPos, data, g, length, x0 - ax, val2);
    FPending.List = TPendingSymbol::StaffSymbols;
    FScreenSubSelectMode = ssm_TrackSymbol;
    FPending.Hit = FHit;
    FPending.PositionKey = tick;
    FPending.EntryText = std::string(1, char(g));
    FPending.YPos = yPos;
    FPending.XDelta = x0 - ax;
    FPending.TrackKey = FHit.PrintTrack;
    FPending.LineIndex = FHit.Line;
    FPending.AnchorX = ax;
    FPending.UnitX = x0;
    // Measured from the staff's top like the anchor, so the anchor line ends at the shifted symbol
    // and not at the pointer.
    FPending.UnitY = staff.yFirst + yPos;
    FPending.LineLeft = box.Left;
    FPending.StaffTop = staffTop;
    FPending.SpanHeight = 0;
    update();
    return true;
}

bool TScoreEditorBase::BeginGlobalSymbolAt(int32_t x)
{
    DiscardPendingSymbol();
    if (!geometry_ || !score_ || !score_->GlobalGraficList || !RefreshHit())
        return false;
    const double ns = geometry_->NoteSize();
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    const TPageLineTrackObject &staff = *line.Staff(FHit.Staff);
    TBarInfoObject &bar = *line.Bars->Bar(FHit.BarIndex);
    const uint8_t g = FScreenGraficSymbol;
    FScreenSubSelectMode = ssm_GlobalSymbol;
    const int32_t ux = PlacingTrunc((x - box.Left) / ns);
    const int32_t start = bar.StartTick, end = bar.EndTick();
    const int32_t t = bar.XToTick(ux, 1);
    // The exact middle counts as the second half: in a bar from 0 to 1920, tick 960 goes right and
    // 959 goes left.
    const bool secondHalf = t - start >= end - t;
    const int32_t left = bar.X, right = bar.X + bar.TotalWidth;
    int32_t tick = start, ux0 = left;
    if (g == 127 || g == 130 || g == 131 || g == 153) {
        // Either half stands at the bar's start tick, also where bars are hidden.
        ux0 = secondHalf ? right : left;
    } else if (!PlacingEndingGlyph(g)) {
        // The second half means the bar's end tick and right edge. Endings skip this branch and
        // keep the start and left edge from wherever in the bar they are clicked.
        if (secondHalf) {
            tick = end;
            ux0 = right;
        } else if (FHit.BarIndex == 0) {
            // Only the first bar of a line is shifted, by its lead less 40: a lead of 100 moves
            // the symbol 60 units right of the bar's edge.
            ux0 += bar.Lead - 40;
        }
    }
    // With no snapped anchor, the x passed here is the place in the line itself, not a distance
    // from a tick.
    FPending.Symbol = std::make_unique<TGraficCharCounter>(tick, 0, 43, g, 0, ux0, 0);
    FPending.List = TPendingSymbol::GlobalSymbols;
    FPending.Hit = FHit;
    FPending.PositionKey = tick;
    FPending.EntryText = std::string(1, char(g));
    // A negative anchor makes PendingAnchorLine report no line for global symbols.
    FPending.AnchorX = -1;
    FPending.UnitX = ux0;
    FPending.UnitY = 0;
    FPending.LineLeft = box.Left;
    // The negative key tells the commit that no staff is involved, so it looks up no print track
    // and makes no part.
    FPending.TrackKey = -1;
    FPending.LineIndex = -1;
    // Remembered for the commit, which then also sets the volta flag of the staff that was hit.
    FPending.ShowsEndings = PlacingEndingGlyph(g);
    const int32_t staffTop = box.Top + PlacingNearest(staff.yOffset * ns);
    FPending.StaffTop = staffTop;
    FPending.SpanHeight = 0;
    if (g == 126 || g == 127 || g == 130 || g == 131 || g == 153) {
        // Across the system: from the first staff's top line to the last staff's bottom line.
        const TPageLineTrackObject *first = nullptr, *last = nullptr;
        int shown = 0;
        // Hidden staves are passed over, so one at the top or bottom does not lengthen the span.
        // If none is visible, the hit staff's top stays.
        for (int s = 0; s < line.StaffCount(); ++s)
            if (line.Staff(s)->Visible) {
                first = first ? first : line.Staff(s);
                last = line.Staff(s);
                ++shown;
            }
        if (first) {
            FPending.StaffTop = box.Top + PlacingNearest((first->yOffset + first->yFirst) * ns);
            // A single staff spans itself: two staves or more are joined.
            if (shown >= 2)
                FPending.SpanHeight = box.Top + PlacingNearest((last->yOffset + last->yFirst + 40) * ns) - FPending.StaffTop;
        }
    }
    update();
    return true;
}

void TScoreEditorBase::StretchPendingSymbol(int32_t x, int32_t y, int32_t length)
{
    if (!FPending.Symbol || !geometry_)
        return;
    TGraficCharCounter &s = *FPending.Symbol;
    const uint8_t g = s.Char;
    const double ns = geometry_->NoteSize();
    const bool drawn = g == 156 || g == 161 || g == 162 || (g >= 186 && g <= 209);
    // For these glyphs the length is the drag distance in units, and a negative drag gives 0. The
    // drawn-out spans below measure their length in ticks instead.
    if (!drawn) {
        s.LengthT = length != 0 ? std::max(0, PlacingTrunc(length / ns)) : 0;
        return;
    }
    // The bar under the pointer while it is drawn out, else the bar it began in.
    const TScoreHit at = RefreshHit() ? FHit : FPending.Hit;
    // The hit may be the one kept from the start of the placing, so it is checked against the
    // present layout. Pages count from 1, lines, bars and staves from 0.
    if (!song_ || at.Page > geometry_->PageCount() || at.Line >= geometry_->LineCount(at.Page))
        return;
    const TScorePages::TLineBox box = geometry_->LineBox(at.Page, at.Line);
    const TPageLineObject &line = geometry_->Line(at.Page, at.Line);
    if (!line.Bars || at.BarIndex >= line.Bars->Count() || at.Staff >= line.StaffCount())
        return;
    const TPageLineTrackObject &staff = *line.Staff(at.Staff);
    const int32_t ux = PlacingTrunc((x - box.Left) / ns), uy = PlacingTrunc((y - box.Top) / ns);
    const int32_t t = line.Bars->Bar(at.BarIndex)->XToTick(ux, 1);
    // Dragging back past the start gives the minimum, not a negative length: glyph 161 at 480
    // ticks to the quarter, begun at 960 and drawn to 900, gets 240 rather than -60.
    s.LengthT = std::max(t - FPending.PositionKey, PlacingSpanMinimum(g, song_->ppQTickerRes));
    // The pointer's height relative to the symbol's own. As uy counts from the line's top, the
    // staff's offset comes off too: 150 - (60 + 40) - 20 = 30.
    s.Val2 = uy - (staff.yOffset + staff.yFirst) - s.yPos;
    update();
}

void TScoreEditorBase::DiscardPendingSymbol()
{
    // Asked before clearing, since afterwards there is no telling whether something on screen has
    // to go.
    if (FPending.Active())
        update();
    FPending = {};
}

bool TScoreEditorBase::CommitPendingSymbol()
{
    if (!FPending.Active() || !song_ || !score_) {
        DiscardPendingSymbol();
        return false;
    }
    // Moved out first, so the editor holds no pending entry during the edit or after any of the
    // returns below. The local copy keeps the entry alive until the edit is done.
    TPendingSymbol pending = std::move(FPending);
    FPending = {};
    const int arrangement = EditArrangement();
    // A key of -1 stands for the whole system and needs no track. A staff key that no longer finds
    // its track ends the commit before an edit is opened.
    TPrintTrackObject *printTrack = pending.TrackKey >= 0 ? score_->PrintSection->PrintTrackList->TrackAt(pending.TrackKey) : nullptr;
    if (pending.TrackKey >= 0 && !printTrack)
        return false;
    const bool text = pending.List == TPendingSymbol::StaffTexts;
    const int textId = text ? 13247 : 13240;
    TSongEdit edit(*song_, textId);
    // A staff whose track has no part at the bar gets one in this step.
    if (pending.TrackKey >= 0 && pending.Hit.Track >= 1 && pending.Hit.PartStart < 0) {
        // Bars count from 1 in the song's map and from 0 in bar0: a position in bar 5 gives bar0 =
        // 4, and the call gets 5, 4 and 4.
        const int32_t bar0 = song_->TaktArtList.BarAtTick(pending.PositionKey) - 1;
        std::unique_ptr<TUndoBasisObject> made;
        DoEnsurePartAtBar(made, edit.Song(), pending.Hit.Track, bar0 + 1, bar0, bar0);
        edit.Take(std::move(made));
    }
    // The list kind decides which pointer is followed, so it must match the one that is set.
    const TCounter &entry = text ? static_cast<const TCounter &>(*pending.Text) : *pending.Symbol;
    if (!DoScoreEntryEdit(edit.Song(), edit.Record(), textId, arrangement, pending.TrackKey,
                          text ? eaInsertText : eaInsertSymbol, entry)) {
        edit.Commit();   // the part made stays undoable
        return false;
    }
    // Runs only once the ending is accepted and uses the same record, so both are undone together.
    if (pending.ShowsEndings && pending.Hit.PrintTrack >= 0)
        PlacingShowEndings(edit.Record(), edit.Song(), EditArrangement(), pending.Hit.PrintTrack);
    edit.Commit();
    return true;
}

bool TScoreEditorBase::ConvertPendingToText(const std::string &text)
{
    if (!FPending.Symbol || FPending.List != TPendingSymbol::StaffSymbols || text.empty()) {
        DiscardPendingSymbol();
        return false;
    }
    // The placeholder becomes a staff text at its place.
    auto entry = std::make_unique<TStrCounter>(FPending.PositionKey);
    // The text takes its tick, height and delta from the pending placeholder, so it appears where
    // that stood.
    entry->SetText(text);
    entry->UpdateMacro();
    entry->Pos = FPending.YPos;
    entry->xDelta = FPending.XDelta;
    // Symbol, text and list kind change together, because the commit picks the entry by the list
    // kind.
    FPending.Symbol.reset();
    FPending.EntryText = text;
    FPending.Text = std::move(entry);
    FPending.List = TPendingSymbol::StaffTexts;
    return CommitPendingSymbol();
}

bool TScoreEditorBase::PendingAnchorLine(int &page, QLine &line) const
{
    // The page and line arguments are written only when the result is true.
    if (!FPending.Active() || FPending.AnchorX < 0 || !geometry_)
        return false;
    const double ns = geometry_->NoteSize();
    const TScoreHit &at = FPending.Hit;
    if (at.Page > geometry_->PageCount() || at.Line >= geometry_->LineCount(at.Page))
        return false;
    const TPageLineObject &l = geometry_->Line(at.Page, at.Line);
    if (at.Staff >= l.StaffCount())
        return false;
    const TPageLineTrackObject &staff = *l.Staff(at.Staff);
    page = at.Page;
    // Runs from the snapped tick on the staff's first line to the entry's own place. With a left
    // edge of 50, an anchor of 190 and note size 0.5, it starts at pixel 50 + 95 = 145.
    line = QLine(FPending.LineLeft + PlacingNearest(FPending.AnchorX * ns),
                 FPending.StaffTop + PlacingNearest(staff.yFirst * ns),
                 FPending.LineLeft + PlacingNearest(FPending.UnitX * ns),
                 FPending.StaffTop + PlacingNearest(FPending.UnitY * ns));
    return true;
}

bool TScoreEditorBase::ApplySymbolResize(int32_t track, int index, int32_t x, int32_t dragDx, int32_t dragDy, int handle)
{
    if (!song_ || !score_ || !geometry_)
        return false;
    TGraficCollection *list = nullptr;
    // A negative track selects the symbols of the whole system, as it does for a pending entry.
    if (track < 0)
        list = score_->GlobalGraficList.get();
    else if (TPrintTrackObject *staff = score_->PrintSection->PrintTrackList->TrackAt(track))
        list = staff->TrackGraficList.get();
    auto *symbol = list && index >= 0 && index < list->Count() ? dynamic_cast<TGraficCharCounter *>(list->Item(index)) : nullptr;
    if (!symbol)
        return false;
    const double ns = geometry_->NoteSize();
    const uint8_t g = symbol->Char;
    // All changes go to a copy, which leaves the stored symbol as the measure for the comparison
    // below and untouched if the edit is refused.
    auto changed = TGraficCharCounter::CreateCopy(*symbol);
    // Refreshes the hit and turns the pointer into a tick of the bar under it; fails when nothing
    // is hit.
    auto tickAt = [&](int32_t &t) {
        if (!RefreshHit())
            return false;
        const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
        t = geometry_->Line(FHit.Page, FHit.Line).Bars->Bar(FHit.BarIndex)->XToTick(PlacingTrunc((x - box.Left) / ns), 1);
        return true;
    };
    const int32_t tick = symbol->Tick;
    int32_t t = 0;
    if (g >= 180 && g <= 185) {
        if (dragDy == 0)
            return false;
        // The length of these glyphs follows the vertical drag. At note size 0.5, a length of 30
        // dragged up by 20 pixels becomes max(0, 30 - 40) = 0.
        changed->LengthT = std::max(0, changed->LengthT + PlacingNearest(dragDy / ns));
    } else if (g == 155 || g == 161 || g == 162 || (g >= 186 && g <= 194)) {
        // An end on the start tick counts as no change, except that glyph 155 goes by the
        // horizontal drag alone. Glyph 188 also refuses an end before its start unless there was a
        // horizontal drag.
        if (!tickAt(t) || (t == tick && !(g == 155 && dragDx != 0)) || (g == 188 && t - tick < 1 && dragDx == 0))
            return false;
        if (g == 155) {
            // Units for glyph 155, ticks for the others in this branch.
            changed->LengthT = std::max(0, changed->LengthT + PlacingNearest(dragDx / ns));
        } else {
            changed->LengthT = std::max(t - tick, PlacingSpanMinimum(g, song_->ppQTickerRes));
        }
    } else if (g >= 195 && g <= 209) {
        if (!tickAt(t) || (dragDy == 0 && t - tick == symbol->LengthT))
            return false;
        changed->Val2 += PlacingNearest(dragDy / ns);
        // Only handles 5 and 7 move the end; the others change just the height value.
        if (handle == 5 || handle == 7)
            changed->LengthT = std::max(t - tick, PlacingSpanMinimum(g, song_->ppQTickerRes));
    } else {
        return false;
    }
    // Clamping and rounding can bring back the old values, for instance when a span already at its
    // minimum is drawn shorter. That must not leave an empty undo step.
    if (changed->LengthT == symbol->LengthT && changed->Val2 == symbol->Val2)
        return false;
    TSongEdit edit(*song_, ucResizeSymbol);
    if (!DoScoreEntryEdit(edit.Song(), edit.Record(), ucResizeSymbol, EditArrangement(), track, eaChangeSymbol,
                          *changed))
        return false;
    edit.Commit();
    return true;
}

int32_t TScoreEditorBase::ShownSymbolHeight(const TGraficCharCounter &symbol, int page, int line, int staff) const
{
    // Only an octave line whose height the user has not set takes its height from the layout.
    // Everything else, and a place outside the layout, gets the stored height.
    if (!symbol.IsOctaveLine() || symbol.HeightIsUsers() || !geometry_ || page < 1 ||
        page > geometry_->PageCount() || line < 0 || line >= geometry_->LineCount(page))
        return symbol.yPos;
    const TPageLineObject &l = geometry_->Line(page, line);
    if (staff < 0 || staff >= l.StaffCount())
        return symbol.yPos;
    const int32_t y = l.Staff(staff)->OctaveLineY(symbol.Tick, symbol.yPos);
    // The staff answers with a marker value when the line is not on it; that must not pass as a
    // height.
    return y == TPageLineTrackObject::OctaveLineNotHere ? symbol.yPos : y;
}

bool TScoreEditorBase::StaffPointHeight(int page, int line, int staff, int32_t y, double &units) const
{
    if (!geometry_ || page < 1 || page > geometry_->PageCount() || line < 0 || line >= geometry_->LineCount(page))
        return false;
    const TPageLineObject &l = geometry_->Line(page, line);
    if (staff < 0 || staff >= l.StaffCount())
        return false;
    const double ns = geometry_->NoteSize();
    const TPageLineTrackObject &s = *l.Staff(staff);
    const TScorePages::TLineBox box = geometry_->LineBox(page, line);
    // Counts from the staff's first line, downwards positive, with fractions kept: 75 pixels at
    // note size 0.5 are 150 units, less 60 and 40 leaves 50. On failure the argument is left as it
    // was.
    units = (y - box.Top) / ns - s.yOffset - s.yFirst;
    return true;
}

void TScoreEditorBase::KeepShownOctaveHeights(TUndoBasisObject &step, TTapeSong &song)
{
    if (!score_ || !score_->PrintSection || !score_->PrintSection->PrintTrackList)
        return;
    const int arrangement = EditArrangement();
    for (int i = 0; i < FSelection.Count(); ++i) {
        auto *item = dynamic_cast<TMarkedSymbolObj *>(FSelection.Marked(i));
        // Only marked staff symbols with glyph 186 or 187 are handled; the rest of the selection
        // is passed over.
        if (!item || item->Kind != mkTrackSymbol || (item->SymbolChar != 186 && item->SymbolChar != 187))
            continue;
        const TPrintTrackObject *staff = score_->PrintSection->PrintTrackList->TrackAt(item->Hit.Track);
        int index = -1;
        if (!staff || staff->TrackGraficList->FindSymbolAt(item->SymbolTick, std::string(1, char(item->SymbolChar)),
                                                          item->SymbolYPos, index) < 0 || index < 0)
            continue;
        const TGraficCharCounter &symbol = *staff->TrackGraficList->Entry(index);
        // A height the user has set already needs no fixing.
        if (symbol.HeightIsUsers())
            continue;
        auto own = TGraficCharCounter::CreateCopy(symbol);
        // The mark carries page, line and staff of the place where the symbol is shown. The copy
        // is made before the delete below, as symbol refers into the list being edited.
        own->yPos = ShownSymbolHeight(symbol, item->Spare, item->Hit.EditorA, item->Hit.EditorB);
        own->Data = TGraficCharCounter::UsersHeightData;
        // The old symbol is deleted by its old values before the new one goes in, and both join
        // the caller's step, so one undo restores the former state.
        TakeRecordItems(step, DoStaffSymbolEdit(song, eaDeleteSymbol, arrangement,
                                                *TGraficCharCounter::CreateCopy(symbol), item->Hit.Track));
        TakeRecordItems(step, DoStaffSymbolEdit(song, eaInsertSymbol, arrangement, *own, item->Hit.Track));
        // The lookup above goes by tick, glyph and height, so the mark must take the new height to
        // find its symbol again. The element pointer is cleared because the entry has been
        // replaced.
        item->SymbolYPos = own->yPos;
        item->Hit.Pos = own->yPos;
        item->Hit.Element = nullptr;
    }
}

bool TScoreEditorBase::TrackFocusAt(int32_t x, int32_t grabX)
{
    if (!geometry_ || !FSelection.Focus || FSelection.Count() == 0 || !RefreshHit() || FHit.PartStart < 0)
        return false;
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    // The grab distance is in layout units and comes off after the conversion, so the focus keeps
    // its place relative to the pointer.
    const int32_t ux = PlacingTrunc((x - box.Left) / geometry_->NoteSize()) - grabX;
    int32_t tick = 0;
    const int32_t snapped = geometry_->Line(FHit.Page, FHit.Line).Bars->Bar(FHit.BarIndex)->SnapXToTick(ux, tick);
    // Without a tick to snap to, the last tracked focus stays as it is.
    if (snapped == -1)
        return false;
    FFocusTrack = {tick, FHit.Page, FHit.Line, FHit.PrintTrack, snapped};
    return true;
}

bool TScoreEditorBase::BarSettingsAtHit(const TGraficCharCounter *&entry) const
{
    // True with a null entry means the bar exists but has no settings; false means there is no
    // bar. The last hit is used as it stands, without a refresh.
    entry = nullptr;
    if (!geometry_ || !score_ || !score_->GlobalGraficList || !FHit.Found() || FHit.Page > geometry_->PageCount() ||
        FHit.Line >= geometry_->LineCount(FHit.Page))
        return false;
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    if (!line.Bars || FHit.BarIndex >= line.Bars->Count())
        return false;
    entry = score_->GlobalGraficList->FindBarEntryAt(line.Bars->Bar(FHit.BarIndex)->StartTick);
    return true;
}

bool TScoreEditorBase::SingleBarContext(TSingleBarContext &context) const
{
    context = {};
    const TSelectedBarList::TRange range = FBarSelection.GetRange();
    // Needs exactly one selected bar and a staff; the context is already reset, so a refusal
    // leaves it empty.
    if (!geometry_ || !score_ || !song_ || range.First < 0 || range.First != range.Last || range.FirstStaff < 0)
        return false;
    // Selections count bars from 0, the layout from 1.
    const int32_t scoreBar = range.First + 1;
    for (int p = 1; p <= geometry_->PageCount(); ++p)
        for (int l = 0; l < geometry_->LineCount(p); ++l) {
            const TPageLineObject &line = geometry_->Line(p, l);
            for (int b = 0; line.Bars && b < line.Bars->Count(); ++b) {
                const TBarInfoObject &bar = *line.Bars->Bar(b);
                // A line that has the bar but too few staves is passed over and the search goes
                // on.
                if (bar.Ordinal != scoreBar || range.FirstStaff >= line.StaffCount())
                    continue;
                const TPageLineTrackObject &staff = *line.Staff(range.FirstStaff);
                context.ScoreBar = scoreBar;
                context.Page = p;
                context.Line = l;
                // 0 is the first bar of the line, 1 the last, 2 one between. The first is tested
                // first, so a line's only bar gives 0.
                context.Position = b == 0 ? 0 : b == line.Bars->Count() - 1 ? 1 : 2;
                context.Settings = score_->GlobalGraficList ? score_->GlobalGraficList->FindBarEntryAt(bar.StartTick) : nullptr;
                context.KeyChange = song_->TuneList.IsKeyChangeTick(bar.StartTick);
                // The key in force at the selected bar, not at the bar under the pointer.
                const int32_t transpose = staff.PrintTrack ? staff.PrintTrack->Transpose : 0;
                // The transposition is limited downwards only: -30 counts as -24. A staff without
                // a print track counts as not transposed.
                context.Key = TransposeKey(song_->TuneList.KeyAtBar(bar.BarNumber), std::max(-24, transpose), false);
                context.KeyType = staff.PrintTrack ? staff.PrintTrack->KeyType : 0;
                context.FromMeta = staff.PrintTrack && staff.PrintTrack->FromMeta;
                return true;
            }
        }
    return false;
}
