#pragma once
// The base of every editor window of the sequencer and the note editors.
// TFirstWindow holds what they share: the song shown, the first visible bar
// and row, the conversion between pixel columns and ticks with snapping, the
// press-and-hold and drag-scroll timers, and the drag-mode machine that turns
// the pointer's events into calls of hooks, empty here; TFirstPlayWindow adds
// the zoom and the play cursor.
//
// A window draws in two layers. Its picture is painted by PaintPicture
// through the drawing surface into a cached image at the screen's pixel
// ratio; it is painted again only when the song changed, the zoom, the size
// or the scroll position (a scroll shifts the cached image and paints the
// uncovered part). Gesture feedback (the play cursor, ranges, rubber bands,
// outlines) are overlay items that invert what lies under them; setting,
// moving or clearing one repaints only the pixels it covers. Both layers
// paint on any surface (PaintAll), so tests record them.
#include "platform/canvas/canvas.h"
#include "platform/resources/cursors.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class TTapeSong;
class TTaktArtListe;

// The drag modes shared by every editor window.
enum TDragMode : uint8_t {
    dmRest = 0,
    dmRectSelect = 1,
    dmPress = 2,        // a press, not yet a drag
    dmPressDrag = 3,
    dmErasePress = 4,
    dmEraseDrag = 5,
    dmMovePress = 6,
    dmMoveDrag = 7,
    dmCopyPress = 8,
    dmCopyDrag = 9,
    dmLengthDrag = 10,
    dmInert11 = 11,
    dmInert12 = 12,
    dmLineTrack = 13,   // also without a button
    dmHold14 = 14,
    dmHold15 = 15,
    dmHover16 = 16,     // moves go to MouseHover, also outside the window
    dmHover17 = 17,
};

// What an overlay item stands for; a window holds at most one item of a kind.
enum class TOverlayKind : uint8_t { PlayCursor, Range, DragFeedback, RubberBand, Outline, Marker, Hover, KeyCursor };

// An overlay item: its rectangles (right and bottom excluded) are inverted,
// filled or, with Frame, along their one-pixel outline in the pen style; a
// painted item fills its rectangles in its colour instead.
struct TOverlayItem {
    TOverlayKind Kind = TOverlayKind::PlayCursor;
    std::vector<TRect> Rects;
    bool Frame = false;
    int32_t PenStyle = psSolid;
    bool Painted = false;
    uint32_t Colour = 0;
    bool operator==(const TOverlayItem &) const = default;
};

// The window timers of the Part, by id.
enum : int { HoldTimerId = 300, DragScrollTimerId = 400 };

// Wheel angle deltas summed to whole steps of 120, so that a touchpad's small
// deltas scroll as a wheel's notches do; a turn the other way starts afresh.
class TWheelSteps {
public:
    // The whole steps the delta completes: positive away from the user.
    int Add(int angleDelta);
    void Reset() { rest_ = 0; }

private:
    int rest_ = 0;
};

class TFirstWindow : public QWidget {
    Q_OBJECT
public:
    // The highest first bar a window shows; the song's maps hold no bar beyond it.
    static constexpr int32_t LastStartBar = 9999;
    // The distance in pixels beyond which a pointer move is a drag.
    static constexpr int32_t DragTolerance = 2;
    // + (also = and the keypad's) zooms in: 1; - zooms out: -1; 0 for other keys and with Ctrl or Alt.
    static int ZoomKeyStep(int key, Qt::KeyboardModifiers modifiers);
    // The factor a zoom key changes the ticks per pixel by.
    static constexpr double ZoomKeyFactor = 1.5;

    TFirstWindow(QWidget *owner, int32_t rowHeight);
    ~TFirstWindow() override;

    // ---- Setters ----
    // Stores the song and paints the picture again. A window reads the
    // song; it changes it only through an edit (editing/songedit.h).
    virtual void SetSong(const TTapeSong *song);
    // The bar within 1..LastStartBar; StartTick from the song's time
    // signatures; the picture follows at once.
    virtual void SetStartBar(int32_t bar);
    // A different row is stored and painted; the same row does nothing.
    virtual void SetTopRow(int32_t row);

