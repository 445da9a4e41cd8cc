/*
 * Keeps a position within a range, lays the bar out as five rectangles, and uses those same
 * rectangles for drawing and for finding what the mouse is on. FullLayout places the buttons and
 * then calls ThumbLayout, which divides the space between them; a new position, range or thumb
 * length needs ThumbLayout alone. Mouse, timer, wheel and keys reach SetPosition through Step or
 * DragThumbTo, or directly for Home and End. SetPosition emits OnScroll, moves the thumb and then
 * emits OnChange. A held button or track steps once on the press and again on each timer tick
 * while the pointer stays on it.
 */
#include "controls/sliders/alscrollbar.h"

#include "controls/controlstyle.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Right and bottom are outside, so neighbouring areas share no pixel: with a button from 0 to 18,
// x = 17 is the button and x = 18 the track.
bool Contains(const TRect &r, QPoint p)
{
    return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

// In the default rounding mode halves go to the even neighbour: 28.5 gives 28 and 29.5 gives 30.
int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

}  // namespace

TALScrollBar::TALScrollBar(QWidget *parent) : QWidget(parent), BtnFaceColor(clBtnFace)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt reports moves only while a button is held, and the hot area would not
    // follow the pointer.
    setMouseTracking(true);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, &TALScrollBar::TimerTick);
    resize(150, 18);
    // Qt holds back the resize event of a hidden widget until it is shown, so the areas are laid
    // out here to be valid at once.
    FullLayout();
}

void TALScrollBar::SetColors(uint32_t bar, uint32_t arrow, uint32_t face, uint32_t shadow, uint32_t highlight)
{
    BarColor = bar;
    ArrowColor = arrow;
    BtnFaceColor = face;
    BorderShadowColor = shadow;
    BorderHighLightColor = highlight;
    update();
}

// ---- Setters ----

void TALScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    FullLayout();
    update();
}

void TALScrollBar::SetButtonWidth(int width)
{
    if (width == buttonWidth_)
        return;
    // Two buttons must fit in the bar: a width of 200 on a bar 150 long becomes 75.
    width = std::max(0, std::min(width, BarLength() / 2));
    buttonWidth_ = buttonLength_ = width;
    FullLayout();
    update();
}

void TALScrollBar::SetScrollerWidth(int width)
{
    if (width == scrollerWidth_)
        return;
    scrollerWidth_ = std::max(20, width);
    ThumbLayout();
    update();
}

void TALScrollBar::SetMax(int max)
{
    // A refused value leaves the old range in place, so min_ <= max_ holds, as std::clamp in
    // SetPosition requires.
    if (max == max_ || max < 0 || max < min_)
        return;
    max_ = max;
    // max_ is already the new limit here, so SetPosition clamps against it and reports the move.
    if (position_ > max)
        SetPosition(max);
    const int t = BarLength() - 2 * buttonWidth_;
    // The thumb gets the share of one unit, but at least a button's width. With a track of 114, a
    // range of 0 to 4 gives 28.5, rounded to 28; 0 to 10 gives 11, raised to 18. An empty range
    // fills the track.
    if (t > 0)
        scrollerWidth_ = std::max(buttonWidth_, max_ - min_ < 1 ? t : RoundEven(double(t) / (max_ - min_)));
    ThumbLayout();
    update();
}

void TALScrollBar::SetMin(int min)
{
    if (min == min_ || min < 0 || min > max_)
        return;
    min_ = min;
    ThumbLayout();
    update();
}

void TALScrollBar::SetLargeChange(int change)
{
    // This test and the one in SetSmallChange keep the small step from exceeding the large one. To
    // raise both past the old large step, set the large one first: from 1 and 5, a small step of
    // 10 is refused until the large one is above 10.
    if (change > 0 && change >= smallChange_)
        largeChange_ = change;
}

void TALScrollBar::SetSmallChange(int change)
{
    if (change > 0 && change < largeChange_)
        smallChange_ = change;
}

