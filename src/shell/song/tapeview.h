#pragma once
// The tape view of a song window: the arrangement (sequencer form) always,
// the event list along the right edge and one lower split panel on demand,
// placed and sized here and remembered in the song's view state. Whatever a
// panel does that others must see goes through this view (TTapeForm), which
// fans it out to the panels that are open and to its song window: track
// commands, positions and locators, the current part. Each panel hears its
// song's change reports itself.
#include "sequencer/editorbase.h"
#include "sequencer/tapeform.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TInstrLib;
struct TBandServices;
class TMidiCmdInterpreter;
class TPart;
class TSequenzerForm;
class TTapePanel;
class TTapeSong;
class TUndoBasisObject;
struct TInstrResolution;

// What the tape view asks of its song window.
class TTapeViewHost {
public:
    virtual ~TTapeViewHost();
    // Undo and redo run in the song window.
    virtual void UndoRedo(bool undo) = 0;
    // Playing or recording.
    virtual bool Playing() const = 0;
    // The engine's position.
    virtual int32_t PlayPosition() const = 0;
    // The engine located to the tick with the song's play block; the track
    // volumes and the shown tempo follow.
    virtual void LocatePlayer(int32_t tick) = 0;
    virtual void SendLoopStart(int32_t loopStart) = 0;
    virtual void SetStartPosition(int32_t) {}
    virtual const TInstrLib *Library() const = 0;
    virtual void PressPlay() {}
    virtual void UpdateMenusForPanel(uint8_t) {}
    virtual void UpdateEditMenus() {}
    virtual void UpdatePrintButton() {}
    virtual void UpdatePartMenus() {}
    virtual void FocusMainPanel() {}
    // 0 switches step recording off.
    virtual void SetStepRecording(int) {}
    // The song's tempo at the tick sent to the engine.
    virtual void SendTempo(int32_t) {}
    // The track takes the chosen instrument as one undo step (device,
    // family and, melodic, an entry given).
    virtual void SetTrackInstrument(int, const TInstrResolution &) {}
    // The controller's value for the track at the play position, one undo step.
    virtual void SetTrackController(int, int, int) {}
    // What the band panel takes from the program; null without.
    virtual std::shared_ptr<TBandServices> BandServices() { return nullptr; }
};

class TTapeView : public QWidget, public TTapeForm {
    Q_OBJECT
public:
    static constexpr int32_t MinGlobalCtrlHeight = 389;
    static constexpr int32_t MinPanelHeight = 320;
    static constexpr int32_t MinArrangementWidth = 250;
    static constexpr int32_t MinEventListWidth = 262;
    static constexpr int32_t MinEventListEdge = 500;

    TTapeView(QWidget *songWindow, TTapeViewHost &host, const TTapeSong &song);
    ~TTapeView() override;

    const TTapeSong &Song() const { return song_; }
    TSequenzerForm &Arrangement() const { return *arrangement_; }
    QWidget *SplitterPanel() const { return splitter_; }
    QWidget *SplitterPanelEventList() const { return eventSplitter_; }
    TTapePanel *EventList() const { return eventList_.get(); }
    // The lower panel that is open, if any.
    TTapePanel *LowerPanel() const;
    int32_t EventListWidth() const { return eventListWidth_; }
    int32_t GlobalCtrlHeight() const { return globalCtrlHeight_; }
    int32_t NoteEditorHeight() const { return noteEditorHeight_; }
    int32_t ScoreHeight() const { return scoreHeight_; }
    int32_t BandHeight() const { return bandHeight_; }
    int32_t LoopStart() const { return loopStart_; }
    int32_t LoopEnd() const { return loopEnd_; }
    int32_t LoopCount() const { return loopCount_; }

    // ---- Panels and layout ----
    void LayoutPanels();
    void TranslatePanels();
    // Nothing without a song.
    void RestoreViewState(const TTapeSong *song);
    void StoreViewState(const TTapeSong *song);
    void StoreToolState(const TTapeSong *song);
    void RebuildSplitPanels(bool activateEditor);
    void ActivateArrangement();
    void SetZoom(double ticksPerPixel);
    int32_t FirstVisibleBar() const;
    // A wheel step at a screen point, to the panels under it.
    void MouseWheel(int delta, QPoint screenPoint, Qt::KeyboardModifiers modifiers);
    // A wheel event the window hands on: its angle in whole notches, each one
    // MouseWheel step.
    void TurnWheel(const QWheelEvent &event);
    void ShowArrangementTools(bool visible);
    // The splitters dragged to a point of their own (the left button held).
    void SplitterPanelMouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void SplitterPanelEventListMouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // ---- TTapeForm ----
    void SetActivePanel(uint8_t panel) override;
    uint8_t ActivePanel() const override { return activePanel_; }
    void ShowSplitView(uint8_t kind) override;
    void OpenSplitView(bool relayout) override;
    void CloseSplitView(bool relayout) override;
    void ShowEventList(bool relayout, bool activate) override;
    void HideEventList(bool relayout) override;
    void OpenPartInEditor(int track, const TPart *part) override;
    bool IsPlaying() const override;
    int32_t GetPlayPosition() const override;
    void SetPositionAll(int32_t tick) override;
    void SetLocatorsFromSequencer(int32_t loopStart, int32_t loopEnd) override;
    void PressPlay() override;
    void SetCurrentPart(int track, const TPart *part) override;
    void SetCurrentTrack(int track) override;
    void ShowBarInScore(int32_t bar) override;
    void ReopenCurrentPart() override;
    void NotifyPartChanged(const TPart *part, int track, int kind) override;
    void SetGlobalCtrlZoom(double ticksPerPixel) override;
    void SetGlobalCtrlStartBar(int32_t bar) override;
    void DoMetaTextEdit(uint8_t op, uint8_t caller, std::unique_ptr<TMetaStrCounter> entry,
                        const TMetaStrCounter *old, TPart *part, bool refresh) override;
    void DoTempoListEdit(int mode, std::vector<TTempoItem> &items) override;
    void SetTrackController(int track, int controller, int value) override
    {
        host_.SetTrackController(track, controller, value);
    }
    void TrackCommand(uint8_t command, int track, bool refresh) override;
    // The track column's instrument zone: true when a choice was taken.
    bool PickTrackInstrument(int track);
    void UndoRedo(bool undo) override;
    // The band panel generates unless the song plays.
    bool RegenerateBand() override;
    void SetBandLoop(bool on) override;
    std::shared_ptr<TBandServices> BandServices() { return host_.BandServices(); }
    const TInstrLib *Library() const override { return host_.Library(); }
    void SetStepRecording(int mode) override { host_.SetStepRecording(mode); }
    void ShowEditorSelections() override;
    void SelectMarkedEvents() override;

