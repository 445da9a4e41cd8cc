/*
 * Turns mouse, key and timer events into hooks for a scrolling, zoomable editor view, and paints
 * that view from a cached picture. Press, move and release run through a small state machine whose
 * state is DragMode; a derived class picks the mode after a press and overrides the hooks. Content
 * is rendered through PaintPicture into picture_, which is shifted on scrolling and patched
 * through pendingAreas_, while overlay items are drawn over it at paint time and never stored in
 * it. TicksPerPixel and StartTick link columns to song ticks, so a change of either must refresh
 * the picture and then call ViewChanged. The play window adds the zoom setter and a play cursor
 * kept as an overlay item.
 */
#include "sequencer/editorbase.h"

#include "controls/controlstyle.h"
#include "document/song.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "platform/canvas/surfaces.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Columns painted again at each edge of a shifted picture: marks that sit on
// the edge are drawn or left out by where they stand, not by their pixels.
constexpr int32_t ShiftMargin = 8;
// Areas waiting to be painted again beyond which the whole picture is painted.
constexpr size_t MaxPendingAreas = 64;

// For areas that do not meet, the result has Right below Left or Bottom below Top, so test it with
// IsEmpty before use.
TRect Intersected(const TRect &a, const TRect &b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

bool IsEmpty(const TRect &r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// TRect's Right and Bottom lie one past the last pixel, so the differences are the width and
// height QRect expects.
QRect ToQRect(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Qt's raster engine hands a drawing of many lines to its thread pool; for a
// column a few pixels wide, such as the play cursor, waking the threads costs
// far more than the pixels. Such narrow areas are drawn in bands of lines.
constexpr int NarrowColumns = 8;
constexpr int BandLines = 64;

template <class Draw>
void InBands(const TRect &r, Draw &&draw)
{
    if (r.Right - r.Left > NarrowColumns) {
        draw(r);
        return;
    }
    for (int32_t top = r.Top; top < r.Bottom; top += BandLines)
        draw(TRect{r.Left, top, r.Right, std::min(r.Bottom, top + BandLines)});
}

}  // namespace

// Collects wheel movement until it makes whole steps of 120 units, Qt's measure for one notch, so
// that fine-grained wheels and touchpads lose nothing.
int TWheelSteps::Add(int angleDelta)
{
    // A turn the other way starts afresh.
    if ((rest_ > 0 && angleDelta < 0) || (rest_ < 0 && angleDelta > 0))
        rest_ = 0;
    rest_ += angleDelta;
    // Division truncates toward zero, so both directions behave alike: three turns of 50 give 0, 0
    // and then 1 with 30 left over; -130 gives -1 with -10 left over.
    const int steps = rest_ / 120;
    rest_ -= steps * 120;
    return steps;
}

// ---- TFirstWindow ------------------------------------------------------------

TFirstWindow::TFirstWindow(QWidget *owner, int32_t rowHeight)
    : QWidget(owner), GridTicks(TickerResolution.Quarter), RowHeight(rowHeight)
{
    // Qt no longer clears the background before painting, so paintEvent has to cover the exposed
    // region itself; the copy from picture_ does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is held, and the hover and
    // line-tracking branches of MouseMove would not run.
    setMouseTracking(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    dragScrollTimer_.setTimerType(Qt::PreciseTimer);
    connect(&holdTimer_, &QTimer::timeout, this, [this] { TimerTick(HoldTimerId); });
    connect(&dragScrollTimer_, &QTimer::timeout, this, [this] { TimerTick(DragScrollTimerId); });
}

TFirstWindow::~TFirstWindow() = default;

// Keeps the pointer without owning the song. StartBar and StartTick are left alone here;
// SetStartBar works out the tick from the song's bar list.
void TFirstWindow::SetSong(const TTapeSong *song)
{
    Song = song;
    InvalidatePicture();
}

// Scrolls sideways to a bar. The old start tick is kept so that the distance in columns tells
// whether the picture can be shifted or must be painted again.
void TFirstWindow::SetStartBar(int32_t bar)
{
    StartBar = std::clamp<int32_t>(bar, 1, LastStartBar);
    const int32_t oldTick = StartTick;
    if (Song)
        StartTick = Song->TaktArtList.BarToTick(StartBar);
    if (TicksPerPixel > 0 && pictureValid_) {
        const double columns = double(int64_t(StartTick) - oldTick) / TicksPerPixel;
        const double whole = std::nearbyint(columns);
        // A shift is exact only for a whole number of columns: 384 ticks at 8 ticks per pixel are
        // 48 columns, at 7 they are 54.86 and everything is repainted. The tolerance absorbs
        // division error; the upper limit keeps the cast in range.
        if (std::abs(columns - whole) < 1e-9 && std::abs(whole) < 1e6)
            ScrollPicture(-int32_t(whole), 0);
        else
            InvalidatePicture();
    } else {
        InvalidatePicture();
    }
    // Must come after StartTick has changed, because the play cursor's column is worked out from
    // it.
    ViewChanged();
}

// Scrolls up or down by rows. Going from row 10 to 12 with rows of 14 pixels shifts the picture by
// -28, that is, upward. The product is formed in 64 bits and clamped, since a distance beyond the
// window height ends in a full repaint anyway.
void TFirstWindow::SetTopRow(int32_t row)
{
    if (row == TopRow)
        return;
    const int32_t oldRow = TopRow;
    TopRow = row;
    if (RowHeight > 0)
        ScrollPicture(0, int32_t(std::clamp<int64_t>(int64_t(oldRow - row) * RowHeight, -1000000, 1000000)));
    else
        InvalidatePicture();
    ViewChanged();
}

void TFirstWindow::StartHoldTimer(int interval)
{
    // A start while the timer runs is ignored: it neither restarts the wait nor takes over the new
    // interval.
    if (HoldTimerOn)
        return;
    holdTimer_.start(interval);
    HoldTimerOn = true;
}

void TFirstWindow::StopHoldTimer()
{
    if (!HoldTimerOn)
        return;
    holdTimer_.stop();
    HoldTimerOn = false;
}

void TFirstWindow::StartDragScrollTimer()
{
    // MouseMove calls this for every move outside the window. Restarting each time would put off
    // the next tick for as long as the mouse keeps moving.
    if (DragScrollTimerOn)
        return;
    dragScrollTimer_.start(DragScrollInterval);
    DragScrollTimerOn = true;
}

void TFirstWindow::StopDragScrollTimer()
{
    dragScrollTimer_.stop();
    DragScrollTimerOn = false;
}

void TFirstWindow::SetDragMode(uint8_t mode)
{
    DragMode = mode;
}

// Drag scrolling reuses the last point seen outside, so the view keeps scrolling while the mouse
// rests there and sends no moves.
void TFirstWindow::TimerTick(int id)
{
    if (id == HoldTimerId)
        HoldTimerTick();
    else if (id == DragScrollTimerId)
        DragScrollTick(OutsidePoint.X, OutsidePoint.Y);
}

// ---- Conversions -------------------------------------------------------------

void TFirstWindow::SetSnap(uint8_t mode, int32_t gridTicks)
{
    SnapMode = mode;
    // A grid of 0 stands for a quarter note, in the song's own resolution if there is a song,
    // otherwise in the global one.
    GridTicks = gridTicks != 0 ? gridTicks : (Song ? Song->ppQTickerRes : TickerResolution.Quarter);
}

// Converts to a tick, holding values beyond the 32-bit range at its ends. NaN has to be caught
// first: clamp would let it through, and converting it to an integer is undefined.
int32_t TFirstWindow::SaturatedTick(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(value, low, high));
}

int32_t TFirstWindow::EndTick() const
{
    return SaturatedTick(std::nearbyint(double(StartTick) + double(width()) * TicksPerPixel));
}

// Gives the tick under a column, or 0 without a song. Halves round to the even tick: from tick 960
// at 2.5 ticks per pixel, column 3 gives 967.5 and so 968, column 5 gives 972.5 and so 972. Snap
// modes 1 and 2 then pass through the song's bar list; other modes keep the tick as it is.
int32_t TFirstWindow::XToTick(int32_t x) const
{
    if (!Song)
        return 0;
    int32_t tick = SaturatedTick(std::nearbyint(double(StartTick) + double(x) * TicksPerPixel));
    if (SnapMode == 1 || SnapMode == 2) {
        int32_t bar = 0;
        int32_t snapped = tick;
        Song->TaktArtList.SnapTick(tick, SnapMode == 1, bar, snapped);
        tick = snapped;
    }
    return tick;
}

// Goes from column to snapped tick and back to a column. The result can be negative when the
// snapped tick lies before StartTick. Without a song or a zoom the column comes back unchanged.
int32_t TFirstWindow::SnapX(int32_t x) const
{
    if (!Song || TicksPerPixel <= 0)
        return x;
    return SaturatedTick(std::trunc(double(int64_t(XToTick(x)) - StartTick) / TicksPerPixel));
}

bool TFirstWindow::InsideClient(int32_t x, int32_t y) const
{
    // The far edges count as inside, so x equal to width() does not yet start drag scrolling.
    return x >= 0 && x <= width() && y >= 0 && y <= height();
}

// ---- The machine ---------------------------------------------------------------

void TFirstWindow::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    Pressed = true;
    DoubleClicked = pressWasDouble_;
    // The three points start out equal. DownPoint is what drag tolerance is measured from, while
    // LastPoint follows the moves.
    DownPoint = LastPoint = CornerPoint = {x, y};
    // Remembering Ctrl at the press keeps the first move from reporting a change that did not
    // happen.
    ctrlHeld_ = modifiers & Qt::ControlModifier;
}

void TFirstWindow::MouseMove(Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    // With no button held, line tracking still follows the mouse; other modes count as hovering.
    if (!Pressed) {
        if (DragMode == dmLineTrack)
            LineDragMove(x, y);
        else
            MouseHover(x, y);
        LastPoint = {x, y};
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Ctrl may change without a key event reaching this widget, so moves check it too. It comes
    // before the dispatch, which then sees the switched mode.
    if (ctrl != ctrlHeld_)
        CtrlChanged(ctrl);
    if (!InsideClient(x, y)) {
        if (DragMode == dmRest)
            return;
        // These two modes go on hovering outside the window and do not scroll it.
        if (DragMode == dmHover16 || DragMode == dmHover17) {
            MouseHover(x, y);
            return;
        }
        // Stored before the timer starts, since DragScrollTick is fed from it. LastPoint is not
        // touched here and keeps the last position inside.
        OutsidePoint = {x, y};
        DragLeft(x, y);
        StartDragScrollTimer();
        return;
    }
    MoveInside(x, y);
    LastPoint = {x, y};
}

// Dispatches a move inside the window by drag mode. Press modes turn into drag modes once the
// mouse has gone beyond DragTolerance from the press point; coming back near that point does not
// undo this.
void TFirstWindow::MoveInside(int32_t x, int32_t y)
{
    StopDragScrollTimer();
    // A move of a single pixel ends the hold, although a drag needs more than that to begin.
    if (x != DownPoint.X || y != DownPoint.Y)
        StopHoldTimer();
    const bool beyond = MovedBeyond(DragTolerance, DownPoint.X, DownPoint.Y, x, y);
    switch (DragMode) {
    case dmRest: FreeMove(x, y); break;
    case dmRectSelect: RectSelectMove(x, y); break;
    case dmPress:
        // The move that crosses the tolerance still goes to PressMove; the next one reaches
        // PressDragMove. A release in between already counts as a drag, because the mode has
        // changed.
        if (beyond)
            DragMode = dmPressDrag;
        PressMove(x, y);
        break;
    case dmPressDrag: PressDragMove(x, y); break;
    case dmErasePress:
        if (beyond)
            DragMode = dmEraseDrag;
        ErasePressMove(x, y);
        break;
    case dmEraseDrag: EraseDragMove(x, y); break;
    case dmMovePress:
        // Within the tolerance no hook runs. The crossing move calls the Begin hook alone, and
        // later ones call MoveDragMove; copying works the same way.
        if (beyond) {
            DragMode = dmMoveDrag;
            MoveDragBegin(x, y);
        }
        break;
    case dmMoveDrag: MoveDragMove(x, y); break;
    case dmCopyPress:
        if (beyond) {
            DragMode = dmCopyDrag;
            CopyDragBegin(x, y);
        }
        break;
    case dmCopyDrag: CopyDragMove(x, y); break;
    case dmLengthDrag: LengthDragMove(x, y); break;
    case dmLineTrack: LineDragMove(x, y); break;
    case dmHold14:
    // In the hold modes a move acts like a tick of the timer.
    case dmHold15: HoldTimerTick(); break;
    case dmHover16:
    case dmHover17: MouseHover(x, y); break;
    default: break;
    }
}

void TFirstWindow::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y)
{
    // At rest, MouseMove returns early outside the window without recording the point, so it is
    // caught up here.
    if (!InsideClient(x, y) && DragMode == dmRest)
        LastPoint = {x, y};
    // DragMode is reset below; this copy still tells afterwards which gesture ended.
    DragModeAtRelease = DragMode;
    StopDragScrollTimer();
    StopHoldTimer();
    // Cleared before the hooks run: if one opens a dialog, the resulting CancelDrag finds no press
    // and leaves the finished gesture alone.
    Pressed = false;
    if (button != Qt::LeftButton)
        CallMouseRUp(x, y);
    else if (DoubleClicked)
        DoubleClickUp(x, y);
    else
        Release(x, y);
    // Reset after the hooks, because Release chooses its branch by DragMode.
    DragMode = dmRest;
    SetWindowCursor(0);
    DoubleClicked = false;
}

// Ends a left-button gesture by its mode. A move press that never passed the tolerance is a plain
// click. dmErasePress and dmCopyPress are not listed, so a release in them calls no hook.
void TFirstWindow::Release(int32_t x, int32_t y)
{
    switch (DragMode) {
    case dmRest:
    case dmMovePress:
    case dmHold14:
    case dmHold15: PlainUp(x, y); break;
    case dmRectSelect: RectSelectUp(x, y); break;
    case dmPress: ClickUp(x, y); break;
    case dmPressDrag: PressDragUp(x, y); break;
    case dmEraseDrag: EraseDragUp(x, y); break;
    case dmMoveDrag: MoveDragDrop(x, y); break;
    case dmCopyDrag: CopyDragDrop(x, y); break;
    case dmLengthDrag: LengthDragUp(x, y); break;
    case dmLineTrack: LineDragUp(x, y); break;
    case dmHover16:
    case dmHover17: HoverDragUp(x, y); break;
    default: break;   // 4, 8, 11, 12 and above 17: no hook
    }
}

void TFirstWindow::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Both key and flags are checked, since the flags of a modifier key's own event cannot be
    // relied on to include that key.
    if (key == Qt::Key_Control || (modifiers & Qt::ControlModifier))
        CtrlChanged(true);
}

