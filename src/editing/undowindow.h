#pragma once
// The song window as undo and redo see it, and its two commands: UndoRedo
// takes the newest record of the song's store and runs it, PushUndo commits
// a new record. Both publish the song's change report; the window hears the
// reports of its songs (ListenTo) and shows the undo captions, while every
// view hears the report itself. The shell's song window implements the
// interface; tests use a recording one. GUI thread only.
#include "document/songchange.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TEditSender;
class TMarkedList;
class TTapeSong;
class TUndoBasisObject;

// The captions of the undo and redo commands: prefix (text 1101 or 1102)
// and the newest record's description, or the prefix alone when disabled.
struct TUndoCaptions {
    bool UndoEnabled = false;
    std::string Undo;
    bool RedoEnabled = false;
    std::string Redo;
    bool operator==(const TUndoCaptions &) const = default;
};

class TUndoWindow {
public:
    virtual ~TUndoWindow();

    // The song the window shows; null when none.
    virtual TTapeSong *WindowSong() = 0;
    // The song whose store undo and redo take records from: the style
    // maker's song while it is open, else the window's.
    virtual TTapeSong *UndoSong() { return WindowSong(); }
    // Playing or recording: undo and redo do nothing.
    virtual bool Playing() = 0;

    virtual void ShowCaptions(const TUndoCaptions &captions) = 0;
    // The selections have been cleared; views repaint what showed them.
    virtual void SelectionsHidden() = 0;
    // A Kind 16 record: the play position to return to (the same for undo and redo).
    virtual void ReturnToPosition(int32_t tick) = 0;
    // A record could not be applied; it stays where it was.
    virtual void ShowError(const std::string &text) = 0;
    // What undo and redo send (a tempo put back); null sends nothing.
    virtual TEditSender *Sender() { return nullptr; }

    // Editors that keep marks register their lists; undo and redo clear
    // them, and the window song's own, before a record runs.
    void RegisterMarks(TMarkedList &list);
    void UnregisterMarks(TMarkedList &list);
    void HideSelections();

    // Hears the change reports of the songs given (nulls and repeats
    // skipped), instead of those heard so far.
    void ListenTo(std::initializer_list<const TTapeSong *> songs);
    // A change of a song heard: the captions.
    virtual void HearChange(const TSongChange &change);

private:
    std::vector<TMarkedList *> marks_;
    std::vector<TSongChangeSubscription> heard_;
};

TUndoCaptions UndoCaptions(const TTapeSong *song);
// The captions of the undo song's store (the style maker's while it runs).
void RefreshCaptions(TUndoWindow &window);

// The song window's undo (true) or redo (false): nothing while playing;
// otherwise the newest record of the undo song's list runs. A record that
// throws is rolled back and put back in its list, and the error is shown.
// True when a record was applied.
bool UndoRedo(TUndoWindow &window, bool undo);

// Commits the record of an edit already applied: onto the store of the song
// it names, else of the undo song (a record never outlives its song); the
// song publishes the change.
void PushUndo(TUndoWindow &window, std::unique_ptr<TUndoBasisObject> record);
