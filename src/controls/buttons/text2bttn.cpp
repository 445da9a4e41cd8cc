/*
 * Paints a push button with one of two faces, bitmap or cut-cornered outline, and reports its
 * presses. Paint handles each face in a branch of its own, working from the hover, press and focus
 * state. MouseUp and KeyUp close a press with OnChange, and Enter runs a whole press within
 * keyPressEvent.
 */
#include "controls/buttons/text2bttn.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "foundation/codepage.h"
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

// The margins match the caption room in Paint, which is w - 2 * (inset + 1) for both faces, so at
// this width the caption fits with 8 pixels to spare.
QSize TC2_Text2Bttn::sizeHint() const
{
    const QFontMetrics metrics(ControlFont(font()));
    const int inset = 1 + FocusMarkWidth;
    const int text = metrics.horizontalAdvance(ToQString(ShownCaption(ToQString(Caption())).Whole()));
    return QSize(text + 2 * (inset + 1) + 8, metrics.height() + 2 * (inset + 1));
}

void TC2_Text2Bttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    const TControlColors colours = Colours();
    const int inset = 1 + FocusMarkWidth;
    if (!flatButton_) {
        DrawFlatButton(canvas, 0, 0, w, h, "", mouseOver_, false, false, isEnabled(), colours, scale);
        const uint32_t face = ButtonFaceColour(colours, mouseOver_ ? 25 : 0);
        const uint32_t text = ReadableOn(isEnabled() ? colours.FaceText : DisabledColor(), face);
        UseFont(canvas, text);
        const QFontMetrics metrics(ControlFont(font()));
        const int room = w - 2 * (inset + 1);
        // Capped at the room, so an overlong caption starts at inset + 1 and not left of the
        // button.
        const int tw = std::min(room, metrics.horizontalAdvance(ToQString(ShownCaption(ToQString(Caption())).Whole())));
        DrawCaption(canvas, (w - tw) / 2, (h - metrics.height()) / 2 + metrics.ascent(), text, room, false);
        if (hasFocus())
            DrawFocusMark(canvas, TRect{inset, inset, w - inset, h - inset}, colours.Highlight);
        return;
    }
    const uint32_t parent = WinFromColor(ParentColor());
    uint32_t text = TextColor(), pen = mouseOver_ ? HotColor() : FrameColor();
    if (!isEnabled()) {
        // Clearing the state while painting keeps the hot frame and the pressed filling below from
        // being drawn on a disabled button.
        pressed_ = mouseOver_ = false;
        text = pen = DisabledColor();
    }
    const uint32_t inside = mouseOver_ && pressed_ ? MixColor(parent, colours.Highlight, 0.35) : parent;
    // The outline with its corners cut by two pixels; under the mouse a
    // second frame inside it.
    PaintCutFrame(canvas, TRect{0, 0, w, h}, 2, inside, pen, parent);
    if (mouseOver_) {
        canvas.SetPen(1, psSolid, pen);
        canvas.SetBrush(bsClear, inside);
        canvas.Rectangle(1, 1, w - 1, h - 1);
    }
    // Adjusted only now, because the inside colour depends on the press.
    text = ReadableOn(text, inside);
    const QFontMetrics metrics(ControlFont(font()));
    const int room = w - 2 * inset - 2;
    const int tw = std::min(room, metrics.horizontalAdvance(ToQString(ShownCaption(ToQString(Caption())).Whole())));
    const int th = metrics.height();
    // With w = 100 and tw = 40 the caption starts at 4, 56 or, centred, 30.
    const int x = Alignment() == TAlignment::taLeftJustify    ? 4
                  : Alignment() == TAlignment::taRightJustify ? w - tw - 4
                                                              : (w - tw) / 2;
    // The baseline measured up from the bottom edge: h = 24, th = 16 and a descent of 4 give 24 -
    // 4 - 4 = 16.
    DrawCaption(canvas, x, h - (h - th) / 2 - metrics.descent(), text, room);
}

void TC2_Text2Bttn::MouseUp(QMouseEvent *)
{
    if (pressed_) {
        // Released before the signal, so an OnChange handler finds the button up.
        pressed_ = false;
        update();
    }
    emit OnChange();
}

void TC2_Text2Bttn::KeyUp()
{
    if (pressed_) {
        pressed_ = false;
        update();
    }
    emit OnChange();
}

void TC2_Text2Bttn::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier) || !isEnabled()) {
        TC2_BasicControl::keyPressEvent(event);
        return;
    }
    // A held Enter presses once; its repeats are swallowed.
    if (event->isAutoRepeat())
        return;
    // OnClick goes out while the button is pressed, and KeyUp then releases it and emits OnChange,
    // all within this one key event.
    pressed_ = true;
    emit OnClick();
    KeyUp();
}