void TFirstWindow::KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Control || !(modifiers & Qt::ControlModifier))
        CtrlChanged(false);
}

// Switches a running drag between moving and copying. Even a press still within the tolerance
// becomes a drag at once, fed with LastPoint because no move came with the key. Repeated calls, as
// from key repeat, change nothing more: the new mode matches neither branch.
void TFirstWindow::CtrlChanged(bool held)
{
    ctrlHeld_ = held;
    if (held && (DragMode == dmMovePress || DragMode == dmMoveDrag)) {
        DragMode = dmCopyDrag;
        CopyDragMove(LastPoint.X, LastPoint.Y);
    } else if (!held && (DragMode == dmCopyPress || DragMode == dmCopyDrag)) {
        DragMode = dmMoveDrag;
        MoveDragMove(LastPoint.X, LastPoint.Y);
    }
}

// Abandons the gesture without calling a release hook. The state is cleared before DragCancelled,
// so a nested call returns at the first test. Several events can report the same loss of the
// mouse; only the first has an effect.
void TFirstWindow::CancelDrag()
{
    if (!Pressed)
        return;
    DragModeAtRelease = DragMode;
    StopDragScrollTimer();
    StopHoldTimer();
    Pressed = false;
    DoubleClicked = false;
    DragMode = dmRest;
    DragCancelled();
    SetWindowCursor(0);
}

