// The bar-repeat tool's command: the bars after the last bar-repeat sign
// before a tick, up to the tick's bar, filled with bar-repeat signs as one
// undo step.
#include "document/song.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/timesigmap.h"

void TScoreEditorBase::FillRepeatBars(int32_t tick)
{
    const TTapeSong *song = Song();
    const TScoreData *score = song ? ArrangementScore(*song, EditArrangement()) : nullptr;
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
    TSongEdit edit(*song, ucEditScore);
    for (int32_t bar = from + 1; bar <= to; ++bar) {
        TGraficCharCounter repeat(song->TaktArtList.BarToTick(bar), 60, 43, 111, 0, 0, 0);
        repeat.Width = 10;
        if (auto record = DoSymbolEventEdit(edit.Song(), eaInsertSymbol, EditArrangement(), nullptr, repeat))
            while (record->Items.Count() > 0)
                edit.Record().Items.Add(record->Items.Extract(0));
    }
    edit.Commit();
}
