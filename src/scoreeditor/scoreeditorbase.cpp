/*
 * Binds a song and its score to laid-out pages and holds the editor's state around them: mode,
 * layer, tool, marks and the hit in FHit. BindEngine or BindShown comes first; without a geometry
 * the hit methods find nothing. LocateStaffAt turns a page point into FHit, which the marker tests
 * and TickAtHit then read. FHit holds indices into the layout, so RefreshHit has to confirm it
 * once the layout may have changed. The tool setters switch layer and mode and record choices that
 * the attribute makers and staff flags read later.
 */
#include "scoreeditor/scoreeditorbase.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undorecords.h"
#include "engine/rendercontext.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "editing/scorelayoutoperations.h"
#include "editing/staffflags.h"
#include "layout/barranges.h"
#include "editing/noteplayer.h"
#include "editing/undocaptions.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/macro.h"
#include "song/events/counters.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "render/pitchsteps.h"
#include "render/scorelines.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/timesigmap.h"

#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The page editor's geometry: the engine's pages at 600 pixels per inch.
class TPagesGeometry : public TEditorGeometry {
public:
    // Keeps a reference only, so the pages must outlive this object; DropEngine resets the two in
    // that order.
    explicit TPagesGeometry(TScorePages &pages) : pages_(pages) {}
    int PageCount() const override { return pages_.PageCount(); }
    int LineCount(int page) const override { return pages_.LineCount(page); }
    const TPageLineObject &Line(int page, int line) const override { return pages_.Line(page, line); }
    TScorePages::TLineBox LineBox(int page, int line) const override { return pages_.LineBox(page, line); }
    double NoteSize() const override { return pages_.NoteSize(); }
    double PaintZoom() const override { return pages_.Zoom(); }
    void LayOutThroughPage(int page) override { pages_.LayOutThroughPage(page); }
    void RecordPage(int page, TRecording_Canvas &canvas) override
    {
        // A page outside the laid-out range leaves the canvas as it was.
        if (page >= 1 && page <= pages_.PageCount())
            pages_.PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    }

private:
    TScorePages &pages_;
};

}  // namespace


// ---- The engine ----

void TScoreEditorBase::BindEngine(const TTapeSong *song, const TScoreData *score,
                                  std::shared_ptr<TRenderContext> context)
{
    // The old engine goes before the new pointers are set, so passing a null song or score also
    // serves to unbind.
    DropEngine();
    song_ = song;
    score_ = score;
    if (!song || !score)
        return;
    // A context handed in is shared with the caller; only without one is a new one made from the
    // song. It must exist before the pages, which take it in their constructor.
    context_ = context ? std::move(context) : MakeRenderContext(*song, SettingsFile.get());
    pages_ = std::make_unique<TScorePages>(*song, *score, LayoutDpi, *measure_, context_,
                                           TScorePages::TFill::FirstPageFirst);
    pages_->SetObserver(this);
    pageGeometry_ = std::make_unique<TPagesGeometry>(*pages_);
    geometry_ = pageGeometry_.get();
    // Lengths and grids in the song's own ticks.
    if (const auto values = NoteToolValues(FNoteTool, context_->Ticks())) {
        FNoteLength = values->Length;
        FGrid = values->Grid;
    } else {
        FNoteLength = context_->Ticks().Quarter;
        FGrid = context_->Ticks().Eighth;
    }
}

void TScoreEditorBase::LinesLetGo() { ForgetMarkedObjects(); }

// Changes the context under the existing pages, with song_ and score_ kept. The note links, the
// hit and the bar selection refer to the present layout, so they are let go before SetContext. An
// editor bound through BindShown has no pages_ and returns at once.
void TScoreEditorBase::RebindContext(std::shared_ptr<TRenderContext> context, int throughPage)
{
    if (!pages_ || !context)
        return;
    FSelection.ReleaseNoteLinks();
    FSelectionCopy.ReleaseNoteLinks();
    FHit = {};
    FBarSelection.Clear();
    context_ = std::move(context);
    pages_->SetContext(context_, throughPage);
}

// The order matters: geometry_ may point to pageGeometry_, which refers to pages_, so each user
// goes before what it uses. It can be called with nothing bound.
void TScoreEditorBase::DropEngine()
{
    FSelection.ReleaseNoteLinks();
    FSelectionCopy.ReleaseNoteLinks();
    FHit = {};
    FBarSelection.Clear();
    geometry_ = nullptr;
    pageGeometry_.reset();
    pages_.reset();
    context_.reset();
    song_ = nullptr;
    score_ = nullptr;
}

// Shows pages laid out elsewhere. The geometry is borrowed, not owned, and must stay valid until
// the next bind or DropEngine. pages_ stays null, and the note length and grid keep their values,
// unlike in BindEngine.
void TScoreEditorBase::BindShown(const TTapeSong *song, const TScoreData *score,
                                 std::shared_ptr<TRenderContext> context,
                                 TEditorGeometry *geometry)
{
    DropEngine();
    if (!song || !score)
        return;
    song_ = song;
    score_ = score;
    context_ = std::move(context);
    geometry_ = geometry;
}

// ---- Modes ----

