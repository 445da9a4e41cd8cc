// Line and page breaks put on a bar or taken off it from the bar menu: a
// break is a symbol of the arrangement at the bar's start tick (160 a line
// break, 242 a page break), recorded as one undo step; the editors lay the
// score out again from its change report.
#include "scoreeditor/page/scoreeditor.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/scoresymbols.h"
#include "editing/undorecords.h"
#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

namespace {

// The hit bar of the pages; nullptr without one.
const TBarInfoObject *BreakHitBar(const TScorePages *pages, const TScoreHit &hit)
{
    if (!pages || !hit.Found() || hit.Page > pages->PageCount() || hit.Line < 0 ||
        hit.Line >= pages->LineCount(hit.Page))
        return nullptr;
    const TPageLineObject &line = pages->Line(hit.Page, hit.Line);
    if (!line.Bars || hit.BarIndex < 0 || hit.BarIndex >= line.Bars->Count())
        return nullptr;
    return line.Bars->Bar(hit.BarIndex);
}

}  // namespace

bool TScoreEditorBase::InsertBreak(uint8_t glyph)
{
    const TBarInfoObject *bar = RefreshHit() ? BreakHitBar(pages_.get(), FHit) : nullptr;
    if (!bar || !song_ || !score_ || !score_->GlobalGraficList)
        return false;
    // The same break in the bar already: nothing.
    const TGraficCollection &symbols = *score_->GlobalGraficList;
    for (int i = 0; i < symbols.Count(); ++i)
        if (const auto *entry = dynamic_cast<const TGraficCharCounter *>(symbols.Item(i));
            entry && entry->Char == glyph && entry->Tick >= bar->StartTick && entry->Tick < bar->EndTick())
            return false;
    const TGraficCharCounter symbol(bar->StartTick, 0, 43, glyph, 0, 0, 0);
    TSongEdit edit(*song_, nullptr);
    edit.Adopt(DoSymbolEventEdit(edit.Song(), eaInsertSymbol, CurrentArrangement(), nullptr, symbol));
    return edit.Commit();
}

bool TScoreEditorBase::RemoveBreak()
{
    const TBarInfoObject *bar = RefreshHit() ? BreakHitBar(pages_.get(), FHit) : nullptr;
    if (!bar || !song_ || !score_ || !score_->GlobalGraficList)
        return false;
    const TGraficCollection &symbols = *score_->GlobalGraficList;
    for (int i = 0; i < symbols.Count(); ++i) {
        const auto *entry = dynamic_cast<const TGraficCharCounter *>(symbols.Item(i));
        if (!entry || entry->Tick < bar->StartTick || entry->Tick >= bar->EndTick() ||
            (entry->Char != 160 && entry->Char != 242))
            continue;
        TSongEdit edit(*song_, nullptr);
        edit.Adopt(DoSymbolEventEdit(edit.Song(), eaDeleteSymbol, CurrentArrangement(), nullptr, *entry));
        return edit.Commit();
    }
    return false;
}
