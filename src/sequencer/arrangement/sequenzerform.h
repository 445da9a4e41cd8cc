#pragma once
// The arrangement panel of the tape view: the bar ruler across the top, the
// track header column on the left and the part view, with two scroll bars,
// zoom buttons and their popup sliders, the master-volume knob, the buttons
// that choose the lower split panel and open the event list, and the marker
// menu of the ruler. It carries out scrolling, zoom, the master volume, the
// markers and the track files; everything other panels must see goes through
// the tape view (TTapeForm).
#include "document/songchange.h"
#include "sequencer/arrangement/arrangementhost.h"
#include "sequencer/barroll.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TALScrollBar;
class TArrangementEdits;
class TC2_BitBttn;
class TC2_EasyScroller;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TEventDlg;
class TInstrLib;
class TMIDIChannel;
class TTrackDialog;
class TMetaStrCounter;
class TPartRoll;
class TScrollComponent;
class TSeqPartToolDlg;
class TSeqTrackToolDlg;
class TTapeForm;
class TTrackRoll;
class TUndoBasisObject;
class TWOXFarbverlauf;

class TSequenzerForm : public QWidget, public TBarRollHost, public TArrangementHost {
    Q_OBJECT
public:
    // Track rows, in pixels.
    static constexpr int32_t HeadHeight = 57;   // the bar ruler and the heads above the rows
    static constexpr int32_t MinRowHeight = 19;
    static constexpr int32_t MaxRowHeight = 40;
    // Bars the horizontal range grows by at its end, and where it stops.
    static constexpr int32_t GrowBars = 11;
    static constexpr int32_t GrowLimit = 9988;
    // Where the ruler's lower zone begins, from the top of the form.
    static constexpr int32_t RulerLowerZone = 25;

    explicit TSequenzerForm(QWidget *owner, TTapeForm *tape = nullptr);
    ~TSequenzerForm() override;

    void SetTapeForm(TTapeForm *tape) { tape_ = tape; }
    // The instrument library whose devices play the tracks (not owned).
    void SetLibrary(const TInstrLib *library);

    // ---- Called by the tape view ----
    void SetSong(const TTapeSong *song);
    void StoreViewState();
    void SetPlayPosition(int32_t tick);
    void ShowPalettes(bool visible);
    void EnableMasterDelta();
    void DisableMasterDelta();
    void SetViewButton(uint8_t kind);
    // The open or the close button of the split panel and of the event list.
    void ShowSplitButtons(bool open);
    void ShowEventListButtons(bool open);
    void RefreshRulerAndVolume();
    void RefreshParts();
    // Only the notes of the tracks' parts changed.
    void RefreshPartNotes(const std::vector<int32_t> &tracks);
    void UpdatePartSelection();
    int32_t FirstVisibleBar() const;
    // The caption bar shows whether the arrangement is the active panel.
    void SetCaptionActive(bool active);
    bool CaptionActive() const;
    // One wheel step (delta > 0 away from the user) at a screen point.
    void MouseWheel(int delta, QPoint screenPoint, Qt::KeyboardModifiers modifiers);
    void ApplyBoostVolumes();
    void RepaintTrack(int track);
    void RepaintTrackRows();
    void SelectPart(int track, const TPart *part, bool select);
    void DeselectAllParts();
    void SelectTrack(int track);
    void ShowRangeMarker(int32_t track, int32_t trackCount, int32_t fromTick, int32_t toTick);
    // The loop count and its range on the ruler (none for count 0).
    void SetLoopCount(int32_t count, int32_t loopStart, int32_t loopEnd);
    double Zoom() const { return zoom_; }
    void ScrollBars(int delta);

    // ---- Called by the part view and the track column ----
    void ScrollToBar(int32_t bar) override;
    void SetTopTrack(int32_t row) override;
    void PartSelectionChanged(bool hasSelection, bool paletteOnly, const TPart *part) override;
    void OpenPartInEditor(int track, const TPart *part) override;
    void ActivatePanel() override;

