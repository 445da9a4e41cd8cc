#pragma once
// The event list: the rows of the song's selected parts and of the song's
// own lists (sequencer/eventlist/eventrows.h) in a list view that paints only the
// rows it shows, eight type filters kept in the settings, and the commands
// that insert an event through the single-event dialog, copy a row's event
// a tick distance later and delete rows. The form holds its song const:
// every change is one edit of the song (editing/songedit.h), made on the
// edit's song; the list rebuilds from the song's change report. The tape view and
// the style maker host it through TEventListHost. GUI thread only.
#include "editing/noteoperations.h"
#include "sequencer/eventlist/eventrowpaint.h"
#include "sequencer/eventlist/eventrows.h"
#include "document/songchange.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class TScrollComponent;
class TC2_CheckBox;
class TC2_SpeedBttn;
class TCtrlMsg;
class TEventDlg;
class TInstrLib;
class TMetaStrCounter;
class TMidiMsg;
class TSysexMsg;
class TSongEdit;
class TLibraryRowDelegate;
class TWOXFarbverlauf;

// What the event list asks of the window it sits in.
class TEventListHost {
public:
    virtual ~TEventListHost();
    // The tape view (true) or the style maker.
    virtual bool IsSequencer() const = 0;
    // The list became the active panel.
    virtual void Activate() {}
    virtual bool IsPlaying() const { return false; }
    virtual int32_t PlayPosition() const { return 0; }
    virtual const TInstrLib *Library() const { return nullptr; }
    // The other panels hide their marks before the list marks events, and
    // show the song's marks again after.
    virtual void HideEditorSelections() {}
    virtual void ShowEditorSelections() {}
    // The style maker's own edits of its working song (notes: 2 delete;
    // controllers: 1 insert, 2 delete), on the part of the track the list
    // read from that song.
    virtual void StyleNoteEdit(int, int, const TPart &, TNoteList) {}
    virtual void StyleCtrlEdit(int, int, const TPart &, std::vector<TCtrlMsg>) {}
};

// The rows as a list model: one item per row, drawn by the row painter.
class TEventRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void Reset(int count);
    // Rows inserted before (count grown) or removed from (count shrunk) the row.
    void Resize(int at, int count);
    // What a screen reader says for a row.
    std::function<QString(int)> Describe;

private:
    int count_ = 0;
};

class TEventForm : public QWidget {
    Q_OBJECT
public:
    TEventForm(QWidget *parent, TEventListHost &host);
    ~TEventForm() override;

    // ---- The hosts' calls ----
    void LoadFilters();
    void SaveFilters() const;
    void SetSong(const TTapeSong *song);
    const TTapeSong *Song() const { return song_; }
    void RebuildList();
    void SetStyleMakerMode();
    bool StyleMakerMode() const { return styleMaker_; }
    // Rebuilt, the view and the current row kept (the last row when it is past the end).
    void RefreshList();
    void SelectMarkedEvents();
    void ClearRowSelection();
    // The last row at or before the tick becomes the only selected row.
    void SetPlayPosition(int32_t tick);
    // A wheel notch over the list moves it by one row.
    void MouseWheel(int delta, QPoint screenPoint);
    // "." or Delete with the list focused deletes.
    bool KeyPress(int key);
    void TranslateCaptions();
    void SetCaptionActive(bool active);

    // ---- Commands ----
    void CopySpeedClick();
    void DelEventBtnClick();
    // Every selected row's event deleted as one undo step.
    void BuildMultiUndoObject();
    void InsNotenEventBtnClick();
    void CtrlSpeedClick();
    void PrgChgSpeedClick();
    void PitchBendSpeedClck();
    void ChannelPressSpeedClick();
    void KeyPressSpeedClick();
    void SysexSpeedClick();
    void LyricsSpeedClick();
    void ChordsSpeedClick();
    void MetaSpeedClick();
    void TempoSpeedClick();
    void NotenOnBoxClick();
    void WOXFarbverlaufClick();
    // The event tool palette opened (or moved) beside the list and bound to it.
    void InsertEventSpeedClick();
    // A palette button's code runs the insert of its type.
    void ToolPaletteButton(int code);
    // The copy increment chosen in the popup; stored when chosen.
    void CopyIncBttnClick();
    TC2_SpeedBttn *InsertButton() const { return insertSpeed_; }
    TC2_SpeedBttn *CopyIncButton() const { return copyIncBttn_; }
    // The popup the increment button shows (tests answer it); null otherwise.
    static inline class TCopyInc *OpenCopyInc = nullptr;