void TScoreEditorBase::SetWorkMode(TScreenWorkMode mode)
{
    // A tool or mode change abandons what was being placed.
    DiscardPendingSymbol();
    FScreenWorkMode = mode;
    if (mode != swm_SelectMode)
        TakeFind();
    // Insert mode starts with nothing marked. Step mode leaves the marks alone but makes bars the
    // unit of selection.
    if (mode == swm_InsertMode) {
        UnmarkAll(true);
    } else if (mode == swm_StepMode) {
        FScreenSubSelectMode = ssm_Bars;
        update();
        host_.ShowMessage(12150, 12208);
    }
}

void TScoreEditorBase::UnmarkAll(bool repaint)
{
    // With nothing marked there is no repaint either, even when one is asked for, so a caller that
    // changed something else must update by itself.
    if (FSelection.Count() == 0)
        return;
    FSelection.UnmarkAll();
    if (repaint)
        update();
}

// Clears the bar selection even when the layer stays the same. Layer 0 unmarks kind 1 and layer 2
// keeps only kind 1, so marks of the two layers do not mix; another layer, such as the 1 of
// SetTextTool, leaves the marks alone.
void TScoreEditorBase::SetEditLayer(uint8_t layer)
{
    ReportBarSelection(true);
    if (layer == 0) {
        FSelection.UnmarkKind(1);
        if ((FScreenWorkMode == swm_InsertMode && FScreenSubInsertMode != sum_Noten) ||
            (FScreenWorkMode == swm_SelectMode && FScreenSubSelectMode != ssm_Noten))
            ApplyEditLayer(0, true);
    } else if (layer == 2) {
        FSelection.UnmarkAllButKind(1);
        ApplyEditLayer(2, true);
    }
    // This has to come after ApplyEditLayer, which returns at once when the layer is already set
    // and would then skip the colour and the repaint.
    FEditLayer = layer;
}

void TScoreEditorBase::ApplyEditLayer(uint8_t layer, bool repaint)
{
    if (layer == FEditLayer)
        return;
    FEditLayer = layer;
    // Layer 2 greys the score; the other layers paint it in black.
    scoreColour_ = layer == 2 ? 0x808080 : 0;
    if (repaint)
        update();
}

void TScoreEditorBase::EnterPageObjectLayer()
{
    SetEditLayer(2);
    SetWorkMode(swm_SelectMode);
}

// With clear false the selection stays and the host is only told again whether it holds bars.
void TScoreEditorBase::ReportBarSelection(bool clear)
{
    if (clear)
        FBarSelection.Clear();
    host_.BarsSelected(FBarSelection.BarCount() > 0);
    update();
}

// ---- Tools ----

void TScoreEditorBase::SelectTool(int noteTool, bool keep)
{
    // With keep, only the tool and its lengths change; layer, mode and marks stay.
    if (!keep) {
        // Skipped when notes can already be inserted, because SetEditLayer would clear the bar
        // selection and SetWorkMode would drop the pending symbol.
        if (FEditLayer != 0 || FScreenWorkMode != swm_InsertMode) {
            SetEditLayer(0);
            SetWorkMode(swm_InsertMode);
        }
        FScreenSubInsertMode = sum_Noten;
    }
    FNoteTool = noteTool;
    // Lets a tool be chosen before a song is bound; BindEngine works the lengths out again from
    // FNoteTool in the song's own ticks.
    const TTickerResolution fallback(96);
    const TTickerResolution &ticks = context_ ? context_->Ticks() : fallback;
    // A tool without values keeps the last length and grid.
    if (const auto values = NoteToolValues(noteTool, ticks)) {
        FNoteLength = values->Length;
        FGrid = values->Grid;
    }
}

// The layer is set first because SetEditLayer(0) looks at the work mode the editor is still in.
// SetWorkMode then drops the pending symbol and the marks.
void TScoreEditorBase::ToolSetterStart(bool layer)
{
    if (layer)
        SetEditLayer(0);
    SetWorkMode(swm_InsertMode);
}

namespace {

// A tool without a glyph changes only the mode, and the glyph chosen before stays.
void ApplySymbolToolTo(uint8_t &glyph, uint8_t &mode, const TSymbolTool &tool)
{
    mode = tool.Mode;
    if (tool.Glyph)
        glyph = *tool.Glyph;
}

}  // namespace

void TScoreEditorBase::SetArrangeSymbolTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Arrange, button));
}

void TScoreEditorBase::SetDynamicTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Dynamic, button));
}

void TScoreEditorBase::SetSymbolTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Symbol, button));
}

void TScoreEditorBase::SetOrnamentTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Ornament, button));
    update();   // the insert feedback follows the new glyph
}

void TScoreEditorBase::SetSpanSymbolTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Span, button));
}

void TScoreEditorBase::SetLineSymbolTool(int button)
{
    ToolSetterStart(false);   // the edit layer stays
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Line, button));
}

void TScoreEditorBase::SetFingerTool(int button)
{
    ToolSetterStart(true);
    ApplySymbolToolTo(FScreenGraficSymbol, FScreenSubInsertMode, SymbolToolOf(TSymbolGroup::Finger, button));
    // Button 3 gives 115. The value is stored in eight bits, so buttons up to 143 fit.
    FSymbolParam = uint8_t(112 + button);
}

// Ends in select mode, not insert mode, so unlike the symbol tools it keeps the marked notes.
void TScoreEditorBase::SetArticulationTool(int button)
{
    SetEditLayer(0);
    FScreenSubInsertMode = sum_Noten;
    FArticulation = ArticulationOfButton(button);
    SetWorkMode(swm_SelectMode);
}

