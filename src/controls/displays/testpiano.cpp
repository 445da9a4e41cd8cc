/*
 * Shows a keyboard picture at its natural size and passes mouse presses, moves and releases on as
 * signals with rounded client positions; the receiver turns x into a note with KeyAtX, as no note
 * is kept here.
 */
#include "controls/displays/testpiano.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QMouseEvent>

#include <algorithm>

TTestPiano::TTestPiano(QWidget *parent) : QWidget(parent)
{
    RegisterAccessibleControls();
    resize(161, 29);
}

int32_t TTestPiano::KeyAtX(int32_t x) const
{
    // At the initial width of 161 a note takes 2 pixels, so x = 10 gives note 35. The minimum of 1
    // prevents a division by zero below 80 pixels.
    const int32_t perNote = std::max(1, width() / 80);
    return std::clamp(x / perNote + 30, 30, 126);
}

void TTestPiano::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TTestPiano::Paint(TWOX_Canvas &canvas, int scale)
{
    const int s = scale <= 1 ? 1 : 2;
    // Silver is transparent; a control smaller than the picture shows its top-left part.
    const QImage picture = WithTransparentColour(ControlPicture("TESTPIANO", s), clSilver);
    // Sizes are in widget pixels; the copy below multiplies by s again and so stays inside the
    // picture.
    const int w = std::min(width(), picture.width() / s), h = std::min(height(), picture.height() / s);
    if (w <= 0 || h <= 0)
        return;
    canvas.StretchDraw(TRect{0, 0, w, h}, picture.copy(0, 0, w * s, h * s));
}

void TTestPiano::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit OnMouseDown(event->button(), p.x(), p.y());
}

void TTestPiano::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(event->buttons(), p.x(), p.y());
}

void TTestPiano::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit OnMouseUp(event->button(), p.x(), p.y());
}