void TFirstWindow::SetWindowCursor(int id)
{
    // Removing the widget's own cursor lets the parent's show again.
    if (id == 0)
        unsetCursor();
    else if (id == SizeWECursor)
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(ScreenCursor(id));
}

// ---- Qt's events -----------------------------------------------------------------

void TFirstWindow::Press(QMouseEvent *event, bool doubleClick)
{
    if (Pressed)
        return;   // a second button while one is held: the first press goes on
    // MouseDown has no parameter for a double click, so the flag carries it across and is cleared
    // straight after the call.
    pressWasDouble_ = doubleClick;
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
    pressWasDouble_ = false;
}

void TFirstWindow::mousePressEvent(QMouseEvent *event)
{
    Press(event, false);
}

// Qt delivers the second press of a double click here instead of as a press event; the first click
// has already been pressed and released by then.
void TFirstWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    Press(event, true);
}

void TFirstWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (Pressed && event->buttons() == Qt::NoButton) {
        CancelDrag();   // the release went elsewhere
        return;
    }
    MouseMove(event->modifiers(), p.x(), p.y());
}

void TFirstWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // After a cancelled drag the real release still arrives; it is dropped here.
    if (!Pressed)
        return;
    if (event->buttons() != Qt::NoButton)
        return;   // another button is still held
    const QPoint p = event->position().toPoint();
    // The gesture ends when the last held button goes up, and that button is the one passed on.
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TFirstWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape during a drag abandons it: nothing of it reaches the song.
    if (event->key() == Qt::Key_Escape && Pressed) {
        CancelDrag();
        return;
    }
    // QWidget's handler ignores keys it does not use, which lets them travel on to the parent.
    KeyDown(event->key(), event->modifiers());
    QWidget::keyPressEvent(event);
}

