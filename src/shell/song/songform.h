#pragma once
// The song window: the window of one open song, filling the main window's
// client area. It holds one view at a time (the tape view, kind 2, or the
// score view, kind 3, made by the factories of shell/song/songview.h),
// forwards the main window's commands to it, keeps the main window's menus
// in step with the active panel, maps the hot keys, routes undo and redo
// (songundo.cpp) and offers the edit entry points the views call
// (songedits.cpp). A layout keeps the view at its margins (left 1, right 3,
// bottom 4), so no resize has to be skipped.
#include "shell/main/songwindow.h"
#include "shell/song/songview.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;
class TCtrlMsg;
class TNoteMsg;
class TSongFormHost;
class TTapeSong;
class TUndoBasisObject;
class TUndoNotenObject;
class TUndoTaktObject;

class TSongForm : public TSongWindow {
    Q_OBJECT
public:
    // The design captions of the bar items of the main menu are read here.
    TSongForm(TTapeSong &song, TSongFormHost &host, QWidget *parent = nullptr);
    ~TSongForm() override;

    TSongFormHost &Host() const { return host_; }

    // ---- Life cycle ----
    void AttachSong(const std::string &name, bool bandSplit) override;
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
    void PrepareStepFunktions(int code, bool explicitly);
    bool DotPending() const { return dotPending_; }
    bool TripletPending() const { return tripletPending_; }
    // The note value (1..15) of a note-value code with the pending prefixes.
    static int NoteValueOf(int code, bool dot, bool triplet);

    // ---- Transport state (set by the main window's transport) ----
    bool Playing() const override { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }
    uint8_t StepMode() const { return stepMode_; }
    void SetStepMode(uint8_t mode) { stepMode_ = mode; }

    // ---- Undo and redo (songundo.cpp) ----
    // Takes the record of an edit already applied onto the song's store.
    void PushUndo(TTapeSong *song, std::unique_ptr<TUndoBasisObject> record);
    void UndoRedo(bool undo) override;
    void BandUndoRedo(bool undo) { UndoRedo(undo); }
    void UpdateUndoCaptions() override;
    bool GetUndoText(std::string &text) const;
    bool GetRedoText(std::string &text) const;
    void SetUndoSong(TTapeSong *song) { undoSong_ = song; UpdateUndoCaptions(); }
    TTapeSong *UndoSong() const { return undoSong_; }
    // Kind 16: the stored tick becomes the position.
    void ApplyArrangementUndo(TUndoTaktObject &record);
    // Called after every push, undo and redo: what playback plays may have changed.
    std::function<void()> OnSongChanged;

private:
    void CloseView();
    void CreateView(int kind);
    void ApplyTapeMenus();
    void ApplyScoreMenus();
    void RefreshViewsByBits(uint32_t bits, int rangeResult, int32_t firstBar, int32_t lastBar, int32_t arrangement);
    void AddDrumNoteMaps();
    void DispatchHotKey(int index, QKeyEvent &event);

    TSongFormHost &host_;
    std::unique_ptr<TSongView> view_;
    QVBoxLayout *layout_ = nullptr;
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
};

// The virtual-key code of a key event (letters and digits as their
// characters, F1..F12 as 112..123, the named keys as the hot keys store them).
uint16_t VirtualKeyOf(const QKeyEvent &event);