void TALScrollBar::SetPosition(int position)
{
    // A disabled bar ignores new positions from code as well as from the user.
    if (!isEnabled())
        return;
    position = std::clamp(position, min_, max_);
    if (position == position_)
        return;
    position_ = position;
    // The handler receives position_ itself by reference, so the signal precedes ThumbLayout and
    // the thumb is placed by the value the handler leaves.
    emit OnScroll(scPosition, position_);
    ThumbLayout();
    update();
    emit OnChange();
}

void TALScrollBar::SetEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    // Must come before setEnabled(false), because a disabled bar refuses to move. Min is never
    // negative, so 0 is clamped to Min. When the bar is being enabled it is still disabled here,
    // and the call does nothing.
    SetPosition(0);
    setEnabled(enabled);
    update();
}

void TALScrollBar::SetPageRange(int first, int total, int pixelsPerItem)
{
    // A list without items or items without pixels leave the bar as it is.
    if (total <= 0 || pixelsPerItem <= 0)
        return;
    // Counts whole items only. A bar of 150 with 15 pixels per item shows 10; for 100 items from
    // first = 20, 70 remain below, and max becomes 20 + 1 + 70 = 91.
    const int visible = BarLength() / pixelsPerItem;
    const int max = first + 1 + std::clamp(total - first - visible, 0, total);
    // SetMax runs on both sides of SetMin because each refuses a value beyond the other's limit.
    // Going from 50..60 to 0..20, the first SetMax(20) is refused, SetMin(0) opens the range and
    // the second succeeds. Going upwards, the first one makes room for the new Min.
    SetMax(max);
    SetMin(first);
    SetMax(max);
    // The integer division comes first: a track of 114 for 100 items gives 1 pixel each, so 10
    // visible items make 10, raised to 20.
    SetScrollerWidth(std::max(20, ((BarLength() - 2 * buttonWidth_) / total) * visible));
}

void TALScrollBar::SetScrollerWidthClipped(int amount)
{
    amount = std::clamp(amount, min_, max_);
    if (amount == scrollerWidth_)
        return;
    const int t = BarLength() - 2 * buttonWidth_;
    if (t < 1)
        return;
    // Scales the track by the amount: 114 pixels, a range of 0 to 100 and an amount of 30 give
    // 34.2, rounded to 34.
    scrollerWidth_ = max_ - min_ < 1 ? t : RoundEven(double(t) / (max_ - min_) * amount);
    scrollerWidth_ = std::max(scrollerWidth_, buttonWidth_);
    ThumbLayout();
    update();
}

// ---- Layout ----

void TALScrollBar::FullLayout()
{
    const int W = width(), H = height();
    // A short bar shrinks only buttonLength_; buttonWidth_ keeps the wanted width, so the buttons
    // grow back with the bar. A bar 20 long gets two buttons of 10.
    const int b = buttonWidth_ < 0 ? 0 : std::min(buttonWidth_, BarLength() / 2);
    buttonLength_ = b;
    auto triangle = [](TPoint tip, TPoint a, TPoint c) {
        return std::array<TPoint, 3>{tip, TPoint{tip.X + a.X, tip.Y + a.Y}, TPoint{tip.X + c.X, tip.Y + c.Y}};
    };
    if (kind_ == sbHorizontal) {
        areas_[saBtnArrowDown] = TRect{0, 0, b, H};
        // Arrow points count from the button's own corner. In an 18 x 18 button the tip is (7, 9)
        // with corners (10, 12) and (10, 6), pointing left.
        arrows_[0] = triangle({b / 2 - 2, H / 2}, {3, 3}, {3, -3});
        areas_[saBtnArrowUp] = TRect{W - b, 0, W, H};
        arrows_[1] = triangle({b / 2 + 1, H / 2}, {-3, 3}, {-3, -3});
    } else {
        areas_[saBtnArrowDown] = TRect{0, 0, W, b};
        arrows_[0] = triangle({b / 2 - 1, W / 2 - 1}, {-3, 3}, {3, 3});
        areas_[saBtnArrowUp] = TRect{0, H - b, W, H};
        arrows_[1] = triangle({b / 2 - 1, W / 2 + 2}, {-3, -3}, {3, -3});
    }
    // Comes last, since ThumbLayout reads the button rectangles set above.
    ThumbLayout();
}