void TFirstWindow::keyReleaseEvent(QKeyEvent *event)
{
    KeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void TFirstWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CancelDrag();
    // The cached picture contains the old colours and fonts, so it cannot be reused.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        InvalidatePicture();
    QWidget::changeEvent(event);
}

void TFirstWindow::hideEvent(QHideEvent *event)
{
    CancelDrag();
    QWidget::hideEvent(event);
}

bool TFirstWindow::event(QEvent *event)
{
    switch (event->type()) {
    // After these events the button's release may never arrive here, which would leave the drag
    // hanging.
    case QEvent::UngrabMouse:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate: CancelDrag(); break;
    default: break;
    }
    return QWidget::event(event);
}

void TFirstWindow::resizeEvent(QResizeEvent *event)
{
    InvalidatePicture();
    QWidget::resizeEvent(event);
    // The cursor line spans the window height and has to be built again for the new size.
    ViewChanged();
}

// ---- The picture and the overlay ------------------------------------------------

void TFirstWindow::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetBrush(bsSolid, 0xFFFFFF);
    canvas.FillRect(area);
}

double TFirstWindow::PixelRatio() const
{
    return devicePixelRatioF();
}

// Only marks the picture stale; rendering waits for EnsurePicture, so several calls in a row cost
// one painting. Pending areas are dropped because the full render covers them.
void TFirstWindow::InvalidatePicture()
{
    pictureValid_ = false;
    pendingAreas_.clear();
    update();
}

