// The insert mode of the score editors: notes and symbols placed by a press,
// followed while the button is held and committed by the release as one
// undo step; what a release off every staff leaves is discarded. Without a
// button the insert feedback follows the pointer.
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "layout/pagelines.h"
#include "layout/barspacing.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/timesigmap.h"

namespace {

constexpr uint32_t FeedbackBlue = 0xFF0000;

bool InsertDrawnOut(uint8_t g)
{
    return g == 156 || g == 161 || g == 162 || (g >= 180 && g <= 209);
}

}  // namespace

TInsertFeedbackTool TScoreEditor::FeedbackTool() const
{
    TInsertFeedbackTool tool;
    tool.WorkMode = FScreenWorkMode;
    tool.SubInsertMode = FScreenSubInsertMode;
    tool.Glyph = FScreenGraficSymbol;
    tool.SymbolParam = FSymbolParam;
    tool.NoteTool = FNoteTool;
    tool.NoteHead = FNoteHead;
    tool.Voice = FVoice;
    tool.Articulation = FArticulation;
    tool.GraceKind = FGraceKind;
    tool.Lyric = FCurrentLyric;
    tool.PresetText = FPendingTextShown;
    tool.PresetFace = "Times New Roman";
    tool.PresetSize = 20;
    tool.Macro = FPendingMacro.get();
    if (const TPrintSectionData *section = Score() ? Score()->PrintSection.get() : nullptr) {
        tool.FingerFace = section->FSetFont.empty() ? tool.FingerFace : section->FSetFont;
        tool.FingerHeight = section->FSetHigh > 0 ? section->FSetHigh : tool.FingerHeight;
        if (FTextKind == tkChords) {
            tool.TextFace = section->CFontName;
            tool.TextHeight = section->CHigh;
            tool.TextStyle = section->CStyle;
        } else if (FTextKind >= tkLyric1 && FTextKind <= tkLyric1 + 4) {
            tool.TextFace = section->GetLyricFontName(FTextKind - 2);
            tool.TextHeight = section->GetLyricFontHeight(FTextKind - 2);
            tool.TextStyle = section->GetLyricFontStyle(FTextKind - 2);
        } else {
            tool.TextFace = section->LFontName;
            tool.TextHeight = section->LHigh;
            tool.TextStyle = section->LStyle;
        }
    }
    if (tool.TextFace.empty())
        tool.TextFace = "Arial";
    if (tool.TextHeight <= 0)
        tool.TextHeight = 40;
    return tool;
}

void TScoreEditor::ShowFeedbackAt(int page, int32_t x, int32_t y, bool show)
{
    std::optional<TScoreOverlay> next;
    if (show && InsertFeedbackShows(FeedbackTool()))
        next = TScoreOverlay{TScoreOverlay::Feedback, page, QRect(x, y, 1, 1), FeedbackBlue};
    if (next == feedback_)
        return;
    feedback_ = next;
    update();
}

bool TScoreEditorBase::BeginInsertAt(int32_t x, int32_t y)
{
    const uint8_t g = FScreenGraficSymbol;
    switch (FScreenSubInsertMode) {
    case sum_GraficSymbole: case sum_GraficInsertSymbole:
        return BeginTrackSymbolAt(x, y, 0);
    case sum_ArrangeSymbole:
        if ((g >= 99 && g <= 107) || (g >= 112 && g <= 114))
            return BeginTrackSymbolAt(x, y, 0);
        // The tool filling bar repeats fills at the release.
        return g != 240 && BeginGlobalSymbolAt(x);
    case sum_FreeTrackText: case sum_MacroGrafic:
        return BeginTrackTextAt(x, y);
    default:   // the free text waits for its dialog; page objects are not placed here
        return false;
    }
}

void TScoreEditorBase::FollowInsertAt(int32_t x, int32_t y, int32_t pressX, int32_t pressY)
{
    if (!FPending.Active())
        return;
    if (FPending.Symbol && InsertDrawnOut(FPending.Symbol->Char)) {
        const uint8_t g = FPending.Symbol->Char;
        // Vertical spans are drawn out downwards.
        StretchPendingSymbol(x, y, g >= 180 && g <= 185 ? y - pressY : x - pressX);
    } else if (FPending.List == TPendingSymbol::GlobalSymbols) {
        BeginGlobalSymbolAt(x);
    } else if (FPending.List == TPendingSymbol::StaffTexts) {
        BeginTrackTextAt(x, y);
    } else {
        BeginTrackSymbolAt(x, y, 0);
    }
}

