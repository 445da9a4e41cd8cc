/*
 * Paints a row of sixteen colour cells and turns clicks, keys and screen-reader presses into a
 * choice. These inputs meet in Choose, which stores the index and emits Changed, while SetIndex on
 * its own changes the choice silently. Painting, hit testing and the accessible parts take their
 * geometry from CellRect, so they agree on the cell borders.
 */
#include "controls/edits/colorgrid.h"

#include "controls/controlstyle.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>

namespace {

// Stored as $00BBGGRR, so 0x0000FF is red. The position is at once the cell index and the offset
// to the colour's name id, so a reordering must keep both in step.
constexpr std::array<uint32_t, TColorGrid::CellCount> GridColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The names of the sixteen colours follow one another.
constexpr int32_t FirstColorNameId = 15420;

}  // namespace

TColorGrid::TColorGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorGrid"));
    setFocusPolicy(Qt::StrongFocus);
    RegisterDrawnParts();
}

uint32_t TColorGrid::ColorGridColor(int index)
{
    // The 0 for a bad index is also the black of cell 0; a caller that must tell them apart has to
    // check the index itself.
    return index >= 0 && index < CellCount ? GridColors[size_t(index)] : 0;
}

int TColorGrid::IndexOfColor(uint32_t colour)
{
    // The top byte is masked off, so a colour with bits set there still finds its cell.
    const auto at = std::find(GridColors.begin(), GridColors.end(), colour & 0xFFFFFF);
    return at == GridColors.end() ? -1 : int(at - GridColors.begin());
}

void TColorGrid::SetIndex(int index)
{
    // Every bad index becomes -1 before the comparison, so passing 20 while nothing is chosen
    // causes no repaint.
    index = index >= 0 && index < CellCount ? index : -1;
    if (index == index_)
        return;
    index_ = index;
    update();
}

QRect TColorGrid::CellRect(int index) const
{
    // Both edges come from the index, which spreads the rounding and leaves no gaps. At width 100,
    // cell 2 runs from 12 to 18 and cell 3 from 18 to 25, and the last one ends exactly at 100.
    const int left = index * width() / CellCount, right = (index + 1) * width() / CellCount;
    return QRect(left, 0, right - left, height());
}

void TColorGrid::Paint(TWOX_Canvas &canvas) const
{
    const TControlColors colours = ControlColors(this);
    canvas.SetBrush(bsSolid, colours.Window);
    canvas.FillRect({0, 0, width(), height()});
    for (int i = 0; i < CellCount; ++i) {
        const QRect r = CellRect(i);
        canvas.SetBrush(bsSolid, colours.Frame);
        // QRect's right() and bottom() are the last pixels inside, hence the + 1. The colour is
        // then filled one pixel further in, which leaves the frame visible.
        canvas.FillRect({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        canvas.SetBrush(bsSolid, GridColors[size_t(i)]);
        canvas.FillRect({r.left() + 1, r.top() + 1, r.right(), r.bottom()});
    }
    if (index_ >= 0) {
        const QRect r = CellRect(index_);
        DrawFocusMark(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                      hasFocus() ? colours.Highlight : colours.WindowText);
    }
}

std::vector<TDrawnPart> TColorGrid::DrawnParts() const
{
    std::vector<TDrawnPart> parts;
    // The Id is the cell index, which PressDrawnPart passes straight to Choose.
    for (int i = 0; i < CellCount; ++i)
        parts.push_back({i, CellRect(i), ToQString(TranslateE(FirstColorNameId + i)), QAccessible::RadioButton, true,
                         i == index_});
    return parts;
}

void TColorGrid::PressDrawnPart(int id)
{
    Choose(id);
}

void TColorGrid::Choose(int index)
{
    if (index < 0 || index >= CellCount)
        return;
    SetIndex(index);
    // Sent even when the cell was already chosen: SetIndex returns early then, but the signal
    // still goes out.
    emit Changed(index);
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
    canvas.EndPaint();
}

void TColorGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const int x = event->position().toPoint().x();
    // The height plays no part, since cells fill it. Cells do not overlap, so one click chooses at
    // most one of them.
    for (int i = 0; i < CellCount; ++i)
        if (CellRect(i).left() <= x && x <= CellRect(i).right())
            Choose(i);
}

void TColorGrid::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // At either end the index stays put but is still reported; with nothing chosen, both arrows
    // choose cell 0.
    case Qt::Key_Left: Choose(index_ <= 0 ? 0 : index_ - 1); break;
    case Qt::Key_Right: Choose(index_ < 0 ? 0 : std::min(CellCount - 1, index_ + 1)); break;
    case Qt::Key_Home: Choose(0); break;
    case Qt::Key_End: Choose(CellCount - 1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TColorGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The mark around the chosen cell changes colour with the focus, so gaining or losing it needs
    // a repaint.
    update();
}

void TColorGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