void TALScrollBar::ThumbLayout()
{
    const bool horizontal = kind_ == sbHorizontal;
    const TRect &down = areas_[saBtnArrowDown], &up = areas_[saBtnArrowUp];
    const int trackStart = horizontal ? down.Right : down.Bottom;
    const int trackEnd = horizontal ? up.Left : up.Top;
    const int t = trackEnd - trackStart;
    int start = trackStart;
    // A thumb as long as the track is cut to fill it and starts at the track's beginning, whatever
    // the position.
    if (scrollerWidth_ >= t) {
        scrollerWidth_ = t;
    } else {
        // The position counts as a share of max_, and DragThumbTo reverses the same formula, so
        // the two must change together. With max 100, position 50, a track of 114 and a thumb of
        // 20, half of the 94 free pixels puts the start at 18 + 47 = 65.
        const double p = max_ >= 1 ? double(position_) / max_ * 100 : 0;
        start = trackStart + RoundEven((t - scrollerWidth_) * p / 100);
    }
    const int end = start + scrollerWidth_;
    auto span = [&](int from, int to) {
        return horizontal ? TRect{from, 0, to, height()} : TRect{0, from, width(), to};
    };
    areas_[saScroller] = span(start, end);
    // At position 0 this part is empty, and Contains then finds no point in it.
    areas_[saTrackDown] = span(trackStart, start);
    areas_[saTrackUp] = span(end, trackEnd);
    thumbShown_ = true;
}

TRect TALScrollBar::AreaRect(TALScrollbarArea area) const
{
    // saNone is one past the last element of areas_, so it must never be used as an index.
    return area == saNone ? TRect{} : areas_[size_t(area)];
}

TALScrollbarArea TALScrollBar::AreaAt(int x, int y) const
{
    for (TALScrollbarArea area : {saBtnArrowDown, saBtnArrowUp, saTrackDown, saTrackUp, saScroller})
        if (Contains(areas_[size_t(area)], QPoint(x, y)))
            return area;
    return saNone;
}

// ---- Painting ----

