#pragma once
// The note editor: the piano-roll form on top and the controller form below
// it, with a splitter between them. The container edits nothing itself: it
// makes, places and frees the two forms, passes its host's requests (song,
// part, positions, refreshes, keys, the wheel, step input) down to them and
// their requests (edits with undo, positions, track commands) up to the
// host, the tape view or the style maker, through TNoteEditorHost.
#include "document/songchange.h"
#include "foundation/settingschange.h"
#include "sequencer/noteeditor/multigridform.h"

#include <QWidget>

#include <cstdint>

class TGraficCtrlForm;
class TMidiCmdInterpreter;

class TEditorForm : public QWidget, public TNoteEditorHost {
    Q_OBJECT
public:
    // The lowest controller panel and the splitter's limits.
    static constexpr int32_t MinCtrlHeight = 110;
    static constexpr int32_t MinSplitTop = 50;

    TEditorForm(QWidget *parent, TNoteEditorHost &host);
    ~TEditorForm() override;

    // ---- Called by the host ----
    void SetSong(const TTapeSong *song, int32_t position, int32_t loopStart, int32_t loopEnd, bool styleMaker);
    void SetStyleMakerMode();
    void ReloadPart(const TPart *part, int track, int32_t position);
    // Drops the shown part when it is the one removed (or none is named).
    void RemovePart(const TPart *part, int track);
    void SyncToSongPosition(bool detach);
    void SetPlayPosition(int32_t tick, bool follow);
    void SetLoopRange(int32_t start, int32_t end);
    void HideSelection();
    void ShowSelection();
    void MarkNoteAt(int32_t tick, int key);
    // Source 9 spares the grids, 11 the controller form.
    void RefreshViews(int source, bool keepMarks);
    // Only notes of the parts changed, in their song bars; marks are kept.
    void RefreshPartNotes(const std::vector<TChangedPartBars> &parts);
    void RepaintRuler();
    // A key the host passes on. The Delete key is not acted on here: the
    // editor's windows take it themselves from the press (keyPressEvent), and
    // a press passed on as well would delete a second time.
    void KeyDown(int key);
    // The note editor's hot-key commands (11 quantise, 28-31 nudges); false
    // for a code it has no command for.
    bool KeyCommand(int command);
    // Summed wheel steps at a screen point.
    void MouseWheel(int steps, QPoint screenPoint, Qt::KeyboardModifiers modifiers);
    // The position moved by the distance (back with Shift), pending step notes following.
    void StepPosition(int32_t distance, bool back);
    // A key event of the MIDI input (status bits 0-7, key 8-15, velocity 16-23).
    void StepInput(uint32_t packed, bool stepRecording);
    void CancelStepNotes();
    // The patterns of the remote keys (0 step back, 2 step forward, 7 note-on,
    // 8 note-off); without them every note-on and note-off plays.
    void SetRemoteKeys(const TMidiCmdInterpreter *patterns) { remoteKeys_ = patterns; }
    void UpdateTrackButtons();
    void UpdateBackgroundPattern();
    // The style maker's background pattern selectors (none without a grid form).
    void FillBackgroundPatterns(const std::vector<TBackgroundSlot> &entries, int editedSlot);
    std::array<int, 4> GetBackgroundPatterns() const;
    void ActivateCaption();
    void DeactivateCaption();
    void TranslateCaptions();
    void SaveCtrlView();
    bool HasGridForm() const { return grid_ != nullptr; }
    const TTapeSong *Song() const { return song_; }

    // ---- Called by the forms ----
    void OpenCtrlForm();
    void CloseCtrlForm();
    void SyncCtrlForm(double zoom);
    void SetCtrlZoomAndWidth(double zoom);
    void SwitchToPart(const TPart *part, int track, int32_t position);
    int SelectedDrumKey() const;
    int FirstMarkedKey() const;
    // Copies of the marked notes and of every note of the current part; false without a grid form.
    bool GetMarkedNotes(TNoteList &list) const;
    bool GetPartNotes(TNoteList &list) const;
    void SetInsertVelocity(int velocity);
    void SelectDrumKey(int key) override;

    // ---- TNoteEditorHost, for the forms ----
    const TInstrLib *Library() const override { return host_.Library(); }
    void ReplacePartNotes(uint8_t source, int track, const TPart &part, TNoteList newNotes,
                          TNoteList oldNotes) override;
    void DoPartNoteEdit(int action, uint8_t source, int track, const TPart &part, TNoteList list) override;
    void DoPartCtrlEdit(int type, uint8_t source, int track, const TPart &part, TCtrlList events) override;
    void Activate() override;
    void MovePosition(int32_t tick) override;
    void ReportLoopRange(int32_t start, int32_t end) override;
    void PlayFromRuler() override { host_.PlayFromRuler(); }
    void ShowGridMenu(int32_t x, int32_t y) override;
    void NotifyMarksChanged() override;
    void NotifyNotesChanged() override;
    void SetCtrlStartBar(int32_t bar) override;
    void SetCtrlZoom(double zoom) override;
    void SelectPartInArrangement(const TPart *part, int track) override
    {
        host_.SelectPartInArrangement(part, track);
    }
    void DeselectPart(const TPart *part, int track) override { host_.DeselectPart(part, track); }
    void TrackCommand(uint8_t command, int track) override;
    void SetStepRecording(int mode) override { host_.SetStepRecording(mode); }
    int32_t EnginePosition() const override { return host_.EnginePosition(); }
    bool StyleMaker() const override { return styleMaker_; }
    void OpenCtrlLanes(bool open) override { open ? OpenCtrlForm() : CloseCtrlForm(); }
    bool CtrlLanesOpen() const override { return CtrlPanelOpen(); }
    void SyncCtrlZoom(double zoom) override { SyncCtrlForm(zoom); }

    // The windows, for the host and tests (the forms may be missing).
    TMultiGridForm *GridForm() const { return grid_; }
    TGraficCtrlForm *CtrlForm() const { return ctrl_; }
    QWidget *SplitterPanel() const { return splitter_; }
    int32_t CtrlHeight() const { return ctrlHeight_; }
    void LayoutPanels();
    // The splitter dragged by y pixels (the left button alone held).
    void SplitterPanelMouseMove(int32_t y, Qt::MouseButtons buttons);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Delete pressed in a window of the editor that does not take it (the
    // keyboard column, the drum list, a lane) deletes the marks of the grid.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the grids, the lanes and the ruler show of a change of the song.
    void HearChange(const TSongChange &change);
    void EnsureForms(int kind);
    void CreateCtrlForm();
    void AttachCtrlForm(int32_t position);
    bool CtrlPanelOpen() const;
    // After an edit (the views follow its change report): the velocity scroller.
    void Edited();

    TNoteEditorHost &host_;
    const TTapeSong *song_ = nullptr;
    TGraficCtrlForm *ctrl_ = nullptr;
    TMultiGridForm *grid_ = nullptr;
    QWidget *splitter_;
    int32_t ctrlHeight_ = MinCtrlHeight;
    bool styleMaker_ = false;
    const TMidiCmdInterpreter *remoteKeys_ = nullptr;
    int32_t splitPress_ = 0;
    // The grids follow a changed colour scheme at once.
    TSettingsSubscription settingsHeard_;
    TSongChangeSubscription heard_;
};

// Registers the note editor as the tape view's lower panel (split kinds 1, 2 and 4).
void RegisterNoteEditorPanel();
