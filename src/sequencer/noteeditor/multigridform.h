#pragma once
// The upper half of the note editor: the notes of one part of one track as a
// piano roll (keyboard column beside the key grid) or, for drum tracks, as a
// drum grid beside the drum list, with the bar ruler above, scroll bars, one
// tab per selected part and the zoom buttons. The form places the windows,
// keeps their zoom, start bar and top row in step (a scroll or a zoom moves
// them all at once) and hands the grids' edits to the editor's host, which
// records each as one undo step.
#include "sequencer/barroll.h"
#include "sequencer/notegridowner.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QFont;
class QLabel;
class QScrollArea;
class TALScrollBar;
class TC2_BitBttn;
class TC2_EasyScroller;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TC2_WOXTabControl;
class TMidiCmdInterpreter;
class TDrumGrid;
struct TChangedPartBars;
class TFirstGridWindow;
class TKeyRoll;
class TMultiGrid;
class TTapeSong;
class TTrackHeader;
class TWOXFarbverlauf;
class TWOXListBox;

// What the note editor needs of the window that holds it (the tape view or
// the style maker); the editor container forwards its forms' requests
// through the same interface. Source codes: 9 key grid, 10 drum grid, 11
// controller lanes; the host refreshes every view but the source's.
class TNoteEditorHost {
public:
    virtual ~TNoteEditorHost();
    virtual const TInstrLib *Library() const = 0;
    // The edits, each one undo step.
    virtual void ReplacePartNotes(uint8_t source, int track, const TPart &part, TNoteList newNotes,
                                  TNoteList oldNotes) = 0;
    // Action neInsert, neDelete or neChange of the notes of the list.
    virtual void DoPartNoteEdit(int action, uint8_t source, int track, const TPart &part, TNoteList list) = 0;
    // The lanes' controller records: 1 insert, 2 delete a range, 3 change, 4 move.
    virtual void DoPartCtrlEdit(int /*type*/, uint8_t /*source*/, int /*track*/, const TPart & /*part*/,
                                TCtrlList /*events*/)
    {
    }
    // The note editor became the active panel.
    virtual void Activate() {}
    virtual void MovePosition(int32_t /*tick*/) {}
    virtual void ReportLoopRange(int32_t /*start*/, int32_t /*end*/) {}
    virtual void PlayFromRuler() {}
    // A right click in a grid, x in the form's columns.
    virtual void ShowGridMenu(int32_t /*x*/, int32_t /*y*/) {}
    virtual void NotifyMarksChanged() {}
    virtual void NotifyNotesChanged() {}
    // The controller lane below follows the start bar and the zoom.
    virtual void SetCtrlStartBar(int32_t /*bar*/) {}
    virtual void SetCtrlZoom(double /*ticksPerPixel*/) {}
    // A part not among the selected ones: the arrangement selects it.
    virtual void SelectPartInArrangement(const TPart * /*part*/, int /*track*/) {}
    virtual void DeselectPart(const TPart * /*part*/, int /*track*/) {}
    // The track commands of the solo, mute and boost buttons (tape view codes).
    virtual void TrackCommand(uint8_t /*command*/, int /*track*/) {}
    // The step-recording button: 0 off, 1 on.
    virtual void SetStepRecording(int /*mode*/) {}
    // The engine's play position (song ticks).
    virtual int32_t EnginePosition() const { return 0; }
    // Hosted by the style maker.
    virtual bool StyleMaker() const { return false; }
    // The controller lanes below the grid form.
    virtual void OpenCtrlLanes(bool /*open*/) {}
    virtual bool CtrlLanesOpen() const { return false; }
    // After a quantise: the lanes attached again at the zoom.
    virtual void SyncCtrlZoom(double /*zoom*/) {}
    // The drum list's row chosen: the lanes take its key.
    virtual void SelectDrumKey(int /*key*/) {}
};

