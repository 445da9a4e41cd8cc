#pragma once
// The line editor: one score line of a song with every staff of the
// arrangement (or of the working score) under a 20-pixel ruler, from a first
// bar on as many bars as fit the width, scrolled bar by bar and row by row,
// zoomed in seven steps and following the play position.
//
// The line is laid out on the editor's own copy of the arrangement, in its
// own render context, with the staves' line-editor offsets: showing,
// scrolling, zooming or closing the view never changes the song. Edits go
// through the edit operations as undo steps; the copy is taken again after
// them. The picture (background, staff distance lines, the line, the ruler)
// is cached; the play cursor, the hover mark, the bar cursor and the insert
// preview are overlay items drawn over it.
#include "document/songchange.h"
#include "scoreeditor/inputview.h"
#include "scoreeditor/scoreeditorbase.h"

#include <QImage>
#include <QPoint>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class TNoteMsg;
class TPart;
class TPageLineObject;
class TRecording_Canvas;
class TScoreLine;
class TWheelSteps;

// What the line editor tells the form that holds it, beyond the editor
// base's host; every call has a default that does nothing, so the editor
// works alone.
class TLineEditorHost {
public:
    virtual ~TLineEditorHost() = default;
    // The line now shows bars firstBar (song bar from 1) to before endBar; the
    // form moves its scroll bar and the sequencer its frame.
    virtual void LineShown(int32_t firstBar, int32_t endBar) { (void)firstBar, (void)endBar; }
    // The staves changed: rows 0..lastRow, the first shown row.
    virtual void RowsChanged(int lastRow, int firstRow) { (void)lastRow, (void)firstRow; }
    virtual void ZoomChanged(int index) { (void)index; }
    // A click asks for the song position (the sequencer's position with the working score).
    virtual void PositionChanged(int32_t tick) { (void)tick; }
    virtual void PositionToSequencer(int32_t tick) { (void)tick; }
    // A staff was clicked: its track and index in the line.
    virtual void StaffSelected(int32_t track, int index) { (void)track, (void)index; }
    virtual void ShowEditorPopup(QPoint screen) { (void)screen; }
    virtual void ShowBarPopup(QPoint screen) { (void)screen; }
    // An undo or redo brought another arrangement to view: the form shows
    // it, binding the editor to it.
    virtual void ShowArrangement(int index) { (void)index; }
};

// One staff of the shown line, as the staff column draws it (line units).
struct TLineStaffRow {
    int32_t Track = 0;
    uint8_t StaffType = 0;
    int32_t Position = 0;     // from the line's top
    int32_t First = 0;        // space above the staff
    int32_t Next = 0;         // staff height
    int32_t Second = 0;       // upper staff of a two-part staff
    int32_t Text = 0;         // lower text area
    int32_t Chord = 0;        // text area within the space above
};

class TLineEditor : public TScoreEditorBase, private TInputView {
public:
    static constexpr int HighestZoomIndex = 6;
    static constexpr std::array<double, HighestZoomIndex + 1> ZoomTable = {0.2, 0.3, 0.4, 0.5, 0.7, 1.0, 1.4};
    static constexpr int RulerHeight = 20;
    static constexpr int ZoomSetting = 1651;
    // The zoom index of the settings, within the table.
    static int StoredZoomIndex();

    TLineEditor(QWidget *parent, TScoreEditorHost &host, TLineEditorHost *lineHost = nullptr);
    ~TLineEditor() override;

    // ---- Binding ----
    // Binds the song's arrangement (-1 the working score; a number past the
    // list shows arrangement 0 and names it); the first bar becomes 1. A
    // song without arrangements (and without a working score for -1) leaves
    // the editor inactive. Every change the song reports (an edit in any
    // editor, undo, redo) takes the line again.
    void SetSong(const TTapeSong *song, int arrangement, int firstStaff);
    // Drops the editor's own copy of the layout; the song is not touched.
    void ReleaseLineData();
    // The staff offsets change only through their undo steps: nothing to store.
    void SaveStaffOffsets() {}
    bool Active() const { return active_; }
    bool UseWorkingScore() const { return workingScore_; }
    const TTapeSong *LineSong() const { return song_; }
    TScoreData *OwnScore() const override { return copy_.get(); }

    // ---- Rebuilding ----
    void Rebuild();
    // After an outside change: the copy of the arrangement taken again.
    void RefreshLine();
    // A change report of the song: a change of notes alone, on tracks the
    // line has staves for, fills the line again from the copy of the
    // arrangement it has; any other change takes the copy again.
    void HearChange(const TSongChange &change);