void TScoreEditorBase::SetGraceTool(int button)
{
    FScreenSubInsertMode = sum_Noten;
    // Buttons 0 and 1 both give kind 0, which MakeNoteAttribute takes as no grace note; button 3
    // gives kind 2.
    FGraceKind = uint8_t(std::max(0, button - 1));
    SetWorkMode(swm_SelectMode);
}

void TScoreEditorBase::SetNoteHeadTool(int button)
{
    ToolSetterStart(true);
    FNoteHead = NoteHeadOfButton(button);
}

void TScoreEditorBase::SetVoiceTool(int button)
{
    ToolSetterStart(true);
    FScreenSubInsertMode = sum_Noten;
    FVoice = VoiceOfButton(button);
    // The voice is kept twice: MakeNoteAttribute reads it from FNoteInfo, AddNoteVoiceFlag from
    // FVoice. Both must change together.
    FNoteInfo.Voice = FVoice;
}

void TScoreEditorBase::SetBellowsTool(int button)
{
    FBellowsChange = button == 1;
    FNoteInfo.BellowsChange = FBellowsChange;
    // With marks of kind 3 or 6 the mode stays, since ToolSetterStart goes to insert mode and
    // would unmark them.
    if (!FSelection.ContainsKind(3) && !FSelection.ContainsKind(6)) {
        ToolSetterStart(true);
        FScreenSubInsertMode = sum_Noten;
    }
}

void TScoreEditorBase::SetSecondBellowsTool(int button)
{
    // The sense is the reverse of SetBellowsTool: button 1 turns this option off, the others turn
    // it on.
    FSecondBellowsOption = button != 1;
    if (!FSelection.ContainsKind(3)) {
        ToolSetterStart(true);
        FScreenSubInsertMode = sum_Noten;
    }
}

void TScoreEditorBase::SetTextTool(int button, int flag)
{
    SetEditLayer(1);
    SetWorkMode(swm_TextMode);
    FTextFlag = flag;
    // A button without a text kind goes on to the free text, which is placed like a symbol. There
    // the work mode is assigned directly, so the unmarking that SetWorkMode does for insert mode
    // does not run.
    if (const auto kind = TextKindOfButton(button)) {
        FTextKind = *kind;
        return;
    }
    // The free text.
    FScreenWorkMode = swm_InsertMode;
    FScreenSubInsertMode = sum_FreeTextMode;
    FScreenGraficSymbol = 85;
}

// ---- Hit test ----

namespace {

// Page units of a length in score units at the note size.
int32_t EditorUnits(double noteSize, int32_t scoreUnits)
{
    // In the default rounding mode halves go to the even number: at note size 0.5, 5 score units
    // give 2 and 7 give 4.
    return int32_t(std::nearbyint(scoreUnits * noteSize));
}

}  // namespace

// Narrows the point down in three steps, to a line, a staff and then a bar, and fills FHit only
// when all three are found. A false result leaves FHit empty.
bool TScoreEditorBase::LocateStaffAt(int page, int32_t x, int32_t y)
{
    // Every field of the hit goes together: a miss leaves no part of another staff behind.
    FHit = {};
    if (!geometry_ || page < 1)
        return false;
    // Pages are laid out on demand, so the page count can be trusted for this page only after this
    // call.
    geometry_->LayOutThroughPage(page);
    if (page > geometry_->PageCount())
        return false;
    const double ns = geometry_->NoteSize();
    // The line nearest the point's height, within half the gap to its neighbours.
    int line = -1;
    int32_t best = INT32_MAX;
    for (int i = 0; i < geometry_->LineCount(page); ++i) {
        const TScorePages::TLineBox box = geometry_->LineBox(page, i);
        // Zero inside the box, else the distance to its nearer edge. With boxes 100-300 and
        // 360-560, a point at 340 is 40 from the first and 20 from the second, so the second wins;
        // on a tie the first stays.
        const int32_t d = y < box.Top ? box.Top - y : y > box.Bottom ? y - box.Bottom : 0;
        if (d < best) {
            best = d;
            line = i;
        }
    }
    if (line < 0)
        return false;
    const TScorePages::TLineBox box = geometry_->LineBox(page, line);
    // The reach is the whole distance to the next system, and at least 80 score units: a
    // yToNextSys of 60 at note size 0.5 still gives 40 page units.
    const int32_t reach = EditorUnits(ns, std::max<int32_t>(score_->PrintSection->yToNextSys, 80));
    if (best > reach)
        return false;
    const TPageLineObject &l = geometry_->Line(page, line);
    if (!l.Bars || l.Bars->Count() == 0)
        return false;
    // The staff whose area holds the height, else the nearest shown one.
    int staff = -1;
    best = INT32_MAX;
    for (int s = 0; s < l.StaffCount(); ++s) {
        const TPageLineTrackObject &st = *l.Staff(s);
        // A hidden staff cannot be hit, so a point over its place goes to the nearest shown one.
        if (!st.Visible || !st.PrintTrack)
            continue;
        const int32_t top = box.Top + EditorUnits(ns, st.yOffset);
        const int32_t bottom = top + EditorUnits(ns, st.StaffHeight);
        // The bottom edge is outside and counts as distance 1, so where two staves touch, the
        // shared height belongs to the lower one.
        const int32_t d = y < top ? top - y : y >= bottom ? y - bottom + 1 : 0;
        if (d < best) {
            best = d;
            staff = s;
        }
    }
    if (staff < 0)
        return false;
    // The bar whose extent holds x; beside the line its nearest bar.
    int barIndex = 0;
    // Relies on the bars standing from left to right: the last one starting at or before x wins.
    // Left of the line that is bar 0, right of it the last bar.
    for (int b = 0; b < l.Bars->Count(); ++b) {
        const TBarInfoObject &bar = *l.Bars->Bar(b);
        if (x >= box.Left + EditorUnits(ns, bar.X))
            barIndex = b;
    }
    const TPageLineTrackObject &st = *l.Staff(staff);
    SetStaffHit(page, line, staff, *l.Bars->Bar(barIndex), barIndex, st.PrintTrack->TrackNr, st.PrintTrack, *score_,
                song_);
    return true;
}

