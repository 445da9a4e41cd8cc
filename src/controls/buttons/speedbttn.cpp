/*
 * Draws a bitmap-faced button with glyph and caption and turns mouse, space bar, accelerator and
 * accessible action into one call of Press. While a press lasts, held_ tells that it is under way
 * and pressInside_ whether the button should look sunk; down_ is the lasting state of a grouped
 * button. Press settles down_ through SetDown and then emits OnClick. Paint reads all three
 * through ShownDown and also keeps the tool tip in step with a shortened caption.
 */
#include "controls/buttons/speedbttn.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>

#include <algorithm>

TC2_SpeedBttn::TC2_SpeedBttn(QWidget *parent) : QWidget(parent), downColor_(clBtnFace)
{
    RegisterAccessibleControls();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    resize(23, 22);
}

void TC2_SpeedBttn::SetCaption(const std::string &caption)
{
    // The old shortcut is released before a new one is grabbed, or the former accelerator would go
    // on pressing the button. "&Save" gives Alt+S; a caption without a mark gives an empty
    // sequence and leaves accelerator_ at 0, meaning none.
    caption_ = ToQString(caption);
    if (accelerator_ != 0)
        releaseShortcut(accelerator_);
    accelerator_ = 0;
    const QKeySequence key = QKeySequence::mnemonic(caption_);
    if (!key.isEmpty())
        accelerator_ = grabShortcut(key);
    update();
}

std::string TC2_SpeedBttn::Caption() const
{
    return FromQString(caption_);
}

void TC2_SpeedBttn::SetGlyph(const QImage &glyph)
{
    glyph_.SetPicture(glyph);
    update();
}

bool TC2_SpeedBttn::SetGlyphSvg(const QByteArray &svg, QSize size)
{
    const bool ok = glyph_.SetSvg(svg, size);
    update();
    return ok;
}

void TC2_SpeedBttn::SetNumGlyphs(int count)
{
    // At least 1, so that GlyphCell can always fall back to cell 0.
    numGlyphs_ = count < 1 ? 1 : count;
    update();
}

void TC2_SpeedBttn::SetLayout(TButtonLayout layout)
{
    layout_ = layout;
    update();
}

void TC2_SpeedBttn::SetMargin(int margin)
{
    margin_ = margin;
    update();
}

void TC2_SpeedBttn::SetSpacing(int spacing)
{
    spacing_ = spacing;
    update();
}

void TC2_SpeedBttn::SetGroupIndex(int index)
{
    groupIndex_ = index;
    if (index == 0)
        SetDown(false);
}

// Emits no OnClick, so a program may set the state without running the button's command.
void TC2_SpeedBttn::SetDown(bool down)
{
    if (groupIndex_ == 0)
        down = false;
    if (down == down_)
        return;
    if (down_ && !allowAllUp_)
        return;
    down_ = down;
    if (down && parentWidget())
        for (TC2_SpeedBttn *other : parentWidget()->findChildren<TC2_SpeedBttn *>(Qt::FindDirectChildrenOnly))
            if (other != this && other->groupIndex_ == groupIndex_ && other->down_) {
                // The sibling's field is written directly, because its own SetDown(false) would be
                // refused while its AllowAllUp is off.
                other->down_ = false;
                other->update();
            }
    update();
}

void TC2_SpeedBttn::SetFlat(bool flat)
{
    flat_ = flat;
    update();
}

// Cells are 0 normal, 1 disabled, 2 down and 3 under the mouse, and the mouse wins over down. A
// state the strip has no cell for falls back to 0: with two glyphs, hovering asks for 3 and gets
// 0, while disabled still gets 1.
int TC2_SpeedBttn::GlyphCell() const
{
    int cell = !isEnabled() ? 1 : mouseOver_ ? 3 : ShownDown() ? 2 : 0;
    if (cell > numGlyphs_ - 1)
        cell = 0;
    return cell;
}

void TC2_SpeedBttn::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseOver_ = true;
    repaint();
}

void TC2_SpeedBttn::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mouseOver_ = false;
    repaint();
}

void TC2_SpeedBttn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    held_ = pressInside_ = true;
    update();
}

void TC2_SpeedBttn::mouseMoveEvent(QMouseEvent *event)
{
    if (!held_)
        return;
    // Leaving the button during a press raises it without ending the press; coming back sinks it
    // again.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != pressInside_) {
        pressInside_ = inside;
        update();
    }
}

void TC2_SpeedBttn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !held_)
        return;
    // Both flags are cleared before Press, so OnClick handlers and the next painting see the press
    // finished. A release outside drops the press without a click.
    held_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    pressInside_ = false;
    if (inside)
        Press();
    else
        update();
}

void TC2_SpeedBttn::Press()
{
    if (groupIndex_ != 0) {
        const bool was = down_;
        // An up button goes down, and a down one comes up when AllowAllUp is set. Otherwise true
        // is asked for again, SetDown changes nothing and no state change is reported, yet OnClick
        // still follows.
        SetDown(!down_ || !allowAllUp_ ? true : false);
        if (down_ != was)
            NotifyAccessibleState(this);
    }
    update();
    emit OnClick();
}