// How many pixels the note editor's tool column, and with it the keyboard
// and the grids right of it, grow for the font: 0 at the design font.
int32_t ToolColumnGrowth(const QFont &font);
// The width of the zoom buttons under the grid's scroll bars: 17 pixels, more where "<>" needs it.
int32_t ZoomButtonWidth(const QFont &font);

// One instrument of a style as the style maker's background pattern
// selectors show it.
struct TBackgroundSlot {
    bool Used = false;
    std::string Name;
    std::vector<std::string> Patterns;
};

class TMultiGridForm : public QWidget, public TNoteGridOwner, public TBarRollHost {
    Q_OBJECT
public:
    // The columns left of the grid (tool column, keyboard or drum list) and
    // right of it at the design font; ToolColumnGrowth moves them for a larger one.
    static constexpr int32_t GridLeft = 210;
    static constexpr int32_t SideWidth = 229;
    static constexpr int32_t TabWidth = 70;

    TMultiGridForm(QWidget *parent, TNoteEditorHost &host);
    ~TMultiGridForm() override;

    // Shows the part of the track among the song's selected parts; zoom in
    // ticks per pixel comes back as the form keeps it.
    void Load(const TTapeSong *song, int track, const TPart *part, double &zoom, int32_t position, bool keepView);
    // Loads the current part again, or none when it left its track.
    void ReloadCurrent(int32_t position, bool keepView);
    void SetPlayPosition(int32_t tick, bool follow);
    void SetLoopRange(int32_t start, int32_t end);
    // The part shown when it is selected, else the arrangement is asked to select it.
    void SwitchToPart(const TPart *part, int track, int32_t position);
    // Summed wheel steps (positive away from the user) at a point of the form.
    void MouseWheel(int steps, QPoint point, Qt::KeyboardModifiers modifiers);
    void RefreshGrids(bool keepMarks);
    // Only notes of the parts changed, in their song bars: where all are
    // the grid's own part, the grid paints those bars again, else all of it.
    void RefreshPartNotes(const std::vector<TChangedPartBars> &parts);
    void KeyDown(int key);
    // The ruler painted again (the song's time signatures, texts or events changed).
    void RepaintRuler();

    // ---- Tools (the column left of the keyboard) ----
    void SetStyleMaker(bool styleMaker);
    void TranslateCaptions();
    void NameShortCaptions();
    void SetCaptionActive(bool active);
    void UpdateTrackButtons();
    void UpdateBackgroundPattern();
    // The style maker's four background pattern selectors show the entries
    // other than the edited one in ascending order: a used slot its name and
    // "..." followed by its pattern names, an unused one nothing. A selector
    // whose choice is no longer in its list goes back to item 0.
    void FillBackgroundPatterns(const std::vector<TBackgroundSlot> &entries, int editedSlot);
    // The selectors' items: 0 none, k the slot's k-th pattern.
    std::array<int, 4> GetBackgroundPatterns() const;
    QComboBox *BackgroundCombo(int index) const { return backgroundCombos_[size_t(index)]; }
    QLabel *BackgroundLabel(int index) const { return backgroundLabels_[size_t(index)]; }
    // Hot-key commands: 11 quantise, 28/29 marked notes a semitone up/down,
    // 30/31 later/earlier by the note-end grid; false for any other code.
    bool KeyCommand(int code);
    // A key event of the MIDI input at the engine position; the patterns
    // tell the step keys (0 back, 2 forward, 7 note-on, 8 note-off).
    void StepInput(uint32_t packed, int32_t position, bool stepRecording, const TMidiCmdInterpreter *patterns);
    void StretchStepNotes(int32_t position);
    void CancelStepNotes();
    void HideMarks();
    void ShowMarks();
    void MarkNoteAt(int32_t tick, int key);
    bool GetMarkedNotes(TNoteList &list) const;
    bool GetPartNotes(TNoteList &list) const;
    void SetInsertVelocity(int velocity);
    int32_t StartBar() const;
    // The note-start and note-end grid buttons (1 off .. 8 thirty-second triplet).
    int QuantiseStart() const;
    int QuantiseEnd() const;