// Fills the fields of FHit but does not clear it, so the caller empties it first; PrintTrack keeps
// its earlier value when the staff is not in the list.
void TScoreEditorBase::SetStaffHit(int page, int line, int staff, const TBarInfoObject &bar, int barIndex,
                                   int32_t track, const TPrintTrackObject *printTrack, const TScoreData &score,
                                   const TTapeSong *song)
{
    FHit.Page = page;
    FHit.Line = line;
    FHit.Staff = staff;
    FHit.Bar = bar.Ordinal;
    FHit.BarIndex = barIndex;
    FHit.Track = track;
    const TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
    // Compares the staff objects, not their track numbers, so two staves showing the same track
    // stay apart.
    for (int t = 0; t < tracks.Count(); ++t)
        if (tracks.Track(t) == printTrack)
            FHit.PrintTrack = t;
    const TPart *part = nullptr;
    if (const TTrackHeader *header = song->Track(track); header && header->Parts)
        header->Parts->FindPartAtTick(bar.StartTick, part);
    // -1 stands for a bar whose start lies in no part, or a track without parts.
    FHit.PartStart = part ? part->PartStart : -1;
}

// Checks the stored indices against the layout as it now stands, without laying anything out, and
// empties FHit when they no longer fit. Callers use it before they follow the indices to a bar.
bool TScoreEditorBase::RefreshHit()
{
    if (!FHit.Found() || !geometry_ || FHit.Page > geometry_->PageCount() || FHit.Line >= geometry_->LineCount(FHit.Page)) {
        FHit = {};
        return false;
    }
    const TPageLineObject &l = geometry_->Line(FHit.Page, FHit.Line);
    // The index alone is not enough: if the hit was bar 5 at index 1 and that place now holds bar
    // 6, the ordinals differ and the hit is dropped.
    if (!l.Bars || FHit.BarIndex >= l.Bars->Count() || l.Bars->Bar(FHit.BarIndex)->Ordinal != FHit.Bar ||
        FHit.Staff >= l.StaffCount()) {
        FHit = {};
        return false;
    }
    return true;
}

QRect TScoreEditorBase::BarRect(const TScoreHit &hit, bool wholeLine) const
{
    if (!geometry_ || !hit.Found() || hit.Page > geometry_->PageCount() || hit.Line >= geometry_->LineCount(hit.Page))
        return {};
    const double ns = geometry_->NoteSize();
    const TScorePages::TLineBox box = geometry_->LineBox(hit.Page, hit.Line);
    const TPageLineObject &l = geometry_->Line(hit.Page, hit.Line);
    if (!l.Bars || hit.BarIndex < 0 || hit.BarIndex >= l.Bars->Count() || hit.Staff >= l.StaffCount())
        return {};
    const TBarInfoObject &bar = *l.Bars->Bar(hit.BarIndex);
    const int32_t left = box.Left + EditorUnits(ns, bar.X);
    // The sum is rounded, not the width alone, so a bar that ends where the next one starts gets
    // the same page unit for both edges.
    const int32_t right = box.Left + EditorUnits(ns, bar.X + bar.TotalWidth);
    // A QRect made from two corners includes both, hence the minus one: edges 100 and 180 give a
    // width of 80.
    if (wholeLine)
        return QRect(QPoint(left, box.Top), QPoint(right - 1, box.Bottom - 1));
    const TPageLineTrackObject &st = *l.Staff(hit.Staff);
    const int32_t top = box.Top + EditorUnits(ns, st.yOffset);
    return QRect(QPoint(left, top), QPoint(right - 1, top + EditorUnits(ns, st.StaffHeight) - 1));
}

// Picks the first matching staff that does not have GitCH yet: for track -1 one that shows chords,
// otherwise one of that track. When no such staff is left, it returns false and makes no edit.
bool TScoreEditorBase::ShowGuitarChords(int32_t track)
{
    if (!song_ || !score_ || !score_->PrintSection || !score_->PrintSection->PrintTrackList)
        return false;
    const TPrintTrackList &staves = *score_->PrintSection->PrintTrackList;
    int index = -1;
    for (int i = 0; i < staves.Count() && index < 0; ++i) {
        const TPrintTrackObject &staff = *staves.Track(i);
        if (track == -1 ? staff.Chords && !staff.GitCH : staff.TrackNr == track && !staff.GitCH)
            index = i;
    }
    if (index < 0)
        return false;
    TSongEdit edit(*song_, ucStaffSettings);
    edit.AddAlways(DoSetPrintSectionState(edit.Song(), ssChordSymbols, EditArrangement(), index, {},
                                          svChordSymbols | svGuitarGrips, 0));
    return edit.Commit();
}

