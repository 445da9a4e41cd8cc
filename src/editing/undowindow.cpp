/*
 * Runs undo and redo for the song window and keeps its captions in step with the undo store.
 * UndoRedo pops a record, clears the selections, applies the record and publishes the change; if
 * applying throws a standard exception, the record goes back to its list. PushUndo hands a new
 * record to a TSongEdit to commit. Changes published by the songs given to ListenTo arrive in
 * HearChange, which refreshes the captions.
 */
#include "editing/undowindow.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"
#include "foundation/translate.h"
#include "song/document/undostore.h"

#include <algorithm>
#include <exception>

namespace undowindow {

constexpr int32_t UndoPrefixText = 1101;
constexpr int32_t RedoPrefixText = 1102;

std::string Caption(int32_t prefixText, const TWoxList *list)
{
    std::string caption = Translate(prefixText, ".E.");
    if (list && list->Count() > 0)
        caption += list->ItemAs<TUndoBasisObject>(0)->Description;
    return caption;
}

// The mirror of a pop: the record goes back to the list it came from.
void PutBack(TUndoContainer &store, bool undo)
{
    // PopUndo has already moved the record to the redo list, so a failed undo is reversed by
    // PopRedo, and a failed redo by PopUndo.
    if (undo)
        store.PopRedo();
    else
        store.PopUndo();
}

}   // namespace undowindow

using namespace undowindow;

TUndoWindow::~TUndoWindow() = default;

void TUndoWindow::RegisterMarks(TMarkedList &list)
{
    // A list is kept once however often it is registered. The window stores bare pointers, so a
    // list must be unregistered before it is destroyed.
    if (std::find(marks_.begin(), marks_.end(), &list) == marks_.end())
        marks_.push_back(&list);
}

void TUndoWindow::UnregisterMarks(TMarkedList &list)
{
    marks_.erase(std::remove(marks_.begin(), marks_.end(), &list), marks_.end());
}

void TUndoWindow::ListenTo(std::initializer_list<const TTapeSong *> songs)
{
    heard_.clear();
    std::vector<const TTapeSong *> seen;
    for (const TTapeSong *song : songs) {
        // The window song and the undo song may be the same; a second subscription would refresh
        // the captions twice per change.
        if (!song || std::find(seen.begin(), seen.end(), song) != seen.end())
            continue;
        seen.push_back(song);
        heard_.push_back(song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); }));
    }
}

void TUndoWindow::HearChange(const TSongChange &)
{
    RefreshCaptions(*this);
}

void TUndoWindow::HideSelections()
{
    for (TMarkedList *list : marks_)
        list->UnmarkAll();
    if (TTapeSong *song = WindowSong())
        song->MarkedList.UnmarkAll();
    SelectionsHidden();
}

TUndoCaptions UndoCaptions(const TTapeSong *song)
{
    TUndoCaptions captions;
    const TUndoContainer *store = song ? &song->UndoStore : nullptr;
    captions.UndoEnabled = store && store->CanUndo();
    captions.RedoEnabled = store && store->CanRedo();
    captions.Undo = Caption(UndoPrefixText, store ? &store->UndoList() : nullptr);
    captions.Redo = Caption(RedoPrefixText, store ? &store->RedoList() : nullptr);
    return captions;
}

void RefreshCaptions(TUndoWindow &window)
{
    // The captions describe the store undo and redo take their records from.
    window.ShowCaptions(UndoCaptions(window.UndoSong()));
}

bool UndoRedo(TUndoWindow &window, bool undo)
{
    if (window.Playing())
        return false;
    TTapeSong *source = window.UndoSong();
    TUndoBasisObject *record = nullptr;
    if (source)
        record = undo ? source->UndoStore.PopUndo() : source->UndoStore.PopRedo();
    RefreshCaptions(window);
    if (!record)
        return false;
    window.HideSelections();
    TTapeSong *windowSong = window.WindowSong();
    // The record's own song wins over the one whose store held it.
    TTapeSong &target = record->Song ? *record->Song : *source;
    TUndoOutcome outcome;
    try {
        outcome = ApplyUndoRecord(*record, target, windowSong ? *windowSong : target, undo,
                                  [&](TUndoTaktObject &position) { window.ReturnToPosition(position.Ticks); },
                                  window.Sender());
    } catch (const std::exception &error) {
        // Goes back to the source's store, which may not be the target's, and before the refresh,
        // so that the captions show the record in its old list again.
        PutBack(source->UndoStore, undo);
        RefreshCaptions(window);
        window.ShowError(error.what());
        return false;
    }
    target.Modified = true;
    // The window song's bar range, as the record's bars stand in the song it shows.
    target.Changes.Publish(ChangeOfUndo(target, *record, outcome, undo));
    return true;
}

void PushUndo(TUndoWindow &window, std::unique_ptr<TUndoBasisObject> record)
{
    if (!record)
        return;
    // Read before the record is moved into the edit below, which leaves the pointer null.
    TTapeSong *target = record->Song ? record->Song : window.UndoSong();
    if (!target)
        return;
    TSongEdit edit(*target, std::move(record));
    if (!edit.Commit())
        RefreshCaptions(window);
}
