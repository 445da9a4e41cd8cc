#pragma once
// The tape view as its panels see it: whatever one panel does that others
// must see (positions, the current part, track commands) goes through this
// interface, and the tape view fans it out. Edits are committed on the song
// (editing/songedit.h); every panel rebuilds from the song's change report.
// The song window's tape view implements it; tests use recording ones.
#include "editing/tape/tapeedits.h"

#include <cstdint>
#include <memory>
#include <vector>

class TInstrLib;
class TMetaStrCounter;
class TPart;
class TUndoBasisObject;

// The panel numbers of the tape view, also passed as the caller kind of a
// change (a refresh skips the panel that made it).
enum TPanelNumber : uint8_t {
    tpNone = 0,
    tpArrangement = 3,
    tpEventList = 5,
    tpGlobalCtrl = 6,
    tpNoteEditor = 8,
    tpBand = 14,
    tpScore = 15,
};

// The kinds of the lower split panel.
enum TSplitKind : uint8_t {
    skGlobalCtrl = 0,
    skNoteEditor = 1,
    skNoteEditor2 = 2,   // stored by older songs
    skScore = 3,
    skScore4 = 4,        // stored by older songs; opens the note editor
    skBand = 5,
};

// Kinds 1, 2 and 4 show the note editor.
inline bool NoteEditorSplit(uint8_t kind)
{
    return kind == skNoteEditor || kind == skNoteEditor2 || kind == skScore4;
}

// The meta-text edit operations.
enum TMetaTextOp : uint8_t { mtInsert = 1, mtDelete = 2, mtChangeText = 3, mtMove = 4 };


class TTapeForm {
public:
    virtual ~TTapeForm();

    // ---- Panels ----
    virtual void SetActivePanel(uint8_t panel) = 0;
    virtual uint8_t ActivePanel() const = 0;
    virtual void ShowSplitView(uint8_t kind) = 0;
    virtual void OpenSplitView(bool relayout) = 0;
    virtual void CloseSplitView(bool relayout) = 0;
    virtual void ShowEventList(bool relayout, bool activate) = 0;
    virtual void HideEventList(bool relayout) = 0;
    virtual void OpenPartInEditor(int track, const TPart *part) = 0;

    // ---- Positions ----
    virtual bool IsPlaying() const = 0;
    virtual int32_t GetPlayPosition() const = 0;
    virtual void SetPositionAll(int32_t tick) = 0;
    virtual void SetLocatorsFromSequencer(int32_t loopStart, int32_t loopEnd) = 0;
    // The main window's Play.
    virtual void PressPlay() = 0;

    // ---- The current part and track ----
    virtual void SetCurrentPart(int track, const TPart *part) = 0;
    virtual void SetCurrentTrack(int track) = 0;
    // The score panel, when shown, shows the bar (from 0) in its line.
    virtual void ShowBarInScore(int32_t) {}
    virtual void ReopenCurrentPart() = 0;
    virtual void NotifyPartChanged(const TPart *part, int track, int kind) = 0;

    // ---- What follows the arrangement ----
    virtual void SetGlobalCtrlZoom(double ticksPerPixel) = 0;
    virtual void SetGlobalCtrlStartBar(int32_t bar) = 0;

    // ---- Edits with undo ----
    // A marker or other meta text of the song (part none) or of a part.
    virtual void DoMetaTextEdit(uint8_t op, uint8_t caller, std::unique_ptr<TMetaStrCounter> entry,
                                const TMetaStrCounter *old, TPart *part, bool refresh) = 0;
    virtual void DoTempoListEdit(int mode, std::vector<TTempoItem> &items) = 0;
    // The controller's value for the track at the play position, one undo
    // step of the song window (the mixer).
    virtual void SetTrackController(int, int, int) {}
    virtual void TrackCommand(uint8_t command, int track, bool refresh) = 0;
    virtual void UndoRedo(bool undo) = 0;

    // ---- The band panel's requests ----
    // The band panel generates its accompaniment unless the song is playing
    // (false then, nothing generated).
    virtual bool RegenerateBand() { return false; }
    // The band's loop range of the play block played (on) or not.
    virtual void SetBandLoop(bool) {}

    // ---- The note editor's requests ----
    // The library the tracks' instruments resolve in (none: no auditions).
    virtual const TInstrLib *Library() const { return nullptr; }
    virtual void GotoPosition(int32_t) {}
    virtual void SetLocatorsFromEditor(int32_t, int32_t) {}
    virtual void SelectPartFromEditor(int, const TPart *) {}
    virtual void DeselectPartFromEditor(int, const TPart *) {}
    // 0 switches step recording off.
    virtual void SetStepRecording(int) {}

    // ---- The event list's requests ----
    // The note editor shows the song's marks again.
    virtual void ShowEditorSelections() {}
    // The event list follows the song's marks.
    virtual void SelectMarkedEvents() {}
};
