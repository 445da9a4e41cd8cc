/*
 * Draws a five-column header strip and turns mouse and keyboard input into changes of its public
 * fields. Moving the pointer without the left button picks the border under it; moving with the
 * button held then drags that border and lays the captions out again. A release with no border
 * picked makes the hot column the sort column and flips SortFlag. Columns count from 1, so arrays
 * are indexed with column - 1, while borders carry the number of the column to their right.
 * Handlers change state and call update(); the drawing is done in Paint.
 */
#include "controls/lists/listboxheader.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "platform/canvas/surfaces.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TC2_ListBoxHeader::TC2_ListBoxHeader(QWidget *parent) : QWidget(parent)
{
    RegisterAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves with no button held would not arrive, and neither the hot column nor
    // the border to drag would be found.
    setMouseTracking(true);
    resize(250, 16);
}

QString TC2_ListBoxHeader::AccessibleValue() const
{
    return SortColumn >= 1 && SortColumn <= 5 ? ToQString(Captions[size_t(SortColumn - 1)]) : QString();
}

// Centres the first four captions between their borders. With borders 180 and 250 and captions 40
// wide, the first lands at 0 + 90 - 20 = 70 and the second at 180 + 35 - 20 = 195. The last column
// has no right border, so its caption sits 20 pixels after the fourth. Call it after changing
// Borders, Captions or the font, since Paint uses the stored positions.
void TC2_ListBoxHeader::LayoutColumns()
{
    const QFontMetrics metrics(ControlFont(font()));
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        const int w = metrics.horizontalAdvance(ToQString(Captions[size_t(i)]));
        CaptionPos[size_t(i)] = left + (Borders[size_t(i)] - left) / 2 - w / 2;
        left = Borders[size_t(i)];
    }
    CaptionPos[4] = Borders[3] + 20;
}

// A border pixel belongs to the column on its right: with the first border at 180, x 179 gives 1
// and x 180 gives 2.
int TC2_ListBoxHeader::ColumnAt(int x) const
{
    for (int i = 0; i < 4; ++i)
        if (x < Borders[size_t(i)])
            return i + 1;
    return 5;
}

int TC2_ListBoxHeader::BorderAt(int x, int y) const
{
    if (y < 0 || y >= height())
        return -1;
    // With the first border at 180, x from 178 to 182 gives 2. Where two zones overlap, the left
    // border wins.
    for (int i = 0; i < 4; ++i)
        if (x >= Borders[size_t(i)] - 2 && x <= Borders[size_t(i)] + 2)
            return i + 2;
    return -1;
}

int TC2_ListBoxHeader::ColumnLeft(int column) const
{
    // Column 2 starts one pixel after Borders[0], hence the index column - 2.
    return column <= 1 ? 1 : Borders[size_t(column - 2)] + 1;
}

int TC2_ListBoxHeader::ColumnRight(int column) const
{
    return column >= 5 ? width() - 1 : Borders[size_t(column - 1)];
}

void TC2_ListBoxHeader::Highlight(TWOX_Canvas &canvas, int column, bool on)
{
    // HotColumn may be -1 here, so the check also guards the array indices below.
    if (column < 1 || column > 5)
        return;
    const uint32_t colour = on ? ResolvedColor(HotColor, ControlColors(this)) : Looks().Ground;
    canvas.SetBrush(bsSolid, colour);
    canvas.SetPen(1, psSolid, colour);
    canvas.Rectangle(ColumnLeft(column), 14, ColumnRight(column), 15);
    // The caption is written again over the underline, in the font and colour already on the
    // canvas, so Paint must set these before calling.
    canvas.SetBkMode(bkTransparent);
    canvas.TextOut(CaptionPos[size_t(column - 1)], 1, Captions[size_t(column - 1)]);
}

TC2_ListBoxHeader::TLooks TC2_ListBoxHeader::Looks() const
{
    const TControlColors colours = ControlColors(this);
    if (!colours.Dark)
        return {0xFFFFFF, CornerColor, LineColor, 0x000000, ArrowColor};
    // A dark desktop: the list's ground, its band a step toward the text.
    const uint32_t band = MixColor(colours.Base, colours.Text, 0.12);
    return {colours.Base, band, colours.Frame, colours.Text, ReadableOn(ArrowColor, band, 3.0)};
}