    // ---- The tool panel (eventformpanel.cpp) ----
    // The current row's event in the panel; an empty selection empties it,
    // several rows leave only the count.
    void SetupPanel();
    void ClearToolPanel();
    // A position edit or the function edit has the focus.
    bool IsEditingPanel() const;
    // The edit under way ends as leaving it does: its value applies.
    void EndPanelEdit();
    // Each is one undo step; nothing is recorded when nothing changed.
    void ApplyPositionEdit();
    void ApplyFunctionEdit();
    // A scroller (0..2) released.
    void ScrollerReleased(int scroller);
    void PitchZeroBttnClick();
    // A bank select MSB (or LSB) of value 0 before the current program change, one step.
    void InsertBankSelect(bool msb);
    // The current note row sounds for 100 ms on its track's device (keys and
    // velocities outside 1..127 and 0..127 as 100); nothing when the track's
    // instrument does not resolve.
    void AuditionNote(int key, int velocity);
    // The current row's event in the single-event dialog.
    void EditEventBtnClick();
    QLineEdit *PosEdit(int index) const { return posEdits_[size_t(index)]; }
    QLineEdit *EditFunction() const { return editFunction_; }
    QLabel *FunctionLabel(int index) const { return functionLabels_[size_t(index)]; }
    TScrollComponent *ScrollFunction(int index) const { return scrollers_[size_t(index)]; }
    TC2_SpeedBttn *PitchZeroButton() const { return pitchZeroBttn_; }
    TC2_SpeedBttn *EditButton() const { return editSpeed_; }

