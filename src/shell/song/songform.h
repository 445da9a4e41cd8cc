#pragma once
// The song window: the window of one open song, filling the main window's
// client area. It holds one view at a time (the tape view, kind 2, or the
// score view, kind 3, made by the factories of shell/song/songview.h),
// forwards the main window's commands to it, keeps the main window's menus
// in step with the active panel, maps the hot keys, routes undo and redo
// (songundo.cpp) and offers the edit entry points the views call
// (songedits.cpp). A layout keeps the view at its margins (left 1, right 3,
// bottom 4), so no resize has to be skipped.
#include "controls/commandtable.h"
#include "editing/undowindow.h"
#include "shell/dialogs/keyboardlayoutdlg.h"
#include "shell/song/songcommands.h"
#include "shell/song/songedits.h"
#include "shell/song/songplayback.h"
#include "shell/song/songview.h"
#include "shell/song/songwindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;
struct TBarSelection;
struct TSongBarRange;
class TCtrlMsg;
class TNoteMsg;
class TSongFormHost;
class TPart;
class TPartClip;
class TTapeSong;
class TSongEdit;
class TUndoBasisObject;
class TUndoNotenObject;
class TUndoTaktObject;

class TSongForm : public TSongWindow, public TUndoWindow, public TKeyboardLayoutOwner {
    Q_OBJECT
public:
    // The design captions of the bar items of the main menu are read here.
    TSongForm(TTapeSong &song, TSongFormHost &host, QWidget *parent = nullptr);
    ~TSongForm() override;

    TSongFormHost &Host() const { return host_; }

    // ---- Life cycle ----
    void AttachSong(const std::string &name, bool bandSplit) override;
    void ShowAgain(const std::string &name) override;
    void PrepareSong();
    void StoreToolState() override;
    void StoreViewState(bool releaseInput) override;
    void ReleaseInput() override;
    void FormActivate() override;
    void TranslateCaptions() override;
    void ApplyOptionsToViews();
    // The MIDI menu's update items: whether the song sends the volumes, the
    // tempi and the controllers of where it starts playing.
    void SetSendUpdates(bool volumes, bool tempi, bool controllers);

    // ---- Views ----
    // Kind 2 tape view, 3 score view; 4 and others no view. Nothing without
    // a song or, unless forced, for the kind the song shows already.
    void SwitchView(int kind) override { SwitchView(kind, false); }
    void SwitchView(int kind, bool force);
    TSongView *View() const { return view_.get(); }
    TSongView *TapeView() const;
    TSongView *ScoreView() const;
    bool HasScoreView() const override { return ScoreView() != nullptr; }
    bool IsPageEditor() const override;
    bool CanPrint() const override;
    bool BandSplitOpen() const;
    bool BandPanelActive() const;

    // ---- Menus ----
    // What the bar items act on changed with the panel: the main window asks
    // the command table again what may run and what each item says.
    void UpdateMenusForPanel();
    // The Edit menu opens: the main window asks the command table again.
    void UpdateEditMenus();

    // ---- Forwarders (defaults without the view they need) ----
    void SetPosition(int32_t tick, bool seek);
    void TimerTick(int32_t tick);
    void DecayMeters();
    void ClearMeters();
    void ShowInputActivity(int level);
    void UpdateTrackVolumes(int32_t tick);
    // A control change the engine played on the track (1 to 64): the volume
    // becomes the track's current volume; pan, reverb, chorus and the song's
    // mixer controller the track's mixer value; the mixer is told of each.
    void ControllerPlayed(int track, int controller, int value);
    void ShowTempoAtPosition();
    void SetStartPosition(int32_t tick);
    int32_t GetStartPosition() const;
    void ZoomIn() override;
    void ZoomOut() override;
    void ZoomInMenu() override;
    void ZoomOutMenu() override;
    void ShowToolPanel(bool top, bool shown) override;
    void ShowArrangementTools(bool shown) override;
    int PrintPageCount() const;
    bool PrintFlag() const;
    int CurrentArrangement() const;
    std::string ScoreTitleText() const;
    bool ScoreFlag() const;
    void NewArrangement(int presetIndex);

