/*
 * Runs a push button that can also stay down as one of a group, with a glyph and a caption on a
 * bitmap face. A left press sets held_, moves keep pressInside_ up to date, and a release inside
 * first settles down_ through SetDown and then emits OnClick. Groups have no object of their own:
 * SetDown finds the other members among the parent's direct children by their group index. Paint
 * reads the resulting state to choose the face and the glyph cell.
 */
#include "controls/speedbttn.h"

#include "controls/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "platform/canvas/surfaces.h"

#include <QEvent>
#include <QMouseEvent>

TC2_SpeedBttn::TC2_SpeedBttn(QWidget *parent) : QWidget(parent), downColor_(ctlBtnFace)
{
    setAttribute(Qt::WA_Hover);
    setPalette(ControlPalette());
    resize(23, 22);
}

void TC2_SpeedBttn::SetCaption(const std::string &caption)
{
    caption_ = ToQString(caption);
    update();
}

std::string TC2_SpeedBttn::Caption() const
{
    return FromQString(caption_);
}

void TC2_SpeedBttn::SetGlyph(const QImage &glyph)
{
    glyph_ = glyph;
    update();
}

void TC2_SpeedBttn::SetNumGlyphs(int count)
{
    // At least one cell, so that the last index in GlyphCell cannot become negative.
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

void TC2_SpeedBttn::SetDown(bool down)
{
    // Outside a group, a request to go down is turned into one to be up.
    if (groupIndex_ == 0)
        down = false;
    if (down == down_)
        return;
    // Without allowAllUp_ a down button cannot be raised by its own call; it goes up when another
    // of its group goes down.
    if (down_ && !allowAllUp_)
        return;
    down_ = down;
    // The others are cleared directly, since SetDown(false) would be refused without allowAllUp_.
    // Equal indexes under different parents do not affect each other.
    if (down && parentWidget())
        for (TC2_SpeedBttn *other : parentWidget()->findChildren<TC2_SpeedBttn *>(Qt::FindDirectChildrenOnly))
            if (other != this && other->groupIndex_ == groupIndex_ && other->down_) {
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

int TC2_SpeedBttn::GlyphCell() const
{
    // Cells are 0 normal, 1 disabled, 2 down and 3 under the pointer, which wins over down. With
    // two cells, hovering asks for 3 and falls back to 0.
    int cell = !isEnabled() ? 1 : mouseOver_ ? 3 : ShownDown() ? 2 : 0;
    if (cell > numGlyphs_ - 1)
        cell = 0;
    return cell;
}

void TC2_SpeedBttn::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseOver_ = true;
    // Paints at once instead of queueing, so mouseOver_ must be set first.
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
    // Qt keeps sending moves to the pressed widget when the pointer is outside, so dragging out
    // and back in resumes the press.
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
    held_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    pressInside_ = false;
    // Only a button that is down with allowAllUp_ set goes up; in the other cases it goes or stays
    // down.
    if (inside && groupIndex_ != 0)
        SetDown(!down_ || !allowAllUp_ ? true : false);
    update();
    // Emitted last, so that a handler sees the new down state.
    if (inside)
        emit OnClick();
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
    int cellTop = mouseOver_ && isEnabled() ? 25 : 0;
    // Down takes precedence over hovering, except on a flat button, which keeps 0 or 25.
    if (ShownDown() && !flat_)
        cellTop = 50;
    DrawBitmapButtonFace(canvas, w, h, cellTop, scale);

    SetControlFont(canvas, ControlFont(font()), isEnabled() ? ctlBtnText : ctlGrayText);
    const std::string shown = ShownCaption(caption_).Whole();
    // An empty caption counts as zero in size, so it takes no room beside the glyph.
    const int tw = shown.empty() ? 0 : canvas.TextWidth(shown);
    const int th = shown.empty() ? 0 : canvas.TextHeight(shown);
    const QImage glyph = GlyphCellImage(glyph_, numGlyphs_, GlyphCell(), !isEnabled());
    // A glyph drawn for a higher pixel ratio keeps its size in the layout.
    const int gw = int(glyph.deviceIndependentSize().width()), gh = int(glyph.deviceIndependentSize().height());
    const TGlyphPlacement at = PlaceGlyphAndCaption(layout_, w, h, tw, th, gw, gh, margin_, spacing_ + 2);
    if (!glyph.isNull())
        canvas.StretchDraw(TRect{at.gx, at.gy, at.gx + gw, at.gy + gh}, glyph);
    if (!shown.empty())
        DrawAcceleratedCaption(canvas, at.tx, at.ty, caption_);
}