void TALScrollBar::PaintArea(TWOX_Canvas &canvas, TALScrollbarArea area)
{
    if (area == saNone)
        return;
    bool paintOn = true;
    if (OnPaint)
        OnPaint(paintOn, area);
    if (!paintOn)
        return;
    const TControlColors colours = ControlColors(this);
    TRect r = areas_[size_t(area)];
    if (!isEnabled() && (area == saTrackDown || area == saTrackUp || area == saScroller)) {
        // A disabled bar shows no thumb: one track runs between the buttons.
        if (area != saTrackDown)
            return;
        const TRect &first = areas_[saBtnArrowDown], &last = areas_[saBtnArrowUp];
        if (kind_ == sbVertical)
            r = TRect{r.Left, first.Bottom, r.Right, last.Top};
        else
            r = TRect{first.Right, r.Top, last.Left, r.Bottom};
    }
    const int w = std::max(1, r.Right - r.Left), h = std::max(1, r.Bottom - r.Top);
    const bool hot = area == hotArea_ && isEnabled();
    const int scale = PictureScaleFor(devicePixelRatioF());
    const uint32_t face = ResolvedColor(BtnFaceColor, colours);
    const uint32_t arrowColour = isEnabled() ? ArrowColor : ReadableOn(colours.GrayText, face, 3.0);
    switch (area) {
    case saTrackDown:
    case saTrackUp:
        canvas.SetBrush(bsSolid, BarColor);
        canvas.FillRect(TRect{r.Left, r.Top, r.Left + w, r.Top + h});
        if (kind_ == sbVertical) {
            canvas.DrawLine(r.Left + w - 1, r.Top, r.Left + w - 1, r.Top + h, BorderHighLightColor);
            canvas.DrawLine(r.Left, r.Top, r.Left, r.Top + h, BorderShadowColor);
        } else {
            canvas.DrawLine(r.Left, r.Top + h - 1, r.Left + w, r.Top + h - 1, BorderHighLightColor);
            canvas.DrawLine(r.Left, r.Top, r.Left + w, r.Top, BorderShadowColor);
        }
        break;
    case saBtnArrowDown:
    case saBtnArrowUp: {
        DrawFlatButton(canvas, r.Left, r.Top, w, h, "", hot, hot, false, isEnabled(), colours, scale);
        // A copy is shifted to the button's place; shifting arrows_ itself would move the arrow
        // further with each paint.
        std::array<TPoint, 3> arrow = arrows_[area == saBtnArrowDown ? 0 : 1];
        for (TPoint &point : arrow)
            point = TPoint{point.X + r.Left, point.Y + r.Top};
        canvas.SetPen(1, psSolid, arrowColour);
        canvas.SetBrush(bsSolid, arrowColour);
        canvas.Polygon(arrow);
        break;
    }
    case saScroller: {
        canvas.SetBrush(bsSolid, face);
        canvas.SetPen(1, psSolid, BorderHighLightColor);
        DrawFlatButton(canvas, r.Left, r.Top, w, h, "", hot, hot, false, true, colours, scale);
        const int length = kind_ == sbVertical ? h : w;
        // Four grip lines two pixels apart span 7 pixels, centred on the thumb: a length of 20
        // puts them at 6, 8, 10 and 12. A thumb of 7 or less gets none.
        if (length > 7) {
            const int first = (length - 7) / 2;
            for (int i = 0; i < 4; ++i) {
                const int at = first + 2 * i;
                if (kind_ == sbVertical)
                    canvas.DrawLine(r.Left + 4, r.Top + at, r.Left + width() - 4, r.Top + at, ArrowColor);
                else
                    canvas.DrawLine(r.Left + at, r.Top + 4, r.Left + at, r.Top + height() - 4, ArrowColor);
            }
        }
        // The mark surrounds the whole bar but is drawn with the thumb, the last area in Paint, so
        // no other area covers it.
        if (hasFocus())
            DrawFocusMark(canvas, TRect{0, 0, width(), height()}, colours.Highlight);
        break;
    }
    case saNone:
        break;
    }
}

void TALScrollBar::Paint(TWOX_Canvas &canvas)
{
    // The thumb is last because an empty track is still painted one pixel thick; at position 0
    // that pixel lies on the thumb's edge and is covered.
    for (TALScrollbarArea area : {saBtnArrowDown, saBtnArrowUp, saTrackDown, saTrackUp, saScroller})
        PaintArea(canvas, area);
}

void TALScrollBar::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TALScrollBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FullLayout();
}

// ---- Mouse and keys ----

void TALScrollBar::Step(TALScrollbarArea area)
{
    switch (area) {
    case saBtnArrowDown: SetPosition(std::max(min_, position_ - smallChange_)); break;
    case saBtnArrowUp: SetPosition(std::min(max_, position_ + smallChange_)); break;
    case saTrackDown: SetPosition(std::max(min_, position_ - largeChange_)); break;
    case saTrackUp: SetPosition(std::min(max_, position_ + largeChange_)); break;
    default: break;
    }
}

void TALScrollBar::DragThumbTo(QPoint p)
{
    // The pixels the thumb can travel. With a bar of 150, buttons of 18 and a thumb of 20 there
    // are 94; gripped 5 pixels in and held at 70, the offset is 47, which is 50 percent and
    // position 50 of 100. Offsets beyond the track are clamped by SetPosition.
    const int free = BarLength() - 2 * buttonLength_ - scrollerWidth_;
    const int offset = Along(p) - buttonLength_ - Along(grip_);
    const double percent = free == 0 ? 0 : double(offset) / free * 100;
    SetPosition(RoundEven(max_ * percent / 100));
}

