// The page editor's insert feedback: what a click of the current tool would
// insert follows the pointer over the staves.
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/scoreeditor.h"

namespace {

// Blue sits in the high byte here; read as 0xRRGGBB the same value would be red.
constexpr uint32_t FeedbackBlue = 0xFF0000;

}  // namespace

// Takes a fresh snapshot of the tool state on each call. Macro is a borrowed pointer from
// FPendingMacro, so the result must not outlive the macro held there.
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
        // An empty face or a height of 0 or less in the print section keeps the value the tool was
        // constructed with.
        tool.FingerFace = section->FSetFont.empty() ? tool.FingerFace : section->FSetFont;
        tool.FingerHeight = section->FSetHigh > 0 ? section->FSetHigh : tool.FingerHeight;
        if (FTextKind == tkChords) {
            tool.TextFace = section->CFontName;
            tool.TextHeight = section->CHigh;
            tool.TextStyle = section->CStyle;
        } else if (FTextKind >= tkLyric1 && FTextKind <= tkLyric1 + 4) {
            // The lyric getters count from the text kind less 2, so all three calls must use the
            // same offset.
            tool.TextFace = section->GetLyricFontName(FTextKind - 2);
            tool.TextHeight = section->GetLyricFontHeight(FTextKind - 2);
            tool.TextStyle = section->GetLyricFontStyle(FTextKind - 2);
        } else {
            tool.TextFace = section->LFontName;
            tool.TextHeight = section->LHigh;
            tool.TextStyle = section->LStyle;
        }
    }
    // Also reached without a score or print section, when no branch above has set the text font.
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
    // Pointer moves that change nothing end here, without a repaint; hiding twice compares two
    // empty optionals.
    if (next == feedback_)
        return;
    feedback_ = next;
    update();
}
