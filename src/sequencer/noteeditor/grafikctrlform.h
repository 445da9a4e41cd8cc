#pragma once
// The lower half of the note editor: one lane of values of the part shown
// above it on the same time axis (velocities, polyphonic or channel
// pressure, one controller, pitch bend) with its value scale, the view
// buttons, the pen and eraser, and two sliders for the velocity of new or
// marked notes and a change of velocities in percent. What is drawn, erased
// or dragged in the lane goes to the editor container as one edit.
#include "sequencer/notegridowner.h"
#include "sequencer/noteeditor/scorestripview.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TControllerWahlDlg;
class TCtrlMetric;
class TCtrlRoll;
class TEditorForm;
class TScrollComponent;
class TTapeSong;
struct TChangedPartBars;

// The view kinds, stored in the song's view state and the settings.
enum TCtrlViewKind : uint8_t {
    cvNone = 0,
    cvVelocity = 144,
    cvKeyPressure = 160,
    cvController = 176,
    cvChannelPressure = 208,
    cvPitchBend = 224,
    cvScore = 243,
};

class TGraficCtrlForm : public QWidget, public TNoteGridOwner {
    Q_OBJECT
public:
    TGraficCtrlForm(QWidget *parent, TEditorForm &editor);
    ~TGraficCtrlForm() override;

    void SetPart(const TTapeSong *song, int track, const TPart *part, double zoom, int32_t position);
    // The current part again when it is still in its track, else none.
    void Reattach();
    void SetView(uint8_t kind, bool singleKey);
    uint8_t View() const { return viewKind_; }
    bool SingleKey() const;
    void SetPlayPosition(int32_t tick);
    void SetStartBar(int32_t bar);
    void SetZoom(double zoom);
    void SetLoopRange(int32_t start, int32_t end);
    void SetDrumKey(int key);
    void RefreshLanes();
    // After notes of the song changed in the bars given: the lane is painted
    // again over those bars.
    void RefreshLanes(const std::vector<TChangedPartBars> &parts);
    void UpdateVelocityScroller();
    void TranslateCaptions();
    // A screen point over the lane moves to its top edge (true).
    bool WheelOverLane(QPoint &screenPoint) const;
    // 1 melodic, 2 drum track.
    uint8_t Scope() const { return scope_; }
    int CurrentTrack() const { return track_; }
    const TPart *CurrentPart() const { return part_; }

    // ---- Buttons and sliders (also called by tests and keys) ----
    void NotenBttnClick();
    void KeyVolBttnClick();
    void PitchBttnClick();
    void CtrlBttnClick();
    void ChangeCtrlBttnClick();
    void KeyPressBttnClick();
    void ChangePressureBtnClick();
    void EinzelVolBttnClick();
    void FuncInsBtnClick();
    void FuncDelBtnClick();
    void Func_CompressorBtnClick();
    void InsertVelScrollerMouseUp();
    void DeltaScrollerMouseUp();

    TC2_SpeedBttn *NotenBttn;
    TC2_SpeedBttn *KeyVolBttn;
    TC2_SpeedBttn *EinzelVolBttn;
    TC2_SpeedBttn *PitchBttn;
    TC2_SpeedBttn *CtrlBttn;
    TC2_TextBttn *ChangeCtrlBttn;
    TC2_SpeedBttn *KeyPressBttn;
    TC2_SpeedBttn *ChangePressureBtn;
    TC2_SpeedBttn *Func_InsBtn;
    TC2_SpeedBttn *Func_DelBtn;
    TC2_SpeedBttn *Func_GridBtn;
    TC2_SpeedBttn *Func_CompressorBtn;
    TScrollComponent *InsertVelScroller;
    TScrollComponent *DeltaScroller;
    QLabel *InsVolLabel;
    QLabel *DeltaVolScrollerLabel;
    TCtrlRoll &Lane() const { return *lane_; }
    // Runs the controller picker modally (its result, 1 OK); tests replace it.
    std::function<int(TControllerWahlDlg &dialog)> RunControllerPicker;
    TCtrlMetric &Scale() const { return *scale_; }
    // The score strip of the notes view; nil when no maker is registered.
    TScoreStripView *Strip() const { return strip_; }

    // ---- The lane's owner ----
    const TInstrLib *Library() const override;
    void ScrollToBar(int32_t) override {}
    void ScrollToRow(int32_t) override {}
    void ReplaceNotes(uint8_t, int, TNoteList, TNoteList, const TPart *) override {}
    void NoteEdit(int, uint8_t, bool, TNoteList, const TPart *, int) override {}
    void WOXFarbverlaufClick() override;
    void MarksChanged() override;
    void ApplyDrawnVelocities(const TPointList &points, int32_t startTick, double ticksPerPixel,
                              double pixelsPerValue, int keyFilter) override;
    void InsertDrawnChannelEvents(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                  double pixelsPerValue, uint8_t status) override;
    void InsertDrawnControllers(const TPointList &points, int32_t startTick, double ticksPerPixel,
                                double pixelsPerValue, uint8_t controller, uint8_t rangeKind) override;
    void EraseLaneRange(const TPointList &points, int32_t startTick, double ticksPerPixel, uint8_t status,
                        uint8_t data1) override;
    void ApplyMarkScale(uint8_t laneCode) override;
    void ApplyMarkMove(uint8_t laneCode) override;
    void ShowPartAtTick(const TPart *part, int track, int32_t tick) override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutControls();
    void SetFunctionButtons(bool enabled, bool compressor);
    void ShowLane(bool sliders);
    void StoreView(uint8_t kind, bool setting);
    int SelectedDrumKey() const;
    // The lane's key filter of the drum scope: the selected drum key with the single-key button down.
    int DrumFilter() const;
    // The controller of the setting on the track's device and its range kind; false without one.
    bool DeviceController(uint8_t &number, uint8_t &rangeKind, std::string &name) const;
    void ChangeVelocities(TNoteList newNotes, TNoteList oldNotes);

    TEditorForm &editor_;
    TCtrlRoll *lane_;
    TCtrlMetric *scale_;
    TScoreStripView *strip_ = nullptr;
    const TTapeSong *song_ = nullptr;
    const TPart *part_ = nullptr;
    int track_ = -1;
    uint8_t scope_ = 1;
    uint8_t viewKind_ = cvNone;
    double zoom_ = 1.0;
    int32_t loopStart_ = -1;
    int32_t loopEnd_ = -1;
    std::string channelPressureText_, keyPressureText_, markedVelocityText_, insertVelocityText_;
};