    // ---- Keys ----
    bool KeyDown(QKeyEvent &event) override;
    bool FormKeyUp(QKeyEvent &event) override;
    void MouseWheel(QWheelEvent &event) override;
    // Hot-key codes of the note values (14..23), the prefixes (26 dot, 27
    // triplet), 0 play and 46 undo.
    void PrepareStepFunktions(int code, bool explicitly) override;
    // The hot-key index of a key (48 none): keys with Ctrl, Alt or Meta have none.
    static int HotKeyIndex(const QKeyEvent &event);
    bool DotPending() const { return dotPending_; }
    bool TripletPending() const { return tripletPending_; }

    // ---- The keyboard-layout tool window (songkeyboardlayout.cpp) ----
    // Made on first use, placed from the settings and shown; it sounds the track.
    void ShowKeyboardLayout(int track);
    // Stores its place and frees it; the song's reopen flag becomes the
    // inverse of closedByUser.
    void CloseKeyboardLayout(bool closedByUser) override;
    TKeyboardLayoutDLG *KeyboardLayout() const { return keyboardLayout_; }
    void RefreshScore() override;

    // ---- Playback, recording and step input (songplayback.cpp) ----
    bool Playing() const override { return playback_.Playing(); }
    TSongPlayback &Playback() { return playback_; }
    const TSongPlayback &Playback() const { return playback_; }

    // ---- Commands (songcommandtable.cpp; the song commands in TSongCommands) ----
    // A menu command of the song window by its published name; false for another command.
    bool SongCommand(const std::string &name) override;
    // The song window's commands: texts, handlers and when they may run.
    const TCommandTable &Commands() const { return commands_; }

    // ---- Undo and redo (songundo.cpp) ----
    // Undo (true) or redo of the newest record of the undo song; nothing while playing.
    void UndoRedo(bool undo) override;
    bool CanUndoRedo(bool undo) const override;
    void UpdateUndoCaptions() override;
    bool GetUndoText(std::string &text) const;
    // The style maker's song while it runs from the band panel; null otherwise.
    void SetUndoSong(TTapeSong *song);

    // ---- The undo window (the rest of it is private below) ----
    bool Playing() override { return playback_.Playing(); }
    TEditSender *Sender() override;

    // ---- Edit entry points (songedits.cpp) ----
    TSongEdits &Edits() { return edits_; }

    // ---- Bar commands of the Edit menu (songbarcommands.cpp) ----
    // Each asks for the range in the insert and delete bars dialog, runs the
    // operation and pushes it as one undo step.
    // True when the name is one of them (SongCommand asks it first).
    bool BarCommand(const std::string &name);
    void CopyBars();
    void CutBars();
    void PasteBars();
    void DeleteBars();
    void InsertEmptyBars();

signals:
    // A change of what the song plays: the engine gets a new snapshot while it plays.
    void SongChanged(const TTapeSong *song);

private:
    // ---- What the undo store and the keyboard-layout window ask through their interfaces ----
    TTapeSong *WindowSong() override { return &Document(); }
    TTapeSong *UndoSong() override { return undoSong_ ? undoSong_ : &Document(); }
    void ShowCaptions(const TUndoCaptions &captions) override;
    void SelectionsHidden() override;
    void ShowError(const std::string &text) override;
    // A change of the song (or the undo song), heard before or after the
    // views: the captions and the main window's arrangement menu, which
    // waits while the window is hidden behind another song's until it shows
    // again.
    void HearChange(const TSongChange &change) override;
    uint16_t KeyCodeOf(const QKeyEvent &event) const override;
    QWidget *KeyWindow() override { return window(); }
    void PlayLayoutKey(int track, int key) override;
    void ScoreStepCommand(int code) override;
    void ReturnToPosition(int32_t tick) override { ApplyArrangementUndo(tick); }
    // The main window asks its menu items' enabling of the command table.
    bool SongCommandEnabled(const std::string &name) const override { return commands_.IsEnabled(name); }
    std::string SongCommandCaption(const std::string &name) const override { return commands_.CaptionOf(name); }
    std::string UndoCaption(bool undo) const override;

