/*
 * Paints a text button in one of two styles and reports its use through OnClick and OnChange.
 * Paint branches on flatButton_: off gives the bitmap face, on gives an outline drawn here from
 * the colours and the hover and press flags. The mouse release clears the press before OnChange is
 * emitted, while the space bar emits both signals itself.
 */
#include "controls/text2bttn.h"

#include "controls/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>

TC2_Text2Bttn::TC2_Text2Bttn(QWidget *parent) : TC2_BasicControl(parent) {}

void TC2_Text2Bttn::SetFlatButton(bool flat)
{
    flatButton_ = flat;
    update();
}

void TC2_Text2Bttn::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_Text2Bttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    if (!flatButton_) {
        UseFont(canvas, ctlBtnText);
        DrawFlatButton(canvas, 0, 0, w, h, Caption(), mouseOver_, false, false, isEnabled(), scale);
        if (hasFocus())
            DrawDotFrame(canvas, textColor_, 3, 3, w - 4, h - 4);
        return;
    }
    // Filling with the parent's colour first makes the cut corners look transparent.
    const uint32_t parent = WinFromColor(ParentColor());
    canvas.SetBrush(bsSolid, parent);
    canvas.SetPen(1, psSolid, parent);
    canvas.Rectangle(0, 0, w, h);
    uint32_t text = textColor_, pen = mouseOver_ ? hotColor_ : frameColor_;
    if (!isEnabled()) {
        // Cleared while painting, so that a button disabled under the pointer skips the hover fill
        // below.
        pressed_ = mouseOver_ = false;
        text = pen = disabledColor_;
    }
    canvas.SetPenColor(pen);
    // For 80 x 20 the line runs from (2,0) to (77,0), (79,2), (79,17), (77,19) and on round,
    // cutting two pixels off each corner.
    canvas.MoveTo(2, 0);
    for (auto [x, y] : {std::pair{w - 3, 0}, {w - 1, 2}, {w - 1, h - 3}, {w - 3, h - 1}, {2, h - 1}, {0, h - 3},
                        {0, 2}, {2, 0}})
        canvas.LineTo(x, y);
    if (mouseOver_) {
        canvas.SetBrush(bsSolid, pressed_ ? clSilver : parent);
        canvas.Rectangle(1, 1, w - 1, h - 1);
    }
    UseFont(canvas, text);
    const std::string shown = FitText(canvas, Caption(), w - 6);
    // Placed by the width of the text shown, so that a shortened caption stays on the face.
    const int tw = canvas.TextWidth(shown), th = canvas.TextHeight(Caption());
    // With w = 80 and tw = 40, x is 4, 36 or 20.
    const int x = Alignment() == TAlignment::taLeftJustify    ? 4
                  : Alignment() == TAlignment::taRightJustify ? w - tw - 4
                                                              : (w - tw) / 2;
    DrawCaptionText(canvas, shown, x, h - (h - th) / 2 - 2, text);
}

void TC2_Text2Bttn::MouseUp(QMouseEvent *)
{
    if (pressed_) {
        pressed_ = false;
        update();
    }
    emit OnChange();
}

void TC2_Text2Bttn::keyReleaseEvent(QKeyEvent *event)
{
    // A focused button is pressed by the space bar, as a click.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !isEnabled()) {
        TC2_BasicControl::keyReleaseEvent(event);
        return;
    }
    emit OnClick();
    emit OnChange();
}
