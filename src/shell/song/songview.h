#pragma once
// The view a song window shows: the tape view (kind 2) or the score view
// (kind 3). The song window forwards the main window's commands to it and
// asks it what the menus show; each view answers what it has and keeps the
// defaults for the rest. Views are made by the factories their own code
// registers; while no factory is registered for a kind, a song window shows
// no view of that kind and every forwarder gives its default.
#include "editing/undowindow.h"

#include <qnamespace.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class TNoteMsg;
class QWheelEvent;
class QWidget;
class TTapeSong;
class TWOX_Canvas;
class TSongForm;
class TPart;
class TScoreData;

// A score's selected bars: bars counted from 0 (First -1: none), staff mode
// 1 one staff, 2 several, the first and last staff as indexes of the
// print-track list (-1 none).
struct TScoreBarRange {
    int32_t First = -1, Last = -1;
    int StaffMode = 0;
    int32_t FirstStaff = -1, LastStaff = -1;
};

// What playing and recording take from a view: the tape view's locators
// (-1 none) and repeat count, its current track and part, and whether the
// note editor is open and whether it is the active panel.
struct TViewPlayInfo {
    int32_t LoopStart = -1;
    int32_t LoopEnd = -1;
    int32_t LoopCount = 0;
    int CurrentTrack = -1;
    const TPart *CurrentPart = nullptr;
    bool NoteEditorShown = false;
    bool NoteEditorActive = false;
};

// Active panels of the tape view; the score view counts as ScorePanelKind.
enum TActivePanel : int {
    apNone = 0,
    apArrangement = 3,
    apScoreView = 4,
    apEventList = 5,
    apGlobalCtrl = 6,
    apNoteEditor = 8,
    apBand = 14,
    apScorePanel = 15,
};

// What a view is entering text in, if anything: the hot keys then reach it
// as plain keys (Enter finishes the text).
enum class TTextEntry : uint8_t {
    None,
    ScoreEditor,   // the score view's editor
    BandEditor,    // the tape view's band editor
    ScorePanel,    // the tape view's score panel
    EventList,     // an edit of the tape view's event list has the focus
};

class TSongView {
public:
    virtual ~TSongView();

    virtual QWidget *Widget() = 0;
    // 2 tape view, 3 score view.
    virtual int Kind() const = 0;

    // ---- State kept in the song ----
    virtual void RestoreViewState() {}
    virtual void StoreViewState() {}
    virtual void StoreToolState() {}
    virtual void TranslateCaptions() {}
    virtual void ApplyOptions() {}

    // ---- Menus ----
    virtual int ActivePanel() const { return Kind() == 3 ? apScoreView : apNone; }
    // The bar selection: severalStaves, hasBars; true for a selection of the whole system.
    virtual bool BarSelection(bool &hasBars, bool &severalStaves) const
    {
        hasBars = severalStaves = false;
        return false;
    }
    // Score view: the full score is shown, a staff is selected and the selection covers several staves.
    virtual bool FullScoreStaffSelection() const { return false; }
    virtual bool IsPageEditor() const { return false; }
    // Score view mode: 3 tape-panel mode, 4 page editor, 6 line editor.
    virtual int ScoreMode() const { return 0; }
    virtual bool BandSplitOpen() const { return false; }
    virtual bool BandPanelActive() const { return false; }
    // The tape view's loop range (ticks); false without one.
    virtual bool LoopRange(int32_t &start, int32_t &end) const { (void)start, (void)end; return false; }
    // The selected bars of the score view, or of the tape view's score panel.
    virtual TScoreBarRange ScoreBars() const { return {}; }
    // The score the view shows and its arrangement (-1 none); null: the song's main score.
    virtual TScoreData *ShownScore(int &arrangement) const { arrangement = -1; return nullptr; }
    // The band panel's selected bars: the first (from 1) and their count; false without.
    virtual bool BandSelection(int32_t &firstBar, int32_t &count) const { (void)firstBar, (void)count; return false; }

    // ---- Position, transport and meters ----
    virtual void SetPosition(int32_t tick, bool playing, bool seek) { (void)tick, (void)playing, (void)seek; }
    // The first tick the view shows where it is scrolled to; -1 when a
    // position of -1 keeps the view where it is anyway.
    virtual int32_t FirstShownTick() const { return -1; }
    virtual void DecayMeters() {}
    virtual void ClearMeters() {}
    virtual void ShowInputActivity(int level) { (void)level; }
    virtual void DrainActivityRing() {}
    virtual void SetLoop(int32_t start, int32_t end, int32_t repeats) { (void)start, (void)end, (void)repeats; }
    virtual TViewPlayInfo PlayInfo() const { return {}; }
    virtual void ActivateArrangement() {}