    // ---- Timers and the mode ----
    virtual void StartHoldTimer(int interval);
    virtual void StopHoldTimer();
    virtual void StartDragScrollTimer();
    virtual void SetDragMode(uint8_t mode);
    // The window timers: 300 runs HoldTimerTick, 400 DragScrollTick at the
    // point outside; other ids nothing. The timers call it; tests may too.
    void TimerTick(int id);
    const QTimer &HoldTimer() const { return holdTimer_; }
    const QTimer &DragScrollTimer() const { return dragScrollTimer_; }

    // ---- Conversions ----
    // Mode 0 none, 1 nearest beat, 2 nearest bar line; a grid of 0 ticks is a quarter note.
    void SetSnap(uint8_t mode, int32_t gridTicks);
    int32_t StartTickValue() const { return StartTick; }
    // The tick at the right edge.
    int32_t EndTick() const;
    // The tick of a column, snapped by the snap mode; 0 without a song.
    int32_t XToTick(int32_t x) const;
    // The column of the snapped tick of a column; the column without a song.
    int32_t SnapX(int32_t x) const;
    // The drag mode that ended with the last release.
    uint8_t LastDragMode() const { return DragModeAtRelease; }

    // ---- Drawing ----
    // The picture, then the overlay items inverted.
    void PaintAll(TWOX_Canvas &canvas);
    const std::vector<TOverlayItem> &Overlay() const { return overlay_; }
    bool HasOverlay(TOverlayKind kind) const;
    // Paintings of the picture so far, whole or in part (tests and benchmarks).
    int PictureRenders() const { return renders_; }
    // Paints what is due now instead of at the next paint event (benchmarks).
    void RenderPictureNow();

    // ---- State, as the Part names it ----
    const TTapeSong *Song = nullptr;
    int32_t StartBar = 1;
    int32_t TopRow = 0;
    int32_t StartTick = 0;
    uint8_t DragMode = dmRest;
    uint8_t SnapMode = 0;
    int32_t GridTicks = 0;
    bool Pressed = false;
    bool DoubleClicked = false;
    TPoint DownPoint;
    TPoint LastPoint;
    TPoint CornerPoint;
    TPoint OutsidePoint;
    bool HoldTimerOn = false;
    bool DragScrollTimerOn = false;
    uint8_t DragModeAtRelease = dmRest;
    double TicksPerPixel = 0.0;
    int32_t RowHeight = 0;
    int32_t DragScrollInterval = 250;
    bool VertDragScroll = true;
    bool HorzDragScroll = true;

protected:
    // ---- Hooks, empty here ----
    // The focus came by the keyboard (Tab, F6): the window's panel becomes the active one.
    virtual void FocusArrived() {}
    virtual void HoldTimerTick() {}
    virtual void DragScrollTick(int32_t, int32_t) {}
    virtual void DragLeft(int32_t, int32_t) {}
    virtual void MouseHover(int32_t, int32_t) {}
    virtual void CopyDragBegin(int32_t, int32_t) {}
    virtual void CopyDragMove(int32_t, int32_t) {}
    virtual void MoveDragBegin(int32_t, int32_t) {}
    virtual void MoveDragMove(int32_t, int32_t) {}
    virtual void PressMove(int32_t, int32_t) {}
    virtual void PressDragMove(int32_t, int32_t) {}
    virtual void RectSelectMove(int32_t, int32_t) {}
    virtual void LengthDragMove(int32_t, int32_t) {}
    virtual void FreeMove(int32_t, int32_t) {}
    virtual void ErasePressMove(int32_t, int32_t) {}
    virtual void EraseDragMove(int32_t, int32_t) {}
    virtual void LineDragMove(int32_t, int32_t) {}
    virtual void DoubleClickUp(int32_t, int32_t) {}
    virtual void CallMouseRUp(int32_t, int32_t) {}
    virtual void MoveDragDrop(int32_t, int32_t) {}
    virtual void CopyDragDrop(int32_t, int32_t) {}
    virtual void PressDragUp(int32_t, int32_t) {}
    virtual void ClickUp(int32_t, int32_t) {}
    virtual void RectSelectUp(int32_t, int32_t) {}
    virtual void LengthDragUp(int32_t, int32_t) {}
    virtual void PlainUp(int32_t, int32_t) {}
    virtual void HoverDragUp(int32_t, int32_t) {}
    virtual void EraseDragUp(int32_t, int32_t) {}
    virtual void LineDragUp(int32_t, int32_t) {}
    // A drag ended without its release (a dialog took the pointer): the
    // window drops its feedback; nothing is applied.
    virtual void DragCancelled() {}
    // The start tick, top row, zoom or size changed: overlay items that stand
    // for ticks move with them.
    virtual void ViewChanged() {}