    // ---- Used only by the window itself ----
    TCommandTable MakeCommandTable();
    // Kind 16: the stored tick becomes the position.
    void ApplyArrangementUndo(int32_t tick);
    void BandUndoRedo(bool undo) { UndoRedo(undo); }
    // Insert (true) or delete beats by the active panel: at the position in
    // the parts of every track or of the selected staves, or a range in the
    // current part; false when the panel takes no beat command.
    bool BeatCommand(bool insert);
    void ChangeBeats(bool insert);
    void ChangeRangeInPart(bool insert);
    void ChangeTimeSignature();
    void CommitBarStep(TSongEdit &edit);
    // The band bars the band dialog gives, or the selection's range, deleted.
    void DeleteBandBars();
    void DeleteSelectedRange(const TBarSelection &selection, const TSongBarRange &range);
    // The selected staves' bars deleted, and the score clip pasted into them.
    void DeleteStaffBars(int staffMode, int32_t firstStaff, int32_t startTick, int32_t length, int32_t count);
    // What the bar items of the Edit menu act on in the active panel (mode
    // 0 nothing, 1 the song's bars, 2 a range of a part, 3 the score's
    // bars) and which of them may run.
    struct TBarMenuState {
        int Mode = 0;
        bool Bars = false, BarStyle = false, Beats = false, Keys = true;
    };
    TBarMenuState BarMenus() const;
    // The chord tools have chords and a part or score to act on.
    bool ChordToolsEnabled() const;
    bool GetBarSelectionState(bool &hasBars, bool &severalStaves) const;
    bool GetRedoText(std::string &text) const;
    // The window's latched keys as a chord of the length at the play
    // position on the score view's current staff: one step with the position
    // to return to.
    void InsertLayoutChord(int32_t length);
    // The note value (1..15) of a note-value code with the pending prefixes.
    static int NoteValueOf(int code, bool dot, bool triplet);
    void PasteConvertedLyrics(TSongEdit &edit, int track, TPart &part, const TPartClip &clip, int lyricsMode,
                              int32_t startTick, int32_t count);
    void PasteStaves(int staffMode, int32_t firstStaff, int32_t startTick, int32_t count, int lyricsMode);
    // An operation that makes its own step (none: nothing), run on the song
    // as one edit of it; the views follow its change report.
    using TBarOperation = std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)>;
    void PushBarStep(const TBarOperation &operation);
    void ReadMenuCaptions();
    void ReadMidiMenuSettings();
    // The caption of a bar item of the Edit menu (cut, copy and paste too)
    // for what it acts on now; empty for another command.
    std::string BarCaption(std::string_view id) const;
    void SetKeyboardLayoutTrack(int track);
    void CloseView();
    void CreateView(int kind);
    // The captions follow the changes of the window's song and the undo song.
    void ListenToSongs();
    // Hidden behind another song's window, which the main window's commands
    // are for now.
    bool HeldWhileHidden() const;
    // The play snapshot's listener.
    void HearPlayedChange(const TSongChange &change);
    void ApplyTapeMenus();
    void ApplyScoreMenus();
    void AddDrumNoteMaps();
    // The page editor's marked notes: what the Edit menu's cut, copy and
    // paste act on in the score view (songbarcommands.cpp); null elsewhere.
    class TScoreEditorBase *NoteClipEditor() const;
    // Whether cut and copy, and paste, find something to act on now.
    bool CopyEnabled() const;
    bool PasteEnabled() const;
    // The hot key of a press, run when the window or its view takes it.
    bool HotKeyDown(QKeyEvent &event);
    bool DispatchHotKey(int index, QKeyEvent &event);

    TSongFormHost &host_;
    std::unique_ptr<TSongView> view_;
    QVBoxLayout *layout_ = nullptr;
    // Keys pressed with Ctrl, Alt or Meta and not yet released.
    std::set<int> chordKeys_;
    bool dotPending_ = false;
    bool tripletPending_ = false;
    std::string deleteQuestion_, deleteCaption_;
    TTapeSong *undoSong_ = nullptr;
    std::string fileText_;
    std::string pathText_;
    TSongChangeSubscription played_;
    bool hearingChange_ = false;
    std::vector<TSongChangeSubscription> commandsHeard_;
    // The arrangements changed while the window was hidden.
    bool heldScoreMenu_ = false;
    TKeyboardLayoutDLG *keyboardLayout_ = nullptr;
    TCommandTable commands_;
    // Whether the command SongCommand ran was taken (a bar command without bars is not).
    bool commandTaken_ = true;
    TSongEdits edits_{*this};
    TSongCommands songCommands_{*this};
    TSongPlayback playback_{*this};
};

// The code of a key by its place: the native key code of the keyboard mapped
// to what a US layout gives at that place (the left Shift and Ctrl keys 316
// and 317, the right ones 16 and 17); VirtualKeyOf without a native code.
uint16_t KeyboardKeyCode(const QKeyEvent &event);