    // ---- State ----
    const std::vector<TEditObj> &Rows() const { return rows_; }
    TEventFilters Filters() const;
    void SetFilter(TEventFilter filter, bool on);
    int CurrentRow() const;
    // The first row the list shows.
    int TopRow() const;
    void SetTopRow(int row);
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int> &rows, int current);
    int32_t CopyIncrement() const { return copyIncrement_; }
    void SetCopyIncrement(int32_t ticks) { copyIncrement_ = ticks; }
    std::string TrackText() const;
    std::string CountText() const;
    const TEventRowPainter &Painter() const { return painter_; }
    QListView *ListBox() const { return list_; }
    TC2_CheckBox *FilterBox(TEventFilter filter) const { return boxes_[filter]; }
    TC2_SpeedBttn *DeleteButton() const { return deleteSpeed_; }
    TC2_SpeedBttn *CopyButton() const { return copySpeed_; }
    // The dialog of the insert under way (tests answer it); null otherwise.
    static inline TEventDlg *OpenDialog = nullptr;

    // Wide enough for the buttons' captions and the panel's labels whole.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The form's colours from the palette it inherits, again at every change of it.
    void ApplyColours();
    // The panel's edits in the palette of the form, their ground by whether they take input.
    void ColourPanelEdits();
    bool applyingColours_ = false;
    // changedOnly: after a change to the song, the rows kept as they were
    // are not drawn again; true when the model kept its rows (as many as
    // before), with their selection and scroll position.
    bool BuildRows(bool changedOnly = false);
    // Up to this many changed rows are drawn again one by one.
    static constexpr size_t ChangedRowsOneByOne = 64;
    int LayoutFilterBoxes(int width);
    double scale_ = 1;   // the panels' growth with the font
    void UpdateCountAndButtons();
    void ListSelectionChanged();
    void MarkSelectedEvents();
    void SelectOnly(int row);
    void HearChange(const TSongChange &change);
    // After a change of notes alone: the changed parts' note rows built
    // afresh in place, the marked rows kept on their events
    // (eventformsplice.cpp). False when the rows need a fresh build.
    bool SpliceChangedParts(const std::vector<TChangedPartBars> &parts);
    // The rows [First, NewEnd) of a splice drawn again.
    void RedrawRows(size_t first, size_t end);
    // After an edit: the row becomes current (the last when past the end).
    void MakeCurrent(int row);
    int32_t TicksPerQuarter() const;

    // ---- Edits (eventformedits.cpp) ----
    // The operation runs on the song of an edit opened for it and returns
    // its record, which the edit adopts: one step (a lone item undoes as an
    // item of a step). False when nothing was recorded.
    bool CommitOperation(const std::function<std::unique_ptr<TUndoBasisObject>(TSongEdit &)> &operation);
    void DeleteRow(const TEditObj &row);
    const TPart *SingleSelectedPart(int &track) const;
    int32_t DefaultInsertTick();
    int32_t ClampTickToPart(int32_t tick, const TPart &part) const;
    int32_t SongUpperLimit() const;
    bool RunDialog(TEventDlg &dialog);
    void InsertPressure(uint8_t status);
    void InsertPartCtrls(int track, const TPart &part, std::vector<TCtrlMsg> events, bool styleRoute);
    void InsertText(bool chord);

    // ---- Panel and apply operations (eventformpanel.cpp, eventformapply.cpp) ----
    void BuildToolPanel();
    void LayoutToolPanel();
    void ShowPositionEdits(int32_t tick, bool bar, bool all);
    void ShowEditFunction(bool show, const std::string &label, bool enabled, const std::string &text);
    void ShowFunction(int index, bool show, const std::string &label, int32_t value, int32_t min, int32_t max);
    void SetupRowPanel(const TEditObj &row);
    void RefusePosition();
    bool PanelEditEvent(QObject *watched, QEvent *event);
    // After an apply: the row of the kind (and status) at or after the tick current, its panel shown;
    // among the rows of the tick the one of the bytes (and track) given.
    void Reselect(int32_t tick, uint8_t kind, uint8_t status, int data1 = -1, int data2 = -1, int track = -1);
    bool ApplyNoteEdit(const TEditObj &row, int32_t newTick, int32_t length, int key, int velocity, int release);
    bool ApplyCtrlChange(const TEditObj &row, uint8_t data1, uint8_t data2);
    bool ApplyCtrlMove(const TEditObj &row, int32_t newTick);
    bool ApplyTextEdit(const TEditObj &row, int32_t newTick, const std::string &text);
    bool ApplyTempoEdit(const TEditObj &row, int32_t newTick, int32_t tempo);
    bool ApplyPitchBendEdit(const TEditObj &row, int32_t newTick, int32_t value);
    // bank -1: the bank selects kept, moving with the program change.
    bool ApplyProgramChangeEdit(const TEditObj &row, int32_t newTick, int program, int32_t bank, uint8_t mode);
    // The value of the program change's bank select MSB (or LSB).
    bool ApplyBankValue(const TEditObj &row, bool msb, uint8_t value);
    bool ApplyMetaEdit(const TEditObj &row, int32_t newTick, const TMetaStrCounter &entry);
    bool ApplySysexMove(const TEditObj &row, int32_t newTick, const TSysexMsg *message);
    bool ApplyKeyEdit(const TEditObj &row, int32_t newTick, uint8_t key);
    bool ApplyLoneEdit(const TEditObj &row, int32_t newTick, uint8_t data1, uint8_t data2);
    // The bank selects since the program change in force before this one (nullptr when none).
    bool FindBankSelects(const TEditObj &row, const TMidiMsg *&msb, int32_t &msbTick, const TMidiMsg *&lsb,
                         int32_t &lsbTick) const;
    bool RunEditDialog(TEventDlg &dialog);

    TEventListHost &host_;
    const TTapeSong *song_ = nullptr;
    bool styleMaker_ = false;
    bool selecting_ = false;
    int32_t copyIncrement_ = 0;
    int wheelRest_ = 0;
    std::vector<TEditObj> rows_;
    int partCount_ = 0;
    int firstTrack_ = -1;
    TEventRowPainter painter_;
    TSongChangeSubscription subscription_;

    TWOXFarbverlauf *caption_;
    std::array<TC2_CheckBox *, EventFilterCount> boxes_{};
    QWidget *infoPanel_;
    QLabel *trackLabel_;
    QLabel *countLabel_;
    QListView *list_;
    TEventRowModel *model_;
    TLibraryRowDelegate *delegate_;
    QWidget *toolPanel_;
    TC2_SpeedBttn *insertSpeed_;
    TC2_SpeedBttn *editSpeed_;
    TC2_SpeedBttn *copySpeed_;
    TC2_SpeedBttn *copyIncBttn_;
    TC2_SpeedBttn *deleteSpeed_;
    QLabel *labelPosition_ = nullptr;
    std::array<QLineEdit *, 3> posEdits_{};
    TC2_SpeedBttn *positionBttn_ = nullptr;
    QLabel *labelEditFunction_ = nullptr;
    QLineEdit *editFunction_ = nullptr;
    TC2_SpeedBttn *functionBttn_ = nullptr;
    std::array<QLabel *, 3> functionLabels_{};
    std::array<TScrollComponent *, 3> scrollers_{};
    TC2_SpeedBttn *pitchZeroBttn_ = nullptr;
    TC2_SpeedBttn *insMsbBttn_ = nullptr;
    TC2_SpeedBttn *insLsbBttn_ = nullptr;
    // While the panel is filled or restored, leaving an edit applies nothing.
    bool panelQuiet_ = false;
    bool dialogFromButton_ = true;
};

// Registers the event list as the tape view's panel 5.
void RegisterEventListPanel();