    // ---- View ----
    int ZoomIndex() const { return zoomIndex_; }
    double Zoom() const { return ZoomTable[size_t(zoomIndex_)]; }
    void ZoomIn();
    void ZoomOut();
    // The wheel: flags 0 one staff row, Shift (1) one bar, Ctrl (4) alone zooms.
    void MouseWheel(int flags, int delta);
    // bar counted from 0.
    void SetFirstBar(int32_t bar);
    int32_t FirstBar() const { return firstBar_; }
    int32_t EndBar() const { return endBar_; }
    int32_t LineStartTick() const { return startTick_; }
    int32_t LineEndTick() const { return endTick_; }
    void SetFirstStaff(int row);
    int FirstStaff() const { return firstStaff_; }
    void SetSnapTicks(int32_t ticks);
    // The song position; with follow the line scrolls before it runs out.
    void SetPlayPosition(int32_t tick, bool follow);
    int32_t PlayCursorX() const { return playX_; }
    int32_t HoverX() const { return hoverX_; }

    // ---- Staves ----
    const std::vector<TLineStaffRow> &Rows() const { return rows_; }
    int StaffCount() const { return int(rows_.size()); }
    // The y in pixels at which a staff's space above starts in the view.
    int32_t RowTopPixels(int row) const;
    int CurrentStaffIndex() const { return currentStaff_; }
    int32_t CurrentStaffTrack() const;
    int32_t FirstStaffTrack() const;
    void SelectStaff(int index);
    int32_t SectionStartTick(int32_t tick) const;

    // ---- What is shown ----
    struct TRulerMark {
        int32_t X = 0;
        int32_t Length = 0;
        bool operator==(const TRulerMark &) const = default;
    };
    std::vector<TRulerMark> RulerMarks() const;
    // The overlay items as text, one per line ("play-cursor x 120").
    std::string OverlayState() const;
    // Where the last pointer jump asked the pointer to go (screen x); -1 none.
    int32_t PointerJumpX() const { return pointerJumpX_; }
    bool HoldTimerRunning() const { return holdTimer_.isActive(); }
    bool Pressed() const { return pressed_; }
    // The picture with its overlay items at the ratio.
    QImage Grab(double ratio);
    // The whole view painted on a surface (recording tests).
    void PaintView(TWOX_Canvas &canvas, double ratio);
    // The bars laid out (tests and benchmarks): how often the line was filled.
    int64_t LinesFilled() const { return filled_; }
    const TScoreLine *Line() const { return line_.get(); }

    // ---- The base's operations ----
    int CurrentArrangement() const override { return workingScore_ ? 0 : arrangement_; }
    // The working score's edits go to the song's working score when it has one.
    int EditArrangement() const override;
    // The keys of the keyboard-layout window (key, velocity, bellows byte 0
    // push, tab row) as notes from startTick to endTick on the staff whose
    // index track holds: track becomes the staff's track and part the part
    // holding startTick (null without a staff); notes gets the new notes and
    // replaced the notes they overlap, both relative to the part.
    void InsertKeyboardLayoutNote(const std::vector<std::array<uint8_t, 4>> &keys, int &track, const TPart *&part,
                                  std::vector<std::unique_ptr<TNoteMsg>> &notes,
                                  std::vector<std::unique_ptr<TNoteMsg>> &replaced, int32_t startTick,
                                  int32_t endTick);
    void Relayout() override { Rebuild(); }
    void ApplyScoreOptions() override;
    bool RebuildBarRange(int32_t firstBar, int32_t lastBar) override;
    void RebuildHitLineBars() override { Rebuild(); }
    void SetMarginMode(TSubMarginMode mode, bool on) override;
    // The base's, with lengths and grids in the song's own ticks.
    void SelectTool(int noteTool, bool keep) override;
    bool ShowMarginLines() const { return showMarginLines_; }

    // ---- The pointer (also called by tests with line points) ----
    // The staff, bar and part at a view point; false below, above or beside the staves.
    bool LocateAt(QPoint view);
    // What the engine drew at a view point, last drawn first.
    std::vector<TPaintedItem> ItemsAt(QPoint view);
    // The key a click at the view's y gives on the hit staff (at the hit bar's start).
    int KeyAtY(int32_t y);