    // ---- Tracks ----
    virtual void RefreshTrackVolume(int track) { (void)track; }
    // The mixer shows a controller value the engine played on the track.
    virtual void RefreshMixerController(int track, int value) { (void)track, (void)value; }
    virtual void SelectTrackInSequencer(int track) { (void)track; }
    virtual void ShowArrangementTools(bool shown) { (void)shown; }
    virtual void ShowToolPanel(bool top, bool shown) { (void)top, (void)shown; }

    // ---- Score ----
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ZoomInMenu() {}
    virtual void ZoomOutMenu() {}
    virtual int PrintPageCount() const { return 0; }
    virtual bool PrintFlag() const { return true; }
    virtual void PrintPage(TWOX_Canvas &canvas, int page) { (void)canvas, (void)page; }
    virtual void SelectScoreArrangement(int index) { (void)index; }
    // The score options dialog of the shown arrangement on the page.
    virtual void ShowScoreOptions(int page) { (void)page; }
    // The layout change dialog on the shown arrangement.
    virtual void ChangeLayout() {}
    virtual int CurrentArrangement() const { return -1; }
    virtual std::string ScoreTitleText() const { return {}; }
    virtual bool ScoreFlag() const { return false; }
    virtual int AddArrangementFromText(const std::string &name) { (void)name; return 2; }
    // True when an arrangement was made from the preset.
    virtual bool NewArrangement(int presetIndex) { (void)presetIndex; return false; }
    virtual void ScoreStepCommand(int code) { (void)code; }
    // The keys (pitch, velocity, bellows 0 push, tab row) as a chord from start
    // to end on the line editor's current staff: its track and part, the new
    // notes and those they replace (part-relative). False without a line editor.
    virtual bool BuildChordNotes(const std::vector<std::array<uint8_t, 4>> &keys, int32_t start, int32_t end,
                                 int &track, const TPart *&part, std::vector<std::unique_ptr<TNoteMsg>> &notes,
                                 std::vector<std::unique_ptr<TNoteMsg>> &replaced)
    {
        (void)keys, (void)start, (void)end, (void)track, (void)part, (void)notes, (void)replaced;
        return false;
    }
    virtual void ScoreStepInputEnded() {}

    // ---- Keys and the wheel ----
    virtual TTextEntry TextEntry() const { return TTextEntry::None; }
    virtual void FinishTextEntry() {}
    // The view's own look at a pressed key (virtual key code) and its hot-key
    // index before the window acts on it: the index, or 48 when the view
    // consumed the key (the score editor's); the index unchanged by default.
    virtual int MapHotKey(uint16_t key, int index) { (void)key; return index; }
    virtual void KeyDown(QKeyEvent &event) { (void)event; }
    // A release ends what its press began (a held modifier); it runs no command.
    virtual void KeyUp(QKeyEvent &event) { (void)event; }
    // A hot-key index the song window does not handle itself; false when the
    // view has no command for it now (the key then goes to the focus widget).
    virtual bool StepCommand(int index, Qt::KeyboardModifiers modifiers) { (void)index, (void)modifiers; return false; }
    // A note value (1..15) chosen without step input.
    virtual void SelectNoteValue(int value) { (void)value; }
    // A note value entered: the score view's step command, the tape view's step position.
    virtual void StepNote(int32_t length, int value, bool explicitly) { (void)length, (void)value, (void)explicitly; }
    // A key of the engine's step input (packed short message) with the step mode (bit 0 recording).
    virtual void StepKey(uint32_t packed, uint8_t stepMode) { (void)packed, (void)stepMode; }
    virtual void MouseWheel(QWheelEvent &event) { (void)event; }

    // ---- Undo ----
    virtual void HideSelection() {}
    // The score view's pages painted again (what draws over them changed, not the song).
    virtual void RepaintScore() {}
    virtual void SetBandUndoButtons(bool undo, bool redo) { (void)undo, (void)redo; }
    virtual void SetSongPosition(int32_t tick) { (void)tick; }
};

// Makes the view of a kind for the song window's song, as a child of the window.
using TSongViewFactory = std::function<std::unique_ptr<TSongView>(TSongForm &window, const TTapeSong &song)>;

// Registers (or, with an empty factory, removes) the factory of a view kind
// (2 or 3); returns the factory it replaced.
TSongViewFactory RegisterSongView(int kind, TSongViewFactory factory);
// The view of the kind; null while no factory is registered.
std::unique_ptr<TSongView> CreateSongView(int kind, TSongForm &window, const TTapeSong &song);
bool SongViewRegistered(int kind);

// The fields of the song's view state the song window reads: the page-view
// flag of the score view (page editor when set, else the line editor), and
// the tape view's split panel (open, and its kind: 3 score panel, 5 band).
struct TSongViewState;
bool PageViewFlag(const TSongViewState &state);
bool SplitOpen(const TSongViewState &state);
uint8_t SplitKind(const TSongViewState &state);
void SetSplit(TSongViewState &state, bool open, uint8_t kind);
