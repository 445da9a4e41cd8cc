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

#include <cstdint>
#include <string>

class TALScrollBar;
class TC2_WOXTabControl;
class TDrumGrid;
class TFirstGridWindow;
class TKeyRoll;
class TMultiGrid;
class TTapeSong;
class TWOXFarbverlauf;
class TWOXListBox;

// What the note editor needs of the window that holds it (the tape view).
class TNoteEditorHost {
public:
    virtual ~TNoteEditorHost();
    virtual const TInstrLib *Library() const = 0;
    // The edits of the grids, each one undo step; the host refreshes every
    // view but the editor, which refreshes itself.
    virtual void ReplacePartNotes(int track, TPart &part, TNoteList newNotes, TNoteList oldNotes) = 0;
    // Action neInsert or neDelete of the notes of the list.
    virtual void DoPartNoteEdit(int action, int track, TPart &part, TNoteList list) = 0;
    // The note editor became the active panel.
    virtual void Activate() {}
    virtual void MovePosition(int32_t /*tick*/) {}
    virtual void ReportLoopRange(int32_t /*start*/, int32_t /*end*/) {}
    virtual void PlayFromRuler() {}
    // A right click in a grid, x in the form's columns.
    virtual void ShowGridMenu(int32_t /*x*/, int32_t /*y*/) {}
    virtual void NotifyMarksChanged() {}
    // The controller lane below follows the start bar and the zoom.
    virtual void SetCtrlStartBar(int32_t /*bar*/) {}
    virtual void SetCtrlZoom(double /*ticksPerPixel*/) {}
    // A part not among the selected ones: the arrangement selects it.
    virtual void SelectPartInArrangement(TPart * /*part*/, int /*track*/) {}
    // The engine's play position (song ticks).
    virtual int32_t EnginePosition() const { return 0; }
};

class TMultiGridForm : public QWidget, public TNoteGridOwner, public TBarRollHost {
    Q_OBJECT
public:
    // The columns left of the grid (tool column, keyboard or drum list) and right of it.
    static constexpr int32_t GridLeft = 210;
    static constexpr int32_t SideWidth = 229;
    static constexpr int32_t TabWidth = 70;

    TMultiGridForm(QWidget *parent, TNoteEditorHost &host);
    ~TMultiGridForm() override;

    // Shows the part of the track among the song's selected parts; zoom in
    // ticks per pixel comes back as the form keeps it.
    void Load(TTapeSong *song, int track, TPart *part, double &zoom, int32_t position, bool keepView);
    // Loads the current part again, or none when it left its track.
    void ReloadCurrent(int32_t position, bool keepView);
    void SetPlayPosition(int32_t tick, bool follow);
    void SetLoopRange(int32_t start, int32_t end);
    // The part shown when it is selected, else the arrangement is asked to select it.
    void SwitchToPart(TPart *part, int track, int32_t position);
    // Summed wheel steps (positive away from the user) at a point of the form.
    void MouseWheel(int steps, QPoint point, Qt::KeyboardModifiers modifiers);
    void RefreshGrids(bool keepMarks);
    void KeyDown(int key);

    int32_t GridFormWidth() const { return gridWidth_ + SideWidth; }
    TPart *CurrentPart() const { return part_; }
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
    void SelectionChanged() override { host_.NotifyMarksChanged(); }
    void SelectionCleared() override { host_.NotifyMarksChanged(); }
    void ShowKey(int key, bool on) override;
    void KeyOff(int key) override { ShowKey(key, false); }
    void OpenPartAt(TPart *part, int track, int32_t tick) override { SwitchToPart(part, track, tick); }
    void ScrollToBar(int32_t position) override;
    void ScrollToRow(int32_t row) override;
    void GridRightClick(int32_t x, int32_t y) override { host_.ShowGridMenu(x + GridLeft, y); }
    void ReplaceNotes(uint8_t kind, int track, TNoteList newNotes, TNoteList oldNotes, TPart *part) override;
    void NoteEdit(int action, uint8_t kind, bool device, TNoteList list, TPart *part, int track) override;

    // ---- The ruler's host ----
    void RulerClicked(int32_t tick) override;
    void RulerRangeChanged(int32_t start, int32_t end) override { host_.ReportLoopRange(start, end); }
    void RulerDoubleClick(int32_t x, int32_t y) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateScrollColours();
    void ShowTrack();
    void LayoutControls(bool keepView);
    void HorzScrolled(int position);
    void VertScrolled(int position);
    void TabChanged();
    void FillDrumList();
    void UpdateVertThumb();
    // The start bar of grid, ruler and lane: position + 1, remembered in the part.
    void StartAtBar(int32_t position);
    int32_t KeyRowHeight() const;
    int32_t DrumRowHeight() const;
    void SetRowHeights(int32_t height);
    void SetZoomAll(double zoom);

    TNoteEditorHost &host_;
    TTapeSong *song_ = nullptr;
    TPart *part_ = nullptr;
    TPart *previousPart_ = nullptr;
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
    TWheelSteps wheel_;
};