// Queues part of the picture for rendering. The area is first clipped to the window, and nothing
// happens if none of it shows.
void TFirstWindow::InvalidateArea(const TRect &area)
{
    const TRect shown = Intersected(area, {0, 0, width(), height()});
    if (IsEmpty(shown))
        return;
    // An area already pending (a meter raised, then decayed) is not painted twice.
    for (const TRect &r : pendingAreas_)
        if (r.Left <= shown.Left && r.Top <= shown.Top && shown.Right <= r.Right && shown.Bottom <= r.Bottom)
            return;
    // Many small areas cost more than one whole painting.
    if (pendingAreas_.size() >= MaxPendingAreas) {
        InvalidatePicture();
        return;
    }
    // A stale picture is rendered whole anyway, so the area needs no entry, just the update
    // request.
    if (pictureValid_)
        pendingAreas_.push_back(shown);
    update(ToQRect(shown));
}

// Moves the cached pixels by dx or dy and queues the strips that come into view; positive values
// move right or down. A diagonal shift, or one that leaves nothing of the old picture, becomes a
// full repaint.
void TFirstWindow::ScrollPicture(int32_t dx, int32_t dy)
{
    const int32_t w = width();
    const int32_t h = height();
    // Rounding is kept only by shifts of an even number of pixels, and a
    // picture at a fractional pixel ratio has no whole device pixels to shift.
    const double ratio = picture_.devicePixelRatio();
    const bool shiftable = pictureValid_ && dx % 2 == 0 && dy % 2 == 0 && std::abs(dx) < w && std::abs(dy) < h &&
                           (dx == 0 || dy == 0) && ratio == std::floor(ratio);
    if (!shiftable) {
        InvalidatePicture();
        return;
    }
    if (dx == 0 && dy == 0)
        return;
    // From here on lengths are in device pixels: a shift of 6 at a ratio of 2 moves 12.
    const int sx = int(std::lround(dx * ratio));
    const int sy = int(std::lround(dy * ratio));
    const int bytes = 4;
    const qsizetype stride = picture_.bytesPerLine();
    const int pw = picture_.width();
    const int ph = picture_.height();
    uchar *bits = picture_.bits();
    if (sy != 0) {
        const int rows = ph - std::abs(sy);
        // Source and target overlap, which memmove allows and memcpy does not.
        if (sy > 0)
            std::memmove(bits + sy * stride, bits, size_t(rows) * size_t(stride));
        else
            std::memmove(bits, bits - sy * stride, size_t(rows) * size_t(stride));
    }
    if (sx != 0) {
        const int columns = pw - std::abs(sx);
        for (int row = 0; row < ph; ++row) {
            uchar *line = bits + row * stride;
            if (sx > 0)
                std::memmove(line + sx * bytes, line, size_t(columns) * bytes);
            else
                std::memmove(line, line - sx * bytes, size_t(columns) * bytes);
        }
    }
    // Pending areas move with the picture.
    for (TRect &r : pendingAreas_)
        r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    // One strip is the uncovered part plus the margin, the other the margin at the opposite edge.
    // For a shift of 48 in a window 800 wide these are columns 0 to 56 and 792 to 800.
    if (dx > 0) {
        pendingAreas_.push_back({0, 0, dx + ShiftMargin, h});
        pendingAreas_.push_back({w - ShiftMargin, 0, w, h});
    } else if (dx < 0) {
        pendingAreas_.push_back({w + dx - ShiftMargin, 0, w, h});
        pendingAreas_.push_back({0, 0, ShiftMargin, h});
    } else if (dy > 0) {
        pendingAreas_.push_back({0, 0, w, dy + ShiftMargin});
        pendingAreas_.push_back({0, h - ShiftMargin, w, h});
    } else {
        pendingAreas_.push_back({0, h + dy - ShiftMargin, w, h});
        pendingAreas_.push_back({0, 0, w, ShiftMargin});
    }
    // The whole window has to be copied again, since the shift moved its pixels, not just the
    // strips.
    update();
}

