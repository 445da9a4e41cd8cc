/*
 * Paints a caption-only push button over the behaviour inherited from TC2_BitBttn: face first,
 * then the focus outline, then the caption centred on top.
 */
#include "controls/buttons/textbttn.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "platform/canvas/canvas.h"

#include <QFontMetrics>

TC2_TextBttn::TC2_TextBttn(QWidget *parent) : TC2_BitBttn(parent) {}

void TC2_TextBttn::SetFlatButton(bool flat)
{
    flatButton_ = flat;
    update();
}

void TC2_TextBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    // A flat button leaves here with nothing drawn, as does one too small for the face.
    if (w <= 5 || h <= 5 || flatButton_)
        return;
    const TControlColors colours = ControlColors(this);
    DrawBitmapButtonFace(canvas, w, h, FaceCell(), colours, scale);
    DrawFocusOutline(canvas);
    const QFont shownFont = ControlFont(font());
    const QString caption = ShownText(QFontMetrics(shownFont), 0);
    const std::string shown = ShownCaption(caption).Whole();
    if (shown.empty())
        return;
    // The text colour is checked against the same face cell that was drawn, so it stays readable
    // as the state changes.
    const uint32_t face = ButtonFaceColour(colours, FaceCell());
    SetControlFont(canvas, shownFont, ReadableOn(isEnabled() ? colours.FaceText : colours.GrayText, face));
    DrawAcceleratedCaption(canvas, w / 2 - canvas.TextWidth(shown) / 2, h / 2 - canvas.TextHeight(shown) / 2, caption);
}