    void QuantiseAnfangBttnClick(int button);
    void QuantiseLengthBttnClick(int button);
    void QuantiseButtonClick();
    void SwingQuantiseButtonClick();
    void AutoQuantiseButtonClick();
    void LengthBttnClick();
    void KeyGridZoomBttnClick(int button);
    void DrumGridZoomBttnClick(int button);
    void SoloBttnClick();
    void MuteBttnClick();
    void BoostBttnClick();
    void StepRecordingButtonClick();
    // The drum list: a click auditions the row's drum (200 ms) and selects
    // its row, a double click marks its hits, a row dragged onto another
    // moves (copy: a key held) its hits there.
    void DrumRollClick(Qt::KeyboardModifiers modifiers);
    void DrumRollDblClick();
    void DrumRollMoved(int fromRow, int toRow, bool copy);
    // The zoom pop-ups at a press on their buttons (global point).
    void HorzZoomBttnMouseDown(QPoint globalPoint);
    void VertZoomBtnMouseDown(QPoint globalPoint);
    void ZoomPopupValue();
    void ZoomPopupClosed();
    TC2_EasyScroller *ZoomPopup() const { return zoomPopup_; }

    // The tool controls.
    TC2_SpeedBttn *SoloBttn;
    TC2_SpeedBttn *MuteBttn;
    TC2_SpeedBttn *BoostBttn;
    std::vector<TC2_SpeedBttn *> KeyGridZoomBttn;
    std::vector<TC2_SpeedBttn *> DrumGridZoomBttn;
    QWidget *QuantiseGroupBox;
    std::vector<TC2_SpeedBttn *> QuantiseAnfangBttn;
    std::vector<TC2_SpeedBttn *> QuantiseLengthBttn;
    QLabel *NoteOnLabel;
    QLabel *NoteOffLabel;
    TC2_TextBttn *QuantiseButton;
    TC2_TextBttn *SwingQuantiseButton;
    TC2_SpeedBttn *AutoQuantiseButton;
    TC2_SpeedBttn *LengthBttn;
    TC2_SpeedBttn *StepRecordingButton;
    TC2_BitBttn *OpenCtrlBtn;
    TC2_BitBttn *CloseCtrlBtn;
    TC2_BitBttn *HorzZoomBttn;
    TC2_BitBttn *VertZoomBtn;

    // The grid width and the side columns: the form's width, also before its first resize event.
    int32_t GridFormWidth() const { return std::max(width(), SideWidth + ToolColumnGrowth(font())); }
    // Where the grid starts for the form's font.
    int32_t GridStart() const { return GridLeft + ToolColumnGrowth(font()); }
    // The scrolling pane of the tool column, which holds the track, grid,
    // quantise and step recording buttons.
    QWidget *ToolPane() const { return toolPane_; }
    const TPart *CurrentPart() const { return part_; }
    int CurrentTrack() const { return track_; }
    bool KeyView() const { return viewKind_ == 2; }
    // The drum list row's key in the drum view (-1 without one).
    int SelectedDrumKey() const;
    // The key of the first marked note in the key view (-1 without marks), else 0.
    int FirstMarkedKey() const;
    double Zoom() const { return zoom_; }
    int32_t VisibleRows() const { return visibleRows_; }
    int32_t HighestRow() const { return highestRow_; }
    bool FollowPlay() const { return followPlay_; }
    // The tab label of a part: track "/" name shortened to 8 characters and a ".".
    static std::string TabLabel(int track, const std::string &partName);

    // The windows, for the container and tests.
    TMultiGrid &KeyGrid() const { return *keyGrid_; }
    TDrumGrid &DrumGrid() const { return *drumGrid_; }
    TFirstGridWindow &VisibleGrid() const;
    TKeyRoll &KeyColumn() const { return *keyRoll_; }
    TBarRoll &Ruler() const { return *ruler_; }
    TWOXListBox &DrumList() const { return *drumList_; }
    TALScrollBar &HorzScrollbar() const { return *horz_; }
    TALScrollBar &VertScrollbar() const { return *vert_; }
    TC2_WOXTabControl &TrackControl() const { return *tabs_; }

