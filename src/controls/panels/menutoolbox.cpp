/*
 * Draws and drives a tool box that can be dragged within its parent and, in the kinds with a
 * header, folds and unfolds. Arrow click, keyboard and accessibility action all end in one toggle,
 * which switches the box between two lengths along its folding axis and emits OnItemMoved. A mouse
 * press decides between arrow and drag, and the move and release handlers follow that choice. A
 * free function stacks a panel's boxes by their current heights, so it has to run again after one
 * has folded.
 */
#include "controls/panels/menutoolbox.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t White = 0xFFFFFF;

// Seven one-pixel strokes: vertical ones from x = a leftwards for an up or
// down arrow, horizontal ones from y = b downwards for a left or right one.
void DrawArrow(TWOX_Canvas &canvas, int a, int b, char direction, uint32_t colour)
{
    // Out holds stroke lengths, In is 8 - Out. For 'd' and 'r' the strokes share their start and
    // the middle one, 8 long, forms the tip; for 'u' and 'l' they start at In[i] and share the end
    // at 8.
    static const int Out[7] = {2, 4, 6, 8, 6, 4, 2};
    static const int In[7] = {6, 4, 2, 0, 2, 4, 6};
    canvas.SetPen(1, psSolid, colour);
    for (int i = 0; i < 7; ++i) {
        switch (direction) {
        case 'd': canvas.MoveTo(a - i, b), canvas.LineTo(a - i, b + Out[i]); break;
        case 'u': canvas.MoveTo(a - i, b + In[i]), canvas.LineTo(a - i, b + 8); break;
        case 'r': canvas.MoveTo(a, b + i), canvas.LineTo(a + Out[i], b + i); break;
        case 'l': canvas.MoveTo(a + In[i], b + i), canvas.LineTo(a + 8, b + i); break;
        default: break;
        }
    }
}

void Polyline(TWOX_Canvas &canvas, uint32_t colour, std::initializer_list<std::pair<int, int>> points)
{
    canvas.SetPen(1, psSolid, colour);
    bool first = true;
    for (auto [x, y] : points) {
        if (first)
            canvas.MoveTo(x, y);
        else
            canvas.LineTo(x, y);
        first = false;
    }
}

}  // namespace

TWOXMenuToolBox::TWOXMenuToolBox(QWidget *parent) : QWidget(parent), Color(clBtnFace)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
    // Starts at 100, the height just set. Boxes that fold sideways use the same field as a width.
    OpendSize = height();
}