int TScoreEditorBase::KeyAtStaffHeight(const TScoreHit &hit, int32_t y) const
{
    // 60 is the answer wherever no staff can be read.
    if (!geometry_ || !hit.Found() || hit.Line < 0 || hit.Staff < 0)
        return 60;
    const TPageLineObject &line = geometry_->Line(hit.Page, hit.Line);
    if (hit.Staff >= line.StaffCount() || !line.Staff(hit.Staff)->PrintTrack)
        return 60;
    const TPageLineTrackObject &staff = *line.Staff(hit.Staff);
    const TPrintTrackObject &track = *staff.PrintTrack;
    const double ns = geometry_->NoteSize();
    const double g = track.SmallNote ? 0.7 : 1.0;
    // Score units below the staff's top line; a grand staff's lower staff
    // starts ySec below it, under the bass clef.
    double below = (y - geometry_->LineBox(hit.Page, hit.Line).Top) / ns - (staff.yOffset + staff.yFirst);
    uint8_t clef = track.KeyType;
    if (track.KeyType == 1) {
        const double lower = staff.ySec * g;
        // The border lies midway between the upper staff's bottom and the lower staff's top. With
        // ySec 160 at full size that is (80 + 160) / 2 = 120, so a point 130 below takes clef 2
        // and is then measured as -30 from the lower staff.
        clef = below > (80 * g + lower) / 2 ? 2 : 0;
        if (clef == 2)
            below -= lower;
    }
    // A head's centre stands 10 units above its clef row's reference at
    // step 0, and 10 units higher each step.
    const int32_t step = int32_t(std::nearbyint((ClefRowOf(clef).RefY - 10 - below / g) / 10));
    // The clamp has to come before the cast, or a step below 0 would wrap to a high one.
    const int written = DiatonicStepToPitch(uint8_t(std::clamp(step, 0, 74)));
    // Takes the staff type's shift off the written pitch to get the key, then limits it to the 0
    // to 127 of MIDI.
    return std::clamp(written - StaffTypePitchShift(track.KeyType), 0, 127);
}

// Reads the bar from FHit without checking its indices, so LocateStaffAt or RefreshHit must have
// succeeded on the current layout.
int32_t TScoreEditorBase::TickAtHit(int32_t x) const
{
    if (!geometry_ || !FHit.Found())
        return -1;
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    const TPageLineObject &l = geometry_->Line(FHit.Page, FHit.Line);
    TBarInfoObject &bar = *l.Bars->Bar(FHit.BarIndex);
    const int32_t unit = int32_t(std::nearbyint((x - box.Left) / geometry_->NoteSize()));
    const int32_t tick = bar.XToTick(unit, TBarInfoObject::NoGrid);
    // Keeps a grid of 0 from dividing by zero.
    const int32_t grid = std::max<int32_t>(1, FGrid);
    // Snaps down, counted from the bar's start. In a bar from 384 to 768 with grid 48, tick 500
    // gives 384 + 2 * 48 = 480; a tick past the end is first held at 767 and gives 720.
    const int32_t snapped = bar.StartTick + (std::clamp(tick, bar.StartTick, bar.EndTick() - 1) - bar.StartTick) / grid * grid;
    return snapped;
}

int32_t TScoreEditorBase::TickToPageX(int page, int line, int32_t tick) const
{
    if (!geometry_ || page < 1 || page > geometry_->PageCount() || line < 0 || line >= geometry_->LineCount(page))
        return -1;
    const TPageLineObject &l = geometry_->Line(page, line);
    for (int b = 0; l.Bars && b < l.Bars->Count(); ++b) {
        TBarInfoObject &bar = *l.Bars->Bar(b);
        // The end tick belongs to the next bar, so a tick at the end of the line's last bar is not
        // found here and gives -1.
        if (tick >= bar.StartTick && tick < bar.EndTick()) {
            const int32_t unit = bar.TickToX(tick, false);
            // Truncated, where BarRect rounds, so the two can differ by one page unit for the same
            // place.
            return geometry_->LineBox(page, line).Left + int32_t(std::trunc(unit * geometry_->NoteSize()));
        }
    }
    return -1;
}

// ---- Markers ----

namespace {

bool StrictlyInside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Points on the edge are outside, so a box without width or height is never hit.
    return x > left && x < right && y > top && y < bottom;
}

}  // namespace