    // ---- The arrangement's host (seqarrangement.cpp) ----
    // The song edits the gestures end in (not owned); none: the form's own.
    void SetArrangementEdits(TArrangementEdits *edits);
    void ShowPartPalette(QPoint screenPoint) override;
    void ClickAt(int32_t bar, int track) override;
    void MoveSelectedParts(int trackDelta, int32_t barDelta, bool copy) override;
    void DeleteSelectedParts() override;
    void NewPartInTrack(int track, int32_t fromTick, int32_t lastTick, int32_t startBar, int32_t bars) override;
    void ResizeSelectedParts(int32_t barDelta) override;
    void PasteClipAt(int32_t bar, int track) override;
    void PasteClipHere() override;
    void ClipSelectedParts(bool cut) override;
    void ZoomStep(bool in) override;
    int32_t ClipPartLength() const override;
    void MoveTrack(int source, int target, bool copy) override;
    void EditTrackProperties(int track, bool newTrack) override;
    void TrackVolumeSet(int track, uint8_t volume, uint8_t volumeAtPress) override;
    void TrackCommand(uint8_t command, int track) override;
    void ChooseChannel(int track, QPoint screenPoint) override;
    void ShowTrackPalette(QPoint screenPoint, int track) override;
    void DeleteSelectedTracks() override;
    void UpdateTrackPalette() override;
    void TrackSelected(int track, bool tellPartView, bool tellTapeView) override;
    void ThruFollows(int track) override;
    // The palettes, made on first use; none until then.
    TSeqTrackToolDlg *TrackPalette() const { return trackPalette_; }
    TSeqPartToolDlg *PartPalette() const { return partPalette_; }
    void UpdatePartPalette();
    // After an edit: the editors follow the current part or let it go.
    void FollowCurrentPart();
    // The dialogs the column opens run modally, replaceable by tests (their
    // modal result): the track dialog, set up, and the channel popup.
    std::function<int(TTrackDialog &dialog)> RunTrackDialog;
    std::function<int(TMIDIChannel &popup)> RunChannelPopup;

    // ---- The bar ruler's host ----
    void RulerClicked(int32_t tick) override;
    void RulerRangeChanged(int32_t start, int32_t end) override;
    void ShowMarkerMenu(int32_t x, int32_t y) override;
    void RulerDoubleClick(int32_t x, int32_t y) override;
    void WOXFarbverlaufClick() override;

    // ---- Zoom ----
    void SetZoom(double ticksPerPixel);
    void SetRowHeight(int32_t rowHeight);
    int32_t RowHeight() const { return rowHeight_; }
    // The lowest row the font's text fits in: MinRowHeight up to a desktop
    // font of about 11 points, higher with a larger one.
    int32_t FontRowHeight() const;
    // How much higher than at the design font the caption bar, and so the
    // head above the rows, is at the form's font.
    int32_t HeadGrowth() const;
    void HorzZoomBttnMouseDown(QPoint globalPoint);
    void VertZoomBtnMouseDown(QPoint globalPoint);
    // Message 2102 of the popup slider: its value changed.
    void ZoomPopupValue();
    // Message 2101: the popup closed.
    void ZoomPopupClosed();
    TC2_EasyScroller *ZoomPopup() const { return zoomPopup_; }

    // ---- Scrolling ----
    // The bar range and steps of the horizontal scroll bar.
    void RecomputeHorzRange();
    // The horizontal scroll bar moved to a position (first visible bar - 1).
    void HorzScrolled(int position);
    void VertScrolled(int position);
    // The range a song's arrangement reaches: its minimum bar count, and
    // the bar after its last event.
    int32_t ReachedBars() const;
    // Bars a small scroll step moves at the zoom (at least one).
    int32_t ScrollStepBars() const;

    // ---- Master volume ----
    void ApplyMasterVolume(int32_t percent);
    void VolumeIncScrollerMouseMove();
    void VolumeIncScrollerMouseUp();
    // Bakes the master volume change into the tracks' volumes with undo.
    void SetMasterDeltaBtnClick();

    // ---- Markers ----
    void InsertMetaMarkerClick();
    void EditMetaMarkerClick();
    void DeleteMetaMarkerClick();

    // ---- Track files and palette buttons ----
    void ExportTrack();
    void ImportTrack();
    // The palettes' button numbers.
    void TrackPaletteButton(int button);
    void PartPaletteButton(int button);