    // ---- The grids' owner ----
    const TInstrLib *Library() const override { return host_.Library(); }
    void WOXFarbverlaufClick() override;
    void ZoomStep(bool in) override;
    void SelectionChanged() override { host_.NotifyMarksChanged(); }
    void SelectionCleared() override { host_.NotifyMarksChanged(); }
    void ShowKey(int key, bool on) override;
    void KeyOff(int key) override { ShowKey(key, false); }
    void OpenPartAt(const TPart *part, int track, int32_t tick) override { SwitchToPart(part, track, tick); }
    void ScrollToBar(int32_t position) override;
    void ScrollToRow(int32_t row) override;
    void GridRightClick(int32_t x, int32_t y) override { host_.ShowGridMenu(x + GridStart(), y); }
    void ReplaceNotes(uint8_t kind, int track, TNoteList newNotes, TNoteList oldNotes, const TPart *part) override;
    void NoteEdit(int action, uint8_t kind, bool device, TNoteList list, const TPart *part, int track) override;

    // ---- The ruler's host ----
    void RulerClicked(int32_t tick) override;
    void RulerRangeChanged(int32_t start, int32_t end) override { host_.ReportLoopRange(start, end); }
    void RulerDoubleClick(int32_t x, int32_t y) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateScrollColours();
    void ShowTrack();
    void LayoutControls(bool keepView);
    void HorzScrolled(int position);
    void VertScrolled(int position);
    void TabChanged();
    void FillDrumList();
    // The drum names from the row: the one scroll position of names and grid.
    void ShowDrumNamesFrom(int32_t row);
    // The names scrolled by themselves (wheel, keys, a drag past their
    // edge): the grid follows them.
    void DrumNamesScrolled(int value);
    void UpdateVertThumb();
    // The start bar of grid, ruler and lane: position + 1, remembered in the part.
    void StartAtBar(int32_t position);
    int32_t KeyRowHeight() const;
    int32_t DrumRowHeight() const;
    void SetRowHeights(int32_t height);
    void SetZoomAll(double zoom);
    void CreateTools();
    void LayoutTools();
    void ApplyQuantiseGrids();
    void AfterQuantise();
    const TTrackHeader *CurrentTrackHeader() const;
    void OpenZoomPopup(bool horizontal, QWidget &button, QPoint at, QPoint globalPoint);
    // Below the quantise group in the tool column (style maker only).
    void LayoutBackgroundPatterns();

    TNoteEditorHost &host_;
    const TTapeSong *song_ = nullptr;
    const TPart *part_ = nullptr;
    const TPart *previousPart_ = nullptr;
    TBarRoll *ruler_ = nullptr;
    TKeyRoll *keyRoll_ = nullptr;
    TMultiGrid *keyGrid_ = nullptr;
    TDrumGrid *drumGrid_ = nullptr;
    TWOXFarbverlauf *caption_ = nullptr;
    TWOXListBox *drumList_ = nullptr;
    TALScrollBar *horz_ = nullptr;
    TALScrollBar *vert_ = nullptr;
    TC2_WOXTabControl *tabs_ = nullptr;
    int32_t gridHeight_ = 0;
    int32_t gridWidth_ = 0;
    int32_t visibleRows_ = 1;
    int32_t highestRow_ = 127;
    int track_ = -1;
    uint8_t viewKind_ = 2;
    double zoom_ = 3.0;
    bool followPlay_ = true;
    bool following_ = false;   // a scroll of the play position, not of the user
    bool styleMaker_ = false;
    bool showingNames_ = false;
    TC2_EasyScroller *zoomPopup_ = nullptr;
    bool zoomPopupHorizontal_ = true;
    TWheelSteps wheel_;
    QScrollArea *toolScroll_ = nullptr;
    QWidget *toolPane_ = nullptr;
    std::array<QLabel *, 4> backgroundLabels_{};
    std::array<QComboBox *, 4> backgroundCombos_{};
};