// Runs the hit test and gives the staff's top left and the bar's edges in page units. As a side
// effect it replaces FHit, or empties it on a miss.
bool TScoreEditorBase::MarkerPlaceAt(int page, int32_t x, int32_t y, bool nextHalf, TMarkerPlace &place)
{
    if (!LocateStaffAt(page, x, y))
        return false;
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    const TScorePages::TLineBox box = geometry_->LineBox(FHit.Page, FHit.Line);
    const double ns = geometry_->NoteSize();
    int index = FHit.BarIndex;
    const TBarInfoObject *bar = line.Bars->Bar(index);
    // The half is judged on the bar under the pointer: between 100 and 200, x 160 has 60 on its
    // left and 40 on its right and moves on, while 150 stays.
    const int32_t left = box.Left + EditorUnits(ns, bar->X), right = box.Left + EditorUnits(ns, bar->X + bar->TotalWidth);
    // Right of a bar's middle: the markers of the next bar.
    if (nextHalf && x - left > right - x && index + 1 < line.Bars->Count())
        bar = line.Bars->Bar(++index);
    // With nextHalf this can be the bar after the hit one; FHit still names the bar under the
    // pointer.
    place.Bar = bar;
    place.Scale = ns;
    place.Left = box.Left + EditorUnits(ns, bar->X);
    place.Right = box.Left + EditorUnits(ns, bar->X + bar->TotalWidth);
    place.Top = box.Top + EditorUnits(ns, line.Staff(FHit.Staff)->yOffset);
    return true;
}

// Looks for a marker of hidden bars above the top staff and tells which by place: 1 before the
// first bar, 2 at a jump between bars, 3 after the last. For place 3 the count stays 0.
// FHiddenBarsMark is cleared first, so a miss leaves no earlier mark behind.
bool TScoreEditorBase::HiddenBarsMarkerAt(int page, int32_t x, int32_t y, int32_t &count, int &place)
{
    FHiddenBarsMark = -1;
    count = 0;
    TMarkerPlace at;
    if (!MarkerPlaceAt(page, x, y, true, at) || FHit.PrintTrack != 0)
        return false;
    const double s = at.Scale;
    const TPrintSectionData &section = *score_->PrintSection;
    // The marker's height above the staff: at scale 0.5, a TNrHigh of 12 gives 20 page units and
    // one of 30 gives (30 + 30) * 0.5 = 30.
    const int32_t h = section.TNrHigh < 19 ? int32_t(std::trunc(s * 40)) : int32_t(std::trunc(s * (section.TNrHigh + 30)));
    const TFieldCollection &fields = *score_->FieldList;
    const int32_t scoreBar = at.Bar->Ordinal;
    const int32_t songBar = fields.ScoreBarToSongBar(scoreBar);
    auto n = [&](double v) { return int32_t(std::nearbyint(v)); };
    place = 0;
    if (fields.IsJumpBar(scoreBar)) {
        if (scoreBar == 1 && StrictlyInside(x, y, at.Left, at.Top - h, at.Left + n(30 * s), at.Top)) {
            place = 1;
            // When score bar 1 shows song bar 5, the 4 bars before it are hidden.
            count = songBar - 1;
        } else if (scoreBar != 1 &&
                   StrictlyInside(x, y, at.Left - h / 2, at.Top - h, at.Left + h / 2, at.Top - n(16 * s))) {
            place = 2;
            count = fields.SkippedBarsBefore(scoreBar);
        }
    }
    if (place == 0 && scoreBar == fields.EndScoreBar() &&
        StrictlyInside(x, y, at.Right - n(30 * s), at.Top - h, at.Right, at.Top))
        place = 3;
    if (place == 0)
        return false;
    FHiddenBarsMark = songBar;
    return true;
}

// hit works both ways. Passed false, the point must lie on the marker of a break in the bar.
// Passed true, the place is not tested: a bar with a break returns true and sets hit to false,
// while a bar without one returns true with hit still true, unless it is the first of its line.
bool TScoreEditorBase::BreakMarkerAt(int page, int32_t x, int32_t y, bool &hit)
{
    FHiddenBarsMark = -1;
    TMarkerPlace at;
    if (!score_ || !score_->GlobalGraficList || !MarkerPlaceAt(page, x, y, false, at))
        return false;
    const double s = at.Scale;
    const TGraficCollection &symbols = *score_->GlobalGraficList;
    for (int i = 0; i < symbols.Count(); ++i) {
        const TGraficCharCounter &entry = *symbols.Entry(i);
        if (entry.Tick < at.Bar->StartTick || entry.Tick >= at.Bar->EndTick() || (entry.Char != 160 && entry.Char != 242))
            continue;
        // Tested only when the caller did not vouch for the hit. At scale 0.5 the box is 40 wide
        // and reaches from 33 to 10 above the staff's top.
        if (!hit)
            hit = StrictlyInside(x, y, at.Left, at.Top - int32_t(std::trunc(66 * s)), at.Left + int32_t(std::trunc(80 * s)),
                                 at.Top - int32_t(std::trunc(20 * s)));
        if (hit) {
            hit = false;
            return true;
        }
    }
    return hit && FHit.BarIndex != 0;
}

// The marker is a square of 20 score units at the bar's left edge and the staff's top. Unlike in
// StrictlyInside, its left and top edges count as inside.
bool TScoreEditorBase::BarSettingsMarkerAt(int page, int32_t x, int32_t y)
{
    TMarkerPlace at;
    if (!score_ || !score_->GlobalGraficList || !MarkerPlaceAt(page, x, y, false, at))
        return false;
    const double s = at.Scale;
    const TGraficCollection &symbols = *score_->GlobalGraficList;
    const TPageLineObject &line = geometry_->Line(FHit.Page, FHit.Line);
    const int32_t bottom = geometry_->LineBox(FHit.Page, FHit.Line).Top +
                           int32_t(std::nearbyint((line.Staff(FHit.Staff)->yOffset + 20) * s));
    for (int i = 0; i < symbols.Count(); ++i) {
        const TGraficCharCounter &entry = *symbols.Entry(i);
        if (entry.Char == TGraficCharCounter::BarSettingsChar && entry.Tick >= at.Bar->StartTick &&
            entry.Tick < at.Bar->EndTick() && x >= at.Left && x < at.Left + int32_t(std::nearbyint(20 * s)) &&
            y >= at.Top && y < bottom)
            return true;
    }
    return false;
}

