// The page editor's insert feedback: what a click of the current tool would
// insert follows the pointer over the staves; and the bar-repeat tool's
// filling of the bars up to a tick.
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

// Gathers the current tool's settings into one value, keeps a single feedback overlay that is
// repainted only when it changes, and writes runs of bar-repeat signs as one undoable edit.
// ShowFeedbackAt takes a new snapshot from FeedbackTool on each showing call and lets
// InsertFeedbackShows decide from it. FillRepeatBars is independent of both: it reads the score's
// global symbols and lays the score out again only after its edit commits.
constexpr uint32_t FeedbackBlue = 0xFF0000;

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
        // An empty font name or a height of zero or less in the print section leaves the tool's
        // default in force.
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
    // Checked with or without a print section, so the tool leaves here with a named face and a
    // positive height.
    if (tool.TextFace.empty())
        tool.TextFace = "Arial";
    if (tool.TextHeight <= 0)
        tool.TextHeight = 40;
    return tool;
}

void TScoreEditor::ShowFeedbackAt(int page, int32_t x, int32_t y, bool show)
{
    // Stays empty when hiding or when the tool shows nothing, so the assignment below also clears
    // an earlier overlay.
    std::optional<TScoreOverlay> next;
    if (show && InsertFeedbackShows(FeedbackTool()))
        next = TScoreOverlay{TScoreOverlay::Feedback, page, QRect(x, y, 1, 1), FeedbackBlue};
    // A pointer event at the same pixel of the same page changes nothing and costs no repaint.
    if (next == feedback_)
        return;
    feedback_ = next;
    update();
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
    // Walks backwards and stops at the first match. A sign exactly at the tick does not count.
    for (int i = symbols.Count() - 1; i >= 0 && !last; --i)
        if (symbols.Entry(i)->Tick < tick && (symbols.Entry(i)->Char == 110 || symbols.Entry(i)->Char == 111))
            last = symbols.Entry(i);
    if (!last)
        return;
    // The bar holding the tick is filled too: a sign in bar 5 and a tick in bar 8 fill bars 6, 7
    // and 8. A tick in the sign's own bar fills nothing.
    const int32_t from = song->TaktArtList.BarAtTick(last->Tick), to = song->TaktArtList.BarAtTick(tick);
    if (to < from + 1)
        return;
    TSongEdit edit(*song, 13303);
    for (int32_t bar = from + 1; bar <= to; ++bar) {
        TGraficCharCounter repeat(song->TaktArtList.BarToTick(bar), 60, 43, 111, 0, 0, 0);
        repeat.Width = 10;
        // Each bar yields its own record, or none. Its items move over from the front, which keeps
        // their order and lets one undo step cover all the bars.
        if (auto record = DoSymbolEventEdit(*song, 6, EditArrangement(), nullptr, repeat))
            while (record->Items.Count() > 0)
                edit.Record().Items.Add(record->Items.Extract(0));
    }
    if (!edit.Commit())
        return;
    Relayout();
}
