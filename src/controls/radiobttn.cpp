/*
 * Draws a round button with its caption and keeps one button of a group checked. A mouse release
 * after a press and the release of Space both end in CheckByUser, which checks the button through
 * SetChecked and then emits OnChange. SetChecked called from code changes the same state without
 * the event.
 */
#include "controls/radiobttn.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <array>

TC2_RadioBttn::TC2_RadioBttn(QWidget *parent) : TC2_BasicControl(parent) {}

// Unchecking the others calls this method again with false, which skips the search, so the
// recursion is one level deep. A button without a parent unchecks nobody.
void TC2_RadioBttn::SetChecked(bool checked)
{
    if (checked && parentWidget()) {
        for (TC2_RadioBttn *other : parentWidget()->findChildren<TC2_RadioBttn *>(Qt::FindDirectChildrenOnly))
            if (other != this && other->groupIndex_ == groupIndex_ && other->checked_)
                other->SetChecked(false);
    }
    checked_ = checked;
    update();
}

void TC2_RadioBttn::SetTransparent(bool transparent)
{
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

QSize TC2_RadioBttn::sizeHint() const
{
    // 18 is where Paint starts the caption beside a left circle, and 4 is spare room: a caption 40
    // pixels wide gives 62 x 17.
    return QSize(18 + QFontMetrics(font()).horizontalAdvance(ToQString(Caption())) + 4, 17);
}

void TC2_RadioBttn::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TC2_RadioBttn::Paint(TWOX_Canvas &canvas)
{
    const int w = width(), h = height();
    const uint32_t parentColour = WinFromColor(ParentColor());
    canvas.SetBrush(bsSolid, parentColour);
    canvas.FillRect(TRect{16, 0, w, h});

    uint32_t brush = parentColour, pen = frameColor_, text = textColor_;
    if (isEnabled()) {
        brush = clWhite;
        if (mouseOver_) {
            pen = hotColor_;
            if (pressed_)
                brush = parentColour;
        }
    } else {
        // A press still held when the button is disabled ends here, so the later MouseUp finds
        // pressed_ false and checks nothing.
        pressed_ = false;
        text = pen = disabledColor_;
    }
    const bool right = Alignment() == TAlignment::taRightJustify;
    const int x = right ? w - 13 : 0, y = 2;
    auto line = [&](int x0, int y0, int x1, int y1) {
        canvas.MoveTo(x + x0, y + y0);
        canvas.LineTo(x + x1, y + y1);
    };
    static constexpr std::array<std::array<int, 2>, 16> RingCorners = {
        {{0, 3}, {1, 4}, {3, 0}, {4, 1}, {9, 0}, {8, 1}, {12, 3}, {11, 4},
         {12, 9}, {11, 8}, {9, 12}, {8, 11}, {3, 12}, {4, 11}, {0, 9}, {1, 8}}};
    static constexpr std::array<std::array<int, 2>, 8> DotCorners = {
        {{4, 3}, {3, 4}, {8, 3}, {9, 4}, {4, 9}, {3, 8}, {8, 9}, {9, 8}}};

    canvas.SetPen(1, psSolid, pen);
    canvas.SetBrush(bsSolid, brush);
    canvas.Ellipse(x, y, x + 13, y + 13);
    line(0, 3, 3, 0);
    line(0, 4, 4, 0);
    line(4, 0, 8, 0);
    line(9, 0, 12, 3);
    line(8, 0, 12, 4);
    line(12, 4, 12, 8);
    line(12, 9, 9, 12);
    line(12, 8, 8, 12);
    line(8, 12, 4, 12);
    line(3, 12, 0, 9);
    line(4, 12, 0, 8);
    line(0, 8, 0, 4);
    // Two silver pixels soften each of the eight corners; they overwrite the outline, so they must
    // follow the lines.
    for (const auto &[dx, dy] : RingCorners)
        canvas.SetPixel(x + dx, y + dy, clSilver);
    if (checked_) {
        // Three overlapping rectangles, 7 x 3, 5 x 5 and 3 x 7, build the rounded dot in the
        // frame's current colour.
        canvas.SetBrush(bsSolid, pen);
        canvas.Rectangle(x + 3, y + 5, x + 10, y + 8);
        canvas.Rectangle(x + 4, y + 4, x + 9, y + 9);
        canvas.Rectangle(x + 5, y + 3, x + 8, y + 10);
        for (const auto &[dx, dy] : DotCorners)
            canvas.SetPixel(x + dx, y + dy, clSilver);
    }
    DrawCaption(canvas, right ? 2 : 18, 13, text);
}

void TC2_RadioBttn::CheckByUser()
{
    // Read before SetChecked overwrites checked_; the event comes last, so its handlers see the
    // group already settled.
    const bool changed = !checked_;
    if (changed)
        SetChecked(true);
    update();
    if (changed)
        emit OnChange();
}

void TC2_RadioBttn::MouseUp(QMouseEvent *event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    const QPoint p = event->position().toPoint();
    if (p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height())
        CheckByUser();
    update();
}

void TC2_RadioBttn::keyReleaseEvent(QKeyEvent *event)
{
    // A held Space sends auto-repeat releases too; only the real one checks the button.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        TC2_BasicControl::keyReleaseEvent(event);
        return;
    }
    CheckByUser();
}