// ---- Bar selection and lyrics ----

int TScoreEditorBase::SelectedStaffCount() const
{
    // A bar selection covers one staff, a system selection all print tracks; in the other select
    // modes there is none.
    if (FScreenSubSelectMode == ssm_Bars)
        return 1;
    if (FScreenSubSelectMode == ssm_SystemBars)
        return score_ && score_->PrintSection ? score_->PrintSection->PrintTrackList->Count() : 0;
    return 0;
}

int32_t TScoreEditorBase::SelectedStaffTrack(int index) const
{
    if ((FScreenSubSelectMode != ssm_Bars && FScreenSubSelectMode != ssm_SystemBars) || !score_ ||
        !score_->PrintSection)
        return -1;
    const TPrintTrackObject *track = score_->PrintSection->PrintTrackList->TrackAt(index);
    return track ? track->TrackNr : -1;
}

void TScoreEditorBase::SetLyricsText(const std::string &text, int32_t caret)
{
    FLyricLines.SplitText(text);
    FLyricLines.SeekToPosition(caret);
    // The current lyric follows the caret at once, so the next note can take it without a call to
    // NextLyric.
    FCurrentLyric = FLyricLines.CurrentText();
}

bool TScoreEditorBase::NextLyric()
{
    // Cleared before the step, so that after the last lyric no old text stays to be placed again.
    FCurrentLyric.clear();
    const TTextItem *next = FLyricLines.Next();
    if (!next)
        return false;
    FCurrentLyric = next->Text;
    return true;
}

void TScoreEditorBase::UndoLyric(std::string &text)
{
    const TTextItem *previous = FLyricLines.Previous();
    // Before the first lyric both the current text and the caller's become empty.
    FCurrentLyric = previous ? previous->Text : std::string();
    text = FCurrentLyric;
}

bool TScoreEditorBase::IsSingleAccordionStaff() const
{
    if (!score_ || !score_->PrintSection || score_->PrintSection->PrintTrackList->Count() != 1)
        return false;
    const TPrintTrackObject &track = *score_->PrintSection->PrintTrackList->Track(0);
    return (track.KeyType == 12 && track.HarmonicaLayout) || track.WithHarmFont;
}

std::unique_ptr<TNotenAttribut> TScoreEditorBase::MakeNoteAttribute(int32_t part) const
{
    // Null means a plain note that needs no attribute. One value other than the default is enough
    // to make it, and it then carries all five.
    if (FGraceKind == 0 && FNoteHead == 0 && FNoteInfo.Voice == 0 && !FNoteInfo.BellowsChange && FNoteInfo.Tab == 0)
        return nullptr;
    auto attribute = std::make_unique<TNotenAttribut>(part);
    attribute->Header = FNoteHead;
    attribute->Vor = FGraceKind;
    attribute->Voice = FNoteInfo.Voice;
    attribute->ChgPress = FNoteInfo.BellowsChange;
    attribute->Tab = FNoteInfo.Tab;
    return attribute;
}

std::unique_ptr<TNotenArtikulationAttribut> TScoreEditorBase::MakeArticulationAttribute(int32_t part) const
{
    if (FArticulation == 0)
        return nullptr;
    return std::make_unique<TNotenArtikulationAttribut>(part, FArticulation);
}

// ---- Queries ----

void TScoreEditorBase::ScoreBarRange(int32_t &from, int32_t &to) const
{
    // Without a field list the two numbers stay song bars, as passed in.
    if (!score_ || !score_->FieldList)
        return;
    from = score_->FieldList->SongBarToScoreBar(from);
    to = score_->FieldList->SongBarToScoreBar(to);
}

int32_t TScoreEditorBase::ScorePositionBar(int32_t songTick) const
{
    if (!song_ || !score_ || !score_->FieldList)
        return 1;
    return score_->FieldList->SongBarToScoreBar(song_->TaktArtList.BarAtTick(songTick));
}

void TScoreEditorBase::ReleaseSelectionLinks()
{
    FSelection.ReleaseNoteLinks();
}

void TScoreEditorBase::ShowValueHint(int x, const std::string &text, int y)
{
    if (!hint_) {
        // Made on first use and then kept; as its Qt parent, the editor deletes it.
        hint_ = new QLabel(this);
        hint_->setAutoFillBackground(true);
        hint_->setBackgroundRole(QPalette::ToolTipBase);
        hint_->setForegroundRole(QPalette::ToolTipText);
        hint_->setFrameShape(QFrame::Box);
        hint_->setMargin(2);
    }
    hint_->setText(QString::fromStdString(text));
    // The size must fit the new text before width() and height() are used to place the label.
    hint_->adjustSize();
    // Beside the pointer, kept inside the editor.
    const int left = std::clamp(x + 6, 0, std::max(0, width() - hint_->width()));
    // The inner max keeps the upper limit from falling below 0 when the label is larger than the
    // editor, which std::clamp does not allow. For the left edge, x 260 in an editor 300 wide with
    // a label of 80 gives 266, held at 220.
    const int top = std::clamp(y - 22, 0, std::max(0, height() - hint_->height()));
    hint_->move(left, top);
    hint_->show();
}