void TFirstWindow::RenderArea(QImage &target, const TRect &area)
{
    TBitmap_Canvas canvas(&target);
    PaintPicture(canvas, area);
    canvas.EndPaint();
    ++renders_;
}

// Copies an area between images of the same size and 4-byte format. Edges round outward to whole
// device pixels: columns 3 to 5 at a ratio of 1.25 become 3 to 7. Clamping keeps the row copy
// within the image.
void TFirstWindow::CopyArea(const QImage &from, const TRect &area)
{
    const double ratio = picture_.devicePixelRatio();
    const int left = std::clamp(int(std::floor(area.Left * ratio)), 0, picture_.width());
    const int right = std::clamp(int(std::ceil(area.Right * ratio)), 0, picture_.width());
    const int top = std::clamp(int(std::floor(area.Top * ratio)), 0, picture_.height());
    const int bottom = std::clamp(int(std::ceil(area.Bottom * ratio)), 0, picture_.height());
    if (right <= left)
        return;
    for (int row = top; row < bottom; ++row)
        std::memcpy(picture_.scanLine(row) + left * 4, from.constScanLine(row) + left * 4, size_t(right - left) * 4);
}

// Brings picture_ up to date: a full render if it is stale or its size or pixel ratio has changed,
// otherwise just the pending areas.
void TFirstWindow::EnsurePicture()
{
    const double ratio = PixelRatio();
    // A size of 0 would give a null image, hence at least 1. Rounding up keeps a partly covered
    // last pixel: 101 columns at 1.25 need 127.
    const QSize size(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))));
    if (picture_.size() != size || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        pictureValid_ = false;
    }
    const TRect whole{0, 0, width(), height()};
    if (!pictureValid_) {
        picture_.fill(Qt::white);
        RenderArea(picture_, whole);
        pictureValid_ = true;
        pendingAreas_.clear();
        return;
    }
    if (pendingAreas_.empty())
        return;
    if (scratch_.size() != picture_.size() || scratch_.devicePixelRatio() != ratio) {
        scratch_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        scratch_.setDevicePixelRatio(ratio);
    }
    for (const TRect &pending : pendingAreas_) {
        const TRect area = Intersected(pending, whole);
        if (IsEmpty(area))
            continue;
        // Rendering goes through a scratch image of the same size, so coordinates match and
        // anything drawn past the area's edge does not reach picture_.
        RenderArea(scratch_, area);
        CopyArea(scratch_, area);
    }
    pendingAreas_.clear();
}

void TFirstWindow::RenderPictureNow()
{
    EnsurePicture();
}