    // ---- Editing by mouse (view points) ----
    // The marked objects where they are drawn.
    const std::vector<TMarkPlace> &Marks() const { return marks_; }
    // What a click at a view point would mark: the painted item; nullptr none.
    const TPaintedItem *ObjectAt(QPoint view);
    void AbandonGesture() override;
    bool GestureActive() const override { return gesture_.Active; }
    // The marked objects deleted as one undo step; the note after the last
    // marked note on its track (else the one before) marked next.
    void DeleteSelection() override;
    // The note of the key (-1 any) starting at the song tick on the track marked, where the line shows it.
    bool MarkNoteAt(int32_t track, int32_t tick, int key) override;
    void MarkAllNotes() override;
    void KeepMarksInView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class TLineEditorGeometry;
    // A press and what follows it until the release (view pixels).
    struct TLineGesture {
        bool Active = false;
        QPoint Press, Last;
        bool Passed = false;
        bool Frame = false;
        uint8_t Target = 0;   // 1-8 a frame handle, 25 marked notes, 29 marked texts and symbols
        int Mark = -1;        // the mark whose handle is dragged
    };
    void PressSelect(Qt::KeyboardModifiers modifiers, QPoint at, int32_t tick);
    void DragTo(QPoint at, Qt::KeyboardModifiers modifiers);
    void DoubleClickAt(QPoint at);
    void ForgetSelection();
    // The view the input controllers serve (view pixels on page 1).
    bool LocateInputAt(int page, QPoint at) override;
    void ShowInputFeedback(int page, QPoint at, bool show, bool start) override;
    void ForgetInputSelection() override { ForgetSelection(); }
    void SymbolPlaced() override { AfterEdit(); }
    void TextPlaced(int32_t tick) override;
    bool MarkedTextPlace(QPoint &at, int &height) const override;
    // What the shown line paints, each operation with its item (view pixels).
    const TRecording_Canvas &Painted();
    // After an edit of its own, which the change report laid out: the selection dropped.
    void AfterEdit();
    // A marked note as the song holds it, to be marked again on a new line.
    struct TLineNoteMark {
        int32_t Track = 0, SourceTick = 0;
        int Key = 0;
    };
    std::vector<TLineNoteMark> MarkedNotes() const;
    void MarkNotesAgain(const std::vector<TLineNoteMark> &notes);
    // The notes marked when the line was taken anew, for its rebuild; the
    // marked notes the line did not draw, until the view follows them.
    std::vector<TLineNoteMark> keptMarks_;
    std::vector<TLineNoteMark> pendingMarks_;
    // The mouse machine of the line (linemouse.cpp).
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at, bool doubleClick);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void MovePositionTo(int32_t tick, bool sequencer);

    // Binds a copy of the arrangement; false without one.
    bool TakeCopy();
    void UpdateRows();
    void UpdateTopOffset();
    // Staves whose line-editor distances are not their own move apart until
    // no column of one's ink comes within a gap of the other's; a distance
    // dragged in the staff column stands.
    void KeepInkApart();
    void ScrollToSongBar(int32_t bar);
    void InvalidatePicture();
    void EnsurePicture(double ratio);
    void PaintPicture(TWOX_Canvas &canvas, double ratio);
    void PaintRuler(TWOX_Canvas &canvas) const;
    void PaintOverlays(TWOX_Canvas &canvas) const;
    // The line x of the view x (units from the line's left).
    int32_t LineX(int32_t viewX) const;
    int32_t ViewX(int32_t lineX) const;
    int32_t TickToViewX(int32_t tick) const;
    QRect BarCursorRect() const;

    TLineEditorHost *lineHost_;
    TLineEditorHost noHost_;
    const TTapeSong *song_ = nullptr;
    TSongChangeSubscription heard_;
    int arrangement_ = 0;
    bool workingScore_ = false;
    bool active_ = false;
    std::unique_ptr<TScoreData> copy_;
    std::shared_ptr<TRenderContext> context_;
    std::unique_ptr<TScoreLine> line_;
    QImage measureImage_;
    std::unique_ptr<TBitmap_Canvas> measure_;
    int zoomIndex_ = 1;
    int32_t firstBar_ = 1, endBar_ = 2;
    int32_t startTick_ = 0, endTick_ = 0;
    int firstStaff_ = 0;
    int32_t viewOffsetY_ = 0;    // pixels: the first shown staff's position
    int currentStaff_ = 0;
    std::vector<TLineStaffRow> rows_;
    bool showMarginLines_ = false;
    int32_t playTick_ = -1;
    int32_t playX_ = -1;
    int32_t hoverX_ = -1;
    // The insert preview: the note's x and the staff (pixels); x -1 none.
    int32_t previewX_ = -1;
    bool pressed_ = false;
    bool pressHit_ = false;
    QPoint pressAt_;
    int32_t pointerJumpX_ = -1;
    std::unique_ptr<TWheelSteps> wheel_;
    QTimer holdTimer_;
    QImage picture_;
    bool pictureValid_ = false;
    int64_t filled_ = 0;
    std::unique_ptr<TEditorGeometry> lineGeometry_;
    std::unique_ptr<TRecording_Canvas> painted_;
    std::unique_ptr<TRecording_Canvas> ink_;
    std::vector<int32_t> inkColumns_;   // the staves' ink per column, kept between fills
    TLineGesture gesture_;
    std::vector<TMarkPlace> marks_;
    std::vector<QRect> ghosts_;
    std::optional<QRect> band_;
    int32_t previewY_ = -1;
};