void TWOXMenuToolBox::SetPanelType(TPanelType type)
{
    panelType_ = type;
    // A header with its arrow opens and closes from the keyboard too.
    setFocusPolicy(HasHeader() ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QString TWOXMenuToolBox::AccessibleName() const
{
    return ToQString(caption_);
}

void TWOXMenuToolBox::AddAccessibleState(QAccessible::State &state) const
{
    state.expandable = HasHeader();
    state.expanded = open_;
    state.collapsed = !open_;
}

QStringList TWOXMenuToolBox::AccessibleActions() const
{
    return HasHeader() ? QStringList{QAccessibleActionInterface::toggleAction()} : QStringList{};
}

void TWOXMenuToolBox::DoAccessibleAction(const QString &name)
{
    // Checks the header again, so a request to a box that offers no action does nothing.
    if (HasHeader() && name == QAccessibleActionInterface::toggleAction())
        Toggle();
}

void TWOXMenuToolBox::Toggle()
{
    if (open_)
        CloseTool();
    else
        OpenTool();
    // Emitted here because OpenTool and CloseTool do not; code calling those directly gets no
    // signal.
    emit OnItemMoved();
}

void TWOXMenuToolBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Auto-repeat is left out so that a held key does not flip the box back and forth. Keys not
    // used here go to the base class, which lets them travel on to the parent.
    if (!HasHeader() || !press || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    Toggle();
}

void TWOXMenuToolBox::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Paint shows the focus mark only while the box has focus, so gaining or losing it needs a
    // repaint.
    update();
}

void TWOXMenuToolBox::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TWOXMenuToolBox::SetCaption(const std::string &caption)
{
    caption_ = caption;
    update();
}

void TWOXMenuToolBox::OpenTool()
{
    if (TopType())
        resize(width(), OpendSize);
    else
        resize(OpendSize, height());
    // AddAccessibleState reads open_, so it has to hold the new value before the notification goes
    // out.
    open_ = true;
    NotifyAccessibleState(this);
    update();
}

// The current length is not saved: OpenTool returns to OpendSize, so whoever resizes an open box
// must set that field too.
void TWOXMenuToolBox::CloseTool()
{
    if (TopType())
        resize(width(), ClosedSize);
    else
        resize(ClosedSize, height());
    open_ = false;
    NotifyAccessibleState(this);
    update();
}

bool TWOXMenuToolBox::OnArrow(QPoint p) const
{
    // A little larger than the drawn arrow: at a width of 100 it takes x from 84 to 94, while the
    // strokes stand at 86 to 92. Kinds without a header have no such zone, so they can be dragged
    // anywhere.
    if (panelType_ == ptTopMoveHeader)
        return p.x() >= width() - 16 && p.x() <= width() - 6 && p.y() >= 4 && p.y() < 16;
    if (panelType_ == ptLeftMoveHeader)
        return p.x() >= 4 && p.x() <= 16 && p.y() >= 6 && p.y() < 16;
    return false;
}

void TWOXMenuToolBox::Paint(TWOX_Canvas &canvas)
{
    const int W = width(), H = height();
    const TControlColors colours = ControlColors(this);
    const QWidget *owner = parentWidget() ? parentWidget() : this;
    // Fills the whole box, so it has to come before everything else.
    PaintFlatFrame(canvas, W, H, 0, ResolvedColor(Color, colours), BorderColor,
                   WinFromColor(owner->palette().color(owner->backgroundRole())));
    const uint32_t headerText = ReadableOn(White, HeaderColor);
    auto captionFont = [&] {
        QFont font(QStringLiteral("Arial"));
        // 8 points at 96 dots per inch: 10.67, rounded to 11 pixels.
        font.setPixelSize(int(std::lround(8 * 96.0 / 72)));
        SetControlFont(canvas, font, headerText);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taTop);
    };
    switch (panelType_) {
    case ptTopMoveLine:
        // Two raised grips: BorderColor on their lower and right edges, white on the upper and
        // left ones.
        Polyline(canvas, BorderColor, {{5, 5}, {W - 5, 5}, {W - 5, 3}});
        Polyline(canvas, BorderColor, {{4, 8}, {W - 4, 8}, {W - 4, 6}});
        Polyline(canvas, White, {{4, 5}, {4, 3}, {W - 5, 3}});
        Polyline(canvas, White, {{3, 8}, {3, 6}, {W - 4, 6}});
        break;
    case ptTopMoveHeader:
        canvas.SetBrush(bsSolid, HeaderColor);
        canvas.FillRect(TRect{3, 5, W - 3, 16});
        // This row and the one above it each start one pixel further in, so the header follows the
        // frame's cut corners.
        Polyline(canvas, HeaderColor, {{4, 4}, {W - 4, 4}});
        Polyline(canvas, HeaderColor, {{5, 3}, {W - 5, 3}});
        captionFont();
        canvas.TextOut(7, 3, caption_);
        // Points the way the box will go: up to close, down to open.
        DrawArrow(canvas, W - 8, 6, open_ ? 'u' : 'd', headerText);
        if (hasFocus())
            DrawFocusMark(canvas, TRect{1, 1, W - 1, 18}, colours.Highlight);
        break;
    case ptLeftMoveLine:
        Polyline(canvas, BorderColor, {{5, 4}, {5, H - 5}, {3, H - 5}});
        Polyline(canvas, BorderColor, {{8, 3}, {8, H - 4}, {6, H - 4}});
        Polyline(canvas, White, {{4, 4}, {3, 4}, {3, H - 4}});
        Polyline(canvas, White, {{7, 3}, {6, 3}, {6, H - 3}});
        break;
    case ptLeftMoveHeader: {
        canvas.SetBrush(bsSolid, HeaderColor);
        canvas.FillRect(TRect{5, 3, 16, H - 3});
        Polyline(canvas, HeaderColor, {{4, 4}, {4, H - 4}});
        Polyline(canvas, HeaderColor, {{3, 5}, {3, H - 5}});
        // Written upwards from (3, Height - 6), the top of the text towards
        // the left edge: its baseline stands one ascent further right.
        const int pixels = int(std::lround(8 * 96.0 / 72));
        canvas.SetFontColor(headerText);
        canvas.SetBkMode(bkTransparent);
        // With 11 pixels the baseline is at x = 13. Font name and size are passed along here, so
        // captionFont is not needed.
        canvas.TextOutRotated(3 + pixels - 1, H - 6, "Arial", caption_, pixels, 90);
        DrawArrow(canvas, 6, 8, open_ ? 'l' : 'r', headerText);
        if (hasFocus())
            DrawFocusMark(canvas, TRect{1, 1, 18, H - 1}, colours.Highlight);
        break;
    }
    }
}

void TWOXMenuToolBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TWOXMenuToolBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || mouseDown_)
        return;
    mouseDown_ = true;
    onArrow_ = OnArrow(event->position().toPoint());
    // Kept in the box's own coordinates, as the point DragTo holds under the pointer.
    if (!onArrow_)
        press_ = event->position().toPoint();
}

void TWOXMenuToolBox::DragTo(QPoint p)
{
    // The position is relative to the box, which moves along. A box at 50 pressed at 10 with the
    // pointer now at 25 goes to 65; there the pointer is at 10 again, so the offset does not add
    // up.
    int left = x() + p.x() - press_.x();
    int top = y() + p.y() - press_.y();
    left = std::max(left, MarginLeftRight);
    top = std::max(top, MarginTopBottom);
    if (QWidget *parent = parentWidget()) {
        // Comes after the lower limit, so the right and bottom edges win when the box does not
        // fit. With a parent 300 wide, a box of 100 and a margin of 2, left is at most 197.
        if (left + width() + MarginLeftRight > parent->width() - 1)
            left = parent->width() - width() - MarginLeftRight - 1;
        if (top + height() + MarginTopBottom > parent->height() - 1)
            top = parent->height() - height() - MarginTopBottom - 1;
    }
    move(left, top);
}

void TWOXMenuToolBox::mouseMoveEvent(QMouseEvent *event)
{
    if (mouseDown_ && !onArrow_)
        DragTo(event->position().toPoint());
}

void TWOXMenuToolBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mouseDown_)
        return;
    mouseDown_ = false;
    if (onArrow_) {
        // Toggle emits OnItemMoved itself, hence the return before the emit below.
        Toggle();
        return;
    }
    DragTo(event->position().toPoint());
    // Sent once at the end of a drag, even if the box has not moved; the steps in between send
    // nothing.
    emit OnItemMoved();
}

void StackToolBoxes(QWidget *panel, int gap)
{
    std::vector<TWOXMenuToolBox *> boxes;
    for (TWOXMenuToolBox *box : panel->findChildren<TWOXMenuToolBox *>(Qt::FindDirectChildrenOnly)) {
        // Inserts before the first box that lies lower, so boxes at equal heights keep their child
        // order.
        auto at = std::find_if(boxes.begin(), boxes.end(), [box](TWOXMenuToolBox *b) { return b->y() > box->y(); });
        boxes.insert(at, box);
    }
    int y = 0;
    for (TWOXMenuToolBox *box : boxes) {
        // Tests for an explicit hide, so stacking also works before the panel itself is shown.
        if (box->isHidden())
            continue;
        box->move(box->x(), y);
        y += box->height() + gap;
    }
    // The gap also follows the last box: heights 100 and 20 with a gap of 4 give 128. Without a
    // shown box the height becomes 0.
    panel->resize(panel->width(), y);
}
