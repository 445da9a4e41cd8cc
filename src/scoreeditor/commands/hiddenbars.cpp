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

// The map between shown score bars and song bars, owned by the score. A result that isn't null
// also proves that CommandSong has a song, which the callers rely on when they dereference it.
const TFieldCollection *ShownBars(TScoreEditorBase &editor)
{
    const TScoreData *score = CommandSong(editor) ? CommandScore(editor) : nullptr;
    return score ? score->FieldList.get() : nullptr;
}

// The arrangement's song bars first..last shown or hidden as one step, or
// into the record given.
bool ShowHideBars(TScoreEditorBase &editor, std::unique_ptr<TUndoBasisObject> *into, bool show, int32_t first,
                  int32_t last)
{
    TSongEdit edit(*CommandSong(editor), nullptr);
    std::unique_ptr<TUndoBasisObject> own;
    std::unique_ptr<TUndoBasisObject> &record = into ? *into : own;
    DoShowHideBars(edit.Song(), record, editor.CurrentArrangement(), show, first, last);
    // With a caller's record nothing is committed here. The whole record is counted, so items it
    // held before the call also give true.
    if (into)
        return *into && (*into)->Items.Count() > 0;
    edit.Adopt(std::move(own));
    return edit.Commit();
}

}  // namespace

bool HideSelectedBars(TScoreEditorBase &editor)
{
    const TFieldCollection *fields = ShownBars(editor);
    const TSelectedBarList::TRange range = editor.BarSelectionRange();
    if (!fields || range.First < 0 || range.Last < range.First)
        return false;
    // The selection counts shown bars, while DoShowHideBars gets song bars.
    const int32_t first = fields->ScoreBarToSongBar(range.First);
    const int32_t last = fields->ScoreBarToSongBar(range.Last);
    // Every shown bar hidden would leave no marker to show them again.
    if (first < 0 || last < first || (range.First == 0 && range.Last + 1 >= fields->TotalBars()))
        return false;
    TSongEdit edit(*CommandSong(editor), nullptr);
    std::unique_ptr<TUndoBasisObject> record;
    DoShowHideBars(edit.Song(), record, editor.CurrentArrangement(), false, first, last);
    // The selection goes before the commit, since its bar numbers count shown bars and hiding
    // renumbers them.
    editor.EndSubSelect();
    editor.BarSelection().Clear();
    edit.Adopt(std::move(record));
    return edit.Commit();
}

bool ShowHiddenBars(TScoreEditorBase &editor, int32_t count)
{
    const TFieldCollection *fields = ShownBars(editor);
    const int32_t mark = editor.HiddenBarsMark();
    // The mark is used up on every path, also when the call then fails.
    editor.SetHiddenBarsMark(-1);
    // A count of -1 stands for the whole hidden run; 0 and anything lower than -1 are refused.
    if (!fields || mark < 0 || count == 0 || count < -1)
        return false;
    const int32_t end = fields->EndSongBar();
    int32_t first = 0, last = 0;
    if (mark != end || count == -1) {
        // The run of hidden bars right before the marked bar.
        int32_t shown = 0, bar = mark;
        if (!fields->PrevShownSongBar(shown, bar))
            return false;
        // With shown = 4 and bar = 9 the run is 5..9. A count of 2 shows 5..6, -1 shows all of it,
        // and a count past the run is cut at 9.
        first = shown + 1;
        last = count == -1 ? bar : std::min(bar, shown + count);
    } else {
        // At the end mark a positive count takes bars from the mark onwards: mark 20 and count 4
        // give 20..23.
        first = mark;
        last = mark + count - 1;
    }
    return ShowHideBars(editor, nullptr, true, first, last);
}

bool ShowBarsAfterEnd(TScoreEditorBase &editor, std::unique_ptr<TUndoBasisObject> *record, int32_t count)
{
    const TFieldCollection *fields = ShownBars(editor);
    if (!fields || count <= 0)
        return false;
    const int32_t end = fields->EndSongBar();
    // Both ends are inclusive, hence the - 1.
    return ShowHideBars(editor, record, true, end, end + count - 1);
}

bool AddShownBars(TScoreEditorBase &editor, int32_t from, int32_t to)
{
    if (!ShownBars(editor) || from < 0 || to < from)
        return false;
    // The bars are passed on as they come: unlike in HideSelectedBars, from and to are already
    // song bars.
    return ShowHideBars(editor, nullptr, true, from, to);
}