    // ---- Positions and locators ----
    void LocatePlayer(int32_t tick);
    void GotoPosition(int32_t tick) override;
    void SetPlayPosition(int32_t tick, bool relocate);
    void SetLocatorsFromEditor(int32_t loopStart, int32_t loopEnd) override;
    void SendLoopStart();
    // The song window's play block loop into the view; the band loop count when on.
    void SetLoop(bool on, int32_t loopStart, int32_t loopEnd);

    // ---- Tracks ----
    void ResetTrackVolumes();
    // The track's current volume at the engine position (used tracks).
    int32_t GridTicks();

    // ---- The current part and recording ----
    const TPart *CurrentPart() const;
    int CurrentTrack() const;
    void SelectPartFromEditor(int track, const TPart *part) override;
    void DeselectPartFromEditor(int track, const TPart *part) override;
    // The part that takes a recording of [firstTick, lastTick) in bars
    // firstBar .. lastBar, made or lengthened with undo into the record, in
    // the song of the recording's edit.
    bool FindRecordPart(TUndoBasisObject &record, TTapeSong &song, TPart *&part, int &track, int32_t firstTick,
                        int32_t lastTick, int32_t firstBar, int32_t lastBar);

    // ---- Repaints ----
    // Every panel hears the song's change reports itself; these show what
    // the engine plays, which changes no song.
    // The track's volume as played.
    void RefreshTrackVolume(int track);
    // The mixer strip of the track shows the played value (the track holds it).
    void RefreshMixerController(int track, int value);
    void RefreshSequencerAndList();
    void MarkArrangementRange(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick);

    // ---- Keys (to the panel holding the focus, else the active one) ----
    void ForwardKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A position or text edit of the event list has the focus (false without list).
    bool EventListHasEditFocus() const;
    // The event list's edit ends as leaving it does (playback starts).
    void EndEventListEdit();
    void ForwardKeyUp(int key, Qt::KeyboardModifiers modifiers);
    // A hot-key command to the score panel or note editor (code 1 none);
    // false when the panel has no command for the code.
    bool ForwardStepCommand(int code, Qt::KeyboardModifiers modifiers);
    // A step key of the engine: to the score panel when it exists, else to the note editor.
    void StepInputNote(uint32_t packed, bool stepRecording, const TMidiCmdInterpreter *keys);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The panel that takes a key (tp numbers).
    uint8_t KeyPanel() const;
    void wheelEvent(QWheelEvent *event) override;

private:
    std::unique_ptr<TTapePanel> MakePanel(uint8_t number);
    void ShowGlobalCtrlPanel();
    void ShowNoteEditorPanel(bool activate);
    void ShowScorePanel();
    void ShowBandPanel();
    void CloseLowerPanel(std::unique_ptr<TTapePanel> &panel);
    // The panel of a split kind could not be made: the user hears why.
    void PanelNotOffered();
    // Every open panel but the caller's.
    template <class F>
    void ForPanels(uint8_t skip, F &&f);
    // The common refresh after a track command.
    void TrackRefresh(int track, bool allStrips);
    void SilenceChannel(int track);
    // The panels (and the arrangement, for null) given the song.
    void HandSongTo(TTapePanel *panel);
    // The part when the song holds it, in the track or else in another;
    // none when it is gone.
    const TPart *PartOfSong(int track, const TPart *part) const;

    TTapeViewHost &host_;
    const TTapeSong &song_;
    TSequenzerForm *arrangement_;
    QWidget *splitter_;
    QWidget *eventSplitter_;
    std::unique_ptr<TTapePanel> eventList_;
    std::unique_ptr<TTapePanel> bandPanel_;
    std::unique_ptr<TTapePanel> noteEditor_;
    std::unique_ptr<TTapePanel> globalCtrl_;
    std::unique_ptr<TTapePanel> scorePanel_;
    int32_t eventListWidth_;
    int32_t globalCtrlHeight_;
    int32_t noteEditorHeight_;
    int32_t scoreHeight_;
    int32_t bandHeight_;
    uint8_t activePanel_ = tpNone;
    int32_t loopStart_ = -1;
    int32_t loopEnd_ = -1;
    int32_t loopCount_ = 0;
    // Restoring the view state: a panel that is not offered is left out quietly.
    bool restoring_ = false;
    TWheelSteps wheel_;
};