void TALScrollBar::MouseMoveAt(QPoint p, bool buttonHeld, bool drag)
{
    last_ = p;
    // While the button is held the hot area stays as it was, so the pressed part keeps its look
    // when the pointer slides off.
    if (!buttonHeld) {
        const TALScrollbarArea area = AreaAt(p.x(), p.y());
        if (area != hotArea_) {
            hotArea_ = area;
            update();
        }
    }
    if (drag && mouseDownAt_ == saScroller)
        DragThumbTo(p);
    emit OnMouseMove(p.x(), p.y());
}

void TALScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    MouseMoveAt(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void TALScrollBar::LeftDown(QPoint p, bool restartTimer)
{
    mouseIsDown_ = true;
    last_ = p;
    const TALScrollbarArea area = AreaAt(p.x(), p.y());
    if (area == saNone)
        return;
    mouseDownAt_ = area;
    if (area == saScroller) {
        const TRect &thumb = areas_[saScroller];
        // Remembers where in the thumb the press fell, so that the drag does not make the thumb
        // jump to the pointer.
        grip_ = p - QPoint(thumb.Left, thumb.Top);
    } else {
        repeatArea_ = area;
        // A press waits FirstRepeat before repeating; a double click starts the timer with the
        // interval it last had.
        if (restartTimer)
            timer_.start(FirstRepeat);
        else
            timer_.start();
        Step(area);
    }
    update();
}

void TALScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LeftDown(event->position().toPoint(), true);
}

void TALScrollBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a quick pair as a double click, so without this every other
    // fast click would be lost.
    if (event->button() == Qt::LeftButton)
        LeftDown(event->position().toPoint(), false);
}

void TALScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !mouseIsDown_)
        return;
    mouseIsDown_ = false;
    last_ = event->position().toPoint();
    if (AreaAt(last_.x(), last_.y()) != hotArea_)
        hotArea_ = saNone;
    mouseDownAt_ = saNone;
    timer_.stop();
    update();
}

void TALScrollBar::TimerTick()
{
    // The rectangle is read afresh on each tick: once the thumb has moved under the pointer the
    // track no longer contains it, and paging stops there.
    if (Contains(AreaRect(repeatArea_), last_) && repeatArea_ == mouseDownAt_) {
        timer_.setInterval(NextRepeat);
        Step(repeatArea_);
    } else {
        timer_.stop();
        // Passing false for the held button lets the hot area catch up with the pointer after the
        // repeat ends.
        MouseMoveAt(last_, false);
    }
}

void TALScrollBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseInControl_ = true;
    update();
    emit OnMouseIn();
}

void TALScrollBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!(mouseIsDown_ && mouseDownAt_ == saScroller))
        hotArea_ = saNone;
    mouseInControl_ = false;
    update();
    // The move at (-1, -1) tells the handlers the pointer has gone; it must
    // not drag a held thumb to Min.
    MouseMoveAt(QPoint(-1, -1), false, false);
    emit OnMouseOut();
}

// A wheel notch and the arrow keys step as the arrow buttons do; Page Up
// and Page Down as the track does.
void TALScrollBar::wheelEvent(QWheelEvent *event)
{
    // Qt counts 120 for one notch: a delta of 240 steps twice towards Min, and -120 once towards
    // Max.
    const int notches = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(notches); ++i)
        Step(notches > 0 ? saBtnArrowDown : saBtnArrowUp);
    event->accept();
}

void TALScrollBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: Step(saBtnArrowDown); break;
    case Qt::Key_Right:
    case Qt::Key_Down: Step(saBtnArrowUp); break;
    case Qt::Key_PageUp: Step(saTrackDown); break;
    case Qt::Key_PageDown: Step(saTrackUp); break;
    case Qt::Key_Home: SetPosition(min_); break;
    case Qt::Key_End: SetPosition(max_); break;
    // Keys not used here go to QWidget, which leaves them to the parent.
    default: QWidget::keyPressEvent(event);
    }
}

QString TALScrollBar::AccessibleName() const
{
    return ToQString(TranslateE(kind_ == sbHorizontal ? 14910 : 14911));
}