void TC2_ListBoxHeader::Paint(TWOX_Canvas &canvas)
{
    const int W = width(), H = height();
    const TLooks looks = Looks();
    canvas.SetPen(1, psSolid, looks.Ground);
    canvas.SetBrush(bsSolid, looks.Ground);
    canvas.Rectangle(0, 0, W, H);
    canvas.SetPen(1, psSolid, looks.Corner);
    canvas.SetBrush(bsSolid, looks.Corner);
    canvas.Rectangle(0, 0, 2, 2);
    canvas.Rectangle(W - 2, 0, W, 2);
    canvas.Rectangle(0, 7, W, 14);

    // The outline starts and ends at the bottom left and cuts both top corners with a 3-pixel
    // diagonal.
    canvas.SetPen(1, psSolid, looks.Line);
    canvas.MoveTo(0, H - 1);
    for (auto [x, y] : {std::pair{W - 1, H - 1}, {W - 1, 3}, {W - 4, 0}, {3, 0}, {0, 3}, {0, H - 1}})
        canvas.LineTo(x, y);
    canvas.MoveTo(0, 2);
    canvas.LineTo(3, -1);
    canvas.MoveTo(W - 3, 0);
    canvas.LineTo(W, 3);
    for (int border : Borders) {
        canvas.MoveTo(border, 0);
        canvas.LineTo(border, H);
    }

    if (SortColumn >= 1 && SortColumn <= 5) {
        // The arrow is seven vertical strokes centred 7 pixels left of the caption. For a caption
        // at 70, e is 63 and the strokes stand at x 60 to 66. With SortFlag set they hang from row
        // 4 and the middle one reaches 12, so the arrow points down; otherwise they rise from row
        // 12 and it points up.
        const int e = CaptionPos[size_t(SortColumn - 1)] - 7;
        static const int Down[7] = {6, 8, 10, 12, 10, 8, 6};
        static const int Up[7] = {10, 8, 6, 4, 6, 8, 10};
        canvas.SetPen(1, psSolid, looks.Arrow);
        for (int i = 0; i < 7; ++i) {
            canvas.MoveTo(e - 3 + i, SortFlag ? 4 : 12);
            canvas.LineTo(e - 3 + i, SortFlag ? Down[i] : Up[i]);
        }
    }

    SetControlFont(canvas, ControlFont(font()), looks.Text);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    for (size_t i = 0; i < 5; ++i)
        canvas.TextOut(CaptionPos[i], 1, Captions[i]);
    // The hot column keeps its underline over a repaint.
    Highlight(canvas, HotColumn, true);
    // The focus mark: the keyboard's column underlined two pixels high.
    if (hasFocus() && keyColumn_ >= 1 && keyColumn_ <= 5) {
        canvas.SetBrush(bsSolid, ControlColors(this).Highlight);
        canvas.FillRect(TRect{ColumnLeft(keyColumn_), H - 2, ColumnRight(keyColumn_), H});
    }
}

void TC2_ListBoxHeader::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_ListBoxHeader::mousePressEvent(QMouseEvent *event)
{
    HotColumn = ColumnAt(event->position().toPoint().x());
    update();
}

void TC2_ListBoxHeader::mouseReleaseEvent(QMouseEvent *)
{
    // Without a hot column (the pointer left before the release) the sort
    // column stays as it was.
    if (DraggedBorder == -1 && HotColumn >= 1 && HotColumn <= 5) {
        SortColumn = HotColumn;
        SortFlag = !SortFlag;
    }
    // Emitted before DraggedBorder is reset, so a handler can still tell the end of a border drag
    // from a click. The signal is sent in both cases.
    emit OnMouseUp();
    DraggedBorder = -1;
    update();
}

// Moves the picked border to x and shifts the borders to its right by the same distance, so the
// later columns keep their widths. A move that would make the column on the left too narrow, or
// leave 40 pixels or less after the last border, is dropped whole, not clamped. With borders 180,
// 250, 430, 550 and x 200 for border 2, d is 20: a width of 620 accepts it (550 + 20 + 40 = 610),
// a width of 600 does not.
void TC2_ListBoxHeader::DragBorderTo(int x)
{
    const int W = width();
    auto &b = Borders;
    switch (DraggedBorder) {
    case 2:
        if (x >= 71 && b[3] + (x - b[0]) + 40 < W) {
            const int d = x - b[0];
            for (int &border : b)
                border += d;
        }
        break;
    case 3:
        if (x - b[0] >= 51 && b[3] + (x - b[1]) + 40 < W) {
            // The distance is taken before b[1] changes; computed again afterwards it would be 0.
            const int d = x - b[1];
            b[1] += d, b[2] += d, b[3] += d;
        }
        break;
    case 4:
        if (x - b[1] >= 71 && b[3] + (x - b[2]) + 40 < W) {
            const int d = x - b[2];
            b[2] += d, b[3] += d;
        }
        break;
    case 5:
        if (x - b[2] >= 71 && x + 40 < W)
            b[3] = x;
        break;
    default:
        break;
    }
}

void TC2_ListBoxHeader::mouseMoveEvent(QMouseEvent *event)
{
    emit OnMouseMove();
    const QPoint p = event->position().toPoint();
    const int column = ColumnAt(p.x());
    if (column != HotColumn) {
        HotColumn = column;
        update();
    }
    const bool held = event->buttons() & Qt::LeftButton;
    // The border is chosen only while the left button is up. During a drag it stays fixed, even
    // when the pointer outruns the border or leaves the strip vertically.
    if (!held)
        DraggedBorder = BorderAt(p.x(), p.y());
    if (DraggedBorder == -1) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::SplitHCursor);
    if (!held)
        return;
    DragBorderTo(p.x());
    LastDragX = p.x();
    LayoutColumns();
    update();
}

void TC2_ListBoxHeader::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    HotColumn = -1;
    update();
}

void TC2_ListBoxHeader::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The keyboard starts from the sort column, or from the first when there is none.
    keyColumn_ = SortColumn >= 1 && SortColumn <= 5 ? SortColumn : 1;
    update();
}

void TC2_ListBoxHeader::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TC2_ListBoxHeader::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is let through so that the keypad's arrows and Enter work; other modifiers
    // leave the key to the base class.
    if (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Left: keyColumn_ = std::max(1, keyColumn_ - 1); break;
    case Qt::Key_Right: keyColumn_ = std::min(5, keyColumn_ + 1); break;
    case Qt::Key_Home: keyColumn_ = 1; break;
    case Qt::Key_End: keyColumn_ = 5; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key would otherwise flip the direction with each repeat.
        if (event->isAutoRepeat())
            return;
        // As a click on the column: it becomes the sort column, its
        // direction turns, and the release is told.
        SortColumn = keyColumn_;
        SortFlag = !SortFlag;
        emit OnMouseUp();
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    update();
}
