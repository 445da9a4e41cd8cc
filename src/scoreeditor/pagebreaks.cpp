// Line and page breaks put on a bar or taken off it from the bar menu: a
// break is a symbol of the arrangement at the bar's start tick (160 a line
// break, 242 a page break), recorded as one undo step.
#include "scoreeditor/scoreeditor.h"

#include "document/song.h"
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
    auto record = DoSymbolEventEdit(*song_, 6, CurrentArrangement(), nullptr, symbol);
    if (!record)
        return false;
    host_.PushUndo(std::move(record));
    Relayout();
    return true;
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
        auto record = DoSymbolEventEdit(*song_, 7, CurrentArrangement(), nullptr, *entry);
        if (!record)
            return false;
        host_.PushUndo(std::move(record));
        Relayout();
        return true;
    }
    return false;
}

void TScoreEditor::FillRepeatBars(int32_t tick)
{
    TTapeSong *song = Song();
    if (!song || !Score() || !Score()->GlobalGraficList)
        return;
    // The last bar repeat before the tick fills every bar after its own up to the tick's.
    const TGraficCollection &symbols = *Score()->GlobalGraficList;
    const TGraficCharCounter *repeat = nullptr;
    for (int i = symbols.Count() - 1; i >= 0 && !repeat; --i)
        if (const auto *entry = dynamic_cast<const TGraficCharCounter *>(symbols.Item(i));
            entry && entry->Tick < tick && (entry->Char == 110 || entry->Char == 111))
            repeat = entry;
    if (!repeat)
        return;
    const int32_t n = song->TaktArtList.BarAtTick(tick), b = song->TaktArtList.BarAtTick(repeat->Tick);
    if (n < b + 1)
        return;
    auto step = NewCompound(13303);
    for (int32_t c = b + 1; c <= n; ++c) {
        const TGraficCharCounter filled(song->TaktArtList.BarToTick(c), 60, 43, 111, 0, 0, 0);
        auto record = DoSymbolEventEdit(*song, 6, arrangement_, nullptr, filled);
        while (record && record->Items.Count() > 0)
            step->Items.Add(record->Items.Extract(0));
    }
    if (step->Items.Count() == 0)
        return;
    host_.PushUndo(std::move(step));
    Relayout();
}