    // ---- The view buttons ----
    void ShowCtrlBttnClick();
    void ShowGridBttnClick();
    void ShowScoreBttnClick();
    void ShowBandBttnClick();
    void OpenSplitBtnClick();
    void CloseSplitBtnClick();
    void OpenEventBtnClick();
    void CloseEventBtnClick();
    void FormClick();

    // The places of the controls for the form's size.
    void LayoutForm();
    void TranslateCaptions();

    // What asks the user, replaceable by tests: the track file dialog (open
    // or save; true with the chosen name), the event dialog (its modal
    // result), the marker menu at a screen point.
    std::function<bool(std::string &fileName, bool open)> AskTrackFile;
    std::function<int(TEventDlg &dialog)> RunEventDialog;
    std::function<void(QMenu &menu, QPoint screenPoint)> PopupMarkerMenu;

    // ---- Controls ----
    TWOXFarbverlauf *WOXFarbverlauf;
    TC2_SpeedBttn *ShowCtrlBttn;
    TC2_SpeedBttn *ShowGridBttn;
    TC2_SpeedBttn *ShowScoreBttn;
    TC2_SpeedBttn *ShowBandBttn;
    TC2_BitBttn *OpenEventBtn;
    TC2_BitBttn *CloseEventBtn;
    TC2_BitBttn *OpenSplitBtn;
    TC2_BitBttn *CloseSplitBtn;
    TScrollComponent *VolumeIncScroller;
    TC2_TextBttn *SetMasterDeltaBtn;
    TALScrollBar *HorzScrollbar;
    TALScrollBar *VertScrollbar;
    TC2_BitBttn *HorzZoomBttn;
    TC2_BitBttn *VertZoomBtn;
    QMenu *MetaMarkerMenu;
    QAction *InsertMetaMarker;
    QAction *EditMetaMarker;
    QAction *DeleteMetaMarker;
    QAction *LoopOnOff;

    const TTapeSong *Song = nullptr;
    TBarRoll *BarRuler;
    TPartRoll *PartView = nullptr;
    TTrackRoll *TrackColumn = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The ruler's bars, tempo, keys and markers and the master volume knob
    // follow the song's changes; the part view and the track column hear them themselves.
    void HearChange(const TSongChange &change);
    void CreateControls();
    void UpdateGlyphs();
    int32_t TicksPerQuarter() const;
    void WriteZoomSetting();
    // The popup slider at a place of the form, taking the press of the button.
    void OpenZoomPopup(bool horizontal, QWidget &button, QPoint at, QPoint globalPoint);
    void HorzScrollbarScroll(int code, int &position);
    // The marker nearest the play position; null when none.
    const TMetaStrCounter *NearestMarker() const;
    // The event dialog at the pointer for a marker; on OK the entry it made.
    std::unique_ptr<TMetaStrCounter> AskMarker(int32_t tick, const std::string &text);
    // A track's current volume, sent on its device's volume controller.
    void SendTrackVolume(int trackNr, uint8_t volume);
    uint8_t TrackVolumeAt(int trackNr, int32_t tick) const;
    int32_t PlayPosition() const;
    // Number of whole track rows the form shows.
    int32_t VisibleRows() const;
    // The first selected track that is no record track; -1 none.
    int FirstFileTrack() const;

    TTapeForm *tape_ = nullptr;
    const TInstrLib *library_ = nullptr;
    std::unique_ptr<TArrangementEdits> ownEdits_;
    TArrangementEdits *edits_ = nullptr;
    TSeqTrackToolDlg *trackPalette_ = nullptr;
    TSeqPartToolDlg *partPalette_ = nullptr;
    // One step of the song: the operation makes its record on the edit's
    // song, the editors follow the current part, the edit commits; an
    // operation that refused (no record) leaves the song alone.
    void PushArrangementEdit(const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &operation);
    double zoom_ = 0;
    int32_t rowHeight_ = MinRowHeight;
    TC2_EasyScroller *zoomPopup_ = nullptr;
    bool zoomPopupHorizontal_ = true;
    TWheelSteps wheel_;
    // The master volume change the tracks play (the knob's while it is dragged).
    int32_t appliedKnob_ = 0;
    // The form moves a scroll bar itself: no growth of the range.
    bool scrolledByForm_ = false;
    TSongChangeSubscription heard_;
};