void TC2_SpeedBttn::AddAccessibleState(QAccessible::State &state) const
{
    // A button of a group stays down: it reads as a toggle.
    state.checkable = groupIndex_ != 0;
    state.checked = down_;
}

QStringList TC2_SpeedBttn::AccessibleActions() const
{
    return {QAccessibleActionInterface::pressAction()};
}

void TC2_SpeedBttn::DoAccessibleAction(const QString &name)
{
    if (name == QAccessibleActionInterface::pressAction())
        Press();
}

void TC2_SpeedBttn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Repeats of a held key are swallowed here. keyHeld_ marks a press begun by the key, so a
    // space released here but pressed elsewhere does not click.
    if (!event->isAutoRepeat() && isEnabled()) {
        keyHeld_ = held_ = pressInside_ = true;
        update();
    }
}

void TC2_SpeedBttn::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (event->isAutoRepeat() || !keyHeld_)
        return;
    keyHeld_ = held_ = pressInside_ = false;
    Press();
}

bool TC2_SpeedBttn::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(event)->shortcutId() == accelerator_) {
        // An accelerator shared with another widget arrives as ambiguous and presses nothing, but
        // the event still counts as handled.
        if (isEnabled() && !static_cast<QShortcutEvent *>(event)->isAmbiguous())
            Press();
        return true;
    }
    return QWidget::event(event);
}

void TC2_SpeedBttn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

void TC2_SpeedBttn::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

void TC2_SpeedBttn::Paint(TWOX_Canvas &canvas, int scale)
{
    const int w = width(), h = height();
    if (w <= 5 || h <= 5)
        return;
    // The face is picked by its offset: 0 at rest, 25 under the mouse, 50 while down. Down
    // overrides the mouse, except on a flat button, which keeps to the first two.
    int cellTop = mouseOver_ && isEnabled() ? 25 : 0;
    if (ShownDown() && !flat_)
        cellTop = 50;
    const TControlColors colours = ControlColors(this);
    DrawBitmapButtonFace(canvas, w, h, cellTop, colours, scale);

    const uint32_t face = ButtonFaceColour(colours, cellTop);
    SetControlFont(canvas, ControlFont(font()), ReadableOn(isEnabled() ? colours.FaceText : colours.GrayText, face));
    const QImage glyph = GlyphCellImage(glyph_.At(scale > 1 ? scale : std::max(1.0, devicePixelRatioF())),
                                        numGlyphs_, GlyphCell(), !isEnabled());
    // The size in logical pixels: a 32-pixel image with a device pixel ratio of 2 takes 16.
    const QSize glyphSize = glyph.isNull() ? QSize() : (QSizeF(glyph.size()) / glyph.devicePixelRatio()).toSize();
    // A caption too long for the face ends with an ellipsis; the whole one is the tool tip.
    const bool beside = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    const QString plain = ToQString(ShownCaption(caption_).Whole());
    // Room for the focus mark only where the button takes focus (toolbars do not).
    const int sideRoom = (focusPolicy() & Qt::TabFocus) ? 2 * (1 + FocusMarkWidth) : 2;
    // A glyph above or below the caption takes none of its width. Beside it, a width of 80 with
    // side room 2, a 16-pixel glyph and spacing 4 leaves 80 - 2 - 22 = 56.
    const QString elided = ElidedText(QFontMetrics(ControlFont(font())), plain,
                                      w - sideRoom - (beside && !glyph.isNull() ? glyphSize.width() + spacing_ + 2 : 0));
    // A tip the form gave the button stays; the whole caption is its own.
    const QString tip = elided == plain ? QString() : plain;
    // captionTip_ remembers the tip set here, which tells it from one set by others. When the
    // caption fits again, tip is empty and the button's own tip is removed.
    if (toolTip() != tip && (toolTip().isEmpty() || toolTip() == captionTip_)) {
        setToolTip(tip);
        captionTip_ = tip;
    }
    // The shortened text is plain, so its ampersands are doubled to be drawn as characters and not
    // taken for accelerator marks.
    const QString caption = elided == plain ? caption_ : QString(elided).replace(QLatin1Char('&'), QStringLiteral("&&"));
    const std::string shown = ShownCaption(caption).Whole();
    const int tw = shown.empty() ? 0 : canvas.TextWidth(shown);
    const int th = shown.empty() ? 0 : canvas.TextHeight(shown);
    const TGlyphPlacement at =
        PlaceGlyphAndCaption(layout_, w, h, tw, th, glyphSize.width(), glyphSize.height(), margin_, spacing_ + 2);
    if (!glyph.isNull())
        canvas.StretchDraw(TRect{at.gx, at.gy, at.gx + glyphSize.width(), at.gy + glyphSize.height()}, glyph);
    if (!shown.empty())
        DrawAcceleratedCaption(canvas, at.tx, at.ty, caption);
    const int inset = 1 + FocusMarkWidth;
    if (hasFocus())
        DrawFocusMark(canvas, TRect{inset - 1, inset - 1, w - inset + 1, h - inset + 1}, colours.Highlight);
}
