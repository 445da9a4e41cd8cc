// Bars of the editor's arrangement hidden and shown again, each as one undo
// step; the editor lays its pages out anew.
#include "scoreeditor/commands/scorecommands.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"

#include <algorithm>

namespace {

TFieldCollection *ShownBars(TScoreEditorBase &editor)
{
    TScoreData *score = CommandSong(editor) ? CommandScore(editor) : nullptr;
    return score ? score->FieldList.get() : nullptr;
}

bool PushShownBars(TScoreEditorBase &editor, std::unique_ptr<TUndoBasisObject> record)
{
    return TSongEdit(*CommandSong(editor), std::move(record)).Commit();
}

}  // namespace

bool HideSelectedBars(TScoreEditorBase &editor)
{
    TFieldCollection *fields = ShownBars(editor);
    const TSelectedBarList::TRange range = editor.BarSelectionRange();
    if (!fields || range.First < 0 || range.Last < range.First)
        return false;
    const int32_t first = fields->ScoreBarToSongBar(range.First);
    const int32_t last = fields->ScoreBarToSongBar(range.Last);
    // Every shown bar hidden would leave no marker to show them again.
    if (first < 0 || last < first || (range.First == 0 && range.Last + 1 >= fields->TotalBars()))
        return false;
    std::unique_ptr<TUndoBasisObject> record;
    DoShowHideBars(*CommandSong(editor), record, editor.CurrentArrangement(), false, first, last);
    editor.EndSubSelect();
    editor.BarSelection().Clear();
    return PushShownBars(editor, std::move(record));
}

bool ShowHiddenBars(TScoreEditorBase &editor, int32_t count)
{
    TFieldCollection *fields = ShownBars(editor);
    const int32_t mark = editor.HiddenBarsMark();
    editor.SetHiddenBarsMark(-1);
    if (!fields || mark < 0 || count == 0 || count < -1)
        return false;
    const int32_t end = fields->EndSongBar();
    int32_t first = 0, last = 0;
    if (mark != end || count == -1) {
        // The run of hidden bars right before the marked bar.
        int32_t shown = 0, bar = mark;
        if (!fields->PrevShownSongBar(shown, bar))
            return false;
        first = shown + 1;
        last = count == -1 ? bar : std::min(bar, shown + count);
    } else {
        first = mark;
        last = mark + count - 1;
    }
    std::unique_ptr<TUndoBasisObject> record;
    DoShowHideBars(*CommandSong(editor), record, editor.CurrentArrangement(), true, first, last);
    return PushShownBars(editor, std::move(record));
}

bool ShowBarsAfterEnd(TScoreEditorBase &editor, std::unique_ptr<TUndoBasisObject> *record, int32_t count)
{
    TFieldCollection *fields = ShownBars(editor);
    if (!fields || count <= 0)
        return false;
    const int32_t end = fields->EndSongBar();
    std::unique_ptr<TUndoBasisObject> own;
    std::unique_ptr<TUndoBasisObject> &target = record ? *record : own;
    DoShowHideBars(*CommandSong(editor), target, editor.CurrentArrangement(), true, end, end + count - 1);
    if (record)
        return *record && (*record)->Items.Count() > 0;
    return PushShownBars(editor, std::move(own));
}

bool AddShownBars(TScoreEditorBase &editor, int32_t from, int32_t to)
{
    if (!ShownBars(editor) || from < 0 || to < from)
        return false;
    std::unique_ptr<TUndoBasisObject> record;
    DoShowHideBars(*CommandSong(editor), record, editor.CurrentArrangement(), true, from, to);
    return PushShownBars(editor, std::move(record));
}
