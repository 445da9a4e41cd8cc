/*
 * Shows a small slider whose state is the thumb's offset in pixels, from 0 to Track; SetRange
 * turns a value into that offset and ScrollValue turns it back. A press grabs the mouse, moves
 * shift the thumb and send ThumbMessage, and the release frees the mouse and sends EndMessage.
 * Where the platform allows it the pointer is placed on the thumb and followed directly; otherwise
 * the drag is measured from the press point.
 */
#include "controls/sliders/easyscroller.h"

#include "controls/flatpaint.h"
#include "platform/canvas/surfaces.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The length of 80 less 6 pixels at each end.
constexpr double Track = 68;

bool PlatformMovesPointer()
{
    // Wayland does not let a program place the pointer freely.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

TC2_EasyScroller::TC2_EasyScroller(QWidget *parent) : TC2_BasicControl(parent), movesPointer_(PlatformMovesPointer())
{
    // It lives only while a zoom button is held: the mouse alone works it.
    setFocusPolicy(Qt::NoFocus);
    resize(80, 16);
}

void TC2_EasyScroller::SetHorizStyle(bool horizontal)
{
    horizStyle_ = horizontal;
    resize(horizontal ? 80 : 16, horizontal ? 16 : 80);
    update();
}

void TC2_EasyScroller::SetRange(double min, double max, double value)
{
    min_ = min;
    max_ = max;
    // Equal limits would divide by zero, so they put the thumb at 0. A value of 50 in 0 to 200
    // gives 17, and ScrollValue makes 50 of it again.
    thumb_ = max == min ? 0 : std::clamp((value - min) * Track / (max - min), 0.0, Track);
    update();
}

void TC2_EasyScroller::SetRangeInt(int32_t min, int32_t max, int32_t value)
{
    realRange_ = false;
    SetRange(min, max, value);
}

void TC2_EasyScroller::SetRangeFloat(double min, double max, double value)
{
    realRange_ = true;
    SetRange(min, max, value);
}

void TC2_EasyScroller::SetMouseStart(int32_t x, int32_t y)
{
    startX_ = x;
    startY_ = y;
}

void TC2_EasyScroller::SetColors(uint32_t fill, uint32_t frame, uint32_t thumb, uint32_t)
{
    fill_ = fill;
    frame_ = frame;
    thumbColour_ = thumb;
}

double TC2_EasyScroller::ScrollValue() const
{
    const double value = min_ + thumb_ * (max_ - min_) / Track;
    // The range may run backwards, and std::clamp needs its lower bound first.
    return std::clamp(value, std::min(min_, max_), std::max(min_, max_));
}

void TC2_EasyScroller::MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // The grab keeps moves and the release coming when the pointer leaves this narrow control.
    grabMouse();
    pressPoint_ = mapFromGlobal(globalPos);
    pressThumb_ = thumb_;
    // Setting the pointer causes a move of its own, which must not count as a drag; mouseMoveEvent
    // drops one move and clears the flag.
    skipMove_ = true;
    if (!movesPointer_)
        return;
    const double a = std::clamp(thumb_ + 6, 6.0, 74.0);
    const int32_t along = int32_t(std::nearbyint(a));
    QCursor::setPos(horizStyle_ ? QPoint(globalPos.x() - startX_ - 63 + along, globalPos.y() - startY_ - 8)
                                : QPoint(globalPos.x() - startX_ + 8, globalPos.y() - startY_ - along));
}

void TC2_EasyScroller::mousePressEvent(QMouseEvent *event)
{
    TC2_BasicControl::mousePressEvent(event);
    MouseDown(event->button(), event->globalPosition().toPoint());
}

void TC2_EasyScroller::mouseMoveEvent(QMouseEvent *event)
{
    if (!skipMove_ || !movesPointer_) {
        const QPoint p = event->position().toPoint();
        double along;
        // The offset grows to the right or upwards: pressed at 20 and moved 10 pixels that way, it
        // becomes 30.
        if (!movesPointer_)
            along = pressThumb_ + (horizStyle_ ? p.x() - pressPoint_.x() : pressPoint_.y() - p.y());
        else
            along = horizStyle_ ? p.x() - 6 : height() - p.y() - 6;
        along = std::clamp(along, 0.0, Track);
        if (along != thumb_) {
            thumb_ = along;
            repaint();
            // The message carries the rounded pixel offset; the value in the range comes from
            // ScrollValue.
            emit ThumbMessage(int32_t(std::nearbyint(thumb_)));
        }
    }
    skipMove_ = false;
}

void TC2_EasyScroller::MouseUp(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    pressed_ = false;
    releaseMouse();
    emit EndMessage();
}

void TC2_EasyScroller::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_EasyScroller::Paint(TWOX_Canvas &canvas)
{
    const int w = width(), h = height();
    canvas.SetBrush(bsSolid, fill_);
    canvas.SetPen(1, psSolid, frame_);
    canvas.Rectangle(0, 0, w, h);
    canvas.SetBrush(bsSolid, thumbColour_);
    // A thumb offset written from outside is shown within the track.
    const int32_t t = int32_t(std::nearbyint(std::clamp(thumb_, 0.0, Track)));
    auto line = [&](int x0, int y0, int x1, int y1) {
        canvas.MoveTo(x0, y0);
        canvas.LineTo(x1, y1);
    };
    if (horizStyle_) {
        // Nine marks stand 8 pixels apart from 7 to 71; the middle one is doubled to cover 39 and
        // 40, the centre of 80.
        for (int i = 0; i <= 8; ++i) {
            const int x = 8 * i + 7;
            line(x, h - 4, x, h - 1);
            if (i == 4)
                line(x + 1, h - 4, x + 1, h - 1);
        }
        canvas.SetPenColor(frame_);
        line(6, h / 2 - 1, w - 6, h / 2 - 1);
        canvas.Rectangle(t + 1, 1, t + 11, h);
    } else {
        for (int i = 0; i <= 8; ++i) {
            const int y = 8 * i + 7;
            line(w - 4, y, w - 1, y);
            if (i == 4)
                line(w - 4, y + 1, w - 1, y + 1);
        }
        canvas.SetPenColor(frame_);
        line(w / 2 - 1, 6, w / 2 - 1, h - 6);
        // Offsets count from the bottom: with a height of 80, offset 0 spans 69 to 79 and offset
        // 68 spans 1 to 11.
        canvas.Rectangle(1, h - 6 - t - 5, w, h - 6 - t + 5);
    }
}