void TFirstWindow::paintEvent(QPaintEvent *event)
{
    // Has to run before the copying below, which reads picture_ directly.
    EnsurePicture();
    TVcl_Canvas canvas(this);
    const double ratio = picture_.devicePixelRatio();
    for (const QRect &r : event->region()) {
        const QRect shown = r.intersected(rect());
        if (shown.isEmpty())
            continue;
        const int left = int(std::floor(shown.left() * ratio));
        const int top = int(std::floor(shown.top() * ratio));
        // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the far
        // edge.
        const int right = std::min(picture_.width(), int(std::ceil((shown.right() + 1) * ratio)));
        const int bottom = std::min(picture_.height(), int(std::ceil((shown.bottom() + 1) * ratio)));
        if (right <= left || bottom <= top)
            continue;
        canvas.SetROP2(r2CopyPen);
        const TRect area{shown.left(), shown.top(), shown.left() + int(std::lround((right - left) / ratio)),
                         shown.top() + int(std::lround((bottom - top) / ratio))};
        InBands(area, [&](const TRect &band) {
            // A view of the cached pixels, not a copy.
            const int bandTop = int(std::floor(band.Top * ratio));
            const int bandBottom = std::min(bottom, int(std::ceil(band.Bottom * ratio)));
            // This image borrows picture_'s memory, so picture_ must stay unchanged until the band
            // has been drawn.
            QImage part(picture_.constScanLine(bandTop) + left * 4, right - left, bandBottom - bandTop,
                        picture_.bytesPerLine(), picture_.format());
            part.setDevicePixelRatio(ratio);
            canvas.StretchDraw(band, part);
        });
    }
    // Drawn on the widget above the copied pixels, so moving an item needs no new render. The
    // focus mark comes last and stays on top.
    DrawOverlay(canvas);
    DrawFocusMark(canvas);
    canvas.EndPaint();
}

void TFirstWindow::DrawFocusMark(TWOX_Canvas &canvas) const
{
    if (!hasFocus())
        return;
    const int32_t w = width(), h = height(), m = FocusMarkPixels;
    canvas.SetROP2(r2CopyPen);
    canvas.SetBrush(bsSolid, ControlColors(this).Highlight);
    for (const TRect &edge : {TRect{0, 0, w, m}, TRect{0, h - m, w, h}, TRect{0, 0, m, h}, TRect{w - m, 0, w, h}})
        canvas.FillRect(edge);
}

int TFirstWindow::ZoomKeyStep(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return 0;
    // Equal counts as plus because many keyboards have both on one key; zooming in then needs no
    // Shift. With Ctrl or Alt held the result is 0, meaning no zoom key.
    return key == Qt::Key_Plus || key == Qt::Key_Equal ? 1 : key == Qt::Key_Minus ? -1 : 0;
}

void TFirstWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    // A press activates its panel itself; the keyboard's focus does it here.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
        reason == Qt::OtherFocusReason)
        FocusArrived();
}

void TFirstWindow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Paints straight onto the given canvas, bypassing the cache and leaving out the focus mark.
void TFirstWindow::PaintAll(TWOX_Canvas &canvas)
{
    PaintPicture(canvas, {0, 0, width(), height()});
    DrawOverlay(canvas);
}

// Draws the items in list order. Painted items are filled with their colour; the others invert
// what lies beneath, so where two inverted fills overlap the original pixels show again.
void TFirstWindow::DrawOverlay(TWOX_Canvas &canvas) const
{
    for (const TOverlayItem &item : overlay_) {
        if (item.Painted) {
            canvas.SetROP2(r2CopyPen);
            canvas.SetBrush(bsSolid, item.Colour);
            for (const TRect &r : item.Rects)
                canvas.FillRect(r);
            continue;
        }
        for (const TRect &r : item.Rects) {
            if (item.Frame) {
                canvas.SetROP2(r2Not);
                canvas.SetPen(1, item.PenStyle, 0);
                canvas.SetBrush(bsClear, 0);
                canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
            } else {
                canvas.SetROP2(r2Not);
                canvas.SetBrush(bsSolid, 0);
                InBands(r, [&canvas](const TRect &band) { canvas.FillRect(band); });
            }
        }
    }
    canvas.SetROP2(r2CopyPen);
}

// Requests repainting where an item stands. A frame asks for its four one-pixel edges alone, which
// spares the area inside a large selection rectangle.
void TFirstWindow::UpdateItem(const TOverlayItem &item)
{
    for (const TRect &r : item.Rects) {
        if (item.Frame) {
            const QRect box = ToQRect(r);
            update(QRect(box.left(), box.top(), box.width(), 1));
            update(QRect(box.left(), box.bottom(), box.width(), 1));
            update(QRect(box.left(), box.top(), 1, box.height()));
            update(QRect(box.right(), box.top(), 1, box.height()));
        } else {
            update(ToQRect(r));
        }
    }
}

