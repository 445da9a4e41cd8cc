/*
 * Draws a text button in layers: face first, then focus outline, then the caption centred by its
 * measured size. A flat button, or one of 5 pixels or less either way, draws nothing.
 */
#include "controls/textbttn.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "platform/canvas/canvas.h"

TC2_TextBttn::TC2_TextBttn(QWidget *parent) : TC2_BitBttn(parent) {}

void TC2_TextBttn::SetFlatButton(bool flat)
{
    flatButton_ = flat;
    update();
}

void TC2_TextBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    if (w <= 5 || h <= 5 || flatButton_)
        return;
    DrawBitmapButtonFace(canvas, w, h, FaceCell(), scale);
    DrawFocusOutline(canvas);
    const std::string shown = ShownCaption(text()).Whole();
    if (shown.empty())
        return;
    SetControlFont(canvas, ControlFont(font()), isEnabled() ? ctlBtnText : ctlGrayText);
    // Half of each size is subtracted from the middle: width 100 and text 40 give x = 50 - 20 =
    // 30.
    DrawAcceleratedCaption(canvas, w / 2 - canvas.TextWidth(shown) / 2, h / 2 - canvas.TextHeight(shown) / 2, text());
}
