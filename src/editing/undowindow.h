#pragma once
// The song window as undo and redo see it, and its two commands: UndoRedo
// takes the newest record of the song's store and runs it, PushUndo commits
// a new record. Both publish the song's change report; the window hears the
// reports of its songs (ListenTo), refreshes the captions and turns the
// refresh bits into the ordered refresh steps it carries out on its views.
// The shell's song window implements the interface; tests use a recording
// one. GUI thread only.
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
struct TUndoBarRange;

// One refresh of a view, in the order the song window carries them out.
enum class TRefreshKind : uint8_t {
    // The tape view.
    TapeRuler,            // bar ruler, master volume, note editor
    TapePartSelection,    // the song's selected parts, the part view
    TapeEventList,        // the selected parts again and the event list
    TapeGlobalCtrl,       // controller roll, karaoke and chord windows, mixer
    TapeTrackRoll,        // track roll and the note editor's part
    TapeAfterPartChange,  // part selection and view, note editor, new staves
    TapeNotePosition,     // note editor to the song position, part view
    TapeMixer,            // mixer values at the play position
    TapeBand,             // band editor
    TapeLineView,         // the score panel's line view
    // The score view.
    ScoreLayoutPass,      // A: the page editor's layout pass (9, 12, 3), B: the refresh bits
    ScoreRelayout,
    ScoreRepaint,         // both score editors repainted
    ScoreRebuild,         // the whole score rebuilt
    ScoreRebuildBars,     // A to B
    // The main window.
    ScoreMenu,            // its score menu rebuilt for the window's song
    SelectArrangement,    // A: the arrangement switched to
};

struct TRefreshStep {
    TRefreshKind Kind;
    int32_t A = 0;
    int32_t B = 0;
    bool operator==(const TRefreshStep &) const = default;
};

// The refresh steps of a bit set: the tape view's (when shown), the score
// view's (when shown) with the bar range, then the main window's.
std::vector<TRefreshStep> RefreshSteps(uint32_t bits, const TUndoBarRange &range, int32_t arrangement,
                                       bool tapeView, bool scoreView);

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
    virtual bool TapeViewShown() = 0;
    virtual bool ScoreViewShown() = 0;

    virtual void ShowCaptions(const TUndoCaptions &captions) = 0;
    // The selections have been cleared; views repaint what showed them.
    virtual void SelectionsHidden() = 0;
    // A Kind 16 record: the play position to return to (the same for undo and redo).
    virtual void ReturnToPosition(int32_t tick) = 0;
    virtual void Refresh(const std::vector<TRefreshStep> &steps) = 0;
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
    void ListenTo(std::initializer_list<TTapeSong *> songs);
    // A change of a song heard: the captions, then the refresh steps of its
    // bits for the views shown.
    virtual void HearChange(const TSongChange &change);

private:
    std::vector<TMarkedList *> marks_;
    std::vector<TSongChangeSubscription> heard_;
};

TUndoCaptions UndoCaptions(TTapeSong *song);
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
// The bits an edit's record gives its views: those of its kinds' appliers.
uint32_t RecordRefreshBits(const TUndoBasisObject &record);