void TFirstWindow::SetOverlay(TOverlayKind kind, std::vector<TRect> rects, bool frame, int32_t penStyle)
{
    if (rects.empty()) {
        ClearOverlay(kind);
        return;
    }
    PutOverlay(TOverlayItem{kind, std::move(rects), frame, penStyle});
}

void TFirstWindow::SetPaintedOverlay(TOverlayKind kind, std::vector<TRect> rects, uint32_t colour)
{
    if (rects.empty()) {
        ClearOverlay(kind);
        return;
    }
    PutOverlay(TOverlayItem{kind, std::move(rects), false, psSolid, true, colour});
}

// Keeps at most one item of a kind. An identical item causes no repaint; a changed one takes the
// old one's place in the drawing order.
void TFirstWindow::PutOverlay(TOverlayItem item)
{
    const TOverlayKind kind = item.Kind;
    for (TOverlayItem &existing : overlay_) {
        if (existing.Kind != kind)
            continue;
        if (existing == item)
            return;
        // Both places need an update: the old one to bring the picture back, the new one to show
        // the item.
        UpdateItem(existing);
        existing = std::move(item);
        UpdateItem(existing);
        return;
    }
    overlay_.push_back(std::move(item));
    UpdateItem(overlay_.back());
}

void TFirstWindow::ClearOverlay(TOverlayKind kind)
{
    for (auto it = overlay_.begin(); it != overlay_.end(); ++it) {
        if (it->Kind == kind) {
            // Must precede the erase, which destroys the rectangles it reads.
            UpdateItem(*it);
            overlay_.erase(it);
            return;
        }
    }
}

bool TFirstWindow::HasOverlay(TOverlayKind kind) const
{
    return std::any_of(overlay_.begin(), overlay_.end(), [kind](const TOverlayItem &i) { return i.Kind == kind; });
}

// ---- TFirstPlayWindow ------------------------------------------------------------

TFirstPlayWindow::TFirstPlayWindow(QWidget *owner, int32_t rowHeight) : TFirstWindow(owner, rowHeight)
{
    // At least 1, so that the divisions by TicksPerPixel start out with a valid zoom.
    TicksPerPixel = std::max<double>(1, TickerResolution.SixtyFourth);
}

void TFirstPlayWindow::SetZoom(double ticksPerPixel)
{
    // Rejects NaN, infinity, zero and negative values, which would spoil the conversions, and an
    // unchanged zoom, which needs no repaint.
    if (!std::isfinite(ticksPerPixel) || ticksPerPixel <= 0 || ticksPerPixel == TicksPerPixel)
        return;
    TicksPerPixel = ticksPerPixel;
    InvalidatePicture();
    ViewChanged();
}

// Gives the cursor's column, one to the right of the tick's truncated column: 100 ticks past
// StartTick at 8 ticks per pixel is 12.5, so 13. Without a zoom the -1 makes DrawCursorLine remove
// the line.
int32_t TFirstPlayWindow::CursorColumnOf(int32_t tick) const
{
    if (TicksPerPixel <= 0)
        return -1;
    return SaturatedTick(std::trunc(double(int64_t(tick) - StartTick) / TicksPerPixel) + 1);
}

void TFirstPlayWindow::ViewChanged()
{
    // Goes through DrawPlayCursor because SetPlayPosition returns early for an unchanged tick and
    // column, and after a resize the line would keep its old height.
    if (CursorTick >= 0)
        DrawPlayCursor(CursorTick);
}

void TFirstPlayWindow::DrawCursorLine(int32_t column)
{
    if (column < 0 || column > width()) {
        ClearOverlay(TOverlayKind::PlayCursor);
        return;
    }
    SetOverlay(TOverlayKind::PlayCursor, {{column, 0, column + 1, height()}});
}

void TFirstPlayWindow::DrawPlayCursor(int32_t tick)
{
    // Takes the line away but leaves CursorTick and CursorColumn as they were.
    if (tick == -1) {
        ClearOverlay(TOverlayKind::PlayCursor);
        return;
    }
    CursorTick = tick;
    CursorColumn = CursorColumnOf(tick);
    DrawCursorLine(CursorColumn);
}

void TFirstPlayWindow::SetPlayPosition(int32_t tick)
{
    const int32_t column = CursorColumnOf(tick);
    // The column is compared too, since scrolling or zooming can move it while the tick stays the
    // same.
    if (tick == CursorTick && column == CursorColumn)
        return;
    CursorTick = tick;
    CursorColumn = column;
    DrawCursorLine(column);
}