void TScoreEditorBase::HideValueHint()
{
    if (hint_)
        hint_->hide();
}

bool TScoreEditorBase::ValueHintShown() const
{
    // Qt reports a child of a hidden widget as not visible, so this is false while the editor
    // itself is hidden.
    return hint_ && hint_->isVisible();
}

void TScoreEditorBase::AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                                         const TElementGeometry &geometry, int32_t c, int32_t d)
{
    // A slur painted from a marked note: its four points, in score units of
    // the page, and its ticks go to the marked note (the first slur's, or the
    // second's for the part carried into a line).
    (void)value, (void)b;
    auto *item = dynamic_cast<TNoteItem *>(element);
    // The zoom is a divisor further down, so zero is turned away here.
    if (!item || kind != 100 || FSelection.Count() == 0 || !geometry_ || geometry_->PaintZoom() <= 0)
        return;
    TMarkedNotenObj *marked = nullptr, *atTick = nullptr;
    for (int i = 0; i < FSelection.Count(); ++i) {
        if (FSelection.Marked(i)->Kind != mkNote)
            continue;
        auto *note = static_cast<TMarkedNotenObj *>(FSelection.Marked(i));
        // The note item itself is the sure match. A marked note with the same tick and key is only
        // kept in reserve, for when no mark is linked to this item.
        if (note->NoteItem() == item)
            marked = note;
        else if (note->PositionKey == c && note->Key == item->Key)
            atTick = note;
    }
    if (!marked)
        marked = atTick;
    if (!marked)
        return;
    // A nonzero a selects the second half: points 4 to 7 and slur values 2 and 3 instead of 0 to 3
    // and 0 to 1.
    const size_t first = a ? 4 : 0;
    // Points holds x and y in turn, so point k is at 2k and 2k + 1. A coordinate of 300 at zoom
    // 1.5 is stored as 200.
    for (size_t k = 0; k < 4; ++k)
        marked->Points[first + k] = {int32_t(std::nearbyint(geometry.Points[2 * k] / geometry_->PaintZoom())),
                                     int32_t(std::nearbyint(geometry.Points[2 * k + 1] / geometry_->PaintZoom()))};
    marked->SlurValues[first / 2] = c;
    marked->SlurValues[first / 2 + 1] = d;
}

// ---- Staff flags ----

bool TScoreEditorBase::AddStaffFlags(TSongEdit &edit, int printTrack,
                                     const std::function<void(TStaffFlags &)> &change)
{
    if (!song_)
        return false;
    // The flags of the song's own arrangement, not of an editor's copy.
    const TScoreData *score = ArrangementScore(*song_, EditArrangement());
    const TPrintTrackObject *staff = score && score->PrintSection && score->PrintSection->PrintTrackList
                                         ? score->PrintSection->PrintTrackList->TrackAt(printTrack)
                                         : nullptr;
    if (!staff)
        return false;
    // The full set of flags is read, changed by the callback and written back, so flags the
    // callback does not touch keep their values.
    TStaffFlags flags = StaffFlagsOf(*staff);
    change(flags);
    auto record = DoSetStaffFlags(edit.Song(), EditArrangement(), printTrack, flags);
    if (!record)
        return false;
    // The record only joins the edit; committing is left to the caller, so several changes can
    // share one undo step.
    edit.Record().Items.Add(std::move(record));
    return true;
}

void TScoreEditorBase::AddNoteVoiceFlag(TSongEdit &edit, const TScoreHit &hit)
{
    if (FVoice == 0)
        return;
    // Raises only a count of 0, so a staff already set up for voices keeps its setting. The result
    // is ignored: without a staff at the hit nothing is added.
    AddStaffFlags(edit, hit.PrintTrack, [](TStaffFlags &f) {
        if (f.Voices == 0)
            f.Voices = 1;
    });
}

// ---- Audition ----

void TScoreEditorBase::AuditionKey(int32_t track, int key)
{
    // The same key again is silent, so a pointer moving within one key's height does not repeat
    // the note.
    if (key < 0 || key > 127 || key == FLastKey || !song_)
        return;
    FLastKey = key;
    const TInstrLib *library = host_.AuditionLibrary();
    const TTrackHeader *header = song_->Track(track);
    // The device is found through the track's header and the library; if either is missing,
    // nothing sounds.
    const TOutDevice *device = header && library ? header->Device(*library) : nullptr;
    TNotePlayer *player = NotePlayer();
    if (!device || !player)
        return;
    // The engine ends the note itself.
    player->PlayNote(*header, *library, device->DevPort, uint8_t(key), 110, 64, 150);
}

// Finds the writable score behind the read-only score_ by comparing addresses, from index -1
// through the arrangement list. If the edit's song does not hold it, it can still be the editor's
// own score; otherwise the result is null and the caller has nothing to write to.
TScoreData *TScoreEditorBase::EditedScore(TSongEdit &edit) const
{
    for (int32_t i = -1; score_ && i < edit.Song().ArrangeList.Count(); ++i)
        if (TScoreData *written = ArrangementScore(edit.Song(), i); written == score_)
            return written;
    return score_ && OwnScore() == score_ ? OwnScore() : nullptr;
}

