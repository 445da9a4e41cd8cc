#pragma once
// The song window: the window of one open song, filling the main window's
// client area. It holds one view at a time (the tape view, kind 2, or the
// score view, kind 3, made by the factories of shell/song/songview.h),
// forwards the main window's commands to it, keeps the main window's menus
// in step with the active panel, maps the hot keys, routes undo and redo
// (songundo.cpp) and offers the edit entry points the views call
// (songedits.cpp). A layout keeps the view at its margins (left 1, right 3,
// bottom 4), so no resize has to be skipped.
#include "editing/undowindow.h"
#include "shell/dialogs/keyboardlayoutdlg.h"
#include "shell/song/songview.h"
#include "shell/song/songwindow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QVBoxLayout;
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
struct TPlayRange;
struct TSongPlayState;

// The instrument chosen for a track: device and family names, the family's
// type (2 drum family) and, for an instrument of a melodic family, its name,
// program and bank (-1 none).
struct TInstrumentChoice {
    std::string Device;
    std::string Family;
    std::string Instrument;
    uint8_t FamilyType = 1;
    int Program = -1;
    int Bank = -1;
};

using TNoteList = std::vector<std::unique_ptr<TNoteMsg>>;
using TCtrlList = std::vector<std::unique_ptr<TCtrlMsg>>;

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
    void UpdateMenusForPanel(int kind);
    void SetBarMenuMode(int mode);
    bool GetBarSelectionState(bool &hasBars, bool &severalStaves) const;
    // The score's insert and delete bar commands follow whether bars are marked.
    void EnableScoreBarCommands(bool hasBars);
    void UpdateBarStyleMenu();
    void UpdateEditMenus();
    void EnableBeatMenus(bool enabled);
    void EnableFadeOutMenu();
    void UpdatePrintButton();
    void UpdateToolMenus();
    void UpdateToolMenuStates();
    void ReadMenuCaptions();
    void ReadMidiMenuSettings();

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
    void RefreshSequencerTracks();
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
    // The note value (1..15) of a note-value code with the pending prefixes.
    static int NoteValueOf(int code, bool dot, bool triplet);

    // ---- The keyboard-layout tool window (songkeyboardlayout.cpp) ----
    // Made on first use, placed from the settings and shown; it sounds the track.
    void ShowKeyboardLayout(int track);
    void SetKeyboardLayoutTrack(int track);
    // Stores its place and frees it; the song's reopen flag becomes the
    // inverse of closedByUser.
    void CloseKeyboardLayout(bool closedByUser) override;
    TKeyboardLayoutDLG *KeyboardLayout() const { return keyboardLayout_; }
    void PlayLayoutKey(int track, int key) override;
    // The window's latched keys as a chord of the length at the play
    // position on the score view's current staff: one step with the position
    // to return to.
    void InsertLayoutChord(int32_t length);
    uint16_t KeyCodeOf(const QKeyEvent &event) const override;
    QWidget *KeyWindow() override { return window(); }
    void ScoreStepCommand(int code) override;
    void RefreshScore() override;

    // ---- Transport state (set by the main window's transport) ----
    bool Playing() const override { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }
    uint8_t StepMode() const { return stepMode_; }
    void SetStepMode(uint8_t mode) { stepMode_ = mode; }

    // ---- Playback, recording and step input (songplayback.cpp) ----
    // The range the engine plays (the play block): InitPlayBlock sets the
    // fixed fields and returns the end tick; FillPlayBlock the start, the end
    // (-1 the song's last tick) and the loop of the tape view's locators.
    int32_t InitPlayBlock();
    void FillPlayBlock(int32_t start, int32_t end);
    const TPlayRange &PlayBlock() const;
    // Prepares the engine at the tick; the main window starts it after its pre-roll.
    void Play(int32_t tick);
    void StartAfterPreroll(bool sendTimeCode);
    void StopEngine();
    // Stopped and not yet released by the main window's wait timer.
    bool Stopping() const { return stopped_; }
    void EndStopping() { stopped_ = false; }
    bool Recording() const { return recordState_ != 0; }
    // start false: the record state ends. Otherwise recording starts at the
    // tick rounded to the nearest beat; false (and a message naming why) when
    // the engine refuses.
    bool Record(int32_t tick, bool start);
    bool CheckRecordStart();
    int32_t BackToStartPosition();
    void SetMetronome(bool on);
    void SetStepRecording(uint8_t mode);
    void HandleStepKey(uint32_t packed);
    // The finished take into the song as one undo step; then the engine's
    // take is released. False when nothing was taken over.
    bool TakeOverRecording();
    // The song changed while playing: the engine gets a new snapshot once per
    // turn of the event loop.
    void ScheduleSnapshotUpdate();
    // A track muted or soloed while playing: the same (the main timer asks).
    void FollowTrackChanges();

    // ---- Commands on the whole song (songmenucommands.cpp) ----
    // A menu command of the song window by its published name; false for another command.
    bool SongCommand(const std::string &name) override;
    void SetInitialKey();
    void InsertKeyChange();
    void DeleteKeyChange();
    // Whether a transposition is meant for the notes or the band part
    // (asked only while the band panel is open).
    void AskTransposeTarget(bool &song, bool &band);
    void TransposeSong();
    void DeleteArrangement();
    // The song's tick resolution; the views are made again for it.
    void ChangeResolutionCommand();
    // The Tools menu's analysers and chord tools (songtoolcommands.cpp).
    void RunSongAnalyser();
    void AddGuitarChords();
    void ScanBrindoChords();
    void RunMidiAnalyser();
    // The style player dialog; with Record down its Close takes the notes over.
    void RunStylePlayer();
    // The style-section editor on a copy of the song's list; OK puts the copy in its place as one step.
    void EditCasm();

    // ---- Undo and redo (songundo.cpp) ----
    // Undo (true) or redo of the newest record of the undo song; nothing while playing.
    void UndoRedo(bool undo) override;
    void BandUndoRedo(bool undo) { UndoRedo(undo); }
    void UpdateUndoCaptions() override;
    bool GetUndoText(std::string &text) const;
    bool GetRedoText(std::string &text) const;
    // The style maker's song while it runs from the band panel; null otherwise.
    void SetUndoSong(TTapeSong *song);
    // Kind 16: the stored tick becomes the position.
    void ApplyArrangementUndo(int32_t tick);

    // ---- The undo window ----
    TTapeSong *WindowSong() override { return &Song(); }
    TTapeSong *UndoSong() override { return undoSong_ ? undoSong_ : &Song(); }
    bool Playing() override { return playing_; }
    void ShowCaptions(const TUndoCaptions &captions) override;
    void SelectionsHidden() override;
    void ReturnToPosition(int32_t tick) override { ApplyArrangementUndo(tick); }
    void ShowError(const std::string &text) override;
    // A change of the song (or the undo song), heard after the views: the
    // captions and the main window's arrangement menu, which waits while the
    // window is hidden behind another song's until it shows again.
    void HearChange(const TSongChange &change) override;
    TEditSender *Sender() override;

    // ---- Edit entry points (songedits.cpp) ----
    // Caller kinds are the panels' (TActivePanel) and the calling editors'
    // own numbers; notes and controllers carry ticks relative to the part.
    // Each pushes the step it made onto the song's store and refreshes the
    // views that show the change; they return the step, or null when nothing changed.
    TUndoBasisObject *ReplacePartNotes(int caller, TTapeSong &song, int track, int part, const TNoteList &oldNotes,
                                       const TNoteList &newNotes);
    // Action 1 insert, 2 delete, 3 change.
    TUndoBasisObject *DoPartNoteEdit(int action, TTapeSong &song, int caller, int track, int part,
                                     const TNoteList &notes, bool editor);
    void DoPartCtrlEdit(int action, TTapeSong &song, int caller, TCtrlList controllers, int track, int part);
    // Part -1 with track -1: the song's own list. index: the entry's place in the list (change).
    void DoSysexEdit(int action, int caller, int track, int part, int32_t tick, const std::vector<uint8_t> &bytes,
                     int32_t index = 0);
    // The controller's value for the track at the play position (a half note
    // in at the song's start), recorded into the caller's edit.
    void SetTrackVolume(TSongEdit &edit, int track, int controller, int value);
    void SetTrackInstrument(int track, const TInstrumentChoice &choice);
    void AddTrackUndo(TUndoBasisObject &step, int track);
    void SetTempoAt(int32_t tick, int32_t tempo);
    void SplitPartsAtPosition(int32_t tick);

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
    void ChangeTimeSignature();
    // Insert (true) or delete beats by the active panel: at the position in
    // the parts of every track or of the selected staves, or a range in the
    // current part; false when the panel takes no beat command.
    bool BeatCommand(bool insert);
    void ChangeBeats(bool insert);
    void ChangeRangeInPart(bool insert);
    // The selected staves' bars deleted, and the score clip pasted into them.
    void DeleteStaffBars(int staffMode, int32_t firstStaff, int32_t startTick, int32_t length, int32_t count);
    void PasteStaves(int staffMode, int32_t firstStaff, int32_t startTick, int32_t count, int lyricsMode);
    void PasteConvertedLyrics(TUndoBasisObject &step, int track, TPart &part, const TPartClip &clip, int lyricsMode,
                              int32_t startTick, int32_t count);
    // An operation's step (none: nothing) as one edit of the song; the views
    // follow its change report.
    void PushBarStep(std::unique_ptr<TUndoBasisObject> step);
    void CommitBarStep(TSongEdit &edit);