bool TScoreEditorBase::EndInsertAt(bool onTarget)
{
    if (FScreenSubInsertMode == sum_ArrangeSymbole && FScreenGraficSymbol == 240) {
        // The repeat bars are filled from the hit staff's bar.
        if (!onTarget || !FHit.Found())
            return false;
        const TPageLineObject &line = Geometry()->Line(FHit.Page, FHit.Line);
        FillRepeatBars(line.Bars->Bar(FHit.BarIndex)->StartTick);
        return true;
    }
    if (!FPending.Active())
        return false;
    // What is released beside every staff goes, and a hairpin never drawn out.
    if (!onTarget || (FPending.Symbol && FPending.Symbol->Char == 156 && FPending.Symbol->LengthT <= 0)) {
        DiscardPendingSymbol();
        return false;
    }
    if (FPending.Symbol && FScreenSubInsertMode == sum_ArrangeSymbole) {
        const uint8_t g = FPending.Symbol->Char;
        if (g == 110 || g == 111 || (g >= 112 && g <= 114)) {
            FPending.Symbol->yPos = 60;
            FPending.Symbol->xDelta = 0;
        } else if (!(g >= 99 && g <= 107)) {
            FPending.Symbol->xDelta = 0;
        }
    }
    return CommitPendingSymbol();
}

void TScoreEditorBase::FillRepeatBars(int32_t tick)
{
    TTapeSong *song = Song();
    TScoreData *score = song ? ArrangementScore(*song, EditArrangement()) : nullptr;
    if (!score || !score->GlobalGraficList)
        return;
    // The last bar-repeat sign before the tick.
    const TGraficCollection &symbols = *score->GlobalGraficList;
    const TGraficCharCounter *last = nullptr;
    for (int i = symbols.Count() - 1; i >= 0 && !last; --i)
        if (symbols.Entry(i)->Tick < tick && (symbols.Entry(i)->Char == 110 || symbols.Entry(i)->Char == 111))
            last = symbols.Entry(i);
    if (!last)
        return;
    const int32_t from = song->TaktArtList.BarAtTick(last->Tick), to = song->TaktArtList.BarAtTick(tick);
    if (to < from + 1)
        return;
    TSongEdit edit(*song, 13303);
    for (int32_t bar = from + 1; bar <= to; ++bar) {
        TGraficCharCounter repeat(song->TaktArtList.BarToTick(bar), 60, 43, 111, 0, 0, 0);
        repeat.Width = 10;
        if (auto record = DoSymbolEventEdit(*song, 6, EditArrangement(), nullptr, repeat))
            while (record->Items.Count() > 0)
                edit.Record().Items.Add(record->Items.Extract(0));
    }
    if (!edit.Commit())
        return;
    Relayout();
}

void TScoreEditor::PressInsert(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers)
{
    ForgetSelection();
    ShowFeedbackAt(page, x, y, false);
    if (!LocateStaffAt(page, x, y))
        return;
    if (FScreenSubInsertMode == sum_Noten) {
        int32_t tick = 0;
        int key = -1;
        gesture_.NoteReady = NoteAtHit(x, y, !(modifiers & Qt::ShiftModifier), tick, key);
        gesture_.NoteTick = tick;
        gesture_.NoteKey = key;
        gesture_.NoteHit = FHit;
        ResetAudition();
        if (gesture_.NoteReady) {
            AuditionKey(FHit.Track, key);
            ShowFeedbackAt(page, notePoint_.x(), notePoint_.y(), true);
        }
    } else {
        BeginInsertAt(x, y);
    }
    update();
}

void TScoreEditor::MoveInsert(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers)
{
    const bool hit = page == gesture_.Page && LocateStaffAt(page, x, y);
    if (FScreenSubInsertMode == sum_Noten) {
        int32_t tick = 0;
        int key = -1;
        gesture_.NoteReady = hit && NoteAtHit(x, y, !(modifiers & Qt::ShiftModifier), tick, key);
        if (gesture_.NoteReady) {
            gesture_.NoteTick = tick;
            gesture_.NoteKey = key;
            gesture_.NoteHit = FHit;
            AuditionKey(FHit.Track, key);
            ShowFeedbackAt(page, notePoint_.x(), notePoint_.y(), true);
        } else {
            ShowFeedbackAt(page, x, y, false);
        }
        return;
    }
    if (!FPending.Active() || !hit)
        return;
    FollowInsertAt(x, y, gesture_.PressX, gesture_.PressY);
    update();
}

void TScoreEditor::ReleaseInsert(int page, int32_t x, int32_t y)
{
    const bool onTarget = page == gesture_.Page && LocateStaffAt(page, x, y);
    ShowFeedbackAt(page, x, y, false);
    if (FScreenSubInsertMode == sum_Noten) {
        // The note entered becomes the selection.
        if (onTarget && gesture_.NoteReady &&
            InsertNote(gesture_.NoteHit, gesture_.NoteTick, gesture_.NoteKey, FNoteLength)) {
            ForgetSelection();
            MarkNoteAt(gesture_.NoteHit.Track, gesture_.NoteTick, gesture_.NoteKey);
        }
        gesture_.NoteReady = false;
        return;
    }
    EndInsertAt(onTarget);
}