    // ---- The machine, entered from Qt's events; derived windows extend it ----
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    virtual void MouseMove(Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    virtual void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    virtual void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    // Ends a press whose release will not come: timers stopped, the mode back
    // to rest, DragCancelled; no release hook runs.
    void CancelDrag();

    // ---- The picture ----
    // Paints every element that touches the area (more may be painted),
    // the area's background first.
    virtual void PaintPicture(TWOX_Canvas &canvas, const TRect &area);
    // The picture must be painted again (song, zoom, size or contents changed).
    void InvalidatePicture();
    // The contents of an area changed: only the area is painted again.
    void InvalidateArea(const TRect &area);
    // The contents moved by (dx, dy) pixels: the cached picture is shifted
    // and the uncovered part painted, or painted whole when it cannot shift.
    void ScrollPicture(int32_t dx, int32_t dy);
    // Sets, moves or clears (no rectangles) the item of a kind.
    void SetOverlay(TOverlayKind kind, std::vector<TRect> rects, bool frame = false, int32_t penStyle = psSolid);
    void ClearOverlay(TOverlayKind kind);
    // The cursor of the registry (TCursorId, 0 the arrow; SizeWECursor the
    // west-east sizing cursor).
    void SetWindowCursor(int id);

    bool InsideClient(int32_t x, int32_t y) const;
    // Ctrl as the last pointer or key event had it.
    bool CtrlHeld() const { return ctrlHeld_; }

    // ---- For the arrangement's part view and track column ----
    static constexpr int SizeWECursor = -9;
    // An item whose rectangles are filled in the colour ($00BBGGRR).
    void SetPaintedOverlay(TOverlayKind kind, std::vector<TRect> rects, uint32_t colour);

    // Checked conversions: a tick or column saturated to the 32-bit range.
    static int32_t SaturatedTick(double value);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // The focus shows as a frame in the highlight colour along the edges.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    static constexpr int32_t FocusMarkPixels = 2;

private:
    void DrawFocusMark(TWOX_Canvas &canvas) const;
    void Press(QMouseEvent *event, bool doubleClick);
    void MoveInside(int32_t x, int32_t y);
    void Release(int32_t x, int32_t y);
    // The Ctrl key turns a move drag into a copy drag and back.
    void CtrlChanged(bool held);
    void StopDragScrollTimer();
    double PixelRatio() const;
    void EnsurePicture();
    void RenderArea(QImage &target, const TRect &area);
    void CopyArea(const QImage &from, const TRect &area);
    void UpdateItem(const TOverlayItem &item);
    void PutOverlay(TOverlayItem item);
    void DrawOverlay(TWOX_Canvas &canvas) const;

    QTimer holdTimer_;
    QTimer dragScrollTimer_;
    bool ctrlHeld_ = false;
    bool pressWasDouble_ = false;
    std::vector<TOverlayItem> overlay_;
    QImage picture_;
    QImage scratch_;
    bool pictureValid_ = false;
    std::vector<TRect> pendingAreas_;
    int renders_ = 0;
};

class TFirstPlayWindow : public TFirstWindow {
    Q_OBJECT
public:
    TFirstPlayWindow(QWidget *owner, int32_t rowHeight);

    // A different zoom is stored and painted; the same does nothing.
    virtual void SetZoom(double ticksPerPixel);

    // The play cursor at a column: a one-pixel line over the height,
    // inverting; nothing below 0 or beyond the width.
    void DrawCursorLine(int32_t column);
    // Called at the end of a derived window's paint: the cursor of the tick
    // (-1 none) becomes the current one and is shown when visible.
    void DrawPlayCursor(int32_t tick);
    int32_t PlayTick() const { return CursorTick < 0 ? 0 : CursorTick; }
    // Moves the play cursor; the same tick and column do nothing.
    void SetPlayPosition(int32_t tick);
    // The column of the play cursor for a tick (one right of SnapX's).
    int32_t CursorColumnOf(int32_t tick) const;

    int32_t CursorTick = -1;
    int32_t CursorColumn = -1;

protected:
    void ViewChanged() override;
};