signals:
    // A change of what the song plays: the engine gets a new snapshot while it plays.
    void SongChanged(TTapeSong *song);

private:
    void CloseView();
    void CreateView(int kind);
    // The window's songs heard after the listeners subscribed before (its views).
    void ListenToSongs();
    // The play snapshot's listener.
    void HearPlayedChange(const TSongChange &change);
    void ApplyTapeMenus();
    void ApplyScoreMenus();
    void AddDrumNoteMaps();
    // The page editor's marked notes: what the Edit menu's cut, copy and
    // paste act on in the score view (songbarcommands.cpp); null elsewhere.
    class TScoreEditorBase *NoteClipEditor() const;
    // The Edit menu's cut, copy and paste named and enabled for notes, or for
    // bars again.
    void ApplyClipCaptions(bool notes);
    void FindInScore();
    void ShowClipCaptions(bool notes, int panel);
    // The hot key of a press, run when the window or its view takes it.
    bool HotKeyDown(QKeyEvent &event);
    bool DispatchHotKey(int index, QKeyEvent &event);
    // A command's record (none: nothing) committed as one edit of the song.
    void PushCommandRecord(std::unique_ptr<TUndoBasisObject> record);
    // The bar holding the engine's position (from 1) and its start tick.
    int32_t BarAtPlayPosition(int32_t *barStart) const;

    TSongFormHost &host_;
    std::unique_ptr<TSongView> view_;
    QVBoxLayout *layout_ = nullptr;
    // Keys pressed with Ctrl, Alt or Meta and not yet released.
    std::set<int> chordKeys_;
    bool dotPending_ = false;
    bool tripletPending_ = false;
    // Design captions of InsertMenu, InsertEmptyBarsMenu, DeleteBarsMenu,
    // InsertBeatsMenu, DeleteBeatsMenu, then the part-mode captions.
    std::array<std::string, 10> menuCaptions_;
    std::string deleteQuestion_, deleteCaption_;
    bool playing_ = false;
    bool stopped_ = false;
    uint8_t recordState_ = 0;
    uint8_t stepMode_ = 0;
    int recordStaff_ = -1;
    TTapeSong *undoSong_ = nullptr;
    std::string fileText_;
    std::string pathText_;
    bool firstBackToStart_ = true;
    std::shared_ptr<TSongPlayState> play_;
    TSongChangeSubscription played_;
    // The arrangements changed while the window was hidden.
    bool heldScoreMenu_ = false;
    TKeyboardLayoutDLG *keyboardLayout_ = nullptr;
};

// The code of a key by its place: the native key code of the keyboard mapped
// to what a US layout gives at that place (the left Shift and Ctrl keys 316
// and 317, the right ones 16 and 17); VirtualKeyOf without a native code.
uint16_t KeyboardKeyCode(const QKeyEvent &event);
